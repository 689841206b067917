/*
 * Reads and prepares the console's text without any connection or window: it parses player lists,
 * splits replies into lines, masks secrets, classifies commands and keeps the command history.
 * Input comes as views and results are owned strings, so they outlive the reply they came from.
 * Command names are compared through first_word and lower_ascii, so leading blanks and letter case
 * do not matter there. Only CommandHistory has changing state: up() starts a walk through the
 * entries, down() leads back, and push() or end_walk() ends it.
 */
#include "server/console_text.h"

#include <algorithm>
#include <utility>

namespace server {
namespace {

constexpr std::string_view BLANKS = " \t";

std::string_view trimmed(std::string_view s, std::string_view chars = " \t\r\n") {
    const auto first = s.find_first_not_of(chars);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(chars) - first + 1);
}

// The lines of a text, each without its CR.
std::vector<std::string_view> lines_of(std::string_view text) {
    // The views point into text. A final line break adds no line, so "a\r\nb\n" gives "a" and "b",
    // while an empty line in the middle is kept.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
    }
    return lines;
}

std::string lower_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The first word of the text and what follows it, blanks before both removed.
std::pair<std::string_view, std::string_view> first_word(std::string_view s) {
    const auto start = s.find_first_not_of(BLANKS);
    if (start == std::string_view::npos) return {};
    s.remove_prefix(start);
    const auto end = s.find_first_of(BLANKS);
    if (end == std::string_view::npos) return {s, {}};
    std::string_view rest = s.substr(end);
    // If only blanks follow, the search returns npos and min() removes the whole rest instead of
    // running past its end.
    rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(BLANKS)));
    return {s.substr(0, end), rest};
}

std::string without_password(std::string_view line, std::string_view password) {
    std::string out;
    // An empty password would be found at every position without moving on, and the loop would
    // never end.
    if (password.empty()) return std::string(line);
    for (std::size_t at = 0;;) {
        const std::size_t hit = line.find(password, at);
        if (hit == std::string_view::npos) {
            out += line.substr(at);
            return out;
        }
        out += line.substr(at, hit - at);
        out += MASK;
        at = hit + password.size();
    }
}

bool is_enable_cheats(std::string_view command) { return lower_ascii(first_word(command).first) == "enablecheats"; }

}  // namespace

// nullopt means the reply could not be read; an empty list means the server said nobody is online.
// "0. Ann, Lee, 0002ab" gives number "0", name "Ann, Lee" and ID "0002ab".
std::optional<std::vector<ConsolePlayer>> parse_player_list(std::string_view reply) {
    std::vector<ConsolePlayer> players;
    bool any_line = false;
    for (std::string_view line : lines_of(reply)) {
        line = trimmed(line);
        if (line.empty()) continue;
        any_line = true;
        if (line == "No Players Connected") continue;
        std::size_t digits = 0;
        while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
        // One line of another form rejects the whole reply, so a partial list is never returned.
        if (digits == 0 || digits >= line.size() || line[digits] != '.') return std::nullopt;
        const std::string_view rest = line.substr(digits + 1);
        // The last comma separates the ID, because a name may contain commas itself.
        const std::size_t comma = rest.rfind(", ");
        if (comma == std::string_view::npos) return std::nullopt;
        const std::string_view id = trimmed(rest.substr(comma + 2));
        if (id.empty()) return std::nullopt;
        // One blank after the number's dot; blanks inside the name are its own.
        std::string_view name = rest.substr(0, comma);
        if (!name.empty() && name.front() == ' ') name.remove_prefix(1);
        players.push_back({std::string(line.substr(0, digits)), std::string(name), std::string(id)});
    }
    if (!any_line) return std::nullopt;
    return players;
}

std::string masked(std::string_view line, std::string_view admin_password) {
    // Whatever follows EnableCheats is hidden, even if it differs from the known password:
    // "enablecheats a b" keeps the word and shows one mask for both arguments.
    if (is_enable_cheats(line)) {
        const std::size_t start = line.find_first_not_of(BLANKS);
        const auto [word, argument] = first_word(line);
        std::string out(line.substr(0, start));
        out += word;
        if (!trimmed(argument).empty()) {
            out += ' ';
            out += MASK;
        }
        return out;
    }
    return without_password(line, admin_password);
}

bool carries_secret(std::string_view command, std::string_view admin_password) {
    // EnableCheats counts even without an argument. The test for an empty password is needed
    // because an empty string is found in any command, which would keep them all out of the
    // history.
    return is_enable_cheats(command) ||
           (!admin_password.empty() && command.find(admin_password) != std::string_view::npos);
}

std::vector<std::string> reply_lines(std::string_view reply) {
    const std::string_view whole = trimmed(reply);
    if (whole.empty() || whole == "Server received, But no response!!") return {std::string(NO_REPLY_TEXT)};
    std::vector<std::string> out;
    // Only the end of each line is trimmed, so the indentation of later lines survives. The result
    // always has at least one line.
    for (std::string_view line : lines_of(whole)) {
        const auto end = line.find_last_not_of(" \t\r");
        out.emplace_back(end == std::string_view::npos ? std::string_view{} : line.substr(0, end + 1));
    }
    return out;
}

bool is_basic_latin(std::string_view text) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative and pass the
    // test.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool is_destructive(std::string_view command) {
    auto [word, rest] = first_word(command);
    std::string name = lower_ascii(word);
    // One prefix is looked through, so "cheat DestroyWildDinos" is judged as "destroywilddinos".
    if (name == "admincheat" || name == "cheat") name = lower_ascii(first_word(rest).first);
    return name.starts_with("destroy") || name == "killplayer" || name == "clearplayerinventory";
}

const std::vector<CommonCommand>& common_commands() {
    static const std::vector<CommonCommand> list{
        {"SaveWorld（保存世界）", "SaveWorld"},
        {"DestroyWildDinos（清除所有野生恐龙）", "DestroyWildDinos"},
        {"SetTimeOfDay 12:00（把游戏时间设为中午）", "SetTimeOfDay 12:00"},
        {"ListPlayers（列出在线玩家）", "ListPlayers"},
        {"Broadcast（向所有玩家广播）", "Broadcast "},
    };
    return list;
}

CommandHistory::CommandHistory(std::vector<std::string> entries) {
    // Loaded entries go through push(), so they obey the same rules as typed ones: trimmed, not
    // empty, no direct repeats, no more than LIMIT.
    for (auto& e : entries) push(e);
}

void CommandHistory::end_walk() {
    at_.reset();
    draft_.clear();
}

bool CommandHistory::push(std::string_view command) {
    end_walk();
    const std::string_view line = trimmed(command);
    // Only a repeat of the newest entry is refused: a, b, a keeps all three. The walk has ended by
    // then in either case.
    if (line.empty() || (!entries_.empty() && entries_.back() == line)) return false;
    entries_.emplace_back(line);
    if (entries_.size() > LIMIT) entries_.erase(entries_.begin(), entries_.end() - LIMIT);
    return true;
}

// With entries A and B and "x" typed, up() gives B, then A, then nothing; down() then gives B and
// after it "x" again, kept in draft_.
std::optional<std::string> CommandHistory::up(std::string_view current) {
    if (entries_.empty()) return std::nullopt;
    if (!at_) {
        draft_ = std::string(current);
        at_ = entries_.size() - 1;
        return entries_[*at_];
    }
    if (*at_ == 0) return std::nullopt;
    return entries_[--*at_];
}

std::optional<std::string> CommandHistory::down() {
    if (!at_) return std::nullopt;
    if (*at_ + 1 < entries_.size()) return entries_[++*at_];
    at_.reset();
    // Past the newest entry the walk is over, and the text typed before it comes back, empty if
    // there was none.
    return std::exchange(draft_, {});
}

}  // namespace server
