/*
 * Finds the options file in the folder of config.json and replaces it whole, by two routes. One
 * lets a callback make the new text from the old and returns any failure to its caller; the other
 * takes the members from disk again, lays the record's options over them and shows a failed write
 * in an error box. Both read just before they write, so that what other code put into the file is
 * carried over.
 */
#include "settings/tool_options.h"

#include <utility>

#include "core/paths.h"
#include "platform/dialogs.h"
#include "platform/files.h"

namespace settings {
std::string tool_options_file(const core::AppPaths& paths) {
    return core::join_path(core::parent_path(paths.CONFIG_FILE), "quorvane.json");
}

platform::Result<void> rewrite_tool_file(const core::AppPaths& paths,
                                         const std::function<std::optional<std::string>(std::string_view)>& with_change) {
    const std::string path = tool_options_file(paths);
    std::string old;
    if (auto read = platform::read_file(path); read.ok()) {
        old = std::move(read.value());
    } else if (const std::string kind = read.error().kind(); kind != "FileNotFound" && kind != "PathNotFound") {
        // A file that is there but cannot be read ends the call here, before anything could
        // replace it.
        auto e = read.error();
        e.text = "无法读取 " + path + "：" + e.text;
        return e;
    } else if (auto made = platform::create_directories(core::parent_path(path)); made.failed()) {
        auto e = made.error();
        e.text = "无法写入 " + path + "：" + e.text;
        return e;
    }
    const auto text = with_change(old);
    if (!text) return platform::Error{0, path + " 不是有效的 JSON，未覆盖它；请修正或删除该文件", false};
    if (auto written = platform::write_file_atomic(path, *text); written.failed()) {
        auto e = written.error();
        e.text = "无法写入 " + path + "：" + e.text;
        return e;
    }
    return {};
}

void save_tool_options(const core::AppPaths& paths, ToolOptions& options) {
    // The schedule writes its own members of the same file: keep them as they
    // are now, not as they were at the first read.
    if (const auto now = platform::read_file(tool_options_file(paths)); now.ok())
        options.members = parse_tool_options(now.value()).members;
    // The text takes both options from the record, so the members read again above do not undo the
    // user's choice.
    if (const auto written = platform::write_file_atomic(tool_options_file(paths), tool_options_text(options));
        written.failed())
        platform::show_error("错误", "保存选项失败：" + written.error().text);
}

}  // namespace settings
