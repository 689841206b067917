/*
 * Sends one command to the game server's RCON console on this PC and hands the caller one reply,
 * either the answer or a failure with its reason. console_command checks the password and the
 * port, then runs an Exchange on a background thread. The Exchange connects, confirms which
 * process listens, logs in and only then sends the command. Each step draws on one shared
 * deadline, and received bytes gather in one buffer from which packets are cut.
 */
#include "server/console.h"

#include <charconv>
#include <chrono>
#include <exception>
#include <optional>
#include <utility>

#include "platform/background.h"
#include "platform/tcp.h"
#include "platform/tcp_listeners.h"
#include "platform/text.h"
#include "server/rcon_packet.h"

namespace server {
namespace {

using Failure = ConsoleReply::Failure;
using clock = std::chrono::steady_clock;

constexpr std::int32_t LOGIN_ID = 1;
constexpr std::int32_t COMMAND_ID = 2;

ConsoleReply failed(Failure f, std::string reason) {
    ConsoleReply r;
    r.failure = f;
    r.reason = std::move(reason);
    return r;
}

// connecting changes only the wording of a timeout; error kinds without a case here keep the
// platform's own text.
ConsoleReply from_net(const platform::Error& e, bool connecting) {
    const std::string kind = e.kind();
    if (kind == "ConnectionRefused") return failed(Failure::refused, "连接被拒绝");
    if (kind == "TimedOut") return failed(Failure::timed_out, connecting ? "连接超时" : "等待回复超时");
    if (kind == "ConnectionClosed") return failed(Failure::other, "连接被服务器关闭");
    return failed(Failure::other, "网络错误：" + e.text);
}

// One connection for one command: run is called once on a fresh object, because the deadline
// starts in the constructor and the buffer belongs to that connection.
class Exchange {
public:
    explicit Exchange(const ConsoleTimeouts& t) : t_(t), deadline_(clock::now() + std::chrono::milliseconds(t.total_ms)) {}

    ConsoleReply run(unsigned short port, std::optional<unsigned long> server_pid, const std::string& password,
                     const std::string& command) {
        const unsigned connect_ms = left(t_.connect_ms);
        if (auto c = conn_.connect("127.0.0.1", port, connect_ms); c.failed()) return from_net(c.error(), true);
        // Connected: whoever listens now is who answers. The password goes to
        // our server only.
        const auto owner = platform::loopback_listener_pid(port);
        if (owner.failed()) return failed(Failure::other, "无法确认 RCON 端口的监听程序：" + owner.error().text);
        // Without a known server pid nothing is sent, whoever listens. A listener that could not
        // be named also differs from a known pid and is turned away here.
        if (!server_pid || owner.value() != server_pid)
            return failed(Failure::not_our_server, port_taken_text(port, owner.value()));

        if (auto s = conn_.send_all(rcon::encode({LOGIN_ID, rcon::SERVERDATA_AUTH, password}), left(t_.reply_ms));
            s.failed())
            return from_net(s.error(), false);
        for (;;) {
            rcon::Packet p;
            if (auto r = next_packet(p)) return *r;
            // Some servers send an empty value before the login's answer.
            if (p.type != rcon::SERVERDATA_AUTH_RESPONSE) continue;
            // Tested before the general id check, since the failure id also differs from LOGIN_ID
            // and a wrong password would otherwise be reported as a malformed reply.
            if (p.id == rcon::AUTH_FAILED_ID) return failed(Failure::wrong_password, "管理员密码错误");
            if (p.id != LOGIN_ID) return failed(Failure::malformed, "回复格式错误");
            break;
        }

        if (auto s = conn_.send_all(rcon::encode({COMMAND_ID, rcon::SERVERDATA_EXECCOMMAND, command}),
                                    left(t_.reply_ms));
            s.failed())
            return from_net(s.error(), false);
        for (;;) {
            rcon::Packet p;
            if (auto r = next_packet(p)) return *r;
            // Passes over leftovers of the login and packets with other ids. Each next_packet call
            // starts a fresh reply wait, so it is the total deadline that ends this loop when
            // unrelated packets keep coming.
            if (p.id != COMMAND_ID || p.type != rcon::SERVERDATA_RESPONSE_VALUE) continue;
            ConsoleReply ok;
            ok.body = std::move(p.body);
            return ok;
        }
    }

private:
    // The time a step may take: its own limit, cut to what remains of the total. With 1200 ms
    // remaining, a 5000 ms step gets 1200; once the deadline has passed it gets 0.
    unsigned left(unsigned step_ms) const {
        const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - clock::now()).count();
        if (rest <= 0) return 0;
        return static_cast<unsigned>(rest) < step_ms ? static_cast<unsigned>(rest) : step_ms;
    }

    // Empty when a packet was taken into p; the failure otherwise.
    std::optional<ConsoleReply> next_packet(rcon::Packet& p) {
        const auto reply_deadline = clock::now() + std::chrono::milliseconds(t_.reply_ms);
        for (;;) {
            // Decodes before receiving, because one receive may bring several packets and the next
            // may already be waiting in the buffer.
            const rcon::Decoded d = rcon::decode(buffer_);
            if (d.status == rcon::Decoded::Status::malformed) return failed(Failure::malformed, "回复格式错误");
            if (d.status == rcon::Decoded::Status::packet) {
                p = d.packet;
                // Removes only the bytes of this packet; whatever follows is the start of the next
                // one.
                buffer_.erase(0, d.consumed);
                return std::nullopt;
            }
            const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(reply_deadline - clock::now()).count();
            // The wait is the smaller of the reply time and the total time remaining, so data
            // arriving in small pieces cannot extend either limit.
            const unsigned wait = left(rest > 0 ? static_cast<unsigned>(rest) : 0);
            if (wait == 0) return failed(Failure::timed_out, "等待回复超时");
            auto got = conn_.receive(wait);
            if (got.failed()) return from_net(got.error(), false);
            buffer_ += got.value();
        }
    }

    ConsoleTimeouts t_;
    clock::time_point deadline_;
    platform::TcpConnection conn_;
    std::string buffer_;
};

}  // namespace

std::string port_taken_text(unsigned port, std::optional<unsigned long> pid) {
    return "RCON 端口 " + platform::decimal(static_cast<long long>(port)) + " 被另一个程序占用（PID " +
           (pid ? platform::decimal(static_cast<long long>(*pid)) : std::string("未知")) + "），未发送管理员密码";
}

// done gets its reply through the interface thread on the early failures too, so callers need to
// handle only one path. An empty done is allowed.
void console_command(const ConsoleLogin& config, std::optional<unsigned long> server_pid, const std::string& command,
                     std::function<void(const ConsoleReply&)> done, const ConsoleTimeouts& timeouts) {
    platform::enable_posts_to_ui_thread();
    auto deliver = [done](ConsoleReply reply) {
        platform::post_to_ui_thread([done, reply = std::move(reply)] {
            if (done) done(reply);
        });
    };
    if (config.admin_password.empty()) {
        deliver(failed(Failure::no_password, "未设置管理员密码"));
        return;
    }
    unsigned port = 0;
    const char* first = config.rcon_port.data();
    const char* last = first + config.rcon_port.size();
    const auto parsed = std::from_chars(first, last, port);
    // The whole text must be a number: "27020x" stops before last, an empty text gives an error,
    // and "70000" parses but is out of range. This makes the cast to unsigned short below
    // lossless.
    if (parsed.ec != std::errc() || parsed.ptr != last || port == 0 || port > 65535) {
        deliver(failed(Failure::bad_port, "RCON 端口无效"));
        return;
    }
    // The task holds copies of the settings, so the caller's config and command may change or go
    // away while the exchange runs.
    platform::run_in_background<ConsoleReply>(
        [timeouts, port, server_pid, password = config.admin_password, command]() -> platform::Result<ConsoleReply> {
            return Exchange(timeouts).run(static_cast<unsigned short>(port), server_pid, password, command);
        },
        [done](platform::Result<ConsoleReply> reply) {
            if (!done) return;
            // An exception in the exchange, or no thread for it: a failure with its reason.
            done(reply.ok() ? reply.value() : failed(Failure::other, reply.error().text));
        });
}

}  // namespace server
