// The server console's command history, kept in utils\quorvane.json under
// "console_history" beside whatever else that file holds: the commands as
// strings, the oldest first.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/paths.h"
#include "platform/result.h"

namespace settings {

inline constexpr std::string_view CONSOLE_HISTORY_KEY = "console_history";

// Lenient: a broken file or a missing member is no history, a member that is
// not a string is left out.
std::vector<std::string> console_history_from_file_text(std::string_view text);
// The file with the history put in and every other member kept; none when the
// old text is not a JSON object (it is not overwritten then). Empty old text
// is a new file.
std::optional<std::string> file_text_with_console_history(std::string_view old_text,
                                                          const std::vector<std::string>& commands);

#ifdef _WIN32
// Writes the history atomically, the file's other members as they are now. A
// failure's text names the file.
platform::Result<void> save_console_history(const core::AppPaths& paths, const std::vector<std::string>& commands);
#endif

}  // namespace settings
