// The panel beside the form in the real main window, pressed and clicked
// through the controls' own messages: the firewall, the help for players, the
// two start-up options and the log folder.
#include "server_tab/reach_panel.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../helpers/test_support.h"
#include "app/app.h"
#include "core/day_log.h"
#include "core/paths.h"
#include "platform/dialogs.h"
#include "platform/event_loop.h"
#include "platform/files.h"
#include "platform/process.h"
#include "server/reach_help.h"
#include "settings/tool_options.h"

using namespace std::chrono_literals;

namespace {

using namespace quorvane_test;
using platform::DialogKind;

// The kind is compared along with the texts, so a warning shown where an error is due fails the
// test even if the words agree.
struct Dialog {
    DialogKind kind;
    std::string title, text;
    bool operator==(const Dialog&) const = default;
};

// Lets a failed comparison print the fields instead of raw bytes. It has to be in the same
// namespace as Dialog for GoogleTest to find it.
std::ostream& operator<<(std::ostream& os, const Dialog& d) {
    return os << "{" << static_cast<int>(d.kind) << ", " << d.title << ", " << d.text << "}";
}

// Windows starts the programs named by this key's values when the current user logs in.
constexpr const wchar_t* RUN_KEY = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class ReachPanel : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::create_directories(dir / "utils").ok());
        // The answer is looked up at the moment a box is raised, so a test can change yes between
        // two clicks. Boxes other than yes/no questions get true.
        old_handler_ = platform::set_dialog_handler([this](DialogKind kind, const std::string& t, const std::string& text) {
            dialogs.push_back({kind, t, text});
            return kind == DialogKind::yes_no ? yes : true;
        });
        // The process id in the name keeps the test away from a real login start of the tool and
        // from another test process running at the same time.
        seams.run_at_login_value = value_name;
        // Nothing is opened on the desktop. Whether the folder exists is noted at the moment of
        // the call, so a folder made only afterwards would be caught. Since the lambda holds this,
        // open_fails can be switched after the window is open.
        seams.open_folder = [this](const std::string& d) -> platform::Result<void> {
            opened.push_back(d);
            opened_existed.push_back(platform::path_exists(d));
            if (open_fails) return platform::system_error(ERROR_ACCESS_DENIED);
            return {};
        };
    }
    void TearDown() override {
        // The app goes first, while the elevation override, the Run value and the dialog handler
        // it may use are still in place. The result of the registry call is ignored, as a test
        // that wrote no value has nothing to delete.
        app_.reset();
        platform::set_elevated_for_test(std::nullopt);
        RegDeleteKeyValueW(HKEY_CURRENT_USER, RUN_KEY, w(value_name).c_str());
        platform::set_dialog_handler(old_handler_);
    }

    // The seams are handed over here, so a test that replaces one, such as firewall_elevated, must
    // do it before this call.
    server_tab::ReachPanel& open() {
        app_ = app::open_main_window(core::make_paths(dir.path()), seams);
        return app_->reach_panel();
    }
    static void click(const platform::Widget& w) { SendMessageW(w.hwnd(), BM_CLICK, 0, 0); }
    std::string log_text() { return app_->shell.log_box.text(); }

    // The Run value as the system holds it.
    std::optional<std::string> run_value() const {
        // The size goes in as bytes, not characters. A value of another type than REG_SZ, or one
        // too long for the buffer, makes the call fail and reads as no value. RegGetValueW sees to
        // the terminating null, so the buffer can be turned into a string directly.
        wchar_t buf[2048];
        DWORD size = sizeof buf;
        if (RegGetValueW(HKEY_CURRENT_USER, RUN_KEY, w(value_name).c_str(), RRF_RT_REG_SZ, nullptr, buf, &size) !=
            ERROR_SUCCESS)
            return std::nullopt;
        return u(std::wstring(buf));
    }
    void put_run_value(const std::string& text) {
        const std::wstring v = w(text);
        // REG_SZ data is counted in bytes and includes the terminating null, hence the added 1
        // before the multiplication.
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, RUN_KEY, w(value_name).c_str(), REG_SZ, v.c_str(),
                                  static_cast<DWORD>((v.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }

    TempDir dir;
    app::AppSeams seams;
    std::unique_ptr<app::App> app_;
    std::vector<Dialog> dialogs;
    bool yes = false;
    std::vector<std::string> opened;
    std::vector<bool> opened_existed;
    bool open_fails = false;
    const std::string value_name = "Quorvane-test-" + std::to_string(GetCurrentProcessId());

private:
    platform::DialogHandler old_handler_;
};

TEST_F(ReachPanel, TheControlsHaveTheirCaptionsAndComeAfterTheRestOfTheTab) {
    auto& p = open();
    EXPECT_EQ(window_text(p.firewall_btn->hwnd()), "放行防火墙(&F)");
    EXPECT_EQ(window_text(p.reach_help_btn->hwnd()), "玩家找不到服务器？(&H)");
    EXPECT_EQ(window_text(p.auto_start_check->hwnd()), "打开工具时自动启动服务器");
    EXPECT_EQ(window_text(p.run_at_login_check->hwnd()), "登录 Windows 时启动本工具");
    EXPECT_EQ(window_text(p.logs_btn->hwnd()), "打开日志文件夹(&L)");
    // Tab order is creation order: the panel after the hosting row, its
    // controls top to bottom.
    const HWND order[] = {p.firewall_btn->hwnd(), p.reach_help_btn->hwnd(), p.auto_start_check->hwnd(),
                          p.run_at_login_check->hwnd(), p.logs_btn->hwnd()};
    // Starts at 1 and compares each control with the one before it, so five controls give four
    // pairs. Each must be both the next tab stop and lower on the screen.
    for (std::size_t i = 1; i < std::size(order); ++i) {
        EXPECT_EQ(GetNextDlgTabItem(app_->shell.root.hwnd(), order[i - 1], FALSE), order[i]) << i;
        EXPECT_GT(window_rect(order[i]).top, window_rect(order[i - 1]).top) << i;
    }
    // Beside the fields, right of the game port's entry, and on the page.
    const HWND port = app_->server_tab().form().fields[1].entry->hwnd();
    EXPECT_GT(window_rect(p.firewall_btn->hwnd()).left, window_rect(port).right);
    // In line with the buttons beside the mods and the cluster folder.
    for (const HWND h : order)
        EXPECT_EQ(window_rect(h).left, window_rect(app_->server_tab().form().cert_btn->hwnd()).left) << window_text(h);
    const RECT page = window_rect(app_->shell.server_view.hwnd());
    for (const HWND h : order) EXPECT_LE(window_rect(h).right, page.right) << window_text(h);
}

TEST_F(ReachPanel, TheHelpShowsTheFactsAsTheyStandInADialogOfItsOwn) {
    auto& p = open();
    auto& form = app_->server_tab().form();
    // The values are only put into the entries and never saved by the test, so the help has to
    // pick them up from the form.
    SetWindowTextW(form.fields[0].entry->hwnd(), L"帮助 测试服");
    SetWindowTextW(form.fields[1].entry->hwnd(), L"7790");
    click(*p.reach_help_btn);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, DialogKind::text);
    EXPECT_EQ(dialogs[0].title, "玩家找不到服务器？");
    // Built after the click by the functions the app itself offers for these facts. Equality alone
    // would also hold if the typed values were missing on both sides, which is why the port and
    // the name are looked for separately below.
    const std::string expected =
        server::reach_help_text(server::current_reach_facts(app_->launch, app_->supervisor, app_->firewall));
    EXPECT_EQ(dialogs[0].text, expected);
    EXPECT_NE(dialogs[0].text.find("7790"), std::string::npos) << "the form's port as typed";
    EXPECT_NE(dialogs[0].text.find("帮助 测试服"), std::string::npos);
}

// The dialog itself, closed from inside its own modal loop once it is up.
TEST_F(ReachPanel, TheRealHelpDialogHoldsTheTextReadOnlyAndCloses) {
    open();
    // An empty handler lets the real dialog appear. TearDown puts back the one from before the
    // fixture.
    platform::set_dialog_handler({});
    // A timer procedure is a plain function pointer, so the lambda cannot capture and hands its
    // findings over through statics. These outlive the test and are cleared by hand so that a
    // repeated run does not see old results.
    static HWND seen_edit_style_ok = nullptr;
    static std::wstring seen_text, seen_button;
    seen_edit_style_ok = nullptr;
    seen_text.clear();
    seen_button.clear();
    // A timer without a window is served by whichever message loop runs on this thread, the
    // dialog's modal loop included. Ticks that come before the dialog is up return early and leave
    // the timer running for another try.
    SetTimer(nullptr, 0, 0, [](HWND, UINT, UINT_PTR id, DWORD) {
        HWND dlg = shown_dialog();
        if (!dlg) return;
        // Stopped as soon as the dialog is found, so that the inspection and the closing message
        // happen once.
        KillTimer(nullptr, id);
        for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            wchar_t cls[16] = {};
            GetClassNameW(c, cls, 16);
            const LONG style = GetWindowLongW(c, GWL_STYLE);
            if (std::wstring(cls) == L"Edit") {
                // The handle is stored only if the edit is read-only, multi-line and focused all
                // at once. If one of these is missing it stays null and the check after the dialog
                // fails.
                if ((style & ES_READONLY) && (style & ES_MULTILINE) && GetFocus() == c) seen_edit_style_ok = c;
                seen_text = w(window_text(c));
            } else if (std::wstring(cls) == L"Button") {
                seen_button = w(window_text(c));
            }
        }
        SendMessageW(dlg, WM_COMMAND, IDOK, 0);
    });
    // Does not return until the timer has closed the dialog, so the results can be read right
    // after it. The line break goes in as \n and must come out as \r\n, the form an edit control
    // needs to break a line.
    platform::show_text("标题", "第一行\n第二行");
    EXPECT_NE(seen_edit_style_ok, nullptr) << "a read-only multi-line edit with the focus";
    EXPECT_EQ(seen_text, L"第一行\r\n第二行");
    EXPECT_EQ(seen_button, L"关闭");
}

TEST_F(ReachPanel, TheFirewallOutcomeIsInTheLogAndInABoxAndASecondPressWaits) {
    SystemStandIn netsh("netsh.exe");
    if (!netsh.active()) GTEST_SKIP() << "stand-ins replace system programs only under Wine";
    TempDir records;
    ScopedEnv record_env("QUORVANE_RECORD_DIR", records.path());
    // Taken as elevated, whatever the test process really is, so the rule is added without asking
    // for administrator rights.
    platform::set_elevated_for_test(true);
    // The server program has to exist before the press, or the click ends at once with the error
    // that it was not found.
    ASSERT_TRUE(install_helper("ArkAscendedServer.exe", core::make_paths(dir.path()).server_exe));
    auto& p = open();
    const std::string name = app_->launch.session_name;
    const std::string added = "已添加防火墙规则“Quorvane " + name + "”：允许服务器程序接收 UDP 端口 " +
                              app_->launch.port + " 的入站连接（RCON 端口不放行）";
    click(*p.firewall_btn);
    // Sent before any message is pumped, so the first press is still under way. This one is
    // answered at once with the request to wait, which is why that box comes first and the outcome
    // second.
    click(*p.firewall_btn);
    ASSERT_TRUE(platform::pump_until([&] { return dialogs.size() == 2; }, 60s)) << log_text();
    EXPECT_EQ(dialogs[0], (Dialog{DialogKind::info, "放行防火墙", "正在添加防火墙规则，请稍候"}));
    EXPECT_EQ(dialogs[1], (Dialog{DialogKind::info, "放行防火墙", added}));
    const std::string text = log_text();
    EXPECT_NE(text.find("正在添加防火墙规则，请稍候\n"), std::string::npos) << text;
    EXPECT_NE(text.find(added + "\n"), std::string::npos) << text;
    // The help then names what it found.
    dialogs.clear();
    click(*p.reach_help_btn);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].text,
              server::reach_help_text(server::current_reach_facts(app_->launch, app_->supervisor, app_->firewall)));
    // The outcome is optional, so it is asserted to exist before the next line dereferences it.
    ASSERT_TRUE(app_->firewall.last_outcome());
    EXPECT_EQ(app_->firewall.last_outcome()->text, added);
}

TEST_F(ReachPanel, AFirewallPressThatCannotGoAheadSaysWhyInABox) {
    SystemStandIn netsh("netsh.exe");
    if (!netsh.active()) GTEST_SKIP() << "stand-ins replace system programs only under Wine";
    TempDir records;
    ScopedEnv record_env("QUORVANE_RECORD_DIR", records.path());
    // Takes the place of the elevated run and fails it straight away, so no prompt appears. The
    // last check below shows the error being reported as a refused confirmation.
    seams.firewall_elevated = [](const std::string&, const std::vector<std::string>&) {
        return platform::Result<unsigned long>(platform::system_error(1223));
    };
    // Without elevation the rule has to go through the replaced function above.
    platform::set_elevated_for_test(false);
    auto& p = open();
    const std::string exe = core::make_paths(dir.path()).server_exe;
    // No server program yet: said at once.
    click(*p.firewall_btn);
    // Nothing has been pumped yet, so the box must have come from within the click itself.
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0], (Dialog{DialogKind::error, "放行防火墙",
                                  "无法添加防火墙规则：未找到服务器程序：" + exe + "\n请先点击“下载/更新”下载服务器。"}));
    EXPECT_NE(log_text().find("无法添加防火墙规则：未找到服务器程序："), std::string::npos);
    // The prompt declined: a warning, nothing added.
    ASSERT_TRUE(install_helper("ArkAscendedServer.exe", exe));
    // The same window is used without being opened again, so the press has to look for the server
    // program each time.
    click(*p.firewall_btn);
    ASSERT_TRUE(platform::pump_until([&] { return dialogs.size() == 2; }, 60s)) << log_text();
    EXPECT_EQ(dialogs[1], (Dialog{DialogKind::warning, "放行防火墙",
                                  "未能添加防火墙规则“Quorvane " + app_->launch.session_name + "”：管理员权限的确认被拒绝"}));
}

TEST_F(ReachPanel, AutoStartIsSavedWithTheToolsOptions) {
    auto& p = open();
    EXPECT_FALSE(p.auto_start_check->checked()) << "off by default";
    click(*p.auto_start_check);
    EXPECT_TRUE(p.auto_start_check->checked());
    // The click has to reach three places: the check box, the options held by the running app and,
    // below, the file on disk.
    EXPECT_TRUE(app_->options.auto_start_server);
    const auto paths = core::make_paths(dir.path());
    auto bytes = platform::read_file(settings::tool_options_file(paths));
    ASSERT_TRUE(bytes.ok());
    EXPECT_TRUE(settings::parse_tool_options(bytes.value()).auto_start_server);
    EXPECT_FALSE(settings::parse_tool_options(bytes.value()).auto_restart_on_crash) << "the other option kept";

    // The first window is closed before the second opens, so the box can only be set from the
    // file. From here p dangles, and the panel is fetched from the new app.
    app_.reset();
    EXPECT_TRUE(open().auto_start_check->checked()) << "a later run shows it";
    click(*app_->reach_panel().auto_start_check);
    bytes = platform::read_file(settings::tool_options_file(paths));
    ASSERT_TRUE(bytes.ok());
    EXPECT_FALSE(settings::parse_tool_options(bytes.value()).auto_start_server);
}

TEST_F(ReachPanel, LoginStartWritesAndRemovesThisCopysRunValue) {
    auto& p = open();
    EXPECT_FALSE(p.run_at_login_check->checked());
    click(*p.run_at_login_check);
    EXPECT_TRUE(p.run_at_login_check->checked());
    // The path is stored in quotes, so one with spaces still counts as a single program name when
    // Windows runs it.
    const std::string ours = "\"" + platform::executable_path() + "\"";
    EXPECT_EQ(run_value(), ours);
    EXPECT_NE(log_text().find("已设置登录 Windows 时启动本工具：" + ours), std::string::npos);

    app_.reset();
    EXPECT_TRUE(open().run_at_login_check->checked()) << "shown at start-up as the Run key holds it";
    click(*app_->reach_panel().run_at_login_check);
    EXPECT_FALSE(app_->reach_panel().run_at_login_check->checked());
    // Unchecking removes the value altogether; an empty string left behind would not equal
    // nullopt.
    EXPECT_EQ(run_value(), std::nullopt);
    EXPECT_NE(log_text().find("已取消登录 Windows 时启动本工具"), std::string::npos);
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(ReachPanel, AnotherCopysLoginStartIsReplacedOnlyAfterAYes) {
    const std::string other = "\"D:\\另一份 工具\\quorvane.exe\"";
    // Written before the window opens, because the box takes its first state from the registry at
    // start-up.
    put_run_value(other);
    auto& p = open();
    EXPECT_FALSE(p.run_at_login_check->checked()) << "another copy starts, not this one";
    // With a no, the box must fall back to unchecked and the other copy's value must stay
    // untouched.
    yes = false;
    click(*p.run_at_login_check);
    EXPECT_FALSE(p.run_at_login_check->checked());
    EXPECT_EQ(run_value(), other);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, DialogKind::yes_no);
    EXPECT_EQ(dialogs[0].title, "登录 Windows 时启动本工具");
    yes = true;
    // The same click with a yes overwrites the value under the same name, so the other copy's path
    // is gone afterwards.
    click(*p.run_at_login_check);
    EXPECT_TRUE(p.run_at_login_check->checked());
    EXPECT_EQ(run_value(), "\"" + platform::executable_path() + "\"");
    // Unchecked, another copy's value would stay; this copy's goes.
    click(*p.run_at_login_check);
    EXPECT_EQ(run_value(), std::nullopt);
}

TEST_F(ReachPanel, ALoginStartThatCannotBeReadUnchecksAndSaysWhy) {
    const DWORD number = 7;
    // A number where text is expected: RegGetValueW refuses it with ERROR_UNSUPPORTED_TYPE, the
    // error the box must name.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, RUN_KEY, w(value_name).c_str(), REG_DWORD, &number, sizeof number),
              ERROR_SUCCESS);
    auto& p = open();
    EXPECT_FALSE(p.run_at_login_check->checked());
    click(*p.run_at_login_check);
    EXPECT_FALSE(p.run_at_login_check->checked()) << "back to the truth";
    // One box in all, so opening the window raised none even though the value was already
    // unreadable then.
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, DialogKind::error);
    EXPECT_EQ(dialogs[0].text, "无法读取登录 Windows 时启动的设置：" + platform::error_text(ERROR_UNSUPPORTED_TYPE));
    EXPECT_NE(log_text().find(dialogs[0].text), std::string::npos);
}

TEST_F(ReachPanel, TheLogFolderIsMadeWhenMissingAndOpened) {
    auto& p = open();
    const std::string logs = core::day_log_dir(core::make_paths(dir.path()));
    // Removed after the window is open, so that it is the click that has to make the folder again.
    remove_tree(w(logs));
    ASSERT_FALSE(platform::path_exists(logs));
    click(*p.logs_btn);
    EXPECT_EQ(opened, std::vector<std::string>{logs});
    // The folder was already there when the opener was called, so it is made first and opened
    // second.
    EXPECT_EQ(opened_existed, std::vector<bool>{true});
    EXPECT_TRUE(dialogs.empty());

    // Takes effect in the running app, because the seam reads the flag at each call.
    open_fails = true;
    click(*p.logs_btn);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0], (Dialog{DialogKind::error, "错误",
                                  "无法打开日志文件夹：" + platform::error_text(ERROR_ACCESS_DENIED) + "\n" + logs}));
}

}  // namespace
