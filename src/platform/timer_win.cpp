// One-shot timers: one queue ordered by due time (equal times in the order
// they were started) behind a single Win32 timer on a message-only window.
#include <windows.h>

#include <chrono>
#include <map>
#include <optional>
#include <utility>

#include "platform/caught.h"
#include "platform/event_loop.h"
#include "platform/timer.h"
#include "platform/widget_impl.h"

namespace platform {
namespace {

using clock = std::chrono::steady_clock;

struct Queue {
    std::multimap<std::pair<clock::time_point, unsigned long long>, std::function<void()>> due;
    unsigned long long next_seq = 0;
    HWND window = nullptr;
    // The time of a test's ManualClock, while there is one.
    std::optional<clock::time_point> manual_now;
    bool armed = false;
};

Queue& queue() {
    static Queue q;
    return q;
}

clock::time_point now() {
    const Queue& q = queue();
    return q.manual_now ? *q.manual_now : clock::now();
}

constexpr UINT_PTR kTimerId = 1;

void disarm() {
    Queue& q = queue();
    KillTimer(q.window, kTimerId);
    q.armed = false;
}

void rearm() {
    Queue& q = queue();
    if (!q.window) return;
    disarm();
    if (q.due.empty()) return;
    // Under a test's clock the queue looks at that time at every tick; the
    // clock moves only in advance(), which pumps the loop.
    auto wait = q.manual_now ? 0
                             : std::chrono::ceil<std::chrono::milliseconds>(q.due.begin()->first.first - now()).count();
    q.armed = SetTimer(q.window, kTimerId, static_cast<UINT>(wait < USER_TIMER_MINIMUM ? USER_TIMER_MINIMUM : wait),
                       nullptr) != 0;
}

void run_due() {
    Queue& q = queue();
    const auto until = now();
    while (!q.due.empty() && q.due.begin()->first.first <= until) {
        auto fn = std::move(q.due.begin()->second);
        q.due.erase(q.due.begin());
        // Armed for the rest before the callback runs: one that shows a dialog
        // runs a nested message loop, and that loop must keep serving the
        // queue (the server watcher, another SteamCMD's completion).
        rearm();
        try {
            if (fn) fn();
        } catch (...) {
            // A failing callback does not stop the others.
            log_caught("运行定时任务");
        }
    }
    rearm();
}

LRESULT CALLBACK timer_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_TIMER && wp == kTimerId) {
        run_due();
        // Also when a modal loop, not ours, handed the message out.
        flush_layout();
        return 0;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

HWND timer_window() {
    Queue& q = queue();
    if (q.window && IsWindow(q.window)) return q.window;
    q.window = message_window(L"QuorvaneTimers", &timer_proc);
    return q.window;
}

}  // namespace

void after(unsigned delay_ms, std::function<void()> fn) {
    Queue& q = queue();
    if (!timer_window()) return;
    q.due.emplace(std::make_pair(now() + std::chrono::milliseconds(delay_ms), q.next_seq++), std::move(fn));
    rearm();
}

std::optional<std::chrono::milliseconds> next_timer_due() {
    const Queue& q = queue();
    if (q.due.empty()) return std::nullopt;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(q.due.begin()->first.first - now());
    return left.count() < 0 ? std::chrono::milliseconds(0) : left;
}

ManualClock::ManualClock() {
    Queue& q = queue();
    q.manual_now = clock::now();
    rearm();
}

ManualClock::~ManualClock() {
    Queue& q = queue();
    q.manual_now.reset();
    rearm();
}

void ManualClock::advance(std::chrono::milliseconds by) {
    Queue& q = queue();
    const auto target = *q.manual_now + by;
    while (!q.due.empty() && q.due.begin()->first.first <= target) {
        const auto at = q.due.begin()->first.first;
        if (at > *q.manual_now) q.manual_now = at;
        const auto fired = [&] { return q.due.empty() || q.due.begin()->first.first > *q.manual_now; };
        // The tick an armed Win32 timer would give, without its 10 ms wait.
        if (q.armed) PostMessageW(q.window, WM_TIMER, kTimerId, 0);
        // A timer that never fires (the Win32 timer not armed) ends the
        // advance instead of hanging the test; the test then sees the missing
        // effect.
        if (!pump_until(fired, std::chrono::seconds(5))) break;
    }
    // An advance nested in a callback may have moved the time further.
    if (target > *q.manual_now) q.manual_now = target;
}

}  // namespace platform
