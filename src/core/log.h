// The activity log: the tool's only log. Plain lines; the application keeps
// them on the disk too (core/day_log.h).
#pragma once

#include <functional>
#include <string_view>
#include <utility>

namespace core {

using LogSink = std::function<void(std::string_view)>;

// The log as each part of the tool writes to it: the application makes one
// over its log panel and hands it to the parts it makes; a test makes one
// over a list of its own.
class Log {
public:
    Log() = default;  // drops its lines
    explicit Log(LogSink sink) : sink_(std::move(sink)) {}
    // Appends one line; never reports a failure.
    void operator()(std::string_view line) const;

private:
    LogSink sink_;
};

}  // namespace core
