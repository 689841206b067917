// The main window and what the shell owns for the life of the process: the
// notebook and its three pages, the link row and the activity log. Other
// subsystems reach them here.
#pragma once

#include "core/paths.h"
#include "platform/log_view.h"
#include "platform/widgets.h"

namespace app {

struct Shell {
    Shell();
    platform::TopLevel root;
    platform::Notebook notebook;
    platform::Frame title_frame;
    platform::Link link_label;
    // Tab pages, children of the notebook, in tab order.
    platform::Frame server_frame;
    platform::Frame game_scroll_frame;
    platform::Frame usersettings_scroll_frame;
    // The server tab's form scrolls in its page, as the editors' lists do.
    platform::Canvas server_canvas;
    platform::Frame server_content;
    platform::Frame log_frame;
    platform::Label log_label;  // names the log for screen readers
    platform::LogView log_box;
};

// The shell of the running tool; only valid between open_main_window() and
// close_main_window().
Shell& shell();
bool has_shell();

// Start-up without the event loop: sets the paths table from `paths`, builds
// the window and every tab (everything up to the loop) and shows the window,
// as the loop would. For tests of any subsystem that need the real window.
Shell& open_main_window(const core::AppPaths& paths);
// Destroys the window and everything built on it; the log goes back to
// dropping its lines.
void close_main_window();

// The tool's entry point: finds the application folder, builds the window,
// runs the event loop until the window is closed. Returns the exit code.
int run();

}  // namespace app
