#include "settings/console_history.h"

#include <string>
#include <utility>

#include "platform/files.h"
#include "settings/tool_options.h"

namespace settings {

platform::Result<void> save_console_history(const core::AppPaths& paths, const std::vector<std::string>& commands) {
    const std::string path = tool_options_file(paths);
    std::string old;
    if (auto read = platform::read_file(path); read.ok()) {
        old = std::move(read.value());
    } else if (const std::string kind = read.error().kind(); kind != "FileNotFound" && kind != "PathNotFound") {
        auto e = read.error();
        e.text = "无法读取 " + path + "：" + e.text;
        return e;
    } else if (auto made = platform::create_directories(core::parent_path(path)); made.failed()) {
        // A tool without its utils folder yet: the file's folder first.
        auto e = made.error();
        e.text = "无法写入 " + path + "：" + e.text;
        return e;
    }
    const auto text = file_text_with_console_history(old, commands);
    if (!text) return platform::Error{0, path + " 不是有效的 JSON，未覆盖它；请修正或删除该文件", false};
    if (auto written = platform::write_file_atomic(path, *text); written.failed()) {
        auto e = written.error();
        e.text = "无法写入 " + path + "：" + e.text;
        return e;
    }
    return {};
}

}  // namespace settings
