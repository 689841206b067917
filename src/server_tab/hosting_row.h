// The row of the hands-off hosting on the server settings tab, below the
// action bar: "备份存档", "恢复存档…", "检查更新", the daily restart time,
// "有更新时自动更新", and a line with the next scheduled action or the
// progress of a backup or a restore.
#pragma once

#include <memory>

#include <string>

#include "platform/widgets.h"
#include "server/hosting.h"
#include "server/supervision.h"
#include "server/update_check.h"
#include "server/world_backup.h"
#include "server/world_restore.h"
#include "settings/hosting_settings.h"

namespace server_tab {

// What the row works with, owned by the application.
struct HostingRowParts {
    const core::AppPaths& paths;
    server::Hosting& hosting;
    server::WorldBackups& backups;
    server::UpdateChecker& update_check;
    server::Supervisor& supervisor;
    core::Log log;
    server::WorldRestore& restore;
};

// The title of the restore's list, questions and messages.
inline constexpr const char* RESTORE_TITLE = "恢复存档";

// A line of the restore's list: when, which maps, how large, and why it
// cannot be restored when it cannot.
std::string restore_list_line(const server::BackupSummary& b);

class HostingRow {
public:
    // After the action bar: the row at the given grid row of the page, showing
    // the hosting's settings. "下载/更新" (update_button) from now on backs the
    // world up first.
    HostingRow(platform::Container& page, platform::GridLayout& grid, int row, HostingRowParts parts,
               platform::Button& update_button);
    HostingRow(const HostingRow&) = delete;
    HostingRow& operator=(const HostingRow&) = delete;

    // The next scheduled action, and a backup's progress while one runs (it
    // takes the place of the next action until it ends).
    void show_next(const std::string& text);
    void show_progress(const std::string& text);

    std::unique_ptr<platform::Frame> frame;
    std::unique_ptr<platform::Button> backup_btn;
    std::unique_ptr<platform::Button> restore_btn;
    std::unique_ptr<platform::Button> check_btn;
    std::unique_ptr<platform::Label> restart_label;
    std::unique_ptr<platform::Combobox> restart_time;
    std::unique_ptr<platform::CheckBox> auto_update;
    std::unique_ptr<platform::Label> status;

private:
    void show_status();
    void store(const settings::HostingSettings& s);
    void on_restart_time_changed();
    void on_restart_time_left();
    void on_auto_update_clicked();
    // "恢复存档…": the list of backups, the question while the server runs,
    // the restore with its progress, its outcome, the offer to start.
    void on_restore_clicked();
    void restore_ended(const std::string& backup, const server::RestoreOutcome& outcome);

    HostingRowParts parts_;
    std::string next_text_;
    std::string progress_text_;
};

// The caption of the drop-down list when no daily restart is set.
inline constexpr const char* DAILY_RESTART_OFF = "关闭";

}  // namespace server_tab
