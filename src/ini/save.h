// One save of a working copy and its mirror, over the file operations it is
// given: the real ones on Windows, stand-ins in tests.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/log.h"
#include "core/paths.h"
#include "core/backups.h"
#include "ini/writer.h"
#include "platform/result.h"

namespace ini {

struct SaveFiles {
    std::function<bool(std::string_view path)> exists;
    std::function<platform::Result<std::string>(std::string_view path)> read;
    // Replaces the file as a whole or leaves it as it was.
    std::function<platform::Result<void>(std::string_view path, std::string_view bytes)> write;
    std::function<platform::Result<void>(std::string_view path)> create_directories;
    // Where the save's lines go.
    core::Log log;
};

struct SaveTarget {
    std::string_view file_name;  // "Game.ini" in the log lines
    std::string working_copy;
    std::string server_copy;
    bool log_every_step = false;  // the Game.ini save also logs its steps
    // Where a key the working copy lacks is added.
    std::string_view section;
};

// The sections the server reads the editors' keys from.
inline constexpr std::string_view GAME_INI_SECTION = "/script/shootergame.shootergamemode";
inline constexpr std::string_view GAME_USER_SETTINGS_SECTION = "ServerSettings";

// Rewrites the working copy's lines for the map's keys (adding those of
// `may_add` that it lacks at the end of the target's section), then copies it
// whole into the server copy, creating its folder. Logs each step. Fails when
// the working copy was not saved; the error is refused when another program
// holds the working copy or writing it was denied. A server copy that cannot
// be written, or whose folder cannot be made, leaves the save done.
SaveResult save_all(const SaveTarget& target, const ConfigDict& config_dict, const SaveFiles& files,
                    const std::vector<std::string>& may_add = {});

// Both copies as the save read them, for the backup to keep without reading
// them again; no server copy when it was not there or could not be read.
struct ReadCopies {
    std::string_view working_copy;
    std::optional<std::string_view> server_copy;
};

// What a save does before it writes anything. Either may be left empty.
struct SaveGuards {
    // Keeps the working copy and the server copy; a failure stops the save.
    std::function<core::BackupResult(const ReadCopies& read)> backup;
    // Asked when the server copy no longer holds what the working copy held
    // (Notepad, the server, another tool wrote it); false cancels the save.
    std::function<bool()> overwrite_changed_server_copy;
};

struct SaveReport {
    SaveResult result{platform::Error{}};  // what save_all gives
    // A stop before anything was written: the user's "否", or a failed backup
    // (its error is the result's).
    enum class Stopped { no, cancelled, backup_failed } stopped = Stopped::no;
};

// save_all with the guards run after the working copy is read and before
// anything is written: the question first, then the backup. A stop writes
// nothing and logs one line.
SaveReport save_all_guarded(const SaveTarget& target, const ConfigDict& config_dict, const SaveFiles& files,
                            const SaveGuards& guards, const std::vector<std::string>& may_add = {});

// The files a save of this target keeps: the working copy under its own
// name, the server copy under "WindowsServer\".
std::vector<core::BackupItem> backup_items(const SaveTarget& target);

#ifdef _WIN32
// The two real saves with their backups in utils\backups and the question
// for a server copy changed outside the tool. Windows only.
SaveReport save_game_ini_guarded(const core::AppPaths& paths, const core::Log& log, const ConfigDict& config_dict,
                                 std::function<bool()> overwrite_changed_server_copy,
                                 const std::vector<std::string>& may_add = {});
SaveReport save_game_user_settings_guarded(const core::AppPaths& paths, const core::Log& log,
                                           const ConfigDict& config_dict,
                                           std::function<bool()> overwrite_changed_server_copy,
                                           const std::vector<std::string>& may_add = {});
#endif

}  // namespace ini
