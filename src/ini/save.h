// One save of a working copy and its mirror, over the file operations it is
// given: the real ones on Windows, stand-ins in tests.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "ini/writer.h"
#include "platform/result.h"

namespace ini {

struct SaveFiles {
    std::function<bool(std::string_view path)> exists;
    std::function<platform::Result<std::string>(std::string_view path)> read;
    // Replaces the file as a whole or leaves it as it was.
    std::function<platform::Result<void>(std::string_view path, std::string_view bytes)> write;
    std::function<platform::Result<void>(std::string_view path)> create_directories;
};

struct SaveTarget {
    std::string_view file_name;  // "Game.ini" in the log lines
    std::string working_copy;
    std::string server_copy;
    bool log_every_step = false;  // the Game.ini save also logs its steps
};

// Rewrites the working copy's lines for the map's keys, then copies it whole
// into the server copy, creating its folder. Logs each step. Fails when the
// working copy was not saved; the error is refused when another program holds
// the working copy or writing it was denied. A server copy that cannot be
// written, or whose folder cannot be made, leaves the save done.
SaveResult save_all(const SaveTarget& target, const ConfigDict& config_dict, const SaveFiles& files);

}  // namespace ini
