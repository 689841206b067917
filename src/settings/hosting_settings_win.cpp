#include "settings/hosting_settings_file.h"

#include "app/paths.h"
#include "platform/files.h"

namespace settings {

std::string quorvane_json_path() { return app::join_path(app::join_path(app::paths().APP_DIR, "utils"), "quorvane.json"); }

HostingSettings load_hosting_settings() {
    std::string bytes;
    if (platform::read_file(quorvane_json_path(), bytes)) return {};
    return hosting_from_file_text(bytes);
}

std::optional<std::string> save_hosting_settings(const HostingSettings& s) {
    const std::string path = quorvane_json_path();
    std::string old;
    if (const auto e = platform::read_file(path, old)) {
        if (e->kind() != "FileNotFound") return "无法读取 " + path + "：" + e->text;
        old.clear();
    }
    const auto text = file_text_with_hosting(old, s);
    if (!text) return path + " 不是有效的 JSON，未覆盖它；请修正或删除该文件";
    if (const auto e = platform::write_file_atomic(path, *text)) return "无法写入 " + path + "：" + e->text;
    return std::nullopt;
}

}  // namespace settings
