// The event loop of the interface thread and what hangs on it.
#pragma once

#include <functional>

namespace platform {

class TopLevel;

// Runs until the window is closed: shows it, then dispatches messages with
// keyboard navigation between controls (Tab, Shift+Tab) and the wheel hook.
// Returns the exit code of the loop.
int run_event_loop(TopLevel& main);

// Application-wide mouse wheel: every wheel turn over a window of the
// application reaches the handler with its delta (120 per notch, positive
// away from the user) before the window under it handles it as usual. The
// hook sits in the event loop, so a test posts WM_MOUSEWHEEL and pumps.
using WheelHandler = std::function<void(int delta)>;
WheelHandler set_wheel_handler(WheelHandler handler);

// Applies pending layout now (normally done on the next turn of the loop).
void flush_layout();

}  // namespace platform
