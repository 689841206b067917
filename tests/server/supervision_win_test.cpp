#include "server/supervision.h"

#include <charconv>
#include <memory>

#include "platform/command_line.h"
#include "platform/widgets.h"
#include "server/launch_command.h"
#include "server/launch_settings.h"
#include "server_test_env.h"
#include "settings/config_file.h"
#include "settings/server_tab.h"

namespace {

using namespace quorvane_test;
using platform::DialogKind;
using platform::Process;
using namespace std::chrono_literals;

std::string decimal(unsigned long n) {
    char buf[24];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
}

// The real server settings form, built once for the whole program: the start
// reads whatever it shows.
void show_in_form(const settings::LauncherConfig& config) {
    static auto* root = new platform::TopLevel("Quorvane test", 900, 700);
    static auto* page = [] {
        auto* p = new platform::Frame(*root);
        settings::build_server_form(*p);
        return p;
    }();
    (void)page;
    settings::load_into_ui(settings::loaded_from(config));
}

settings::LauncherConfig form_config() {
    settings::LauncherConfig c = settings::DEFAULT_CONFIG;
    c.session_name = "我的 服务器";
    c.server_password = "pa ss";
    c.admin_password = "ad\"min";
    c.max_players = "";
    c.mods = "12345,22333";
    return c;
}

class Supervision : public ServerTestEnv {
protected:
    void SetUp() override {
        ServerTestEnv::SetUp();
        server::process_handle.reset();  // as in a fresh run of the tool
        show_in_form(config);
        server::set_launch_settings_source(settings::get_config_from_ui);
    }
    void TearDown() override {
        server::set_stop_wait({});
        server::set_launch_settings_source({});
        // End the process and let every watcher still polling see it ended,
        // so no chain carries over into the next test.
        if (server::process_handle) {
            children.push_back(server::process_handle->id());
            server::process_handle->terminate();
            server::process_handle->wait(5000);
            platform::pump_for(2300ms);
        }
        server::process_handle.reset();
        ServerTestEnv::TearDown();
    }

    bool install_server() { return install_helper("ArkAscendedServer.exe", paths().server_exe); }
    std::vector<std::string> expected_args() const {
        return server::build_start_cmd(config, app::paths().server_exe);
    }
    std::string started_line() const {
        return "服务器进程已启动 (PID: " + decimal(server::process_handle->id()) + ")";
    }
    static bool running() { return server::process_handle && !server::process_handle->has_exited(); }
    // Starts and waits until the server is up (it has left its record), so
    // that ending it never races with its start.
    void start_and_wait() {
        server::start_server();
        ASSERT_TRUE(server::process_handle);
        wait_until_up(server::process_handle->id());
    }
    void wait_until_up(unsigned long pid) {
        const bool up = platform::pump_until(
            [&] {
                for (const auto& r : read_records(records.path(), "server"))
                    if (r.pid == pid) return true;
                return false;
            },
            20000ms);
        ASSERT_TRUE(up) << "server " << pid << " did not come up";
    }

    settings::LauncherConfig config = form_config();
};

TEST_F(Supervision, StartRunsTheServerFromTheFormInItsWorkingFolderAndLogsIt) {
    ASSERT_TRUE(install_server());
    server::start_server();
    ASSERT_TRUE(server::process_handle);
    EXPECT_EQ(log, (std::vector<std::string>{
                       "启动命令：" + server::start_cmd_log_form(config, paths().server_exe),
                       started_line()}));
    EXPECT_TRUE(dialogs.empty());
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log[0].find("?ServerPassword=\"********\"?ServerAdminPassword=\"********\""),
              std::string::npos)
        << log[0];
    EXPECT_EQ(log[0].find("pa ss"), std::string::npos) << "a password in the log";

    const auto rec = wait_for_records(records.path(), "server", 1);
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec[0].pid, server::process_handle->id());
    EXPECT_EQ(rec[0].argv, expected_args()) << "the server gets the real passwords, exactly";
    EXPECT_EQ(rec[0].command_line, platform::build_command_line(expected_args()));
    EXPECT_EQ(rec[0].cwd, paths().server_work_dir);
    EXPECT_TRUE(running());
}

TEST_F(Supervision, StartWhileRunningOnlyWarns) {
    ASSERT_TRUE(install_server());
    start_and_wait();
    ASSERT_TRUE(running());
    const unsigned long pid = server::process_handle->id();
    const auto lines = log;
    server::start_server();
    EXPECT_EQ(dialogs, (std::vector<Dialog>{{DialogKind::warning, "警告", "服务器已在运行中！"}}));
    EXPECT_EQ(log, lines);
    EXPECT_EQ(server::process_handle->id(), pid);
    platform::pump_for(300ms);
    EXPECT_EQ(read_records(records.path(), "server").size(), 1u);
}

TEST_F(Supervision, AMissingServerExecutableIsReportedAndLeavesTheStateAsItWas) {
    server::start_server();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "启动命令：" + server::start_cmd_log_form(config, paths().server_exe));
    const std::string prefix = "启动服务器失败：";
    EXPECT_EQ(log[1].rfind(prefix, 0), 0u) << log[1];
    EXPECT_GT(log[1].size(), prefix.size()) << "the system's description follows";
    EXPECT_EQ(dialogs, (std::vector<Dialog>{{DialogKind::error, "错误", log[1]}}));
    EXPECT_FALSE(server::process_handle);

    // With an exited server behind it, a failed start keeps that one.
    ASSERT_TRUE(install_server());
    {
        ScopedEnv life("QUORVANE_SERVER_LIFETIME_MS", "0");
        server::start_server();
    }
    ASSERT_TRUE(server::process_handle);
    const unsigned long pid = server::process_handle->id();
    ASSERT_TRUE(pump_until_logged("服务器进程已退出"));
    ASSERT_TRUE(DeleteFileW(w(paths().server_exe).c_str()));
    server::start_server();
    EXPECT_EQ(log.back().rfind(prefix, 0), 0u);
    ASSERT_TRUE(server::process_handle);
    EXPECT_EQ(server::process_handle->id(), pid);
}

TEST_F(Supervision, AServerThatEndsByItselfIsNoticedAtTheNextPoll) {
    ASSERT_TRUE(install_server());
    {
        ScopedEnv life("QUORVANE_SERVER_LIFETIME_MS", "700");
        server::start_server();
    }
    ASSERT_TRUE(server::process_handle);
    EXPECT_EQ(count("服务器进程已退出"), 0u);
    ASSERT_EQ(server::process_handle->wait(10000), Process::WaitResult::ended);
    // One poll period (2000 ms) and some slack for a loaded machine.
    EXPECT_TRUE(pump_until_logged("服务器进程已退出", 1, 4000ms));

    server::stop_server();
    EXPECT_EQ(log.back(), "服务器未在运行");
    server::start_server();
    EXPECT_EQ(log.back(), started_line());
    EXPECT_TRUE(running());
    EXPECT_EQ(wait_for_records(records.path(), "server", 2).size(), 2u);
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(Supervision, ANormalStopEndsTheServerAndTheWatcherLogsTheExitOnce) {
    ASSERT_TRUE(install_server());
    start_and_wait();
    ASSERT_TRUE(running());
    const unsigned long pid = server::process_handle->id();
    log.clear();
    server::stop_server();
    EXPECT_EQ(log, std::vector<std::string>{"服务器已停止"});
    EXPECT_FALSE(process_alive(pid));
    EXPECT_TRUE(pump_until_logged("服务器进程已退出"));
    platform::pump_for(2500ms);
    EXPECT_EQ(count("服务器进程已退出"), 1u) << "the watcher's chain has ended";
    EXPECT_EQ(server::process_handle->id(), pid) << "process_handle is never cleared";
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(Supervision, StopWhenNothingRuns) {
    server::stop_server();
    EXPECT_EQ(log, std::vector<std::string>{"服务器未在运行"});
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(Supervision, AServerNotStartedByThisRunDoesNotCount) {
    ASSERT_TRUE(install_server());
    auto other = platform::start_process(paths().server_exe, {paths().server_exe}, {"", true});
    ASSERT_TRUE(other.process);
    wait_until_up(other.process->id());
    server::stop_server();
    EXPECT_EQ(log, std::vector<std::string>{"服务器未在运行"});
    server::start_server();
    EXPECT_EQ(log.back(), started_line());
    EXPECT_NE(server::process_handle->id(), other.process->id());
    EXPECT_TRUE(dialogs.empty());
    wait_until_up(server::process_handle->id());
    other.process->terminate();
}

TEST_F(Supervision, RestartWhenNothingRunsStartsASecondLaterWithTheFormOfThatMoment) {
    ASSERT_TRUE(install_server());
    server::restart_server();
    EXPECT_EQ(log, (std::vector<std::string>{"服务器未在运行", "正在重启服务器..."}));
    EXPECT_FALSE(server::process_handle) << "the start comes later, from the event loop";

    config.session_name = "后来 改的";
    show_in_form(config);
    ASSERT_TRUE(platform::pump_until([&] { return server::process_handle.has_value(); }, 5000ms));
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[2], "启动命令：" + server::start_cmd_log_form(config, paths().server_exe));
    EXPECT_EQ(log[3], started_line());
    const auto rec = wait_for_records(records.path(), "server", 1);
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec[0].argv, expected_args());
}

TEST_F(Supervision, RestartWhileRunningStopsThenStartsANewProcess) {
    ASSERT_TRUE(install_server());
    start_and_wait();
    ASSERT_TRUE(running());
    const unsigned long first = server::process_handle->id();
    log.clear();
    server::restart_server();
    EXPECT_EQ(log, (std::vector<std::string>{"服务器已停止", "正在重启服务器..."}));
    EXPECT_FALSE(process_alive(first));
    ASSERT_TRUE(platform::pump_until([&] { return server::process_handle->id() != first; }, 5000ms));
    EXPECT_TRUE(running());
    EXPECT_EQ(log.back(), started_line());
    wait_until_up(server::process_handle->id());
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(Supervision, EveryWatcherStillPollingLogsTheExitOfTheLatestProcess) {
    ASSERT_TRUE(install_server());
    start_and_wait();  // watcher 1
    server::stop_server();
    server::start_server();  // watcher 2; watcher 1 has not ticked yet
    ASSERT_TRUE(running());
    wait_until_up(server::process_handle->id());
    EXPECT_EQ(count("服务器进程已退出"), 0u);
    platform::pump_for(2500ms);
    EXPECT_EQ(count("服务器进程已退出"), 0u) << "watcher 1 now follows the new process";

    server::stop_server();
    EXPECT_TRUE(pump_until_logged("服务器进程已退出", 2));
    platform::pump_for(2500ms);
    EXPECT_EQ(count("服务器进程已退出"), 2u) << "once per watcher, and both chains ended";
}

TEST_F(Supervision, AStopThatTimesOutKillsTheProcess) {
    ASSERT_TRUE(install_server());
    start_and_wait();
    ASSERT_TRUE(running());
    unsigned long asked = 0;
    server::set_stop_wait([&](Process&, unsigned long ms, platform::ProcessError*) {
        asked = ms;
        return Process::WaitResult::timed_out;
    });
    log.clear();
    server::stop_server();
    EXPECT_EQ(asked, 10000u);
    EXPECT_EQ(log, std::vector<std::string>{"服务器已被强制终止"});
    EXPECT_EQ(server::process_handle->wait(5000), Process::WaitResult::ended);
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(Supervision, AFailedWaitIsLoggedWithItsDescriptionAndNoDialog) {
    ASSERT_TRUE(install_server());
    start_and_wait();
    ASSERT_TRUE(running());
    server::set_stop_wait([](Process&, unsigned long, platform::ProcessError* e) {
        *e = {6, "句柄无效。"};
        return Process::WaitResult::failed;
    });
    log.clear();
    server::stop_server();
    EXPECT_EQ(log, std::vector<std::string>{"停止服务器失败：句柄无效。"});
    EXPECT_TRUE(dialogs.empty());
}

}  // namespace
