// The activity log: the tool's only log. Plain lines, nothing on disk.
#pragma once

#include <functional>
#include <string_view>

namespace core {

// Appends one line; never reports a failure, and a call made before the log
// panel exists is dropped.
void log(std::string_view message);

// Where log lines go: the log panel installs itself at start-up; a test may
// install its own. Returns the sink that was in place.
using LogSink = std::function<void(std::string_view)>;
LogSink set_log_sink(LogSink sink);

}  // namespace core
