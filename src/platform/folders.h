// Whole folders: listing, copying with progress, removing, measuring.
// Paths are UTF-8 text in Windows form (backslashes). Safe to call from a
// worker thread.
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

}  // namespace platform
