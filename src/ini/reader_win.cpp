#include "ini/reader.h"

#include <exception>
#include <utility>

#include "core/paths.h"
#include "platform/caught.h"
#include "platform/files.h"
#include "platform/text.h"

namespace ini {
namespace {

// A working copy that cannot be read or is not UTF-8 counts as giving no
// values: the tool still starts and every row shows its default.
IniValues read_working_copy(const std::string& path, Catalogue catalogue) {
    try {
        const auto bytes = platform::read_file(path);
        if (bytes.failed() || !platform::is_valid_utf8(bytes.value())) return {};
        return read_values(bytes.value(), catalogue);
    } catch (...) {
        platform::log_caught("读取 " + path);
        return {};
    }
}

}  // namespace

IniValues parse_game_ini(const core::AppPaths& paths) {
    return read_working_copy(paths.GAME_INI_PATH, GAME_CONFIG_OPTIONS);
}

IniValues parse_game_user_settings(const core::AppPaths& paths) {
    return read_working_copy(paths.GAME_USER_SETTINGS_PATH, GAME_USER_SETTINGS_OPTIONS);
}

WorkingCopyRead read_working_copy_checked(const std::string& path, Catalogue catalogue) {
    WorkingCopy r;
    try {
        if (!platform::path_exists(path)) return r;
        r.present = true;
        auto read = platform::read_file(path);
        if (read.failed()) return read.error();
        r.bytes = std::move(read).value();
        if (!platform::is_valid_utf8(r.bytes)) return platform::Error{0, "文件不是有效的 UTF-8 文本", false};
        r.values = read_values(r.bytes, catalogue, &r.texts);
    } catch (const std::exception& e) {
        return platform::Error{0, e.what(), false};
    }
    return r;
}

}  // namespace ini
