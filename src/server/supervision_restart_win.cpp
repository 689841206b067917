// "重启", and the restart after an exit nobody asked for.
#include "server/supervision.h"

#include <chrono>
#include <exception>
#include <string>

#include "platform/text.h"
#include "platform/timer.h"
#include "server/supervision_impl.h"

namespace server {

namespace {

constexpr unsigned RESTART_DELAY_MS = 1000;

// "10 分钟", "10 秒", "200 毫秒".
std::string duration_text(unsigned ms) {
    if (ms != 0 && ms % 60000 == 0) return platform::decimal(ms / 60000) + " 分钟";
    if (ms % 1000 == 0) return platform::decimal(ms / 1000) + " 秒";
    return platform::decimal(ms) + " 毫秒";
}

}  // namespace

void Supervisor::crash_restart() {
    if (!parts_.crash_restart || !parts_.crash_restart()) return;
    const auto now = steady::now();
    while (!crash_restarts_.empty() &&
           now - crash_restarts_.front() >= std::chrono::milliseconds(parts_.times.crash_window_ms))
        crash_restarts_.pop_front();
    if (crash_restarts_.size() >= parts_.times.crash_limit) {
        parts_.log("服务器在 " + duration_text(parts_.times.crash_window_ms) + "内已意外退出 " +
                  platform::decimal(parts_.times.crash_limit) + " 次，不再自动重启");
        return;
    }
    crash_restarts_.push_back(now);
    parts_.log("将在 " + duration_text(parts_.times.crash_restart_ms) + "后自动重启服务器");
    crash_restart_pending_ = true;
    const unsigned long token = ++crash_token_;
    const unsigned long gen = generation_;
    platform::after(parts_.times.crash_restart_ms, guarded([this, gen, token] {
        if (token != crash_token_) return;  // cancelled by "停止"
        crash_restart_pending_ = false;
        // A start or stop by hand in between has the last word.
        if (generation_ != gen || server_running() || stop_ != Stop::none) return;
        parts_.log("正在自动重启服务器...");
        start(Who::unattended);
    }));
}

void Supervisor::restart_server() {
    // One restart at a time, until its server is up; further presses are ignored.
    if (restart_ != Restart::none) return;
    alert_.clear();
    restart_ = Restart::stopping;
    // A crash restart counting down gives way to this one.
    ++crash_token_;
    crash_restart_pending_ = false;
    notify_status();
    const unsigned long token = restart_token_;
    auto start_again = guarded([this, token] {
        if (token != restart_token_) return;
        restart_ = Restart::starting;
        start(Who::user);
        // No new server came up: nothing to wait for.
        if (!server_running()) restart_ = Restart::none;
        notify_status();
    });
    try {
        if (!server_running() && stop_ == Stop::none) {
            parts_.log("服务器未在运行");
            platform::after(RESTART_DELAY_MS, start_again);
            parts_.log("正在重启服务器...");
            return;
        }
        parts_.log("正在重启服务器...");
        stop_safely(start_again);
    } catch (const std::exception& e) {
        restart_ = Restart::none;
        report_start_failure(Who::user, e.what());
    }
}

}  // namespace server
