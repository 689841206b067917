// One-shot timers on the event loop of the interface thread.
#pragma once

#include <chrono>
#include <functional>

namespace platform {

// Runs fn once, about delay_ms later, on the event loop. A callback that
// throws is dropped there; the others still run.
void after(unsigned delay_ms, std::function<void()> fn);

// For tests: runs the event loop until pred is true or the time is up;
// returns pred's last answer.
bool pump_until(const std::function<bool()>& pred, std::chrono::milliseconds limit);
// For tests: runs the event loop for the given time.
void pump_for(std::chrono::milliseconds duration);

}  // namespace platform
