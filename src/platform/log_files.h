// What the tool's own day logs need of the file system: a line added to the
// end of a file, the names of the files in a folder, and a file removed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace platform {

// A file that lines are added to at its end. Unlike every other file the
// tool writes, which is replaced whole, this one is appended to: the lines
// written stay as they were, and a failure costs only the line it hit. Held
// open between lines (a flood of lines costs one write each), sharing read,
// write and delete, so that the user can read, copy or remove it meanwhile.
class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile();
    AppendFile(AppendFile&& other) noexcept;
    AppendFile& operator=(AppendFile&& other) noexcept;
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Opens the file at its end, creating it if need be (not its folder).
    static Result<AppendFile> open(std::string_view path);
    Result<void> append(std::string_view bytes);
    bool is_open() const { return handle_ != nullptr; }
    void close();

private:
    void* handle_ = nullptr;  // a HANDLE; this header stays free of <windows.h>
};

// Names of the files (not folders) directly inside dir.
Result<std::vector<std::string>> list_files(std::string_view dir);

}  // namespace platform
