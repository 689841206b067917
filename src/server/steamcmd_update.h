// Downloading or updating the dedicated server through SteamCMD.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/process.h"

namespace server {

// Where a missing SteamCMD belongs, said wherever it is missed: the steamcmd
// folder beside quorvane.exe, by its full path.
inline std::string steamcmd_missing_text(std::string_view steamcmd_exe) {
    const std::string_view folder = steamcmd_exe.substr(0, steamcmd_exe.find_last_of('\\'));
    return "未找到 steamcmd.exe：请把 steamcmd.exe 放进 quorvane.exe 旁边的 steamcmd 文件夹（" + std::string(folder) +
           "）";
}

// Handler of "下载/更新": starts SteamCMD in a console of its own and watches it.
void update_server();

// The update watcher of one run: reports completion once its SteamCMD process
// has exited, or polls again 2000 ms later.
void check_update(std::shared_ptr<platform::Process> process);

}  // namespace server
