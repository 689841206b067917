/*
 * Runs the server supervisor end to end against a small test server process: start, stop with
 * save, restart, crash restart, take-over and the status line, with its log lines, dialogs and
 * console traffic. A Rig joins a real supervisor to a real settings tab over one shared record,
 * and the Supervision fixture rebuilds it through renew. A test sets the form and environment,
 * acts through sup(), then drives timers by advancing a manual clock, or by waiting on the
 * system's time after in_real_time. Console replies and process exits are real events in both
 * modes, so they must be pumped or waited for before the clock moves on to the poll that notices
 * them. The results are read from the log and dialogs vectors and from the files each server
 * process leaves, which are found by its process id.
 */
#include "server/supervision.h"

#include <charconv>
#include <memory>
#include <optional>
#include <regex>
#include <thread>

#include "../helpers/port_holder_client.h"
#include "../helpers/stand_in_log.h"
#include "../helpers/understood.h"
#include "platform/command_line.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/widgets.h"
#include "server/console.h"
#include "server/launch_command.h"
#include "server/server_log.h"
#include "server_test_env.h"
#include "settings/config_file.h"
#include "server_tab/server_tab.h"

namespace {

using namespace quorvane_test;
using platform::DialogKind;
using platform::Process;
using namespace std::chrono_literals;

std::string decimal(unsigned long n) {
    // Room for 24 characters, more than the 20 digits of the largest 64-bit number. to_chars
    // writes no terminator, so the string ends at the pointer it returns: 7777 gives exactly
    // "7777".
    char buf[24];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
}

// The server control of one test and the real server settings tab with its
// action bar and status line, over a record of their own: the start reads the
// record the tab's fields update.
struct Rig {
    // Members are built in the order they are declared, not in the order written here: the
    // supervisor comes first, although its callbacks name steamcmd and tab. The callbacks reach
    // those through this when they are called, so the declaration order below must keep whatever a
    // part is handed at construction ahead of that part.
    Rig(const core::AppPaths& paths, const core::Log& log, const server::SupervisionTimes& times, std::function<bool()> crash_restart, server::StopWait stop_wait,
        std::function<void(const std::string&)> status_seen)
        : supervisor(paths,
                     {.launch_settings = [this] { return record; },
                      .launch_extras = [this] { return extras; },
                      .crash_restart = std::move(crash_restart),
                      .status_changed =
                          [this, seen = std::move(status_seen)](const std::string& line) {
                              // The tab is made last, in the constructor body, so a status line
                              // that comes up before then has no label to go to and reaches only
                              // the observer.
                              if (tab) tab->show_status(line);
                              if (seen) seen(line);
                          },
                      .update_running = [this] { return steamcmd.update_running(); },
                      .stop_wait = std::move(stop_wait),
                      .times = times,
                      .log = log}),
          steamcmd(paths, log, supervisor),
          certificates(paths, log) {
        root.set_layout<platform::StackLayout>().add(page, {.fill = platform::Fill::both, .expand = true});
        // The tab gets the same record and extras that the supervisor's callbacks return. That
        // link lets a test change the form and see the change in the next start.
        tab = std::make_unique<server_tab::ServerTab>(
            page, server_tab::ServerTabParts{paths, record, extras, options, supervisor, steamcmd, certificates, log});
        tab->add_server_buttons(page);
    }
    void show(const core::LauncherConfig& config, const core::LaunchExtras& x) {
        tab->load_into_ui(settings::loaded_from(config));
        tab->load_extras_into_ui(x);
    }

    // The launch_settings callback returns a copy of this record as it is at the moment of the
    // call, so an edit made between a button press and a delayed start still counts.
    core::LauncherConfig record = core::DEFAULT_CONFIG;
    core::LaunchExtras extras;
    settings::ToolOptions options;
    server::Supervisor supervisor;
    server::SteamCmd steamcmd;
    server::Certificates certificates;
    platform::TopLevel root{"Quorvane test", 900, 700};
    platform::Frame page{root};
    // Declared last so that it is destroyed first, while the page, the supervisor and the other
    // parts it was given still exist.
    std::unique_ptr<server_tab::ServerTab> tab;
};

// A port of its own for every server a test starts, so no console of an
// earlier test or of another test program answers.
unsigned long next_port() { return free_loopback_port(); }

// Blanks in the session name and in both passwords: every safe stop, console
// command and player count of these tests logs in with an admin password
// that holds a blank.
core::LauncherConfig form_config() {
    core::LauncherConfig c = core::DEFAULT_CONFIG;
    // The name holds a blank and non-ASCII characters, so each ordinary start also exercises
    // quoting and encoding of the command line.
    c.session_name = "我的 服务器";
    c.server_password = "pa ss";
    c.admin_password = "ad min";
    // An empty limit leaves the player limit out of the command line; the literal in the first
    // start test shows none.
    c.max_players = "";
    c.mods = "12345,22333";
    return c;
}

// Gives the arguments the server should report having understood for a form. The third parameter
// lists what the free-text extra arguments contribute, already split, because this expectation
// does not parse them itself.
std::vector<std::string> understanding(const core::LauncherConfig& c, const core::LaunchExtras& x = {},
                                       const std::vector<std::string>& extra = {}) {
    return quorvane_test::understanding_of(c, x, extra);
}

// The full log of a stop in which the console answers and the server leaves by itself, in order.
// Tests compare it with the whole log, so they clear the log just before the stop, and an
// additional or swapped line fails them.
const std::vector<std::string> SAFE_STOP{"正在保存世界...", "世界已保存", "已请求服务器退出", "正在等待服务器退出...",
                                         "服务器已停止", "服务器进程已退出"};

// The polls and delays run on a test clock, so a 2000 ms watcher poll costs
// nothing; the console's replies still come from its worker thread as
// messages, and are waited for as events. One case of each timed behaviour
// runs end to end on the system's time (in_real_time), in the same suite so
// that it runs in the suite's own test entry.
class Supervision : public ServerTestEnv {
protected:
    void SetUp() override {
        ServerTestEnv::SetUp();
        // The manual clock must exist before renew builds the supervisor, so that timers set from
        // then on belong to it. Tests on the system's time drop it again as their first timing
        // step.
        clock.emplace();
        times.save_reply_ms = 1500;
        times.exit_wait_ms = 1500;
        times.stop_poll_ms = 50;
        // Below one second on purpose: the log then names the delay as "200 毫秒", which several
        // tests count. The 3000 ms case elsewhere covers the wording in seconds.
        times.crash_restart_ms = 200;
        times.status_ms = 100;
        times.players_ms = 200;
        // Set before renew, because renew loads the form from config. A test that starts servers
        // with several forms takes another port for each round.
        config.rcon_port = decimal(next_port());
        renew(times);
    }
    void TearDown() override {
        // Only the current rig's handle is reached here. A test that calls renew must first end
        // the server of the old rig, because its handle goes away with that rig. The results of
        // terminate and wait are dropped, since the process may have ended already.
        if (sup().process_handle()) {
            children.push_back(sup().process_handle()->id());
            (void)sup().process_handle()->terminate();
            (void)sup().process_handle()->wait(5000);
        }
        // Whatever is still pending belongs to this test and drops out; its
        // timers fire once more and do nothing.
        rig.reset();
        if (clock) {
            // One advance by the longest poll period lets every remaining timer fire once. If one
            // is still due afterwards, it has set itself again although its owner is gone, and the
            // test fails.
            clock->advance(2000ms);  // the longest poll
            EXPECT_FALSE(platform::next_timer_due()) << "a timer of this test keeps coming back";
        } else {
            // Without the manual clock the same check has to wait for real timers, so it pumps
            // messages for up to 15 seconds until none is due.
            EXPECT_TRUE(platform::pump_until([] { return !platform::next_timer_due(); }, 15000ms))
                << "a timer of this test keeps coming back";
        }
        ServerTestEnv::TearDown();
    }

    // A fresh run of the tool with these times, its form showing the test's
    // settings.
    void renew(const server::SupervisionTimes& t) {
        // The old rig goes first. Assigning over it would build the new supervisor and window
        // while the old ones still live, and their timers and callbacks would overlap.
        rig.reset();
        // The callbacks read crash_restart, stop_wait and status_seen from the fixture at each
        // call, so a test can set these after the rig exists. The times are handed over at
        // construction, which is why a test that needs others calls renew again.
        rig = std::make_unique<Rig>(
            paths_, logger, t, [this] { return crash_restart; },
            [this](Process& p, unsigned long ms) { return stop_wait ? stop_wait(p, ms) : p.wait(ms); },
            [this](const std::string& line) {
                if (status_seen) status_seen(line);
            });
        rig->show(config, extras);
    }
    // Refers into the current rig, so a reference kept across renew would dangle. Tests call it
    // afresh each time.
    server::Supervisor& sup() { return rig->supervisor; }

    bool install_server() { return install_helper("ArkAscendedServer.exe", paths().server_exe); }
    // Built with the function that the supervisor's own module provides, from config and extras as
    // they are now. Comparing with it shows that the line reached the process unchanged; whether
    // the line means the right thing is checked separately through understanding.
    std::string expected_command_line() const {
        return server::start_command_line(config, extras, paths().server_exe);
    }
    std::string expected_log_line() const {
        return "启动命令：" + server::start_command_log_line(config, extras, paths().server_exe);
    }
    // Started as another program would start it, with the tool's command line
    // of the form as it is now.
    platform::Result<Process> start_by_someone_else() {
        // Bypasses the supervisor altogether, so no handle is held and nothing is logged. The
        // caller keeps the returned Process and must set the form to the foreign server's values
        // before calling.
        return platform::start_process(paths().server_exe, {paths().server_exe},
                                       {paths().server_work_dir, true, expected_command_line()});
    }
    std::vector<std::string> understood(unsigned long pid) const { return read_understood(records.path(), pid).lines(); }
    // Needs a process handle, since it reads the id through it. After a restart it describes the
    // new server.
    std::string started_line() {
        return "服务器进程已启动 (PID: " + decimal(sup().process_handle()->id()) + ")";
    }
    // The handle alone does not say that a server runs: it stays set after the process has ended,
    // so both conditions are needed.
    bool running() { return sup().process_handle() && !sup().process_handle()->has_exited(); }
    // Starts and waits until the server is up (it has left its record, and
    // its console listens), so that ending it never races with its start.
    void start_and_wait() {
        sup().start_server();
        // A fatal assertion in a helper leaves only the helper, not the test that called it. Tests
        // that depend on the server therefore assert running() again after this call.
        ASSERT_TRUE(sup().process_handle());
        wait_until_up(sup().process_handle()->id());
    }
    void wait_until_up(unsigned long pid) {
        // Looks for the record of this very process id, because the records of servers started
        // earlier in the test are still in the folder and would end the wait too soon.
        const bool up = platform::pump_until(
            [&] {
                for (const auto& r : read_records(records.path(), "server"))
                    if (r.pid == pid) return true;
                return false;
            },
            20000ms);
        ASSERT_TRUE(up) << "server " << pid << " did not come up";
        // Compares with the form as it is now, so this must run before a test changes config,
        // extras or extra_understood to something the server was not started with.
        EXPECT_EQ(understood(pid), understanding(config, extras, extra_understood))
            << "what server " << pid << " understood of its command line";
    }
    // Every server started so far understood the form as it is now.
    void every_server_understood_the_form() {
        // Holds only while the form stays the same for the whole test: each recorded server,
        // however long ago it ended, is compared with the current settings.
        for (const auto& r : read_records(records.path(), "server"))
            EXPECT_EQ(understood(r.pid), understanding(config, extras, extra_understood)) << r.pid;
    }
    // The commands the stand-in's console received, one a line, without the
    // status line's ListPlayers.
    std::string console_log(unsigned long pid) const {
        std::string bytes;
        read_whole(w(records.path() + "\\console-" + decimal(pid) + ".log"), bytes);
        // The status line polls the player count at moments the tests do not control, so its
        // commands are cut out: 11 letters and a newline make 12 bytes.
        // "ListPlayers\nSaveWorld\nListPlayers\nDoExit\n" becomes "SaveWorld\nDoExit\n".
        for (std::size_t at; (at = bytes.find("ListPlayers\n")) != std::string::npos;) bytes.erase(at, 12);
        return bytes;
    }
    // For the tests that want to see the player poll itself; console_log would have removed it.
    std::string raw_console_log(unsigned long pid) const {
        std::string bytes;
        read_whole(w(records.path() + "\\console-" + decimal(pid) + ".log"), bytes);
        return bytes;
    }
    void use(const core::LauncherConfig& c, const core::LaunchExtras& x = {}) {
        // Updates the expectation and the visible form together, which must stay in step. Leaving
        // out the second argument resets the extras to their defaults; extra_understood is not
        // touched and has to be set by the caller.
        config = c;
        extras = x;
        rig->show(config, extras);
    }
    // The safe stop under way to its end: the console's answers arrive as
    // messages, the stand-in exits after DoExit, and the stop's next poll
    // (on the test clock) sees it gone.
    void finish_safe_stop(unsigned long pid, std::size_t exits = 1) {
        // exits is the total number of exit lines expected since the log was last cleared, not the
        // number for this stop: a second stop in the same log passes 2. Otherwise the first stop's
        // lines would satisfy the wait at once.
        ASSERT_TRUE(platform::pump_until(
            [&] { return count("正在等待服务器退出...") >= exits || count("服务器进程已退出") >= exits; }, 8000ms));
        // The process must really be gone before the clock moves. A poll that ran earlier would
        // find it alive, and the single advance below would not produce the exit line. In a
        // restart, that same advance also starts the next server.
        ASSERT_TRUE(wait_for_exit(pid));
        clock->advance(std::chrono::milliseconds(times.stop_poll_ms));
        ASSERT_EQ(count("服务器进程已退出"), exits);
    }
    // The status line's players poll (on the test clock) until the console
    // has answered, which ends a restart's wait for its server.
    bool console_answered() {
        // The condition itself moves the clock by one status period on each pass, while pumping in
        // between delivers the console's real answer. Neither alone would end the wait.
        return platform::pump_until(
            [&] {
                clock->advance(std::chrono::milliseconds(times.status_ms));
                return sup().status_line().find("正在启动...") == std::string::npos;
            },
            8000ms);
    }
    // The watcher's next poll after the process has ended.
    void watcher_sees_exit(unsigned long pid) {
        ASSERT_TRUE(wait_for_exit(pid));
        // 2000 ms is one full watcher period, so exactly one look at the ended process is due,
        // wherever in its period the watcher stood.
        clock->advance(2000ms);
    }

    core::LauncherConfig config = form_config();
    core::LaunchExtras extras;
    std::vector<std::string> extra_understood;  // what the extra arguments add
    server::SupervisionTimes times;  // shortened, so that a time-out costs a moment
    // Engaged means test time, empty means the system's time. TearDown chooses its way of draining
    // timers by this.
    std::optional<platform::ManualClock> clock;
    // The case runs on the system's time from here on.
    void in_real_time() { clock.reset(); }

    // The server control and its tab; remade by renew.
    std::unique_ptr<Rig> rig;
    bool crash_restart = false;   // the option "服务器意外退出时自动重启"
    server::StopWait stop_wait;   // empty: the real wait
    std::function<void(const std::string&)> status_seen;
};

// The exact comparison of the whole log shows that a start writes two lines and nothing more. The
// command line is then checked twice, as raw text and as what the server understood, because equal
// text alone would not show that the quoting is right.
TEST_F(Supervision, StartRunsTheServerFromTheFormInItsWorkingFolderAndLogsIt) {
    ASSERT_TRUE(install_server());
    sup().start_server();
    ASSERT_TRUE(sup().process_handle());
    EXPECT_EQ(log, (std::vector<std::string>{expected_log_line(), started_line()}));
    EXPECT_TRUE(dialogs.empty());
    ASSERT_FALSE(log.empty());
    // Written out in full instead of through the helper, so the masking and the order of the
    // options are checked independently. Both passwords appear as the same eight asterisks,
    // whatever their length.
    EXPECT_EQ(log[0], "启动命令：\"" + paths().server_exe +
                          "\" TheIsland_WP?listen?SessionName=\"我的 服务器\"?Port=7777?QueryPort=8888?RCONEnabled=True"
                          "?RCONPort=" + config.rcon_port +
                          "?ServerPassword=\"********\"?ServerAdminPassword=\"********\" -NoBattlEye -NoTrust"
                          " -busycors -mods=12345,22333");
    EXPECT_EQ(log[0].find("pa ss"), std::string::npos) << "a password in the log";

    // The server writes its record after it has started, so the record is awaited; start_server
    // returns before it is there.
    const auto rec = wait_for_records(records.path(), "server", 1);
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec[0].pid, sup().process_handle()->id());
    EXPECT_EQ(rec[0].command_line, expected_command_line());
    // What the server understood: the real passwords, exactly.
    EXPECT_EQ(understood(rec[0].pid), understanding(config));
    EXPECT_EQ(rec[0].cwd, paths().server_work_dir);
    EXPECT_TRUE(running());
}

TEST_F(Supervision, StartWhileRunningOnlyWarns) {
    ASSERT_TRUE(install_server());
    start_and_wait();
    ASSERT_TRUE(running());
    const unsigned long pid = sup().process_handle()->id();
    // A copy taken before the second press: an equal log afterwards shows that the warning goes to
    // the dialog only.
    const auto lines = log;
    sup().start_server();
    EXPECT_EQ(dialogs, (std::vector<Dialog>{{DialogKind::warning, "警告", "服务器已在运行中！"}}));
    EXPECT_EQ(log, lines);
    EXPECT_EQ(sup().process_handle()->id(), pid);
    // Gives a start that was merely delayed the chance to happen before the records are counted.
    clock->advance(2000ms);
    EXPECT_EQ(read_records(records.path(), "server").size(), 1u);
}

// The environment comes without a server program, so the first start fails for real. The second
// half shows that a failed start leaves the handle of the earlier, ended server in place and does
// not clear it.
TEST_F(Supervision, AMissingServerExecutableSaysToDownloadFirst) {
    sup().start_server();
    const std::string text = "未找到服务器程序：" + paths().server_exe + "\n请先点击“下载/更新”下载服务器。";
    EXPECT_EQ(log, std::vector<std::string>{text});
    EXPECT_EQ(dialogs, (std::vector<Dialog>{{DialogKind::error, "错误", text}}));
    EXPECT_FALSE(sup().process_handle());

    // With an exited server behind it, a failed start keeps that one.
    ASSERT_TRUE(install_server());
    {
        // A child process takes its environment when it is created, so the variable is needed only
        // around the start. The block ends its life there, and later starts do not inherit it.
        ScopedEnv life("QUORVANE_SERVER_LIFETIME_MS", "0");
        sup().start_server();
    }
    ASSERT_TRUE(sup().process_handle());
    const unsigned long pid = sup().process_handle()->id();
    watcher_sees_exit(pid);
    ASSERT_EQ(count("服务器进程已退出"), 1u);
    every_server_understood_the_form();
    // Windows does not let the image of a running process be deleted, so this works only because
    // the server was seen to exit first.
    ASSERT_TRUE(DeleteFileW(w(paths().server_exe).c_str()));
    sup().start_server();
    EXPECT_EQ(log.back(), text);
    ASSERT_TRUE(sup().process_handle());
    EXPECT_EQ(sup().process_handle()->id(), pid);
}

TEST_F(Supervision, AServerThatEndsByItselfIsLoggedWithItsExitCodeAndNotRestartedByDefault) {
    in_real_time();
    ASSERT_TRUE(install_server());
    {
        // 700 ms of life leave time for the check that no exit has been logged yet, and still end
        // well within the first watcher period.
        ScopedEnv life("QUORVANE_SERVER_LIFETIME_MS", "700");
        ScopedEnv code("QUORVANE_SERVER_EXIT_CODE", "3");
        sup().start_server();
    }
    ASSERT_TRUE(sup().process_handle());
    EXPECT_EQ(count("服务器进程已退出"), 0u);
    ASSERT_EQ(sup().process_handle()->wait(10000), Process::WaitResult::ended);
    // One poll period (2000 ms) and some slack for a loaded machine.
    EXPECT_TRUE(pump_until_logged("服务器意外退出（退出代码 3）", 1, 4000ms));
    EXPECT_EQ(count("服务器进程已退出"), 1u);
    // The watcher and the status line have ended, and no restart is queued.
    EXPECT_TRUE(platform::pump_until([] { return !platform::next_timer_due(); }, 5000ms));
    EXPECT_EQ(read_records(records.path(), "server").size(), 1u) << "the option is off";

    // A server that ended by itself leaves its handle behind, yet stop must treat it as not
    // running. The start that follows is outside the scoped variables, so this second server stays
    // up.
    sup().stop_server();
    EXPECT_EQ(log.back(), "服务器未在运行");
    sup().start_server();
    EXPECT_EQ(log.back(), started_line());
    EXPECT_TRUE(running());
    EXPECT_EQ(wait_for_records(records.path(), "server", 2).size(), 2u);
    every_server_understood_the_form();
    EXPECT_TRUE(dialogs.empty());
}

// The one run of the complete stop on real timers. The stop only begins inside the call; saving,
// the exit request and the wait go on from the event loop, so the log holds a single line when
// stop_server returns.
TEST_F(Supervision, StopSavesTheWorldThenAsksTheServerToExitAndWaitsForIt) {
    in_real_time();
    ASSERT_TRUE(install_server());
    start_and_wait();
    ASSERT_TRUE(running());
    const unsigned long pid = sup().process_handle()->id();
    log.clear();
    sup().stop_server();
    EXPECT_EQ(log, std::vector<std::string>{"正在保存世界..."}) << "the rest comes from the event loop";
    EXPECT_NE(sup().status_line().find("正在停止..."), std::string::npos) << sup().status_line();
    ASSERT_TRUE(pump_until_logged("服务器进程已退出"));
    EXPECT_EQ(log, SAFE_STOP);
    EXPECT_EQ(console_log(pid), "SaveWorld\nDoExit\n");
    // Code 0 tells the requested exit from termination: a terminated server is reported with code
    // 1 in the take-over test.
    EXPECT_EQ(sup().process_handle()->exit_code(), 0u) << "it ended by itself, not by force";
    // Until the watcher's next poll has seen the end too.
    EXPECT_TRUE(platform::pump_until([] { return !platform::next_timer_due(); }, 5000ms));
    EXPECT_EQ(log, SAFE_STOP) << "one exit line, no crash report";
    EXPECT_EQ(sup().process_handle()->id(), pid) << "process_handle is never cleared";
    EXPECT_EQ(sup().status_line(), "服务器状态：未运行");
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(Supervision, EveryConsoleFailureFallsBackToTheForcedStopWithItsReason) {
    ASSERT_TRUE(install_server());
    // mode tells the test server's console how to misbehave, lines is the complete log expected of
    // the stop, and commands is what the console should have received by then. It shows how far
    // the stop got before falling back.
    struct Case {
        const char* mode;
        bool admin_password;
        std::vector<std::string> lines;
        const char* commands;
        // The stop's wait after DoExit: none, so its first look finds the
        // server still there (the wait's deadline is on the system's time).
        bool no_exit_wait = false;
    };
    // Builds the log for a failure while saving. With "连接被拒绝" it gives the save line, the failure
    // line with that reason, the line for the stopped server and the exit line, four in all.
    const auto forced = [](const std::string& reason) {
        return std::vector<std::string>{"正在保存世界...", "无法通过 RCON 保存世界（" + reason + "），将强制停止服务器",
                                        "服务器已停止", "服务器进程已退出"};
    };
    const Case cases[] = {
        {"", false,
         {"无法通过 RCON 保存世界（未设置管理员密码），将强制停止服务器", "服务器已停止", "服务器进程已退出"},
         ""},
        {"refuse", true, forced("连接被拒绝"), ""},
        {"wrong_password", true, forced("管理员密码错误"), ""},
        {"silent", true, forced("等待回复超时"), ""},
        {"hang_up", true, forced("连接被服务器关闭"), ""},
        {"garbage", true, forced("回复格式错误"), ""},
        {"no_save", true, forced("等待回复超时"), "SaveWorld\n"},
        // Only "World Saved" is a save; any other answer is logged as it came.
        {"save_fails", true, forced("服务器回复：Failed to save world: disk full"), "SaveWorld\n"},
        {"no_exit", true,
         {"正在保存世界...", "世界已保存", "已请求服务器退出", "正在等待服务器退出...",
          "服务器没有按时退出，将强制停止服务器", "服务器已停止", "服务器进程已退出"},
         "SaveWorld\nDoExit\n", true},
    };
    // The order in each round matters: form and port first, then the environment variable, then
    // renew with the round's times, then the start, which hands the variable to the child. A fresh
    // port keeps the console of an earlier round from answering.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        auto cfg = form_config();
        cfg.rcon_port = decimal(next_port());
        if (!c.admin_password) cfg.admin_password.clear();
        use(cfg);
        ScopedEnv mode("QUORVANE_SERVER_RCON", c.mode);
        auto t = times;
        if (c.no_exit_wait) t.exit_wait_ms = 0;
        renew(t);
        start_and_wait();
        const unsigned long pid = sup().process_handle()->id();
        // Drops the start's lines and those of the previous round. With the old exit line still
        // there, the wait below would end before this stop had done anything.
        log.clear();
        sup().stop_server();
        ASSERT_TRUE(pump_until_logged("服务器进程已退出")) << testing::PrintToString(log);
        EXPECT_EQ(log, c.lines);
        EXPECT_FALSE(process_alive(pid));
        EXPECT_EQ(console_log(pid), c.commands);
        EXPECT_TRUE(dialogs.empty());
    }
}

TEST_F(Supervision, ASecondStopWhileItWaitsForcesTheStopAtOnce) {
    ASSERT_TRUE(install_server());
    // The console accepts the stop's request but never answers, so the stop stays in its wait for
    // the save and the second press meets it there.
    ScopedEnv mode("QUORVANE_SERVER_RCON", "silent");
    renew({});  // the real minute for the save
    start_and_wait();
    const unsigned long pid = sup().process_handle()->id();
    log.clear();
    sup().stop_server();
    clock->advance(300ms);
    sup().stop_server();
    ASSERT_TRUE(pump_until_logged("服务器进程已退出"));
    EXPECT_EQ(log, (std::vector<std::string>{"正在保存世界...", "再次点击“停止”，立即强制停止服务器", "服务器已停止",
                                             "服务器进程已退出"}));
    EXPECT_FALSE(process_alive(pid));
    // The console's late failure (its server is gone) changes nothing. A
    // command sent after it is answered after it.
    std::optional<server::ConsoleReply> probe;
    // Used as a marker: its answer comes after the late failure of the save, so once the probe has
    // been answered, that failure has been delivered too. Only then does an unchanged log of four
    // lines prove that it was ignored.
    sup().console_command("SaveWorld", [&](const server::ConsoleReply& r) { probe = r; });
    ASSERT_TRUE(platform::pump_until([&] { return probe.has_value(); }, 10000ms));
    clock->advance(1000ms);
    EXPECT_EQ(log.size(), 4u);
}

// A start while a stop still waits for its server would be taken for the old
// server and stopped in its place.
TEST_F(Supervision, AStartWhileAStopWaitsIsRefusedAndStartsNoSecondServer) {
    ASSERT_TRUE(install_server());
    // In this mode the console acknowledges the exit request but the server stays, which holds the
    // stop in its waiting phase until the test ends the process itself.
    ScopedEnv mode("QUORVANE_SERVER_RCON", "no_exit");
    start_and_wait();
    const unsigned long pid = sup().process_handle()->id();
    sup().stop_server();
    ASSERT_TRUE(pump_until_logged("正在等待服务器退出..."));
    // The server has gone by itself; the stop has not yet seen it.
    (void)sup().process_handle()->terminate();
    // The gap under test: the process is gone, but the clock has not moved, so the stop has not
    // polled and still counts as under way. A start in this state must be turned away.
    ASSERT_TRUE(wait_for_exit(pid));
    log.clear();
    sup().start_server();
    EXPECT_EQ(log, std::vector<std::string>{"正在停止服务器，请稍候"});
    EXPECT_EQ(dialogs, (std::vector<Dialog>{{DialogKind::warning, "警告", "正在停止服务器，请稍候"}}));
    // Lets the stop's poll notice the exit, and would also bring out a start that had been queued
    // instead of refused.
    clock->advance(2000ms);
    ASSERT_TRUE(pump_until_logged("服务器进程已退出"));
    EXPECT_EQ(read_records(records.path(), "server").size(), 1u) << "no second server";
    EXPECT_FALSE(running());
}

TEST_F(Supervision, StopWhenNothingRuns) {
    sup().stop_server();
    EXPECT_EQ(log, std::vector<std::string>{"服务器未在运行"});
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(Supervision, AServerOfThisInstallationStartedBeforeIsTakenOverAndNeverStartedTwice) {
    ASSERT_TRUE(install_server());
    // Started by someone else, from a path spelt in other letter case.
    auto other = start_by_someone_else();
    ASSERT_TRUE(other.ok());
    wait_until_up(other.value().id());
    const std::string taken = "检测到正在运行的服务器 (PID: " + decimal(other.value().id()) + ")";
    core::AppPaths table = paths();
    // Raises the ASCII letters of the path only. Windows compares file names without regard to
    // letter case, so the changed text still names the same file, while a plain string comparison
    // of the two paths would fail.
    for (char& ch : table.server_exe)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    paths_ = table;

    // The start finds the foreign server, adopts it and warns, all in one call: the handle then
    // carries the other process's id, and no process of our own is created.
    sup().start_server();
    EXPECT_EQ(log, std::vector<std::string>{taken});
    EXPECT_EQ(dialogs, (std::vector<Dialog>{{DialogKind::warning, "警告", "服务器已在运行中！"}}));
    ASSERT_TRUE(sup().process_handle());
    EXPECT_EQ(sup().process_handle()->id(), other.value().id());
    EXPECT_TRUE(sup().server_running());
    clock->advance(2000ms);
    EXPECT_EQ(read_records(records.path(), "server").size(), 1u) << "no second server";

    sup().take_over_running_server();  // start-up of a later run: nothing more
    EXPECT_EQ(count(taken), 1u);

    log.clear();
    // An adopted server gets the same stop with save as one started here, since its console login
    // is known from its own command line.
    sup().stop_server();
    finish_safe_stop(other.value().id());
    EXPECT_EQ(log, SAFE_STOP);
}

TEST_F(Supervision, TakeOverAtStartUpWatchesTheRunningServer) {
    ASSERT_TRUE(install_server());
    // With nothing running the call has to stay silent, because it is made at start-up, when this
    // is the usual case.
    sup().take_over_running_server();
    EXPECT_TRUE(log.empty()) << "nothing runs, nothing to say";
    auto other = start_by_someone_else();
    ASSERT_TRUE(other.ok());
    wait_until_up(other.value().id());
    sup().take_over_running_server();
    EXPECT_EQ(log, std::vector<std::string>{"检测到正在运行的服务器 (PID: " + decimal(other.value().id()) + ")"});
    (void)other.value().terminate();
    watcher_sees_exit(other.value().id());
    EXPECT_EQ(count("服务器意外退出（退出代码 1）"), 1u);
}

TEST_F(Supervision, RestartWhenNothingRunsStartsASecondLaterWithTheFormOfThatMoment) {
    in_real_time();
    ASSERT_TRUE(install_server());
    sup().restart_server();
    EXPECT_EQ(log, (std::vector<std::string>{"服务器未在运行", "正在重启服务器..."}));
    EXPECT_FALSE(sup().process_handle()) << "the start comes later, from the event loop";

    // Changed after the press but before the delayed start. The expected log line below is
    // computed from the new config, so a start that had kept the settings of the press would fail.
    config.session_name = "后来 改的";
    rig->show(config, extras);
    ASSERT_TRUE(platform::pump_until([&] { return sup().process_handle().has_value(); }, 5000ms));
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[2], expected_log_line());
    EXPECT_EQ(log[3], started_line());
    const auto rec = wait_for_records(records.path(), "server", 1);
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(understood(rec[0].pid), understanding(config));
    EXPECT_EQ(read_understood(records.path(), rec[0].pid).option("SessionName"), "后来 改的");
}

// Twenty presses must amount to one restart. The expected log has nine lines: the restart line,
// the six of the stop, and the command and start lines of the new server.
TEST_F(Supervision, RestartStopsSafelyThenStartsOnceHoweverOftenItIsPressed) {
    ASSERT_TRUE(install_server());
    start_and_wait();
    ASSERT_TRUE(running());
    const unsigned long first = sup().process_handle()->id();
    log.clear();
    for (int i = 0; i < 20; ++i) sup().restart_server();
    finish_safe_stop(first);
    // The new server is started within the same clock advance that noticed the old one's exit, so
    // the handle has already changed here without a further wait.
    ASSERT_NE(sup().process_handle()->id(), first);
    EXPECT_FALSE(process_alive(first));
    EXPECT_TRUE(running());
    std::vector<std::string> expected{"正在重启服务器..."};
    expected.insert(expected.end(), SAFE_STOP.begin(), SAFE_STOP.end());
    expected.push_back(expected_log_line());
    expected.push_back(started_line());
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(dialogs.empty()) << "no warnings for the further presses";
    wait_until_up(sup().process_handle()->id());
    EXPECT_EQ(read_records(records.path(), "server").size(), 2u);

    // Until the new server's console has answered, the restart is not over.
    EXPECT_NE(sup().status_line().find("正在启动..."), std::string::npos) << sup().status_line();
    // The old server is gone and the new one is up, but its console has not answered a poll yet,
    // so the restart still counts as under way and this press must leave no trace in the log.
    sup().restart_server();
    EXPECT_EQ(log, expected) << "a press while the new server comes up is ignored";
    ASSERT_TRUE(console_answered());

    // Once done, "重启" works again.
    const unsigned long second = sup().process_handle()->id();
    log.clear();
    sup().restart_server();
    finish_safe_stop(second);
    ASSERT_EQ(log.size(), 9u);
    EXPECT_EQ(log[0], "正在重启服务器...");
    EXPECT_EQ(log.back(), started_line());
}

// A console that will never let the tool in ends the restart's wait, so
// "重启" does not stay ignored for the life of the server.
TEST_F(Supervision, ARestartsServerWhoseConsoleRefusesThePasswordEndsTheWait) {
    ASSERT_TRUE(install_server());
    // Stays set for the whole test, because the server that the restart brings up must refuse the
    // login as well. The stops fall back to force for the same reason.
    ScopedEnv mode("QUORVANE_SERVER_RCON", "wrong_password");
    start_and_wait();
    const unsigned long first = sup().process_handle()->id();
    sup().restart_server();
    ASSERT_TRUE(pump_until_logged("服务器进程已退出", 1, 20000ms));
    ASSERT_TRUE(sup().process_handle());
    ASSERT_NE(sup().process_handle()->id(), first);
    wait_until_up(sup().process_handle()->id());
    const std::string gave_up = "重启后的服务器无法通过 RCON 连接（管理员密码错误），不再等待它启动完成";
    EXPECT_TRUE(platform::pump_until(
        [&] {
            // Each pass makes one more player poll due. The refusal arrives from the console's
            // worker as a message, so the clock is moved repeatedly until the line that gives up
            // the wait appears, and it must appear once.
            clock->advance(std::chrono::milliseconds(times.status_ms));
            return count(gave_up) == 1;
        },
        20000ms));
    EXPECT_EQ(sup().status_line().find("正在启动..."), std::string::npos) << sup().status_line();
    const unsigned long second = sup().process_handle()->id();
    log.clear();
    sup().restart_server();
    ASSERT_FALSE(log.empty()) << "the next press is heard";
    EXPECT_EQ(log[0], "正在重启服务器...");
    ASSERT_TRUE(pump_until_logged("服务器进程已退出", 1, 20000ms));
    EXPECT_FALSE(process_alive(second));
}

TEST_F(Supervision, OneWatcherPerProcessLogsEachExitOnce) {
    ASSERT_TRUE(install_server());
    start_and_wait();
    sup().stop_server();
    finish_safe_stop(sup().process_handle()->id());
    // start_and_wait pumps messages but leaves the manual clock alone, so the first server's
    // watcher has not ticked since its server ended. It wakes when the second server is already in
    // the handle and must not take that one for its own.
    start_and_wait();  // before the first watcher's next tick
    clock->advance(2500ms);
    EXPECT_EQ(count("服务器进程已退出"), 1u) << "the first watcher ended with its process";

    sup().stop_server();
    // The log has not been cleared since the first stop, hence a total of 2.
    finish_safe_stop(sup().process_handle()->id(), 2);
    clock->advance(2500ms);
    EXPECT_EQ(count("服务器进程已退出"), 2u) << "once per process";
    EXPECT_EQ(count("服务器已停止"), 2u);
}

TEST_F(Supervision, AForcedStopThatTimesOutKillsTheProcess) {
    // Without an admin password there is no console to save through, so the stop goes straight to
    // the forced branch, whose wait is replaced here.
    config.admin_password.clear();
    use(config);
    ASSERT_TRUE(install_server());
    start_and_wait();
    ASSERT_TRUE(running());
    unsigned long asked = 0;
    // Reports a time-out without waiting, and notes the limit it was given. It must be set before
    // stop_server, since it may be called on another thread as soon as the stop is under way.
    stop_wait = ([&](Process&, unsigned long ms) -> platform::Result<Process::WaitResult> {
        asked = ms;
        return Process::WaitResult::timed_out;
    });
    log.clear();
    sup().stop_server();
    ASSERT_TRUE(pump_until_logged("服务器进程已退出"));
    EXPECT_EQ(asked, 10000u);
    EXPECT_EQ(log, (std::vector<std::string>{"无法通过 RCON 保存世界（未设置管理员密码），将强制停止服务器",
                                             "服务器已被强制终止", "服务器进程已退出"}));
    // The replaced wait said nothing about the process itself, so the real one is asked here
    // whether the kill took effect.
    EXPECT_EQ(sup().process_handle()->wait(5000), Process::WaitResult::ended);
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(Supervision, AFailedWaitIsLoggedWithItsDescriptionAndNoDialog) {
    config.admin_password.clear();
    use(config);
    ASSERT_TRUE(install_server());
    start_and_wait();
    ASSERT_TRUE(running());
    stop_wait = ([](Process&, unsigned long) -> platform::Result<Process::WaitResult> {
        // The text of the error is what must show up in the log after "停止服务器失败：". No exit line is
        // expected, so the test waits for the failure line instead.
        return platform::Error{6, "句柄无效。", false};
    });
    log.clear();
    sup().stop_server();
    ASSERT_TRUE(pump_until_logged("停止服务器失败：句柄无效。"));
    EXPECT_EQ(log, (std::vector<std::string>{"无法通过 RCON 保存世界（未设置管理员密码），将强制停止服务器",
                                             "停止服务器失败：句柄无效。"}));
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(Supervision, ACrashedServerIsStartedAgainAtMostThreeTimesInTheWindow) {
    ASSERT_TRUE(install_server());
    crash_restart = true;
    // In force for the whole test, so every server that the supervisor starts again inherits it
    // and crashes too.
    ScopedEnv life("QUORVANE_SERVER_LIFETIME_MS", "300");
    ScopedEnv code("QUORVANE_SERVER_EXIT_CODE", "5");
    // The first crash and its restart on the system's time, the rest on the
    // test clock.
    in_real_time();
    sup().start_server();
    ASSERT_TRUE(sup().process_handle());
    const unsigned long first = sup().process_handle()->id();
    // One poll period (2000 ms), the restart's 200 ms and some slack.
    ASSERT_TRUE(pump_until_logged("正在自动重启服务器...", 1, 6000ms));
    ASSERT_TRUE(sup().process_handle());
    EXPECT_NE(sup().process_handle()->id(), first);
    EXPECT_EQ(count("服务器意外退出（退出代码 5）"), 1u);
    // From here on the clock is the test's again, which spares the remaining rounds their
    // two-second polls.
    clock.emplace();
    const std::string give_up = "服务器在 10 分钟内已意外退出 3 次，不再自动重启";
    // Each stand-in ends by itself; the watcher's poll reports it, and the
    // restart 200 ms later starts the next one.
    for (int i = 0; i < 12 && count(give_up) == 0; ++i) {
        ASSERT_TRUE(sup().process_handle());
        ASSERT_TRUE(wait_for_exit(sup().process_handle()->id()));
        clock->advance(2000ms);
    }
    ASSERT_EQ(count(give_up), 1u);
    // One first start and three restarts make four servers and four crashes. The first three
    // crashes each announce and perform a restart; the fourth only brings the line that gives up.
    EXPECT_EQ(count("服务器意外退出（退出代码 5）"), 4u);
    EXPECT_EQ(count("将在 200 毫秒后自动重启服务器"), 3u);
    EXPECT_EQ(count("正在自动重启服务器..."), 3u);
    EXPECT_EQ(count("服务器进程已退出"), 4u);
    clock->advance(10s);
    EXPECT_EQ(read_records(records.path(), "server").size(), 4u) << "the first start and three restarts";
    every_server_understood_the_form();
    EXPECT_TRUE(dialogs.empty());
}

// The option is on, so only the supervisor's knowledge that the exit was requested keeps the
// restart from happening. The advance goes past a watcher period, in which a wrongly suspected
// crash would be reported.
TEST_F(Supervision, StopAndRestartAreNoCrashes) {
    ASSERT_TRUE(install_server());
    crash_restart = true;
    start_and_wait();
    sup().stop_server();
    finish_safe_stop(sup().process_handle()->id());
    clock->advance(2500ms);
    EXPECT_EQ(count("将在 200 毫秒后自动重启服务器"), 0u);
    EXPECT_EQ(read_records(records.path(), "server").size(), 1u);
}

TEST_F(Supervision, TheStatusLineShowsPidUptimeAndPlayersOnTheTab) {
    in_real_time();
    ASSERT_TRUE(install_server());
    // Refers to a label inside the current rig's tab, so this test must not call renew while it is
    // used.
    auto& label = *rig->tab->form().status_label;
    EXPECT_EQ(sup().status_line(), "服务器状态：未运行");
    EXPECT_EQ(label.text(), "服务器状态：未运行");
    ScopedEnv players("QUORVANE_SERVER_PLAYERS", "3");
    StandInLog server_log;
    server_log.ready();
    start_and_wait();
    // The uptime pattern accepts anything below one minute. The whole text has to match, so the
    // state, the id, the uptime and the player count must all be present and in this order.
    const std::regex shown("服务器状态：可加入 · PID " + decimal(sup().process_handle()->id()) +
                           " · 已运行 0:00:[0-5][0-9] · 在线玩家 3");
    EXPECT_TRUE(platform::pump_until([&] { return std::regex_match(label.text(), shown); }, 5000ms))
        << label.text();
    EXPECT_NE(raw_console_log(sup().process_handle()->id()).find("ListPlayers\n"), std::string::npos);

    // Without the console only what the system knows.
    (void)sup().process_handle()->terminate();
    EXPECT_TRUE(platform::pump_until([&] { return label.text() == "服务器状态：未运行"; }, 5000ms)) << label.text();
}

// What an earlier run left in ShooterGame.log, its ready line included: a
// long log, or one shorter than what the stand-in writes first, so that only
// the file's identity tells the new log from it.
void leave_earlier_log(const core::AppPaths& paths, int lines = 100) {
    const std::string file = server::server_log_path(paths);
    ASSERT_TRUE(platform::create_directories(core::parent_path(file)).ok());
    // The log starts with the UTF-8 byte order mark, so the reader has to cope with one at the
    // start of the file.
    std::string bytes = "\xEF\xBB\xBF";
    for (int i = 0; i < lines; ++i) bytes += "[2026.12.20-04.00.00:000][  0]LogNet: an earlier run's line, long enough\r\n";
    // The ready line comes last, the place where a reader that only looks at the end of the file
    // would be misled most easily. With lines = 0 it is the only line.
    bytes += "[2026.12.20-04.01.00:000][  0]Server has completed startup and is now advertising for join.\r\n";
    ASSERT_TRUE(platform::write_file_atomic(file, bytes).ok());
}

TEST_F(Supervision, TheStatusLineSaysStartingUntilTheServersLogSaysPlayersCanJoin) {
    ASSERT_TRUE(install_server());
    // The engine moves an earlier log aside; a log written over from its
    // start reads the same.
    for (const char* how : {"replace", "truncate"}) {
        SCOPED_TRACE(how);
        log.clear();
        // Written before the server starts, so its ready line is already on disk when the
        // supervisor first looks.
        leave_earlier_log(paths());
        StandInLog server_log(how);
        start_and_wait();
        const unsigned long pid = sup().process_handle()->id();
        const std::string starting = "服务器状态：启动中… · PID " + decimal(pid) + " · 已运行 ";
        for (int tick = 0; tick < 5; ++tick) clock->advance(std::chrono::milliseconds(times.status_ms));
        // rfind with position 0 can match only at the start, so this tests for a prefix; the
        // uptime that follows is left open.
        EXPECT_EQ(sup().status_line().rfind(starting, 0), 0u) << sup().status_line();
        EXPECT_EQ(count("服务器已完成启动，玩家现在可以加入"), 0u) << "the earlier run's ready line counts for nothing";

        server_log.ready();
        const std::string joinable = "服务器状态：可加入 · PID " + decimal(pid) + " · 已运行 ";
        EXPECT_TRUE(platform::pump_until(
            [&] {
                clock->advance(std::chrono::milliseconds(times.status_ms));
                return sup().status_line().rfind(joinable, 0) == 0;
            },
            20000ms))
            << sup().status_line();
        EXPECT_EQ(count("服务器已完成启动，玩家现在可以加入"), 1u);
        EXPECT_EQ(rig->tab->form().status_label->text().rfind(joinable, 0), 0u);

        // The next round's start replaces the handle, so this id is noted now for the base class;
        // TearDown will see only the last server.
        children.push_back(pid);
        (void)sup().process_handle()->terminate();
        watcher_sees_exit(pid);
        EXPECT_EQ(count("服务器进程已退出"), 1u);
        EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.find("ShooterGame.log 的最后") != std::string::npos; }), 0)
            << "a server that was ready leaves no last lines";
    }
}

TEST_F(Supervision, AServerThatEndsBeforeItIsReadyLeavesTheLastLinesOfItsLogInTheLog) {
    ASSERT_TRUE(install_server());
    leave_earlier_log(paths(), 0);
    StandInLog server_log;
    const std::string end_name = "Local\\quorvane-end-" + decimal(GetCurrentProcessId());
    // Created before the server starts, so it exists when the server looks it up by name. Manual
    // reset lets it stay set once signalled.
    HANDLE end = CreateEventW(nullptr, TRUE, FALSE, w(end_name).c_str());
    ScopedEnv end_env("QUORVANE_SERVER_END_EVENT", end_name);
    ScopedEnv code("QUORVANE_SERVER_EXIT_CODE", "3");
    start_and_wait();
    const unsigned long pid = sup().process_handle()->id();
    // One status poll passes while the server is still starting; only after that is it told to
    // end.
    clock->advance(std::chrono::milliseconds(times.status_ms));
    SetEvent(end);
    watcher_sees_exit(pid);
    CloseHandle(end);
    const auto at = std::find(log.begin(), log.end(), "服务器意外退出（退出代码 3）");
    ASSERT_NE(at, log.end());
    // Everything logged after the crash line. Four entries are expected: a heading that names 3
    // lines, then those 3. The ready line of the earlier run must not be among them, nor may it
    // make the server count as ready.
    const std::vector<std::string> rest(at + 1, log.end());
    ASSERT_EQ(rest.size(), 4u) << ::testing::PrintToString(log);
    EXPECT_EQ(rest[0], "服务器在可加入之前就退出了，以下是 ShooterGame.log 的最后 3 行：");
    // Each quoted line is indented by two blanks and keeps its time stamp and frame counter. The
    // time changes from run to run, so only its shape is checked, and the group captures the text
    // behind it.
    const std::regex stamped("  \\[\\d{4}\\.\\d\\d\\.\\d\\d-\\d\\d\\.\\d\\d\\.\\d\\d:\\d{3}\\]\\[  0\\](.*)");
    std::vector<std::string> said;
    for (std::size_t i = 1; i < rest.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(rest[i], m, stamped)) << rest[i];
        const std::string text = m[1];
        // Cuts at the first comma or colon, leaving the stable beginning: a text starting
        // "LogInit:" becomes "LogInit". A text with neither stays whole, since substr then runs to
        // the end.
        said.push_back(text.substr(0, text.find_first_of(",:")));
    }
    EXPECT_EQ(said, (std::vector<std::string>{"Log file open", "LogInit", "LogMemory"}));
    EXPECT_EQ(sup().status_line(), "服务器状态：未运行");
}

TEST_F(Supervision, ALogThatCannotBeReadIsSaidOnceAndTheServerStaysStarting) {
    ASSERT_TRUE(install_server());
    // A folder where the log would be: opening it as a file is refused.
    ASSERT_TRUE(platform::create_directories(server::server_log_path(paths())).ok());
    start_and_wait();
    for (int tick = 0; tick < 5; ++tick) clock->advance(std::chrono::milliseconds(times.status_ms));
    const std::string prefix = "无法读取服务器日志 " + server::server_log_path(paths()) + "：";
    // Five polls meet the same failure, but only the first may be logged. The lines are compared
    // by their beginning, because the system's reason follows the colon.
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }), 1)
        << ::testing::PrintToString(log);
    EXPECT_EQ(sup().status_line().rfind("服务器状态：启动中…", 0), 0u) << sup().status_line();
}

TEST_F(Supervision, AServerTakenOverIsJoinableWhenItsLogSaidSoAlready) {
    ASSERT_TRUE(install_server());
    StandInLog server_log;
    // Called before the start, so the ready line is written without further prompting and is in
    // the file before the supervisor knows of the server.
    server_log.ready();
    auto other = start_by_someone_else();
    ASSERT_TRUE(other.ok()) << other.error().text;
    const unsigned long pid = other.value().id();
    wait_until_up(pid);
    // Up means its record is there; the ready line comes a moment later.
    ASSERT_TRUE(platform::pump_until(
        [&] {
            std::string bytes;
            read_whole(w(server::server_log_path(paths())), bytes);
            return server::is_ready_line(bytes);
        },
        20000ms));
    sup().take_over_running_server();
    // A single poll has to be enough: the log is read from what is already there, not only from
    // what is added after the take-over.
    clock->advance(std::chrono::milliseconds(times.status_ms));
    EXPECT_EQ(sup().status_line().rfind("服务器状态：可加入 · PID " + decimal(pid), 0), 0u) << sup().status_line();
    EXPECT_EQ(count("服务器已完成启动，玩家现在可以加入"), 1u);
}

TEST_F(Supervision, AnEarlierRunsLogDoesNotMakeAServerTakenOverJoinable) {
    ASSERT_TRUE(install_server());
    // An hour old, and its ready line the earlier run's; this stand-in has
    // not begun a log of its own yet.
    leave_earlier_log(paths(), 0);
    const std::string file = server::server_log_path(paths());
    {
        // Opened with only the right to change attributes, which is what SetFileTime needs; the
        // content stays as written.
        HANDLE h = CreateFileW(w(file).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                               nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        ULARGE_INTEGER t{{now.dwLowDateTime, now.dwHighDateTime}};
        // File times count units of 100 ns, 10,000,000 to the second, so an hour is 3600 times
        // that. The 64-bit union spares the borrow between the two 32-bit halves.
        t.QuadPart -= 3600ull * 10000000ull;
        const FILETIME hour_ago{t.LowPart, t.HighPart};
        // Only the last write time is set back; the null pointers leave the creation and access
        // times alone. The file is now older than the server process, so its ready line cannot be
        // that server's.
        ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &hour_ago));
        CloseHandle(h);
    }
    auto other = start_by_someone_else();
    ASSERT_TRUE(other.ok()) << other.error().text;
    const unsigned long pid = other.value().id();
    wait_until_up(pid);
    sup().take_over_running_server();
    for (int tick = 0; tick < 3; ++tick) clock->advance(std::chrono::milliseconds(times.status_ms));
    EXPECT_EQ(sup().status_line().rfind("服务器状态：启动中… · PID " + decimal(pid), 0), 0u) << sup().status_line();
    EXPECT_EQ(count("服务器已完成启动，玩家现在可以加入"), 0u);

    // Its own log comes, in place of the earlier one.
    ASSERT_TRUE(platform::write_file_atomic(
                    file, "[2026.12.21-10.00.00:000][  0]Server has completed startup and is now advertising for join.\r\n")
                    .ok());
    clock->advance(std::chrono::milliseconds(times.status_ms));
    EXPECT_EQ(sup().status_line().rfind("服务器状态：可加入 · PID " + decimal(pid), 0), 0u) << sup().status_line();
    EXPECT_EQ(count("服务器已完成启动，玩家现在可以加入"), 1u);
}

TEST_F(Supervision, TheConsoleAnswersOtherFeaturesOnTheInterfaceThread) {
    ASSERT_TRUE(install_server());
    start_and_wait();
    std::optional<server::ConsoleReply> reply;
    const DWORD ui = GetCurrentThreadId();
    DWORD on = 0;
    sup().console_command("Broadcast 十分钟后重启", [&](const server::ConsoleReply& r) {
        reply = r;
        on = GetCurrentThreadId();
    });
    // The answer is passed back through the event loop, so it cannot be here before the test pumps
    // messages. Callers may rely on the callback not running inside console_command.
    EXPECT_FALSE(reply) << "never within the call";
    ASSERT_TRUE(platform::pump_until([&] { return reply.has_value(); }, 5000ms));
    EXPECT_TRUE(reply->ok()) << reply->reason;
    EXPECT_EQ(reply->body, "Server received, But no response!!");
    EXPECT_EQ(on, ui);
    EXPECT_EQ(console_log(sup().process_handle()->id()), "Broadcast 十分钟后重启\n");

    // The form edited while it runs changes nothing for the console: it logs
    // in with what the server was started with.
    config.rcon_port = "99x";
    config.admin_password = "别的";
    use(config);
    // Emptied before each further command; otherwise the pump condition would be true at once,
    // with the previous answer.
    reply.reset();
    sup().console_command("ListPlayers", [&](const server::ConsoleReply& r) { reply = r; });
    ASSERT_TRUE(platform::pump_until([&] { return reply.has_value(); }, 5000ms));
    EXPECT_TRUE(reply->ok()) << reply->reason;
    EXPECT_EQ(reply->body, "No Players Connected");

    // With no server watched (a fresh run), the form's values: a port that is
    // no number is said so, also on the interface thread.
    (void)sup().process_handle()->terminate();
    // The server is ended and seen to be gone before renew, because the new rig starts with no
    // handle and could not end it. From then on the console has only the form's values to go by.
    watcher_sees_exit(sup().process_handle()->id());
    renew(times);
    reply.reset();
    sup().console_command("SaveWorld", [&](const server::ConsoleReply& r) { reply = r; });
    ASSERT_TRUE(platform::pump_until([&] { return reply.has_value(); }, 5000ms));
    EXPECT_EQ(reply->failure, server::ConsoleReply::Failure::bad_port);
    EXPECT_EQ(reply->reason, "RCON 端口无效");
}

TEST_F(Supervision, StopAndPlayersUseTheLoginOfTheLaunchWhateverTheFormSaysNow) {
    in_real_time();
    ASSERT_TRUE(install_server());
    ScopedEnv players("QUORVANE_SERVER_PLAYERS", "4");
    start_and_wait();
    const unsigned long pid = sup().process_handle()->id();
    // Another admin password and RCON port typed while it runs, unsaved.
    auto edited = config;
    edited.admin_password = "新的 密码";
    edited.rcon_port = decimal(next_port());
    use(edited);
    // A player count of 4 can come only from a console that accepted the login, so it shows that
    // the poll kept the password and port of the launch.
    EXPECT_TRUE(platform::pump_until([&] { return sup().status_line().find("在线玩家 4") != std::string::npos; },
                                     5000ms))
        << sup().status_line();
    log.clear();
    sup().stop_server();
    ASSERT_TRUE(pump_until_logged("服务器进程已退出"));
    EXPECT_EQ(log, SAFE_STOP);
    EXPECT_EQ(console_log(pid), "SaveWorld\nDoExit\n");
}

TEST_F(Supervision, ATakenOverServerIsReachedWithTheLoginOfItsOwnCommandLine) {
    ASSERT_TRUE(install_server());
    struct Case {
        const char* what;
        std::string admin_password;  // of the server taken over
        std::vector<std::string> stop;
        const char* commands;
        // Says whether the server has a console to log in to. It decides both the status text and
        // the way the stop is waited for.
        bool console = true;
    };
    const Case cases[] = {
        {"started with a password of blanks and Chinese", "他 的 密码", SAFE_STOP, "SaveWorld\nDoExit\n"},
        {"started without one",
         "",
         {"无法通过 RCON 保存世界（未设置管理员密码），将强制停止服务器", "服务器已停止", "服务器进程已退出"},
         "",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto theirs = form_config();
        theirs.rcon_port = decimal(next_port());
        theirs.admin_password = c.admin_password;
        // start_by_someone_else builds its command line from the form, so the form first holds the
        // foreign server's values. wait_until_up compares with it too, so the form is switched
        // only after that.
        use(theirs);
        auto other = start_by_someone_else();
        ASSERT_TRUE(other.ok());
        wait_until_up(other.value().id());
        // The form shows other values than the server was started with.
        auto form = form_config();
        form.rcon_port = decimal(next_port());
        form.admin_password = "表单 密码";
        use(form);

        sup().take_over_running_server();
        ASSERT_TRUE(sup().process_handle());
        // The supervisor has never launched this server, so these values can come only from the
        // process's own command line; the form shows a different port and password.
        EXPECT_EQ(sup().console_login().rcon_port, theirs.rcon_port);
        EXPECT_EQ(sup().console_login().admin_password, c.admin_password);
        // Both sides are booleans: the status must mention the disabled console exactly when this
        // case has none.
        EXPECT_EQ(sup().status_line().find("RCON 未启用") != std::string::npos, !c.console)
            << sup().status_line();
        log.clear();
        sup().stop_server();
        if (c.console) finish_safe_stop(other.value().id());
        else ASSERT_TRUE(pump_until_logged("服务器进程已退出"));  // the forced stop ends on the event loop
        EXPECT_EQ(log, c.stop);
        EXPECT_EQ(console_log(other.value().id()), c.commands);
        renew(times);
        sup().process_handle().reset();
    }
}

// A table of forms through a real start: what the stand-in understood of the
// command line, read by the engine's rules from its raw text.
TEST_F(Supervision, EveryFormArrivesAsTheServerUnderstandsIt) {
    ASSERT_TRUE(install_server());
    struct Case {
        const char* what;
        void (*change)(core::LauncherConfig&, core::LaunchExtras&);
        std::vector<std::string> extra;  // what the extra arguments add
    };
    const Case cases[] = {
        {"a session name with a blank and Chinese characters",
         [](core::LauncherConfig& c, core::LaunchExtras&) { c.session_name = "晨曦部落 PvE服"; }},
        {"blanks at both ends of the name",
         [](core::LauncherConfig& c, core::LaunchExtras&) { c.session_name = " 两边 "; }},
        {"passwords with blanks and backslashes",
         [](core::LauncherConfig& c, core::LaunchExtras&) {
             c.server_password = "join \\ us";
             c.admin_password = "a\\ b c\\";
         }},
        {"no server password: a public server",
         [](core::LauncherConfig& c, core::LaunchExtras&) { c.server_password.clear(); }},
        {"no passwords at all",
         [](core::LauncherConfig& c, core::LaunchExtras&) {
             c.server_password.clear();
             c.admin_password.clear();
         }},
        {"a player limit", [](core::LauncherConfig& c, core::LaunchExtras&) { c.max_players = "40"; }},
        {"no player limit", [](core::LauncherConfig& c, core::LaunchExtras&) { c.max_players.clear(); }},
        {"mods typed with a Chinese comma and blanks",
         [](core::LauncherConfig& c, core::LaunchExtras&) { c.mods = "928102， 931877 ,1"; }},
        {"no mods", [](core::LauncherConfig& c, core::LaunchExtras&) { c.mods.clear(); }},
        {"a cluster",
         [](core::LauncherConfig&, core::LaunchExtras& x) {
             x.cluster_id = "晨曦cluster";
             x.cluster_dir = "D:\\ark 集群";
         }},
        {"a cluster id with a blank, no folder",
         [](core::LauncherConfig&, core::LaunchExtras& x) { x.cluster_id = "my cluster"; }},
        {"extra arguments",
         [](core::LauncherConfig&, core::LaunchExtras& x) { x.extra_args = " -ForceAllowCaveFlyers  -culture=zh "; },
         {"-ForceAllowCaveFlyers", "-culture=zh"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto cfg = form_config();
        cfg.rcon_port = decimal(next_port());
        core::LaunchExtras x;
        c.change(cfg, x);
        use(cfg, x);
        // Set before the start, because start_and_wait already compares what the server understood
        // with it.
        extra_understood = c.extra;
        start_and_wait();
        const unsigned long pid = sup().process_handle()->id();
        // The newest record belongs to the server just started, as the rounds run one after
        // another. The raw text is compared here; its meaning was checked while waiting.
        EXPECT_EQ(read_records(records.path(), "server").back().command_line, expected_command_line());
        EXPECT_EQ(sup().status_line().find("RCON 未启用") != std::string::npos, cfg.admin_password.empty())
            << sup().status_line();
        (void)sup().process_handle()->terminate();
        // The round ends only when the supervisor has seen the exit; otherwise the next start
        // would be refused as already running.
        watcher_sees_exit(pid);
    }
}

TEST_F(Supervision, WhatCannotPassIntactIsRefusedAndNothingStarts) {
    ASSERT_TRUE(install_server());
    // Each row changes one thing in an otherwise valid form. The message must name both the field
    // and the offending part, so a row passes only if the refusal is for the intended reason.
    struct Case {
        const char* field;
        std::string shown;  // the character or value the message names
        void (*change)(core::LauncherConfig&, core::LaunchExtras&);
    };
    const Case cases[] = {
        {"服务器名称", "\"", [](core::LauncherConfig& c, core::LaunchExtras&) { c.session_name = "a\"b"; }},
        {"服务器名称", "?", [](core::LauncherConfig& c, core::LaunchExtras&) { c.session_name = "谁?"; }},
        {"服务器名称", "U+0001", [](core::LauncherConfig& c, core::LaunchExtras&) { c.session_name = "a\x01"; }},
        {"服务器密码", "\"", [](core::LauncherConfig& c, core::LaunchExtras&) { c.server_password = "\""; }},
        {"服务器密码", "?", [](core::LauncherConfig& c, core::LaunchExtras&) { c.server_password = "p?"; }},
        {"服务器密码", "U+001F", [](core::LauncherConfig& c, core::LaunchExtras&) { c.server_password = "\x1f"; }},
        {"管理员密码", "\"", [](core::LauncherConfig& c, core::LaunchExtras&) { c.admin_password = "ad\"min"; }},
        {"管理员密码", "?", [](core::LauncherConfig& c, core::LaunchExtras&) { c.admin_password = "ad?min"; }},
        {"管理员密码", "U+0009", [](core::LauncherConfig& c, core::LaunchExtras&) { c.admin_password = "ad\tmin"; }},
        {"游戏端口Port", "77777", [](core::LauncherConfig& c, core::LaunchExtras&) { c.port = "77777"; }},
        {"RCONPort", "9999", [](core::LauncherConfig& c, core::LaunchExtras&) { c.port = c.rcon_port = "9999"; }},
        {"最大人数", "0", [](core::LauncherConfig& c, core::LaunchExtras&) { c.max_players = "0"; }},
        {"Mods", "12a", [](core::LauncherConfig& c, core::LaunchExtras&) { c.mods = "1，12a"; }},
        {"额外启动参数", "-mods", [](core::LauncherConfig&, core::LaunchExtras& x) { x.extra_args = "-mods=5"; }},
        {"额外启动参数", "-NoBattlEye", [](core::LauncherConfig&, core::LaunchExtras& x) { x.extra_args = "-NoBattlEye"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.shown);
        auto cfg = form_config();
        core::LaunchExtras x;
        c.change(cfg, x);
        use(cfg, x);
        log.clear();
        dialogs.clear();
        sup().start_server();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].rfind("无法启动服务器：", 0), 0u) << log[0];
        EXPECT_NE(log[0].find(c.field), std::string::npos) << log[0];
        EXPECT_NE(log[0].find(c.shown), std::string::npos) << log[0];
        EXPECT_EQ(dialogs, (std::vector<Dialog>{{DialogKind::error, "错误", log[0]}}));
        EXPECT_FALSE(sup().process_handle()) << "nothing started";
    }
    // Checked once after the whole table: no server may have come up late from any of the refused
    // starts.
    clock->advance(2000ms);
    EXPECT_TRUE(read_records(records.path(), "server").empty());
}


TEST_F(Supervision, TheAdminPasswordGoesOnlyToOurServerAndAStrangerOnThePortMeansTheForcedStop) {
    ASSERT_TRUE(install_server());
    // Our server without a console of its own; then another program takes the port.
    {
        // The order is fixed: a start refuses a port that is already held, so our server has to be
        // up, without listening, before the other program takes its port.
        ScopedEnv mode("QUORVANE_SERVER_RCON", "refuse");
        start_and_wait();
    }
    const unsigned long pid = sup().process_handle()->id();
    PortHolder holder(records.path(), config.rcon_port, config.admin_password);
    ASSERT_TRUE(holder.process.valid());
    // The message identifies the holder by its process id and says that no password was sent; the
    // holder's own record of received bytes confirms it below.
    const std::string taken = "RCON 端口 " + config.rcon_port + " 被另一个程序占用（PID " +
                              decimal(holder.process.id()) + "），未发送管理员密码";
    log.clear();
    sup().stop_server();
    ASSERT_TRUE(pump_until_logged("服务器进程已退出"));
    EXPECT_EQ(log, (std::vector<std::string>{"正在保存世界...", taken, "将强制停止服务器", "服务器已停止",
                                             "服务器进程已退出"}));
    EXPECT_EQ(count("世界已保存"), 0u);
    EXPECT_FALSE(process_alive(pid));
    EXPECT_EQ(holder.received(), "") << "no password, no SaveWorld, no DoExit";
    EXPECT_FALSE(holder.process.has_exited()) << "the other program runs on";
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(Supervision, StartWhileAnotherProgramHoldsTheRconPortSaysSoAndStartsNothing) {
    ASSERT_TRUE(install_server());
    PortHolder holder(records.path(), config.rcon_port, config.admin_password);
    ASSERT_TRUE(holder.process.valid());
    const std::string taken = "无法启动服务器：RCON 端口 " + config.rcon_port +
                              "（TCP）已被另一个程序占用：port_holder.exe（PID " + decimal(holder.process.id()) +
                              "）。\n请关闭该程序，或在表单中换一个 RCON 端口。";
    sup().start_server();
    EXPECT_EQ(log, std::vector<std::string>{taken});
    EXPECT_EQ(dialogs, (std::vector<Dialog>{{DialogKind::error, "错误", taken}}));
    EXPECT_FALSE(sup().process_handle());
    EXPECT_EQ(holder.received(), "");

    // Without an admin password the server has no console: nothing to guard.
    config.admin_password.clear();
    // The port is still held by the other program. A start with the same port now goes through
    // because, without an admin password, the server would not open it.
    use(config);
    dialogs.clear();
    sup().start_server();
    EXPECT_TRUE(dialogs.empty());
    ASSERT_TRUE(sup().process_handle());
    EXPECT_EQ(log.back(), started_line());
}

// An unattended start has nobody to close a dialog, so the reason goes to the log and stays in the
// status line as well. The second half covers a start that finds its server still running.
TEST_F(Supervision, UnattendedStartsNeverOpenADialogButSayWhyInTheLogAndTheStatusLine) {
    ASSERT_TRUE(install_server());
    PortHolder holder(records.path(), config.rcon_port, config.admin_password);
    ASSERT_TRUE(holder.process.valid());
    const std::string found = "无法启动服务器：RCON 端口 " + config.rcon_port +
                              "（TCP）已被另一个程序占用：port_holder.exe（PID " + decimal(holder.process.id()) + "）。";
    const std::string advice = "请关闭该程序，或在表单中换一个 RCON 端口。";
    sup().start_server_unattended();
    EXPECT_EQ(log, std::vector<std::string>{found + "\n" + advice});
    EXPECT_TRUE(dialogs.empty());
    // The log keeps the line break between the finding and the advice; the status line is a single
    // line and joins them with a blank.
    EXPECT_EQ(sup().status_line(), "服务器状态：未运行 · " + found + " " + advice);

    // A server that still runs when a scheduled restart starts it again.
    config.admin_password.clear();
    use(config);
    start_and_wait();
    log.clear();
    sup().start_server_unattended();
    EXPECT_TRUE(dialogs.empty());
    EXPECT_EQ(log, std::vector<std::string>{"服务器已在运行中！"});
    EXPECT_NE(sup().status_line().find(" · 服务器已在运行中！"), std::string::npos) << sup().status_line();
    // The next start by hand clears it.
    sup().start_server();
    EXPECT_EQ(sup().status_line().find("服务器已在运行中！"), std::string::npos) << sup().status_line();
}

TEST_F(Supervision, StopDuringTheCrashRestartCountdownCancelsItAndNothingStarts) {
    ASSERT_TRUE(install_server());
    crash_restart = true;
    {
        ScopedEnv life("QUORVANE_SERVER_LIFETIME_MS", "0");
        sup().start_server();
    }
    ASSERT_TRUE(sup().process_handle());
    // The advance ends on the watcher's poll at 2000 ms. The 200 ms countdown begins there and has
    // not run out, which leaves the test inside it.
    watcher_sees_exit(sup().process_handle()->id());
    ASSERT_EQ(count("将在 200 毫秒后自动重启服务器"), 1u);
    EXPECT_NE(sup().status_line().find("即将自动重启"), std::string::npos) << sup().status_line();
    log.clear();
    sup().stop_server();
    EXPECT_EQ(log, std::vector<std::string>{"已取消自动重启服务器"});
    // Ten seconds are far beyond the countdown, so a timer that was not cancelled would start a
    // server and log it.
    clock->advance(10s);
    EXPECT_EQ(log, std::vector<std::string>{"已取消自动重启服务器"}) << "nothing starts";
    EXPECT_EQ(read_records(records.path(), "server").size(), 1u);
    EXPECT_EQ(sup().status_line(), "服务器状态：未运行");
}

TEST_F(Supervision, TheCrashRestartLinesNameTheLimitsInForce) {
    ASSERT_TRUE(install_server());
    crash_restart = true;
    auto t = times;
    // The wording follows the values: 3000 ms is shown as 3 seconds and 120000 ms as 2 minutes,
    // where the fixture's 200 ms is shown in milliseconds.
    t.crash_restart_ms = 3000;
    t.crash_window_ms = 120000;
    t.crash_limit = 1;
    renew(t);
    ScopedEnv life("QUORVANE_SERVER_LIFETIME_MS", "0");
    sup().start_server();
    // With a limit of 1, the first crash announces a restart and the second one gives up. Six
    // passes leave room for polls and countdowns that fall into different advances.
    for (int i = 0; i < 6 && count("服务器在 2 分钟内已意外退出 1 次，不再自动重启") == 0; ++i) {
        ASSERT_TRUE(sup().process_handle());
        ASSERT_TRUE(wait_for_exit(sup().process_handle()->id()));
        clock->advance(3000ms);
    }
    EXPECT_EQ(count("将在 3 秒后自动重启服务器"), 1u);
    EXPECT_EQ(count("服务器在 2 分钟内已意外退出 1 次，不再自动重启"), 1u);
}

TEST_F(Supervision, APollThatFailsIsAnErrorWithItsReasonNeverAnExit) {
    ASSERT_TRUE(install_server());
    auto other = start_by_someone_else();
    ASSERT_TRUE(other.ok());
    wait_until_up(other.value().id());
    // A handle without the right to wait on it: every poll fails, as on a
    // system that refuses it.
    auto limited = platform::open_process(other.value().id(), platform::ProcessRights::no_synchronize);
    ASSERT_TRUE(limited.ok()) << limited.error().text;
    // Makes sure of the premise: the handle really gives an error when polled, which differs from
    // both "still running" and "ended".
    EXPECT_TRUE(limited.value().poll_exit().failed());
    sup().watch_for_test(std::move(limited).value());
    clock->advance(2000ms);
    // A second failing poll, needed to show that the error is logged once and not on every period.
    clock->advance(2000ms);
    // 5 is the Windows code for access denied, the reason a wait is refused on a handle opened
    // without that right.
    const std::string failed = "无法查询服务器进程的状态：" + platform::error_text(5);
    EXPECT_EQ(count(failed), 1u) << "said once";
    EXPECT_EQ(count("服务器进程已退出"), 0u);
    EXPECT_EQ(count("服务器意外退出（退出代码 0）"), 0u);
    // Not knowing is not taken for an exit. A server that were counted as gone could be started a
    // second time while it still runs.
    EXPECT_TRUE(sup().server_running());
    EXPECT_EQ(sup().status_line().rfind("服务器状态：启动中…", 0), 0u) << sup().status_line();
    (void)other.value().terminate();
    (void)other.value().wait(5000);
    renew(times);
    sup().process_handle().reset();
}

TEST_F(Supervision, TakeOverFindsTheServerByItsFileWhateverTheSpellingOfItsPath) {
    ASSERT_TRUE(install_server());
    auto other = start_by_someone_else();
    ASSERT_TRUE(other.ok());
    wait_until_up(other.value().id());
    // The same file by its 8.3 name, as a folder reached another way spells it.
    std::wstring short_name(32768, L'\0');
    // The function returns the length without the terminator, so resize trims the buffer to the
    // name itself. On failure it returns 0, and the empty string is caught by the next assertion.
    short_name.resize(GetShortPathNameW(w(paths().server_exe).c_str(), short_name.data(),
                                        static_cast<DWORD>(short_name.size())));
    ASSERT_FALSE(short_name.empty());
    core::AppPaths table = paths();
    table.server_exe = platform::to_utf8(short_name);
    // Needs a volume that keeps short names. Without them both spellings would be equal and the
    // test would show nothing.
    ASSERT_NE(table.server_exe, paths().server_exe) << "the folder has an 8.3 name of its own";
    paths_ = table;
    sup().take_over_running_server();
    EXPECT_EQ(log, std::vector<std::string>{"检测到正在运行的服务器 (PID: " + decimal(other.value().id()) + ")"});
    ASSERT_TRUE(sup().process_handle());
    EXPECT_EQ(sup().process_handle()->id(), other.value().id());
    sup().start_server();
    EXPECT_EQ(read_records(records.path(), "server").size(), 1u) << "no second server on the same save";
}

TEST_F(Supervision, TheForcedStopWaitsOffTheInterfaceThreadWhichAnswersMeanwhile) {
    config.admin_password.clear();
    use(config);
    ASSERT_TRUE(install_server());
    start_and_wait();
    const DWORD ui = GetCurrentThreadId();
    const HWND window = rig->tab->form().status_label->hwnd();
    // The two events put the threads in order: in_wait says that the forced stop has reached its
    // wait, and release lets it go on once the window has been asked.
    HANDLE in_wait = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD waited_on = 0;
    bool released = false;
    stop_wait = ([&](Process& p, unsigned long ms) -> platform::Result<Process::WaitResult> {
        waited_on = GetCurrentThreadId();
        SetEvent(in_wait);
        // Holds the stop until the asker is done, but at most 10 seconds, so a window that does
        // not answer fails the test instead of blocking it for good.
        released = WaitForSingleObject(release, 10000) == WAIT_OBJECT_0;
        return p.wait(ms);
    });
    // Another thread asks the window while the stop waits.
    bool answered = false;
    std::thread asker([&] {
        WaitForSingleObject(in_wait, 20000);
        DWORD_PTR result = 0;
        // A message sent from another thread is answered only when the window's own thread handles
        // messages. Were the stop waiting on that thread, this call would run into its 5-second
        // limit and return 0.
        answered = SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result) != 0;
        SetEvent(release);
    });
    sup().stop_server();
    // Kept in a variable and asserted only after the join. A fatal assertion at this point would
    // leave the function with the thread still joinable, which ends the whole program.
    const bool ended = pump_until_logged("服务器进程已退出", 1, 20000ms);
    asker.join();
    CloseHandle(in_wait);
    CloseHandle(release);
    ASSERT_TRUE(ended);
    EXPECT_NE(waited_on, ui);
    EXPECT_TRUE(answered) << "the window did not answer while the stop waited";
    EXPECT_TRUE(released);
    EXPECT_EQ(count("服务器已停止"), 1u);
}

}  // namespace

TEST_F(Supervision, TheStatusLineCarriesTheNoteAfterTheServersState) {
    std::vector<std::string> shown;
    // Records each line as it is handed out, so the comparison below also proves that one change
    // of the note produces one update, with no repeats.
    status_seen = [&](const std::string& line) { shown.push_back(line); };
    sup().show_status_note("下次计划：2026-12-22 04:30 重启服务器");
    EXPECT_EQ(sup().status_line(), "服务器状态：未运行 · 下次计划：2026-12-22 04:30 重启服务器");
    sup().show_status_note("");
    EXPECT_EQ(sup().status_line(), "服务器状态：未运行");
    EXPECT_EQ(shown, (std::vector<std::string>{"服务器状态：未运行 · 下次计划：2026-12-22 04:30 重启服务器",
                                               "服务器状态：未运行"}));
    // The callback refers to the local vector, but the rig lives until TearDown. It is removed so
    // that a later status line does not write to a vector that no longer exists.
    status_seen = {};
}
