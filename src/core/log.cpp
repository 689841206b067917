#include "core/log.h"

namespace core {

void Log::operator()(std::string_view line) const {
    try {
        if (sink_) sink_(line);
    } catch (...) {
        // The caller goes on as if the line had been written.
    }
}

}  // namespace core
