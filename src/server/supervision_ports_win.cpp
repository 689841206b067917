// "启动" while another program holds the game port or the RCON port.
#include "server/supervision.h"

#include <charconv>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/process_image.h"
#include "platform/tcp_listeners.h"
#include "platform/udp_sockets.h"

namespace server {

namespace {

unsigned port_number(const std::string& text) {
    unsigned port = 0;
    std::from_chars(text.data(), text.data() + text.size(), port);
    return port;
}

std::string file_name(const std::string& path) {
    const auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The first owner that counts. The socket of a program that has just ended
// may linger a moment (under Wine with PID 0, seen in about half the runs
// right after the end): after a server of ours, PID 0 is taken for that one.
PortFinding find_holder(PortFinding f, const platform::Result<std::vector<unsigned long>>& owners,
                        std::optional<unsigned long> ended_server, const std::string& server_exe) {
    if (owners.failed()) {
        f.state = PortFinding::State::unknown;
        f.error = owners.error().text;
        return f;
    }
    for (const unsigned long pid : owners.value()) {
        if (ended_server && pid == *ended_server) continue;
        if (pid == 0) {
            if (!ended_server) f.state = PortFinding::State::unnamed;
            continue;
        }
        f.pid = pid;
        const auto image = platform::process_image_path(pid);
        if (image.failed()) {
            f.error = image.error().text;
        } else {
            f.program = file_name(image.value());
            f.error.clear();
            if (platform::same_file(image.value(), server_exe)) {
                f.state = PortFinding::State::ours;
                return f;
            }
        }
        f.state = PortFinding::State::held;
        return f;
    }
    return f;
}

}  // namespace

bool Supervisor::ports_taken(Who who, const core::LauncherConfig& config) {
    std::optional<unsigned long> ended;
    if (process_handle_) ended = process_handle_->id();
    std::vector<PortFinding> found;
    const unsigned game = port_number(config.port);
    found.push_back(find_holder({PortFinding::Port::game, game},
                                platform::udp_port_owners(static_cast<unsigned short>(game)), ended,
                                paths_.server_exe));
    // Without an admin password the server opens no console.
    if (!config.admin_password.empty()) {
        const unsigned rcon = port_number(config.rcon_port);
        const auto listener = platform::loopback_listener_pid(static_cast<unsigned short>(rcon));
        platform::Result<std::vector<unsigned long>> owners =
            listener.failed() ? platform::Result<std::vector<unsigned long>>(listener.error())
                              : std::vector<unsigned long>();
        if (listener.ok() && listener.value()) owners.value().push_back(*listener.value());
        found.push_back(find_holder({PortFinding::Port::rcon, rcon}, owners, ended, paths_.server_exe));
    }
    last_port_check_ = found;
    for (const PortFinding& f : found) {
        switch (f.state) {
            case PortFinding::State::free: break;
            case PortFinding::State::unknown: parts_.log(finding_text(f)); break;
            case PortFinding::State::unnamed: parts_.log(unnamed_holder_note(f)); break;
            case PortFinding::State::ours:
                // Started by someone else since start() looked: the take-over,
                // as for one found then.
                if (auto other = platform::find_process_by_path(paths_.server_exe)) {
                    take_over(std::move(*other));
                    tell(who, platform::DialogKind::warning, "警告", "服务器已在运行中！", who == Who::unattended);
                    return true;
                }
                break;
            case PortFinding::State::held:
                tell(who, platform::DialogKind::error, "错误", port_taken_refusal(f));
                return true;
        }
    }
    return false;
}

}  // namespace server
