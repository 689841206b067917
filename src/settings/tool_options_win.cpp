#include "settings/tool_options.h"

#include "core/paths.h"
#include "platform/dialogs.h"
#include "platform/files.h"

namespace settings {
std::string tool_options_file(const core::AppPaths& paths) {
    return core::join_path(core::parent_path(paths.CONFIG_FILE), "quorvane.json");
}

void save_tool_options(const core::AppPaths& paths, ToolOptions& options) {
    // The schedule writes its own members of the same file: keep them as they
    // are now, not as they were at the first read.
    if (const auto now = platform::read_file(tool_options_file(paths)); now.ok())
        options.members = parse_tool_options(now.value()).members;
    if (const auto written = platform::write_file_atomic(tool_options_file(paths), tool_options_text(options));
        written.failed())
        platform::show_error("错误", "保存选项失败：" + written.error().text);
}

}  // namespace settings
