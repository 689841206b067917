/*
 * Runs the console session without a server, a clock or a window. Rig passes it callbacks that put
 * commands, timers and questions into plain containers, and the tests answer exchanges and move
 * time by hand. A command goes from the session into sent, its completion waits in pending, and
 * reply() hands the result back, which may send the next queued command at once. Most expectations
 * are therefore about order: what was sent so far, and what the transcript, player list and state
 * line say after each reply.
 */
#include "server/console_session.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace {

using server::ConsoleChange;
using server::ConsolePlayer;
using server::ConsoleReply;
using server::ConsoleSession;
using Kind = server::TranscriptLine::Kind;
using Lines = std::vector<std::string>;

// Leaves failure at its default, which the session takes as an exchange that worked.
ConsoleReply ok(std::string body) {
    ConsoleReply r;
    r.body = std::move(body);
    return r;
}

ConsoleReply failure(ConsoleReply::Failure f, std::string reason) {
    ConsoleReply r;
    r.failure = f;
    r.reason = std::move(reason);
    return r;
}

// The session over a console the test answers by hand, a timer queue the
// test advances, and questions it answers from a list.
struct Rig {
    // Built in the body, when the other members exist, because the callbacks capture this and
    // parts() reads history_file. A test that needs a different starting history changes it and
    // builds the session again from parts().
    Rig() { session = std::make_unique<ConsoleSession>(parts()); }

    server::ConsoleSessionParts parts() {
        server::ConsoleSessionParts p;
        // Only records the command and keeps its completion. The exchange stays under way until
        // the test calls reply(), which makes queueing visible.
        p.run = [this](const std::string& command, std::function<void(const ConsoleReply&)> done) {
            sent.push_back(command);
            pending.push_back(std::move(done));
        };
        p.unavailable = [this] { return why_not; };
        // The blank in the password checks that masking covers the whole of it and not just one
        // word.
        p.admin_password = [] { return std::string("ad min"); };
        p.ask = [this](const std::string& q) {
            asked.push_back(q);
            return answer;
        };
        // Stores the absolute due time. A timer set from within a callback thus counts from the
        // time advance() has already jumped to.
        p.after = [this](unsigned ms, std::function<void()> fn) { timers.push_back({now + ms, std::move(fn)}); };
        p.history = history_file;
        p.save_history = [this](const std::vector<std::string>& h) -> platform::Result<void> {
            // A failed save returns before history_file is touched, so the stored history stays as
            // it was.
            if (!save_error.empty()) return platform::Error{5, save_error, false};
            history_file = h;
            return {};
        };
        p.changed = [this](ConsoleChange c) { changes.push_back(c); };
        return p;
    }

    // The oldest exchange under way gets its reply.
    void reply(const ConsoleReply& r) {
        ASSERT_FALSE(pending.empty()) << "no exchange under way";
        // Taken out of the queue before it is called, because the completion may start the next
        // exchange and push onto pending.
        auto done = std::move(pending.front());
        pending.pop_front();
        done(r);
    }
    // Jumps to the new time first and then fires what is due. After each callback the scan starts
    // over, since the callback may add timers and invalidate the iterator. A chain that sets
    // itself again every 10000 ms fires once in advance(30000), not three times: its next timer is
    // due 10000 ms after the new time.
    void advance(unsigned ms) {
        now += ms;
        for (bool fired = true; fired;) {
            fired = false;
            for (auto it = timers.begin(); it != timers.end(); ++it) {
                if (it->due > now) continue;
                auto fn = std::move(it->fn);
                timers.erase(it);
                fn();
                fired = true;
                break;
            }
        }
    }
    // Started, and the first ListPlayers answered.
    void up(const std::string& list = "0. Ann, 00021\n1. 暴龙 骑士, 00022") {
        session->start();
        ASSERT_EQ(sent, Lines{"ListPlayers"});
        reply(ok(list));
        ASSERT_TRUE(session->usable());
        // Forgets the first ListPlayers, so the tests that follow see only the commands they cause
        // themselves.
        sent.clear();
    }
    Lines transcript() const {
        Lines out;
        for (const auto& l : session->transcript()) out.push_back(l.text);
        return out;
    }

    struct Timer {
        unsigned long long due;
        std::function<void()> fn;
    };
    unsigned long long now = 0;
    std::vector<Timer> timers;
    Lines sent;
    std::deque<std::function<void(const ConsoleReply&)>> pending;
    std::string why_not;
    Lines asked;
    bool answer = true;
    std::vector<std::string> history_file;
    std::string save_error;
    std::vector<ConsoleChange> changes;
    std::unique_ptr<ConsoleSession> session;
};

TEST(ConsoleSession, TheListFillsAndIsAskedForEveryTenSeconds) {
    Rig rig;
    EXPECT_FALSE(rig.session->usable());
    EXPECT_EQ(rig.session->state_line(), "正在连接服务器控制台...");
    rig.up();
    EXPECT_EQ(rig.session->players(),
              (std::vector<ConsolePlayer>{{"0", "Ann", "00021"}, {"1", "暴龙 骑士", "00022"}}));
    EXPECT_EQ(rig.session->players_note(), "");
    EXPECT_EQ(rig.session->state_line(), "");
    EXPECT_TRUE(rig.session->transcript().empty()) << "the poll is not in the transcript";

    // The two steps pin the interval at exactly 10000 ms: nothing at 9999, one request at 10000.
    rig.advance(9999);
    EXPECT_TRUE(rig.sent.empty());
    rig.advance(1);
    EXPECT_EQ(rig.sent, Lines{"ListPlayers"});
    rig.reply(ok("No Players Connected"));
    EXPECT_TRUE(rig.session->players().empty());
    EXPECT_EQ(rig.session->players_note(), "当前没有玩家在线");

    // "刷新" at once; pressed again while one is on its way, still one.
    EXPECT_TRUE(rig.session->refresh());
    EXPECT_TRUE(rig.session->refresh());
    // The first entry is the timed poll, the second comes from the two presses together. The empty
    // pending queue after the reply shows that the second press did not leave a request waiting.
    EXPECT_EQ(rig.sent, (Lines{"ListPlayers", "ListPlayers"}));
    rig.reply(ok("0. Cy, 00023"));
    EXPECT_EQ(rig.session->players(), (std::vector<ConsolePlayer>{{"0", "Cy", "00023"}}));
    EXPECT_EQ(rig.pending.size(), 0u);

    // A reply that is no list keeps the list and says so.
    rig.advance(10000);
    rig.reply(ok("garbled"));
    EXPECT_EQ(rig.session->players().size(), 1u);
    EXPECT_EQ(rig.session->players_note(), "无法识别服务器返回的玩家列表");
    // Manual refreshes must not start timers of their own, or the polls would multiply with each
    // press.
    EXPECT_EQ(rig.timers.size(), 1u) << "one refresh chain";
}

TEST(ConsoleSession, KickAndBanSendTheIdAfterTheQuestion) {
    struct Case {
        const char* what;
        bool ban;
        bool answer;
        std::string question;
        Lines sent;
    } cases[] = {
        {"kick, yes", false, true, "要把玩家“暴龙 骑士”（ID 00022）踢出服务器吗？", {"KickPlayer 00022", "ListPlayers"}},
        {"kick, no", false, false, "要把玩家“暴龙 骑士”（ID 00022）踢出服务器吗？", {}},
        {"ban, yes", true, true, "要封禁玩家“暴龙 骑士”（ID 00022）吗？\n被封禁的玩家不能再进入服务器。",
         {"BanPlayer 00022", "ListPlayers"}},
        {"ban, no", true, false, "要封禁玩家“暴龙 骑士”（ID 00022）吗？\n被封禁的玩家不能再进入服务器。", {}},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.up();
        rig.answer = c.answer;
        const ConsolePlayer p = rig.session->players()[1];
        // Both calls return whether the command was accepted, which here is the user's answer.
        // They take the player as given and send the id, not the name.
        EXPECT_EQ(c.ban ? rig.session->ban(p) : rig.session->kick(p), c.answer) << c.what;
        EXPECT_EQ(rig.asked, Lines{c.question}) << c.what;
        // One at a time: the list is asked for after the kick has been answered.
        EXPECT_EQ(rig.sent, c.sent.empty() ? Lines{} : Lines{c.sent[0]}) << c.what;
        if (c.sent.empty()) continue;
        rig.reply(ok("Kicked"));
        EXPECT_EQ(rig.sent, c.sent) << c.what;
        rig.reply(ok("0. Ann, 00021"));
        EXPECT_EQ(rig.session->players().size(), 1u) << c.what;
        // The ListPlayers that follows a kick or ban refreshes the list silently, so only the
        // command and its reply are in the transcript.
        EXPECT_EQ(rig.transcript(), (Lines{"> " + c.sent[0], "Kicked"})) << c.what;
    }
}

TEST(ConsoleSession, ExchangesGoOutOneAtATimeInOrder) {
    Rig rig;
    rig.up();
    EXPECT_TRUE(rig.session->send_command("SaveWorld"));
    EXPECT_TRUE(rig.session->send_chat("Hello all"));
    EXPECT_TRUE(rig.session->send_command("SetTimeOfDay 12:00"));
    EXPECT_EQ(rig.sent, Lines{"SaveWorld"});
    // The poll falls due while SaveWorld is under way and two more exchanges are queued. It goes
    // to the end of the queue and is sent last.
    rig.advance(10000);  // the poll waits its turn
    rig.reply(ok("World Saved"));
    EXPECT_EQ(rig.sent, (Lines{"SaveWorld", "ServerChat Hello all"}));
    rig.reply(ok("Server received, But no response!!"));
    // A timeout ends the exchange like any reply, so the next one in the queue, the poll, still
    // goes out.
    rig.reply(failure(ConsoleReply::Failure::timed_out, "等待回复超时"));
    EXPECT_EQ(rig.sent, (Lines{"SaveWorld", "ServerChat Hello all", "SetTimeOfDay 12:00", "ListPlayers"}));
    EXPECT_EQ(rig.transcript(), (Lines{"> SaveWorld", "World Saved", "> ServerChat Hello all", "（服务器没有返回内容）",
                                       "> SetTimeOfDay 12:00", "（未完成：等待回复超时）"}));
    EXPECT_EQ(rig.session->transcript()[4].kind, Kind::command);
    EXPECT_EQ(rig.session->transcript()[5].kind, Kind::failure);
    // The text joins the lines with CR LF and has none after the last.
    EXPECT_EQ(rig.session->transcript_text(),
              "> SaveWorld\r\nWorld Saved\r\n> ServerChat Hello all\r\n（服务器没有返回内容）\r\n> SetTimeOfDay "
              "12:00\r\n（未完成：等待回复超时）");
    // A failed exchange disables the tab with its reason, until the console answers again.
    EXPECT_FALSE(rig.session->usable());
    EXPECT_EQ(rig.session->state_line(), "服务器控制台不可用：等待回复超时");
    EXPECT_FALSE(rig.session->send_command("SaveWorld"));
    // Answers the poll that went out after the timeout. That one success is enough to make the
    // session usable again.
    rig.reply(ok("No Players Connected"));
    EXPECT_TRUE(rig.session->usable());
    EXPECT_EQ(rig.session->state_line(), "");

    // A typed ListPlayers fills the list too.
    EXPECT_TRUE(rig.session->send_command("listplayers"));
    rig.reply(ok("0. Ann, 00021"));
    EXPECT_EQ(rig.session->players().size(), 1u);
    EXPECT_EQ(rig.transcript().back(), "0. Ann, 00021");
}

TEST(ConsoleSession, QuestionsBeforeChatOutsideBasicLatinAndDestructiveCommands) {
    // Where asked is empty the answer is mostly false, so a question that should not come up would
    // also stop the command. CR and LF each become a blank, which gives "a  b" with two. The
    // admincheat case shows that a destructive command is found behind that prefix too.
    struct Case {
        const char* what;
        bool chat;
        std::string text;
        bool answer;
        Lines asked;
        Lines sent;
    } cases[] = {
        {"Latin chat, no question", true, "  Restart in 5 min ", false, {}, {"ServerChat Restart in 5 min"}},
        {"Chinese chat, yes", true, "五分钟后重启", true, {ConsoleSession::chat_question()}, {"ServerChat 五分钟后重启"}},
        {"Chinese chat, no", true, "五分钟后重启", false, {ConsoleSession::chat_question()}, {}},
        {"line breaks in chat become blanks", true, "a\r\nb", false, {}, {"ServerChat a  b"}},
        {"empty chat", true, "   ", true, {}, {}},
        {"a destructive command, yes", false, "DestroyWildDinos", true,
         {"命令“DestroyWildDinos”会删除游戏世界里的东西，无法撤销。\n确定要执行吗？"}, {"DestroyWildDinos"}},
        {"a destructive command, no", false, "admincheat DestroyAll Dodo_Character_BP_C", false,
         {"命令“admincheat DestroyAll Dodo_Character_BP_C”会删除游戏世界里的东西，无法撤销。\n确定要执行吗？"}, {}},
        {"an ordinary command", false, "SaveWorld", false, {}, {"SaveWorld"}},
        {"an empty command", false, "  ", true, {}, {}},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.up();
        rig.answer = c.answer;
        const bool sent = c.chat ? rig.session->send_chat(c.text) : rig.session->send_command(c.text);
        EXPECT_EQ(sent, !c.sent.empty()) << c.what;
        EXPECT_EQ(rig.asked, c.asked) << c.what;
        EXPECT_EQ(rig.sent, c.sent) << c.what;
        // Only commands that were really sent enter the history; chat, declined commands and empty
        // input do not.
        EXPECT_EQ(rig.session->history().entries(), !c.chat && !c.sent.empty() ? c.sent : Lines{}) << c.what;
    }
    EXPECT_NE(ConsoleSession::chat_question().find("玩家可能只看到问号"), std::string::npos);
}

TEST(ConsoleSession, TheTranscriptNeverShowsTheAdminPassword) {
    Rig rig;
    rig.up();
    EXPECT_TRUE(rig.session->send_command("EnableCheats ad min"));
    rig.reply(ok("Server received, But no response!!"));
    // "a guess" is not the password, yet it must be masked: whatever follows EnableCheats is
    // hidden, in whatever case the command is typed.
    EXPECT_TRUE(rig.session->send_command("enablecheats a guess"));
    rig.reply(failure(ConsoleReply::Failure::other, "网络错误：ad min"));
    // The failure above made the session unusable, so a poll has to succeed before the next
    // command is accepted.
    rig.advance(10000);
    rig.reply(ok("No Players Connected"));
    EXPECT_TRUE(rig.session->send_command("Broadcast the password is ad min"));
    rig.reply(ok("Broadcast: the password is ad min"));
    EXPECT_EQ(rig.sent, (Lines{"EnableCheats ad min", "enablecheats a guess", "ListPlayers",
                               "Broadcast the password is ad min"}))
        << "sent as typed";
    EXPECT_EQ(rig.transcript(), (Lines{"> EnableCheats ********", "（服务器没有返回内容）", "> enablecheats ********",
                                       "（未完成：网络错误：********）", "> Broadcast the password is ********",
                                       "Broadcast: the password is ********"}));
    // None of the three commands is kept, not even the Broadcast that merely contains the
    // password.
    EXPECT_TRUE(rig.session->history().entries().empty()) << "a secret is not kept in the file";
    EXPECT_TRUE(rig.history_file.empty());
}

TEST(ConsoleSession, TheHistoryIsSavedAtEachCommandAndLoadedAtTheStart) {
    Rig rig;
    rig.history_file = {"SaveWorld", "ListPlayers"};
    // The session takes the history when it is built, and Rig's constructor had already built one
    // with an empty history.
    rig.session = std::make_unique<ConsoleSession>(rig.parts());
    rig.up();
    EXPECT_EQ(rig.session->history().up("half typed"), "ListPlayers");
    EXPECT_TRUE(rig.session->send_command("SetTimeOfDay 12:00"));
    EXPECT_EQ(rig.history_file, (Lines{"SaveWorld", "ListPlayers", "SetTimeOfDay 12:00"}));
    EXPECT_EQ(rig.session->history().up(""), "SetTimeOfDay 12:00") << "the walk starts again from the newest";

    // A history that cannot be kept says so in the transcript; the command still goes.
    rig.save_error = "无法写入 quorvane.json：拒绝访问。";
    rig.reply(ok("Server received, But no response!!"));
    EXPECT_TRUE(rig.session->send_command("DestroyWildDinos"));
    // The note about the failed save stands before the command's own line, because saving comes
    // before the exchange starts.
    EXPECT_EQ(rig.transcript(), (Lines{"> SetTimeOfDay 12:00", "（服务器没有返回内容）",
                                       "（命令历史未能保存：无法写入 quorvane.json：拒绝访问。）", "> DestroyWildDinos"}));
    EXPECT_EQ(rig.sent.back(), "DestroyWildDinos");
}

TEST(ConsoleSession, AServerThatStopsDisablesItWithTheReason) {
    Rig rig;
    rig.why_not = "服务器未在运行";
    rig.session = std::make_unique<ConsoleSession>(rig.parts());
    rig.session->start();
    EXPECT_TRUE(rig.sent.empty()) << "nothing asked of a server that is not running";
    EXPECT_FALSE(rig.session->usable());
    EXPECT_EQ(rig.session->state_line(), "服务器控制台不可用：服务器未在运行");
    EXPECT_FALSE(rig.session->refresh());
    // The timer goes on while the server is unavailable, but a tick then sends nothing.
    rig.advance(10000);
    EXPECT_TRUE(rig.sent.empty());

    // It starts: asked at once, usable once it answers.
    rig.why_not.clear();
    // Makes the session ask for the reason again. With it gone, the list is requested right away
    // instead of at the next tick.
    rig.session->check_state();
    EXPECT_EQ(rig.session->state_line(), "正在连接服务器控制台...");
    EXPECT_EQ(rig.sent, Lines{"ListPlayers"});
    rig.reply(failure(ConsoleReply::Failure::refused, "连接被拒绝"));
    EXPECT_EQ(rig.session->state_line(), "服务器控制台不可用：连接被拒绝");
    // The refusal did not end the polling, so the next tick tries again and can bring the session
    // back.
    rig.advance(10000);
    rig.reply(ok("0. Ann, 00021"));
    EXPECT_TRUE(rig.session->usable());

    // Commands queued when it stops are not sent, and say why; the list is
    // emptied, the reason shown once, not a question or dialog each time.
    EXPECT_TRUE(rig.session->send_command("SaveWorld"));
    EXPECT_TRUE(rig.session->send_command("ListPlayers"));
    // Changed without a check_state(), so the session has to notice it when the reply below comes
    // in. The state line then gives this reason, while the transcript keeps the refusal as the
    // reason for SaveWorld.
    rig.why_not = "服务器正在停止";
    rig.reply(failure(ConsoleReply::Failure::refused, "连接被拒绝"));
    EXPECT_EQ(rig.sent.back(), "SaveWorld");
    EXPECT_FALSE(rig.session->usable());
    EXPECT_EQ(rig.session->state_line(), "服务器控制台不可用：服务器正在停止");
    EXPECT_TRUE(rig.session->players().empty());
    EXPECT_EQ(rig.session->players_note(), "");
    // The queued ListPlayers still gets its command line, with a note that it was not sent. The
    // last entry in sent therefore remains SaveWorld.
    EXPECT_EQ(rig.transcript(),
              (Lines{"> SaveWorld", "（未完成：连接被拒绝）", "> ListPlayers", "（未发送：服务器正在停止）"}));
    EXPECT_TRUE(rig.asked.empty());
    rig.advance(30000);
    EXPECT_TRUE(rig.pending.empty());
    EXPECT_FALSE(rig.session->send_chat("hi"));
    // Availability is checked before the question, so the user is not asked about something that
    // could not be done anyway.
    EXPECT_FALSE(rig.session->kick({"0", "Ann", "00021"}));
    EXPECT_TRUE(rig.asked.empty()) << "no question while it cannot be used";
}

TEST(ConsoleSession, RepliesAndTimersAfterItHasGoneDoNothing) {
    Rig rig;
    rig.up();
    EXPECT_TRUE(rig.session->send_command("SaveWorld"));
    // The completion in pending and the poll timer outlive the session here. Both are called below
    // and must find out that it has gone instead of using it.
    rig.session.reset();
    rig.reply(ok("World Saved"));
    rig.advance(10000);
    // The reply brought no further command, and the timer that fell due did not send a
    // ListPlayers.
    EXPECT_EQ(rig.sent, Lines{"SaveWorld"});
}

}  // namespace
