// Starting, watching, stopping and restarting the dedicated server.
#pragma once

#include <functional>
#include <optional>

#include "platform/process.h"

namespace server {

// The most recently started server process. Written only by start_server,
// never cleared: after its process has exited it still refers to it.
extern std::optional<platform::Process> process_handle;

// Handlers of the buttons "启动", "停止" and "重启".
void start_server();
void stop_server();
void restart_server();

// The server watcher: one poll of whatever process_handle holds now; logs the
// exit, or polls again 2000 ms later.
void check_process();

// For tests: replaces the stop's wait for the process to end (up to 10 s), so
// the time-out and a failed wait can be shown without waiting 10 seconds. An
// empty function restores the real wait; returns the one in place.
using StopWait =
    std::function<platform::Result<platform::Process::WaitResult>(platform::Process& process, unsigned long timeout_ms)>;
StopWait set_stop_wait(StopWait wait);

}  // namespace server
