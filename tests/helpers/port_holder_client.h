// Starts the port holder stand-in: another program that holds the RCON port
// and answers the console with the same password, as another server or
// another game could.
#pragma once

#include <winsock2.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/process.h"
#include "platform/text.h"
#include "platform/timer.h"
#include "test_support.h"

namespace quorvane_test {

// A port that nothing holds, chosen by the system by binding to port 0. The
// test passes run side by side in Wine prefixes of their own whose process
// ids repeat, so a range taken from the process id would be shared between
// them.
inline unsigned long free_port(int type, int protocol, unsigned long address) {
    WSADATA data{};
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return 0;
    unsigned long port = 0;
    const SOCKET s = socket(AF_INET, type, protocol);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(address);
    int size = sizeof addr;
    if (s != INVALID_SOCKET && bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&addr), &size) == 0)
        port = ntohs(addr.sin_port);
    if (s != INVALID_SOCKET) closesocket(s);
    WSACleanup();
    return port;
}

// TCP on 127.0.0.1, as the remote console listens.
inline unsigned long free_loopback_port() { return free_port(SOCK_STREAM, IPPROTO_TCP, INADDR_LOOPBACK); }

// UDP on every address, as the game port is bound.
inline unsigned long free_udp_port() { return free_port(SOCK_DGRAM, IPPROTO_UDP, INADDR_ANY); }

struct PortHolder {
    // program: a copy of the stand-in elsewhere, such as a server's place.
    PortHolder(const std::string& records_dir, const std::string& port, const std::string& password,
               const std::string& program = helper_path("port_holder.exe"))
        : port_env("QUORVANE_HOLDER_PORT", port), password_env("QUORVANE_HOLDER_PASSWORD", password) {
        auto started = platform::start_process(program, {"port_holder.exe"}, {"", true});
        EXPECT_TRUE(started.ok());
        if (started.failed()) return;
        process = std::move(started).value();
        const bool up = platform::pump_until(
            [&] {
                for (const auto& r : read_records(records_dir, "holder"))
                    if (r.pid == process.id()) return true;
                return false;
            },
            std::chrono::milliseconds(20000));
        EXPECT_TRUE(up) << "the port holder did not come up";
        log_path = records_dir + "\\holder-" + platform::decimal(process.id()) + ".log";
    }
    ~PortHolder() {
        (void)process.terminate();
        (void)process.wait(5000);
    }
    // What it was sent: its log-ins and commands, one a line.
    std::string received() const {
        std::string bytes;
        read_whole(w(log_path), bytes);
        return bytes;
    }
    ScopedEnv port_env;
    ScopedEnv password_env;
    platform::Process process;
    std::string log_path;
};

}  // namespace quorvane_test
