// "启动": the checks before a start, and the start itself.
#include "server/supervision.h"

#include <exception>
#include <string>
#include <utility>

#include "platform/dialogs.h"
#include "platform/file_part.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "server/console.h"
#include "server/launch_command.h"
#include "server/server_log.h"
#include "server/world_restore.h"

namespace server {

void Supervisor::report_start_failure(Who who, const std::string& description) {
    tell(who, platform::DialogKind::error, "错误", "启动服务器失败：" + description);
}

void Supervisor::start(Who who) {
    if (who == Who::user) {
        alert_.clear();
        notify_status();
    }
    if (server_running()) {
        tell(who, platform::DialogKind::warning, "警告", "服务器已在运行中！", who == Who::unattended);
        return;
    }
    // The stop still waits for its end: a new server now would be taken for
    // the old one and stopped in its place.
    if (stop_ != Stop::none) {
        tell(who, platform::DialogKind::warning, "警告", "正在停止服务器，请稍候");
        return;
    }
    if (parts_.update_running && parts_.update_running()) {
        tell(who, platform::DialogKind::warning, "警告", "SteamCMD 正在更新服务器，请等它完成后再启动");
        return;
    }
    if (parts_.restore_running && parts_.restore_running()) {
        tell(who, platform::DialogKind::warning, "警告", "正在恢复存档，请等它完成后再启动");
        return;
    }
    try {
        const std::string& exe = paths_.server_exe;
        // One server per installation, also when another run of the tool
        // (or the user) started it.
        if (auto other = platform::find_process_by_path(exe)) {
            take_over(std::move(*other));
            tell(who, platform::DialogKind::warning, "警告", "服务器已在运行中！", who == Who::unattended);
            return;
        }
        // A world half put back would be played and saved over.
        if (const auto unfinished = unfinished_restore_refusal(paths_)) {
            tell(who, platform::DialogKind::error, "错误", *unfinished);
            return;
        }
        // The settings are read once, for the command, its log line and the
        // console's login while this server runs.
        const core::LauncherConfig config = launch_settings();
        const core::LaunchExtras extras = launch_extras();
        // What the server would misread starts nothing.
        if (const auto refusal = start_refusal(config, extras)) {
            tell(who, platform::DialogKind::error, "错误", *refusal);
            return;
        }
        if (!platform::path_exists(exe)) {
            tell(who, platform::DialogKind::error, "错误",
                 "未找到服务器程序：" + exe + "\n请先点击“下载/更新”下载服务器。");
            return;
        }
        if (ports_taken(who, config)) return;
        parts_.log("启动命令：" + start_command_log_line(config, extras, exe));
        // What the log holds now is an earlier run's: only what comes after counts.
        const auto log_before = log_now();
        platform::StartOptions options;
        options.working_dir = paths_.server_work_dir;
        options.new_console = true;
        // The engine reads this raw line, not the C runtime's argv.
        options.command_line = start_command_line(config, extras, exe);
        auto started = platform::start_process(exe, {exe}, options);
        if (started.failed()) {
            report_start_failure(who, started.error().text);
            return;
        }
        const std::string line = "服务器进程已启动 (PID: " + platform::decimal(started.value().id()) + ")";
        alert_.clear();
        server_log_.begin_at_end(log_before);
        begin_watching(std::move(started).value(), line, {config.rcon_port, config.admin_password});
        // Without a console nothing will answer: the start is all there is.
        if (restart_ == Restart::starting && config.admin_password.empty()) restart_ = Restart::none;
    } catch (const std::exception& e) {
        report_start_failure(who, e.what());
    }
}

void Supervisor::start_server() { start(Who::user); }

void Supervisor::start_server_unattended() { start(Who::unattended); }

}  // namespace server
