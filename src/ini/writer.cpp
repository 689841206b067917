#include "ini/writer.h"

#include <optional>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

#include "ini/lines.h"

namespace ini {

std::string value_text(const ConfigValue& v) {
    return std::visit(
        [](const auto& x) -> std::string {
            if constexpr (std::is_same_v<std::decay_t<decltype(x)>, std::string>)
                return x;
            else
                return value_text(x);
        },
        v);
}

long long save_count(const SaveResult& result) {
    if (result.ok()) return result.value().count + result.value().added;
    return result.error().refused ? -1 : 0;
}

namespace {

constexpr std::string_view BOM = "\xEF\xBB\xBF";

bool same_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The name of a "[name]" header line, or nothing for any other line.
std::optional<std::string_view> header_name(std::string_view line) {
    const std::string_view t = detail::trim(line);
    if (t.size() < 2 || t.front() != '[' || t.back() != ']') return std::nullopt;
    return t.substr(1, t.size() - 2);
}

}  // namespace

RewriteResult rewrite_lines(std::string_view text, const ConfigDict& values, const KeysToAdd& add) {
    // Each value's text once, and a hash look-up per line instead of a
    // walk down the map.
    std::unordered_map<std::string_view, std::string> replacement;
    detail::KeyFilter filter;
    replacement.reserve(values.size());
    for (const auto& [key, value] : values) {
        replacement.emplace(key, value_text(value));
        filter.add(key);
    }
    std::unordered_set<std::string_view> seen;

    RewriteResult result;
    result.text.reserve(text.size() + text.size() / 8 + 2);
    std::string& out = result.text;
    if (text.starts_with(BOM)) {
        out.append(BOM);
        text.remove_prefix(BOM.size());
    }
    // Untouched lines that end in CR LF (or end the text) stand in the output
    // as they are: they are copied as one run from `run` when a line that
    // differs comes, not line by line.
    const char* const text_end = text.data() + text.size();
    const char* run = text.data();
    // Where added keys go: after the last line of the section that is not
    // blank (its header at least), and whether that line had a break.
    enum class In { before, section, after } in = In::before;
    std::size_t insert_at = std::string::npos;
    bool insert_after_break = true;
    const bool adding = !add.keys.empty() && !add.section.empty();
    detail::for_each_line(text, [&](std::string_view line, bool has_break) {
        if (adding) {
            if (const auto name = header_name(line)) {
                if (in == In::section) in = In::after;
                else if (in == In::before && same_ignoring_ascii_case(*name, add.section)) in = In::section;
            }
        }
        const char* const line_end = line.data() + line.size();
        const bool crlf = has_break && *line_end == '\r' && line_end + 1 < text_end && line_end[1] == '\n';
        const char* const next = line_end + (has_break ? (crlf ? 2 : 1) : 0);
        std::string_view key;
        bool rewritten = false;
        if (detail::line_key(line, key) != std::string_view::npos && filter.may_hold(key)) {
            const auto it = replacement.find(key);
            if (it != replacement.end()) {
                // Leading white space ends where the key (or, for an empty
                // key, the "=") begins; up to the key's end the line stays.
                const char* const key_end = key.data() + key.size();
                out.append(run, static_cast<std::size_t>(key_end - run));
                out += '=';
                out += it->second;
                out += "\r\n";
                run = next;
                ++result.count;
                if (adding) seen.insert(it->first);
                rewritten = true;
            }
        }
        if (!rewritten && has_break && !crlf) {
            out.append(run, static_cast<std::size_t>(line_end - run));
            out += "\r\n";
            run = next;
        }
        if (in == In::section && !detail::trim(line).empty()) {
            insert_at = out.size() + static_cast<std::size_t>(next - run);
            insert_after_break = rewritten || has_break;
        }
    });
    out.append(run, static_cast<std::size_t>(text_end - run));

    if (!adding) return result;
    std::string lines;
    for (const auto& key : add.keys) {
        if (seen.count(key)) continue;
        const auto it = replacement.find(key);
        if (it == replacement.end()) continue;
        lines += key;
        lines += '=';
        lines += it->second;
        lines += "\r\n";
        ++result.added;
    }
    if (lines.empty()) return result;
    if (insert_at != std::string::npos) {
        if (!insert_after_break) lines.insert(0, "\r\n");
        out.insert(insert_at, lines);
        return result;
    }
    // No such section: a new one at the end, a blank line before it.
    const std::size_t bom = out.starts_with(BOM) ? BOM.size() : 0;
    if (out.size() > bom) {
        if (!out.ends_with("\r\n")) out += "\r\n";
        if (!out.ends_with("\r\n\r\n")) out += "\r\n";
    }
    out += '[';
    out.append(add.section);
    out += "]\r\n";
    out += lines;
    return result;
}

}  // namespace ini
