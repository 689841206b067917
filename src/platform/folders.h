// Whole folders: listing, copying with progress, removing, measuring, and
// opening one in the system's folder window. Paths are UTF-8 text in Windows
// form (backslashes). Safe to call from a worker thread, but for open_folder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace platform {

// Bytes of every file below the folder.
Result<std::uint64_t> folder_size(std::string_view path);

// Copies every file and folder below from into the folder to, which must not
// exist yet and is created. progress runs with the bytes copied so far, often
// while a large file is copied. On failure what was copied stays: the caller
// decides. The error names the file or folder it failed on (Error::path).
Result<void> copy_folder(std::string_view from, std::string_view to,
                         const std::function<void(std::uint64_t)>& progress);

// The folder and everything below it; an absent folder is fine. The error
// names the file or folder that would not go (Error::path).
Result<void> remove_folder(std::string_view path);

// Names of the folders directly inside dir.
Result<std::vector<std::string>> list_folders(std::string_view dir);

// The folders directly inside dir with their creation time (FILETIME ticks).
struct FolderMade {
    std::string name;
    std::uint64_t created = 0;
};
Result<std::vector<FolderMade>> list_folders_made(std::string_view dir);

// Copies the file's bytes to `to` (replaced as a whole), making no folder.
Result<void> copy_file(std::string_view from, std::string_view to);

// Hands the folder's own path to the shell, which opens it with whatever
// handles folders (Explorer, usually); nothing is searched for by name.
Result<void> open_folder(std::string_view dir);

// The entries directly inside dir, files with their size.
struct FolderItem {
    std::string name;
    bool folder = false;
    std::uint64_t size = 0;  // files only
};
Result<std::vector<FolderItem>> list_entries(std::string_view dir);

}  // namespace platform
