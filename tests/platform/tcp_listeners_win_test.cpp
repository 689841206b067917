#include "platform/tcp_listeners.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

namespace {

// A socket listening on 127.0.0.1 at a port the system picks.
struct Listener {
    Listener() {
        WSADATA data{};
        WSAStartup(MAKEWORD(2, 2), &data);
        s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
        EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(listen(s, 4), 0);
        int size = sizeof addr;
        getsockname(s, reinterpret_cast<sockaddr*>(&addr), &size);
        port = ntohs(addr.sin_port);
        // Wine 8 names the owner only once the program has used the socket itself.
        u_long pending = 0;
        ioctlsocket(s, FIONREAD, &pending);
    }
    ~Listener() {
        closesocket(s);
        WSACleanup();
    }
    SOCKET s = INVALID_SOCKET;
    unsigned short port = 0;
};

TEST(TcpListeners, NamesTheProcessListeningOnTheLoopbackPortAndNoneOnAFreeOne) {
    unsigned short free_port = 0;
    {
        Listener l;
        ASSERT_NE(l.port, 0);
        free_port = l.port;
        const auto owner = platform::loopback_listener_pid(l.port);
        ASSERT_TRUE(owner.ok()) << owner.error().text;
        ASSERT_TRUE(owner.value().has_value());
        EXPECT_EQ(*owner.value(), GetCurrentProcessId());
    }
    const auto none = platform::loopback_listener_pid(free_port);
    ASSERT_TRUE(none.ok()) << none.error().text;
    EXPECT_FALSE(none.value().has_value()) << "closed: nobody listens";
}

}  // namespace
