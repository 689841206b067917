// "启动" while another program holds the game port (UDP) or the RCON port
// (TCP), through the supervisor's real start against the port holder.
#include "server/supervision.h"

#include <string>
#include <vector>

#include "../helpers/port_holder_client.h"
#include "platform/ipv4_addresses.h"
#include "platform/process.h"
#include "platform/tcp_listeners.h"
#include "platform/text.h"
#include "platform/udp_sockets.h"
#include "server/firewall.h"
#include "server/reach_help.h"
#include "server_test_env.h"

namespace {

using namespace quorvane_test;
using platform::DialogKind;

// The cast selects the signed 64-bit parameter; on Windows an unsigned long has 32 bits, so no
// value changes.
std::string decimal(unsigned long n) { return platform::decimal(static_cast<long long>(n)); }

// Runs a real Supervisor against ports chosen for each test. The tests change config or start a
// port holder first and then call start_server, so what they check is the start's own look at the
// ports, together with the log, the dialogs and the process handle it leaves.
class StartPorts : public ServerTestEnv {
protected:
    void SetUp() override {
        ServerTestEnv::SetUp();
        // An admin password makes the RCON port part of the check; the test that clears it expects
        // one finding instead of two. The blank in it also has to survive being passed along.
        config.admin_password = "ad min";
        // Ports that are free at this moment, so a refusal comes from the test's own holder and
        // not from some other program on the machine.
        config.port = decimal(free_udp_port());
        config.rcon_port = decimal(free_loopback_port());
    }
    void TearDown() override {
        // The base class finds processes by the records they leave, and a server started a moment
        // ago may not have written one yet. It is therefore ended through its handle, and its id
        // is noted first for the clean-up of consoles.
        if (auto& p = supervisor.process_handle()) {
            children.push_back(p->id());
            (void)p->terminate();
            (void)p->wait(5000);
        }
        ServerTestEnv::TearDown();
    }
    // Needs a process handle, so the tests assert that there is one before they call it.
    std::string started_line() {
        return "服务器进程已启动 (PID: " + decimal(supervisor.process_handle()->id()) + ")";
    }
    bool nothing_started() {
        // Two independent signs: the supervisor holds no process, and no server program has left a
        // record in this test's folder.
        return !supervisor.process_handle() && read_records(records.path(), "server").empty();
    }

    // Declared before the supervisor, whose callback reads it, so it is destroyed after it. The
    // callback returns the current values, which lets a test edit config between starts.
    core::LauncherConfig config = core::DEFAULT_CONFIG;
    server::Supervisor supervisor{paths(), {.launch_settings = [this] { return config; }, .log = logger}};
};

TEST_F(StartPorts, AnotherProgramOnEitherPortIsNamedAndNothingStarts) {
    struct Case {
        const char* what;
        const char* protocol;
        const char* address;
        bool game;  // the game port, else the RCON port
    };
    const Case cases[] = {
        {"the game port on every address", "udp", "0.0.0.0", true},
        {"the game port on the loopback only", "udp", "127.0.0.1", true},
        {"the game port on every IPv6 address", "udp", "::", true},
        {"the RCON port on the loopback", "tcp", "127.0.0.1", false},
        {"the RCON port on every address", "tcp", "0.0.0.0", false},
    };
    // The server program is really in place, so a start that does not happen can be put down to
    // the port.
    ASSERT_TRUE(install_helper("ArkAscendedServer.exe", paths().server_exe));
    for (const Case& c : cases) {
        log.clear();
        dialogs.clear();
        // Both variables must be set before the holder is created, since a child process gets its
        // environment at its start. They and the holder last for one pass of the loop, which frees
        // the port for the next case.
        ScopedEnv protocol("QUORVANE_HOLDER_PROTOCOL", c.protocol);
        ScopedEnv address("QUORVANE_HOLDER_ADDRESS", c.address);
        PortHolder holder(records.path(), c.game ? config.port : config.rcon_port, config.admin_password);
        ASSERT_TRUE(holder.process.valid()) << c.what;
        // The port's wording is kept apart because the status line is later searched for this
        // part, not for the whole refusal.
        const std::string port = c.game ? "游戏端口 " + config.port + "（UDP）" : "RCON 端口 " + config.rcon_port + "（TCP）";
        const std::string refusal = "无法启动服务器：" + port + "已被另一个程序占用：port_holder.exe（PID " +
                                    decimal(holder.process.id()) + "）。\n请关闭该程序，或在表单中换一个" +
                                    (c.game ? "游戏端口" : " RCON 端口") + "。";
        supervisor.start_server();
        EXPECT_EQ(log, std::vector<std::string>{refusal}) << c.what;
        EXPECT_EQ(dialogs, (std::vector<Dialog>{{DialogKind::error, "错误", refusal}})) << c.what;
        EXPECT_TRUE(nothing_started()) << c.what;
        // The check has to find the owner without talking to it: even on the RCON port, where a
        // console could be listening, no byte may arrive.
        EXPECT_EQ(holder.received(), "") << c.what << ": nothing was sent to it";

        // Unattended (a scheduled restart): the same words, in the log and the status line.
        log.clear();
        dialogs.clear();
        // Nobody is there to close a box, so the unattended start must report without opening one;
        // a modal dialog would hold up a scheduled restart.
        supervisor.start_server_unattended();
        EXPECT_EQ(log, std::vector<std::string>{refusal}) << c.what;
        EXPECT_TRUE(dialogs.empty()) << c.what;
        EXPECT_NE(supervisor.status_line().find(port + "已被另一个程序占用"), std::string::npos)
            << c.what << ": " << supervisor.status_line();
        EXPECT_TRUE(nothing_started()) << c.what;
    }
    // Once the holders have gone the start goes ahead.
    log.clear();
    supervisor.start_server();
    ASSERT_TRUE(supervisor.process_handle());
    EXPECT_EQ(log.back(), started_line());
    // One finding for the game port and one for the RCON port. They are kept after a successful
    // start too.
    ASSERT_EQ(supervisor.last_port_check().size(), 2u);
    // A holder's socket may linger a moment without a PID under Wine: never a refusal.
    for (const auto& f : supervisor.last_port_check()) {
        EXPECT_NE(f.state, server::PortFinding::State::held);
        EXPECT_NE(f.state, server::PortFinding::State::ours);
    }
}

TEST_F(StartPorts, WithoutAnAdminPasswordTheRconPortIsNotTheServers) {
    ASSERT_TRUE(install_helper("ArkAscendedServer.exe", paths().server_exe));
    config.admin_password.clear();
    // The RCON port is really taken, so the start can succeed only because that port is left out
    // when there is no password.
    PortHolder holder(records.path(), config.rcon_port, "");
    ASSERT_TRUE(holder.process.valid());
    supervisor.start_server();
    EXPECT_TRUE(dialogs.empty());
    ASSERT_TRUE(supervisor.process_handle());
    EXPECT_EQ(log.back(), started_line());
    EXPECT_EQ(supervisor.last_port_check().size(), 1u) << "only the game port";
}

TEST_F(StartPorts, AHolderTheSystemDoesNotNameIsSaidSoAndTheStartGoesAhead) {
    // Wine 8 names no owner of an IPv6 listener; Windows does, and then this
    // is a refusal like any other.
    ASSERT_TRUE(install_helper("ArkAscendedServer.exe", paths().server_exe));
    ScopedEnv address("QUORVANE_HOLDER_ADDRESS", "::");
    PortHolder holder(records.path(), config.rcon_port, config.admin_password);
    if (!holder.process.valid()) GTEST_SKIP() << "no IPv6 here";
    // The result has three outcomes: an error, no listener at all, or a process id, where 0 stands
    // for a listener whose owner the system does not name. The assertion below rules out the first
    // two.
    const auto owner = platform::loopback_listener_pid(static_cast<unsigned short>(std::stoul(config.rcon_port)));
    ASSERT_TRUE(owner.ok() && owner.value()) << "the listener was not found";
    supervisor.start_server();
    const std::string port = "RCON 端口 " + config.rcon_port + "（TCP）";
    // A named owner makes this an ordinary refusal with its dialog, and the rest of the test,
    // which is about an unnamed one, does not apply.
    if (*owner.value() != 0) {
        EXPECT_EQ(dialogs.size(), 1u);
        EXPECT_TRUE(nothing_started());
        return;
    }
    ASSERT_TRUE(supervisor.process_handle());
    // The middle entry is compared with itself: it is the start command, whose full text is not
    // the subject here. Only its opening words are checked, just below.
    EXPECT_EQ(log, (std::vector<std::string>{
                       port + "已被占用，但系统没有说明是哪个程序（PID 0）；仍然启动。服务器若无法使用该端口，"
                              "请找到并关闭占用它的程序，或换一个端口。",
                       log[1], started_line()}));
    EXPECT_EQ(log[1].rfind("启动命令：", 0), 0u);
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(StartPorts, AServerOfThisInstallationOnTheGamePortIsTakenOverNotRefused) {
    // The program at the server's place holds the game port, as the server does.
    ASSERT_TRUE(install_helper("port_holder.exe", paths().server_exe));
    ScopedEnv protocol("QUORVANE_HOLDER_PROTOCOL", "udp");
    ScopedEnv address("QUORVANE_HOLDER_ADDRESS", "0.0.0.0");
    PortHolder ours(records.path(), config.port, "", paths().server_exe);
    ASSERT_TRUE(ours.process.valid());
    supervisor.start_server();
    EXPECT_EQ(log, std::vector<std::string>{"检测到正在运行的服务器 (PID: " + decimal(ours.process.id()) + ")"});
    EXPECT_EQ(dialogs, (std::vector<Dialog>{{DialogKind::warning, "警告", "服务器已在运行中！"}}));
    ASSERT_TRUE(supervisor.process_handle());
    // The supervisor now has a handle to the process it found and did not start a second one.
    // TearDown ends the process through that handle.
    EXPECT_EQ(supervisor.process_handle()->id(), ours.process.id());
}

TEST_F(StartPorts, TheHelpShowsWhatTheLastStartFoundAndThisPcsAddresses) {
    ASSERT_TRUE(install_helper("ArkAscendedServer.exe", paths().server_exe));
    config.server_password = "pw";
    server::Firewall firewall(paths(), logger);
    auto facts = server::current_reach_facts(config, supervisor, firewall);
    EXPECT_TRUE(facts.port_check.empty()) << "no start yet";
    EXPECT_FALSE(facts.firewall);
    const auto addresses = platform::ipv4_addresses();
    ASSERT_TRUE(addresses.ok());
    // The addresses are compared with a fresh query, as they differ from one machine to the next.
    EXPECT_EQ(facts.addresses, addresses.value());
    EXPECT_EQ(facts.game_port, config.port);
    EXPECT_TRUE(facts.server_password);

    ScopedEnv protocol("QUORVANE_HOLDER_PROTOCOL", "udp");
    ScopedEnv address("QUORVANE_HOLDER_ADDRESS", "0.0.0.0");
    PortHolder holder(records.path(), config.port, "");
    ASSERT_TRUE(holder.process.valid());
    supervisor.start_server();
    ASSERT_TRUE(nothing_started());
    const std::string text = server::reach_help_text(server::current_reach_facts(config, supervisor, firewall));
    // The search text spans both lines, so it also fixes their order and indent. It shows that a
    // refusal over the game port does not cut the check short: the RCON port was looked at as well
    // and found free.
    EXPECT_NE(text.find("   游戏端口 " + config.port + "（UDP）已被另一个程序占用：port_holder.exe（PID " +
                        decimal(holder.process.id()) + "）\n   RCON 端口 " + config.rcon_port + "（TCP）未被占用\n"),
              std::string::npos)
        << text;
}

}  // namespace
