#include "settings/tool_options.h"

#include <memory>

#include "app/paths.h"
#include "platform/dialogs.h"
#include "platform/files.h"

namespace settings {
namespace {

std::unique_ptr<ToolOptions>& slot() {
    static std::unique_ptr<ToolOptions> options;
    return options;
}

}  // namespace

std::string tool_options_file() {
    return app::join_path(app::parent_path(app::paths().CONFIG_FILE), "quorvane.json");
}

ToolOptions& tool_options() {
    auto& s = slot();
    if (!s) {
        // No file, or one that cannot be read: the defaults, silently.
        std::string bytes;
        s = std::make_unique<ToolOptions>(platform::read_file(tool_options_file(), bytes)
                                              ? ToolOptions{}
                                              : parse_tool_options(bytes));
    }
    return *s;
}

void save_tool_options() {
    if (const auto error = platform::write_file_atomic(tool_options_file(), tool_options_text(tool_options())))
        platform::show_error("错误", "保存选项失败：" + error->text);
}

void forget_tool_options() { slot().reset(); }

}  // namespace settings
