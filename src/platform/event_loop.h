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
// away from the user). A window outside any scroll view then handles it as
// usual; one inside a scroll view (a slider in a scrolled list, say) never
// gets it, as the handler scrolls the list. The hook sits in the event loop,
// so a test posts WM_MOUSEWHEEL and pumps.
using WheelHandler = std::function<void(int delta)>;
WheelHandler set_wheel_handler(WheelHandler handler);

// Ctrl and the letter, pressed anywhere in the application window, run the
// handler instead of reaching the focused control; an empty handler removes
// the shortcut.
void set_ctrl_shortcut(char letter, std::function<void()> handler);

// Applies pending layout now. The loops, the posted work and the timers do it
// after each message or callback they handle, and the dialogs before they
// open; code outside them (start-up, tests) calls it.
void flush_layout();

// Runs fn once, on the interface thread, the first time its event loop has
// nothing left to do: no message waiting and no window left to paint. Work
// that start-up can leave until the window is up and painted. The pumps that
// tests use run it too, once they have handed out what was waiting.
void when_idle(std::function<void()> fn);

}  // namespace platform
