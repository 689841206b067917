/*
 * Shows and changes the per-user registry value that starts a program at login. Both entry points
 * first read the value and sort it into absent, this copy's or another copy's, because that
 * decides what may be written or removed. The bool from set_run_at_login is the state of the box,
 * not success: a completed removal returns false.
 */
#include "settings/run_at_login.h"

#include "platform/dialogs.h"
#include "platform/process.h"
#include "platform/registry.h"

namespace settings {
namespace {

constexpr const char* TITLE = "登录 Windows 时启动本工具";

std::string this_exe(const RunAtLoginParts& parts) {
    return parts.exe.empty() ? platform::executable_path() : parts.exe;
}

// An 8.3 name or another spelling of this copy's path is still this copy.
bool is_this_copy(const std::string& program, const std::string& exe) {
    // The text comparison comes first, so the files themselves are consulted only when it fails.
    return same_path_text(program, exe) || platform::same_file(program, exe);
}

// For failures after the user changed the box. run_at_login_state only logs its own, without a
// window.
void report(const RunAtLoginParts& parts, const std::string& text) {
    parts.log(text);
    platform::show_error("错误", text);
}

}  // namespace

RunAtLoginState run_at_login_state(const RunAtLoginParts& parts) {
    const auto value = platform::read_user_text(RUN_KEY, parts.value_name);
    if (value.failed()) {
        parts.log("无法读取登录 Windows 时启动的设置：" + value.error().text);
        return {};
    }
    // The result tells whether the read worked; the optional inside it tells whether the value
    // exists.
    if (!value.value()) return {};
    const std::string program = program_of_run_value(*value.value());
    return {is_this_copy(program, this_exe(parts)) ? RunAtLogin::this_copy : RunAtLogin::other_copy, program};
}

bool set_run_at_login(const RunAtLoginParts& parts, bool on) {
    const std::string exe = this_exe(parts);
    const auto value = platform::read_user_text(RUN_KEY, parts.value_name);
    if (value.failed()) {
        report(parts, "无法读取登录 Windows 时启动的设置：" + value.error().text);
        return false;
    }
    const std::optional<std::string>& now = value.value();
    const std::string program = now ? program_of_run_value(*now) : std::string();
    // False for an absent value too, so the branches below test now as well before they speak of
    // another copy.
    const bool ours = now && is_this_copy(program, exe);
    if (!on) {
        if (!now) return false;
        if (!ours) {
            // Another copy's: not this box's to remove.
            parts.log("登录 Windows 时启动的是另一份本工具（" + program + "），未改动");
            return false;
        }
        if (const auto gone = platform::delete_user_value(RUN_KEY, parts.value_name); gone.failed()) {
            report(parts, "取消登录 Windows 时启动本工具失败：" + gone.error().text);
            // The value could not be removed, so the box stays checked.
            return true;
        }
        parts.log("已取消登录 Windows 时启动本工具");
        return false;
    }
    const std::string wanted = run_value_for(exe);
    // Only identical text skips the write. A value of this copy in another form, such as unquoted
    // or with arguments, is rewritten below without a question.
    if (now && *now == wanted) return true;
    if (now && !ours) {
        const std::string question = "登录 Windows 时将启动另一份本工具：\n" + program + "\n\n改为启动这一份吗？\n" + exe;
        const bool yes = parts.ask ? parts.ask(TITLE, question) : platform::ask_yes_no(TITLE, question);
        if (!yes) {
            parts.log("登录 Windows 时仍启动另一份本工具：" + program);
            return false;
        }
    }
    if (const auto written = platform::write_user_text(RUN_KEY, parts.value_name, wanted); written.failed()) {
        report(parts, "设置登录 Windows 时启动本工具失败：" + written.error().text);
        return false;
    }
    parts.log("已设置登录 Windows 时启动本工具：" + wanted);
    return true;
}

}  // namespace settings
