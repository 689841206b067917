// Start-up's look for a server that already runs, then the option
// "打开工具时自动启动服务器": after a power cut the PC comes back, the tool
// starts with Windows, and the server with the tool.
#include "app/app.h"

namespace app {

void App::take_over_or_start() {
    supervisor.take_over_running_server();
    if (!options.auto_start_server || supervisor.server_running()) return;
    log("已勾选“打开工具时自动启动服务器”，正在启动服务器...");
    // As "启动" does, its questions included.
    server_tab_->start_server_checked();
}

}  // namespace app
