// "登录 Windows 时启动本工具": the value Quorvane under
// HKCU\Software\Microsoft\Windows\CurrentVersion\Run, holding this copy's
// path in double quotes. A value there that starts another copy of the tool
// is that copy's, and is replaced only when the user says so.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/log.h"

namespace settings {

inline constexpr std::string_view RUN_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::string_view RUN_VALUE_NAME = "Quorvane";

// "\"D:\\Q\\quorvane.exe\"".
std::string run_value_for(std::string_view exe);
// The program a Run value starts: up to its closing quote when it begins with
// one, else up to the first ".exe" before a blank or the end, else up to the
// first blank.
std::string program_of_run_value(std::string_view value);
// The same path, letter case and the kind of slash aside.
bool same_path_text(std::string_view a, std::string_view b);

enum class RunAtLogin { off, this_copy, other_copy };

#ifdef _WIN32
struct RunAtLoginParts {
    std::string exe;  // this copy; empty: the running executable
    std::string value_name = std::string(RUN_VALUE_NAME);  // tests use one of their own
    // The question before another copy's value is replaced; empty: a yes/no box.
    std::function<bool(const std::string& title, const std::string& text)> ask;
    core::Log log;
};

struct RunAtLoginState {
    RunAtLogin state = RunAtLogin::off;
    std::string program;  // what the value starts (another copy: which)
};

// What the box shows: whether this copy starts at login, or another does.
// A value that cannot be read counts as off, said in the log.
RunAtLoginState run_at_login_state(const RunAtLoginParts& parts);

// The box checked or unchecked. Checked: this copy's value is written; one of
// another copy only after `ask` says yes. Unchecked: only this copy's value
// is removed. Returns what the box shows afterwards: whether this copy
// starts at login. A failure is logged and shown.
bool set_run_at_login(const RunAtLoginParts& parts, bool on);
#endif

}  // namespace settings
