#include "settings/config_file.h"

#include <string>

#include "core/backups.h"
#include "core/log.h"
#include "core/paths.h"
#include "platform/dialogs.h"
#include "platform/files.h"

namespace settings {

LoadedConfig load_config(const core::AppPaths& paths) {
    const std::string& file = paths.CONFIG_FILE;
    // No file, a folder of that name, a locked or unreadable file: the defaults.
    const auto bytes = platform::read_file(file);
    if (bytes.failed()) return loaded_from(DEFAULT_CONFIG);
    return parse_config_text(bytes.value());
}

ConfigLoad load_config_checked(const core::AppPaths& paths) {
    ConfigLoad r;
    const std::string& file = paths.CONFIG_FILE;
    const auto bytes = platform::read_file(file);
    if (bytes.failed()) {
        r.config = loaded_from(DEFAULT_CONFIG);
        if (platform::path_exists(file)) r.problem = "无法读取：" + bytes.error().text;
        return r;
    }
    ConfigRead read = read_config_text(bytes.value());
    r.config = std::move(read.config);
    r.problem = std::move(read.problem);
    r.unusable = std::move(read.unusable);
    return r;
}

bool save_config(const core::AppPaths& paths, const core::Log& log, const LauncherConfig& config,
                 std::string_view kept) {
    const std::string& file = paths.CONFIG_FILE;
    // Whatever the file held, a copy of it outlives the save.
    const core::BackupResult backup =
        core::make_backup(core::backups_dir(paths), {{file, "config.json"}}, core::real_backup_ops());
    if (backup.failed()) {
        platform::show_error("错误", "保存配置失败：无法备份原来的 config.json：" + backup.error().text);
        return false;
    }
    if (!backup.value().folder.empty()) log(core::backup_log_line(backup.value()));
    // Written beside and swapped in, so a failure leaves the old file whole;
    // a missing utils folder is reported, not created.
    if (const auto written = platform::write_file_atomic(file, config_file_text(config)); written.failed()) {
        platform::show_error("错误", "保存配置失败：" + written.error().text);
        return false;
    }
    std::string text = "配置已保存";
    if (!kept.empty() && !backup.value().folder.empty()) text += "\n" + std::string(kept) + backup.value().shown;
    platform::show_info("提示", text);
    return true;
}

}  // namespace settings
