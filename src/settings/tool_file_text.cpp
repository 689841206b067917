/*
 * Parses the tool file, replaces one member and turns the document back into text.
 */
#include "settings/tool_file_text.h"

#include <utility>

namespace settings {

nlohmann::json parse_tool_file(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    // The last argument switches exceptions off: bad text comes back as a discarded value, which
    // callers have to test for.
    return nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
}

std::string tool_file_text(const nlohmann::json& doc) {
    // With replace, invalid UTF-8 in a string becomes U+FFFD; the default handler would throw.
    const std::string lf = doc.dump(4, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string out;
    out.reserve(lf.size() + lf.size() / 16 + 2);
    for (const char c : lf) {
        if (c == '\n') out += '\r';
        out += c;
    }
    out += "\r\n";
    return out;
}

std::optional<std::string> tool_file_with_member(std::string_view old_text, std::string_view key,
                                                 nlohmann::json value) {
    nlohmann::json doc = nlohmann::json::object();
    if (old_text.find_first_not_of(" \t\r\n") != std::string_view::npos) {
        doc = parse_tool_file(old_text);
        if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    }
    // Adds the member or overwrites the one already there.
    doc[std::string(key)] = std::move(value);
    return tool_file_text(doc);
}

}  // namespace settings
