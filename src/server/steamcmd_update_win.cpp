#include "server/steamcmd_update.h"

#include <exception>
#include <utility>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/paths.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/timer.h"
#include "server/launch_command.h"
#include "server/supervision.h"

namespace server {
namespace {

constexpr unsigned POLL_MS = 2000;

}  // namespace

SteamCmd::SteamCmd(const core::AppPaths& paths, core::Log log, Supervisor& supervisor)
    : paths_(paths), log_(std::move(log)), supervisor_(supervisor) {}
SteamCmd::~SteamCmd() = default;

void SteamCmd::report_failure(const std::string& description) {
    const std::string text = "下载/更新失败：" + description;
    log_(text);
    platform::show_error("错误", text);
}

void SteamCmd::start_again_after_update() {
    log_("正在重新启动服务器...");
    supervisor_.start_server();
}

bool SteamCmd::stop_before_update(std::function<void()> then) {
    // Also once the process has gone but its stop has not yet come to an end.
    if (stopping_for_update_) {
        log_("正在停止服务器以便更新，请稍候");
        return true;
    }
    if (!supervisor_.server_running()) return false;
    if (!platform::ask_yes_no("下载/更新", UPDATE_WHILE_RUNNING_QUESTION)) {
        log_("已取消下载/更新：服务器正在运行");
        return true;
    }
    log_("下载/更新前先停止服务器");
    stopping_for_update_ = true;
    supervisor_.stop_safely([this, life = std::weak_ptr<int>(life_), then = std::move(then)] {
        if (life.expired()) return;
        stopping_for_update_ = false;
        if (supervisor_.server_running()) {
            const std::string text = "服务器未能停止，已取消下载/更新";
            log_(text);
            platform::show_error("错误", text);
            return;
        }
        start_after_update_ = true;
        if (then) then();
    });
    return true;
}

void SteamCmd::update_called_off() {
    if (!std::exchange(start_after_update_, false)) return;
    start_again_after_update();
}

std::shared_ptr<const void> SteamCmd::mark_steamcmd_run() {
    ++*runs_;
    return std::shared_ptr<const void>(nullptr, [runs = runs_](const void*) { --*runs; });
}

void SteamCmd::update_server() {
    if (update_running()) {
        log_("SteamCMD 正在运行，请等它完成");
        return;
    }
    if (stop_before_update([this] { update_server(); })) return;
    const bool start_after = std::exchange(start_after_update_, false);
    log_("开始下载/更新服务器...");
    const core::AppPaths& paths = paths_;
    if (!platform::path_exists(paths.steamcmd_exe)) {
        platform::show_error("错误", steamcmd_missing_text(paths.steamcmd_exe));
        if (start_after) start_again_after_update();
        return;
    }
    try {
        const std::vector<std::string> args{paths.steamcmd_exe, "+login",    "anonymous",
                                            "+force_install_dir", paths.server_dir, "+app_update",
                                            "2430930",          "validate", "+quit"};
        log_("执行命令：" + log_form(args));
        platform::StartOptions options;
        options.working_dir = paths.steamcmd_base_dir;
        options.new_console = true;
        auto started = platform::start_process(paths.steamcmd_exe, args, options);
        if (started.failed()) {
            report_failure(started.error().text);
            if (start_after) start_again_after_update();
            return;
        }
        check_update(std::make_shared<platform::Process>(std::move(started).value()), start_after,
                     mark_steamcmd_run());
    } catch (const std::exception& e) {
        report_failure(e.what());
        if (start_after) start_again_after_update();
    }
}

void SteamCmd::check_update(std::shared_ptr<platform::Process> process, bool start_after, std::shared_ptr<const void> run) {
    const auto exited = process->poll_exit();
    // Let go before anything is started again below.
    if (exited.failed() || exited.value()) run.reset();
    if (exited.failed()) {
        // It may still be writing: no completion, and no server started on top of it.
        const std::string text = "服务器下载/更新失败：无法查询 SteamCMD 的状态：" + exited.error().text;
        log_(text);
        platform::show_error("错误", text);
        return;
    }
    if (exited.value()) {
        // SteamCMD says by its exit code whether the download worked; a code
        // nobody can read says nothing.
        const auto code = process->exit_code();
        std::string failure;
        if (!code) failure = "服务器下载/更新失败：无法读取 SteamCMD 的退出代码";
        else if (*code != 0) failure = "服务器下载/更新失败（退出代码 " + platform::decimal(static_cast<long long>(*code)) + "）";
        if (!failure.empty()) {
            log_(failure);
            if (start_after) start_again_after_update();
            platform::show_error("错误", failure);
            return;
        }
        log_("服务器下载/更新完成");
        // The server first, so it comes up while the box waits for a click.
        if (start_after) start_again_after_update();
        platform::show_info("完成", "服务器下载/更新完成！");
        return;
    }
    // A failing check ends this run's watcher (the timer drops it).
    // The mark moves on with the watcher, so the last look lets it go.
    platform::after(POLL_MS, [this, life = std::weak_ptr<int>(life_), process, start_after, run]() mutable {
        if (!life.expired()) check_update(process, start_after, std::move(run));
    });
}

}  // namespace server
