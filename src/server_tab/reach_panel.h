// Beside the form's first rows: what helps players reach the server and what
// brings it back after a power cut. "放行防火墙", "玩家找不到服务器？",
// "打开工具时自动启动服务器", "登录 Windows 时启动本工具" and "打开日志文件夹".
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/launcher_config.h"
#include "core/log.h"
#include "core/paths.h"
#include "platform/result.h"
#include "platform/widgets.h"
#include "server/firewall.h"
#include "server/supervision.h"
#include "settings/run_at_login.h"
#include "settings/tool_options.h"

namespace server_tab {

// Hands a folder to the system's folder window.
using OpenFolder = std::function<platform::Result<void>(const std::string& dir)>;

// What the panel works with, owned by the application.
struct ReachPanelParts {
    const core::AppPaths& paths;
    const core::LauncherConfig& record;
    settings::ToolOptions& options;
    const server::Supervisor& supervisor;
    server::Firewall& firewall;
    settings::RunAtLoginParts run_at_login;
    OpenFolder open_folder;  // empty: platform::open_folder
    core::Log log;
};

inline constexpr const char* REACH_HELP_TITLE = "玩家找不到服务器？";

class ReachPanel {
public:
    // In the columns past the form's fields, from row 0 down; made after the
    // rest of the tab, so Tab comes to it last.
    ReachPanel(platform::Container& page, platform::GridLayout& grid, ReachPanelParts parts);
    ReachPanel(const ReachPanel&) = delete;
    ReachPanel& operator=(const ReachPanel&) = delete;

    std::unique_ptr<platform::Frame> frame;
    std::unique_ptr<platform::Button> firewall_btn;
    std::unique_ptr<platform::Button> reach_help_btn;
    std::unique_ptr<platform::CheckBox> auto_start_check;
    std::unique_ptr<platform::CheckBox> run_at_login_check;
    std::unique_ptr<platform::Button> logs_btn;

private:
    void allow_firewall();
    void show_reach_help();
    void open_logs_folder();

    ReachPanelParts parts_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace server_tab
