#include "server/steamcmd_update.h"

#include <exception>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/paths.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/timer.h"
#include "server/launch_command.h"

namespace server {
namespace {

constexpr unsigned POLL_MS = 2000;

void report_failure(const std::string& description) {
    const std::string text = "下载/更新失败：" + description;
    core::log(text);
    platform::show_error("错误", text);
}


}  // namespace

void update_server() {
    core::log("开始下载/更新服务器...");
    const core::AppPaths& paths = core::paths();
    if (!platform::path_exists(paths.steamcmd_exe)) {
        platform::show_error("错误", steamcmd_missing_text(paths.steamcmd_exe));
        return;
    }
    try {
        const std::vector<std::string> args{paths.steamcmd_exe, "+login",    "anonymous",
                                            "+force_install_dir", paths.server_dir, "+app_update",
                                            "2430930",          "validate", "+quit"};
        core::log("执行命令：" + log_form(args));
        platform::StartOptions options;
        options.working_dir = paths.steamcmd_base_dir;
        options.new_console = true;
        auto started = platform::start_process(paths.steamcmd_exe, args, options);
        if (started.failed()) {
            report_failure(started.error().text);
            return;
        }
        check_update(std::make_shared<platform::Process>(std::move(started).value()));
    } catch (const std::exception& e) {
        report_failure(e.what());
    }
}

void check_update(std::shared_ptr<platform::Process> process) {
    if (process->has_exited()) {
        // SteamCMD says by its exit code whether the download worked.
        const auto code = process->exit_code();
        if (code && *code != 0) {
            const std::string text = "服务器下载/更新失败（退出代码 " + platform::decimal(static_cast<long long>(*code)) + "）";
            core::log(text);
            platform::show_error("错误", text);
            return;
        }
        core::log("服务器下载/更新完成");
        platform::show_info("完成", "服务器下载/更新完成！");
        return;
    }
    // A failing check ends this run's watcher (the timer drops it).
    platform::after(POLL_MS, [process] { check_update(process); });
}

}  // namespace server
