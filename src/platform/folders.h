// Whole folders: listing, copying with progress, removing, measuring, and
// opening one in the system's folder window. Paths are UTF-8 text in Windows
// form (backslashes). Safe to call from a worker thread, but for open_folder.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace platform {

struct FolderEntry {
    std::string name;
    bool directory = false;
    std::uint64_t size = 0;  // files only
};

// The entries directly in the folder (not "." and "..").
std::optional<FileError> list_folder(std::string_view path, std::vector<FolderEntry>& entries);

// Bytes of every file below the folder.
std::optional<FileError> folder_size(std::string_view path, std::uint64_t& bytes);

struct CopyFailure {
    FileError error;
    std::string path;  // the file or folder it failed on
};

// Copies every file and folder below from into the folder to, which must not
// exist yet and is created. progress runs with the bytes copied so far, often
// while a large file is copied. On failure what was copied stays: the caller
// decides.
std::optional<CopyFailure> copy_folder(std::string_view from, std::string_view to,
                                       const std::function<void(std::uint64_t)>& progress);

// The folder and everything below it; an absent folder is fine.
std::optional<CopyFailure> remove_folder(std::string_view path);

// Names of the folders directly inside dir; nullopt when dir cannot be listed.
std::optional<std::vector<std::string>> list_folders(std::string_view dir);

// Copies the file's bytes to `to` (replaced as a whole), making no folder.
std::optional<FileError> copy_file(std::string_view from, std::string_view to);

// Removes the folder and everything in it; a missing folder is fine.
std::optional<FileError> remove_tree(std::string_view dir);

// Hands the folder's own path to the shell, which opens it with whatever
// handles folders (Explorer, usually); nothing is searched for by name.
std::optional<FileError> open_folder(std::string_view dir);

}  // namespace platform
