// The main window and what the shell owns for the life of the application:
// the notebook and its pages, the link row and the activity log.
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
    platform::Frame console_frame;  // "服务器控制台"
    // The server tab's form scrolls in its page, as the editors' lists do.
    platform::ScrollView server_view;
    platform::Frame log_frame;
    platform::Label log_label;  // names the log for screen readers
    platform::LogView log_box;
};

}  // namespace app
