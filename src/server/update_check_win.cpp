/*
 * Compares the installed server build with the public one that SteamCMD reports, and runs a server
 * update to its end. Both jobs first test their paths on the calling thread, then hand a SteamCMD
 * process to a background worker and report from its completion callback. A check uses checking_
 * to refuse a second one and life_ to notice that its checker is gone. An update's callback works
 * on copies alone.
 */
#include "server/update_check.h"

#include <memory>
#include <utility>

#include "core/log.h"
#include "core/paths.h"
#include "platform/background.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "server/launch_command.h"
#include "server/steamcmd_update.h"

namespace server {
namespace {

// The installed build; a failure's text says in words why there is none.
platform::Result<std::string> read_installed(const core::AppPaths& paths) {
    std::string path = app_manifest_path(paths);
    auto text = platform::read_file(path);
    // Captures text by reference, so the call after the second read judges that read and not the
    // first.
    const auto missing = [&] {
        return text.failed() && (text.error().kind() == "FileNotFound" || text.error().kind() == "PathNotFound");
    };
    if (missing()) {
        // SteamCMD keeps the manifest with a forced install folder there.
        const std::string beside = core::join_path(core::join_path(paths.server_dir, "steamapps"),
                                                  "appmanifest_" + std::string(SERVER_APP_ID) + ".acf");
        // path changes only when this second file exists; otherwise the error below names the
        // manifest in SteamCMD's own folder.
        if (platform::path_exists(beside)) {
            path = beside;
            text = platform::read_file(path);
        }
    }
    if (text.failed()) {
        // A copy with only its text replaced, so the rest of the error still reaches the caller.
        platform::Error e = text.error();
        e.text = missing() ? "未找到已安装版本的记录 " + path + "，请先点击“下载/更新”下载服务器"
                           : "无法读取 " + path + "：" + e.text;
        return e;
    }
    auto id = installed_build_id(text.value());
    if (!id) return platform::Error{0, path + " 中没有可读的版本号", false};
    return std::move(*id);
}

}  // namespace

std::string app_manifest_path(const core::AppPaths& paths) {
    return core::join_path(core::join_path(paths.steamcmd_base_dir, "steamapps"),
                          "appmanifest_" + std::string(SERVER_APP_ID) + ".acf");
}

// paths and steamcmd are kept as references and must outlive the checker; log is an own copy.
UpdateChecker::UpdateChecker(const core::AppPaths& paths, core::Log log, SteamCmd& steamcmd)
    : paths_(paths), log_(std::move(log)), steamcmd_(steamcmd) {}
// Does not wait for a running check: life_ goes with the object, and the callback then finds its
// weak_ptr expired.
UpdateChecker::~UpdateChecker() = default;

// done may be empty. Otherwise it is called once on each path, before check returns when the check
// is refused early, but not at all if the checker is destroyed before SteamCMD's result arrives.
void UpdateChecker::check(bool user, std::function<void(std::optional<UpdateCheck>)> done) {
    // Holds copies, not references, because the background callback uses it after check has
    // returned.
    auto fail = [log = log_, user, done](const std::string& why) {
        log("检查更新失败：" + why);
        if (user) platform::show_error("错误", "检查更新失败：" + why);
        if (done) done(std::nullopt);
    };
    // Being busy is not reported through fail: even a user's click gets only the log line, and the
    // running check keeps its own done.
    if (checking_) {
        log_("正在检查更新，请稍候");
        if (done) done(std::nullopt);
        return;
    }
    log_("正在检查更新...");
    const std::string exe = paths_.steamcmd_exe;
    if (!platform::path_exists(exe)) {
        fail(steamcmd_missing_text(exe));
        return;
    }
    const auto read = read_installed(paths_);
    if (read.failed()) {
        fail(read.error().text);
        return;
    }
    const std::string installed = read.value();
    // Set after the last early return, so none of them has to clear it.
    checking_ = true;
    platform::run_in_background<platform::RunResult>(
        [exe] { return platform::run_to_completion(exe, app_info_args(exe)); },
        [this, life = std::weak_ptr<int>(life_), installed, done, fail](platform::Result<platform::RunResult> result) {
            // Must come before checking_ and log_, which belong to the checker.
            if (life.expired()) return;
            // Cleared before fail or done runs, so done may start another check.
            checking_ = false;
            if (result.failed()) {
                fail("无法运行 SteamCMD：" + result.error().text);
                return;
            }
            const auto available = public_build_id(result.value().out);
            // The output decides, not the exit code: a readable build counts even after a nonzero
            // exit, and the code appears only in the failure text.
            if (!available) {
                fail("SteamCMD 没有给出公开版本号（退出代码 " + platform::decimal(result.value().exit_code) + "）");
                return;
            }
            UpdateCheck check = compare_builds(installed, *available);
            // Logged first, since the move below may leave message empty.
            log_(check.message);
            if (done) done(std::move(check));
        });
}

void UpdateChecker::check_for_update(std::function<void(std::optional<UpdateCheck>)> done) { check(false, std::move(done)); }

void UpdateChecker::check_for_update_clicked() { check(true, {}); }

void UpdateChecker::run_update_to_end(std::function<void(bool ok)> done) {
    const core::AppPaths& paths = paths_;
    if (!platform::path_exists(paths.steamcmd_exe)) {
        log_("服务器更新失败：" + steamcmd_missing_text(paths.steamcmd_exe));
        if (done) done(false);
        return;
    }
    // The program's path is the first element, as argv[0]; the worker also takes the program to
    // run from there.
    const std::vector<std::string> args{paths.steamcmd_exe, "+login",    "anonymous",
                                        "+force_install_dir", paths.server_dir, "+app_update",
                                        std::string(SERVER_APP_ID), "validate", "+quit"};
    log_("执行命令：" + log_form(args));
    // Let go on the interface thread, before done starts the server again.
    auto run = std::make_shared<std::shared_ptr<const void>>(steamcmd_.mark_steamcmd_run());
    platform::run_in_background<platform::RunResult>(
        [args] { return platform::run_to_completion(args.front(), args); },
        [log = log_, done, run](platform::Result<platform::RunResult> result) {
            // The callback cannot reset a pointer captured by value, as its captures are const.
            // Through the outer shared_ptr it empties the one inner pointer, whatever copies of
            // the callback still exist. It comes before the result is looked at, so failures let
            // go too.
            run->reset();
            if (result.failed()) {
                log("服务器更新失败：" + result.error().text);
                if (done) done(false);
                return;
            }
            if (result.value().exit_code != 0) {
                log("服务器更新失败（退出代码 " + platform::decimal(result.value().exit_code) + "）");
                if (done) done(false);
                return;
            }
            log("服务器更新完成");
            if (done) done(true);
        });
}

}  // namespace server
