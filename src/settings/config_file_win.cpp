#include "settings/config_file.h"

#include <string>

#include "core/paths.h"
#include "platform/dialogs.h"
#include "platform/files.h"

namespace settings {

LoadedConfig load_config() {
    const std::string& file = core::paths().CONFIG_FILE;
    // No file, a folder of that name, a locked or unreadable file: the defaults.
    const auto bytes = platform::read_file(file);
    if (bytes.failed()) return loaded_from(DEFAULT_CONFIG);
    return parse_config_text(bytes.value());
}

ConfigLoad load_config_checked() {
    ConfigLoad r;
    const std::string& file = core::paths().CONFIG_FILE;
    const auto bytes = platform::read_file(file);
    if (bytes.failed()) {
        r.config = loaded_from(DEFAULT_CONFIG);
        if (platform::path_exists(file)) r.problem = "无法读取：" + bytes.error().text;
        return r;
    }
    r.config = parse_config_text(bytes.value());
    r.problem = config_text_problem(bytes.value());
    return r;
}

bool save_config_noting(const LauncherConfig& config, const std::string& note) {
    if (const auto written = platform::write_file_atomic(core::paths().CONFIG_FILE, config_file_text(config));
        written.failed()) {
        platform::show_error("错误", "保存配置失败：" + written.error().text);
        return false;
    }
    platform::show_info("提示", note.empty() ? std::string("配置已保存") : "配置已保存\n" + note);
    return true;
}

void save_config(const LauncherConfig& config) {
    // Written beside and swapped in, so a failure leaves the old file whole;
    // a missing utils folder is reported, not created.
    if (const auto written = platform::write_file_atomic(core::paths().CONFIG_FILE,
                                                         config_file_text(config));
        written.failed()) {
        platform::show_error("错误", "保存配置失败：" + written.error().text);
        return;
    }
    platform::show_info("提示", "配置已保存");
}

}  // namespace settings
