#include "core/log.h"

#include <utility>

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

LogSink set_log_sink(LogSink s) { return std::exchange(sink(), std::move(s)); }

}  // namespace core
