// A part of a file that another program is writing: its new bytes, and which
// file it is, so that a reader notices when the file was replaced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform {

// The volume and file index: the same file keeps them while it is renamed,
// another file of the same name has others. Zero when the file system has none.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool known() const { return volume != 0 || index != 0; }
    bool operator==(const FileIdentity&) const = default;
};

struct FilePart {
    FileIdentity identity;
    std::uint64_t size = 0;  // of the whole file when it was read
    std::string bytes;       // from the offset asked for
    // Since its last write, by the system's clock; empty when unknown.
    std::optional<long long> seconds_since_write = std::nullopt;
};

// Opens the file for reading only, sharing read, write and delete, so the
// program that writes, renames or deletes it is never hindered; reads up to
// max_bytes from offset (none past the end) and closes it again.
Result<FilePart> read_file_part(std::string_view path, std::uint64_t offset, std::size_t max_bytes);

}  // namespace platform
