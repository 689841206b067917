// The server console tab without its window: the players online, the chat,
// the command line with its history and the transcript of what was sent and
// answered. Every exchange goes through the remote console one at a time, in
// the order asked for; the players are asked for again every 10 s. The view
// reads the state below and calls the actions; questions go through `ask`, so
// that nothing here opens a window.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/result.h"
#include "server/console.h"
#include "server/console_text.h"

namespace server {

class Supervisor;

// What changed, for the view to show again.
enum class ConsoleChange { state, players, transcript };

struct TranscriptLine {
    enum class Kind { command, reply, failure, note };
    Kind kind = Kind::reply;
    std::string text;  // as shown, secrets masked
    bool operator==(const TranscriptLine&) const = default;
};

struct ConsoleSessionParts {
    // Runs one command on the server's console; done runs later on the
    // interface thread, exactly once.
    std::function<void(const std::string& command, std::function<void(const ConsoleReply&)> done)> run;
    // Why the console cannot be used now ("服务器未在运行"); empty when it can.
    std::function<std::string()> unavailable;
    // The password the transcript never shows.
    std::function<std::string()> admin_password;
    // A yes/no question; true is yes. Empty: every question is answered no.
    std::function<bool(const std::string& question)> ask;
    std::function<void(unsigned delay_ms, std::function<void()> fn)> after;
    // The history as loaded, and where each change of it is kept.
    std::vector<std::string> history;
    std::function<platform::Result<void>(const std::vector<std::string>&)> save_history;
    std::function<void(ConsoleChange)> changed;
    unsigned refresh_ms = 10000;
};

class ConsoleSession {
public:
    explicit ConsoleSession(ConsoleSessionParts parts);
    ~ConsoleSession();
    ConsoleSession(const ConsoleSession&) = delete;
    ConsoleSession& operator=(const ConsoleSession&) = delete;

    // Asks for the players now and then every refresh_ms, for as long as the
    // session lives (a console that cannot be used is only looked at, not
    // asked).
    void start();

    // Whether the tab's controls are enabled: the console has answered, and
    // nothing since says it cannot be used.
    bool usable() const { return usable_; }
    // The tab's one line when it is not usable: "正在连接服务器控制台..." until
    // the first answer, otherwise "服务器控制台不可用：" and the reason.
    const std::string& state_line() const { return state_line_; }

    const std::vector<ConsolePlayer>& players() const { return players_; }
    // "当前没有玩家在线" for an empty list the server gave, a word on a list it
    // could not be read from, otherwise empty.
    const std::string& players_note() const { return players_note_; }

    const std::deque<TranscriptLine>& transcript() const { return transcript_; }
    // The transcript for a read-only edit: its lines joined by CR LF.
    std::string transcript_text() const;

    // For the command line's Up and Down.
    CommandHistory& history() { return history_; }

    // "刷新": asks for the players at once. False when the console cannot be
    // used now.
    bool refresh();
    // "踢出" and "封禁", after a question naming the player. False when not
    // sent (declined, or the console cannot be used).
    bool kick(const ConsolePlayer& player);
    bool ban(const ConsolePlayer& player);
    // "发送到聊天": ServerChat with the text; text outside basic Latin after a
    // question. False when not sent.
    bool send_chat(const std::string& text);
    // Enter in the command line: the command, after a question for one that
    // destroys something; kept in the history unless it carries a secret.
    // False when not sent (the line then keeps its text).
    bool send_command(const std::string& line);

    // Looks at the console's state again now (the server has started or
    // stopped); the tab calls it when the status line changes.
    void check_state();

    // The questions, as asked.
    static std::string kick_question(const ConsolePlayer& p);
    static std::string ban_question(const ConsolePlayer& p);
    static std::string chat_question();
    static std::string destructive_question(const std::string& command);

private:
    struct Exchange {
        std::string command;
        bool refresh = false;  // the players' poll: not in the transcript
    };

    void tick();
    bool can_send();
    void queue(Exchange e);
    void pump();
    void answered(const Exchange& e, const ConsoleReply& reply);
    void set_state(bool usable, std::string line);
    void set_players(std::vector<ConsolePlayer> players, std::string note);
    void add_line(TranscriptLine::Kind kind, const std::string& text);
    void notify(ConsoleChange c);
    bool ask(const std::string& question) const;
    std::string unavailable() const;
    std::string password() const;
    template <class Fn> auto guarded(Fn fn);

    ConsoleSessionParts parts_;
    CommandHistory history_;
    bool usable_ = false;
    bool failed_ = false;  // the last exchange failed while the console seemed usable
    std::string state_line_;
    std::vector<ConsolePlayer> players_;
    std::string players_note_;
    std::deque<TranscriptLine> transcript_;
    std::deque<Exchange> queue_;
    bool in_flight_ = false;
    bool in_flight_refresh_ = false;
    bool pumping_ = false;
    bool started_ = false;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

#ifdef _WIN32
// The parts that come from the supervisor: its console (with the login of the
// watched server), why it cannot be used, its admin password; the timer
// queue when `after` is empty. The rest stay as given.
ConsoleSessionParts with_supervisor(Supervisor& supervisor, ConsoleSessionParts parts);
#endif

}  // namespace server
