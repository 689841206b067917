// One-shot timers on the event loop of the interface thread.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace platform {

// Runs fn once, about delay_ms later, on the event loop. A callback that
// throws is dropped there; the others still run.
void after(unsigned delay_ms, std::function<void()> fn);

// For tests: runs the event loop until pred is true or the time is up;
// returns pred's last answer.
bool pump_until(const std::function<bool()>& pred, std::chrono::milliseconds limit);
// For tests: runs the event loop for the given time.
void pump_for(std::chrono::milliseconds duration);

// For tests: how long until the first queued timer falls due by the queue's
// clock (zero when one is due), or nothing when no timer is queued.
std::optional<std::chrono::milliseconds> next_timer_due();

// For tests: while one exists, the timer queue runs on this clock instead of
// the system's. It stands still until advance() moves it, so a 2000 ms poll
// costs a test a few milliseconds. Timers still fire through the event loop,
// as in the tool: advance() pumps it, and a callback that runs a nested loop
// (a dialog) sees the timers that fall due meanwhile. Timers queued before
// keep their due times. One at a time, on the interface thread.
class ManualClock {
public:
    ManualClock();
    ~ManualClock();
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    // Moves the time on, firing every timer that falls due on the way in the
    // order of their due times (each at its own time, so a timer that queues
    // another within the span sees it fire too).
    void advance(std::chrono::milliseconds by);
};

}  // namespace platform
