// Work off the interface thread, results back on it.
#pragma once

#include <functional>

namespace platform {

// Runs work on a thread of its own, then done on the interface thread's
// event loop. Call it from the interface thread. An exception thrown by work
// is dropped; done runs all the same.
void run_in_background(std::function<void()> work, std::function<void()> done);

// Makes the window that posted functions go to; call it on the interface
// thread before anything is posted (run_in_background calls it itself).
void enable_posts_to_ui_thread();
// From any thread: fn runs on the interface thread's event loop, in the order
// posted.
void post_to_ui_thread(std::function<void()> fn);

}  // namespace platform
