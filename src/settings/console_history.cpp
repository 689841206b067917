#include "settings/console_history.h"

#include <nlohmann/json.hpp>

namespace settings {
namespace {

nlohmann::json parse_object(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
}

}  // namespace

std::vector<std::string> console_history_from_file_text(std::string_view text) {
    const auto doc = parse_object(text);
    if (doc.is_discarded() || !doc.is_object()) return {};
    const auto it = doc.find(std::string(CONSOLE_HISTORY_KEY));
    if (it == doc.end() || !it->is_array()) return {};
    std::vector<std::string> commands;
    for (const auto& c : *it)
        if (c.is_string()) commands.push_back(c.get<std::string>());
    return commands;
}

std::optional<std::string> file_text_with_console_history(std::string_view old_text,
                                                          const std::vector<std::string>& commands) {
    nlohmann::json doc = nlohmann::json::object();
    if (old_text.find_first_not_of(" \t\r\n") != std::string_view::npos) {
        doc = parse_object(old_text);
        if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    }
    doc[std::string(CONSOLE_HISTORY_KEY)] = commands;
    // Files the tool writes break lines with CR LF.
    std::string out;
    for (const char c : doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace)) {
        if (c == '\n') out += '\r';
        out += c;
    }
    out += "\r\n";
    return out;
}

}  // namespace settings
