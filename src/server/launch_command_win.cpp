#include "server/launch_command.h"

#include "core/paths.h"
#include "server/launch_settings.h"

namespace server {

std::vector<std::string> get_start_cmd() {
    return build_start_cmd(launch_settings(), core::paths().server_exe);
}

std::string get_start_cmd_log_form() {
    return start_cmd_log_form(launch_settings(), core::paths().server_exe);
}

}  // namespace server
