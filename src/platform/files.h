// Files and folders. Paths are UTF-8 text in Windows form (backslashes).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform {

// An entry of that name is there, file or folder alike; one that cannot be
// examined counts as absent.
bool path_exists(std::string_view path);
bool is_directory(std::string_view path);

// The whole file as bytes. A folder of that name fails with
// ERROR_DIRECTORY_NOT_SUPPORTED rather than the access denial the system
// gives for it, which would read as a refusal.
Result<std::string> read_file(std::string_view path);

// Whether a write waits until its bytes and the swap are on the disk: what
// must survive a power cut does; a copy kept only in case (a backup) need not.
enum class Flush { to_disk, no };

// Writes a new file beside the target, then swaps it in, so a failure at any
// point leaves the old content whole. Does not create folders. A read-only
// target is refused with ERROR_ACCESS_DENIED and left as it is.
Result<void> write_file_atomic(std::string_view path, std::string_view bytes, Flush flush = Flush::to_disk);

// Whether write_file_atomic could replace the file now, as far as can be
// told beforehand: not read-only, not a folder, and no other program holds
// it without letting it be replaced. A missing file is fine.
Result<void> check_replaceable(std::string_view path);

// Creates the folder with every missing parent; an existing folder is fine. A
// file where one of the folders should be fails with ERROR_ALREADY_EXISTS and
// a text that names it.
Result<void> create_directories(std::string_view path);

// The system's description of an error code (FormatMessageW, in the user's
// language, only the trailing line break trimmed); "错误代码 0x" and eight hex
// digits for a code the system has no text for.
std::string error_text(unsigned long code);

// For tests: while set, write_file_atomic writes that many bytes of the new
// content into its temporary file and then fails as a full disk would
// (ERROR_DISK_FULL). std::nullopt ends it.
void set_write_fault(std::optional<std::size_t> fail_after_bytes);

}  // namespace platform
