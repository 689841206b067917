// The event loop: dialog navigation between controls, the application-wide
// wheel hook, and the pumps that tests use.
#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <chrono>
#include <vector>

#include "platform/caught.h"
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
            log_caught("执行启动后的工作");
        }
    }
    flush_layout();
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
            log_caught(std::string("执行快捷键 Ctrl+") + static_cast<char>(s.key));
        }
        return true;
    }
    return false;
}

// Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PgDn, Ctrl+PgUp: the next or previous tab,
// wherever the focus is, as in a property sheet.
bool switch_tab(const MSG& msg, HWND app) {
    if (msg.message != WM_KEYDOWN || !key_down(VK_CONTROL) || key_down(VK_MENU)) return false;
    int step = 0;
    if (msg.wParam == VK_TAB) step = key_down(VK_SHIFT) ? -1 : 1;
    else if (msg.wParam == VK_NEXT) step = 1;
    else if (msg.wParam == VK_PRIOR) step = -1;
    return step != 0 && notebook_step(app, step);
}

// The shown, enabled button whose caption marks this letter as its access key.
HWND button_with_access_key(HWND app, wchar_t letter) {
    struct Search {
        wchar_t letter;
        HWND found;
    } search{static_cast<wchar_t>(towupper(letter)), nullptr};
    EnumChildWindows(
        app,
        [](HWND h, LPARAM lp) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lp);
            wchar_t cls[16] = {};
            GetClassNameW(h, cls, 16);
            if (lstrcmpiW(cls, L"Button") != 0 || !IsWindowVisible(h) || !IsWindowEnabled(h)) return TRUE;
            const std::wstring text = window_text(h);
            for (std::size_t i = 0; i + 1 < text.size(); ++i) {
                if (text[i] != L'&') continue;
                if (text[i + 1] == L'&') {
                    ++i;
                    continue;
                }
                if (towupper(text[i + 1]) == s->letter) {
                    s->found = h;
                    return FALSE;
                }
                break;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Alt and a letter or digit: the button with that access key on the shown
// tab is pressed. The key goes no further either way: the dialog manager's
// own search would also find the buttons of the hidden tabs.
bool press_access_key(const MSG& msg, HWND app) {
    if (msg.message != WM_SYSKEYDOWN || key_down(VK_CONTROL)) return false;
    const WPARAM vk = msg.wParam;
    if (!((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))) return false;
    if (HWND button = button_with_access_key(app, static_cast<wchar_t>(vk))) SendMessageW(button, BM_CLICK, 0, 0);
    return true;
}

// A letter typed on a control that takes no text (a button, a header): the
// dialog manager would press the button of that access key without Alt, so a
// stray key could start or stop the server. It does nothing instead.
bool drop_bare_access_key(const MSG& msg) {
    if (msg.message != WM_CHAR || !iswalnum(static_cast<wint_t>(msg.wParam))) return false;
    MSG copy = msg;
    const LRESULT code = SendMessageW(msg.hwnd, WM_GETDLGCODE, msg.wParam, reinterpret_cast<LPARAM>(&copy));
    return !(code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE | DLGC_HASSETSEL));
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
                log_caught("滚动鼠标滚轮");
            }
            // The wheel scrolled the list: no slider, drop-down list or entry
            // in it takes the same turn as a change of its value.
            if (Widget::Impl::inside_scroll_view(msg.hwnd)) return;
        }
    }
    if (ours && run_shortcut(msg)) return;
    if (ours && (switch_tab(msg, app) || press_access_key(msg, app) || drop_bare_access_key(msg))) return;
    if (app && IsDialogMessageW(app, &msg)) return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

}  // namespace

void set_ctrl_shortcut(char letter, std::function<void()> handler) {
    const wchar_t key = static_cast<wchar_t>(letter >= 'a' && letter <= 'z' ? letter - 'a' + 'A' : letter);
    auto& all = shortcuts();
    std::erase_if(all, [key](const Shortcut& s) { return s.key == key; });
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
        flush_layout();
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
