// A TCP connection on Winsock, blocking only the thread that uses it and
// never longer than the time it is given. A failure carries the Winsock
// code; Error::kind() tells "ConnectionRefused", "TimedOut" (the time given
// ran out, too) and "ConnectionClosed" (a close by the other end, too) apart.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform {

class TcpConnection {
public:
    TcpConnection();
    ~TcpConnection();
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    // host is a numeric IPv4 address ("127.0.0.1").
    Result<void> connect(const std::string& host, unsigned short port, unsigned timeout_ms);
    Result<void> send_all(std::string_view bytes, unsigned timeout_ms);
    // What arrives within the time: at least one byte.
    Result<std::string> receive(unsigned timeout_ms);

    struct Impl;
private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
