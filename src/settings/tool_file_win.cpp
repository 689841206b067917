/*
 * Reads the tool file once and gives the same bytes to four parsers, so the parts of the result
 * all describe one state of the file.
 */
#include "settings/tool_file.h"

#include "platform/files.h"
#include "settings/console_history.h"
#include "settings/launch_extras.h"

namespace settings {

ToolFile load_tool_file(const core::AppPaths& paths) {
    const auto bytes = platform::read_file(tool_options_file(paths));
    if (bytes.failed()) return {};
    return {parse_tool_options(bytes.value()), hosting_from_file_text(bytes.value()),
            launch_extras_from_file_text(bytes.value()), console_history_from_file_text(bytes.value())};
}

}  // namespace settings
