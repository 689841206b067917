// Work off the interface thread, results back on it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/caught.h"
#include "platform/result.h"

namespace platform {

// Makes the window that posted functions go to; call it on the interface
// thread before anything is posted (run_in_background calls it itself).
void enable_posts_to_ui_thread();
// From any thread: fn runs on the interface thread's event loop, in the order
// posted.
void post_to_ui_thread(std::function<void()> fn);

namespace detail {
// Runs job on a thread of its own; the system's error when no thread could
// be made (job then never runs).
Result<void> start_worker(std::function<void()> job);
}  // namespace detail

// Runs work on a thread of its own, then done on the interface thread's
// event loop with what work returned: run_in_background<T>(work, done). An
// exception thrown by work reaches done as the error (its text, code 0), and
// a thread that could not be made as the system's error: done always gets
// what happened, never a success by default. An exception thrown by done is
// logged. Call it from the interface thread.
template <class T>
void run_in_background(std::function<Result<T>()> work, std::function<void(Result<T>)> done) {
    enable_posts_to_ui_thread();
    auto deliver = [done](Result<T> result) {
        // Result<T> need not be copyable: the posted function owns it.
        auto held = std::make_shared<Result<T>>(std::move(result));
        post_to_ui_thread([done, held] {
            try {
                if (done) done(std::move(*held));
            } catch (...) {
                log_caught("处理后台任务的结果");
            }
        });
    };
    const Result<void> started = detail::start_worker([work = std::move(work), deliver]() mutable {
        std::optional<Result<T>> result;
        try {
            result.emplace(work ? work() : Result<T>(Error{0, "没有要做的工作", false}));
        } catch (...) {
            result.emplace(caught_error());
        }
        deliver(std::move(*result));
    });
    if (started.failed()) deliver(started.error());
}

}  // namespace platform
