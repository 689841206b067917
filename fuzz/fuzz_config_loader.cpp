// The launcher settings loader: never a crash, and whatever it loads is
// written and loaded back unchanged.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_common.h"
#include "platform/text.h"
#include "settings/config_file.h"

using namespace quorvane_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const settings::LoadedConfig loaded = settings::parse_config_text(bytes);

    settings::LauncherConfig record = settings::DEFAULT_CONFIG;
    auto take = [](std::string& to, const std::optional<std::string>& from) {
        if (from) {
            check(platform::is_valid_utf8(*from), "a loaded member is not UTF-8");
            to = *from;
        }
    };
    take(record.map, loaded.map);
    take(record.session_name, loaded.session_name);
    take(record.port, loaded.port);
    take(record.query_port, loaded.query_port);
    take(record.rcon_port, loaded.rcon_port);
    take(record.server_password, loaded.server_password);
    take(record.admin_password, loaded.admin_password);
    take(record.max_players, loaded.max_players);
    take(record.mods, loaded.mods);

    const auto again = settings::parse_config_text(settings::config_file_text(record));
    check(again == settings::loaded_from(record), "written settings do not load back");
    return 0;
}
