#include "settings/launch_extras.h"

#include <string>
#include <utility>

#include "platform/files.h"
#include "settings/tool_options.h"

namespace settings {

core::LaunchExtras load_launch_extras(const core::AppPaths& paths) {
    const auto bytes = platform::read_file(tool_options_file(paths));
    if (bytes.failed()) return {};
    return launch_extras_from_file_text(bytes.value());
}

platform::Result<void> save_launch_extras(const core::AppPaths& paths, const core::LaunchExtras& extras) {
    const std::string path = tool_options_file(paths);
    std::string old;
    if (auto read = platform::read_file(path); read.ok()) {
        old = std::move(read.value());
    } else if (read.error().kind() != "FileNotFound") {
        auto e = read.error();
        e.text = "无法读取 " + path + "：" + e.text;
        return e;
    }
    const auto text = file_text_with_launch_extras(old, extras);
    if (!text) return platform::Error{0, path + " 不是有效的 JSON，未覆盖它；请修正或删除该文件", false};
    if (auto written = platform::write_file_atomic(path, *text); written.failed()) {
        auto e = written.error();
        e.text = "无法写入 " + path + "：" + e.text;
        return e;
    }
    return {};
}

}  // namespace settings
