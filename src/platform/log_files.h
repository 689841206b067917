// What the tool's own day logs need of the file system: a line added to the
// end of a file, the names of the files in a folder, and a file removed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace platform {

// Adds the bytes at the end of the file, creating it if need be. Unlike every
// other file the tool writes, which is replaced whole, this one is appended
// to: the lines written stay as they were, and a line cut short by a failure
// costs only that line. Shares read, write and delete, so that the user can
// read, copy or remove the file meanwhile.
Result<void> append_to_file(std::string_view path, std::string_view bytes);

// Names of the files (not folders) directly inside dir.
Result<std::vector<std::string>> list_files(std::string_view dir);

Result<void> remove_file(std::string_view path);

}  // namespace platform
