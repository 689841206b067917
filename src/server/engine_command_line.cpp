/*
 * Takes a raw command line apart in the engine's manner and answers lookups on the result.
 * read_engine_command_line drops the executable, takes one token as the map parameter, splits it
 * at "?" into the map and its options, and keeps the remaining text unsplit in rest. Switch
 * lookups scan rest anew on each call, either by searching for "-Name=" or by comparing whole
 * tokens. Quotes are handled differently at each stage, so the small helpers are not
 * interchangeable.
 */
#include "server/engine_command_line.h"

namespace server {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The executable: up to the closing quote when the line starts with one, then
// up to the first space, then the spaces after it. Only spaces: that is how
// the engine removes the executable's name.
std::string_view skip_executable(std::string_view line) {
    std::size_t i = 0;
    if (!line.empty() && line[0] == '"') {
        // An opening quote that is never closed takes the whole line as the executable, which
        // leaves an empty map and rest.
        const std::size_t close = line.find('"', 1);
        i = close == std::string_view::npos ? line.size() : close + 1;
    }
    while (i < line.size() && line[i] != ' ') ++i;
    while (i < line.size() && line[i] == ' ') ++i;
    return line.substr(i);
}

// One engine token from the front of text, which is then past it. A token
// that begins with a quote is what stands up to the next quote (a backslash
// escapes nothing); any other runs to a blank outside quotes, its quotes kept.
std::string take_token(std::string_view& text) {
    std::size_t i = 0;
    while (i < text.size() && is_blank(text[i])) ++i;
    std::string token;
    // Quotes matter by position: "My Map"?listen gives the token My Map and leaves ?listen in
    // text, while Map?Name="A B"?listen stays one token with its quotes.
    if (i < text.size() && text[i] == '"') {
        const std::size_t close = text.find('"', i + 1);
        const std::size_t end = close == std::string_view::npos ? text.size() : close;
        token.assign(text.substr(i + 1, end - i - 1));
        i = close == std::string_view::npos ? text.size() : close + 1;
    } else {
        bool quoted = false;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            if (is_blank(c) && !quoted) break;
            if (c == '"') quoted = !quoted;
            token += c;
        }
    }
    text.remove_prefix(i);
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    return token;
}

// A lone quote character is left as it is, because the size check asks for two separate quotes.
std::string unquoted(std::string_view value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return std::string(value);
}

// Where needle starts in text outside quotes, letter case ignored.
std::size_t find_outside_quotes(std::string_view text, std::string_view needle) {
    // Only the place where the match starts must be outside quotes, and it need not be the start
    // of a token. The needle is expected to hold no quote.
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"') {
            quoted = !quoted;
            continue;
        }
        if (quoted || i + needle.size() > text.size()) continue;
        if (same_name(text.substr(i, needle.size()), needle)) return i;
    }
    return std::string_view::npos;
}

// The rest's tokens split at blanks outside quotes, quotes kept.
std::vector<std::string_view> plain_tokens(std::string_view text) {
    // The tokens are views into text, so they are valid only as long as the string behind it is
    // unchanged.
    std::vector<std::string_view> tokens;
    bool quoted = false;
    std::size_t start = std::string_view::npos;
    // Runs one step past the last character so that a token reaching the end is closed as well,
    // even inside an unclosed quote.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size() || (is_blank(text[i]) && !quoted);
        if (end) {
            if (start != std::string_view::npos) tokens.push_back(text.substr(start, i - start));
            start = std::string_view::npos;
            continue;
        }
        if (start == std::string_view::npos) start = i;
        if (text[i] == '"') quoted = !quoted;
    }
    return tokens;
}

}  // namespace

bool same_name(std::string_view a, std::string_view b) {
    // Equal sizes are required first, as the loop indexes b by a's length.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// For s.exe Map?listen?Port=7777 -log the map is Map, the options are listen (bare) and Port with
// 7777, and rest is -log. The split at "?" pays no heed to quotes. Empty pieces are dropped,
// except that an empty first piece gives an empty map.
EngineCommandLine read_engine_command_line(std::string_view raw) {
    EngineCommandLine out;
    std::string_view text = skip_executable(raw);
    const std::string map_parameter = take_token(text);
    out.rest.assign(text);
    std::string_view params = map_parameter;
    bool first = true;
    for (;;) {
        const std::size_t cut = params.find('?');
        const std::string_view piece = params.substr(0, cut);
        if (first) {
            out.map.assign(piece);
            first = false;
        } else if (!piece.empty()) {
            EngineOption o;
            // Cuts at the first "=", so a value may itself contain "=".
            const std::size_t eq = piece.find('=');
            if (eq == std::string_view::npos) {
                o.key.assign(piece);
                o.bare = true;
            } else {
                o.key.assign(piece.substr(0, eq));
                o.value = unquoted(piece.substr(eq + 1));
            }
            out.options.push_back(std::move(o));
        }
        if (cut == std::string_view::npos) break;
        params.remove_prefix(cut + 1);
    }
    return out;
}

// A bare option yields an empty string, not nothing, so callers can tell "listen" from an absent
// key.
std::optional<std::string> EngineCommandLine::option(std::string_view key) const {
    for (const auto& o : options)
        if (same_name(o.key, key)) return o.value;
    return std::nullopt;
}

std::optional<std::string> EngineCommandLine::switch_value(std::string_view name) const {
    const std::string needle = "-" + std::string(name) + "=";
    const std::size_t at = find_outside_quotes(rest, needle);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view value = std::string_view(rest).substr(at + needle.size());
    if (!value.empty() && value.front() == '"') {
        const std::size_t close = value.find('"', 1);
        // close counts from the opening quote, which is dropped, hence the minus one: for "AB"
        // close is 3 and two characters are taken.
        return std::string(value.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    }
    // A quote further inside the value does not protect blanks: -x=a"b c" gives a"b.
    std::size_t end = 0;
    while (end < value.size() && !is_blank(value[end])) ++end;
    return std::string(value.substr(0, end));
}

// The size must match exactly, so -log=1 does not count as the flag log.
bool EngineCommandLine::has_flag(std::string_view name) const {
    for (const std::string_view t : plain_tokens(rest))
        if (t.size() == name.size() + 1 && t.front() == '-' && same_name(t.substr(1), name)) return true;
    return false;
}

std::vector<EngineSwitch> engine_switches(const EngineCommandLine& line) {
    std::vector<EngineSwitch> out;
    for (const std::string_view t : plain_tokens(line.rest)) {
        if (t.size() < 2 || t.front() != '-') continue;
        const std::size_t eq = t.find('=');
        EngineSwitch s;
        s.name.assign(t.substr(1, eq == std::string_view::npos ? std::string_view::npos : eq - 1));
        s.flag = eq == std::string_view::npos;
        bool seen = false;
        // A flag and a switch with "=" are kept apart even under one name, so -log -log=1 gives
        // two entries.
        for (const auto& o : out) seen = seen || (o.flag == s.flag && same_name(o.name, s.name));
        if (seen || s.name.empty()) continue;
        // The value comes from the lookup, not from this token, so the list agrees with what
        // switch_value reports. For -Port=1 -port=2 there is one entry, Port with 1.
        if (!s.flag) s.value = line.switch_value(s.name).value_or("");
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace server
