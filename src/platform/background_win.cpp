// A message-only window of the interface thread takes the posted functions;
// the queue itself is guarded, so any thread may post.
#include <windows.h>

#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/background.h"
#include "platform/widget_impl.h"

namespace platform {
namespace {

constexpr UINT WM_QUORVANE_POSTED = WM_APP + 0x53;

struct Posted {
    std::mutex lock;
    std::deque<std::function<void()>> queue;
    HWND window = nullptr;
};

// Never destroyed: a worker thread may still post while the tool exits.
Posted& posted() {
    static Posted* p = new Posted;
    return *p;
}

void run_posted() {
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard<std::mutex> g(posted().lock);
            if (posted().queue.empty()) return;
            fn = std::move(posted().queue.front());
            posted().queue.pop_front();
        }
        try {
            if (fn) fn();
        } catch (...) {
            // A failing callback does not stop the others.
        }
    }
}

LRESULT CALLBACK posted_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_QUORVANE_POSTED) {
        run_posted();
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
}

void post_to_ui_thread(std::function<void()> fn) {
    Posted& p = posted();
    std::lock_guard<std::mutex> g(p.lock);
    p.queue.push_back(std::move(fn));
    if (p.window) PostMessageW(p.window, WM_QUORVANE_POSTED, 0, 0);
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
