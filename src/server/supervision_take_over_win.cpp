// The take-over of a server of this installation that the tool did not start.
#include "server/supervision.h"

#include <string>
#include <utility>

#include "platform/caught.h"
#include "platform/process.h"
#include "platform/process_command_line.h"
#include "platform/text.h"
#include "server/engine_command_line.h"

namespace server {

// A server the tool did not start: its console's login as the engine read
// its command line. When that line cannot be read, the form's values, said so.
void Supervisor::take_over(platform::Process process) {
    const unsigned long pid = process.id();
    const auto raw = platform::process_command_line(pid);
    ConsoleLogin login;
    if (raw.ok()) {
        const EngineCommandLine line = read_engine_command_line(raw.value());
        login.rcon_port = line.option("RCONPort").value_or("");
        if (same_name(line.option("RCONEnabled").value_or(""), "True"))
            login.admin_password = line.option("ServerAdminPassword").value_or("");
    } else {
        const core::LauncherConfig form = launch_settings();
        login = {form.rcon_port, form.admin_password};
    }
    // Its log is read from the start: the ready line may have come already.
    server_log_.begin_for_running(log_now(), process.seconds_running());
    begin_watching(std::move(process), "检测到正在运行的服务器 (PID: " + platform::decimal(pid) + ")", login);
    if (raw.failed())
        parts_.log("无法读取该服务器的启动命令（" + raw.error().text + "），RCON 将使用表单中的端口和管理员密码");
}

void Supervisor::watch_for_test(platform::Process process) {
    const std::string line = "检测到正在运行的服务器 (PID: " + platform::decimal(process.id()) + ")";
    const core::LauncherConfig form = launch_settings();
    server_log_.begin_for_running(log_now(), process.seconds_running());
    begin_watching(std::move(process), line, {form.rcon_port, form.admin_password});
}

void Supervisor::take_over_running_server() {
    if (server_running()) return;
    try {
        if (auto other = platform::find_process_by_path(paths_.server_exe)) take_over(std::move(*other));
    } catch (...) {
        platform::log_caught("查找正在运行的服务器");
    }
}

}  // namespace server
