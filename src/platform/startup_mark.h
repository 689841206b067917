// For the start-up benchmark (bench/startup_bench.sh), inert otherwise. With
// QUORVANE_STARTUP_MARK naming a file, the event loop writes there, once, the
// milliseconds from the process's creation to the first time its queue is
// empty after the first paint (no message waiting, no window left to paint);
// with QUORVANE_STARTUP_DESCRIBE set as well, below that line a description
// of the visible window tree, from which the benchmark's replica makes the
// same windows.
#pragma once

namespace platform {

// Called by the event loop after each message it handed out.
void note_startup_turn(unsigned message);

}  // namespace platform
