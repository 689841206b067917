// Downloading or updating the dedicated server through SteamCMD.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/log.h"
#include "core/paths.h"
#include "platform/process.h"

namespace server {

// Where a missing SteamCMD belongs, said wherever it is missed: the steamcmd
// folder beside quorvane.exe, by its full path.
inline std::string steamcmd_missing_text(std::string_view steamcmd_exe) {
    const std::string_view folder = steamcmd_exe.substr(0, steamcmd_exe.find_last_of('\\'));
    return "未找到 steamcmd.exe：请把 steamcmd.exe 放进 quorvane.exe 旁边的 steamcmd 文件夹（" + std::string(folder) +
           "）";
}

class Supervisor;

// SteamCMD's runs of this tool and the server stopped for them.
class SteamCmd {
public:
    SteamCmd(const core::AppPaths& paths, core::Log log, Supervisor& supervisor);
    ~SteamCmd();
    SteamCmd(const SteamCmd&) = delete;
    SteamCmd& operator=(const SteamCmd&) = delete;

    // Handler of "下载/更新": starts SteamCMD in a console of its own and
    // watches it. SteamCMD never rewrites the files of a running server:
    // while one runs, it asks first (see stop_before_update).
    void update_server();
    // "下载/更新" while the server runs: asks whether to stop it; on 是 stops
    // it safely, then runs `then` (the update, which sees no server running),
    // and the server is started again once SteamCMD has ended. True when the
    // server ran (whatever the answer), false when nothing ran and `then` may
    // go ahead.
    bool stop_before_update(std::function<void()> then);
    // The update after stop_before_update was called off before SteamCMD ran
    // (a failed backup): the server stopped for it is started again.
    void update_called_off();
    // The update watcher of one run: reports completion once its SteamCMD
    // process has exited, or polls again 2000 ms later; with start_after,
    // starts the server again once SteamCMD has ended (whether or not the
    // update worked), but not when SteamCMD's state cannot be read.
    void check_update(std::shared_ptr<platform::Process> process, bool start_after = false,
                      std::shared_ptr<const void> run = {});
    // A run of SteamCMD of ours, from its start until it is seen to end:
    // while one is held, no server starts on the files it rewrites and
    // "下载/更新" starts no second SteamCMD beside it.
    std::shared_ptr<const void> mark_steamcmd_run();
    bool update_running() const { return *runs_ > 0; }

private:
    void report_failure(const std::string& description);
    void start_again_after_update();

    const core::AppPaths& paths_;
    core::Log log_;
    Supervisor& supervisor_;
    // Set while a server stopped for the update waits to be started again.
    bool start_after_update_ = false;
    bool stopping_for_update_ = false;
    // Runs of SteamCMD of ours that have not yet been seen to end; a mark
    // may outlive this object.
    std::shared_ptr<int> runs_ = std::make_shared<int>(0);
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

// The question "下载/更新" asks while the server runs.
inline constexpr const char* UPDATE_WHILE_RUNNING_QUESTION =
    "服务器正在运行。SteamCMD 不能更新正在运行的服务器的文件。\n\n"
    "是：先保存世界并停止服务器，更新完成后再重新启动\n否：不更新";

}  // namespace server
