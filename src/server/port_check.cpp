/*
 * Words a port finding as the Chinese texts for the user and the log; it looks at no port itself.
 * finding_text takes the port from port_label and the holder from holder_text, and the refusal and
 * the note are built around finding_text.
 */
#include "server/port_check.h"

#include "platform/text.h"

namespace server {

namespace {

std::string pid_text(unsigned long pid) { return "PID " + platform::decimal(static_cast<long long>(pid)); }

}  // namespace

std::string port_label(PortFinding::Port port, unsigned number) {
    const std::string n = platform::decimal(static_cast<long long>(number));
    return port == PortFinding::Port::game ? "游戏端口 " + n + "（UDP）" : "RCON 端口 " + n + "（TCP）";
}

std::string holder_text(const PortFinding& f) {
    if (!f.program.empty()) return f.program + "（" + pid_text(f.pid) + "）";
    // The system process holds ports for Windows' own services; it never
    // lets its name be read.
    if (f.pid == 4) return "Windows 系统（" + pid_text(f.pid) + "）";
    return pid_text(f.pid) + " 的程序（无法读取程序名称" + (f.error.empty() ? "" : "：" + f.error) + "）";
}

std::string finding_text(const PortFinding& f) {
    const std::string label = port_label(f.port, f.number);
    // There is no default case, so a compiler can warn about a state left out; held leaves the
    // switch for the return below.
    switch (f.state) {
        case PortFinding::State::free: return label + "未被占用";
        case PortFinding::State::unknown: return "无法检查" + label + "是否被占用：" + f.error;
        case PortFinding::State::unnamed: return label + "已被占用，但系统没有说明是哪个程序（PID 0）";
        case PortFinding::State::ours: return label + "正由本安装的服务器使用（" + pid_text(f.pid) + "）";
        case PortFinding::State::held: break;
    }
    return label + "已被另一个程序占用：" + holder_text(f);
}

// Meant for State::held: the state is not checked here, and the advice to close the program fits
// no other.
std::string port_taken_refusal(const PortFinding& f) {
    return "无法启动服务器：" + finding_text(f) + "。\n请关闭该程序，或在表单中换一个" +
           (f.port == PortFinding::Port::game ? "游戏端口" : " RCON 端口") + "。";
}

std::string unnamed_holder_note(const PortFinding& f) {
    return finding_text(f) + "；仍然启动。服务器若无法使用该端口，请找到并关闭占用它的程序，或换一个端口。";
}

}  // namespace server
