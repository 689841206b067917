// The whole main window on a temporary application folder, as the tool
// opens it, for the window tests of the tabs.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "core/paths.h"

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

}  // namespace quorvane_test
