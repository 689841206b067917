/*
 * Builds the start command line and its masked log form from the launch settings and extras, read
 * afresh at each call.
 */
#include "server/launch_command.h"

#include "core/paths.h"
#include "server/launch_settings.h"

namespace server {

std::string get_start_command_line() {
    return start_command_line(launch_settings(), launch_extras(), core::paths().server_exe);
}

std::string get_start_command_log_line() {
    return start_command_log_line(launch_settings(), launch_extras(), core::paths().server_exe);
}

}  // namespace server
