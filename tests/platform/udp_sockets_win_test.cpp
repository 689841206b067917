/*
 * Checks the lookup of the processes that hold a UDP port, and the list of this PC's IPv4
 * addresses. Bound opens a real socket, and its port is handed to the lookup, which should name
 * the test's own process. The address test uses the same helper the other way round, binding to
 * each listed address to prove that it belongs to this PC.
 */
#include "platform/udp_sockets.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include "../helpers/test_support.h"
#include "platform/ipv4_addresses.h"

namespace {

// A UDP socket of this program bound to a port the system picks.
struct Bound {
    // On a failure port stays 0, which is what the tests look at. WSAStartup has run by then in
    // each case, so the destructor's WSACleanup is balanced even without a socket.
    Bound(int family, const char* address) {
        WSADATA data{};
        WSAStartup(MAKEWORD(2, 2), &data);
        s = socket(family, SOCK_DGRAM, IPPROTO_UDP);
        if (s == INVALID_SOCKET) return;
        // Large enough for either family; size carries the length of the one in use, as bind needs
        // it.
        sockaddr_storage storage{};
        int size = 0;
        if (family == AF_INET6) {
            auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
            a->sin6_family = AF_INET6;
            inet_pton(AF_INET6, address, &a->sin6_addr);
            size = sizeof *a;
        } else {
            auto* a = reinterpret_cast<sockaddr_in*>(&storage);
            a->sin_family = AF_INET;
            inet_pton(AF_INET, address, &a->sin_addr);
            size = sizeof *a;
        }
        if (bind(s, reinterpret_cast<sockaddr*>(&storage), size) != 0) return;
        getsockname(s, reinterpret_cast<sockaddr*>(&storage), &size);
        port = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                                        : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
        // Wine 8 names the owner only once the program has used the socket itself.
        u_long pending = 0;
        ioctlsocket(s, FIONREAD, &pending);
    }
    ~Bound() {
        if (s != INVALID_SOCKET) closesocket(s);
        WSACleanup();
    }
    SOCKET s = INVALID_SOCKET;
    unsigned short port = 0;
};

TEST(UdpSockets, NamesTheOwnerOnEveryIpv4AddressAndNoneOnceClosed) {
    for (const char* address : {"127.0.0.1", "0.0.0.0"}) {
        unsigned short port = 0;
        {
            Bound b(AF_INET, address);
            ASSERT_NE(b.port, 0) << address;
            port = b.port;
            const auto owners = platform::udp_port_owners(port);
            ASSERT_TRUE(owners.ok()) << owners.error().text;
            // Comparing the whole list also shows that the owner is named once and that no other
            // process is.
            EXPECT_EQ(owners.value(), std::vector<unsigned long>{GetCurrentProcessId()}) << address;
        }
        const auto none = platform::udp_port_owners(port);
        ASSERT_TRUE(none.ok()) << none.error().text;
        EXPECT_TRUE(none.value().empty()) << address << ": closed, nobody holds it";
    }
}

TEST(UdpSockets, ASocketOnEveryIpv6AddressIsFound) {
    Bound b(AF_INET6, "::");
    // Covers both a missing IPv6 socket and a failed bind.
    if (b.port == 0) GTEST_SKIP() << "no IPv6 here";
    const auto owners = platform::udp_port_owners(b.port);
    ASSERT_TRUE(owners.ok()) << owners.error().text;
    ASSERT_EQ(owners.value().size(), 1u) << "the socket was not found";
    // Unlike an IPv6 TCP listener, Wine 8 names this one's owner too.
    EXPECT_EQ(owners.value()[0], GetCurrentProcessId());
}

TEST(Ipv4Addresses, AreThisPcsOwnInDottedFormAndNeverTheLoopback) {
    const auto addresses = platform::ipv4_addresses();
    ASSERT_TRUE(addresses.ok()) << addresses.error().text;
    for (const auto& a : addresses.value()) {
        EXPECT_NE(a.address.rfind("127.", 0), 0u) << a.address;
        // Only an address of this PC can be bound: one with its bytes the
        // wrong way round cannot.
        Bound b(AF_INET, a.address.c_str());
        EXPECT_NE(b.port, 0) << a.address << " (" << a.adapter << ") is not this PC's";
    }
}

}  // namespace
