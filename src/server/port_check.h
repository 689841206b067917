// What the start finds on the ports the server needs: the game port (UDP,
// any address) that players reach, and the RCON port (TCP on 127.0.0.1) of
// its console. Another program on either would take the players' packets or
// answer in the console's place, so the start names it and starts nothing.
#pragma once

#include <string>

namespace server {

struct PortFinding {
    enum class Port { game, rcon };
    enum class State {
        free,
        unknown,  // the system's table could not be read (error says why)
        unnamed,  // held, but the system names no owner (PID 0)
        ours,     // held by a server of this installation
        held      // held by another program
    };
    Port port = Port::game;
    unsigned number = 0;
    State state = State::free;
    unsigned long pid = 0;
    std::string program;  // the holder's file name; empty when it could not be read
    std::string error;    // why the program or the table could not be read

    bool operator==(const PortFinding&) const = default;
};

// "游戏端口 7777（UDP）" or "RCON 端口 27020（TCP）".
std::string port_label(PortFinding::Port port, unsigned number);

// The holder as the user is told: "ShooterGame.exe（PID 1234）"; for a program
// whose name could not be read "PID 1234 的程序（无法读取程序名称：<reason>）";
// the system's own process "Windows 系统（PID 4）".
std::string holder_text(const PortFinding& f);

// One line of what was found, for the log and the help: "游戏端口 7777（UDP）
// 未被占用", "……已被另一个程序占用：x.exe（PID 1234）", "……已被占用，但系统没有
// 说明是哪个程序（PID 0）", "……正由本安装的服务器使用（PID 1234）", "无法检查……
// 是否被占用：<reason>".
std::string finding_text(const PortFinding& f);

// The start's refusal for a port held by another program: the finding, then
// what to do.
std::string port_taken_refusal(const PortFinding& f);

// The log line for a holder the system does not name: the start goes ahead.
std::string unnamed_holder_note(const PortFinding& f);

}  // namespace server
