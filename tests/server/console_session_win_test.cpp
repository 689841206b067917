#include "server/console_session.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../helpers/port_holder_client.h"
#include "platform/files.h"
#include "server/supervision.h"
#include "server_test_env.h"
#include "settings/console_history.h"
#include "settings/tool_file.h"
#include "settings/tool_options.h"

namespace {

using namespace quorvane_test;
using namespace std::chrono_literals;
using server::ConsolePlayer;
using Lines = std::vector<std::string>;
using Players = std::vector<ConsolePlayer>;

// The console tab's model over the real supervisor and the stand-in server's
// console, the players the stand-in names coming from a file the test
// replaces. The refresh runs on the test clock; the console's replies come
// from its worker thread and are waited for as events.
class ConsoleSessionWin : public ServerTestEnv {
protected:
    void SetUp() override {
        ServerTestEnv::SetUp();
        // The blank matters: masking has to hide a secret of two words, as in "EnableCheats ad
        // min".
        config.admin_password = "ad min";
        config.rcon_port = std::to_string(free_loopback_port());
        // The status line asks for the players once, at the start; the rest
        // of the console's ListPlayers are the session's.
        times.players_ms = 3600000;
        // The launch settings are a callback that reads config when it is called, so a test can
        // still change config after SetUp and before the server starts.
        supervisor = std::make_unique<server::Supervisor>(
            paths(), server::SupervisorParts{.launch_settings = [this] { return config; }, .times = times, .log = logger});
        ASSERT_TRUE(install_helper("ArkAscendedServer.exe", paths().server_exe));
    }
    void TearDown() override {
        // The session goes first because it was built with a reference to the supervisor.
        session.reset();
        if (supervisor->process_handle()) {
            children.push_back(supervisor->process_handle()->id());
            (void)supervisor->process_handle()->terminate();
            (void)supervisor->process_handle()->wait(5000);
        }
        supervisor.reset();
        // Ten seconds is one refresh period. A refresh timer that outlived its session would fire
        // and rearm itself here, and the check below would find it.
        clock.advance(10000ms);
        EXPECT_FALSE(platform::next_timer_due()) << "a timer of this test keeps coming back";
        ServerTestEnv::TearDown();
    }

    // A fresh session, as the tool makes it at start-up: its history from the
    // settings file.
    void open_session() {
        // The old session ends before the settings file is read, so two sessions never use the
        // supervisor at once and the new one starts from what the old one saved.
        session.reset();
        server::ConsoleSessionParts parts;
        // Each question is recorded and gets the value answer has at that moment, so a test can
        // refuse one and accept the next within the same session.
        parts.ask = [this](const std::string& q) {
            asked.push_back(q);
            return answer;
        };
        parts.history = settings::load_tool_file(paths()).console_history;
        parts.save_history = [this](const std::vector<std::string>& h) {
            return settings::save_console_history(paths(), h);
        };
        session = std::make_unique<server::ConsoleSession>(server::with_supervisor(*supervisor, std::move(parts)));
        session->start();
    }
    // Replaces the whole file, one line for each player: {"Ann", "0002aaaa"} becomes "Ann", a tab,
    // "0002aaaa" and CR LF. An empty list leaves an empty file, which stands for nobody online.
    void online(const std::vector<std::pair<std::string, std::string>>& players) {
        std::string text;
        for (const auto& [name, id] : players) text += name + "\t" + id + "\r\n";
        ASSERT_TRUE(platform::write_file_atomic(player_file, text).ok());
    }
    // Started, its console listening, and the session's first list in.
    void start_server() {
        // Call online() before this, since the session's first list is taken from that file. The
        // process id is kept in pid because console_log() still needs it once the process has
        // ended.
        supervisor->start_server();
        ASSERT_TRUE(supervisor->process_handle());
        pid = supervisor->process_handle()->id();
        ASSERT_EQ(wait_for_records(records.path(), "server", 1).size(), 1u);
        open_session();
        ASSERT_TRUE(platform::pump_until([&] { return session->usable(); }, 20000ms)) << session->state_line();
    }
    // Everything asked so far has been answered.
    bool settled() {
        return platform::pump_until([&] { return transcript_done(); }, 15000ms);
    }
    // A command's reply lines follow its own line, so a last line of kind command means that a
    // reply is still due. An empty transcript does not count as done, so this suits only tests
    // that have sent something.
    bool transcript_done() const {
        const auto& t = session->transcript();
        return !t.empty() && t.back().kind != server::TranscriptLine::Kind::command && session->usable();
    }
    Lines transcript() const {
        Lines out;
        for (const auto& l : session->transcript()) out.push_back(l.text);
        return out;
    }
    // What the stand-in's console received, in order, without ListPlayers.
    std::string console_log() const {
        // The number of refreshes depends on timing, so their lines are cut out to leave a log
        // that can be compared exactly. 12 is the length of "ListPlayers" (11) plus the line feed.
        // A ListPlayers sent by the test itself disappears as well.
        std::string bytes;
        read_whole(w(records.path() + "\\console-" + std::to_string(pid) + ".log"), bytes);
        for (std::size_t at; (at = bytes.find("ListPlayers\n")) != std::string::npos;) bytes.erase(at, 12);
        return bytes;
    }

    // Declared ahead of the supervisor and the session, so it exists before they are made and is
    // destroyed after them.
    platform::ManualClock clock;
    core::LauncherConfig config = core::DEFAULT_CONFIG;
    server::SupervisionTimes times;
    std::unique_ptr<server::Supervisor> supervisor;
    std::unique_ptr<server::ConsoleSession> session;
    std::string player_file = records.path() + "\\在线 玩家.txt";
    // Initialised from player_file, so it must stay declared below it. The server process inherits
    // the variable when it is started.
    ScopedEnv player_env{"QUORVANE_SERVER_PLAYER_FILE", player_file};
    unsigned long pid = 0;
    Lines asked;
    bool answer = true;
};

// One way for names outside ASCII to come back from the console, with the name the list must then
// show. The text in what becomes the name of the test instance.
struct ListCase {
    const char* what;
    const char* non_ascii;  // how the stand-in's console sends it
    std::string chinese_name;
};

class ConsoleSessionListWin : public ConsoleSessionWin, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ConsoleSessionListWin, TheListFillsAndRefreshesEveryTenSecondsAndOnRefresh) {
    const ListCase& c = GetParam();
    ScopedEnv non_ascii("QUORVANE_SERVER_NON_ASCII", c.non_ascii);
    online({{"Ann", "0002aaaa"}, {"暴龙 骑士", "0002bbbb"}, {"Bob the Builder", "0002cccc"}});
    start_server();
    // The number and the id are the same in both variants. Only the name suffers from the
    // console's encoding, so a player can still be addressed by id.
    EXPECT_EQ(session->players(), (Players{{"0", "Ann", "0002aaaa"},
                                           {"1", c.chinese_name, "0002bbbb"},
                                           {"2", "Bob the Builder", "0002cccc"}}));
    EXPECT_EQ(session->players_note(), "");

    // Someone leaves: seen at the next refresh, 10 s later.
    online({{"Bob the Builder", "0002cccc"}});
    // The clock triggers the question, but the reply takes real time, hence the pump after it.
    clock.advance(10000ms);
    EXPECT_TRUE(platform::pump_until([&] { return session->players().size() == 1; }, 10000ms));
    // Bob had number 2 and now has 0: the number is a place in the current list and does not
    // identify a player.
    EXPECT_EQ(session->players(), (Players{{"0", "Bob the Builder", "0002cccc"}}));

    // Nobody: "刷新" sees it at once.
    online({});
    EXPECT_TRUE(session->refresh());
    EXPECT_TRUE(platform::pump_until([&] { return session->players().empty(); }, 10000ms));
    EXPECT_EQ(session->players_note(), "当前没有玩家在线");
    EXPECT_TRUE(session->transcript().empty()) << "the refreshes are not in the transcript";
    EXPECT_TRUE(session->usable());
    EXPECT_TRUE(dialogs.empty());
}

INSTANTIATE_TEST_SUITE_P(Names, ConsoleSessionListWin,
                         ::testing::Values(ListCase{"Utf8", "", "暴龙 骑士"},
                                           ListCase{"QuestionMarks", "question_marks", "?? ??"}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(ConsoleSessionWin, KickAndBanSendTheSelectedPlayersIdAfterTheQuestion) {
    online({{"Ann", "0002aaaa"}, {"暴龙 骑士", "0002bbbb"}, {"Cy", "0002cccc"}});
    start_server();
    ASSERT_EQ(session->players().size(), 3u);

    answer = false;
    // False here means that the question was refused. The console log further down proves that
    // neither command was sent.
    EXPECT_FALSE(session->kick(session->players()[1]));
    EXPECT_FALSE(session->ban(session->players()[2]));
    answer = true;
    EXPECT_TRUE(session->kick(session->players()[1]));
    ASSERT_TRUE(settled());
    // settled() looks at the transcript only, and the refreshed list does not appear there, so the
    // list needs a wait of its own.
    EXPECT_TRUE(platform::pump_until([&] { return session->players().size() == 2; }, 10000ms))
        << "the list asked for again after the kick";
    // With the kicked player gone, Cy has moved from index 2 to index 1. Without the wait above,
    // this index could still name the kicked player.
    EXPECT_TRUE(session->ban(session->players()[1]));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(platform::pump_until([&] { return session->players().size() == 1; }, 10000ms));

    // Four questions against two commands: the refused pair was asked about too.
    EXPECT_EQ(asked, (Lines{"要把玩家“暴龙 骑士”（ID 0002bbbb）踢出服务器吗？",
                            "要封禁玩家“Cy”（ID 0002cccc）吗？\n被封禁的玩家不能再进入服务器。",
                            "要把玩家“暴龙 骑士”（ID 0002bbbb）踢出服务器吗？",
                            "要封禁玩家“Cy”（ID 0002cccc）吗？\n被封禁的玩家不能再进入服务器。"}));
    EXPECT_EQ(console_log(), "KickPlayer 0002bbbb\nBanPlayer 0002cccc\n");
    EXPECT_EQ(session->players(), (Players{{"0", "Ann", "0002aaaa"}}));
    EXPECT_EQ(transcript(), (Lines{"> KickPlayer 0002bbbb", "暴龙 骑士 was kicked", "> BanPlayer 0002cccc",
                                   "Cy was banned"}));
}

TEST_F(ConsoleSessionWin, ChatAndCommandsGoOutInOrderAndTheirRepliesShowMasked) {
    online({{"Ann", "0002aaaa"}});
    start_server();
    // The five sends do not wait for one another, so this also tests that the session queues them
    // and sends them one after the other.
    EXPECT_TRUE(session->send_command("SaveWorld"));
    EXPECT_TRUE(session->send_chat("Restart in 5 min / 五分钟后重启"));
    EXPECT_TRUE(session->send_command("SetTimeOfDay 12:00"));
    EXPECT_TRUE(session->send_command("EnableCheats ad min"));
    EXPECT_TRUE(session->send_command("ListPlayers"));
    // transcript_done() alone is not enough, because between two queued commands the last line can
    // be a reply too. Five commands with one reply line each make 10 lines.
    ASSERT_TRUE(platform::pump_until([&] { return session->transcript().size() >= 10 && transcript_done(); }, 20000ms))
        << ::testing::PrintToString(transcript());

    // Of the five sends only the chat line, which holds Chinese text, raises a question.
    EXPECT_EQ(asked, Lines{server::ConsoleSession::chat_question()});
    // What the stand-in received, in the order sent, the password as typed.
    EXPECT_EQ(console_log(),
              "SaveWorld\nServerChat Restart in 5 min / 五分钟后重启\nSetTimeOfDay 12:00\nEnableCheats ad min\n");
    // A ListPlayers typed by the user is shown with its answer, whereas those of the refresh stay
    // out of the transcript.
    EXPECT_EQ(transcript(), (Lines{"> SaveWorld", "World Saved", "> ServerChat Restart in 5 min / 五分钟后重启",
                                   "（服务器没有返回内容）", "> SetTimeOfDay 12:00", "（服务器没有返回内容）",
                                   "> EnableCheats ********", "（服务器没有返回内容）", "> ListPlayers", "0. Ann, 0002aaaa"}));
    EXPECT_EQ(session->transcript_text().find("ad min"), std::string::npos);
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(ConsoleSessionWin, TheHistorySurvivesARestartOfTheTool) {
    // The settings file holds other members already; they stay.
    const std::string file = settings::tool_options_file(paths());
    // The file is written here before the tool has saved anything, so its folder may not exist
    // yet.
    make_dirs(w(core::parent_path(file)));
    ASSERT_TRUE(platform::write_file_atomic(
                    file, "{\r\n  \"auto_restart_on_crash\": true,\r\n  \"launch\": {\"cluster_id\": \"晨曦\"}\r\n}\r\n")
                    .ok());
    online({});
    start_server();
    for (const char* c : {"SaveWorld", "SetTimeOfDay 12:00", "SetTimeOfDay 12:00", "EnableCheats ad min",
                          "Broadcast 十分钟后重启"})
        EXPECT_TRUE(session->send_command(c));
    ASSERT_TRUE(platform::pump_until([&] { return session->transcript().size() >= 10 && transcript_done(); }, 20000ms));

    // The tool ends and starts again.
    session.reset();
    const settings::ToolFile read = settings::load_tool_file(paths());
    EXPECT_TRUE(read.options.auto_restart_on_crash);
    EXPECT_EQ(read.extras.cluster_id, "晨曦");
    // Five commands were sent and three are kept: the second SetTimeOfDay repeats the one before
    // it, and EnableCheats carries a secret.
    EXPECT_EQ(read.console_history, (Lines{"SaveWorld", "SetTimeOfDay 12:00", "Broadcast 十分钟后重启"}))
        << "one of two the same, no password";
    open_session();
    EXPECT_EQ(session->history().up("typed"), "Broadcast 十分钟后重启");
    EXPECT_EQ(session->history().up(""), "SetTimeOfDay 12:00");
    EXPECT_EQ(session->history().up(""), "SaveWorld");
    // At the oldest entry Up gives nothing and the walk stays where it is, so the Down below goes
    // from SaveWorld to the next newer command.
    EXPECT_FALSE(session->history().up(""));
    EXPECT_EQ(session->history().down(), "SetTimeOfDay 12:00");
}

TEST_F(ConsoleSessionWin, ItDisablesItselfWithTheReasonWhenTheServerStops) {
    // Before the server runs: the reason, no console asked, no dialog.
    open_session();
    EXPECT_FALSE(session->usable());
    EXPECT_EQ(session->state_line(), "服务器控制台不可用：服务器未在运行");
    session.reset();

    online({{"Ann", "0002aaaa"}});
    start_server();
    ASSERT_EQ(session->players().size(), 1u);

    // The safe stop: at once the console is the stop's.
    supervisor->stop_server();
    // Makes the session look at the supervisor now. The clock has not moved, so no periodic
    // refresh would have noticed the stop.
    session->check_state();
    EXPECT_FALSE(session->usable());
    EXPECT_EQ(session->state_line(), "服务器控制台不可用：服务器正在停止");
    EXPECT_TRUE(session->players().empty());
    EXPECT_FALSE(session->send_command("SaveWorld"));
    EXPECT_FALSE(session->refresh());

    // Ended: the reason of a server that is not running, seen at the next refresh.
    ASSERT_TRUE(platform::pump_until([&] { return count("已请求服务器退出") == 1; }, 15000ms));
    ASSERT_TRUE(wait_for_exit(pid));
    // Two steps in this order: the supervisor's poll first has to notice that the process is gone,
    // and only then can the session's refresh report it.
    clock.advance(std::chrono::milliseconds(times.stop_poll_ms));
    clock.advance(10000ms);
    EXPECT_EQ(session->state_line(), "服务器控制台不可用：服务器未在运行");
    EXPECT_FALSE(session->usable());
    // Had the refused send_command() above got through, SaveWorld would stand here twice.
    EXPECT_EQ(console_log(), "SaveWorld\nDoExit\n") << "the stop's commands only";
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(ConsoleSessionWin, AServerWithoutAnAdminPasswordHasNoConsoleToUse) {
    config.admin_password.clear();
    // The fixture's start_server() cannot be used here, because it waits for a usable console and
    // without a password there is none.
    supervisor->start_server();
    ASSERT_TRUE(supervisor->process_handle());
    pid = supervisor->process_handle()->id();
    ASSERT_EQ(wait_for_records(records.path(), "server", 1).size(), 1u);
    open_session();
    EXPECT_FALSE(session->usable());
    EXPECT_EQ(session->state_line(), "服务器控制台不可用：未设置管理员密码");
    EXPECT_FALSE(session->refresh());
    clock.advance(10000ms);
    EXPECT_EQ(session->state_line(), "服务器控制台不可用：未设置管理员密码");
    EXPECT_TRUE(dialogs.empty()) << "no dialog for a refresh";
}

TEST_F(ConsoleSessionWin, AnotherProgramOnTheRconPortGetsNoPasswordAndTheTabSaysWhy) {
    // Our server without a console of its own; another program takes the port.
    {
        // The variable lives only in this block, so the server inherits it and the port holder
        // started later does not.
        ScopedEnv mode("QUORVANE_SERVER_RCON", "refuse");
        supervisor->start_server();
    }
    ASSERT_TRUE(supervisor->process_handle());
    pid = supervisor->process_handle()->id();
    ASSERT_EQ(wait_for_records(records.path(), "server", 1).size(), 1u);
    PortHolder holder(records.path(), config.rcon_port, config.admin_password);
    ASSERT_TRUE(holder.process.valid());
    const std::string taken = "服务器控制台不可用：RCON 端口 " + config.rcon_port + " 被另一个程序占用（PID " +
                              std::to_string(holder.process.id()) + "），未发送管理员密码";
    open_session();
    // The full line is compared, port and process id included, so the message has to name the
    // program that really holds the port.
    ASSERT_TRUE(platform::pump_until([&] { return session->state_line() == taken; }, 15000ms))
        << session->state_line();
    EXPECT_FALSE(session->usable());
    EXPECT_FALSE(session->send_command("SaveWorld"));
    EXPECT_EQ(holder.received(), "") << "no password, no command";
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(ConsoleSessionWin, CommandsQueuedBehindOneThatFailsAsTheServerDiesAreNotSent) {
    // The console takes SaveWorld and never answers it.
    ScopedEnv mode("QUORVANE_SERVER_RCON", "no_save");
    online({});
    start_server();
    EXPECT_TRUE(session->send_command("SaveWorld"));
    EXPECT_TRUE(session->send_command("SetTimeOfDay 12:00"));
    // The kill must come after SaveWorld has arrived and before any answer. Killed earlier, the
    // first command might not have been sent at all and would be reported differently.
    ASSERT_TRUE(platform::pump_until([&] { return console_log() == "SaveWorld\n"; }, 10000ms));
    (void)supervisor->process_handle()->terminate();
    ASSERT_TRUE(wait_for_exit(pid));
    ASSERT_TRUE(platform::pump_until([&] { return session->transcript().size() >= 4; }, 20000ms))
        << ::testing::PrintToString(transcript());
    const Lines t = transcript();
    ASSERT_EQ(t.size(), 4u) << ::testing::PrintToString(t);
    EXPECT_EQ(t[0], "> SaveWorld");
    // Only the beginning is compared, since the reason after it depends on how the connection
    // broke.
    EXPECT_TRUE(t[1].starts_with("（未完成：")) << t[1];
    EXPECT_EQ(t[2], "> SetTimeOfDay 12:00");
    // The second command gets its own line and a reason, so nothing the user typed disappears
    // without a word.
    EXPECT_EQ(t[3], "（未发送：服务器未在运行）");
    EXPECT_EQ(session->state_line(), "服务器控制台不可用：服务器未在运行");
    EXPECT_FALSE(session->send_command("SaveWorld")) << "not while it cannot be used";
    EXPECT_EQ(console_log(), "SaveWorld\n");
}

}  // namespace
