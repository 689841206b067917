// Work off the interface thread, results back on it.
#pragma once

#include <functional>

namespace platform {

// Runs work on a thread of its own, then done on the interface thread's
// event loop. Call it from the interface thread. An exception thrown by work
// is dropped; done runs all the same.
void run_in_background(std::function<void()> work, std::function<void()> done);

// From any thread: fn runs on the interface thread's event loop, in the order
// posted. Only after run_in_background or post_to_ui has been called once on
// the interface thread (that call makes the window the messages go to).
void post_to_ui(std::function<void()> fn);

}  // namespace platform
