// Copies of the settings files taken before the tool overwrites them, one
// folder a save under utils\backups, named by the time of the save and
// ordered by when the folder was made (a name stamped by a clock set wrong
// says nothing about its age). The naming, the order and the rotation are
// pure; the file operations come in.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "core/paths.h"
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/local_time.h"

namespace core {

// The local time that names a backup folder.
using BackupTime = platform::LocalTime;

inline constexpr std::size_t BACKUPS_KEPT = 30;

// utils\backups, beside the working copies.
std::string backups_dir(const AppPaths& paths);

// "yyyy-MM-dd_HH-mm-ss".
std::string backup_stamp(const BackupTime& t);
// The stamp, or the stamp with "-2", "-3", ... when folders of that second
// are there already.
std::string backup_folder_name(const BackupTime& t, const std::vector<std::string>& existing);
// A stamp with an optional suffix of 2 or more; every other name is not ours.
bool is_backup_folder_name(std::string_view name);
// A folder in backups_dir and when it was made: its creation time, or any
// count that grows with each folder made.
using BackupFolder = platform::FolderMade;

// Our folders, newest first: the later made first; made at the same time,
// by name (later second first; within a second the higher suffix first).
std::vector<std::string> backups_newest_first(const std::vector<BackupFolder>& folders);
// By name alone, for folders whose making time is not known.
std::vector<std::string> backups_newest_first(const std::vector<std::string>& names);
// Our folders beyond the newest `keep`, to be removed; the one just made is
// never among them, whatever its name or time say.
std::vector<std::string> backups_beyond(const std::vector<BackupFolder>& folders, std::size_t keep,
                                        std::string_view just_made = {});

// One file to keep: its full path and the name it gets inside the folder
// (a relative path such as "WindowsServer\Game.ini").
struct BackupItem {
    std::string source;
    std::string name;
    // Left out, not a failure, when another program holds it: the server
    // copy while the server runs, which the save cannot replace either.
    bool skip_if_held = false;
};

struct BackupOps {
    std::function<bool(std::string_view path)> exists;
    // The folders directly inside, with when each was made.
    std::function<platform::Result<std::vector<BackupFolder>>(std::string_view dir)> list_folders;
    std::function<platform::Result<void>(std::string_view dir)> create_directories;
    std::function<platform::Result<void>(std::string_view from, std::string_view to)> copy;
    std::function<platform::Result<void>(std::string_view dir)> remove_tree;
    std::function<BackupTime()> now;
};

// A backup made, or none needed.
struct Backup {
    std::string folder;  // full path of the new folder; empty when none was needed
    std::string shown;   // "utils\backups\<name>" for the log
};
using BackupResult = platform::Result<Backup>;

// Copies the items that exist into a new folder of backups_dir, then
// removes the oldest folders beyond BACKUPS_KEPT, never the new one (a
// folder that cannot be removed stays; the copy still counts). With no item present, nothing is
// made. On an error the new folder is removed again.
BackupResult make_backup(std::string_view backups_dir, const std::vector<BackupItem>& items, const BackupOps& ops);

// The log line for a backup made: "已备份到 utils\backups\<name>".
std::string backup_log_line(const Backup& b);

#ifdef _WIN32
// The real file system and clock. Windows only.
inline BackupOps real_backup_ops() {
    BackupOps ops;
    ops.exists = [](std::string_view p) { return platform::path_exists(p); };
    ops.list_folders = [](std::string_view d) { return platform::list_folders_made(d); };
    ops.create_directories = [](std::string_view d) { return platform::create_directories(d); };
    ops.copy = [](std::string_view from, std::string_view to) { return platform::copy_file(from, to); };
    ops.remove_tree = [](std::string_view d) { return platform::remove_folder(d); };
    ops.now = [] { return platform::local_time_now(); };
    return ops;
}
#endif

}  // namespace core
