// A message-only window of the interface thread takes the posted functions;
// the queue itself is guarded, so any thread may post.
#include <windows.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/background.h"
#include "platform/caught.h"
#include "platform/event_loop.h"
#include "platform/widget_impl.h"

namespace platform {
namespace {

constexpr UINT WM_QUORVANE_POSTED = WM_APP + 0x53;

struct Posted {
    std::mutex lock;
    std::deque<std::function<void()>> queue;
    HWND window = nullptr;
    // One message in the thread's queue at a time, however many functions
    // wait: a flood of posts does not fill the queue with messages.
    bool message_waiting = false;
};

// Never destroyed: a worker thread may still post while the tool exits.
Posted& posted() {
    static Posted* p = new Posted;
    return *p;
}

// Called with the lock held.
void post_message_once(Posted& p) {
    if (!p.window || p.message_waiting || p.queue.empty()) return;
    p.message_waiting = PostMessageW(p.window, WM_QUORVANE_POSTED, 0, 0) != 0;
}

// Runs the functions posted before this call, not those posted while they
// run: these wait for the next message. A batch that has run for 16 ms
// leaves its rest, in order, to the next message too. So a worker that posts
// faster than the interface thread keeps up still leaves the event loop free
// to answer between batches (another program's WM_NULL, the system's sent
// messages).
void run_posted() {
    using clock = std::chrono::steady_clock;
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> g(posted().lock);
        batch.swap(posted().queue);
        posted().message_waiting = false;
    }
    const auto until = clock::now() + std::chrono::milliseconds(16);
    while (!batch.empty()) {
        std::function<void()> fn = std::move(batch.front());
        batch.pop_front();
        try {
            if (fn) fn();
        } catch (...) {
            // A failing callback does not stop the others.
            log_caught("处理后台任务的结果");
        }
        if (!batch.empty() && clock::now() >= until) {
            Posted& p = posted();
            std::lock_guard<std::mutex> g(p.lock);
            // Ahead of what was posted meanwhile.
            while (!batch.empty()) {
                p.queue.push_front(std::move(batch.back()));
                batch.pop_back();
            }
            post_message_once(p);
            return;
        }
    }
}

LRESULT CALLBACK posted_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_QUORVANE_POSTED) {
        run_posted();
        // Also when a modal loop, not ours, handed the message out.
        flush_layout();
        return 0;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace

void enable_posts_to_ui_thread() {
    Posted& p = posted();
    std::lock_guard<std::mutex> g(p.lock);
    if (p.window && IsWindow(p.window)) return;
    p.window = message_window(L"QuorvanePosted", &posted_proc);
    p.message_waiting = false;
    post_message_once(p);
}

void post_to_ui_thread(std::function<void()> fn) {
    Posted& p = posted();
    std::lock_guard<std::mutex> g(p.lock);
    p.queue.push_back(std::move(fn));
    post_message_once(p);
}

namespace detail {

Result<void> start_worker(std::function<void()> job) {
    try {
        std::thread(std::move(job)).detach();
        return {};
    } catch (const std::system_error&) {
        // Its code is errno-like; for the system the resources ran out.
        return system_error(ERROR_NOT_ENOUGH_MEMORY);
    } catch (...) {
        return caught_error();
    }
}

}  // namespace detail

}  // namespace platform
