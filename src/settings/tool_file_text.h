// utils\quorvane.json as one JSON object whose members belong to different
// parts of the tool (the options, the hosting settings, the launch extras, the
// console history); each part rewrites only its own member.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace settings {

// The file's text as JSON, a leading byte-order mark allowed (Notepad writes
// one); discarded when it is not JSON.
nlohmann::json parse_tool_file(std::string_view text);

// The document as the tool writes it: indented by four, CR LF, a final line
// break.
std::string tool_file_text(const nlohmann::json& doc);

// The old text with member `key` set to `value`, every other member kept;
// nullopt when the old text is neither blank nor a JSON object (a file the
// user broke is never overwritten).
std::optional<std::string> tool_file_with_member(std::string_view old_text, std::string_view key,
                                                 nlohmann::json value);

}  // namespace settings
