// What the hands-off hosting and the world backups need from the rest of
// server control, handed to them when they are made, so this code never
// reaches into the console client or the stop.
#pragma once

#include <functional>
#include <string>

namespace server {

struct HostingHooks {
    using ConsoleDone = std::function<void(bool ok, const std::string& reply_or_reason)>;
    // Runs one command on the server's remote console; done runs once on the
    // interface thread with the reply, or with why it failed.
    std::function<void(const std::string& command, ConsoleDone done)> console_command;
    // Stops the server safely (or by force when that fails); after_end runs
    // once no server runs any more, at once when none ran.
    std::function<void(std::function<void()> after_end)> stop_safely;
    // Starts the server (it reports its own failures).
    std::function<void()> start;
    // The server process runs.
    std::function<bool()> running;
};

// The hooks with each one missing filled in: it does nothing (and the console
// reports failure).
HostingHooks filled(HostingHooks hooks);

}  // namespace server
