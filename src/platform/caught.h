// Exceptions caught where an action ends: logged once, with what was being
// done, never swallowed. Pure C++: the activity log receives the lines once
// it is up (core::set_log_sink hands them on).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform {

// What the exception being handled says: its what(), or "未知错误" for one
// that is no std::exception. Only inside a catch block.
std::string caught_text();

// The exception being handled as a failure of our own (code 0, its text).
// Only inside a catch block.
Error caught_error();

// "<doing>时出错：<text>", the one line a caught exception leaves in the log.
std::string caught_line(std::string_view doing, std::string_view text);

// Logs caught_line(doing, caught_text()). Only inside a catch block.
void log_caught(std::string_view doing);

// Where log_caught writes; returns the one in place. Nothing is written
// without one.
using CaughtSink = std::function<void(std::string_view)>;
CaughtSink set_caught_sink(CaughtSink sink);

}  // namespace platform
