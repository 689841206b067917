/*
 * Carries out the firewall request: validates the settings, then looks for the rule, adds it and
 * looks again, all through netsh. Firewall::allow_game_port does the cheap checks at once and
 * copies what the work needs into a Job; run processes the Job on a background thread and returns
 * one outcome. The completion then clears the busy mark and reports. Results go through one finish
 * step, which logs, records and calls done.
 */
#include "server/firewall.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/background.h"
#include "platform/caught.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"

namespace server {

namespace {

constexpr unsigned long ERROR_CANCELLED_CODE = 1223;

std::string quoted(const std::string& name) { return "“" + name + "”"; }

// Small codes read best in decimal, as in 1. Larger ones, such as 0xC0000005, are Windows status
// values usually written as eight hex digits.
std::string exit_code_text(unsigned long code) {
    if (code < 0x10000) return platform::decimal(static_cast<long long>(code));
    const char* digits = "0123456789ABCDEF";
    std::string hex;
    for (int shift = 28; shift >= 0; shift -= 4) hex += digits[(code >> shift) & 0xF];
    return "0x" + hex;
}

// netsh's own words, on one line for the log.
std::string said(const platform::RunResult& r) {
    // Falls back to the error stream when the output is empty. Newlines become spaces and runs of
    // spaces shrink to one, so "a\n\n b" becomes "a b".
    std::string text = r.out.empty() ? r.err : r.out;
    std::string line;
    for (char c : text) {
        if (c == '\n') c = ' ';
        if (c == ' ' && (line.empty() || line.back() == ' ')) continue;
        line += c;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// Holds its own copies, so the background work never touches the Firewall object, which may be
// gone by then.
struct Job {
    std::string netsh;
    std::string name;
    std::string server_exe;
    std::string port;
    bool elevated = false;  // the tool runs with administrator rights already
    ElevatedRun run_elevated;
};

FirewallOutcome outcome(FirewallOutcome::Kind kind, std::string text) { return {kind, std::move(text)}; }

// show rule ends with 0 when a rule of that name exists, 1 when none
// matches; its text is in the system's language, so only the code counts.
platform::Result<bool> rule_exists(const Job& job) {
    auto shown = platform::run_to_completion(job.netsh, firewall_show_args(job.name), platform::OutputCodePage::oem);
    // Failing to run netsh is an error, not a "no": taking it for an absent rule would lead on to
    // adding one.
    if (shown.failed()) return shown.error();
    return shown.value().exit_code == 0;
}

FirewallOutcome run(const Job& job) {
    using Kind = FirewallOutcome::Kind;
    const std::string rule = "防火墙规则" + quoted(job.name);
    const auto before = rule_exists(job);
    if (before.failed()) return outcome(Kind::failed, "无法运行 netsh：" + before.error().text);
    // An existing rule of this name ends the work even if it covers another port or program, since
    // only the name is compared.
    if (before.value()) return outcome(Kind::already_there, rule + "已存在，未重复添加（只按名称查找）");
    const std::vector<std::string> args = firewall_add_args(job.name, job.server_exe, job.port);
    const std::string not_added = "未能添加" + rule + "：";
    if (job.elevated) {
        auto added = platform::run_to_completion(job.netsh, args, platform::OutputCodePage::oem);
        if (added.failed()) return outcome(Kind::failed, "无法运行 netsh：" + added.error().text);
        if (added.value().exit_code != 0)
            return outcome(Kind::refused, not_added + "netsh 退出代码 " + exit_code_text(added.value().exit_code) +
                                              "：" + said(added.value()));
    } else {
        const auto code = job.run_elevated ? job.run_elevated(job.netsh, args) : platform::run_elevated(job.netsh, args);
        if (code.failed()) {
            // Tested ahead of the general failure so that the user's refusal is reported as
            // declined, not as an error in running netsh.
            if (code.error().code == ERROR_CANCELLED_CODE)
                return outcome(Kind::declined, not_added + "管理员权限的确认被拒绝");
            return outcome(Kind::failed, "无法以管理员身份运行 netsh：" + code.error().text);
        }
        // An elevated program's output cannot be read: its exit code says it.
        if (code.value() != 0)
            return outcome(Kind::refused, not_added + "以管理员身份运行的 netsh 退出代码 " + exit_code_text(code.value()));
    }
    // Said to be done is not yet done: the rule must be there now.
    const auto after = rule_exists(job);
    if (after.failed()) return outcome(Kind::failed, "已运行 netsh，但无法确认" + rule + "是否已添加：" + after.error().text);
    if (!after.value()) return outcome(Kind::failed, "netsh 报告成功，但随后找不到" + rule + "，未能添加");
    return outcome(Kind::added, "已添加" + rule + "：允许服务器程序接收 UDP 端口 " + job.port +
                                    " 的入站连接（RCON 端口不放行）");
}

}  // namespace

// Only a reference to paths is kept, so it must outlive this object.
Firewall::Firewall(const core::AppPaths& paths, core::Log log, ElevatedRun run_elevated)
    : paths_(paths), log_(std::move(log)), run_elevated_(std::move(run_elevated)) {}

void Firewall::allow_game_port(const core::LauncherConfig& config, std::function<void(const FirewallOutcome&)> done) {
    auto finish = [this, done](const FirewallOutcome& o, bool record) {
        log_(o.text);
        // Recorded before done runs, so done can already read last_outcome. The busy answer is not
        // recorded, as no operation ran for it.
        if (record) last_ = o;
        if (done) done(o);
    };
    if (busy_) {
        finish({FirewallOutcome::Kind::busy, "正在添加防火墙规则，请稍候"}, false);
        return;
    }
    if (const auto refusal = firewall_refusal(config)) {
        finish({FirewallOutcome::Kind::invalid, *refusal}, true);
        return;
    }
    if (!platform::path_exists(paths_.server_exe)) {
        finish({FirewallOutcome::Kind::invalid,
                "无法添加防火墙规则：未找到服务器程序：" + paths_.server_exe + "\n请先点击“下载/更新”下载服务器。"},
               true);
        return;
    }
    // The system folder's netsh, never one that a search by name would find
    // in the tool's folder: it runs with administrator rights.
    Job job{platform::system_program("netsh.exe"), firewall_rule_name(config.session_name), paths_.server_exe,
            config.port, platform::is_elevated(), run_elevated_};
    // Set before the work starts and cleared in the completion, so a second press in between gets
    // the busy outcome.
    busy_ = true;
    platform::run_in_background<FirewallOutcome>(
        [job] { return platform::Result<FirewallOutcome>(run(job)); },
        [this, life = std::weak_ptr<int>(life_), finish](platform::Result<FirewallOutcome> r) {
            // Must come before any use of this, including the one captured in finish: life_ dies
            // with the Firewall, and then the result is dropped without a log line.
            if (life.expired()) return;
            // Cleared before finish, so done may start another operation and an exception thrown
            // there cannot leave the object busy for good.
            busy_ = false;
            try {
                finish(r.ok() ? r.value()
                              : FirewallOutcome{FirewallOutcome::Kind::failed, "添加防火墙规则时出错：" + r.error().text},
                       true);
            } catch (...) {
                platform::log_caught("添加防火墙规则");
            }
        });
}

}  // namespace server
