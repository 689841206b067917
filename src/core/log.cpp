#include "core/log.h"

#include <utility>

#include "platform/caught.h"

namespace core {
namespace {
LogSink& sink() {
    static LogSink s;
    return s;
}
}  // namespace

void log(std::string_view message) {
    try {
        if (auto& s = sink()) s(message);
    } catch (...) {
        // The caller goes on as if the line had been written.
    }
}

LogSink set_log_sink(LogSink s) {
    // Exceptions the layer below catches reach the same log.
    platform::set_caught_sink([](std::string_view line) { log(line); });
    return std::exchange(sink(), std::move(s));
}

}  // namespace core
