// Downloading or updating the dedicated server through SteamCMD.
#pragma once

#include <memory>

#include "platform/process.h"

namespace server {

// Handler of "下载/更新": starts SteamCMD in a console of its own and watches it.
void update_server();

// The update watcher of one run: reports completion once its SteamCMD process
// has exited, or polls again 2000 ms later.
void check_update(std::shared_ptr<platform::Process> process);

}  // namespace server
