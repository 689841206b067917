/*
 * Runs a TCP connection on one non-blocking IPv4 socket, using select to limit how long a wait may
 * last. connect creates the socket that send_all and receive then use, so it has to succeed first.
 * Those two wait for readiness, make the Winsock call, and wait again if the call would still
 * block. Failures travel back as Error values made from Winsock codes.
 */
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <utility>

#include "platform/tcp.h"

namespace platform {
namespace {

bool winsock_ready() {
    // The static runs WSAStartup once, even when several threads arrive together, and its outcome
    // is kept: after a failure every connect reports WSANOTINITIALISED.
    static const bool ready = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return ready;
}

Error net_error(int code) { return system_error(static_cast<unsigned long>(code)); }

Error timed_out() { return net_error(WSAETIMEDOUT); }

timeval to_timeval(unsigned ms) {
    timeval tv{};
    // Splits the time into whole seconds and microseconds: 2500 ms becomes 2 s and 500000 us.
    tv.tv_sec = static_cast<long>(ms / 1000);
    tv.tv_usec = static_cast<long>((ms % 1000) * 1000);
    return tv;
}

}  // namespace

// Owns the socket: destroying the connection destroys this and closes it.
struct TcpConnection::Impl {
    SOCKET s = INVALID_SOCKET;
    ~Impl() {
        if (s != INVALID_SOCKET) closesocket(s);
    }
    // The socket's own pending error; 0 when it has none.
    int pending_error() const {
        int code = 0;
        int len = sizeof code;
        if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&code), &len) == SOCKET_ERROR)
            return WSAGetLastError();
        return code;
    }
    // True when ready, false when the time ran out; the error is the one
    // select or the socket gave, captured at once, never a code of ours.
    // Only a connection attempt watches the exception set, where Windows
    // reports one that failed; on a connected socket it means out-of-band
    // data, and a failure shows as readiness, which the call then reports.
    Result<bool> wait(bool for_write, unsigned ms, bool connecting = false) {
        // select overwrites the sets it is given, so they are built afresh for every wait.
        fd_set set;
        FD_ZERO(&set);
        FD_SET(s, &set);
        fd_set fail;
        FD_ZERO(&fail);
        FD_SET(s, &fail);
        timeval tv = to_timeval(ms);
        const int n = select(0, for_write ? nullptr : &set, for_write ? &set : nullptr, connecting ? &fail : nullptr,
                             &tv);
        if (n == SOCKET_ERROR) return net_error(WSAGetLastError());
        if (n == 0) return false;
        if (connecting && FD_ISSET(s, &fail)) {
            // Reading SO_ERROR also clears it, so the code is read once and kept for both uses
            // below.
            const int pending = pending_error();
            return net_error(pending != 0 ? pending : WSAECONNREFUSED);
        }
        return true;
    }
};

TcpConnection::TcpConnection() : impl_(std::make_unique<Impl>()) {}
TcpConnection::~TcpConnection() = default;

Result<void> TcpConnection::connect(const std::string& host, unsigned short port,
                                               unsigned timeout_ms) {
    if (!winsock_ready()) return net_error(WSANOTINITIALISED);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    // Only a numeric address passes: "localhost" is not looked up but fails with WSAEINVAL, before
    // a socket is made.
    if (inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) return net_error(WSAEINVAL);
    impl_->s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (impl_->s == INVALID_SOCKET) return net_error(WSAGetLastError());
    u_long non_blocking = 1;
    // Has to come before ::connect, which would otherwise block for as long as the system's own
    // connection timeout.
    ioctlsocket(impl_->s, FIONBIO, &non_blocking);
    if (::connect(impl_->s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) return {};
    const int code = WSAGetLastError();
    // WSAEWOULDBLOCK is the normal answer here: the attempt goes on in the background and wait
    // sees it end.
    if (code != WSAEWOULDBLOCK) return net_error(code);
    const auto ready = impl_->wait(true, timeout_ms, true);
    if (ready.failed()) return ready.error();
    if (!ready.value()) return timed_out();
    if (const int pending = impl_->pending_error(); pending != 0) return net_error(pending);
    return {};
}

// Empty input succeeds without touching the socket.
Result<void> TcpConnection::send_all(std::string_view bytes, unsigned timeout_ms) {
    while (!bytes.empty()) {
        const auto ready = impl_->wait(true, timeout_ms);
        if (ready.failed()) return ready.error();
        if (!ready.value()) return timed_out();
        const int n = send(impl_->s, bytes.data(), static_cast<int>(bytes.size()), 0);
        if (n == SOCKET_ERROR) {
            const int code = WSAGetLastError();
            // The room that select saw can be gone by the time of the call; that is no failure, so
            // wait again.
            if (code == WSAEWOULDBLOCK) continue;
            return net_error(code);
        }
        // send may take only part: if 4000 of 10000 bytes went out, the next round starts with the
        // remaining 6000.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

Result<std::string> TcpConnection::receive(unsigned timeout_ms) {
    for (;;) {
        const auto ready = impl_->wait(false, timeout_ms);
        if (ready.failed()) return ready.error();
        if (!ready.value()) return timed_out();
        // One call returns at most 4096 bytes. Of 5000 waiting, the other 904 stay in the socket
        // for the next call, so a caller must not take one result for a whole message.
        char buf[4096];
        const int n = recv(impl_->s, buf, sizeof buf, 0);
        // Zero bytes mean the other end closed its side in order. It is returned as an error, so a
        // successful result is never empty.
        if (n == 0) return net_error(WSAEDISCON);
        if (n == SOCKET_ERROR) {
            const int code = WSAGetLastError();
            if (code == WSAEWOULDBLOCK) continue;
            return net_error(code);
        }
        return std::string(buf, static_cast<std::size_t>(n));
    }
}

}  // namespace platform
