// Files and folders. Paths are UTF-8 text in Windows form (backslashes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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

// Single steps on one file or folder, each all or nothing, for work that
// records what it did (a world restore) and must know what a failure left.

// The folder itself, its parent already there; one there already fails
// (ERROR_ALREADY_EXISTS), so a caller never takes one it found for its own.
Result<void> create_folder(std::string_view path);
// An empty folder; an absent one counts as removed.
Result<void> remove_empty_folder(std::string_view path);
// The file; an absent one counts as removed. A read-only file is refused.
Result<void> remove_file(std::string_view path);
// Copies the file's bytes to `to`, replacing a file there (not one held or
// read-only); the copy is never read-only. progress runs with this file's bytes copied so far, at least
// once at the end. On failure
// part of `to` may be left: copy to a name of the caller's own, then
// move_replacing.
Result<void> copy_file_bytes(std::string_view from, std::string_view to,
                             const std::function<void(std::uint64_t)>& progress);
// Renames `from` to `to` in one step, replacing a file there, and waits until
// the rename is on the disk. On failure both stay as they were.
Result<void> move_replacing(std::string_view from, std::string_view to);
// Whether the two files hold the same bytes, read a piece at a time.
Result<bool> same_content(std::string_view a, std::string_view b);

}  // namespace platform
