// Starting, watching, stopping and restarting the dedicated server.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/launcher_config.h"
#include "core/log.h"
#include "core/paths.h"
#include "platform/dialogs.h"
#include "platform/process.h"
#include "platform/result.h"
#include "server/console.h"
#include "server/port_check.h"
#include "server/server_log.h"

namespace server {

// The stop's wait for the process to end (up to 10 s); tests replace it, so
// the time-out and a failed wait can be shown without waiting 10 seconds.
using StopWait =
    std::function<platform::Result<platform::Process::WaitResult>(platform::Process& process, unsigned long timeout_ms)>;

// The times the supervision waits; tests shorten them so that a time-out
// costs a moment, not a minute.
struct SupervisionTimes {
    unsigned save_reply_ms = 60000;   // for the answer to SaveWorld
    unsigned exit_wait_ms = 60000;    // for the process to end after DoExit
    unsigned stop_poll_ms = 250;      // polls while a stop waits
    unsigned crash_restart_ms = 10000;
    unsigned crash_window_ms = 600000;
    unsigned crash_limit = 3;         // restarts within the window
    unsigned status_ms = 1000;
    unsigned players_ms = 5000;
};

// What the supervisor reads of the rest of the tool, handed in when it is made.
struct SupervisorParts {
    // The launcher settings record and the launch extras, read at each start.
    std::function<core::LauncherConfig()> launch_settings;
    std::function<core::LaunchExtras()> launch_extras;
    // Whether an exit the tool did not ask for starts the server again.
    std::function<bool()> crash_restart;
    // Called with the status line whenever it changes (about once a second
    // while the server runs).
    std::function<void(const std::string&)> status_changed;
    // SteamCMD rewrites the server's files: no start meanwhile.
    std::function<bool()> update_running;
    // A world restore puts files back under SavedArks: no start meanwhile.
    std::function<bool()> restore_running;
    StopWait stop_wait;  // empty: the real wait
    SupervisionTimes times;
    core::Log log;
};

// The server process the tool watches and everything the supervision
// remembers between events. Callbacks that come later carry the token of
// their moment and drop out when it has changed, or when the supervisor has
// gone.
class Supervisor {
public:
    Supervisor(const core::AppPaths& paths, SupervisorParts parts);
    ~Supervisor();
    Supervisor(const Supervisor&) = delete;
    Supervisor& operator=(const Supervisor&) = delete;

    // The one it started last, or the one it took over. Never cleared: after
    // its process has exited it still refers to it.
    std::optional<platform::Process>& process_handle() { return process_handle_; }

    // Whether the watched process is alive.
    bool server_running() const;

    // Another program that listens on 127.0.0.1 at this RCON port, by its
    // PID; nothing when the port is free, not a port, or our own server's.
    std::optional<unsigned long> rcon_port_holder(const std::string& rcon_port) const;
    // What the remote console logs in with: the RCON port and admin password
    // the watched server was started with (for a server taken over, as the
    // engine reads them from its command line), so editing the form while it
    // runs changes nothing for it. The record's values until a server is
    // watched. An empty password when that server's console is not enabled.
    ConsoleLogin console_login() const;

    // Why the remote console cannot be used now, in the words of the safe
    // stop: "服务器未在运行", "服务器正在停止", "未设置管理员密码"; empty when it
    // can (whether it answers is known only by asking).
    std::string console_unavailable() const;

    // Runs the command on the watched server's remote console with
    // console_login(); the password goes only to the watched server.
    void console_command(const std::string& command, std::function<void(const ConsoleReply&)> done,
                         const ConsoleTimeouts& timeouts = {});

    // Handlers of the buttons "启动", "停止" and "重启". "停止" saves the world
    // through the remote console and asks the server to exit, falling back to
    // the forced stop; pressed again while it waits, it forces the stop at
    // once. "停止" during the countdown of a crash restart cancels it. "重启"
    // ignores further presses until the new server's console has answered
    // (or, without an admin password, until it has started).
    void start_server();
    void stop_server();
    void restart_server();

    // The start of work nobody watches (a scheduled restart): never a dialog;
    // what one would say goes to the log and the status line.
    void start_server_unattended();

    // The stop of "停止"; after_end runs on the interface thread once the
    // server has ended (at once when nothing runs, also after a failed forced
    // stop).
    void stop_safely(std::function<void()> after_end);

    // Start-up: takes over a server of this installation that is already
    // running, as if the tool had started it.
    void take_over_running_server();

    // The server watcher: one poll of the watched process; logs its exit, or
    // polls again 2000 ms later. One chain per process.
    void check_process();

    // What the last start found on the game port and the RCON port (none
    // before the first start that got that far).
    const std::vector<PortFinding>& last_port_check() const { return last_port_check_; }

    // "服务器状态：…" as the status line shows it now.
    std::string status_line() const;
    // A note that the status line carries after the server's state, such as
    // the next scheduled action; empty for none.
    void show_status_note(std::string note);

    // For tests: watches this process as if it had been taken over.
    void watch_for_test(platform::Process process);

private:
    enum class Stop { none, saving, exiting, waiting, forcing };
    // A restart from its press until the new server is up: stopping the old
    // one, then starting until its console has answered once.
    enum class Restart { none, stopping, starting };
    // Who a start is for: a person at the window, or work nobody watches (a
    // scheduled or crash restart), which never waits on a dialog.
    enum class Who { user, unattended };
    enum class ForcedEnd { ended, killed };
    using steady = std::chrono::steady_clock;

    template <class Fn> auto guarded(Fn fn);
    void tell(Who who, platform::DialogKind kind, const std::string& title, const std::string& text, bool log_it = true);
    void report_start_failure(Who who, const std::string& description);
    void start(Who who);
    void notify_status();
    void run_after_end();
    void crash_restart();
    void report_exit(bool asked);
    void watch_tick(unsigned long gen);
    void ask_players(unsigned long gen);
    void status_tick(unsigned long gen);
    void begin_watching(platform::Process process, const std::string& line, ConsoleLogin login);
    void follow_server_log();
    std::optional<platform::FilePart> log_now() const;
    void report_early_exit();
    void finish_stop(bool ended);
    void forced_stop_ended(const platform::Result<ForcedEnd>& outcome);
    void force_stop();
    void stranger_on_the_port(const std::string& reason);
    void fall_back(const std::string& step, const std::string& reason);
    void wait_tick(unsigned long token, steady::time_point deadline);
    void ask_exit(unsigned long token);
    void take_over(platform::Process process);
    // Whether a holder of the game port or the RCON port ends the start: a
    // refusal naming another program, or the take-over of our own server.
    bool ports_taken(Who who, const core::LauncherConfig& config);
    core::LauncherConfig launch_settings() const;
    core::LaunchExtras launch_extras() const;

    const core::AppPaths& paths_;
    SupervisorParts parts_;
    std::optional<platform::Process> process_handle_;
    unsigned long generation_ = 0;            // one per watched process
    unsigned long watcher_generation_ = ~0ul; // the process whose watcher runs
    unsigned long status_generation_ = ~0ul;  // the process whose status chain runs
    bool exit_reported_ = true;
    Stop stop_ = Stop::none;
    unsigned long stop_token_ = 0;
    std::vector<std::function<void()>> after_end_;
    Restart restart_ = Restart::none;
    unsigned long restart_token_ = 0;
    bool crash_restart_pending_ = false;
    unsigned long crash_token_ = 0;
    std::deque<steady::time_point> crash_restarts_;
    bool poll_error_logged_ = false;           // for the watched process
    bool port_taken_logged_ = false;           // for the watched process
    std::string alert_;  // what unattended work could not show in a dialog
    std::optional<int> players_;
    bool asking_players_ = false;
    steady::time_point players_due_{};
    std::string last_status_;
    std::string note_;  // after the state, see show_status_note
    std::optional<ConsoleLogin> login_;  // of the watched server
    std::vector<PortFinding> last_port_check_;
    // ShooterGame.log of the watched server, until its ready line.
    ServerLogFollow server_log_;
    bool log_error_logged_ = false;  // for the watched server
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace server
