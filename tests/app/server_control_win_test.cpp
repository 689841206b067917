// The server control in the real main window, against the stand-in server:
// take-over at start-up, the buttons, the status line, the crash-restart
// option and the question when the window closes while the server runs.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "../helpers/app_window.h"
#include "../helpers/port_holder_client.h"
#include "../helpers/stand_in_log.h"
#include "../helpers/test_support.h"
#include "../helpers/understood.h"
#include "core/day_log.h"
#include "core/paths.h"
#include "app/app.h"
#include "platform/dialogs.h"
#include "platform/event_loop.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/timer.h"
#include "server/hosting.h"
#include "server/hosting_hooks.h"
#include "server/launch_command.h"
#include "server/supervision.h"
#include "server/world_backup.h"
#include "server/world_restore.h"
#include "settings/config_file.h"
#include "server_tab/server_form.h"
#include "server_tab/server_tab.h"
#include "settings/tool_options.h"

using namespace std::chrono_literals;

namespace {

using namespace quorvane_test;

class ServerControl : public ::testing::Test {
protected:
    void SetUp() override {
        CreateDirectoryW(w(dir / "utils").c_str(), nullptr);
        paths = core::make_paths(dir.path());
        config = core::DEFAULT_CONFIG;
        // A blank and Chinese characters, so that the tests comparing the password at the server's
        // end also cover quoting and encoding on the way there.
        config.admin_password = "管理 pw";
        config.rcon_port = platform::decimal(static_cast<long long>(free_loopback_port()));
        // Kept as written, so that a test can later compare config.json with it byte for byte.
        config_text = settings::config_file_text(config);
        ASSERT_TRUE(platform::write_file_atomic(paths.CONFIG_FILE, config_text).ok());
        ASSERT_TRUE(install_helper("ArkAscendedServer.exe", paths.server_exe));
        // Each box is noted as title, full-width colon and text, and answered at once, so no test
        // waits for a click. A yes/no box gets the test's own answer, any other kind gets true.
        platform::set_dialog_handler([this](platform::DialogKind kind, const std::string& t, const std::string& text) {
            dialogs.push_back(t + "：" + text);
            return kind == platform::DialogKind::yes_no ? yes : true;
        });
        // The question with several answers is counted apart, so an empty dialogs list says
        // nothing about it; a test has to look at questions as well.
        platform::set_choice_handler([this](const std::string&, const std::string& text) {
            ++questions;
            question = text;
            return answer;
        });
        seams.times.save_reply_ms = 2000;
        seams.times.exit_wait_ms = 2000;
        seams.times.stop_poll_ms = 50;
        seams.times.status_ms = 100;
        seams.times.players_ms = 200;
    }
    // The app is closed while the handlers are still in place, so whatever it asks on the way out
    // is answered. They capture this fixture and therefore have to be taken out before it is
    // destroyed.
    void TearDown() override {
        close_app_ending_servers(app_, records.path());
        platform::set_choice_handler({});
        platform::set_dialog_handler({});
    }

    // Opens the window and runs the event loop until the start-up work is done, so that a test can
    // look at the log straight away. After app_.reset() it can be called again and then acts as a
    // later run of the tool on the same folder.
    app::Shell& open() {
        app_ = app::open_main_window(paths, seams);
        // The take-over scan runs at the first idle moment; this runs after it.
        EXPECT_TRUE(pump_until_next_idle());
        return app_->shell;
    }
    server_tab::ServerForm& form() { return app_->server_tab().form(); }
    // The message is sent, not posted: the click has been handled on return, so a dialog it raised
    // is already noted on the test's next line. Whatever comes later from timers or processes
    // still needs the event loop.
    void press(int action) { SendMessageW(form().action_buttons[action]->hwnd(), BM_CLICK, 0, 0); }
    std::string log_text() { return app_->shell.log_box.text(); }
    // Searches the whole panel for a part of a line, so an earlier occurrence counts too. After a
    // second stop in one run, waiting for the same line would succeed at once.
    bool logged(const std::string& line) { return log_text().find(line) != std::string::npos; }
    // The limit is only for a line that never comes (Wine is slow on a loaded machine).
    bool pump_until_logged(const std::string& line, std::chrono::milliseconds limit = 30000ms) {
        return platform::pump_until([&] { return logged(line); }, limit);
    }
    // A server started outside the tool, as by an earlier run of it.
    unsigned long start_outside() {
        const unsigned long pid = start_server_outside(paths, config, records.path());
        if (!pid) return 0;
        EXPECT_EQ(read_understood(records.path(), pid).lines(), understanding_of(config));
        return pid;
    }

    std::unique_ptr<app::App> app_;
    TempDir dir;
    TempDir records;
    // Must stay below records: members are initialised in the order of declaration, and this one
    // takes its path. It is set before SetUp runs, so servers started in any part of a test come
    // after it.
    ScopedEnv record_env{"QUORVANE_RECORD_DIR", records.path()};
    core::AppPaths paths;
    core::LauncherConfig config;
    std::string config_text;
    std::vector<std::string> dialogs;
    bool yes = true;  // the answer to a yes/no box
    platform::Answer answer = platform::Answer::cancel;
    int questions = 0;
    std::string question;
    app::AppSeams seams;  // shortened times, so that a time-out costs a moment
    // The schedule's clock and timers, for a test that runs it.
    server::WallClock now{};
    // The delay in milliseconds and the callback, in the order they were asked for. Nothing here
    // fires by itself; the test takes an entry out and calls it.
    std::vector<std::pair<unsigned, std::function<void()>>> timers;

    // Positions in the form's action_buttons, as press() uses them: a new order of the buttons
    // there needs the same order here.
    enum { SAVE, UPDATE, START, STOP, RESTART };
};

TEST_F(ServerControl, AServerRunningBeforeTheToolIsTakenOverShownAndStoppedSafely) {
    ScopedEnv players("QUORVANE_SERVER_PLAYERS", "2");
    StandInLog server_log;
    // Prepared before the window opens, for the status 可加入 expected below. The restart test, which
    // has no such log, sees 正在启动... in its place.
    server_log.ready();
    const unsigned long pid = start_outside();
    open();
    const std::string pid_text = platform::decimal(static_cast<long long>(pid));
    EXPECT_TRUE(logged("检测到正在运行的服务器 (PID: " + pid_text + ")")) << log_text();
    const Understood u = read_understood(records.path(), pid);
    EXPECT_EQ(u.option("ServerAdminPassword"), config.admin_password);
    EXPECT_EQ(u.option("RCONPort"), config.rcon_port);
    auto& status = *form().status_label;
    EXPECT_TRUE(platform::pump_until(
        [&] { return status.text().find("· 在线玩家 2") != std::string::npos; }, 5000ms))
        << status.text();
    // Position 0 makes rfind a test of how the text begins. The match ends before the seconds,
    // which move on, and so holds while the server is less than a minute old.
    EXPECT_TRUE(platform::pump_until(
        [&] { return status.text().rfind("服务器状态：可加入 · PID " + pid_text + " · 已运行 0:00:", 0) == 0; }, 5000ms))
        << status.text();

    press(START);
    // Comparing the whole list shows two things: the second start was refused with this one box,
    // and nothing before it had opened a dialog.
    EXPECT_EQ(dialogs, std::vector<std::string>{"警告：服务器已在运行中！"});
    press(STOP);
    // This is the last line of the block compared below, so once it is in the panel the whole
    // block is.
    ASSERT_TRUE(pump_until_logged("服务器进程已退出"));
    std::cout << "---- safe stop, as the log shows it\n" << log_text() << "----\n";
    // One unbroken text, not single lines, because the order counts: the exit is requested only
    // after the world has been saved.
    EXPECT_NE(log_text().find("正在保存世界...\n世界已保存\n已请求服务器退出\n正在等待服务器退出...\n服务器已停止\n"
                              "服务器进程已退出\n"),
              std::string::npos)
        << log_text();
    EXPECT_TRUE(platform::pump_until([&] { return status.text() == "服务器状态：未运行"; }, 5000ms));
}

TEST_F(ServerControl, AConsoleThatRefusesEndsInTheForcedStop) {
    ScopedEnv mode("QUORVANE_SERVER_RCON", "refuse");
    open();
    press(START);
    ASSERT_TRUE(pump_until_logged("服务器进程已启动 (PID: "));
    // The log line comes from the tool, the record from the new process, which may need a moment
    // more. The record is therefore waited for separately before it is read.
    ASSERT_TRUE(platform::pump_until([&] { return !read_records(records.path(), "server").empty(); }, 20000ms));
    EXPECT_NE(log_text().find("?RCONEnabled=True?RCONPort=" + config.rcon_port), std::string::npos);
    // The password is looked for in what the server understood. The log is no place to find it:
    // another test here requires that a password does not show up there.
    const Understood u = read_understood(records.path(), read_records(records.path(), "server")[0].pid);
    EXPECT_EQ(u.option("RCONEnabled"), "True");
    EXPECT_EQ(u.option("ServerAdminPassword"), config.admin_password);
    press(STOP);
    ASSERT_TRUE(pump_until_logged("服务器进程已退出"));
    std::cout << "---- fallback, as the log shows it\n" << log_text() << "----\n";
    // No exit request and no waiting line in between: when the save fails for want of a
    // connection, the stop goes straight on to force.
    EXPECT_NE(log_text().find("正在保存世界...\n无法通过 RCON 保存世界（连接被拒绝），将强制停止服务器\n服务器已停止\n"
                              "服务器进程已退出\n"),
              std::string::npos)
        << log_text();
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(ServerControl, QuickPressesOfRestartGiveOneRestartAndLeaveTheNewServerAlone) {
    open();
    press(START);
    ASSERT_TRUE(pump_until_logged("服务器进程已启动 (PID: "));
    ASSERT_TRUE(platform::pump_until([&] { return read_records(records.path(), "server").size() == 1; }, 20000ms));
    // Noted now, because after the restart the same call gives the second server's process.
    const unsigned long first = app_->supervisor.process_handle()->id();
    // The new server's console stays shut, as a real server's is for the
    // minutes its start-up takes: a restart of it would be a forced stop.
    ScopedEnv mode("QUORVANE_SERVER_RCON", "refuse");
    int presses = 0;
    // Twenty presses, spread over the stop of the first server and the start
    // of the second, the event loop running between them.
    const bool second_up = platform::pump_until(
        [&] {
            if (presses < 20) {
                press(RESTART);
                ++presses;
            }
            // Both conditions are needed. Without the count the loop could end as soon as the
            // second server is up, with presses left over that were meant to fall into its start.
            return presses == 20 && read_records(records.path(), "server").size() >= 2;
        },
        30000ms);
    ASSERT_TRUE(second_up) << log_text();
    ASSERT_TRUE(app_->supervisor.process_handle());
    const unsigned long second = app_->supervisor.process_handle()->id();
    EXPECT_NE(second, first);
    // More presses while it comes up, with its watcher and status line running.
    for (int i = 0; i < 5; ++i) {
        press(RESTART);
        platform::pump_for(50ms);
    }
    // Looked at after the five extra presses: a third record would mean that one of them had set
    // off another restart.
    EXPECT_EQ(read_records(records.path(), "server").size(), 2u) << log_text();
    EXPECT_TRUE(process_alive(second));
    const std::string text = log_text();
    std::size_t restarts = 0;
    for (std::size_t at = 0; (at = text.find("正在重启服务器...", at)) != std::string::npos; ++at) ++restarts;
    EXPECT_EQ(restarts, 1u) << text;
    // The phrase belongs to the forced stop. As the second server's console refuses connections,
    // any stop of that server would have left it in the log.
    EXPECT_EQ(text.find("将强制停止服务器"), std::string::npos) << "the new server was not stopped by force";
    EXPECT_NE(form().status_label->text().find("正在启动..."), std::string::npos) << form().status_label->text();
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(ServerControl, AScheduledStartNeverOpensADialogButSaysWhyInTheLogAndTheStatusLine) {
    start_outside();
    open();
    ASSERT_TRUE(app_->supervisor.server_running());
    // What a scheduled restart does when its stop left the server running.
    app_->hosting_hooks().start();
    EXPECT_TRUE(dialogs.empty());
    EXPECT_TRUE(logged("服务器已在运行中！")) << log_text();
    // The separator in front shows that the reason is added to the status and does not take its
    // place.
    EXPECT_NE(form().status_label->text().find(" · 服务器已在运行中！"), std::string::npos)
        << form().status_label->text();
    // "启动" by hand still asks for a click.
    press(START);
    EXPECT_EQ(dialogs, std::vector<std::string>{"警告：服务器已在运行中！"});
}

TEST_F(ServerControl, ClosingTheWindowWhileTheServerRunsAsksWhatToDo) {
    // What should be left after each answer: cancel keeps window and server, yes closes the window
    // and leaves the server running, no ends both.
    struct Case {
        platform::Answer answer;
        bool window_stays;
        bool server_stays;
    } cases[] = {
        {platform::Answer::cancel, true, true},
        {platform::Answer::yes, false, true},
        {platform::Answer::no, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        // Each round has a server of its own, started before the window so that open() takes it
        // over.
        const unsigned long pid = start_outside();
        app::Shell& s = open();
        ASSERT_TRUE(app_->supervisor.server_running());
        answer = c.answer;
        questions = 0;
        // Kept as a plain handle, since the window object can no longer be asked once it is gone.
        const HWND window = s.root.hwnd();
        s.root.close();
        EXPECT_EQ(questions, 1);
        EXPECT_NE(question.find("服务器仍在运行"), std::string::npos);
        // The one answer whose effect takes time: the window stays up to stop the server and then
        // closes itself, so the event loop has to run before the common checks below hold.
        if (c.answer == platform::Answer::no) {
            EXPECT_TRUE(IsWindow(window)) << "it stays while the server stops";
            EXPECT_TRUE(platform::pump_until([&] { return !IsWindow(window); }, 10000ms));
            EXPECT_EQ(questions, 1) << "no second question once stopped";
        }
        EXPECT_EQ(IsWindow(window) != FALSE, c.window_stays);
        EXPECT_EQ(process_alive(pid), c.server_stays);
        // Ends this run before the next round opens a window; after cancel the window is still up
        // at this point.
        app_.reset();
        // A server left running would be taken over by the next round, or make the last part ask
        // its question. Waiting for the process to end keeps the rounds apart.
        if (c.server_stays) {
            HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
            TerminateProcess(h, 1);
            WaitForSingleObject(h, 5000);
            CloseHandle(h);
        }
    }

    // Nothing running: no question.
    app::Shell& s = open();
    questions = 0;
    const HWND window = s.root.hwnd();
    s.root.close();
    EXPECT_EQ(questions, 0);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(ServerControl, ClosingTheWindowWhileARestoreRunsKeepsItUntilTheEnd) {
    const std::string backup = server::world_backups_dir(paths) + "\\2026-12-21_04-00-00";
    make_dirs(w(backup + "\\TheIsland_WP"));
    make_dirs(w(server::saved_arks_dir(paths) + "\\TheIsland_WP"));
    ASSERT_TRUE(platform::write_file_atomic(backup + "\\TheIsland_WP\\TheIsland_WP.ark", "then").ok());
    ASSERT_TRUE(platform::write_file_atomic(server::saved_arks_dir(paths) + "\\TheIsland_WP\\TheIsland_WP.ark", "now").ok());
    app::Shell& s = open();
    std::optional<server::RestoreEnd> end;
    // The end of the restore comes through the callback. No event loop runs in the test between
    // here and the first close(), so that close meets a restore still under way.
    app_->restore.restore("2026-12-21_04-00-00", {nullptr, [&](const server::RestoreOutcome& o) { end = o.end; }});
    const HWND window = s.root.hwnd();
    s.root.close();
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(dialogs, std::vector<std::string>{"退出：正在恢复存档，现在关闭会留下不完整的存档。请等恢复完成后再关闭本工具。"});
    ASSERT_TRUE(platform::pump_until([&] { return end.has_value(); }, 30000ms));
    EXPECT_EQ(*end, server::RestoreEnd::restored);
    // The same call as before, now let through because the restore has ended.
    s.root.close();
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(ServerControl, TheCrashRestartOptionLivesInItsOwnFileAndConfigJsonKeepsItsLayout) {
    const std::string options = core::join_path(core::parent_path(paths.CONFIG_FILE), "quorvane.json");
    // A member the options code does not know, in place before the tool writes the file for the
    // first time.
    ASSERT_TRUE(platform::write_file_atomic(options, "{\"restart_times\": [\"04:00\"]}").ok());
    open();
    auto& check = *form().auto_restart_check;
    EXPECT_FALSE(check.checked()) << "off by default";
    SendMessageW(check.hwnd(), BM_CLICK, 0, 0);
    EXPECT_TRUE(check.checked());
    // No save button was pressed: the click on the box must have written the file by itself.
    auto bytes = platform::read_file(options);
    ASSERT_TRUE(bytes.ok());
    const auto read = settings::parse_tool_options(bytes.value());
    EXPECT_TRUE(read.auto_restart_on_crash);
    EXPECT_EQ(read.members["restart_times"][0], "04:00") << "a member of another feature is kept";
    bytes = platform::read_file(paths.CONFIG_FILE);
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(bytes.value(), config_text);

    // A later run shows it on, and a crash starts the server again.
    app_.reset();
    // Set between two runs, because the seams are handed over when the window opens.
    seams.times.crash_restart_ms = 100;
    open();
    EXPECT_TRUE(form().auto_restart_check->checked());
    // The watcher's poll and the restart's delay on a test clock; the
    // supervision tests show both on the system's time.
    platform::ManualClock clock;
    {
        // Both variables end with this block. The first server therefore lives 300 ms and exits
        // with code 7, while the one started by the restart further down has neither setting and
        // keeps running.
        ScopedEnv life("QUORVANE_SERVER_LIFETIME_MS", "300");
        ScopedEnv code("QUORVANE_SERVER_EXIT_CODE", "7");
        press(START);
        ASSERT_TRUE(app_->supervisor.process_handle());
        // The process ends in real time, but the tool has not noticed yet: its watcher polls on
        // the test clock, which stands still until the next line.
        ASSERT_TRUE(wait_for_exit(app_->supervisor.process_handle()->id()));
        clock.advance(2000ms);
        ASSERT_TRUE(logged("服务器意外退出（退出代码 7）")) << log_text();
    }
    // Exactly the crash_restart_ms set above, so the restart falls due with this step.
    clock.advance(100ms);
    EXPECT_TRUE(logged("正在自动重启服务器...")) << log_text();
    EXPECT_TRUE(platform::pump_until([&] { return app_->supervisor.server_running(); }, 10000ms));
    EXPECT_TRUE(platform::pump_until([&] { return read_records(records.path(), "server").size() == 2; }, 20000ms));
    for (const auto& r : read_records(records.path(), "server"))
        EXPECT_EQ(read_understood(records.path(), r.pid).option("ServerAdminPassword"), config.admin_password);
}

// "启动" without an admin password asks once whether to make one.
TEST_F(ServerControl, StartingWithoutAnAdminPasswordOffersOne) {
    config.admin_password.clear();
    ASSERT_TRUE(platform::write_file_atomic(paths.CONFIG_FILE, settings::config_file_text(config)).ok());
    // The entry expected in dialogs. It hides the fixture's member of the same name, which holds
    // the text of the question at closing.
    const std::string question = "管理员密码：" + std::string(server_tab::NO_ADMIN_PASSWORD_QUESTION);

    // 否: started as it is, the status line says the console is off, and the
    // question is not asked again in this run.
    yes = false;
    open();
    press(START);
    EXPECT_EQ(dialogs, std::vector<std::string>{question});
    ASSERT_TRUE(platform::pump_until([&] { return read_records(records.path(), "server").size() == 1; }, 20000ms));
    const auto first = read_records(records.path(), "server")[0];
    // Neither option may reach the server: without a password the console is left out, not opened
    // with an empty one.
    EXPECT_FALSE(read_understood(records.path(), first.pid).option("ServerAdminPassword"));
    EXPECT_FALSE(read_understood(records.path(), first.pid).option("RCONEnabled"));
    auto& status = *form().status_label;
    EXPECT_TRUE(platform::pump_until([&] { return status.text().find(" · RCON 未启用") != std::string::npos; }, 5000ms))
        << status.text();
    press(STOP);
    ASSERT_TRUE(pump_until_logged("服务器进程已退出"));
    // Emptied so that a second question would be the only thing in the list.
    dialogs.clear();
    press(START);
    EXPECT_TRUE(dialogs.empty()) << dialogs.front();
    ASSERT_TRUE(platform::pump_until([&] { return read_records(records.path(), "server").size() == 2; }, 20000ms));
    press(STOP);
    // Asks the supervisor, not the log, where the exit line of the first stop would match at once.
    ASSERT_TRUE(platform::pump_until([&] { return !app_->supervisor.server_running(); }, 10000ms));
    // The answer 否 holds for one run, so a new window is needed to be asked again.
    app_.reset();

    // 是: 16 letters and digits in the field, saved, and the server started
    // with them stops safely.
    yes = true;
    dialogs.clear();
    open();
    press(START);
    ASSERT_FALSE(dialogs.empty());
    EXPECT_EQ(dialogs[0], question);
    const std::string made = app_->launch.admin_password;
    EXPECT_EQ(made.size(), 16u);
    EXPECT_EQ(made.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"),
              std::string::npos)
        << made;
    const auto saved = platform::read_file(paths.CONFIG_FILE);
    ASSERT_TRUE(saved.ok());
    EXPECT_NE(saved.value().find("\"admin_password\": \"" + made + "\""), std::string::npos) << saved.value();
    EXPECT_EQ(log_text().find(made), std::string::npos) << "no password in the log";
    // Three, as the records of the two servers from the first run are still in the folder.
    ASSERT_TRUE(platform::pump_until([&] { return read_records(records.path(), "server").size() == 3; }, 20000ms));
    const auto third = read_records(records.path(), "server")[2];
    EXPECT_EQ(read_understood(records.path(), third.pid).option("ServerAdminPassword"), made);
    press(STOP);
    // This run has a fresh panel, so the line is from this stop. It takes a working console, which
    // shows that tool and server agree on the new password.
    EXPECT_TRUE(pump_until_logged("世界已保存")) << log_text();
    EXPECT_TRUE(platform::pump_until([&] { return !app_->supervisor.server_running(); }, 10000ms));
}

// With another program on the RCON port the start would be refused once a
// password is set: no question, no password made and saved for nothing.
TEST_F(ServerControl, NoAdminPasswordQuestionWhenAnotherProgramHoldsTheRconPort) {
    config.admin_password.clear();
    ASSERT_TRUE(platform::write_file_atomic(paths.CONFIG_FILE, settings::config_file_text(config)).ok());
    const auto before = platform::read_file(paths.CONFIG_FILE);
    ASSERT_TRUE(before.ok());
    PortHolder holder(records.path(), config.rcon_port, "whatever");
    ASSERT_TRUE(holder.process.valid());
    // With yes as the answer, a question asked by mistake would leave a password in the record and
    // in the file, where the checks below would find it.
    yes = true;
    open();
    press(START);
    EXPECT_TRUE(dialogs.empty()) << dialogs.front();
    EXPECT_TRUE(app_->launch.admin_password.empty());
    EXPECT_EQ(platform::read_file(paths.CONFIG_FILE).value(), before.value()) << "nothing saved";
    ASSERT_TRUE(platform::pump_until([&] { return read_records(records.path(), "server").size() == 1; }, 20000ms))
        << "without a password the server has no console to guard, and starts";
    press(STOP);
    ASSERT_TRUE(platform::pump_until([&] { return !app_->supervisor.server_running(); }, 10000ms));
}

// The daily restart end to end, with an admin password of a blank and
// Chinese: the warning and the safe stop through the stand-in's console, and
// the server started again with the same password.
TEST_F(ServerControl, TheDailyRestartWarnsStopsSafelyAndStartsAgain) {
    const std::string options = core::join_path(core::parent_path(paths.CONFIG_FILE), "quorvane.json");
    ASSERT_TRUE(platform::write_file_atomic(
                    options, "{\"hosting\": {\"daily_restart\": \"04:00\", \"auto_update\": false, \"keep_backups\": 20}}")
                    .ok());
    // Ninety seconds before the restart at 04:00, late enough that a single warning is due. The
    // count of three commands at the end rests on this.
    now = server::wall_clock({2026, 12, 21, 3, 58, 30});
    seams.now = [this] { return now; };
    // Timers are collected, not started, so the schedule moves on only when the loop below calls
    // one of them.
    seams.after = [this](unsigned ms, std::function<void()> fn) { timers.emplace_back(ms, std::move(fn)); };
    open();
    press(START);
    ASSERT_TRUE(platform::pump_until([&] { return read_records(records.path(), "server").size() == 1; }, 20000ms));
    const unsigned long first = read_records(records.path(), "server")[0].pid;
    // The schedule's timers one at a time, the clock moved by each.
    ASSERT_TRUE(platform::pump_until(
        [&] {
            // One timer for each turn, with the real event loop running in between: stopping and
            // starting the server still take real time.
            if (!timers.empty() && !logged("计划任务完成")) {
                // Taken out of the list before it is called, because the callback may ask for its
                // next timer and so change the vector it would be sitting in.
                auto t = std::move(timers.front());
                timers.erase(timers.begin());
                // The clock moves first, so the callback sees the time at which it is due. The
                // cast drops parts of a second: a timer of 1500 ms moves the clock by 1 s.
                now += std::chrono::duration_cast<std::chrono::seconds>(std::chrono::milliseconds(t.first));
                t.second();
            }
            return logged("计划任务完成");
        },
        60000ms))
        << log_text();
    ASSERT_TRUE(platform::pump_until([&] { return read_records(records.path(), "server").size() == 2; }, 20000ms));
    std::string commands;
    read_whole(w(records.path() + "\\console-" + platform::decimal(static_cast<long long>(first)) + ".log"), commands);
    // The status line asks for the players in real time, so the number of these commands differs
    // from run to run. They are removed before the rest is compared; 12 is the 11 letters and the
    // line break.
    for (std::size_t at; (at = commands.find("ListPlayers\n")) != std::string::npos;) commands.erase(at, 12);
    // One warning, then the save and the exit.
    const std::string stop = "SaveWorld\nDoExit\n";
    // Must hold before the subtraction below, which would wrap round for a shorter text.
    ASSERT_GE(commands.size(), stop.size()) << commands;
    EXPECT_EQ(commands.substr(commands.size() - stop.size()), stop) << commands;
    // Three line breaks: one for the warning, whose wording is not checked here, and one each for
    // SaveWorld and DoExit.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), '\n'), 3) << commands;
    EXPECT_TRUE(logged("世界已保存")) << log_text();
    const unsigned long second = read_records(records.path(), "server")[1].pid;
    EXPECT_EQ(read_understood(records.path(), second).option("ServerAdminPassword"), config.admin_password);
    EXPECT_TRUE(dialogs.empty()) << dialogs.front();
}

// The form is a view of the application's record: a typed edit reaches the
// record at once, and "启动" starts what the record holds, even where the
// record changed without the window.
TEST_F(ServerControl, AStartTakesTheRecordNotTheWindows) {
    open();
    const HWND session = form().fields[0].entry->hwnd();
    SetFocus(session);
    // Selects the whole text, so that the first character typed replaces it.
    SendMessageW(session, EM_SETSEL, 0, -1);
    // Sent one UTF-16 unit at a time, as typing would, so the edit control reports its changes to
    // the form. The check that follows runs no event loop first: the record must already be up to
    // date.
    for (const wchar_t c : w("晨曦 部落")) SendMessageW(session, WM_CHAR, static_cast<WPARAM>(c), 1);
    EXPECT_EQ(app_->launch.session_name, "晨曦 部落");

    // Behind the windows' back: they keep showing what was typed.
    app_->launch.max_players = "12";
    app_->launch.mods = "111,222";
    EXPECT_EQ(window_text(form().fields[6].entry->hwnd()), config.max_players);
    EXPECT_EQ(window_text(form().mods_entry->hwnd()), std::string(server_tab::mods_placeholder));

    // Window and record now differ in the player limit and the mods, so what the server was told
    // shows which of the two was used.
    press(START);
    ASSERT_TRUE(platform::pump_until([&] { return !read_records(records.path(), "server").empty(); }, 20000ms));
    // Starts from the whole config with three changes, so a difference in some other option fails
    // the comparison as well.
    core::LauncherConfig expected = config;
    expected.session_name = "晨曦 部落";
    expected.max_players = "12";
    expected.mods = "111,222";
    EXPECT_EQ(read_understood(records.path(), read_records(records.path(), "server")[0].pid).lines(),
              understanding_of(expected));
    EXPECT_TRUE(dialogs.empty()) << dialogs.front();
}

}  // namespace

namespace {

// Some tests require this line to be absent. It must follow the tool's wording, or those would
// pass without showing anything.
const char* const AUTO_START_LINE = "已勾选“打开工具时自动启动服务器”，正在启动服务器...";

// Counts without overlap, since the search goes on behind each hit: "aa" is found twice in "aaaa".
// The part must not be empty, as the position would then never move on.
std::size_t times_in(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// Adds the option that starts the server together with the tool. The option takes effect at
// start-up, so choose() has to come before open().
class AutoStart : public ServerControl {
protected:
    // Replaces the whole options file with the text of a fresh record. For false that text has no
    // auto_start_server at all, because tool_options_text leaves out an option that was never
    // chosen, so the test with false covers a file from before the option.
    void choose(bool on) {
        settings::ToolOptions options;
        options.auto_start_server = on;
        ASSERT_TRUE(platform::write_file_atomic(settings::tool_options_file(paths), settings::tool_options_text(options)).ok());
    }
};

TEST_F(AutoStart, TheOptionStartsTheServerOnceAfterTheTakeOverFoundNone) {
    choose(true);
    open();
    const auto started = wait_for_records(records.path(), "server", 1);
    ASSERT_EQ(started.size(), 1u) << log_text();
    ASSERT_TRUE(app_->supervisor.server_running());
    const std::string text = log_text();
    EXPECT_EQ(times_in(text, AUTO_START_LINE), 1u) << text;
    EXPECT_EQ(times_in(text, "服务器进程已启动 (PID: " + platform::decimal(static_cast<long long>(started[0].pid)) + ")"),
              1u)
        << text;
    // The start itself logs 启动命令：, so this order puts the reason ahead of what it explains.
    EXPECT_LT(text.find(AUTO_START_LINE), text.find("启动命令：")) << "said before the start, as its reason";
    EXPECT_EQ(times_in(text, "检测到正在运行的服务器"), 0u) << text;
    EXPECT_TRUE(dialogs.empty());
    // A moment later: still the one server.
    EXPECT_TRUE(pump_until_next_idle());
    EXPECT_EQ(read_records(records.path(), "server").size(), 1u);
    EXPECT_EQ(times_in(log_text(), "服务器进程已启动"), 1u);
}

TEST_F(AutoStart, AServerTakenOverIsNotStartedAgain) {
    choose(true);
    const unsigned long pid = start_outside();
    open();
    const std::string text = log_text();
    EXPECT_EQ(times_in(text, "检测到正在运行的服务器 (PID: " + platform::decimal(static_cast<long long>(pid)) + ")"), 1u)
        << text;
    EXPECT_EQ(times_in(text, AUTO_START_LINE), 0u) << text;
    EXPECT_EQ(times_in(text, "服务器进程已启动"), 0u) << text;
    EXPECT_TRUE(pump_until_next_idle());
    // The one record is that of the server started outside.
    EXPECT_EQ(read_records(records.path(), "server").size(), 1u);
    EXPECT_TRUE(dialogs.empty());
}

// Nobody may be at the PC when the tool starts with Windows: no question
// waits, and a config.json that cannot be read never starts the defaults.
TEST_F(AutoStart, NoQuestionWaitsForAnAnswer) {
    struct Case {
        const char* what;
        std::string config_text;
        bool starts;
        const char* logged;
    };
    // Differs from the fixture's config in the password alone, so the second case fails for no
    // other reason.
    core::LauncherConfig no_admin = config;
    no_admin.admin_password.clear();
    // The one that starts nothing first: the next finds no server to take over.
    const Case cases[] = {
        {"a config.json that cannot be read", "{\"port\": ", false,
         "未自动启动服务器：config.json 无法使用，不用默认设置启动；请修正它，或检查表单后点击“保存配置”"},
        {"no admin password: not offered one, started without the console", settings::config_file_text(no_admin), true,
         AUTO_START_LINE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.clear();
        ASSERT_TRUE(platform::write_file_atomic(paths.CONFIG_FILE, c.config_text).ok());
        choose(true);
        open();
        if (c.starts) {
            // The count of one relies on the case before having started nothing: the records
            // folder is shared by both rounds.
            EXPECT_EQ(wait_for_records(records.path(), "server", 1).size(), 1u) << log_text();
        } else {
            EXPECT_TRUE(pump_until_next_idle());
            EXPECT_FALSE(app_->supervisor.process_handle());
        }
        EXPECT_EQ(times_in(log_text(), c.logged), 1u) << log_text();
        EXPECT_TRUE(dialogs.empty()) << dialogs.front();
        app_.reset();
    }
}

TEST_F(AutoStart, UncheckedNothingStarts) {
    choose(false);
    open();
    // An automatic start would have had this further idle moment to appear, which gives the checks
    // for nothing their meaning.
    EXPECT_TRUE(pump_until_next_idle());
    EXPECT_FALSE(app_->supervisor.process_handle());
    EXPECT_EQ(times_in(log_text(), AUTO_START_LINE), 0u);
}

// The day log through the real start-up: every line the panel shows, in the
// day's file, after its time.
TEST_F(ServerControl, EveryLineOfTheActivityLogIsInTheDaysFile) {
    // Shared with the callback in the seams, which may still be called while TearDown closes the
    // window. A plain local vector would be gone by then.
    auto seen_lines = std::make_shared<std::vector<std::string>>();
    auto& seen = *seen_lines;
    seams.log_seen = [seen_lines](std::string_view line) { seen_lines->emplace_back(line); };
    const platform::LocalTime at{2026, 12, 21, 10, 20, 30};
    // A fixed time gives each line the same stamp and settles the name of the day's file.
    seams.log_clock = [at] { return at; };
    open();
    app_->log("一行\n两行");
    press(START);
    ASSERT_TRUE(pump_until_logged("服务器进程已启动"));
    // Two lines from the text logged above and at least one from the start, so the comparison
    // below cannot pass on an empty log.
    ASSERT_GE(seen.size(), 3u);
    // Put together from the lines as the panel received them, so one that is lost, doubled or out
    // of order in the file makes the texts differ.
    std::string expected;
    for (const auto& line : seen) expected += core::day_log_text(at, line);
    std::string bytes;
    ASSERT_TRUE(read_whole(w(dir / "utils\\logs\\quorvane-2026-12-21.log"), bytes));
    EXPECT_EQ(bytes, expected);
    // Written out in full as well: expected comes from the tool's own formatting and would follow
    // a change made there.
    EXPECT_NE(bytes.find("10:20:30 一行\r\n10:20:30 两行\r\n"), std::string::npos) << bytes;
}

TEST_F(ServerControl, ADayLogThatCannotBeWrittenIsSaidOnceInThePanelNeverInADialog) {
    // A plain file with the folder's name keeps the folder from being made, so writing the day's
    // file fails.
    ASSERT_TRUE(platform::write_file_atomic(dir / "utils\\logs", "a file where the folder would be").ok());
    open();
    app_->log("一行");
    app_->log("又一行");
    const std::string text = log_text();
    // Two lines were logged after start-up, yet the failure is told once. The text stops before
    // the date, as this test leaves the log on the real clock.
    EXPECT_EQ(times_in(text, "无法写入日志文件 " + dir / "utils\\logs\\quorvane-"), 1u) << text;
    EXPECT_NE(text.find("又一行"), std::string::npos);
    EXPECT_TRUE(dialogs.empty());
}

}  // namespace
