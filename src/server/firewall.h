// "放行防火墙": one inbound rule of Windows' firewall that lets the players'
// packets reach the server program on the game port (UDP), named
// "Quorvane <session name>", added through the system folder's netsh with
// administrator rights. The RCON port is never opened: its console is for
// this PC only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/launcher_config.h"
#include "core/log.h"
#include "core/paths.h"
#include "platform/result.h"

namespace server {

struct FirewallOutcome {
    enum class Kind {
        added,
        already_there,
        refused,   // netsh ran and failed (access denied, its exit code)
        declined,  // the elevation prompt was declined
        failed,    // netsh could not be run, or the rule is not there after all
        invalid,   // the settings cannot make a rule (the name, the port, no program)
        busy       // another press is still at work
    };
    Kind kind = Kind::failed;
    std::string text;  // the log line, in the user's words
};

// The rule's name for the session: "Quorvane <session name>".
std::string firewall_rule_name(const std::string& session_name);

// Why these settings give no rule, in the user's words; none when they do. A
// session name that is empty or blank, or holds a double quote or a control
// character (netsh takes neither in a name); a game port that is no whole
// number from 1 to 65535.
std::optional<std::string> firewall_refusal(const core::LauncherConfig& config);

// netsh's arguments, argv[0] included, one argument each as netsh reads its
// command line (name=Quorvane My Server is one argument).
std::vector<std::string> firewall_show_args(const std::string& rule_name);
std::vector<std::string> firewall_add_args(const std::string& rule_name, const std::string& server_exe,
                                           const std::string& game_port);

// How a program is started with administrator rights; gives its exit code,
// and fails with ERROR_CANCELLED (1223) when the prompt is declined.
using ElevatedRun =
    std::function<platform::Result<unsigned long>(const std::string& program, const std::vector<std::string>& args)>;

// One firewall operation at a time.
class Firewall {
public:
    // run_elevated: empty for the system's elevation prompt; tests pass one
    // that declines it, which no prompt of Wine's can.
    Firewall(const core::AppPaths& paths, core::Log log, ElevatedRun run_elevated = {});
    Firewall(const Firewall&) = delete;
    Firewall& operator=(const Firewall&) = delete;

    // Handler of "放行防火墙" for these settings: checks for the rule by name
    // (netsh advfirewall firewall show rule), adds it when it is not there
    // (through the elevation prompt unless the tool runs elevated) and
    // checks that it is there now. netsh and the prompt run off the
    // interface thread; the log line and done come on it, once.
    void allow_game_port(const core::LauncherConfig& config, std::function<void(const FirewallOutcome&)> done = {});

    // What the last operation that ran found; none before the first.
    const std::optional<FirewallOutcome>& last_outcome() const { return last_; }

private:
    const core::AppPaths& paths_;
    core::Log log_;
    ElevatedRun run_elevated_;
    bool busy_ = false;
    std::optional<FirewallOutcome> last_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace server
