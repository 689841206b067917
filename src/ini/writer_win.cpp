/*
 * Joins the ini save logic to the real file system and the backup folder. Each entry point
 * describes its file as a target (name, working copy, server copy, a flag and a section) and
 * passes it on with the file operations from real_files(). The guarded pair goes through
 * save_guarded(), which also supplies a backup step and the caller's question about a changed
 * server copy; the plain pair calls save_all() directly, with neither.
 */
#include "ini/writer.h"

#include <utility>

#include "core/backups.h"
#include "core/paths.h"
#include "ini/save.h"
#include "platform/files.h"

namespace ini {
namespace {

SaveFiles real_files(const core::Log& log) {
    SaveFiles f;
    f.log = log;
    f.exists = [](std::string_view p) { return platform::path_exists(p); };
    f.read = [](std::string_view p) { return platform::read_file(p); };
    f.write = [](std::string_view p, std::string_view bytes) { return platform::write_file_atomic(p, bytes); };
    f.create_directories = [](std::string_view p) { return platform::create_directories(p); };
    return f;
}

// The backup callback holds paths and target by reference, so it may run only while this call
// lasts. The callers' temporary targets live just that long, as does the local guards object.
SaveReport save_guarded(const core::AppPaths& paths, const core::Log& log, const SaveTarget& target, const ConfigDict& config_dict,
                        std::function<bool()> overwrite_changed_server_copy, const std::vector<std::string>& may_add) {
    SaveGuards guards;
    guards.overwrite_changed_server_copy = std::move(overwrite_changed_server_copy);
    guards.backup = [&paths, &target](const ReadCopies& read) {
        // The copies are kept from the bytes the save has just read, and not
        // flushed: only the new copies written after them must survive a
        // power cut.
        core::BackupOps ops = core::real_backup_ops();
        // Replaces only the copy step of the real backup operations. Source paths are matched as
        // exact strings against the target's two paths, so both must be spelled as in the target
        // for the bytes already read to be used.
        ops.copy = [&target, read](std::string_view from, std::string_view to) -> platform::Result<void> {
            if (from == target.working_copy) return platform::write_file_atomic(to, read.working_copy, platform::Flush::no);
            // The server copy's bytes are optional. Without them the path falls through to the
            // read from disk below, so the empty optional is never dereferenced.
            if (from == target.server_copy && read.server_copy)
                return platform::write_file_atomic(to, *read.server_copy, platform::Flush::no);
            const auto bytes = platform::read_file(from);
            // A failed read is returned before anything is written to the destination.
            if (bytes.failed()) return bytes.error();
            return platform::write_file_atomic(to, bytes.value(), platform::Flush::no);
        };
        return core::make_backup(core::backups_dir(paths), backup_items(target), ops);
    };
    return save_all_guarded(target, config_dict, real_files(log), guards, may_add);
}

}  // namespace

SaveReport save_game_ini_guarded(const core::AppPaths& p, const core::Log& log, const ConfigDict& config_dict,
                                 std::function<bool()> overwrite_changed_server_copy,
                                 const std::vector<std::string>& may_add) {
    // The target is a temporary that lives until this whole expression ends, so the reference
    // taken by save_guarded() holds for the entire save.
    return save_guarded(p, log, {"Game.ini", p.GAME_INI_PATH, p.GAME_INI_SERVER_PATH, true, GAME_INI_SECTION}, config_dict,
                        std::move(overwrite_changed_server_copy), may_add);
}

SaveReport save_game_user_settings_guarded(const core::AppPaths& p, const core::Log& log, const ConfigDict& config_dict,
                                           std::function<bool()> overwrite_changed_server_copy,
                                           const std::vector<std::string>& may_add) {
    return save_guarded(p, log, {"GameUserSettings.ini", p.GAME_USER_SETTINGS_PATH, p.GAME_USER_SETTINGS_SERVER_PATH, false,
                         GAME_USER_SETTINGS_SECTION},
                        config_dict, std::move(overwrite_changed_server_copy), may_add);
}

// Passes no guards and no list of keys to add: this path makes no backup through save_guarded()
// and takes no callback about a changed server copy.
SaveResult save_all_game_ini(const core::AppPaths& p, const core::Log& log, const ConfigDict& config_dict) {
    return save_all({"Game.ini", p.GAME_INI_PATH, p.GAME_INI_SERVER_PATH, true, GAME_INI_SECTION}, config_dict,
                    real_files(log));
}

SaveResult save_all_game_user_settings(const core::AppPaths& p, const core::Log& log, const ConfigDict& config_dict) {
    return save_all({"GameUserSettings.ini", p.GAME_USER_SETTINGS_PATH, p.GAME_USER_SETTINGS_SERVER_PATH, false,
                     GAME_USER_SETTINGS_SECTION},
                    config_dict, real_files(log));
}

}  // namespace ini
