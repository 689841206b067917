// The whole main window on a temporary application folder, as the tool
// opens it, for the window tests of the tabs.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "core/launcher_config.h"
#include "core/paths.h"
#include "platform/process.h"
#include "platform/timer.h"
#include "server/launch_command.h"
#include "test_support.h"

namespace quorvane_test {

// The activity log's lines from the end of start-up on are appended to log,
// which must outlive the window.
inline std::unique_ptr<app::App> open_app(const std::string& dir, std::vector<std::string>& log) {
    auto capturing = std::make_shared<bool>(false);
    app::AppSeams seams;
    seams.log_seen = [capturing, &log](std::string_view line) {
        if (*capturing) log.emplace_back(line);
    };
    auto opened = app::open_main_window(core::make_paths(dir), seams);
    SetForegroundWindow(opened->shell.root.hwnd());
    *capturing = true;
    return opened;
}

// A server of this installation started outside the tool, as by an earlier
// run of it: its process id once its record is there (its console listens
// then), 0 when it did not start.
inline unsigned long start_server_outside(const core::AppPaths& paths, const core::LauncherConfig& config,
                                          const std::string& records_dir) {
    auto p = platform::start_process(paths.server_exe, {paths.server_exe},
                                     {paths.server_work_dir, true,
                                      server::start_command_line(config, {}, paths.server_exe)});
    EXPECT_TRUE(p.ok());
    if (p.failed()) return 0;
    const unsigned long pid = p.value().id();
    EXPECT_TRUE(platform::pump_until(
        [&] {
            for (const auto& r : read_records(records_dir, "server"))
                if (r.pid == pid) return true;
            return false;
        },
        std::chrono::seconds(20)));
    return pid;
}

// Closes the window and ends every stand-in server: the one the tool started
// (also a moment ago, before its record) and those the records name.
inline void close_app_ending_servers(std::unique_ptr<app::App>& app, const std::string& records_dir) {
    std::vector<unsigned long> children;
    if (app) {
        auto& process = app->supervisor.process_handle();
        if (process && !process->has_exited()) {
            children.push_back(process->id());
            (void)process->terminate();
            (void)process->wait(5000);
        }
    }
    app.reset();
    end_recorded_servers(records_dir, children);
}

}  // namespace quorvane_test
