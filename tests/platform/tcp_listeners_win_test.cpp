#include "platform/tcp_listeners.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include "../helpers/test_support.h"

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

TEST(TcpListeners, ADualStackListenerOnEveryIpv6AddressCountsForTheLoopback) {
    WSADATA data{};
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET s = socket(AF_INET6, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) GTEST_SKIP() << "no IPv6 here";
    DWORD v6_only = 0;
    setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&v6_only), sizeof v6_only);
    sockaddr_in6 addr{};
    addr.sin6_family = AF_INET6;
    addr.sin6_addr = in6addr_any;
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(s, 4), 0);
    int size = sizeof addr;
    getsockname(s, reinterpret_cast<sockaddr*>(&addr), &size);
    u_long pending = 0;
    ioctlsocket(s, FIONREAD, &pending);
    const auto owner = platform::loopback_listener_pid(ntohs(addr.sin6_port));
    closesocket(s);
    WSACleanup();
    ASSERT_TRUE(owner.ok()) << owner.error().text;
    ASSERT_TRUE(owner.value().has_value()) << "the listener was not found";
    // Wine 8 names no owner of an IPv6 listener (PID 0), whatever the
    // program does with it; Windows does. A PID 0 is never our server, so
    // under Wine the console would refuse such a server: the safe side.
    if (quorvane_test::running_under_wine() && *owner.value() == 0) return;
    EXPECT_EQ(*owner.value(), GetCurrentProcessId());
}

}  // namespace
