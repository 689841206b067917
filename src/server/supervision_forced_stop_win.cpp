// The forced stop: when the safe stop cannot be had or takes too long, or
// "停止" is pressed again while it waits.
#include "server/supervision.h"

#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "platform/background.h"
#include "platform/process.h"
#include "platform/result.h"
#include "server/supervision_impl.h"

namespace server {

namespace {

constexpr unsigned long STOP_WAIT_MS = 10000;
constexpr unsigned long KILL_WAIT_MS = 5000;  // after TerminateProcess, the end it brings

}  // namespace

// The end of a forced stop once its worker has an outcome.
void Supervisor::forced_stop_ended(const platform::Result<ForcedEnd>& outcome) {
    if (outcome.failed()) {
        parts_.log("停止服务器失败：" + outcome.error().text);
        finish_stop(false);
        return;
    }
    parts_.log(outcome.value() == ForcedEnd::ended ? "服务器已停止" : "服务器已被强制终止");
    finish_stop(true);
}

// The forced stop: terminate, wait up to 10 s off the interface thread, kill.
void Supervisor::force_stop() {
    const unsigned long token = ++stop_token_;  // whatever the safe stop still waits for is void now
    try {
        if (!server_running()) {
            parts_.log("服务器已停止");
            finish_stop(true);
            return;
        }
        if (const auto terminated = process_handle_->terminate(); terminated.failed()) {
            parts_.log("停止服务器失败：" + terminated.error().text);
            finish_stop(false);
            return;
        }
        // The wait holds a handle of its own: the watched process may be
        // replaced while it waits.
        auto shared = process_handle_->share();
        if (shared.failed()) {
            parts_.log("停止服务器失败：" + shared.error().text);
            finish_stop(false);
            return;
        }
        stop_ = Stop::forcing;
        notify_status();
        auto process = std::make_shared<platform::Process>(std::move(shared).value());
        // The waits and the kill go to the process this stop began with,
        // never to one watched after it.
        platform::run_in_background<ForcedEnd>(
            [process, seam = parts_.stop_wait]() -> platform::Result<ForcedEnd> {
                const auto waited = seam ? seam(*process, STOP_WAIT_MS) : process->wait(STOP_WAIT_MS);
                if (waited.failed()) return waited.error();
                if (waited.value() == platform::Process::WaitResult::ended) return ForcedEnd::ended;
                process->kill();
                const auto killed = process->wait(KILL_WAIT_MS);
                if (killed.failed()) return killed.error();
                if (killed.value() != platform::Process::WaitResult::ended)
                    return platform::Error{0, "服务器进程在强制终止后仍未退出", false};
                return ForcedEnd::killed;
            },
            guarded([this, token](platform::Result<ForcedEnd> outcome) {
                if (token != stop_token_) return;  // forgotten meanwhile
                forced_stop_ended(outcome);
            }));
    } catch (const std::exception& e) {
        parts_.log(std::string("停止服务器失败：") + e.what());
        finish_stop(false);
    }
}

}  // namespace server
