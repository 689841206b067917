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
#include "server/steamcmd_update.h"
#include "server/engine_command_line.h"
#include "server/launch_command.h"
#include "server/launch_settings.h"
#include "server/rcon_packet.h"
#include "server/status_line.h"

namespace server {

std::optional<platform::Process> process_handle;

namespace {

using steady = std::chrono::steady_clock;

constexpr unsigned POLL_MS = 2000;
constexpr unsigned long STOP_WAIT_MS = 10000;
constexpr unsigned long KILL_WAIT_MS = 5000;  // after TerminateProcess, the end it brings
constexpr unsigned RESTART_DELAY_MS = 1000;

enum class Stop { none, saving, exiting, waiting, forcing };
// A restart from its press until the new server is up: stopping the old
// one, then starting until its console has answered once.
enum class Restart { none, stopping, starting };

// Everything the supervision remembers between events. Callbacks that come
// later carry the token of their moment and drop out when it has changed.
struct State {
    unsigned long generation = 0;            // one per watched process
    unsigned long watcher_generation = ~0ul; // the process whose watcher runs
    unsigned long status_generation = ~0ul;  // the process whose status chain runs
    bool exit_reported = true;
    Stop stop = Stop::none;
    unsigned long stop_token = 0;
    std::vector<std::function<void()>> after_end;
    Restart restart = Restart::none;
    unsigned long restart_token = 0;
    bool crash_restart_pending = false;
    unsigned long crash_token = 0;
    std::deque<steady::time_point> crash_restarts;
    bool poll_error_logged = false;           // for the watched process
    bool port_taken_logged = false;           // for the watched process
    std::string alert;  // what unattended work could not show in a dialog
    std::optional<int> players;
    bool asking_players = false;
    steady::time_point players_due{};
    std::string last_status;
    StatusListener listener;
    std::string note;  // after the state, see set_status_note
    std::function<bool()> crash_restart_source;
    SupervisionTimes times;
    std::optional<ConsoleLogin> login;  // of the watched server
};

State& st() {
    static State s;
    return s;
}

StopWait& stop_wait_seam() {
    static StopWait seam;
    return seam;
}

// Who a start is for: a person at the window, or work nobody watches (a
// scheduled or crash restart), which never waits on a dialog.
enum class Who { user, unattended };

void notify_status();

// What a dialog would say: in a box for the user, in the log and the status
// line for unattended work.
void tell(Who who, platform::DialogKind kind, const std::string& title, const std::string& text,
          bool log_it = true) {
    if (log_it) core::log(text);
    if (who == Who::user) {
        platform::show_dialog(kind, title, text);
        return;
    }
    std::string line = text;
    for (char& c : line)
        if (c == '\n') c = ' ';
    st().alert = std::move(line);
    notify_status();
}

void report_start_failure(Who who, const std::string& description) {
    tell(who, platform::DialogKind::error, "错误", "启动服务器失败：" + description);
}

// "10 分钟", "10 秒", "200 毫秒".
std::string duration_text(unsigned ms) {
    if (ms != 0 && ms % 60000 == 0) return platform::decimal(ms / 60000) + " 分钟";
    if (ms % 1000 == 0) return platform::decimal(ms / 1000) + " 秒";
    return platform::decimal(ms) + " 毫秒";
}

void start(Who who);

void notify_status() {
    State& s = st();
    std::string line = status_line();
    if (line == s.last_status) return;
    s.last_status = line;
    if (s.listener) s.listener(s.last_status);
}

void run_after_end() {
    auto callbacks = std::move(st().after_end);
    st().after_end.clear();
    for (auto& fn : callbacks) {
        try {
            if (fn) fn();
        } catch (...) {
            platform::log_caught("完成服务器停止后的操作");
        }
    }
}

void crash_restart() {
    State& s = st();
    if (!s.crash_restart_source || !s.crash_restart_source()) return;
    const auto now = steady::now();
    while (!s.crash_restarts.empty() &&
           now - s.crash_restarts.front() >= std::chrono::milliseconds(s.times.crash_window_ms))
        s.crash_restarts.pop_front();
    if (s.crash_restarts.size() >= s.times.crash_limit) {
        core::log("服务器在 " + duration_text(s.times.crash_window_ms) + "内已意外退出 " +
                  platform::decimal(s.times.crash_limit) + " 次，不再自动重启");
        return;
    }
    s.crash_restarts.push_back(now);
    core::log("将在 " + duration_text(s.times.crash_restart_ms) + "后自动重启服务器");
    s.crash_restart_pending = true;
    const unsigned long token = ++s.crash_token;
    const unsigned long gen = s.generation;
    platform::after(s.times.crash_restart_ms, [gen, token] {
        State& s = st();
        if (token != s.crash_token) return;  // cancelled by "停止"
        s.crash_restart_pending = false;
        // A start or stop by hand in between has the last word.
        if (s.generation != gen || server_running() || s.stop != Stop::none) return;
        core::log("正在自动重启服务器...");
        start(Who::unattended);
    });
}

// Once per process: the exit line, and for an exit nobody asked for, its
// code and perhaps a restart.
void report_exit(bool asked) {
    State& s = st();
    if (s.exit_reported) return;
    s.exit_reported = true;
    s.players.reset();
    // A restart waiting for this server to come up waits no more.
    if (s.restart == Restart::starting) s.restart = Restart::none;
    core::log("服务器进程已退出");
    notify_status();
    if (asked || !process_handle) return;
    const auto code = process_handle->exit_code();
    core::log("服务器意外退出（退出代码 " + platform::decimal(code.value_or(0)) + "）");
    crash_restart();
}

void watch_tick(unsigned long gen) {
    State& s = st();
    if (gen != s.generation) return;  // a newer process has a watcher of its own
    if (process_handle) {
        const auto exited = process_handle->poll_exit();
        if (exited.failed()) {
            // The system cannot tell: that is no exit. Said once; the polls go on.
            if (!s.poll_error_logged) core::log("无法查询服务器进程的状态：" + exited.error().text);
            s.poll_error_logged = true;
        } else if (exited.value()) {
            // A stop in progress sees the end itself and reports it.
            if (s.stop == Stop::none) report_exit(false);
            return;
        }
    }
    platform::after(POLL_MS, [gen] { watch_tick(gen); });
}

// Failures that asking again will not mend.
bool never_answers(ConsoleReply::Failure f) {
    return f == ConsoleReply::Failure::not_our_server || f == ConsoleReply::Failure::wrong_password ||
           f == ConsoleReply::Failure::malformed;
}

void ask_players(unsigned long gen) {
    State& s = st();
    s.asking_players = true;
    ConsoleTimeouts t;
    t.connect_ms = 2000;
    t.reply_ms = 3000;
    t.total_ms = 4000;
    console_command(
        "ListPlayers",
        [gen](const ConsoleReply& r) {
            State& s = st();
            s.asking_players = false;
            if (gen != s.generation) return;
            if (r.failure == ConsoleReply::Failure::not_our_server && !s.port_taken_logged) {
                s.port_taken_logged = true;
                core::log(r.reason);
            }
            // The console answers: the server is up, a restart is done. A
            // console that will never let us in ends the wait too.
            if (s.restart == Restart::starting && (r.ok() || never_answers(r.failure))) {
                s.restart = Restart::none;
                if (!r.ok()) core::log("重启后的服务器无法通过 RCON 连接（" + r.reason + "），不再等待它启动完成");
            }
            const int n = r.ok() ? rcon::players_in_list(r.body) : -1;
            if (n >= 0) s.players = n;
            else s.players.reset();
            notify_status();
        },
        t);
}

void status_tick(unsigned long gen) {
    State& s = st();
    if (gen != s.generation) return;
    notify_status();
    if (!server_running()) return;
    const auto now = steady::now();
    if (!s.asking_players && s.stop == Stop::none && now >= s.players_due &&
        !console_login().admin_password.empty()) {
        s.players_due = now + std::chrono::milliseconds(s.times.players_ms);
        ask_players(gen);
    }
    platform::after(s.times.status_ms, [gen] { status_tick(gen); });
}

// line is logged once the process is ours, before its first poll.
void begin_watching(platform::Process process, const std::string& line, ConsoleLogin login) {
    State& s = st();
    process_handle = std::move(process);
    s.login = std::move(login);
    core::log(line);
    ++s.generation;
    s.exit_reported = false;
    s.poll_error_logged = false;
    s.port_taken_logged = false;
    s.players.reset();
    s.players_due = steady::now();
    check_process();
    if (s.status_generation != s.generation) {
        s.status_generation = s.generation;
        status_tick(s.generation);
    }
}

void finish_stop(bool ended) {
    State& s = st();
    s.stop = Stop::none;
    ++s.stop_token;
    if (ended) report_exit(true);
    notify_status();
    run_after_end();
}

// How a forced stop ended, as its worker saw it.
enum class ForcedEnd { ended, killed };

// The end of a forced stop once its worker has an outcome.
void forced_stop_ended(const platform::Result<ForcedEnd>& outcome) {
    if (outcome.failed()) {
        core::log("停止服务器失败：" + outcome.error().text);
        finish_stop(false);
        return;
    }
    core::log(outcome.value() == ForcedEnd::ended ? "服务器已停止" : "服务器已被强制终止");
    finish_stop(true);
}

// The forced stop: terminate, wait up to 10 s off the interface thread, kill.
void force_stop() {
    State& s = st();
    const unsigned long token = ++s.stop_token;  // whatever the safe stop still waits for is void now
    try {
        if (!server_running()) {
            core::log("服务器已停止");
            finish_stop(true);
            return;
        }
        if (const auto terminated = process_handle->terminate(); terminated.failed()) {
            core::log("停止服务器失败：" + terminated.error().text);
            finish_stop(false);
            return;
        }
        // The wait holds a handle of its own: the watched process may be
        // replaced while it waits.
        auto shared = process_handle->share();
        if (shared.failed()) {
            core::log("停止服务器失败：" + shared.error().text);
            finish_stop(false);
            return;
        }
        s.stop = Stop::forcing;
        notify_status();
        auto process = std::make_shared<platform::Process>(std::move(shared).value());
        // The waits and the kill go to the process this stop began with,
        // never to one watched after it.
        platform::run_in_background<ForcedEnd>(
            [process, seam = stop_wait_seam()]() -> platform::Result<ForcedEnd> {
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
            [token](platform::Result<ForcedEnd> outcome) {
                if (token != st().stop_token) return;  // forgotten meanwhile
                forced_stop_ended(outcome);
            });
    } catch (const std::exception& e) {
        core::log(std::string("停止服务器失败：") + e.what());
        finish_stop(false);
    }
}

// Another program holds the RCON port: it never got the password, and is
// never asked to save or exit; our server is stopped by force.
void stranger_on_the_port(const std::string& reason) {
    core::log(reason);
    core::log("将强制停止服务器");
    force_stop();
}

void fall_back(const std::string& step, const std::string& reason) {
    core::log("无法通过 RCON " + step + "（" + reason + "），将强制停止服务器");
    force_stop();
}

void wait_tick(unsigned long token, steady::time_point deadline) {
    State& s = st();
    if (token != s.stop_token) return;
    if (!server_running()) {
        core::log("服务器已停止");
        finish_stop(true);
        return;
    }
    if (steady::now() >= deadline) {
        core::log("服务器没有按时退出，将强制停止服务器");
        force_stop();
        return;
    }
    platform::after(s.times.stop_poll_ms, [token, deadline] { wait_tick(token, deadline); });
}

void ask_exit(unsigned long token) {
    st().stop = Stop::exiting;
    console_command("DoExit", [token](const ConsoleReply& r) {
        State& s = st();
        if (token != s.stop_token) return;
        if (r.failure == ConsoleReply::Failure::not_our_server) {
            stranger_on_the_port(r.reason);
            return;
        }
        // A server that ends before its answer is on the way has done as told.
        if (!r.ok() && server_running()) {
            fall_back("请求服务器退出", r.reason);
            return;
        }
        core::log("已请求服务器退出");
        s.stop = Stop::waiting;
        core::log("正在等待服务器退出...");
        notify_status();
        wait_tick(token, steady::now() + std::chrono::milliseconds(s.times.exit_wait_ms));
    });
}

// A server the tool did not start: its console's login as the engine read
// its command line. When that line cannot be read, the form's values, said so.
void take_over(platform::Process process) {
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
        core::log("无法读取该服务器的启动命令（" + raw.error().text + "），RCON 将使用表单中的端口和管理员密码");
}

}  // namespace

bool server_running() { return process_handle && !process_handle->has_exited(); }

StopWait set_stop_wait(StopWait wait) { return std::exchange(stop_wait_seam(), std::move(wait)); }

SupervisionTimes set_supervision_times(const SupervisionTimes& times) { return std::exchange(st().times, times); }

StatusListener set_status_listener(StatusListener listener) {
    st().last_status.clear();
    return std::exchange(st().listener, std::move(listener));
}

void set_crash_restart_source(std::function<bool()> source) { st().crash_restart_source = std::move(source); }

void reset_supervision() {
    State& s = st();
    ++s.generation;
    ++s.stop_token;
    ++s.restart_token;
    s.exit_reported = true;
    s.stop = Stop::none;
    s.after_end.clear();
    s.restart = Restart::none;
    ++s.crash_token;
    s.crash_restart_pending = false;
    s.poll_error_logged = false;
    s.port_taken_logged = false;
    s.alert.clear();
    s.note.clear();
    s.crash_restarts.clear();
    s.players.reset();
    s.asking_players = false;
    s.last_status.clear();
    s.login.reset();
}

std::optional<unsigned long> rcon_port_holder(const std::string& rcon_port) {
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
    if (pid == 0 || (process_handle && pid == process_handle->id())) return std::nullopt;
    return pid;
}

ConsoleLogin console_login() {
    if (const auto& login = st().login) return *login;
    const core::LauncherConfig form = launch_settings();
    return {form.rcon_port, form.admin_password};
}

namespace {

// "启动" when another program listens on the RCON port already: our server
// could not have its console there, and the stop would end it unsaved.
bool rcon_port_taken(Who who, const core::LauncherConfig& config) {
    if (config.admin_password.empty()) return false;
    const auto holder = rcon_port_holder(config.rcon_port);
    if (!holder) return false;
    unsigned port = 0;
    std::from_chars(config.rcon_port.data(), config.rcon_port.data() + config.rcon_port.size(), port);
    tell(who, platform::DialogKind::error, "错误", port_taken_text(port, *holder));
    return true;
}

void start(Who who) {
    State& s = st();
    if (who == Who::user) {
        s.alert.clear();
        notify_status();
    }
    if (server_running()) {
        tell(who, platform::DialogKind::warning, "警告", "服务器已在运行中！", who == Who::unattended);
        return;
    }
    // The stop still waits for its end: a new server now would be taken for
    // the old one and stopped in its place.
    if (s.stop != Stop::none) {
        tell(who, platform::DialogKind::warning, "警告", "正在停止服务器，请稍候");
        return;
    }
    if (update_running()) {
        tell(who, platform::DialogKind::warning, "警告", "SteamCMD 正在更新服务器，请等它完成后再启动");
        return;
    }
    try {
        const std::string& exe = core::paths().server_exe;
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
        core::log("启动命令：" + start_command_log_line(config, extras, exe));
        platform::StartOptions options;
        options.working_dir = core::paths().server_work_dir;
        options.new_console = true;
        // The engine reads this raw line, not the C runtime's argv.
        options.command_line = start_command_line(config, extras, exe);
        auto started = platform::start_process(exe, {exe}, options);
        if (started.failed()) {
            report_start_failure(who, started.error().text);
            return;
        }
        const std::string line = "服务器进程已启动 (PID: " + platform::decimal(started.value().id()) + ")";
        s.alert.clear();
        begin_watching(std::move(started).value(), line, {config.rcon_port, config.admin_password});
        // Without a console nothing will answer: the start is all there is.
        if (s.restart == Restart::starting && config.admin_password.empty()) s.restart = Restart::none;
    } catch (const std::exception& e) {
        report_start_failure(who, e.what());
    }
}

}  // namespace

void start_server() { start(Who::user); }

void start_server_unattended() { start(Who::unattended); }

void watch_for_test(platform::Process process) {
    const std::string line = "检测到正在运行的服务器 (PID: " + platform::decimal(process.id()) + ")";
    const core::LauncherConfig form = launch_settings();
    begin_watching(std::move(process), line, {form.rcon_port, form.admin_password});
}

void take_over_running_server() {
    if (server_running()) return;
    try {
        if (auto other = platform::find_process_by_path(core::paths().server_exe)) take_over(std::move(*other));
    } catch (...) {
        platform::log_caught("查找正在运行的服务器");
    }
}

void check_process() {
    State& s = st();
    if (s.watcher_generation == s.generation) {
        // This process has its watcher already; one poll, no second chain.
        if (process_handle && process_handle->has_exited() && s.stop == Stop::none) report_exit(false);
        return;
    }
    s.watcher_generation = s.generation;
    watch_tick(s.generation);
}

void stop_safely(std::function<void()> after_end) {
    State& s = st();
    if (s.stop != Stop::none) {
        if (after_end) s.after_end.push_back(std::move(after_end));
        return;
    }
    if (!server_running()) {
        core::log("服务器未在运行");
        if (after_end) after_end();
        return;
    }
    if (after_end) s.after_end.push_back(std::move(after_end));
    const unsigned long token = ++s.stop_token;
    s.stop = Stop::saving;
    notify_status();
    if (console_login().admin_password.empty()) {
        fall_back("保存世界", "未设置管理员密码");
        return;
    }
    core::log("正在保存世界...");
    ConsoleTimeouts t;
    t.reply_ms = s.times.save_reply_ms;
    t.total_ms = t.connect_ms + 2 * s.times.save_reply_ms;
    console_command(
        "SaveWorld",
        [token](const ConsoleReply& r) {
            if (token != st().stop_token) return;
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
            core::log("世界已保存");
            ask_exit(token);
        },
        t);
}

void stop_server() {
    State& s = st();
    s.alert.clear();
    if (s.crash_restart_pending) {
        // The countdown of a crash restart: "停止" means no restart.
        ++s.crash_token;
        s.crash_restart_pending = false;
        core::log("已取消自动重启服务器");
        notify_status();
        if (!server_running()) return;
    }
    // A restart waiting for its server to come up is over: this stop has the last word.
    if (s.restart == Restart::starting) s.restart = Restart::none;
    if (s.stop == Stop::forcing) {
        core::log("正在强制停止服务器，请稍候");
        return;
    }
    if (s.stop != Stop::none) {
        core::log("再次点击“停止”，立即强制停止服务器");
        force_stop();
        return;
    }
    try {
        stop_safely({});
    } catch (const std::exception& e) {
        core::log(std::string("停止服务器失败：") + e.what());
    }
}

void restart_server() {
    State& s = st();
    // One restart at a time, until its server is up; further presses are ignored.
    if (s.restart != Restart::none) return;
    s.alert.clear();
    s.restart = Restart::stopping;
    // A crash restart counting down gives way to this one.
    ++s.crash_token;
    s.crash_restart_pending = false;
    notify_status();
    const unsigned long token = s.restart_token;
    auto start_again = [token] {
        State& s = st();
        if (token != s.restart_token) return;
        s.restart = Restart::starting;
        start(Who::user);
        // No new server came up: nothing to wait for.
        if (!server_running()) s.restart = Restart::none;
        notify_status();
    };
    try {
        if (!server_running() && s.stop == Stop::none) {
            core::log("服务器未在运行");
            platform::after(RESTART_DELAY_MS, start_again);
            core::log("正在重启服务器...");
            return;
        }
        core::log("正在重启服务器...");
        stop_safely(start_again);
    } catch (const std::exception& e) {
        s.restart = Restart::none;
        report_start_failure(Who::user, e.what());
    }
}

std::string status_line() {
    const State& s = st();
    std::string line = server_running() ? status_text(ServerStatus{process_handle->id(),
                                                                   process_handle->seconds_running(), s.players,
                                                                   s.stop != Stop::none,
                                                                   console_login().admin_password.empty(),
                                                                   s.restart == Restart::starting})
                                        : status_text(std::nullopt);
    if (s.crash_restart_pending) line += " · 即将自动重启";
    if (!s.alert.empty()) line += " · " + s.alert;
    if (!s.note.empty()) line += " · " + s.note;
    return line;
}

void set_status_note(std::string note) {
    st().note = std::move(note);
    notify_status();
}

}  // namespace server
