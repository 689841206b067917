// Argument list to one Windows command line by the Microsoft C runtime
// convention. Pure, so every case is tested natively too.
#pragma once

#include <string>
#include <vector>

namespace platform {

std::string build_command_line(const std::vector<std::string>& args);

}  // namespace platform
