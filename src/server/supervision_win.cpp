#include "server/supervision.h"

#include <exception>
#include <string>
#include <utility>

#include "app/log.h"
#include "app/paths.h"
#include "platform/dialogs.h"
#include "platform/text.h"
#include "platform/timer.h"
#include "server/launch_command.h"
#include "server/launch_settings.h"

namespace server {

std::optional<platform::Process> process_handle;

namespace {

constexpr unsigned POLL_MS = 2000;
constexpr unsigned long STOP_WAIT_MS = 10000;
constexpr unsigned RESTART_DELAY_MS = 1000;

StopWait& stop_wait_seam() {
    static StopWait seam;
    return seam;
}

platform::Process::WaitResult wait_for_end(platform::Process& p, platform::ProcessError* error) {
    if (const auto& seam = stop_wait_seam()) return seam(p, STOP_WAIT_MS, error);
    return p.wait(STOP_WAIT_MS, error);
}

bool server_running() { return process_handle && !process_handle->has_exited(); }

void report_start_failure(const std::string& description) {
    const std::string text = "启动服务器失败：" + description;
    app::log(text);
    platform::show_error("错误", text);
}

// A watcher that fails (or cannot schedule its next tick) simply ends.
void next_tick() { platform::after(POLL_MS, check_process); }

}  // namespace

StopWait set_stop_wait(StopWait wait) { return std::exchange(stop_wait_seam(), std::move(wait)); }

void start_server() {
    if (server_running()) {
        platform::show_warning("警告", "服务器已在运行中！");
        return;
    }
    try {
        // The form is read once, for the command and for its log line.
        const settings::LauncherConfig config = launch_settings();
        const std::vector<std::string> args = build_start_cmd(config, app::paths().server_exe);
        app::log("启动命令：" + start_cmd_log_form(config, app::paths().server_exe));
        platform::StartOptions options;
        options.working_dir = app::paths().server_work_dir;
        options.new_console = true;
        auto started = platform::start_process(args.front(), args, options);
        if (!started.process) {
            report_start_failure(started.error.text);
            return;
        }
        process_handle = std::move(started.process);
        app::log("服务器进程已启动 (PID: " + platform::decimal(process_handle->id()) + ")");
        check_process();
    } catch (const std::exception& e) {
        report_start_failure(e.what());
    }
}

void check_process() {
    // process_handle is read afresh: after a new start this watcher follows
    // the new process.
    if (process_handle && process_handle->has_exited()) {
        app::log("服务器进程已退出");
        return;
    }
    next_tick();
}

void stop_server() {
    try {
        if (!server_running()) {
            app::log("服务器未在运行");
            return;
        }
        if (const auto error = process_handle->terminate()) {
            app::log("停止服务器失败：" + error->text);
            return;
        }
        platform::ProcessError error;
        switch (wait_for_end(*process_handle, &error)) {
        case platform::Process::WaitResult::ended:
            app::log("服务器已停止");
            break;
        case platform::Process::WaitResult::timed_out:
            process_handle->kill();
            app::log("服务器已被强制终止");
            break;
        case platform::Process::WaitResult::failed:
            app::log("停止服务器失败：" + error.text);
            break;
        }
    } catch (const std::exception& e) {
        app::log(std::string("停止服务器失败：") + e.what());
    }
}

void restart_server() {
    stop_server();
    try {
        // start_server reports its own failures.
        platform::after(RESTART_DELAY_MS, [] { start_server(); });
    } catch (const std::exception& e) {
        report_start_failure(e.what());
        return;
    }
    app::log("正在重启服务器...");
}

}  // namespace server
