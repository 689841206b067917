// The event loop: dialog navigation between controls, the application-wide
// wheel hook, and the pumps that tests use.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/event_loop.h"
#include "platform/startup_mark.h"
#include "platform/timer.h"
#include "platform/widget_impl.h"

namespace platform {
namespace {

WheelHandler& wheel_handler() {
    static WheelHandler h;
    return h;
}

struct Shortcut {
    wchar_t key;
    std::function<void()> handler;
};

std::vector<Shortcut>& shortcuts() {
    static std::vector<Shortcut> s;
    return s;
}

std::vector<std::function<void()>>& idle_work() {
    static std::vector<std::function<void()>> w;
    return w;
}

// The work left for the first idle moment, once there is one.
void run_idle_work() {
    auto& waiting = idle_work();
    if (waiting.empty() || HIWORD(GetQueueStatus(QS_ALLINPUT)) != 0) return;
    std::vector<std::function<void()>> now;
    now.swap(waiting);
    for (auto& fn : now) {
        try {
            if (fn) fn();
        } catch (...) {
        }
    }
}

bool key_down(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

// Ctrl and a letter, without Alt (Ctrl+Alt is AltGr on many keyboards).
bool run_shortcut(const MSG& msg) {
    if (msg.message != WM_KEYDOWN || !key_down(VK_CONTROL) || key_down(VK_MENU)) return false;
    for (const Shortcut& s : shortcuts()) {
        if (msg.wParam != static_cast<WPARAM>(s.key) || !s.handler) continue;
        try {
            auto copy = s.handler;
            copy();
        } catch (...) {
        }
        return true;
    }
    return false;
}

void handle(MSG& msg) {
    HWND app = application_window();
    const bool ours = is_descendant_or_self(app, msg.hwnd);
    if (msg.message == WM_MOUSEWHEEL && ours) {
        if (auto& h = wheel_handler()) {
            try {
                auto copy = h;
                copy(GET_WHEEL_DELTA_WPARAM(msg.wParam));
            } catch (...) {
            }
            // The wheel scrolled the list: no slider, drop-down list or entry
            // in it takes the same turn as a change of its value.
            if (Widget::Impl::inside_canvas(msg.hwnd)) return;
        }
    }
    if (ours && run_shortcut(msg)) return;
    if (app && IsDialogMessageW(app, &msg)) return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

}  // namespace

void set_ctrl_shortcut(char letter, std::function<void()> handler) {
    const wchar_t key = static_cast<wchar_t>(letter >= 'a' && letter <= 'z' ? letter - 'a' + 'A' : letter);
    auto& all = shortcuts();
    all.erase(std::remove_if(all.begin(), all.end(), [key](const Shortcut& s) { return s.key == key; }), all.end());
    if (handler) all.push_back({key, std::move(handler)});
}

void when_idle(std::function<void()> fn) { idle_work().push_back(std::move(fn)); }

WheelHandler set_wheel_handler(WheelHandler handler) {
    auto old = std::move(wheel_handler());
    wheel_handler() = std::move(handler);
    return old;
}

int run_event_loop(TopLevel& main) {
    main.show();
    event_loop_running() = true;
    MSG msg{};
    int code = 0;
    for (;;) {
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            code = static_cast<int>(msg.wParam);
            break;
        }
        if (got < 0) {
            code = 1;
            break;
        }
        handle(msg);
        note_startup_turn(msg.message);
        run_idle_work();
    }
    event_loop_running() = false;
    return code;
}

bool pump_until(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
    using clock = std::chrono::steady_clock;
    auto deadline = clock::now() + limit;
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) continue;  // a test's window was closed; the pump goes on
            handle(msg);
        }
        flush_layout();
        run_idle_work();
        if (pred()) return true;
        auto now = clock::now();
        if (now >= deadline) return pred();
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(left < 10 ? left + 1 : 10), QS_ALLINPUT,
                                    MWMO_INPUTAVAILABLE);
    }
}

void pump_for(std::chrono::milliseconds duration) {
    pump_until([] { return false; }, duration);
}

}  // namespace platform
