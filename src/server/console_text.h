// The words of the server console tab: what the server's replies say, what
// the transcript may show, which commands need a question first, and the
// command line's history. Pure text; the exchanges live in console_session.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

struct ConsolePlayer {
    std::string number;  // as the server counts them, from 0
    std::string name;
    std::string id;
    bool operator==(const ConsolePlayer&) const = default;
};

// The players in the answer to ListPlayers: one line "N. Name, PlayerId" per
// player ("No Players Connected": none). A name may hold blanks, commas and
// any characters; the id is what follows the last ", ". Nothing when the
// answer is no player list.
std::optional<std::vector<ConsolePlayer>> parse_player_list(std::string_view reply);

// What stands for a secret in the transcript.
inline constexpr std::string_view MASK = "********";

// The line as the transcript shows it: the argument of EnableCheats masked
// (whatever it is, letter case of the command ignored), and every occurrence
// of the admin password masked.
std::string masked(std::string_view line, std::string_view admin_password);

// Whether the command would carry a secret: EnableCheats, or the admin
// password anywhere in it. Such commands stay out of the history.
bool carries_secret(std::string_view command, std::string_view admin_password);

// The lines of a reply as the transcript shows them: "Server received, But
// no response!!" or nothing at all as "（服务器没有返回内容）", otherwise its lines
// without trailing blanks and CRs, the empty ones at the end left out.
std::vector<std::string> reply_lines(std::string_view reply);
inline constexpr std::string_view NO_REPLY_TEXT = "（服务器没有返回内容）";

// Whether every character is basic Latin (U+0000 to U+007F): all the console
// has been seen to carry.
bool is_basic_latin(std::string_view text);

// Whether the command destroys something in the world (DestroyWildDinos,
// DestroyAll, KillPlayer, ...), with or without "admincheat" before it.
bool is_destructive(std::string_view command);

// The drop-down of common commands: what it lists and what it puts in the
// command line.
struct CommonCommand {
    std::string label;
    std::string line;
};
const std::vector<CommonCommand>& common_commands();

// The command line's history: the newest last, a command the same as the one
// before it kept once, the last 50 kept. Up and Down walk it from the newest;
// Down past the newest gives back what had been typed before the first Up.
class CommandHistory {
public:
    static constexpr std::size_t LIMIT = 50;

    CommandHistory() = default;
    explicit CommandHistory(std::vector<std::string> entries);

    const std::vector<std::string>& entries() const { return entries_; }
    // Adds a sent command (blanks around it removed; an empty one is not
    // kept) and ends a walk. False when nothing changed.
    bool push(std::string_view command);
    // The older entry for the command line that shows `current`; nothing
    // when there is none (the line stays).
    std::optional<std::string> up(std::string_view current);
    // The newer entry, or the text typed before the walk; nothing when no
    // walk is under way.
    std::optional<std::string> down();
    // Ends a walk without adding anything (a command sent that is not kept).
    void end_walk();

private:
    std::vector<std::string> entries_;
    std::optional<std::size_t> at_;  // the entry shown, during a walk
    std::string draft_;              // the line before the walk
};

}  // namespace server
