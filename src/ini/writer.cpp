#include "ini/writer.h"

#include <type_traits>
#include <unordered_map>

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
    if (result.ok()) return result.value().count;
    return result.error().refused ? -1 : 0;
}

RewriteResult rewrite_lines(std::string_view text, const ConfigDict& values) {
    // Each value's text once, and a hash look-up per line instead of a
    // walk down the map.
    std::unordered_map<std::string_view, std::string> replacement;
    detail::KeyFilter filter;
    replacement.reserve(values.size());
    for (const auto& [key, value] : values) {
        replacement.emplace(key, value_text(value));
        filter.add(key);
    }

    RewriteResult result;
    result.text.reserve(text.size() + text.size() / 8 + 2);
    std::string& out = result.text;
    detail::for_each_line(text, [&](std::string_view line, bool has_break) {
        std::string_view key;
        if (detail::line_key(line, key) != std::string_view::npos && filter.may_hold(key)) {
            const auto it = replacement.find(key);
            if (it != replacement.end()) {
                // Leading white space ends where the key (or, for an empty
                // key, the "=") begins.
                out.append(line.data(), static_cast<std::size_t>(key.data() - line.data()));
                out.append(key);
                out += '=';
                out += it->second;
                out += "\r\n";
                ++result.count;
                return;
            }
        }
        out.append(line);
        if (has_break) out += "\r\n";
    });
    return result;
}

}  // namespace ini
