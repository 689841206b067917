// Start-up's look for a server that already runs, then the option
// "打开工具时自动启动服务器": after a power cut the PC comes back, the tool
// starts with Windows, and the server with the tool.
#include "app/app.h"

namespace app {

void App::take_over_or_start() {
    supervisor.take_over_running_server();
    if (!options.auto_start_server || supervisor.server_running()) return;
    // Nobody may be at the PC: the start is the one "启动" makes, but as the
    // schedule's, with no question waiting for an answer; what stops it goes
    // to the log and the status line. Never with default settings in place
    // of a config.json that could not be read.
    if (server_tab_->config_problem()) {
        log("未自动启动服务器：config.json 无法使用，不用默认设置启动；请修正它，或检查表单后点击“保存配置”");
        return;
    }
    log("已勾选“打开工具时自动启动服务器”，正在启动服务器...");
    supervisor.start_server_unattended();
}

}  // namespace app
