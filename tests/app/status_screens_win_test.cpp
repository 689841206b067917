// What the host sees while the stand-in server starts and once players can
// join, and the help for players who cannot find the server, in the real
// windows. With QUORVANE_SCREENS_DIR set, each is also saved there as a BMP
// (scripts/reach-screenshots.sh makes the PNGs of docs/ from them).
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "../helpers/app_window.h"
#include "../helpers/port_holder_client.h"
#include "../helpers/screenshot.h"
#include "../helpers/stand_in_log.h"
#include "../helpers/test_support.h"
#include "app/app.h"
#include "core/paths.h"
#include "platform/dialogs.h"
#include "platform/event_loop.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "server/reach_help.h"
#include "settings/config_file.h"

using namespace std::chrono_literals;

namespace {

using namespace quorvane_test;

class StatusScreens : public ::testing::Test {
protected:
    void SetUp() override {
        CreateDirectoryW(w(dir / "utils").c_str(), nullptr);
        paths = core::make_paths(dir.path());
        core::LauncherConfig config = core::DEFAULT_CONFIG;
        config.session_name = "我的方舟服务器";
        config.admin_password = "管理pw";
        // Picked at run time, because a fixed port could already be in use on the machine.
        config.rcon_port = platform::decimal(static_cast<long long>(free_loopback_port()));
        ASSERT_TRUE(platform::write_file_atomic(paths.CONFIG_FILE, settings::config_file_text(config)).ok());
        ASSERT_TRUE(install_helper("ArkAscendedServer.exe", paths.server_exe));
        // The previous handler is kept so that TearDown can restore it, even after a test has
        // installed an empty one.
        old_handler_ = platform::set_dialog_handler([this](platform::DialogKind, const std::string& t,
                                                           const std::string& text) {
            dialogs.push_back(t + "：" + text);
            return true;
        });
        seams.times.status_ms = 100;
        // The process id keeps test programs running side by side from sharing one value name.
        seams.run_at_login_value = "Quorvane-test-" + std::to_string(GetCurrentProcessId());
    }
    void TearDown() override {
        close_app_ending_servers(app_, records.path());
        platform::set_dialog_handler(old_handler_);
    }

    void open() {
        app_ = app::open_main_window(paths, seams);
        // After the take-over scan of the first idle moment.
        ASSERT_TRUE(pump_until_next_idle());
    }
    std::string status() { return app_->server_tab().form().status_label->text(); }
    // The status line in view (on a short screen the page scrolls), pictured.
    void picture(const std::string& name) {
        // Layout is settled before scrolling, so the label's position is current, and again
        // afterwards, so the picture shows the scrolled page.
        platform::flush_layout();
        app_->shell.server_view.scroll_into_view(*app_->server_tab().form().status_label);
        platform::flush_layout();
        save_window_picture(app_->shell.root.hwnd(), name, true);
    }
    bool status_starts(const std::string& start) {
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test. The process id that follows differs on every run and is left out.
        return platform::pump_until([&] { return status().rfind(start, 0) == 0; }, 30s);
    }

    TempDir dir;
    TempDir records;
    // Declared after records because it needs that folder's path; being destroyed in reverse
    // order, it also goes before the folder does.
    ScopedEnv record_env{"QUORVANE_RECORD_DIR", records.path()};
    core::AppPaths paths;
    app::AppSeams seams;
    std::unique_ptr<app::App> app_;
    std::vector<std::string> dialogs;

private:
    platform::DialogHandler old_handler_;
};

TEST_F(StatusScreens, TheStatusLineSaysStartingUntilTheReadyLineThenJoinable) {
    // Created before the server is started. The ready line is held back until ready() is called,
    // so the starting state can be seen and pictured first.
    StandInLog server_log;
    open();
    SendMessageW(app_->server_tab().form().action_buttons[2]->hwnd(), BM_CLICK, 0, 0);
    ASSERT_TRUE(status_starts("服务器状态：启动中… · PID ")) << status();
    picture("status-starting");
    server_log.ready();
    ASSERT_TRUE(status_starts("服务器状态：可加入 · PID ")) << status();
    picture("status-joinable");
    EXPECT_TRUE(dialogs.empty());
}

// The real dialog, pictured and closed from inside its own modal loop.
HWND g_help = nullptr;
// These are globals because the timer callback must be a plain function pointer, and a lambda with
// captures does not convert to one.
std::string g_help_title, g_help_text;

TEST_F(StatusScreens, TheHelpDialogShowsTheWholeText) {
    open();
    // With the recording handler removed, the click opens the real dialog.
    platform::set_dialog_handler({});
    g_help = nullptr;
    g_help_title.clear();
    g_help_text.clear();
    // Set before the click, because that call does not return until the dialog closes. The
    // dialog's modal loop delivers the ticks, and the timer repeats until a dialog is found.
    SetTimer(nullptr, 0, 0, [](HWND, UINT, UINT_PTR id, DWORD) {
        HWND dlg = shown_dialog();
        if (!dlg) return;
        // Stopped first, so that a later tick cannot handle the same dialog again while it is
        // being pictured and closed.
        KillTimer(nullptr, id);
        g_help = dlg;
        g_help_title = window_text(dlg);
        for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            wchar_t cls[16] = {};
            GetClassNameW(c, cls, 16);
            if (std::wstring(cls) == L"Edit") g_help_text = window_text(c);
        }
        save_window_picture(dlg, "reach-help", false);
        // Ends the modal loop; without it the click below would never return.
        SendMessageW(dlg, WM_COMMAND, IDCANCEL, 0);
    });
    SendMessageW(app_->reach_panel().reach_help_btn->hwnd(), BM_CLICK, 0, 0);
    ASSERT_NE(g_help, nullptr);
    EXPECT_EQ(g_help_title, "玩家找不到服务器？");
    std::string expected;
    for (char c : server::reach_help_text(server::current_reach_facts(app_->launch, app_->supervisor, app_->firewall))) {
        // The edit control holds its line breaks as CR LF, so the expected text is converted to
        // match: "a\nb" grows from three characters to four.
        if (c == '\n') expected += '\r';
        expected += c;
    }
    EXPECT_EQ(g_help_text, expected);
}

}  // namespace
