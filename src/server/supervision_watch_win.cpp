// The watch over the server process: its polls and the report of its exit.
#include "server/supervision.h"

#include <string>
#include <utility>

#include "platform/text.h"
#include "platform/timer.h"
#include "server/supervision_impl.h"

namespace server {

namespace {

constexpr unsigned POLL_MS = 2000;

}  // namespace

// Once per process: the exit line, and for an exit nobody asked for, its
// code and perhaps a restart.
void Supervisor::report_exit(bool asked) {
    if (exit_reported_) return;
    exit_reported_ = true;
    players_.reset();
    // A restart waiting for this server to come up waits no more.
    if (restart_ == Restart::starting) restart_ = Restart::none;
    parts_.log("服务器进程已退出");
    notify_status();
    if (asked || !process_handle_) return;
    const auto code = process_handle_->exit_code();
    parts_.log("服务器意外退出（退出代码 " + platform::decimal(code.value_or(0)) + "）");
    report_early_exit();
    crash_restart();
}

void Supervisor::watch_tick(unsigned long gen) {
    if (gen != generation_) return;  // a newer process has a watcher of its own
    if (process_handle_) {
        const auto exited = process_handle_->poll_exit();
        if (exited.failed()) {
            // The system cannot tell: that is no exit. Said once; the polls go on.
            if (!poll_error_logged_) parts_.log("无法查询服务器进程的状态：" + exited.error().text);
            poll_error_logged_ = true;
        } else if (exited.value()) {
            // A stop in progress sees the end itself and reports it.
            if (stop_ == Stop::none) report_exit(false);
            return;
        }
    }
    platform::after(POLL_MS, guarded([this, gen] { watch_tick(gen); }));
}

// line is logged once the process is ours, before its first poll.
void Supervisor::begin_watching(platform::Process process, const std::string& line, ConsoleLogin login) {
    process_handle_ = std::move(process);
    login_ = std::move(login);
    parts_.log(line);
    ++generation_;
    exit_reported_ = false;
    poll_error_logged_ = false;
    port_taken_logged_ = false;
    log_error_logged_ = false;
    players_.reset();
    players_due_ = steady::now();
    check_process();
    if (status_generation_ != generation_) {
        status_generation_ = generation_;
        status_tick(generation_);
    }
}

void Supervisor::check_process() {
    if (watcher_generation_ == generation_) {
        // This process has its watcher already; one poll, no second chain.
        if (process_handle_ && process_handle_->has_exited() && stop_ == Stop::none) report_exit(false);
        return;
    }
    watcher_generation_ = generation_;
    watch_tick(generation_);
}

}  // namespace server
