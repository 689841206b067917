// "检查更新": the public build of the server against the installed one, and
// an update run to its end for the schedule.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/log.h"
#include "core/paths.h"
#include "server/build_id.h"

namespace server {

// steamcmd\steamapps\appmanifest_2430930.acf.
std::string app_manifest_path(const core::AppPaths& paths);

class SteamCmd;

class UpdateChecker {
public:
    UpdateChecker(const core::AppPaths& paths, core::Log log, SteamCmd& steamcmd);
    ~UpdateChecker();
    UpdateChecker(const UpdateChecker&) = delete;
    UpdateChecker& operator=(const UpdateChecker&) = delete;

    // Asks SteamCMD (without a window, on a worker thread) for the public
    // build and logs what the check found; done on the interface thread with
    // the outcome, none when the check failed (the reason is logged).
    void check_for_update(std::function<void(std::optional<UpdateCheck>)> done);
    bool update_check_running() const { return checking_; }

    // Handler of "检查更新": the check, with failures also in a dialog.
    void check_for_update_clicked();

    // Runs the download/update command of "下载/更新" without a window until
    // it ends, on a worker thread; done(exit code 0) on the interface thread.
    void run_update_to_end(std::function<void(bool ok)> done);

private:
    void check(bool user, std::function<void(std::optional<UpdateCheck>)> done);

    const core::AppPaths& paths_;
    core::Log log_;
    SteamCmd& steamcmd_;
    bool checking_ = false;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace server
