// Starting, watching, stopping and restarting the dedicated server.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/process.h"

namespace server {

// The server process the tool watches: the one it started last, or the one it
// took over at start-up. Never cleared: after its process has exited it still
// refers to it.
extern std::optional<platform::Process> process_handle;

// Whether the watched process is alive.
bool server_running();

// What the remote console logs in with: the RCON port and admin password the
// watched server was started with (for a server taken over, as the engine
// reads them from its command line), so editing the form while it runs
// changes nothing for it. The form's values until a server is watched. An
// empty password when that server's console is not enabled.
struct ConsoleLogin {
    std::string rcon_port;
    std::string admin_password;
};
// Another program that listens on 127.0.0.1 at this RCON port, by its PID;
// nothing when the port is free, not a port, or our own server's.
std::optional<unsigned long> rcon_port_holder(const std::string& rcon_port);
ConsoleLogin console_login();

// Handlers of the buttons "启动", "停止" and "重启". "停止" saves the world
// through the remote console and asks the server to exit, falling back to the
// forced stop; pressed again while it waits, it forces the stop at once.
// "停止" during the countdown of a crash restart cancels it. "重启" ignores
// further presses until the new server's console has answered (or, without
// an admin password, until it has started).
void start_server();
void stop_server();
void restart_server();

// The start of work nobody watches (a scheduled restart): never a dialog;
// what one would say goes to the log and the status line.
void start_server_unattended();

// The stop of "停止"; after_end runs on the interface thread once the server
// has ended (at once when nothing runs, also after a failed forced stop).
void stop_safely(std::function<void()> after_end);

// Start-up: takes over a server of this installation that is already
// running, as if the tool had started it.
void take_over_running_server();

// The server watcher: one poll of the watched process; logs its exit, or
// polls again 2000 ms later. One chain per process.
void check_process();

// "服务器状态：…" as the status line shows it now.
std::string status_line();
// A note that the status line carries after the server's state, such as the
// next scheduled action; empty for none.
void set_status_note(std::string note);
// Called with the status line whenever it changes (about once a second while
// the server runs). Returns the one in place.
using StatusListener = std::function<void(const std::string&)>;
StatusListener set_status_listener(StatusListener listener);

// Whether an exit the tool did not ask for starts the server again; start-up
// hands in the reader of the option. Without one, never.
void set_crash_restart_source(std::function<bool()> source);

// For tests: replaces the stop's wait for the process to end (up to 10 s), so
// the time-out and a failed wait can be shown without waiting 10 seconds. An
// empty function restores the real wait; returns the one in place.
using StopWait =
    std::function<platform::Result<platform::Process::WaitResult>(platform::Process& process, unsigned long timeout_ms)>;
StopWait set_stop_wait(StopWait wait);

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
SupervisionTimes set_supervision_times(const SupervisionTimes& times);

// For tests: watches this process as if it had been taken over.
void watch_for_test(platform::Process process);

// For tests: forgets every stop, restart and crash restart in progress, as a
// fresh run of the tool would start.
void reset_supervision();

}  // namespace server
