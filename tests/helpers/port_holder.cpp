// Stand-in for another program that holds the server's RCON port: listens on
// 127.0.0.1 at QUORVANE_HOLDER_PORT and answers the remote console like the
// server would, for the password QUORVANE_HOLDER_PASSWORD (SaveWorld with
// "World Saved", DoExit by exiting). Every command it receives is appended to
// QUORVANE_RECORD_DIR\holder-<pid>.log; its record is written once it listens.
// QUORVANE_HOLDER_ADDRESS binds another address instead ("0.0.0.0", "::");
// with QUORVANE_HOLDER_PROTOCOL=udp it only holds that UDP port, as another
// game server would hold the game port. Runs until ended.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "helper_common.h"
#include "rcon_wire.h"

#include <cstdint>
#include <string>
#include <thread>

namespace {

std::string password;

void note(const std::string& command) { helper::note_line(L"holder", command); }

void serve(SOCKET s) {
    bool logged_in = false;
    std::int32_t id = 0, type = 0;
    std::string body;
    while (helper::read_packet(s, id, type, body)) {
        if (type == 3) {
            note("login " + body);
            logged_in = body == password;
            send(s, helper::packet(logged_in ? id : -1, 2, "").c_str(), 14, 0);
            continue;
        }
        if (!logged_in) break;
        note(body);
        const std::string reply = helper::packet(id, 0, body == "SaveWorld" ? "World Saved" : "Exiting...");
        send(s, reply.data(), static_cast<int>(reply.size()), 0);
        if (body == "DoExit") {
            Sleep(200);
            ExitProcess(0);
        }
    }
    closesocket(s);
}

// A socket of that kind bound to the address and port the test chose.
SOCKET bound(int type, int protocol) {
    const std::wstring wide = helper::env(L"QUORVANE_HOLDER_ADDRESS");
    const std::string address = wide.empty() ? "127.0.0.1" : helper::utf8(wide);
    const auto port = htons(static_cast<u_short>(helper::env_number(L"QUORVANE_HOLDER_PORT", 0)));
    sockaddr_storage storage{};
    int size = 0;
    int family = AF_INET;
    if (address.find(':') != std::string::npos) {
        family = AF_INET6;
        auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
        a->sin6_family = AF_INET6;
        a->sin6_port = port;
        inet_pton(AF_INET6, address.c_str(), &a->sin6_addr);
        size = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&storage);
        a->sin_family = AF_INET;
        a->sin_port = port;
        inet_pton(AF_INET, address.c_str(), &a->sin_addr);
        size = sizeof *a;
    }
    SOCKET s = socket(family, type, protocol);
    if (s == INVALID_SOCKET || bind(s, reinterpret_cast<sockaddr*>(&storage), size) != 0) return INVALID_SOCKET;
    return s;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    password = helper::utf8(helper::env(L"QUORVANE_HOLDER_PASSWORD"));
    WSADATA data{};
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return 2;
    const bool udp = helper::env(L"QUORVANE_HOLDER_PROTOCOL") == L"udp";
    SOCKET l = udp ? bound(SOCK_DGRAM, IPPROTO_UDP) : bound(SOCK_STREAM, IPPROTO_TCP);
    if (l == INVALID_SOCKET || (!udp && listen(l, 8) != 0)) return 3;
    // Wine 8 names a socket's owner only once the program has used the
    // socket itself (it lives in the Wine server until then); Windows always
    // does.
    u_long pending = 0;
    ioctlsocket(l, FIONREAD, &pending);
    helper::write_record(L"holder", argc, argv);
    // Bound is held: nothing is read.
    if (udp) Sleep(INFINITE);
    for (;;) {
        SOCKET s = accept(l, nullptr, nullptr);
        if (s == INVALID_SOCKET) return 0;
        std::thread(serve, s).detach();
    }
}
