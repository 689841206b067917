// Stand-in for another program that holds the server's RCON port: listens on
// 127.0.0.1 at QUORVANE_HOLDER_PORT and answers the remote console like the
// server would, for the password QUORVANE_HOLDER_PASSWORD (SaveWorld with
// "World Saved", DoExit by exiting). Every command it receives is appended to
// QUORVANE_RECORD_DIR\holder-<pid>.log; its record is written once it listens.
// Runs until ended.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "helper_common.h"

#include <cstdint>
#include <string>
#include <thread>

namespace {

std::string password;

std::string packet(std::int32_t id, std::int32_t type, const std::string& body) {
    std::string out;
    for (std::int32_t v : {static_cast<std::int32_t>(body.size() + 10), id, type})
        for (int i = 0; i < 4; ++i) out += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
    return out + body + std::string(2, '\0');
}

bool read_n(SOCKET s, char* to, int n) {
    while (n > 0) {
        const int got = recv(s, to, n, 0);
        if (got <= 0) return false;
        to += got;
        n -= got;
    }
    return true;
}

void note(const std::string& command) { helper::note_line(L"holder", command); }

void serve(SOCKET s) {
    bool logged_in = false;
    for (;;) {
        unsigned char head[12];
        if (!read_n(s, reinterpret_cast<char*>(head), 12)) break;
        auto le = [&head](int at) {
            return static_cast<std::int32_t>(head[at] | head[at + 1] << 8 | head[at + 2] << 16 |
                                             static_cast<std::uint32_t>(head[at + 3]) << 24);
        };
        const std::int32_t size = le(0), id = le(4), type = le(8);
        if (size < 10 || size > 65536) break;
        std::string rest(static_cast<std::size_t>(size - 8), '\0');
        if (!read_n(s, rest.data(), size - 8)) break;
        const std::string body = rest.substr(0, rest.find('\0'));
        if (type == 3) {
            note("login " + body);
            logged_in = body == password;
            send(s, packet(logged_in ? id : -1, 2, "").c_str(), 14, 0);
            continue;
        }
        if (!logged_in) break;
        note(body);
        const std::string reply = packet(id, 0, body == "SaveWorld" ? "World Saved" : "Exiting...");
        send(s, reply.data(), static_cast<int>(reply.size()), 0);
        if (body == "DoExit") {
            Sleep(200);
            ExitProcess(0);
        }
    }
    closesocket(s);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    password = helper::utf8(helper::env(L"QUORVANE_HOLDER_PASSWORD"));
    WSADATA data{};
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return 2;
    SOCKET l = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<u_short>(helper::env_number(L"QUORVANE_HOLDER_PORT", 0)));
    inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    if (bind(l, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(l, 8) != 0) return 3;
    // Wine 8 names a listening socket's owner only once the program has used
    // the socket itself (it lives in the Wine server until then); Windows
    // always does.
    u_long pending = 0;
    ioctlsocket(l, FIONREAD, &pending);
    helper::write_record(L"holder", argc, argv);
    for (;;) {
        SOCKET s = accept(l, nullptr, nullptr);
        if (s == INVALID_SOCKET) return 0;
        std::thread(serve, s).detach();
    }
}
