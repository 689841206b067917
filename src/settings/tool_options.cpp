/*
 * Turns the bytes of the options file into a record and back. Parsing hands the whole JSON object
 * on in members, and writing starts from that object and lays the two options over it, which is
 * how members unknown here survive the round trip.
 */
#include "settings/tool_options.h"

#include "platform/text.h"
#include "settings/tool_file_text.h"

namespace settings {

namespace {
constexpr const char* AUTO_RESTART = "auto_restart_on_crash";
constexpr const char* AUTO_START = "auto_start_server";
}

ToolOptions parse_tool_options(std::string_view bytes) {
    ToolOptions options;
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    if (bytes.find('\0') != std::string_view::npos || !platform::is_valid_utf8(bytes)) return options;
    // With the last argument false, bad JSON comes back as a discarded value and nothing is
    // thrown.
    auto doc = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return options;
    if (const auto it = doc.find(AUTO_RESTART); it != doc.end() && it->is_boolean())
        options.auto_restart_on_crash = it->get<bool>();
    if (const auto it = doc.find(AUTO_START); it != doc.end() && it->is_boolean())
        options.auto_start_server = it->get<bool>();
    // After the lookups, because the move takes the content out of doc.
    options.members = std::move(doc);
    return options;
}

std::string tool_options_text(const ToolOptions& options) {
    nlohmann::json doc = options.members.is_object() ? options.members : nlohmann::json::object();
    doc[AUTO_RESTART] = options.auto_restart_on_crash;
    // Written once it has been chosen; a file from before it stays as it was.
    if (options.auto_start_server || doc.contains(AUTO_START)) doc[AUTO_START] = options.auto_start_server;
    return tool_file_text(doc);
}

}  // namespace settings
