// A TCP connection on Winsock, blocking only the thread that uses it and
// never longer than the time it is given.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct NetError {
    enum class Kind { refused, timed_out, closed, other };
    Kind kind = Kind::other;
    unsigned long code = 0;  // the Winsock error code, 0 for a time-out or a close
    std::string text;        // the system's description, for Kind::other
};

class TcpConnection {
public:
    TcpConnection();
    ~TcpConnection();
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    // host is a numeric IPv4 address ("127.0.0.1").
    std::optional<NetError> connect(const std::string& host, unsigned short port, unsigned timeout_ms);
    std::optional<NetError> send_all(std::string_view bytes, unsigned timeout_ms);
    // Appends what arrives within the time (at least one byte) to `to`.
    std::optional<NetError> receive(std::string& to, unsigned timeout_ms);

    struct Impl;
private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
