// Folders as wholes: listing, copying a file into one, removing one with
// everything in it, opening one in the system's folder window; and the local
// time that names a backup folder. Paths are UTF-8 in Windows form.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace platform {

// Names of the folders directly inside dir ("." and ".." left out); nullopt
// when dir cannot be listed.
std::optional<std::vector<std::string>> list_folders(std::string_view dir);

// Copies the file's bytes to `to` (replaced as a whole), making no folder.
std::optional<FileError> copy_file(std::string_view from, std::string_view to);

// Removes the folder and everything in it; a missing folder is fine.
std::optional<FileError> remove_tree(std::string_view dir);

struct LocalTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
LocalTime local_time_now();

// Hands the folder's own path to the shell, which opens it with whatever
// handles folders (Explorer, usually); nothing is searched for by name.
std::optional<FileError> open_folder(std::string_view dir);

}  // namespace platform
