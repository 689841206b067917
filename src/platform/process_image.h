// The program another process runs, by its id: to say who holds a port.
#pragma once

#include <string>

#include "platform/result.h"

namespace platform {

// The full path of the executable of the process with this id
// (QueryFullProcessImageNameW). Fails for a process the tool may not query
// (the system's own, another user's elevated one) and for one that has ended.
Result<std::string> process_image_path(unsigned long pid);

}  // namespace platform
