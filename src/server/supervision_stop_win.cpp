// "停止": save the world, ask the server to exit, wait for its end.
#include "server/supervision.h"

#include <chrono>
#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "platform/caught.h"
#include "platform/timer.h"
#include "server/console.h"
#include "server/rcon_packet.h"
#include "server/supervision_impl.h"

namespace server {

void Supervisor::run_after_end() {
    auto callbacks = std::move(after_end_);
    after_end_.clear();
    for (auto& fn : callbacks) {
        try {
            if (fn) fn();
        } catch (...) {
            platform::log_caught("完成服务器停止后的操作");
        }
    }
}

void Supervisor::finish_stop(bool ended) {
    stop_ = Stop::none;
    ++stop_token_;
    if (ended) report_exit(true);
    notify_status();
    run_after_end();
}

// Another program holds the RCON port: it never got the password, and is
// never asked to save or exit; our server is stopped by force.
void Supervisor::stranger_on_the_port(const std::string& reason) {
    parts_.log(reason);
    parts_.log("将强制停止服务器");
    force_stop();
}

void Supervisor::fall_back(const std::string& step, const std::string& reason) {
    parts_.log("无法通过 RCON " + step + "（" + reason + "），将强制停止服务器");
    force_stop();
}

void Supervisor::wait_tick(unsigned long token, steady::time_point deadline) {
    if (token != stop_token_) return;
    if (!server_running()) {
        parts_.log("服务器已停止");
        finish_stop(true);
        return;
    }
    if (steady::now() >= deadline) {
        parts_.log("服务器没有按时退出，将强制停止服务器");
        force_stop();
        return;
    }
    platform::after(parts_.times.stop_poll_ms, guarded([this, token, deadline] { wait_tick(token, deadline); }));
}

void Supervisor::ask_exit(unsigned long token) {
    stop_ = Stop::exiting;
    console_command("DoExit", guarded([this, token](const ConsoleReply& r) {
        if (token != stop_token_) return;
        if (r.failure == ConsoleReply::Failure::not_our_server) {
            stranger_on_the_port(r.reason);
            return;
        }
        // A server that ends before its answer is on the way has done as told.
        if (!r.ok() && server_running()) {
            fall_back("请求服务器退出", r.reason);
            return;
        }
        parts_.log("已请求服务器退出");
        stop_ = Stop::waiting;
        parts_.log("正在等待服务器退出...");
        notify_status();
        wait_tick(token, steady::now() + std::chrono::milliseconds(parts_.times.exit_wait_ms));
    }));
}

void Supervisor::stop_safely(std::function<void()> after_end) {
    if (stop_ != Stop::none) {
        if (after_end) after_end_.push_back(std::move(after_end));
        return;
    }
    if (!server_running()) {
        parts_.log(NOT_RUNNING_TEXT);
        if (after_end) after_end();
        return;
    }
    if (after_end) after_end_.push_back(std::move(after_end));
    const unsigned long token = ++stop_token_;
    stop_ = Stop::saving;
    notify_status();
    if (console_login().admin_password.empty()) {
        fall_back("保存世界", NO_PASSWORD_TEXT);
        return;
    }
    parts_.log("正在保存世界...");
    ConsoleTimeouts t;
    t.reply_ms = parts_.times.save_reply_ms;
    t.total_ms = t.connect_ms + 2 * parts_.times.save_reply_ms;
    console_command(
        "SaveWorld",
        guarded([this, token](const ConsoleReply& r) {
            if (token != stop_token_) return;
            if (r.failure == ConsoleReply::Failure::not_our_server) {
                stranger_on_the_port(r.reason);
                return;
            }
            if (!r.ok()) {
                fall_back("保存世界", r.reason);
                return;
            }
            // Only the server's own words make it a save.
            if (!rcon::confirms_save(r.body)) {
                fall_back("保存世界", "服务器回复：" + r.body);
                return;
            }
            parts_.log("世界已保存");
            ask_exit(token);
        }),
        t);
}

void Supervisor::stop_server() {
    alert_.clear();
    if (crash_restart_pending_) {
        // The countdown of a crash restart: "停止" means no restart.
        ++crash_token_;
        crash_restart_pending_ = false;
        parts_.log("已取消自动重启服务器");
        notify_status();
        if (!server_running()) return;
    }
    // A restart waiting for its server to come up is over: this stop has the last word.
    if (restart_ == Restart::starting) restart_ = Restart::none;
    if (stop_ == Stop::forcing) {
        parts_.log("正在强制停止服务器，请稍候");
        return;
    }
    if (stop_ != Stop::none) {
        parts_.log("再次点击“停止”，立即强制停止服务器");
        force_stop();
        return;
    }
    try {
        stop_safely({});
    } catch (const std::exception& e) {
        parts_.log(std::string("停止服务器失败：") + e.what());
    }
}

}  // namespace server
