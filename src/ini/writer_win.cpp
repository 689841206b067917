#include "ini/writer.h"

#include "app/paths.h"
#include "ini/save.h"
#include "platform/files.h"

namespace ini {
namespace {

SaveFiles real_files() {
    SaveFiles f;
    f.exists = [](std::string_view p) { return platform::path_exists(p); };
    f.read = [](std::string_view p) { return platform::read_file(p); };
    f.write = [](std::string_view p, std::string_view bytes) { return platform::write_file_atomic(p, bytes); };
    f.create_directories = [](std::string_view p) { return platform::create_directories(p); };
    return f;
}

}  // namespace

SaveResult save_all_game_ini(const ConfigDict& config_dict) {
    const auto& p = app::paths();
    return save_all({"Game.ini", p.GAME_INI_PATH, p.GAME_INI_SERVER_PATH, true}, config_dict, real_files());
}

SaveResult save_all_game_user_settings(const ConfigDict& config_dict) {
    const auto& p = app::paths();
    return save_all({"GameUserSettings.ini", p.GAME_USER_SETTINGS_PATH, p.GAME_USER_SETTINGS_SERVER_PATH, false},
                    config_dict, real_files());
}

}  // namespace ini
