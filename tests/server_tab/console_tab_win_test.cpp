// The tab "服务器控制台" in the real main window, against the stand-in server
// and its console: the players list and its buttons, the chat, the command
// line with the common commands and the history, the transcript, and the tab
// turning itself off with the reason. Controls are driven through their own
// messages; the questions are answered through the message box seam.
#include "server_tab/console_tab.h"

#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "../helpers/app_window.h"
#include "../helpers/port_holder_client.h"
#include "../helpers/screenshot.h"
#include "../helpers/test_support.h"
#include "app/app.h"
#include "platform/dialogs.h"
#include "platform/event_loop.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/timer.h"
#include "server/console_session.h"
#include "server/launch_command.h"
#include "server_tab/server_tab.h"
#include "settings/config_file.h"

namespace {

using namespace quorvane_test;
using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

// Position handed to the notebook's select() and caption(). The first test checks the caption
// found there, so a tab inserted before this one shows up as a failure in that test.
constexpr int CONSOLE_TAB = 3;

// Class names longer than 63 characters come back cut. The buffer starts zeroed, so a failed call
// gives an empty string.
std::string class_of(HWND h) {
    wchar_t cls[64] = {};
    GetClassNameW(h, cls, 64);
    return u(cls);
}

// Replaces whatever the edit holds: select all, clear, then one WM_CHAR per UTF-16 unit. The
// messages are sent straight to the control, so it needs no focus, and the text has been taken in
// when this returns.
void type_into(HWND edit, const std::string& text) {
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, WM_CLEAR, 0, 0);
    for (const wchar_t c : w(text)) SendMessageW(edit, WM_CHAR, static_cast<WPARAM>(c), 1);
}

class ConsoleTab : public ::testing::Test {
protected:
    void SetUp() override {
        CreateDirectoryW(w(dir / "utils").c_str(), nullptr);
        // The blank in the password matters: the chat and command test sends it as part of a
        // command and expects all of it to be masked, not just the first word.
        config.admin_password = "ad min";
        config.rcon_port = platform::decimal(static_cast<long long>(free_loopback_port()));
        ASSERT_TRUE(platform::write_file_atomic(paths.CONFIG_FILE, settings::config_file_text(config)).ok());
        ASSERT_TRUE(install_helper("ArkAscendedServer.exe", paths.server_exe));
        // Every question is recorded as title, full-width colon, text. Yes/no questions are
        // answered with the current value of yes, all other kinds with true. The handler captures
        // this, so it must not outlive the fixture; TearDown puts the old one back.
        old_dialogs_ = platform::set_dialog_handler(
            [this](platform::DialogKind kind, const std::string& title, const std::string& text) {
                dialogs.push_back(title + "：" + text);
                return kind == platform::DialogKind::yes_no ? yes : true;
            });
        // Waits in milliseconds for the stop sequence and the status check, set before open()
        // hands the seams to the window.
        seams.times.save_reply_ms = 2000;
        seams.times.exit_wait_ms = 5000;
        seams.times.stop_poll_ms = 50;
        seams.times.status_ms = 100;
    }
    void TearDown() override {
        // The window goes first, while the dialog handler and the recorded servers it may still
        // use are in place. The servers are ended next, before the temporary directories are
        // destroyed with the fixture.
        app_.reset();
        end_recorded_servers(records.path());
        platform::set_dialog_handler(old_dialogs_);
    }

    // The window as the tool opens it, the console tab selected once the
    // take-over scan has run.
    server_tab::ConsoleTab& open() {
        // The new window is built before the assignment drops an old one. A test that opens twice
        // therefore resets app_ first, so that two windows never exist together.
        app_ = app::open_main_window(paths, seams);
        EXPECT_TRUE(pump_until_next_idle());
        activate(app_->shell.root.hwnd());
        app_->shell.notebook.select(CONSOLE_TAB);
        platform::flush_layout();
        // The reference belongs to app_ and dangles after app_.reset(); a second open() needs a
        // new one.
        return app_->console_tab();
    }
    server_tab::ConsoleTab& tab() { return app_->console_tab(); }

    // Who the stand-in names as online.
    void online(const std::vector<std::pair<std::string, std::string>>& players) {
        std::string text;
        // One line per player: name, tab, ID, CRLF. An empty list writes an empty file, which
        // stands for nobody online.
        for (const auto& [name, id] : players) text += name + "\t" + id + "\r\n";
        ASSERT_TRUE(platform::write_file_atomic(player_file, text).ok());
    }
    // A server of this installation started before the tool, its console
    // listening once its record is there; the tool takes it over.
    void start_outside() {
        pid = start_server_outside(paths, config, records.path());
        // A fatal assertion in a helper returns from the helper only. The test body goes on with
        // pid 0 and fails at its next wait.
        ASSERT_NE(pid, 0u);
    }
    // Pumps messages while waiting, because the session reaches this state through work done on
    // the event loop. Returns as soon as the session is usable, or false after 20 seconds.
    bool usable() { return platform::pump_until([&] { return tab().session().usable(); }, 20000ms); }

    // Asks the list view itself, so the tests see what is displayed rather than what the tab
    // believes it shows.
    std::size_t rows() { return static_cast<std::size_t>(SendMessageW(tab().players->hwnd(), LVM_GETITEMCOUNT, 0, 0)); }
    bool rows_become(std::size_t n) { return platform::pump_until([&] { return rows() == n; }, 15000ms); }
    // Row and column both count from 0. The text is copied into the local buffer, at most 255
    // characters of it.
    std::string cell(int row, int column) {
        wchar_t buf[256] = {};
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = buf;
        item.cchTextMax = 256;
        SendMessageW(tab().players->hwnd(), LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        return u(buf);
    }
    // A click on a row, as the list view reports it.
    void choose_row(int row) {
        LVITEMW item{};
        // Only the bits named in the mask are changed. The list view notifies its parent of the
        // change just as it does for a real click, and that lets the tab enable the kick and ban
        // buttons.
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(tab().players->hwnd(), LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    }
    // Sent, not posted: the button's handler, including any question it asks, has finished when
    // this returns. Tests can look at dialogs on the next line.
    void click(const platform::Widget& b) { SendMessageW(b.hwnd(), BM_CLICK, 0, 0); }
    // A key as the keyboard sends it to the focused control, through the
    // tool's event loop (and so the dialog manager).
    void press_key(const platform::Widget& target, WPARAM vk) {
        activate(app_->shell.root.hwnd());
        SetFocus(target.hwnd());
        PostMessageW(target.hwnd(), WM_KEYDOWN, vk, 1);
        // The low word is the repeat count 1; the two top bits say the key was down before and is
        // now being released, as Windows sets them for a key-up.
        PostMessageW(target.hwnd(), WM_KEYUP, vk, 0xC0000001);
        // Idle work runs once the queue holds nothing: the keys have been handled.
        EXPECT_TRUE(pump_until_next_idle(10000ms));
    }
    // Where Tab takes the focus, through the tool's event loop.
    std::vector<HWND> tab_walk(const platform::Widget& from, int steps) {
        activate(app_->shell.root.hwnd());
        SetFocus(from.hwnd());
        // The starting control is the first entry, so a walk of 9 steps returns 10 windows. The
        // focus is read again for every step because each key has to go to the control the
        // previous one reached.
        std::vector<HWND> seen{GetFocus()};
        for (int i = 0; i < steps; ++i) {
            PostMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 1);
            EXPECT_TRUE(pump_until_next_idle(10000ms));
            seen.push_back(GetFocus());
        }
        return seen;
    }
    std::string transcript() { return window_text(tab().transcript->hwnd()); }
    bool transcript_holds(const std::string& text) {
        return platform::pump_until([&] { return transcript().find(text) != std::string::npos; }, 15000ms);
    }
    // What the stand-in's console received, in order, without ListPlayers.
    std::string console_log() const {
        // The file name is built from pid, so start_outside() must have run. The tab asks for the
        // player list on its own schedule, which puts ListPlayers at unpredictable places;
        // removing those lines leaves a log that can be compared exactly. The 12 erased bytes are
        // the 11 letters and the newline.
        std::string bytes;
        read_whole(w(records.path() + "\\console-" + std::to_string(pid) + ".log"), bytes);
        for (std::size_t at; (at = bytes.find("ListPlayers\n")) != std::string::npos;) bytes.erase(at, 12);
        return bytes;
    }
    bool enabled(const platform::Widget& w) { return IsWindowEnabled(w.hwnd()) != FALSE; }
    // Every control the user works with, in the tab's order.
    std::vector<platform::Widget*> inputs() {
        // Kick and ban are left out because they also depend on a chosen row, and the transcript
        // because it stays enabled when the console is unavailable.
        auto& t = tab();
        return {t.players.get(), t.refresh_btn.get(), t.chat_entry.get(), t.chat_btn.get(),
                t.common.get(),  t.command_entry.get(), t.send_btn.get()};
    }

    std::unique_ptr<app::App> app_;
    TempDir dir;
    TempDir records;
    // The variables are set while the fixture is constructed, before any server starts, so the
    // launched process inherits them. records must be declared above this line and player_file
    // above player_env, since members are initialised in declaration order.
    ScopedEnv record_env{"QUORVANE_RECORD_DIR", records.path()};
    std::string player_file = records.path() + "\\在线 玩家.txt";
    ScopedEnv player_env{"QUORVANE_SERVER_PLAYER_FILE", player_file};
    core::AppPaths paths = core::make_paths(dir.path());
    core::LauncherConfig config = core::DEFAULT_CONFIG;
    app::AppSeams seams;
    unsigned long pid = 0;
    std::vector<std::string> dialogs;
    bool yes = true;

private:
    platform::DialogHandler old_dialogs_;
};

TEST_F(ConsoleTab, EachFieldIsNamedByTheLabelBeforeItAndTheButtonsHaveAccessKeys) {
    server_tab::ConsoleTab& t = open();
    EXPECT_EQ(app_->shell.notebook.caption(CONSOLE_TAB), "服务器控制台");
    struct Named {
        const platform::Widget* field;
        const char* label;
        const char* cls;
    };
    for (const Named& n : {Named{t.players.get(), "在线玩家", "SysListView32"}, Named{t.chat_entry.get(), "聊天消息", "Edit"},
                           Named{t.common.get(), "常用命令", "ComboBox"}, Named{t.command_entry.get(), "命令", "Edit"},
                           Named{t.transcript.get(), "控制台记录", "Edit"}}) {
        EXPECT_EQ(class_of(n.field->hwnd()), n.cls) << n.label;
        // The previous sibling in window order. Assistive tools take the name of an edit, list or
        // combo box from the static text directly before it, so creating another control between a
        // label and its field would break the naming.
        const HWND before = GetWindow(n.field->hwnd(), GW_HWNDPREV);
        ASSERT_NE(before, nullptr) << n.label;
        EXPECT_EQ(class_of(before), "Static") << n.label;
        EXPECT_EQ(window_text(before), n.label);
        EXPECT_TRUE(GetWindowLongW(n.field->hwnd(), GWL_STYLE) & WS_TABSTOP) << n.label;
    }
    Lines captions;
    for (const platform::Button* b : {t.refresh_btn.get(), t.kick_btn.get(), t.ban_btn.get(), t.chat_btn.get(), t.send_btn.get()})
        captions.push_back(window_text(b->hwnd()));
    // The letter after each ampersand is the access key. F, K, B, H and S are all different, so
    // each key reaches one button.
    EXPECT_EQ(captions, (Lines{"刷新(&F)", "踢出(&K)", "封禁(&B)", "发送到聊天(&H)", "发送(&S)"}));
    // The list's columns.
    const HWND header = reinterpret_cast<HWND>(SendMessageW(t.players->hwnd(), LVM_GETHEADER, 0, 0));
    // Fatal, because the loop below reads exactly three columns.
    ASSERT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 3);
    Lines columns;
    for (int i = 0; i < 3; ++i) {
        wchar_t buf[64] = {};
        HDITEMW item{};
        item.mask = HDI_TEXT;
        item.pszText = buf;
        item.cchTextMax = 64;
        SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        columns.push_back(u(buf));
    }
    EXPECT_EQ(columns, (Lines{"编号", "玩家名", "玩家 ID"}));
    // The common commands as console_text lists them.
    Lines common;
    for (int i = 0, n = static_cast<int>(SendMessageW(t.common->hwnd(), CB_GETCOUNT, 0, 0)); i < n; ++i) {
        wchar_t buf[128] = {};
        // CB_GETLBTEXT takes no buffer size, so the buffer must be larger than the longest label
        // in the list.
        SendMessageW(t.common->hwnd(), CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
        common.push_back(u(buf));
    }
    Lines want;
    // The expected labels come from the same function the product code offers, so this checks that
    // all of them appear in order, not how they are worded.
    for (const auto& c : server::common_commands()) want.push_back(c.label);
    EXPECT_EQ(common, want);
}

TEST_F(ConsoleTab, TheListFillsAndRefreshesAndKickAndBanSendTheSelectedIdAfterTheQuestion) {
    online({{"Ann", "0002aaaa"}, {"暴龙 骑士", "0002bbbb"}, {"Cy", "0002cccc"}});
    start_outside();
    server_tab::ConsoleTab& t = open();
    // Nothing was clicked: the list fills by itself after the take-over.
    ASSERT_TRUE(rows_become(3)) << t.state_line->text();
    // The number column counts from 0, so the second row shows 1.
    EXPECT_EQ(cell(1, 0), "1");
    EXPECT_EQ(cell(1, 1), "暴龙 骑士");
    EXPECT_EQ(cell(1, 2), "0002bbbb");
    EXPECT_EQ(t.players_note->text(), "");
    EXPECT_FALSE(t.players_note->visible());
    EXPECT_EQ(t.state_line->text(), "");
    for (platform::Widget* w : inputs()) EXPECT_TRUE(enabled(*w)) << window_text(w->hwnd());
    EXPECT_FALSE(enabled(*t.kick_btn)) << "no player chosen";
    EXPECT_FALSE(enabled(*t.ban_btn));

    // 否 sends nothing.
    choose_row(1);
    EXPECT_TRUE(enabled(*t.kick_btn));
    // Tab visits the controls in the order they stand, top to bottom.
    const std::vector<HWND> order{t.players->hwnd(),    t.refresh_btn->hwnd(), t.kick_btn->hwnd(),
                                  t.ban_btn->hwnd(),    t.transcript->hwnd(),  t.chat_entry->hwnd(),
                                  t.chat_btn->hwnd(),   t.common->hwnd(),      t.command_entry->hwnd(),
                                  t.send_btn->hwnd()};
    EXPECT_EQ(tab_walk(*t.players, 9), order);
    // Only the next click is refused. The question is answered inside click(), so yes can be
    // turned back right after it.
    yes = false;
    click(*t.kick_btn);
    yes = true;
    ASSERT_EQ(dialogs, Lines{"服务器控制台：要把玩家“暴龙 骑士”（ID 0002bbbb）踢出服务器吗？"});
    click(*t.kick_btn);
    ASSERT_TRUE(rows_become(2)) << "the list asked for again after the kick";
    // With the kicked player gone, Cy moves up from row 2 to row 1, which is why the same row
    // number is chosen again for the ban.
    EXPECT_EQ(cell(1, 1), "Cy");
    choose_row(1);
    click(*t.ban_btn);
    ASSERT_TRUE(rows_become(1));
    EXPECT_EQ(cell(0, 1), "Ann");
    // One KickPlayer for two clicks shows that the refused question sent nothing.
    EXPECT_EQ(console_log(), "KickPlayer 0002bbbb\nBanPlayer 0002cccc\n");
    // The refused kick, the accepted kick and the ban.
    EXPECT_EQ(dialogs.size(), 3u);
    EXPECT_EQ(dialogs.back(), "服务器控制台：要封禁玩家“Cy”（ID 0002cccc）吗？\n被封禁的玩家不能再进入服务器。");

    // A player joins and everyone leaves: "刷新" shows each at once.
    online({{"Ann", "0002aaaa"}, {"Dee Dee", "0002dddd"}});
    click(*t.refresh_btn);
    ASSERT_TRUE(rows_become(2));
    EXPECT_EQ(cell(1, 1), "Dee Dee");
    online({});
    click(*t.refresh_btn);
    ASSERT_TRUE(rows_become(0));
    EXPECT_EQ(t.players_note->text(), "当前没有玩家在线");
    // Visibility on screen depends on the layout, so pending layout work is finished before the
    // note is checked.
    platform::flush_layout();
    EXPECT_TRUE(t.players_note->is_visible_on_screen());
    EXPECT_FALSE(enabled(*t.kick_btn));
    // Still three: refreshing asks nothing.
    EXPECT_EQ(dialogs.size(), 3u);
}

TEST_F(ConsoleTab, ChatAndCommandsGoOutInOrderTheRepliesShowAndTheHistorySurvivesARestart) {
    online({{"Ann", "0002aaaa"}});
    start_outside();
    server_tab::ConsoleTab& t = open();
    ASSERT_TRUE(usable()) << t.state_line->text();

    // Typed, then Enter.
    type_into(t.command_entry->hwnd(), "SaveWorld");
    press_key(*t.command_entry, VK_RETURN);
    EXPECT_EQ(window_text(t.command_entry->hwnd()), "") << "a sent command leaves the line";
    // Chinese in the chat: asked first.
    type_into(t.chat_entry->hwnd(), "Restart in 5 min / 五分钟后重启");
    click(*t.chat_btn);
    EXPECT_EQ(dialogs, Lines{std::string("服务器控制台：") + server::ConsoleSession::chat_question()});
    EXPECT_EQ(window_text(t.chat_entry->hwnd()), "");
    // From the drop-down: the arrow keys pick, the pick fills the line.
    for (int i = 0; i < 3; ++i) press_key(*t.common, VK_DOWN);
    EXPECT_EQ(window_text(t.command_entry->hwnd()), "SetTimeOfDay 12:00");
    click(*t.send_btn);
    type_into(t.command_entry->hwnd(), "EnableCheats ad min");
    press_key(*t.command_entry, VK_RETURN);
    // Waiting for the reply to the last command is enough: once it is there, the earlier ones have
    // been sent and answered too, and the log and transcript can be compared whole. The mask has
    // eight asterisks for a six-character password, so it does not give the length away.
    ASSERT_TRUE(transcript_holds("> EnableCheats ********\r\n（服务器没有返回内容）")) << transcript();

    // The server receives the password as typed; masking applies to the transcript only.
    EXPECT_EQ(console_log(),
              "SaveWorld\nServerChat Restart in 5 min / 五分钟后重启\nSetTimeOfDay 12:00\nEnableCheats ad min\n");
    EXPECT_EQ(transcript(),
              "> SaveWorld\r\nWorld Saved\r\n> ServerChat Restart in 5 min / 五分钟后重启\r\n（服务器没有返回内容）\r\n"
              "> SetTimeOfDay 12:00\r\n（服务器没有返回内容）\r\n> EnableCheats ********\r\n（服务器没有返回内容）");
    EXPECT_EQ(transcript().find("ad min"), std::string::npos) << "the password never shows";
    EXPECT_TRUE(GetWindowLongW(t.transcript->hwnd(), GWL_STYLE) & ES_READONLY);
    // The chat message caused the only question; the typed commands were sent without one.
    EXPECT_EQ(dialogs.size(), 1u);

    // The tool ends and starts again (the server runs on): Up and Down walk
    // what was sent, without the one that carries the password.
    app_.reset();
    server_tab::ConsoleTab& again = open();
    ASSERT_TRUE(usable());
    // An unsent draft. The history holds SaveWorld and then SetTimeOfDay 12:00, without the chat
    // message, so two presses of Up reach the oldest entry and a third stays there. Two presses of
    // Down go back past the newest entry to the draft.
    type_into(again.command_entry->hwnd(), "Broad");
    press_key(*again.command_entry, VK_UP);
    EXPECT_EQ(window_text(again.command_entry->hwnd()), "SetTimeOfDay 12:00");
    press_key(*again.command_entry, VK_UP);
    EXPECT_EQ(window_text(again.command_entry->hwnd()), "SaveWorld");
    press_key(*again.command_entry, VK_UP);
    EXPECT_EQ(window_text(again.command_entry->hwnd()), "SaveWorld") << "nothing older";
    press_key(*again.command_entry, VK_DOWN);
    EXPECT_EQ(window_text(again.command_entry->hwnd()), "SetTimeOfDay 12:00");
    press_key(*again.command_entry, VK_DOWN);
    EXPECT_EQ(window_text(again.command_entry->hwnd()), "Broad") << "what was typed before the walk";
    EXPECT_EQ(window_text(again.transcript->hwnd()), "") << "the transcript is this run's";
}

TEST_F(ConsoleTab, WithoutAServerAndWhenTheServerStopsTheTabTurnsItselfOffWithTheReason) {
    server_tab::ConsoleTab& before = open();
    EXPECT_EQ(before.state_line->text(), "服务器控制台不可用：服务器未在运行");
    EXPECT_TRUE(before.state_line->is_visible_on_screen());
    for (platform::Widget* w : inputs()) EXPECT_FALSE(enabled(*w)) << window_text(w->hwnd());
    EXPECT_TRUE(enabled(*before.transcript)) << "what was said stays readable";
    // The first window is closed before the server starts, so that the next one finds the server
    // during its take-over scan.
    app_.reset();

    online({{"Ann", "0002aaaa"}});
    start_outside();
    server_tab::ConsoleTab& t = open();
    ASSERT_TRUE(rows_become(1));
    // Puts the focus on a control that is about to be disabled; the focus check below would prove
    // nothing without it.
    SetFocus(t.command_entry->hwnd());
    // "停止" on the server tab: the safe stop.
    SendMessageW(app_->server_tab().form().action_buttons[3]->hwnd(), BM_CLICK, 0, 0);
    // The stopping state is temporary, so it has to be caught here before waiting for the final
    // one. The list and the inputs must already be off at this point, not only once the process
    // has ended.
    ASSERT_TRUE(platform::pump_until(
        [&] { return t.state_line->text() == "服务器控制台不可用：服务器正在停止"; }, 5000ms))
        << t.state_line->text();
    EXPECT_EQ(rows(), 0u);
    for (platform::Widget* w : inputs()) EXPECT_FALSE(enabled(*w)) << window_text(w->hwnd());
    EXPECT_FALSE(t.command_entry->has_focus()) << "the keyboard is not left on a disabled line";
    ASSERT_TRUE(platform::pump_until(
        [&] { return t.state_line->text() == "服务器控制台不可用：服务器未在运行"; }, 30000ms))
        << t.state_line->text();
    for (platform::Widget* w : inputs()) EXPECT_FALSE(enabled(*w)) << window_text(w->hwnd());
    // The world is saved before the server is told to exit, and the tab adds nothing of its own.
    EXPECT_EQ(console_log(), "SaveWorld\nDoExit\n") << "the stop's commands only";
    // front() is evaluated only when the expectation fails, and then the vector holds at least one
    // entry.
    EXPECT_TRUE(dialogs.empty()) << dialogs.front();
}

// Three players (Chinese names, one with a blank), one chosen, a command
// answered: every name shows whole in its column and no control of the tab
// overlaps another, at the DPI this run has. With QUORVANE_SCREENS_DIR set,
// the window is saved as console-tab-<dpi>dpi.bmp.
TEST_F(ConsoleTab, ThreePlayersShowWholeAndNothingOverlaps) {
    // The IDs are 32 characters long, so the ID column is tested with wide content.
    online({{"暴龙 骑士", "00024f1b6e3a4c0d9a7e51c2b3d4e5f6"},
            {"晨曦", "0002a8c3d2e1f0b9a8c7d6e5f4a3b2c1"},
            {"小明", "00027e6d5c4b3a29180f7e6d5c4b3a29"}});
    start_outside();
    server_tab::ConsoleTab& t = open();
    ASSERT_TRUE(rows_become(3));
    choose_row(0);
    type_into(t.command_entry->hwnd(), "SaveWorld");
    press_key(*t.command_entry, VK_RETURN);
    ASSERT_TRUE(transcript_holds("World Saved"));
    // Typed but not sent, so the chat line has content while the layout is checked and the picture
    // taken.
    type_into(t.chat_entry->hwnd(), "Server restart in 10 minutes");
    platform::flush_layout();

    const HWND list = t.players->hwnd();
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const std::wstring text = w(cell(row, column));
            // This is the width of the bare text without the cell's padding, so the column has to
            // be strictly wider.
            const int need = static_cast<int>(SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text.c_str())));
            const int room = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
            EXPECT_LT(need, room) << u(text) << " in column " << column;
        }
    }
    // The controls of each frame of the tab side by side, never over each other.
    std::vector<HWND> parents{app_->shell.console_frame.hwnd()};
    // The list grows while it is walked, as nested frames are added below. An index stays valid
    // when push_back reallocates; an iterator would not.
    for (std::size_t p = 0; p < parents.size(); ++p) {
        std::vector<RECT> seen;
        for (HWND c = GetWindow(parents[p], GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            // Hidden controls may share space with visible ones. The check also takes the parents
            // into account, so it relies on open() having selected this tab.
            if (!IsWindowVisible(c)) continue;
            if (class_of(c) == "QuorvaneWindow") parents.push_back(c);
            // Measured relative to the parent, to match the client rectangle, which starts at 0,0.
            const RECT r = window_rect(c, parents[p]);
            RECT client;
            GetClientRect(parents[p], &client);
            EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom)
                << window_text(c) << " outside its frame";
            // Each control is compared with the siblings before it, so every pair is tested once.
            // Right and bottom edges are exclusive: a control ending at x = 100 and another
            // starting at 100 do not intersect.
            for (const RECT& o : seen) {
                RECT i;
                EXPECT_FALSE(IntersectRect(&i, &r, &o)) << window_text(c) << " overlaps another control";
            }
            seen.push_back(r);
        }
    }
    save_window_bmp(app_->shell.root.hwnd(), "console-tab-" + std::to_string(app_->shell.root.dpi()) + "dpi");
}

}  // namespace
