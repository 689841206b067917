#include "server/launch_command.h"

#include "app/paths.h"
#include "settings/server_tab.h"

namespace server {

std::vector<std::string> get_start_cmd() {
    return build_start_cmd(settings::get_config_from_ui(), app::paths().server_exe);
}

std::string get_start_cmd_log_form() {
    return start_cmd_log_form(settings::get_config_from_ui(), app::paths().server_exe);
}

}  // namespace server
