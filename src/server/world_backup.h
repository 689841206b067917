// World backups: copies of the server's SavedArks folder under
// backups\world\<yyyy-MM-dd_HH-mm-ss> beside utils.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/log.h"
#include "core/paths.h"
#include "platform/local_time.h"
#include "server/hosting_hooks.h"

namespace server {

// "2026-12-21_04-30-05".
std::string backup_folder_name(const platform::LocalTime& t);
// A name backup_folder_name makes, optionally with "_N" when two fell in one
// second; other folders in the backups are the user's and left alone.
bool is_backup_folder_name(std::string_view name);
// Of the names given, the backups beyond the newest keep, oldest first.
std::vector<std::string> backups_to_remove(std::vector<std::string> names, int keep);
// The same, but never `spare` (the backup a restore is about to read): when
// it is due, one more is kept until the next backup.
std::vector<std::string> backups_to_remove(std::vector<std::string> names, int keep, std::string_view spare);
// "512 B", "12.0 KB", "340.2 MB", "1.50 GB".
std::string size_text(std::uint64_t bytes);
// "35%" of done in total (100% for an empty world).
int percent_of(std::uint64_t done, std::uint64_t total);

#ifdef _WIN32
// APP_DIR\backups\world and the server's SavedArks folder.
std::string world_backups_dir(const core::AppPaths& paths);
std::string saved_arks_dir(const core::AppPaths& paths);

// Why a backup runs: asked for by the user (a failure also gets a dialog), or
// as a step of an update, a scheduled restart or a restore (the log only).
enum class BackupReason { user, before_update, scheduled, before_restore };

class SteamCmd;

// The world backups of the running tool: one at a time.
class WorldBackups {
public:
    // hooks: the running server and its console; keep: the number of backups
    // to keep (a setting); progress: the text while a copy runs ("正在备份存档…
    // 35%"), empty when it ends.
    WorldBackups(const core::AppPaths& paths, core::Log log, HostingHooks hooks, SteamCmd& steamcmd, std::function<int()> keep,
                 std::function<void(const std::string&)> progress);
    ~WorldBackups();
    WorldBackups(const WorldBackups&) = delete;
    WorldBackups& operator=(const WorldBackups&) = delete;

    // Asks the running server to save (when its console answers), then
    // copies the world on a worker thread, shows progress and keeps the
    // newest backups. done(ok) on the interface thread. While one runs,
    // another is refused.
    // While a restore holds its mark, refused: it would copy a world half
    // put back.
    void back_up_world(BackupReason reason, std::function<void(bool ok)> done = {});
    bool backup_running() const { return running_; }

    // The backup a restore makes first ("恢复前"), of a stopped server: as
    // back_up_world, but its rotation spares the backup `spare` about to be
    // restored, and done gets the new backup's folder (empty on failure).
    void back_up_before_restore(const std::string& spare, std::function<void(bool ok, const std::string& folder)> done);
    // A restore of ours from its start to its end: while one is held, no
    // other backup starts.
    std::shared_ptr<const void> mark_restore();
    bool restore_running() const { return *restores_ > 0; }

    // Handler of "备份存档".
    void backup_world_clicked();
    // Handler of "下载/更新" once backups exist: backs the world up first
    // (when there is one), then runs the download or update.
    void back_up_then_update_server();

private:
    void show_progress(const std::string& text);
    using Finish = std::function<void(bool ok, const std::string& folder)>;
    void begin(BackupReason reason, std::string spare, Finish done);
    void start_copy(BackupReason reason, std::string spare, Finish finish);

    const core::AppPaths& paths_;
    core::Log log_;
    HostingHooks hooks_;
    SteamCmd& steamcmd_;
    std::function<int()> keep_;
    std::function<void(const std::string&)> progress_;
    bool running_ = false;
    std::shared_ptr<int> restores_ = std::make_shared<int>(0);
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
#endif

}  // namespace server
