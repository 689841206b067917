// The supervisor: what it reads of the rest of the tool, the console it
// talks to, and what it tells.
#include "server/supervision.h"

#include <charconv>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/dialogs.h"
#include "platform/tcp_listeners.h"
#include "server/console.h"
#include "server/supervision_impl.h"

namespace server {

Supervisor::Supervisor(const core::AppPaths& paths, SupervisorParts parts)
    : paths_(paths), parts_(std::move(parts)) {}

// What is still pending drops out: its timers and replies find no supervisor.
Supervisor::~Supervisor() = default;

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

std::string Supervisor::console_unavailable() const {
    if (!server_running()) return NOT_RUNNING_TEXT;
    if (stop_ != Stop::none) return "服务器正在停止";
    if (console_login().admin_password.empty()) return NO_PASSWORD_TEXT;
    return {};
}

ConsoleLogin Supervisor::console_login() const {
    if (const auto& login = login_) return *login;
    const core::LauncherConfig form = launch_settings();
    return {form.rcon_port, form.admin_password};
}

}  // namespace server
