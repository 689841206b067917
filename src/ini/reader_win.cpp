#include "ini/reader.h"

#include "app/paths.h"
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
        return {};
    }
}

}  // namespace

IniValues parse_game_ini() { return read_working_copy(app::paths().GAME_INI_PATH, GAME_CONFIG_OPTIONS); }

IniValues parse_game_user_settings() {
    return read_working_copy(app::paths().GAME_USER_SETTINGS_PATH, GAME_USER_SETTINGS_OPTIONS);
}

}  // namespace ini
