// The application: what the tool holds while it runs, made at start-up and
// handed to each part it builds. Its destructor is the tear-down: the members
// go in reverse order, the windows before what they show.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/shell.h"
#include "core/launcher_config.h"
#include "core/day_log.h"
#include "core/log.h"
#include "core/paths.h"
#include "editor/settings_editor.h"
#include "server/certificates.h"
#include "server/firewall.h"
#include "server/hosting.h"
#include "server/schedule.h"
#include "server/steamcmd_update.h"
#include "server/supervision.h"
#include "server/update_check.h"
#include "server/world_backup.h"
#include "server/world_restore.h"
#include "server_tab/console_tab.h"
#include "server_tab/hosting_row.h"
#include "server_tab/reach_panel.h"
#include "server_tab/server_tab.h"
#include "settings/tool_file.h"
#include "settings/tool_options.h"

namespace app {

// What tests replace: the supervision's times and wait, and the schedule's
// clock and timers (empty: the PC's).
struct AppSeams {
    server::SupervisionTimes times;
    server::StopWait stop_wait;
    std::function<server::WallClock()> now;
    std::function<void(unsigned, std::function<void()>)> after;
    // Whether the editors see a server running (empty: the supervisor's answer).
    std::function<bool()> editors_see_server_running;
    // Every line of the activity log also goes here.
    core::LogSink log_seen;
    // The clock of the day log's file names and times (empty: the PC's).
    std::function<platform::LocalTime()> log_clock;
    // How "放行防火墙" runs netsh with administrator rights (empty: the
    // system's prompt).
    server::ElevatedRun firewall_elevated;
    // How a folder is opened in the system's folder window (empty: the shell).
    server_tab::OpenFolder open_folder;
    // The Run value of "登录 Windows 时启动本工具" (empty: Quorvane).
    std::string run_at_login_value;
};

class App {
public:
    // Keeps the paths table and builds the window and every tab (everything
    // up to the event loop), without showing it.
    explicit App(core::AppPaths paths, AppSeams seams = {});
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

private:
    // Work that ends after the window may have gone checks this first; the
    // log's lines go nowhere once it has gone.
    std::shared_ptr<App*> self_ = std::make_shared<App*>(this);
    bool log_shown_ = false;  // the log panel takes lines from step 10 on

public:
    // Step 1: the application folder and the paths fixed at start-up.
    const core::AppPaths paths;
    // The activity log, handed to every part; its lines go to the log panel.
    const core::Log log;

    // The launcher settings record and the launch extras; the server form is
    // a view of them, and the server reads them when it starts.
    core::LauncherConfig launch = core::DEFAULT_CONFIG;
    core::LaunchExtras extras;
    settings::ToolOptions options;

    server::Supervisor supervisor;
    server::SteamCmd steamcmd;
    server::UpdateChecker update_check;
    server::WorldBackups backups;
    server::WorldRestore restore;
    server::Certificates certificates;
    server::Firewall firewall;

    Shell shell;
    server_tab::ServerTab& server_tab() { return *server_tab_; }
    server::Hosting& hosting() { return *hosting_; }
    server_tab::HostingRow& hosting_row() { return *hosting_row_; }
    // What the hands-off hosting and the world backups use of server
    // control: the remote console, the safe stop, the unattended start.
    server::HostingHooks hosting_hooks();
    editor::SettingsEditors& editors() { return *editors_; }
    // Made the first time it is asked for (its tab's first selection).
    server_tab::ConsoleTab& console_tab();
    server_tab::ReachPanel& reach_panel() { return *reach_panel_; }

private:
    // From the one read of utils\quorvane.json at start-up.
    App(core::AppPaths paths, AppSeams seams, settings::ToolFile read);
    void build(const AppSeams& seams, settings::HostingSettings hosting, std::vector<std::string> console_history);
    void take_over_or_start();
    bool close_requested();

    // Every line of the activity log, also in utils\logs.
    core::DayLog day_log_;
    std::unique_ptr<editor::SettingsEditors> editors_;
    std::unique_ptr<server_tab::ServerTab> server_tab_;
    std::unique_ptr<server::Hosting> hosting_;
    std::unique_ptr<server_tab::HostingRow> hosting_row_;
    std::unique_ptr<server_tab::ConsoleTab> console_tab_;
    std::vector<std::string> console_history_;  // from start-up's read, until the tab is made
    std::unique_ptr<server_tab::ReachPanel> reach_panel_;
    bool closing_after_stop_ = false;
};

// Start-up without the event loop: the application with its window shown, as
// the loop would show it. For tests of any subsystem that need the real window.
std::unique_ptr<App> open_main_window(const core::AppPaths& paths, AppSeams seams = {});

// The tool's entry point: finds the application folder, builds the window,
// runs the event loop until the window is closed. Returns the exit code.
int run();

}  // namespace app
