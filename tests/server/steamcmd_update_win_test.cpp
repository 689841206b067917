/*
 * Runs SteamCMD updates against a helper program and checks the log, the dialogs and the restart
 * of the server around them. Two kinds of time are at work: the helper processes live in real
 * time, while the watchers poll on a manual clock in all but one test. The usual order is
 * therefore to start the update, wait until the process has really ended, and only then advance
 * the clock by one 2000 ms poll. Supervisor and SteamCmd refer to each other, which fixes the
 * order in which the fixture builds and drops them.
 */
#include "server/steamcmd_update.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "platform/files.h"

#include "platform/command_line.h"
#include "server/supervision.h"
#include "../helpers/understood.h"
#include "server_test_env.h"

namespace {

using namespace quorvane_test;
using platform::DialogKind;
using namespace std::chrono_literals;

const std::string DONE = "服务器下载/更新完成";
const Dialog DONE_DIALOG{DialogKind::info, "完成", "服务器下载/更新完成！"};

// The watchers run on a test clock: a 2000 ms poll costs nothing. The
// real-time fixture below keeps one run end to end on the system's time.
class SteamCmdUpdate : public ServerTestEnv {
protected:
    void SetUp() override {
        ServerTestEnv::SetUp();
        // The manual clock has to be in place before the supervisor and SteamCmd exist, so that
        // every timer they set runs on it.
        if (manual_time_) clock.emplace();
        // The supervisor is built first because SteamCmd takes a reference to it. Its callback can
        // therefore run while steamcmd is still null, or null again during TearDown, and tests the
        // pointer before use.
        supervisor = std::make_unique<server::Supervisor>(paths(), server::SupervisorParts{
            .update_running = [this] { return steamcmd && steamcmd->update_running(); },
            .log = logger});
        steamcmd = std::make_unique<server::SteamCmd>(paths(), logger, *supervisor);
    }
    void TearDown() override {
        // Every run's watcher sees its process end before the next test.
        for (const auto& r : read_records(records.path(), "steamcmd")) end_process(r.pid);
        // One poll is enough for a watcher to see that its process has ended. In real time the
        // loop is pumped instead, for at most 5 s, until no timer is left.
        if (clock)
            clock->advance(2000ms);
        else
            platform::pump_until([] { return !platform::next_timer_due(); }, 5000ms);
        EXPECT_FALSE(platform::next_timer_due()) << "a watcher is still polling";
        if (supervisor->process_handle()) children.push_back(supervisor->process_handle()->id());
        // The reverse of the building order: SteamCmd holds a reference to the supervisor and must
        // go first.
        steamcmd.reset();
        supervisor.reset();
        ServerTestEnv::TearDown();
    }
    bool install_steamcmd() { return install_helper("steamcmd.exe", paths().steamcmd_exe); }
    std::vector<std::string> expected_args() const {
        return {paths().steamcmd_exe, "+login",    "anonymous",           "+force_install_dir",
                paths().server_dir,   "+app_update", "2430930", "validate", "+quit"};
    }
    // Waits for the one SteamCMD stand-in of the test to be up, then to end.
    Record started_and_ended(std::size_t count = 1) {
        // The count covers all runs since the test began, as earlier records stay in the folder: a
        // second run is awaited with 2. The newest record is returned, or an empty one if none
        // came.
        const auto rec = wait_for_records(records.path(), "steamcmd", count);
        EXPECT_EQ(rec.size(), count);
        for (const auto& r : rec) EXPECT_TRUE(wait_for_exit(r.pid));
        return rec.empty() ? Record{} : rec.back();
    }

    std::optional<platform::ManualClock> clock;
    // SetUp reads it, so it has to be decided by then; a derived fixture sets it in its
    // constructor, which runs before SetUp.
    bool manual_time_ = true;
    // A fresh run's server control: no launcher settings of its own (the
    // defaults), no server watched.
    std::unique_ptr<server::Supervisor> supervisor;
    std::unique_ptr<server::SteamCmd> steamcmd;
};

// The same fixture on the system's clock, for one run in which the polling really waits.
class SteamCmdUpdateInRealTime : public SteamCmdUpdate {
protected:
    SteamCmdUpdateInRealTime() { manual_time_ = false; }
};

TEST_F(SteamCmdUpdate, WithoutSteamCmdOnlyTheFirstLineAndTheTwoLineError) {
    steamcmd->update_server();
    // The start is logged before the program is looked for, so this line appears even though no
    // command follows.
    EXPECT_EQ(log, std::vector<std::string>{"开始下载/更新服务器..."});
    EXPECT_EQ(dialogs, (std::vector<Dialog>{
                           {DialogKind::error, "错误",
                            "未找到 steamcmd.exe：请把 steamcmd.exe 放进 quorvane.exe 旁边的 steamcmd 文件夹（" +
                                core::parent_path(paths().steamcmd_exe) + "）"}}));
    EXPECT_FALSE(platform::next_timer_due()) << "no watcher";
    EXPECT_TRUE(read_records(records.path(), "steamcmd").empty());
}

TEST_F(SteamCmdUpdateInRealTime, ANormalRunLogsTheCommandAndReportsCompletionOnce) {
    ASSERT_TRUE(install_steamcmd());
    // Long enough for the test to see that there is no dialog while SteamCMD runs, short enough
    // not to slow the suite.
    ScopedEnv life("QUORVANE_STEAMCMD_LIFETIME_MS", "800");
    steamcmd->update_server();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "开始下载/更新服务器...");
    std::string joined;
    for (const auto& a : expected_args()) joined += (joined.empty() ? "" : " ") + a;
    EXPECT_EQ(log[1], "执行命令：" + joined) << "no quotes in the log";
    EXPECT_TRUE(dialogs.empty()) << "nothing until SteamCMD has ended";

    const auto rec = wait_for_records(records.path(), "steamcmd", 1);
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec[0].argv, expected_args());
    EXPECT_EQ(rec[0].cwd, paths().steamcmd_base_dir);
    // The log shows the arguments merely joined by blanks, but the process gets a properly quoted
    // command line. The server folder contains blanks and would otherwise arrive as several
    // arguments.
    EXPECT_EQ(rec[0].command_line, platform::build_command_line(expected_args()));
    EXPECT_NE(rec[0].command_line.find("\"" + paths().server_dir + "\""), std::string::npos);

    ASSERT_TRUE(pump_until_logged(DONE));
    EXPECT_EQ(dialogs, std::vector<Dialog>{DONE_DIALOG});
    // Longer than one 2000 ms poll, so a watcher that went on after its report would show up as a
    // second completion.
    platform::pump_for(2500ms);
    EXPECT_EQ(count(DONE), 1u);
    EXPECT_EQ(dialogs.size(), 1u);
}

TEST_F(SteamCmdUpdate, ANonZeroExitCodeIsReportedAsAFailureWithItsCode) {
    ASSERT_TRUE(install_steamcmd());
    ScopedEnv code("QUORVANE_STEAMCMD_EXIT_CODE", "8");
    steamcmd->update_server();
    const std::string failed = "服务器下载/更新失败（退出代码 8）";
    // The real exit must come before the clock moves. Otherwise the poll would find SteamCMD still
    // running and the report would be one poll late.
    started_and_ended();
    clock->advance(2000ms);
    EXPECT_EQ(count(failed), 1u);
    EXPECT_EQ(dialogs, (std::vector<Dialog>{{DialogKind::error, "错误", failed}}));
    // Time for five further polls, none of which may add a report.
    clock->advance(10s);
    EXPECT_EQ(count(DONE), 0u) << "no completion for a failed run";
    EXPECT_EQ(count(failed), 1u);
}

// The stand-in server without an admin password: its stop is the forced one.
TEST_F(SteamCmdUpdate, AnUpdateWhileTheServerRunsAsksStopsItUpdatesAndStartsItAgain) {
    ASSERT_TRUE(install_steamcmd());
    ASSERT_TRUE(install_helper("ArkAscendedServer.exe", paths().server_exe));
    supervisor->start_server();
    ASSERT_TRUE(supervisor->process_handle() && !supervisor->process_handle()->has_exited());
    const unsigned long first = supervisor->process_handle()->id();
    const auto up = wait_for_records(records.path(), "server", 1);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(read_understood(records.path(), up[0].pid).lines(), understanding_of(core::DEFAULT_CONFIG));
    const Dialog question{DialogKind::yes_no, "下载/更新", server::UPDATE_WHILE_RUNNING_QUESTION};

    // 否: nothing happens.
    auto previous = platform::set_dialog_handler([&](DialogKind kind, const std::string& title, const std::string& text) {
        // This handler answers no by returning false; the one from the fixture answers yes. It is
        // put back before the second half of the test.
        dialogs.push_back({kind, title, text});
        return false;
    });
    log.clear();
    steamcmd->update_server();
    platform::set_dialog_handler(previous);
    EXPECT_EQ(dialogs, std::vector<Dialog>{question});
    EXPECT_EQ(log, std::vector<std::string>{"已取消下载/更新：服务器正在运行"});
    EXPECT_TRUE(supervisor->server_running());
    EXPECT_TRUE(read_records(records.path(), "steamcmd").empty());

    // 是: stopped first, SteamCMD while nothing runs, then started again.
    dialogs.clear();
    log.clear();
    // Set before the update, since SteamCMD is only created later, once the server has stopped,
    // and takes its environment then.
    ScopedEnv life("QUORVANE_STEAMCMD_LIFETIME_MS", "300");
    steamcmd->update_server();
    steamcmd->update_server();  // pressed again while it stops: no second question, no second run
    EXPECT_EQ(dialogs, std::vector<Dialog>{question});
    EXPECT_EQ(count("正在停止服务器以便更新，请稍候"), 1u);
    // The forced stop's wait ends on the event loop.
    ASSERT_TRUE(pump_until_logged("开始下载/更新服务器..."));
    const auto rec = wait_for_records(records.path(), "steamcmd", 1);
    ASSERT_EQ(rec.size(), 1u);
    // The server's files are about to be rewritten, so its old process must be gone by the time
    // SteamCMD has left a record.
    EXPECT_FALSE(process_alive(first)) << "SteamCMD runs only once the server has ended";
    // Compares positions in the log. If the exit was never logged, find returns the end, which is
    // not less, and the check fails.
    EXPECT_LT(std::find(log.begin(), log.end(), "服务器进程已退出"),
              std::find(log.begin(), log.end(), "开始下载/更新服务器..."));
    started_and_ended();
    clock->advance(2000ms);
    EXPECT_EQ(count(DONE), 1u);
    EXPECT_EQ(count("正在重新启动服务器..."), 1u);
    ASSERT_TRUE(supervisor->server_running());
    // A new process id proves a real restart and not the old handle kept.
    EXPECT_NE(supervisor->process_handle()->id(), first);
    EXPECT_EQ(dialogs, (std::vector<Dialog>{question, DONE_DIALOG}));

    // While nothing runs: a second press while SteamCMD runs starts no second
    // one, and "启动" starts no server on the files it rewrites.
    (void)supervisor->process_handle()->terminate();
    (void)supervisor->process_handle()->wait(5000);
    // Lets the server's watcher notice the exit now, so its lines land in the log before it is
    // cleared and do not disturb the counts below.
    clock->advance(2000ms);
    log.clear();
    dialogs.clear();
    // With no handle left, the update has no server to ask about or to stop.
    supervisor->process_handle().reset();
    steamcmd->update_server();
    steamcmd->update_server();
    EXPECT_EQ(count("SteamCMD 正在运行，请等它完成"), 1u);
    // The supervisor learns of the running update through the update_running callback given to it
    // in SetUp.
    supervisor->start_server();
    EXPECT_EQ(count("SteamCMD 正在更新服务器，请等它完成后再启动"), 1u);
    EXPECT_FALSE(supervisor->process_handle()) << "no server while SteamCMD runs";
    started_and_ended(2);
    clock->advance(2000ms);
    EXPECT_EQ(count(DONE), 1u);
    // Only a server that the update itself stopped is started again; here none was running.
    EXPECT_EQ(count("正在重新启动服务器..."), 0u);
    EXPECT_EQ(dialogs, (std::vector<Dialog>{{DialogKind::warning, "警告", "SteamCMD 正在更新服务器，请等它完成后再启动"},
                                           DONE_DIALOG}));
    EXPECT_FALSE(steamcmd->update_running()) << "once it has ended, a server may start again";
}

TEST_F(SteamCmdUpdate, AnExitCodeNobodyCanReadAndAPollThatFailsAreNoCompletion) {
    ASSERT_TRUE(install_steamcmd());
    struct Case {
        platform::ProcessRights rights;
        std::string line;
    };
    // Each case takes one right away from the handle. Without the query right the end is seen but
    // the exit code is not readable; without the synchronize right even the wait fails, with
    // Windows error 5, access denied.
    const Case cases[] = {
        {platform::ProcessRights::no_query, "服务器下载/更新失败：无法读取 SteamCMD 的退出代码"},
        {platform::ProcessRights::no_synchronize,
         "服务器下载/更新失败：无法查询 SteamCMD 的状态：" + platform::error_text(5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ScopedEnv life("QUORVANE_STEAMCMD_LIFETIME_MS", "600000");
        auto started = platform::start_process(paths().steamcmd_exe, {paths().steamcmd_exe}, {"", true});
        ASSERT_TRUE(started.ok());
        // The index of the case plus one is the number of records expected: 1 in the first pass, 2
        // in the second.
        ASSERT_FALSE(wait_for_records(records.path(), "steamcmd", &c - cases + 1).empty());
        // Opened while the process still runs, as a process id cannot be relied on after its end.
        // The full handle from the start is kept for ending the process and waiting for it.
        auto limited = platform::open_process(started.value().id(), c.rights);
        ASSERT_TRUE(limited.ok()) << limited.error().text;
        (void)started.value().terminate();
        ASSERT_EQ(started.value().wait(10000), platform::Process::WaitResult::ended);
        log.clear();
        dialogs.clear();
        // Hands the limited handle straight to the watcher, bypassing update_server, which would
        // start SteamCMD with a handle of its own.
        steamcmd->check_update(std::make_shared<platform::Process>(std::move(limited).value()));
        clock->advance(2000ms);
        EXPECT_EQ(log, std::vector<std::string>{c.line});
        EXPECT_EQ(dialogs, (std::vector<Dialog>{{DialogKind::error, "错误", c.line}}));
        // An unknown result must not pass for success.
        EXPECT_EQ(count(DONE), 0u);
    }
}

TEST_F(SteamCmdUpdate, TheServerWatcherKeepsPollingWhileTheCompletionBoxIsOpen) {
    ASSERT_TRUE(install_steamcmd());
    ASSERT_TRUE(install_helper("ArkAscendedServer.exe", paths().server_exe));
    supervisor->start_server();
    ASSERT_TRUE(supervisor->process_handle() && !supervisor->process_handle()->has_exited());
    const unsigned long server_pid = supervisor->process_handle()->id();
    const auto up = wait_for_records(records.path(), "server", 1);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(read_understood(records.path(), server_pid).lines(), understanding_of(core::DEFAULT_CONFIG));
    // The update stops the server, and starts it again before the box shows.
    ScopedEnv life("QUORVANE_STEAMCMD_LIFETIME_MS", "300");
    // The fixture's handler answers the question with yes, so the server is stopped and the update
    // goes on by itself.
    steamcmd->update_server();
    ASSERT_TRUE(pump_until_logged("开始下载/更新服务器..."));
    started_and_ended();
    // SteamCMD's watcher looks half-way between the new server watcher's polls.
    bool noticed_while_open = false;
    auto previous = platform::set_dialog_handler(
        [&](DialogKind kind, const std::string& title, const std::string& text) {
            dialogs.push_back({kind, title, text});
            // Acts on the completion box only. The question asked before the update came while the
            // other handler was in place.
            if (title == "完成" && supervisor->process_handle()) {
                // The box stays open for 2.5 s, running its own message loop,
                // and the server started again exits meanwhile.
                const unsigned long pid = supervisor->process_handle()->id();
                // Waits until the restarted server has left its record, the second in the folder,
                // so that a process which is really up is ended.
                EXPECT_FALSE(wait_for_records(records.path(), "server", 2).size() < 2);
                end_process(pid);
                // Advances the clock from inside a callback that an outer advance is running. 2500
                // ms exceed one poll of the server's watcher, so it must fire in that time, unless
                // timers are blocked while the box is open.
                clock->advance(2500ms);
                // The first exit line came from the stop before the update; the second can only be
                // from the server ended just now.
                noticed_while_open = count("服务器进程已退出") == 2;
            }
            return true;
        });
    clock->advance(2000ms);  // SteamCMD's watcher sees it ended
    // The handler refers to local variables and has to be replaced before the test returns.
    platform::set_dialog_handler(previous);
    EXPECT_EQ(dialogs.back(), DONE_DIALOG);
    EXPECT_TRUE(noticed_while_open) << "the server watcher stalled under the box";
    EXPECT_EQ(count("服务器进程已退出"), 2u);
    supervisor->process_handle().reset();
}

TEST_F(SteamCmdUpdate, ClosingSteamCmdEarlyIsReportedAsAFailedRun) {
    ASSERT_TRUE(install_steamcmd());
    ScopedEnv life("QUORVANE_STEAMCMD_LIFETIME_MS", "600000");
    steamcmd->update_server();
    const auto rec = wait_for_records(records.path(), "steamcmd", 1);
    ASSERT_EQ(rec.size(), 1u);
    // Passes the poll at 2000 ms, which finds SteamCMD still running, and stops between two polls.
    clock->advance(2500ms);
    EXPECT_EQ(count(DONE), 0u);
    end_process(rec[0].pid);  // as the user closing its console window
    // The watcher polls again 2000 ms after its last look, at 4000 ms; closed
    // early, SteamCMD ends with a non-zero exit code.
    const std::string failed = "服务器下载/更新失败（退出代码 1）";
    // 2500 + 1499 = 3999 ms, the last moment before the next poll. The extra millisecond below
    // makes it 4000, so the report is tied to the poll and not to the end of the process.
    clock->advance(1499ms);
    EXPECT_EQ(count(failed), 0u);
    clock->advance(1ms);
    EXPECT_EQ(count(failed), 1u);
    EXPECT_EQ(dialogs, (std::vector<Dialog>{{DialogKind::error, "错误", failed}}));
    clock->advance(10s);
    EXPECT_EQ(count(failed), 1u);
    EXPECT_EQ(count(DONE), 0u);
}

TEST_F(SteamCmdUpdate, AProcessThatCannotBeCreatedIsReportedInLogAndDialog) {
    // Something is there under the name, but it is no program.
    ASSERT_TRUE(CreateDirectoryW(w(paths().APP_DIR + "\\steamcmd").c_str(), nullptr));
    // A folder with the program's name gets past the missing-file check, so the failure comes from
    // creating the process.
    ASSERT_TRUE(CreateDirectoryW(w(paths().steamcmd_exe).c_str(), nullptr));
    steamcmd->update_server();
    // The start, the command and the failure. The command is logged before the attempt, so a
    // maintainer reading the log sees what was tried.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1].rfind("执行命令：", 0), 0u);
    const std::string prefix = "下载/更新失败：";
    // The text after the prefix comes from the system and can differ between machines, so it only
    // has to be present. The dialog must show exactly the line that was logged.
    EXPECT_EQ(log[2].rfind(prefix, 0), 0u) << log[2];
    EXPECT_GT(log[2].size(), prefix.size());
    EXPECT_EQ(dialogs, (std::vector<Dialog>{{DialogKind::error, "错误", log[2]}}));
    EXPECT_FALSE(platform::next_timer_due()) << "no watcher";
    clock->advance(10s);
    EXPECT_EQ(count(DONE), 0u);
}

}  // namespace
