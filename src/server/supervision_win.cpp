#include "server/supervision.h"

#include <charconv>
#include <chrono>
#include <deque>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/log.h"
#include "core/paths.h"
#include "platform/background.h"
#include "platform/caught.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/process_command_line.h"
#include "platform/tcp_listeners.h"
#include "platform/text.h"
#include "platform/timer.h"
#include "server/console.h"
#include "server/engine_command_line.h"
#include "server/launch_command.h"
#include "server/rcon_packet.h"
#include "server/status_line.h"

namespace server {

namespace {

using steady = std::chrono::steady_clock;

constexpr unsigned POLL_MS = 2000;
constexpr unsigned long STOP_WAIT_MS = 10000;
constexpr unsigned long KILL_WAIT_MS = 5000;  // after TerminateProcess, the end it brings
constexpr unsigned RESTART_DELAY_MS = 1000;

// "10 分钟", "10 秒", "200 毫秒".
std::string duration_text(unsigned ms) {
    if (ms != 0 && ms % 60000 == 0) return platform::decimal(ms / 60000) + " 分钟";
    if (ms % 1000 == 0) return platform::decimal(ms / 1000) + " 秒";
    return platform::decimal(ms) + " 毫秒";
}

// Failures that asking again will not mend.
bool never_answers(ConsoleReply::Failure f) {
    return f == ConsoleReply::Failure::not_our_server || f == ConsoleReply::Failure::wrong_password ||
           f == ConsoleReply::Failure::malformed;
}

}  // namespace

Supervisor::Supervisor(const core::AppPaths& paths, SupervisorParts parts)
    : paths_(paths), parts_(std::move(parts)) {}

// What is still pending drops out: its timers and replies find no supervisor.
Supervisor::~Supervisor() = default;

template <class Fn>
auto Supervisor::guarded(Fn fn) {
    return [life = std::weak_ptr<int>(life_), fn = std::move(fn)](auto&&... args) {
        if (life.expired()) return;
        fn(std::forward<decltype(args)>(args)...);
    };
}

core::LauncherConfig Supervisor::launch_settings() const {
    return parts_.launch_settings ? parts_.launch_settings() : core::DEFAULT_CONFIG;
}

core::LaunchExtras Supervisor::launch_extras() const {
    return parts_.launch_extras ? parts_.launch_extras() : core::LaunchExtras{};
}

void Supervisor::console_command(const std::string& command, std::function<void(const ConsoleReply&)> done,
                                 const ConsoleTimeouts& timeouts) {
    std::optional<unsigned long> pid;
    if (server_running()) pid = process_handle_->id();
    // What the running server was started with, not what the form says now.
    server::console_command(console_login(), pid, command, std::move(done), timeouts);
}

// What a dialog would say: in a box for the user, in the log and the status
// line for unattended work.
void Supervisor::tell(Who who, platform::DialogKind kind, const std::string& title, const std::string& text,
          bool log_it) {
    if (log_it) parts_.log(text);
    if (who == Who::user) {
        platform::show_dialog(kind, title, text);
        return;
    }
    std::string line = text;
    for (char& c : line)
        if (c == '\n') c = ' ';
    alert_ = std::move(line);
    notify_status();
}

void Supervisor::report_start_failure(Who who, const std::string& description) {
    tell(who, platform::DialogKind::error, "错误", "启动服务器失败：" + description);
}

void Supervisor::notify_status() {
    std::string line = status_line();
    if (line == last_status_) return;
    last_status_ = line;
    if (parts_.status_changed) parts_.status_changed(last_status_);
}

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

void Supervisor::ask_players(unsigned long gen) {
    asking_players_ = true;
    ConsoleTimeouts t;
    t.connect_ms = 2000;
    t.reply_ms = 3000;
    t.total_ms = 4000;
    console_command(
        "ListPlayers",
        guarded([this, gen](const ConsoleReply& r) {
            asking_players_ = false;
            if (gen != generation_) return;
            if (r.failure == ConsoleReply::Failure::not_our_server && !port_taken_logged_) {
                port_taken_logged_ = true;
                parts_.log(r.reason);
            }
            // The console answers: the server is up, a restart is done. A
            // console that will never let us in ends the wait too.
            if (restart_ == Restart::starting && (r.ok() || never_answers(r.failure))) {
                restart_ = Restart::none;
                if (!r.ok()) parts_.log("重启后的服务器无法通过 RCON 连接（" + r.reason + "），不再等待它启动完成");
            }
            const int n = r.ok() ? rcon::players_in_list(r.body) : -1;
            if (n >= 0) players_ = n;
            else players_.reset();
            notify_status();
        }),
        t);
}

void Supervisor::status_tick(unsigned long gen) {
    if (gen != generation_) return;
    notify_status();
    if (!server_running()) return;
    const auto now = steady::now();
    if (!asking_players_ && stop_ == Stop::none && now >= players_due_ &&
        !console_login().admin_password.empty()) {
        players_due_ = now + std::chrono::milliseconds(parts_.times.players_ms);
        ask_players(gen);
    }
    platform::after(parts_.times.status_ms, guarded([this, gen] { status_tick(gen); }));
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
    players_.reset();
    players_due_ = steady::now();
    check_process();
    if (status_generation_ != generation_) {
        status_generation_ = generation_;
        status_tick(generation_);
    }
}

void Supervisor::finish_stop(bool ended) {
    stop_ = Stop::none;
    ++stop_token_;
    if (ended) report_exit(true);
    notify_status();
    run_after_end();
}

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

// A server the tool did not start: its console's login as the engine read
// its command line. When that line cannot be read, the form's values, said so.
void Supervisor::take_over(platform::Process process) {
    const unsigned long pid = process.id();
    const auto raw = platform::process_command_line(pid);
    ConsoleLogin login;
    if (raw.ok()) {
        const EngineCommandLine line = read_engine_command_line(raw.value());
        login.rcon_port = line.option("RCONPort").value_or("");
        if (same_name(line.option("RCONEnabled").value_or(""), "True"))
            login.admin_password = line.option("ServerAdminPassword").value_or("");
    } else {
        const core::LauncherConfig form = launch_settings();
        login = {form.rcon_port, form.admin_password};
    }
    begin_watching(std::move(process), "检测到正在运行的服务器 (PID: " + platform::decimal(pid) + ")", login);
    if (raw.failed())
        parts_.log("无法读取该服务器的启动命令（" + raw.error().text + "），RCON 将使用表单中的端口和管理员密码");
}

bool Supervisor::server_running() const { return process_handle_ && !process_handle_->has_exited(); }

std::optional<unsigned long> Supervisor::rcon_port_holder(const std::string& rcon_port) const {
    unsigned port = 0;
    const char* first = rcon_port.data();
    const char* last = first + rcon_port.size();
    const auto parsed = std::from_chars(first, last, port);
    if (parsed.ec != std::errc() || parsed.ptr != last || port == 0 || port > 65535) return std::nullopt;
    const auto owner = platform::loopback_listener_pid(static_cast<unsigned short>(port));
    if (owner.failed() || !owner.value()) return std::nullopt;
    // The listener of our own server that has just ended may linger a moment
    // (under Wine without a PID); that one is no stranger.
    const unsigned long pid = *owner.value();
    if (pid == 0 || (process_handle_ && pid == process_handle_->id())) return std::nullopt;
    return pid;
}

ConsoleLogin Supervisor::console_login() const {
    if (const auto& login = login_) return *login;
    const core::LauncherConfig form = launch_settings();
    return {form.rcon_port, form.admin_password};
}

// "启动" when another program listens on the RCON port already: our server
// could not have its console there, and the stop would end it unsaved.
bool Supervisor::rcon_port_taken(Who who, const core::LauncherConfig& config) {
    if (config.admin_password.empty()) return false;
    const auto holder = rcon_port_holder(config.rcon_port);
    if (!holder) return false;
    unsigned port = 0;
    std::from_chars(config.rcon_port.data(), config.rcon_port.data() + config.rcon_port.size(), port);
    tell(who, platform::DialogKind::error, "错误", port_taken_text(port, *holder));
    return true;
}

void Supervisor::start(Who who) {
    if (who == Who::user) {
        alert_.clear();
        notify_status();
    }
    if (server_running()) {
        tell(who, platform::DialogKind::warning, "警告", "服务器已在运行中！", who == Who::unattended);
        return;
    }
    // The stop still waits for its end: a new server now would be taken for
    // the old one and stopped in its place.
    if (stop_ != Stop::none) {
        tell(who, platform::DialogKind::warning, "警告", "正在停止服务器，请稍候");
        return;
    }
    if (parts_.update_running && parts_.update_running()) {
        tell(who, platform::DialogKind::warning, "警告", "SteamCMD 正在更新服务器，请等它完成后再启动");
        return;
    }
    try {
        const std::string& exe = paths_.server_exe;
        // One server per installation, also when another run of the tool
        // (or the user) started it.
        if (auto other = platform::find_process_by_path(exe)) {
            take_over(std::move(*other));
            tell(who, platform::DialogKind::warning, "警告", "服务器已在运行中！", who == Who::unattended);
            return;
        }
        // The settings are read once, for the command, its log line and the
        // console's login while this server runs.
        const core::LauncherConfig config = launch_settings();
        const core::LaunchExtras extras = launch_extras();
        // What the server would misread starts nothing.
        if (const auto refusal = start_refusal(config, extras)) {
            tell(who, platform::DialogKind::error, "错误", *refusal);
            return;
        }
        if (!platform::path_exists(exe)) {
            tell(who, platform::DialogKind::error, "错误",
                 "未找到服务器程序：" + exe + "\n请先点击“下载/更新”下载服务器。");
            return;
        }
        if (rcon_port_taken(who, config)) return;
        parts_.log("启动命令：" + start_command_log_line(config, extras, exe));
        platform::StartOptions options;
        options.working_dir = paths_.server_work_dir;
        options.new_console = true;
        // The engine reads this raw line, not the C runtime's argv.
        options.command_line = start_command_line(config, extras, exe);
        auto started = platform::start_process(exe, {exe}, options);
        if (started.failed()) {
            report_start_failure(who, started.error().text);
            return;
        }
        const std::string line = "服务器进程已启动 (PID: " + platform::decimal(started.value().id()) + ")";
        alert_.clear();
        begin_watching(std::move(started).value(), line, {config.rcon_port, config.admin_password});
        // Without a console nothing will answer: the start is all there is.
        if (restart_ == Restart::starting && config.admin_password.empty()) restart_ = Restart::none;
    } catch (const std::exception& e) {
        report_start_failure(who, e.what());
    }
}

void Supervisor::start_server() { start(Who::user); }

void Supervisor::start_server_unattended() { start(Who::unattended); }

void Supervisor::watch_for_test(platform::Process process) {
    const std::string line = "检测到正在运行的服务器 (PID: " + platform::decimal(process.id()) + ")";
    const core::LauncherConfig form = launch_settings();
    begin_watching(std::move(process), line, {form.rcon_port, form.admin_password});
}

void Supervisor::take_over_running_server() {
    if (server_running()) return;
    try {
        if (auto other = platform::find_process_by_path(paths_.server_exe)) take_over(std::move(*other));
    } catch (...) {
        platform::log_caught("查找正在运行的服务器");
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

void Supervisor::stop_safely(std::function<void()> after_end) {
    if (stop_ != Stop::none) {
        if (after_end) after_end_.push_back(std::move(after_end));
        return;
    }
    if (!server_running()) {
        parts_.log("服务器未在运行");
        if (after_end) after_end();
        return;
    }
    if (after_end) after_end_.push_back(std::move(after_end));
    const unsigned long token = ++stop_token_;
    stop_ = Stop::saving;
    notify_status();
    if (console_login().admin_password.empty()) {
        fall_back("保存世界", "未设置管理员密码");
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

std::string Supervisor::status_line() const {
    std::string line = server_running() ? status_text(ServerStatus{process_handle_->id(),
                                                                   process_handle_->seconds_running(), players_,
                                                                   stop_ != Stop::none,
                                                                   console_login().admin_password.empty(),
                                                                   restart_ == Restart::starting})
                                        : status_text(std::nullopt);
    if (crash_restart_pending_) line += " · 即将自动重启";
    if (!alert_.empty()) line += " · " + alert_;
    if (!note_.empty()) line += " · " + note_;
    return line;
}

void Supervisor::show_status_note(std::string note) {
    note_ = std::move(note);
    notify_status();
}

}  // namespace server
