// The raw command line another process was started with, as it reads it
// itself (GetCommandLineW in that process).
#pragma once

#include <string>

#include "platform/result.h"

namespace platform {

Result<std::string> process_command_line(unsigned long pid);

}  // namespace platform
