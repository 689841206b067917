/*
 * Saves the history by handing the shared file rewriter a callback that turns the old text into
 * the new.
 */
#include "settings/console_history.h"

#include <string>
#include <utility>

#include "platform/files.h"
#include "settings/tool_options.h"

namespace settings {

platform::Result<void> save_console_history(const core::AppPaths& paths, const std::vector<std::string>& commands) {
    return rewrite_tool_file(paths, [&](std::string_view old) { return file_text_with_console_history(old, commands); });
}

}  // namespace settings
