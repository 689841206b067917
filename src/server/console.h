// The server's remote console, for the stop, the status line and any feature
// that needs to tell the server something (broadcasts, SaveWorld). Each
// command is one connection to 127.0.0.1 on the RCON port: authenticate with
// the admin password, run the command, take its first reply.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace server {

struct ConsoleReply {
    enum class Failure {
        none,
        no_password,
        bad_port,
        refused,
        wrong_password,
        timed_out,
        malformed,
        not_our_server,  // another program listens on the port: no password was sent
        other
    };
    Failure failure = Failure::none;
    std::string body;    // the reply's text when failure is none
    std::string reason;  // why not, in the user's words ("连接被拒绝"), otherwise

    bool ok() const { return failure == Failure::none; }
};

struct ConsoleTimeouts {
    unsigned connect_ms = 3000;
    unsigned reply_ms = 10000;  // for each reply, the login's included
    unsigned total_ms = 15000;  // connect, login and command together
};

// "RCON 端口 N 被另一个程序占用（PID M），未发送管理员密码"; an empty pid is
// one the system did not name.
std::string port_taken_text(unsigned port, std::optional<unsigned long> pid);

// What the remote console logs in with.
struct ConsoleLogin {
    std::string rcon_port;
    std::string admin_password;
};

// Runs the command off the interface thread with this login; `done` runs
// later on the interface thread, exactly once, also for every failure. The
// password goes out only when the process listening on 127.0.0.1 at the port
// is server_pid (the watched server); otherwise the failure is
// not_our_server, with port_taken_text as its reason.
void console_command(const ConsoleLogin& login, std::optional<unsigned long> server_pid, const std::string& command,
                     std::function<void(const ConsoleReply&)> done, const ConsoleTimeouts& timeouts = {});

}  // namespace server
