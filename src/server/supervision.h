// Starting, watching, stopping and restarting the dedicated server.
#pragma once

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

}  // namespace server
