/*
 * Points three session parts at the supervisor, replacing any the caller gave, and supplies the
 * platform timer when `after` is empty. The supervisor is captured by reference and asked anew on
 * each call, so it must outlive the session.
 */
#include "server/console_session.h"

#include <utility>

#include "platform/timer.h"
#include "server/supervision.h"

namespace server {

ConsoleSessionParts with_supervisor(Supervisor& supervisor, ConsoleSessionParts parts) {
    parts.run = [&supervisor](const std::string& command, std::function<void(const ConsoleReply&)> done) {
        supervisor.console_command(command, std::move(done));
    };
    parts.unavailable = [&supervisor] { return supervisor.console_unavailable(); };
    parts.admin_password = [&supervisor] { return supervisor.console_login().admin_password; };
    if (!parts.after) parts.after = [](unsigned ms, std::function<void()> fn) { platform::after(ms, std::move(fn)); };
    return parts;
}

}  // namespace server
