// The event loop: dialog navigation between controls, the application-wide
// wheel hook, and the pumps that tests use.
#include <windows.h>

#include <chrono>

#include "platform/event_loop.h"
#include "platform/timer.h"
#include "platform/widget_impl.h"

namespace platform {
namespace {

WheelHandler& wheel_handler() {
    static WheelHandler h;
    return h;
}

void handle(MSG& msg) {
    HWND app = application_window();
    if (msg.message == WM_MOUSEWHEEL && is_descendant_or_self(app, msg.hwnd)) {
        if (auto& h = wheel_handler()) {
            try {
                auto copy = h;
                copy(GET_WHEEL_DELTA_WPARAM(msg.wParam));
            } catch (...) {
            }
        }
    }
    if (app && IsDialogMessageW(app, &msg)) return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

}  // namespace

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
