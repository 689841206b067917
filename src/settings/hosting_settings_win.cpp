#include "settings/hosting_settings_file.h"

#include <string>
#include <utility>

#include "platform/files.h"
#include "settings/tool_options.h"

namespace settings {

namespace {

// The system's failure with the text put in words that name the file.
platform::Error explained(platform::Error e, std::string text) {
    e.text = std::move(text);
    return e;
}

}  // namespace

platform::Result<void> save_hosting_settings(const core::AppPaths& paths, const HostingSettings& s) {
    const std::string path = tool_options_file(paths);
    std::string old;
    if (auto read = platform::read_file(path); read.ok()) {
        old = std::move(read.value());
    } else if (read.error().kind() != "FileNotFound") {
        return explained(read.error(), "无法读取 " + path + "：" + read.error().text);
    }
    const auto text = file_text_with_hosting(old, s);
    if (!text) return platform::Error{0, path + " 不是有效的 JSON，未覆盖它；请修正或删除该文件", false};
    if (const auto written = platform::write_file_atomic(path, *text); written.failed())
        return explained(written.error(), "无法写入 " + path + "：" + written.error().text);
    return {};
}

}  // namespace settings
