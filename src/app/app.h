// The application: what the tool holds while it runs, made at start-up and
// handed to each part it builds. Its destructor is the tear-down.
#pragma once

#include <memory>

#include "app/shell.h"
#include "core/launcher_config.h"
#include "core/paths.h"
#include "server_tab/server_tab.h"

namespace app {

class App {
public:
    // Sets the paths table from `paths` and builds the window and every tab
    // (everything up to the event loop), without showing it.
    explicit App(const core::AppPaths& paths);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The launcher settings record and the launch extras; the server form is
    // a view of them, and the server reads them when it starts.
    core::LauncherConfig launch = core::DEFAULT_CONFIG;
    core::LaunchExtras extras;

private:
    bool paths_set_;  // step 1, before any window

public:
    Shell shell;
    server_tab::ServerTab& server_tab() { return *server_tab_; }

private:
    void build(const core::AppPaths& paths);
    bool close_requested();

    std::unique_ptr<server_tab::ServerTab> server_tab_;
    bool closing_after_stop_ = false;
    // Work that ends after the window may have gone checks this first.
    std::shared_ptr<App*> self_ = std::make_shared<App*>(this);
};

// Start-up without the event loop: the application with its window shown, as
// the loop would show it. For tests of any subsystem that need the real window.
std::unique_ptr<App> open_main_window(const core::AppPaths& paths);

// The tool's entry point: finds the application folder, builds the window,
// runs the event loop until the window is closed. Returns the exit code.
int run();

}  // namespace app
