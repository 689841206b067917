// The row of the hands-off hosting on the server settings tab, below the
// action bar: "备份存档", "检查更新", the daily restart time, "有更新时自动更新",
// and a line with the next scheduled action or a backup's progress.
#pragma once

#include <memory>

#include "platform/widgets.h"

namespace server_tab {

struct HostingRow {
    std::unique_ptr<platform::Frame> frame;
    std::unique_ptr<platform::Button> backup_btn;
    std::unique_ptr<platform::Button> check_btn;
    std::unique_ptr<platform::Label> restart_label;
    std::unique_ptr<platform::Combobox> restart_time;
    std::unique_ptr<platform::CheckBox> auto_update;
    std::unique_ptr<platform::Label> status;
};

// Start-up, after the action bar: the row at the given grid row of the page,
// filled from utils\quorvane.json, and the scheduler started with it. "下载/更新"
// (update_button) from now on backs the world up first.
void add_hosting_row(platform::Frame& server_frame, int row, platform::Button& update_button);
HostingRow& hosting_row();
bool has_hosting_row();
void close_hosting_row();

// The caption of the drop-down list when no daily restart is set.
inline constexpr const char* DAILY_RESTART_OFF = "关闭";

}  // namespace server_tab
