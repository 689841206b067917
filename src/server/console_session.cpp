/*
 * Carries on one conversation with the server's console. User commands and the regular player
 * polls enter through queue(), pump() sends them one at a time, and answered() turns each reply
 * into transcript lines, the player list and the usable state before it pumps the next.
 * check_state() brings that state in line with what unavailable() says, and changes reach the view
 * through notify(). There is no locking: actions, replies and timers are all expected on the
 * interface thread.
 */
#include "server/console_session.h"

#include <exception>
#include <utility>

namespace server {
namespace {

constexpr const char* CONNECTING = "正在连接服务器控制台...";
constexpr const char* UNUSABLE = "服务器控制台不可用：";
constexpr const char* NO_PLAYERS = "当前没有玩家在线";
constexpr const char* UNREADABLE_LIST = "无法识别服务器返回的玩家列表";
// Enough to scroll back through an evening; the oldest go first.
constexpr std::size_t TRANSCRIPT_LIMIT = 2000;

// Only the first word counts, in any letter case: "  listplayers x" matches too.
bool lists_players(const std::string& command) {
    const auto start = command.find_first_not_of(" \t");
    if (start == std::string::npos) return false;
    const auto end = command.find_first_of(" \t", start);
    std::string word = command.substr(start, end == std::string::npos ? std::string::npos : end - start);
    for (char& c : word)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return word == "listplayers";
}

// Each line break character or tab becomes a blank, so "a\r\nb" gives "a  b" with two. Text of
// blanks alone gives an empty string, which the callers refuse to send.
std::string one_line(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    const auto first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

}  // namespace

// A callback for later: it does nothing once the session has gone.
template <class Fn>
auto ConsoleSession::guarded(Fn fn) {
    // The weak pointer does not keep the session alive; it only tells whether life_ still exists
    // before fn touches the captured this.
    return [life = std::weak_ptr<int>(life_), fn = std::move(fn)](auto&&... args) {
        if (life.expired()) return;
        fn(std::forward<decltype(args)>(args)...);
    };
}

ConsoleSession::ConsoleSession(ConsoleSessionParts parts)
    : parts_(std::move(parts)), history_(std::move(parts_.history)) {
    // The initializers rely on parts_ being declared before history_. usable_ stays false even
    // when there is no reason against the console, until a first reply arrives.
    const std::string why = unavailable();
    state_line_ = why.empty() ? CONNECTING : UNUSABLE + why;
}

// Replies and timers still on their way find no session.
ConsoleSession::~ConsoleSession() = default;

std::string ConsoleSession::kick_question(const ConsolePlayer& p) {
    return "要把玩家“" + p.name + "”（ID " + p.id + "）踢出服务器吗？";
}

std::string ConsoleSession::ban_question(const ConsolePlayer& p) {
    return "要封禁玩家“" + p.name + "”（ID " + p.id + "）吗？\n被封禁的玩家不能再进入服务器。";
}

std::string ConsoleSession::chat_question() {
    return "这条消息含有英文字母、数字和常用符号以外的字符（例如中文）。服务器控制台一向只传送这些字符，"
           "玩家可能只看到问号。\n仍要发送吗？";
}

std::string ConsoleSession::destructive_question(const std::string& command) {
    return "命令“" + command + "”会删除游戏世界里的东西，无法撤销。\n确定要执行吗？";
}

void ConsoleSession::start() {
    // A second start would set up a second chain of timers.
    if (started_) return;
    started_ = true;
    tick();
}

void ConsoleSession::tick() {
    check_state();
    // check_state() may just have queued the same request; queue() then drops this one.
    if (unavailable().empty()) queue({"ListPlayers", true});
    if (parts_.after) parts_.after(parts_.refresh_ms, guarded([this] { tick(); }));
}

std::string ConsoleSession::unavailable() const { return parts_.unavailable ? parts_.unavailable() : std::string(); }

std::string ConsoleSession::password() const { return parts_.admin_password ? parts_.admin_password() : std::string(); }

bool ConsoleSession::ask(const std::string& question) const { return parts_.ask && parts_.ask(question); }

void ConsoleSession::notify(ConsoleChange c) {
    if (parts_.changed) parts_.changed(c);
}

void ConsoleSession::set_state(bool usable, std::string line) {
    // Without this test each successful poll would make the view redraw an unchanged state.
    if (usable == usable_ && line == state_line_) return;
    usable_ = usable;
    state_line_ = std::move(line);
    notify(ConsoleChange::state);
}

void ConsoleSession::set_players(std::vector<ConsolePlayer> players, std::string note) {
    if (players == players_ && note == players_note_) return;
    players_ = std::move(players);
    players_note_ = std::move(note);
    notify(ConsoleChange::players);
}

void ConsoleSession::add_line(TranscriptLine::Kind kind, const std::string& text) {
    // A command is masked as typed, before its mark: EnableCheats starts the line.
    transcript_.push_back(
        {kind, kind == TranscriptLine::Kind::command ? "> " + masked(text, password()) : masked(text, password())});
    while (transcript_.size() > TRANSCRIPT_LIMIT) transcript_.pop_front();
    notify(ConsoleChange::transcript);
}

std::string ConsoleSession::transcript_text() const {
    std::string out;
    for (const auto& line : transcript_) {
        if (!out.empty()) out += "\r\n";
        out += line.text;
    }
    return out;
}

// failed_ tells apart two causes of the same "unusable" line. When the server was gone and is
// back, the line changes to "connecting" and the players are asked for. After a failed exchange
// with a server that seems to run, the reason stays on show until an exchange succeeds.
void ConsoleSession::check_state() {
    const std::string why = unavailable();
    if (!why.empty()) {
        // A server that is gone or going: what it said of its players is over.
        failed_ = false;
        set_state(false, UNUSABLE + why);
        set_players({}, {});
        return;
    }
    // Usable again (a server has started): say so, and ask at once.
    if (!usable_ && state_line_.starts_with(UNUSABLE) && !failed_) {
        // Set before queueing: the new line no longer starts with UNUSABLE, so further looks do
        // not come in here again, and a failure raised during queue() has the last word.
        set_state(false, CONNECTING);
        queue({"ListPlayers", true});
    }
}

bool ConsoleSession::can_send() {
    if (!usable_) return false;
    // The server may have ended since the last look.
    if (unavailable().empty()) return true;
    check_state();
    return false;
}

// Unlike the commands, this does not need usable_, so it can retry after a failed exchange. True
// also covers a request that was already waiting.
bool ConsoleSession::refresh() {
    check_state();
    if (!unavailable().empty()) return false;
    queue({"ListPlayers", true});
    return true;
}

bool ConsoleSession::kick(const ConsolePlayer& player) {
    const ConsolePlayer p = player;  // the list may change while the question waits
    // The question comes last, so nobody is asked about something that could not be sent. The
    // server may still stop while the question is open; pump() checks again.
    if (p.id.empty() || !can_send() || !ask(kick_question(p))) return false;
    queue({"KickPlayer " + p.id, false});
    queue({"ListPlayers", true});
    return true;
}

bool ConsoleSession::ban(const ConsolePlayer& player) {
    const ConsolePlayer p = player;
    if (p.id.empty() || !can_send() || !ask(ban_question(p))) return false;
    queue({"BanPlayer " + p.id, false});
    queue({"ListPlayers", true});
    return true;
}

bool ConsoleSession::send_chat(const std::string& text) {
    const std::string line = one_line(text);
    if (line.empty() || !can_send()) return false;
    if (!is_basic_latin(line) && !ask(chat_question())) return false;
    queue({"ServerChat " + line, false});
    return true;
}

bool ConsoleSession::send_command(const std::string& text) {
    const std::string line = one_line(text);
    if (line.empty() || !can_send()) return false;
    // The question shows the command too, so it is masked like the transcript.
    if (is_destructive(line) && !ask(destructive_question(masked(line, password())))) return false;
    if (carries_secret(line, password())) {
        // The command is left out of the history, but a walk through it still ends, so the next Up
        // starts from the newest entry.
        history_.end_walk();
    } else if (history_.push(line) && parts_.save_history) {
        if (const auto saved = parts_.save_history(history_.entries()); saved.failed())
            add_line(TranscriptLine::Kind::note, "（命令历史未能保存：" + saved.error().text + "）");
    }
    queue({line, false});
    return true;
}

void ConsoleSession::queue(Exchange e) {
    // At most one poll is under way or waiting, so a slow server does not pile them up. A
    // ListPlayers typed by the user is not marked as a refresh and is always queued.
    if (e.refresh) {
        if (in_flight_ && in_flight_refresh_) return;
        for (const auto& q : queue_)
            if (q.refresh) return;
    }
    queue_.push_back(std::move(e));
    pump();
}

void ConsoleSession::pump() {
    // check_state() inside the loop can queue a poll and come back here; the outer loop picks that
    // up, so the nested call just returns.
    if (pumping_) return;
    pumping_ = true;
    while (!in_flight_ && !queue_.empty()) {
        Exchange e = std::move(queue_.front());
        queue_.pop_front();
        // Asked at the moment of sending, since the server may have ended while the exchange
        // waited. With two commands and a poll waiting, the transcript gets four lines: each
        // command and its failure, nothing for the poll.
        const std::string why = unavailable();
        if (!why.empty()) {
            if (!e.refresh) {
                add_line(TranscriptLine::Kind::command, e.command);
                add_line(TranscriptLine::Kind::failure, "（未发送：" + why + "）");
            }
            check_state();
            continue;
        }
        if (!e.refresh) add_line(TranscriptLine::Kind::command, e.command);
        in_flight_ = true;
        in_flight_refresh_ = e.refresh;
        try {
            parts_.run(e.command, guarded([this, e](const ConsoleReply& reply) { answered(e, reply); }));
        } catch (const std::exception& ex) {
            ConsoleReply failed;
            failed.failure = ConsoleReply::Failure::other;
            failed.reason = ex.what();
            // Lowered so that the pump() at the end of answered() can go on with the queue. Back
            // here, the loop finds an exchange in flight or nothing left.
            pumping_ = false;
            answered(e, failed);
            pumping_ = true;
        }
    }
    pumping_ = false;
}

void ConsoleSession::answered(const Exchange& e, const ConsoleReply& reply) {
    in_flight_ = false;
    if (reply.ok()) {
        failed_ = false;
        set_state(true, {});
        if (!e.refresh)
            for (const auto& line : reply_lines(reply.body)) add_line(TranscriptLine::Kind::reply, line);
        // Applies to polls and to a typed ListPlayers alike. A list that cannot be read keeps the
        // players shown so far and only changes the note.
        if (lists_players(e.command)) {
            if (auto list = parse_player_list(reply.body))
                set_players(std::move(*list), list->empty() ? NO_PLAYERS : "");
            else
                set_players(players_, UNREADABLE_LIST);
        }
    } else {
        if (!e.refresh) add_line(TranscriptLine::Kind::failure, "（未完成：" + reply.reason + "）");
        const std::string why = unavailable();
        if (!why.empty()) {
            check_state();
        } else {
            // Keeps check_state() from replacing this reason with "connecting" while the server
            // still seems to run. The next poll that succeeds clears it.
            failed_ = true;
            set_state(false, UNUSABLE + reply.reason);
        }
    }
    // Last, so that the state from this reply is settled before the next exchange goes out.
    pump();
}

}  // namespace server
