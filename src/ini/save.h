// One save of a working copy and its mirror, over the file operations it is
// given: the real ones on Windows, stand-ins in tests.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ini/writer.h"
#include "platform/files.h"

namespace ini {

struct SaveFiles {
    std::function<bool(std::string_view path)> exists;
    std::function<std::optional<platform::FileError>(std::string_view path, std::string& bytes)> read;
    // Replaces the file as a whole or leaves it as it was.
    std::function<std::optional<platform::FileError>(std::string_view path, std::string_view bytes)> write;
    std::function<std::optional<platform::FileError>(std::string_view path)> create_directories;
};

struct SaveTarget {
    std::string_view file_name;  // "Game.ini" in the log lines
    std::string working_copy;
    std::string server_copy;
    bool log_every_step = false;  // the Game.ini save also logs its steps
};

// Rewrites the working copy's lines for the map's keys, then copies it whole
// into the server copy, creating its folder. Logs each step; returns the
// count of rewritten lines, 0 on failure, -1 when another program holds the
// working copy or access to it is denied.
long long save_all(const SaveTarget& target, const ConfigDict& config_dict, const SaveFiles& files);

}  // namespace ini
