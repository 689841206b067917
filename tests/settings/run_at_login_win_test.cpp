/*
 * Runs the login setting against the current user's registry and checks the outcome with direct
 * system calls, so a fault shared by the tool's reader and writer can't hide. The fixture supplies
 * the program path, value name, question and log through parts(), and collects what was asked and
 * logged. Those lists grow over a whole test, so the expected counts depend on the order of the
 * calls. The last tests also check the registry wrapper itself.
 */
#include "settings/run_at_login.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../helpers/test_support.h"
#include "platform/registry.h"

namespace {

using namespace quorvane_test;
using settings::RunAtLogin;

// The real Run key of this prefix's user, under a value name of the test's
// own that is removed at the end.
class RunAtLoginWin : public ::testing::Test {
protected:
    // Runs after a failed assertion too, so no test value stays behind to start a program at the
    // next login. If the value is already gone, the ignored result does no harm.
    void TearDown() override { RegDeleteKeyValueW(HKEY_CURRENT_USER, RUN_KEY, w(name).c_str()); }

    // The value as the system holds it, read without the tool's own reader.
    std::optional<std::string> value() const {
        wchar_t buf[2048];
        // The size is in bytes, not characters, as the registry call expects. A value that does
        // not fit the buffer makes the call fail and reads as nullopt, just like an absent one.
        DWORD size = sizeof buf;
        DWORD type = 0;
        // Accepts any type so that a value written with the wrong type is reported by the check
        // below instead of looking absent.
        if (RegGetValueW(HKEY_CURRENT_USER, RUN_KEY, w(name).c_str(), RRF_RT_ANY, &type, buf, &size) != ERROR_SUCCESS)
            return std::nullopt;
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
        return u(std::wstring(buf));
    }
    // ASSERT_EQ needs a void function and leaves only this helper when it fails; the calling test
    // goes on.
    void put(const std::string& text) {
        const std::wstring v = w(text);
        // The + 1 stores the terminator with the text, and the size is again in bytes.
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, RUN_KEY, w(name).c_str(), REG_SZ, v.c_str(),
                                  static_cast<DWORD>((v.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }
    // Built anew for each call, but the callbacks hold this, so every copy shares the fixture's
    // answer, questions and log. The parts must not outlive the fixture.
    settings::RunAtLoginParts parts() {
        settings::RunAtLoginParts p;
        p.exe = exe;
        p.value_name = name;
        // Answers at once with the preset reply instead of showing a dialog. Title and text are
        // joined so that one comparison covers both.
        p.ask = [this](const std::string& title, const std::string& text) {
            questions.push_back(title + "：" + text);
            return answer;
        };
        p.log = core::Log([this](std::string_view line) { log.emplace_back(line); });
        return p;
    }

    static constexpr const wchar_t* RUN_KEY = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    TempDir dir;
    // Uses dir, so it must stay declared after it: members are initialised in declaration order.
    std::string exe = dir / "quorvane.exe";
    // The process id keeps test processes running at the same time from touching each other's
    // value.
    std::string name = "Quorvane-test-" + std::to_string(GetCurrentProcessId());
    std::vector<std::string> questions;
    std::vector<std::string> log;
    bool answer = false;
};

TEST_F(RunAtLoginWin, CheckedWritesThisCopysQuotedPathAndUncheckedRemovesIt) {
    EXPECT_EQ(settings::run_at_login_state(parts()).state, RunAtLogin::off);
    // The result tells whether this copy starts at login after the call, not whether the call
    // worked. That is why a successful removal below returns false.
    EXPECT_TRUE(settings::set_run_at_login(parts(), true));
    EXPECT_EQ(value(), "\"" + exe + "\"");
    EXPECT_EQ(settings::run_at_login_state(parts()).state, RunAtLogin::this_copy);
    EXPECT_TRUE(settings::set_run_at_login(parts(), true)) << "checked again: as it was";
    // One line after two calls: checking again changes nothing and logs nothing.
    EXPECT_EQ(log, std::vector<std::string>{"已设置登录 Windows 时启动本工具：\"" + exe + "\""});

    EXPECT_FALSE(settings::set_run_at_login(parts(), false));
    EXPECT_EQ(value(), std::nullopt);
    EXPECT_EQ(settings::run_at_login_state(parts()).state, RunAtLogin::off);
    EXPECT_FALSE(settings::set_run_at_login(parts(), false)) << "unchecked again: nothing to remove";
    EXPECT_EQ(log.back(), "已取消登录 Windows 时启动本工具");
    // The second removal added no line either: one for setting, one for removing.
    EXPECT_EQ(log.size(), 2u);
    EXPECT_TRUE(questions.empty());
}

TEST_F(RunAtLoginWin, AnotherCopysValueIsShownAndReplacedOnlyAfterTheQuestion) {
    const std::string other = "D:\\另一份 工具\\quorvane.exe";
    // The argument after the closing quote must survive a refusal, yet must not show up in the
    // program path reported below.
    put("\"" + other + "\" --tray");
    const auto state = settings::run_at_login_state(parts());
    EXPECT_EQ(state.state, RunAtLogin::other_copy);
    EXPECT_EQ(state.program, other);

    answer = false;
    EXPECT_FALSE(settings::set_run_at_login(parts(), true));
    EXPECT_EQ(value(), "\"" + other + "\" --tray") << "kept after no";
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "登录 Windows 时启动本工具：登录 Windows 时将启动另一份本工具：\n" + other +
                                "\n\n改为启动这一份吗？\n" + exe);

    answer = true;
    EXPECT_TRUE(settings::set_run_at_login(parts(), true));
    // After a yes the whole value is replaced, including the other copy's --tray.
    EXPECT_EQ(value(), "\"" + exe + "\"");
    EXPECT_EQ(questions.size(), 2u);
}

TEST_F(RunAtLoginWin, UncheckedLeavesAnotherCopysValue) {
    const std::string other = "\"D:\\另一份 工具\\quorvane.exe\"";
    put(other);
    EXPECT_FALSE(settings::set_run_at_login(parts(), false));
    EXPECT_EQ(value(), other);
    EXPECT_TRUE(questions.empty());
    // Unchecking takes away only this copy's value. Another copy's stays without a question, and
    // the log says why nothing changed.
    EXPECT_EQ(log, std::vector<std::string>{"登录 Windows 时启动的是另一份本工具（D:\\另一份 工具\\quorvane.exe），未改动"});
}

TEST_F(RunAtLoginWin, ThisCopyInAnotherSpellingIsThisCopy) {
    std::string shouted = exe;
    // Changes ASCII letters only, which is enough to make the spelling differ from exe.
    for (char& c : shouted)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    put(shouted);  // no quotes, another letter case
    EXPECT_EQ(settings::run_at_login_state(parts()).state, RunAtLogin::this_copy);
    EXPECT_TRUE(settings::set_run_at_login(parts(), true));
    EXPECT_EQ(value(), "\"" + exe + "\"") << "written in its own form, without a question";
    EXPECT_TRUE(questions.empty());
    // The odd spelling is put back because the call above rewrote it; removal must recognise it as
    // well.
    put(shouted);
    EXPECT_FALSE(settings::set_run_at_login(parts(), false));
    EXPECT_EQ(value(), std::nullopt);
}

TEST_F(RunAtLoginWin, TheRegistryWrapperReadsWritesAndDeletes) {
    const std::string key = "Software\\Quorvane-test-" + std::to_string(GetCurrentProcessId());
    // The fallback "x" tells failure from absence: a failed read would yield "x", while a missing
    // key is a successful read holding nullopt.
    EXPECT_EQ(platform::read_user_text(key, "v").value_or(std::string("x")), std::nullopt) << "no key";
    ASSERT_TRUE(platform::write_user_text(key, "v", "值 with blanks").ok());
    EXPECT_EQ(platform::read_user_text(key, "v").value_or(std::nullopt), std::optional<std::string>("值 with blanks"));
    EXPECT_TRUE(platform::delete_user_value(key, "v").ok());
    EXPECT_TRUE(platform::delete_user_value(key, "v").ok()) << "absent is fine";
    EXPECT_EQ(platform::read_user_text(key, "v").value_or(std::string("x")), std::nullopt);
    // A number under a text name must come back as an error, not as absent, or a caller could take
    // the name to be free.
    const DWORD number = 7;
    RegSetKeyValueW(HKEY_CURRENT_USER, w(key).c_str(), L"n", REG_DWORD, &number, sizeof number);
    const auto not_text = platform::read_user_text(key, "n");
    ASSERT_TRUE(not_text.failed());
    EXPECT_EQ(not_text.error().code, static_cast<unsigned long>(ERROR_UNSUPPORTED_TYPE));
    RegDeleteTreeW(HKEY_CURRENT_USER, w(key).c_str());
}

// Other programs write REG_SZ carelessly: without its terminator, or with
// more bytes after it than the text (a buffer's whole size). The system
// reads the text up to its first terminator; so does the tool.
TEST_F(RunAtLoginWin, AValueWrittenWithoutItsTerminatorOrWithBytesAfterItIsItsText) {
    const std::string quoted = "\"" + exe + "\"";
    struct Case {
        const char* what;
        std::string text;  // this copy's path, quoted or (with its blanks) not
        std::wstring after;
    };
    // Begins with the terminator that ends the real text, followed by leftovers of a longer value.
    // The NULs are added as counted strings because a plain literal would stop at the first one.
    const std::wstring old_copy = std::wstring(1, L'\0') + L"C:\\old\\quorvane.exe" + std::wstring(1, L'\0');
    const std::vector<Case> cases{
        {"no terminator", quoted, L""},
        {"bytes after the terminator", quoted, old_copy},
        {"unquoted, bytes after the terminator", exe, old_copy},
        {"unquoted, a buffer's whole size", exe, std::wstring(40, L'\0')},
    };
    for (const auto& c : cases) {
        const std::wstring data = w(c.text) + c.after;
        // The size is exactly that of data, without the + 1 used in put(), so the first case is
        // stored with no terminator at all.
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, RUN_KEY, w(name).c_str(), REG_SZ, data.data(),
                                  static_cast<DWORD>(data.size() * sizeof(wchar_t))),
                  ERROR_SUCCESS);
        const auto read = platform::read_user_text(u(RUN_KEY), name);
        ASSERT_TRUE(read.ok()) << c.what;
        EXPECT_EQ(read.value(), std::optional<std::string>(c.text)) << c.what;
        // Leftover bytes taken as part of the path would make this another copy, and the next call
        // would then ask a question.
        EXPECT_EQ(settings::run_at_login_state(parts()).state, RunAtLogin::this_copy) << c.what;
        EXPECT_TRUE(settings::set_run_at_login(parts(), true)) << c.what;
        EXPECT_TRUE(questions.empty()) << c.what << ": this copy's, no question";
    }
}

}  // namespace
