#include "settings/config_file.h"

#include <string>

#include "app/paths.h"
#include "platform/dialogs.h"
#include "platform/files.h"

namespace settings {

LoadedConfig load_config() {
    const std::string& file = app::paths().CONFIG_FILE;
    // No file, a folder of that name, a locked or unreadable file: the defaults.
    const auto bytes = platform::read_file(file);
    if (bytes.failed()) return loaded_from(DEFAULT_CONFIG);
    return parse_config_text(bytes.value());
}

void save_config(const LauncherConfig& config) {
    // Written beside and swapped in, so a failure leaves the old file whole;
    // a missing utils folder is reported, not created.
    if (const auto written = platform::write_file_atomic(app::paths().CONFIG_FILE,
                                                         config_file_text(config));
        written.failed()) {
        platform::show_error("错误", "保存配置失败：" + written.error().text);
        return;
    }
    platform::show_info("提示", "配置已保存");
}

}  // namespace settings
