// The connection against a listener of the test's own on 127.0.0.1.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/tcp.h"

namespace {

// A listening socket on a free port of 127.0.0.1, and the one connection it
// accepts.
class Listener {
public:
    // sin_port stays zero, so bind takes a free port and getsockname reads back which one; ntohs
    // turns it into the host order that connect expects.
    Listener() {
        WSADATA data{};
        WSAStartup(MAKEWORD(2, 2), &data);
        listening_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listening_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(listening_, 1);
        int len = sizeof addr;
        getsockname(listening_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    ~Listener() {
        if (peer_ != INVALID_SOCKET) closesocket(peer_);
        closesocket(listening_);
    }
    unsigned short port() const { return port_; }
    // Blocks until a client is there, so the tests call it after connect has succeeded. The system
    // completes the handshake from the backlog, which lets connect return before this runs on the
    // same thread.
    SOCKET accept_one() { return peer_ = accept(listening_, nullptr, nullptr); }
    void close_listening() {
        closesocket(listening_);
        listening_ = INVALID_SOCKET;
    }
    // A single recv of at most 64 bytes, enough for the short texts here. A closed connection and
    // an error both come back as an empty string.
    std::string receive() {
        char buf[64];
        const int n = recv(peer_, buf, sizeof buf, 0);
        return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
    }

private:
    SOCKET listening_ = INVALID_SOCKET;
    SOCKET peer_ = INVALID_SOCKET;
    unsigned short port_ = 0;
};

TEST(Tcp, OutOfBandDataFromThePeerIsNoFailureOfASendOrAReceive) {
    Listener l;
    platform::TcpConnection c;
    ASSERT_TRUE(c.connect("127.0.0.1", l.port(), 5000).ok());
    const SOCKET peer = l.accept_one();
    ASSERT_NE(peer, INVALID_SOCKET);
    // The urgent byte goes first, so it is already pending when the connection sends and receives.
    // The received text must then be "hello", without the "!".
    ASSERT_EQ(send(peer, "!", 1, MSG_OOB), 1);
    ASSERT_EQ(send(peer, "hello", 5, 0), 5);
    const auto sent = c.send_all("ping", 5000);
    EXPECT_TRUE(sent.ok()) << sent.error().code << " " << sent.error().text;
    EXPECT_EQ(l.receive(), "ping");
    const auto got = c.receive(5000);
    ASSERT_TRUE(got.ok()) << got.error().code << " " << got.error().text;
    EXPECT_EQ(got.value(), "hello");
}

TEST(Tcp, EachFailureCarriesTheSystemsCode) {
    {
        Listener l;
        const unsigned short port = l.port();
        // The port had a listener a moment ago and has none now, so the connect is turned away.
        l.close_listening();
        platform::TcpConnection c;
        const auto r = c.connect("127.0.0.1", port, 5000);
        ASSERT_TRUE(r.failed());
        EXPECT_EQ(r.error().kind(), "ConnectionRefused") << r.error().code;
    }
    {
        Listener l;
        platform::TcpConnection c;
        ASSERT_TRUE(c.connect("127.0.0.1", l.port(), 5000).ok());
        ASSERT_NE(l.accept_one(), INVALID_SOCKET);
        // The peer is accepted but sends nothing, so the 50 ms must run out.
        const auto r = c.receive(50);
        ASSERT_TRUE(r.failed());
        EXPECT_EQ(r.error().kind(), "TimedOut") << r.error().code;
    }
}

}  // namespace
