/*
 * Reads and replaces one array member of the tool's JSON document. Both directions work on text
 * alone and leave the disk to their callers.
 */
#include "settings/console_history.h"

#include "settings/tool_file_text.h"

namespace settings {

std::vector<std::string> console_history_from_file_text(std::string_view text) {
    const auto doc = parse_tool_file(text);
    if (doc.is_discarded() || !doc.is_object()) return {};
    const auto it = doc.find(std::string(CONSOLE_HISTORY_KEY));
    if (it == doc.end() || !it->is_array()) return {};
    std::vector<std::string> commands;
    // An entry that is skipped leaves no gap: ["a", 5, "b"] gives "a" and "b", in file order.
    for (const auto& c : *it)
        if (c.is_string()) commands.push_back(c.get<std::string>());
    return commands;
}

std::optional<std::string> file_text_with_console_history(std::string_view old_text,
                                                          const std::vector<std::string>& commands) {
    return tool_file_with_member(old_text, CONSOLE_HISTORY_KEY, commands);
}

}  // namespace settings
