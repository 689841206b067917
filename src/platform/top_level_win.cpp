// The main window: a top-level window, sized for its
// DPI and held within the work area of its monitor.
#include <windows.h>

#include <algorithm>

#include "platform/caught.h"
#include "platform/handles.h"
#include "platform/text.h"
#include "platform/widget_impl.h"

namespace platform {
namespace {

constexpr DWORD kTopLevelStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

// The outer size of a top-level window around a client area of this size.
Size outer_size(Size client, int dpi) {
    RECT r{0, 0, client.w, client.h};
    using AdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static auto adjust = system_function<AdjustForDpi>(L"user32.dll", "AdjustWindowRectExForDpi");
    if (!(adjust && adjust(&r, kTopLevelStyle, FALSE, 0, static_cast<UINT>(dpi))))
        AdjustWindowRectEx(&r, kTopLevelStyle, FALSE, 0);
    return {r.right - r.left, r.bottom - r.top};
}

RECT work_area(HWND h) {
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    if (GetMonitorInfoW(MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST), &mi)) return mi.rcWork;
    RECT r{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
    return r;
}

// Moved and, where it must be, made smaller so that the whole window lies in
// the work area of its monitor (off the taskbar).
void fit_to_work_area(HWND h) {
    const RECT wa = work_area(h);
    RECT r;
    if (!GetWindowRect(h, &r) || wa.right <= wa.left || wa.bottom <= wa.top) return;
    const int w = std::min<int>(r.right - r.left, wa.right - wa.left);
    const int ht = std::min<int>(r.bottom - r.top, wa.bottom - wa.top);
    const int x = std::clamp<int>(r.left, wa.left, wa.right - w);
    const int y = std::clamp<int>(r.top, wa.top, wa.bottom - ht);
    if (x != r.left || y != r.top || w != r.right - r.left || ht != r.bottom - r.top)
        SetWindowPos(h, nullptr, x, y, w, ht, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

bool& event_loop_running() {
    static bool running = false;
    return running;
}

// ---- TopLevel ------------------------------------------------------------

struct TopLevel::Icons {
    unique_hicon big;
    unique_hicon small;
};

TopLevel::TopLevel(const std::string& title, int width_px96, int height_px96) : Container(nullptr) {
    auto outer = [&](int dpi) {
        return outer_size({layout::scale_px(width_px96, dpi), layout::scale_px(height_px96, dpi)}, dpi);
    };
    // Made at its size for the primary monitor's DPI, where it opens unless
    // the system puts it elsewhere; sized again only then.
    system_colors_changed();  // a window made after a change of theme asks again
    HWND h = Impl::create(*this, Impl::own_class(), kTopLevelStyle, 0, to_wide(title), outer(system_dpi()));
    dpi_ = window_dpi(h);
    if (dpi_ != system_dpi()) {
        const Size s = outer(dpi_);
        SetWindowPos(h, nullptr, 0, 0, s.w, s.h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    fit_to_work_area(h);
    if (!application_window()) set_application_window(h);
}

TopLevel::~TopLevel() {
    layout_unscheduled(this);
    if (application_window() == hwnd()) set_application_window(nullptr);
    Impl::detach(this);  // and the window goes with what it returns
}

std::string TopLevel::title() const { return to_utf8(window_text(hwnd())); }

bool TopLevel::set_icon_file(const std::string& path) {
    if (!hwnd()) return false;
    std::wstring file = to_wide(path);
    auto load = [&](int metric) {
        int size = system_metric(metric, dpi_);
        return static_cast<HICON>(LoadImageW(nullptr, file.c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE));
    };
    auto icons = std::make_unique<Icons>();
    icons->big.reset(load(SM_CXICON));
    icons->small.reset(load(SM_CXSMICON));
    if (!icons->big && !icons->small) return false;
    HICON big = icons->big ? icons->big.get() : icons->small.get();
    HICON small = icons->small ? icons->small.get() : icons->big.get();
    SendMessageW(hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    SendMessageW(hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
    icons_ = std::move(icons);  // the old ones go only after the window took the new
    return true;
}

void TopLevel::show() {
    if (!hwnd()) return;
    Impl::run_layout(*this);
    // The first paint comes from the event loop, which answers input first;
    // painting every child here would hold up the first turn of the loop.
    // Workaround for Wine, whose ShowWindow erases the frame and background of
    // every child before it returns: the first showing is ShowWindow(SW_SHOW)'s
    // SetWindowPos (top of the z-order, activated) with SWP_DEFERERASE, which
    // leaves the erasing to each window's WM_PAINT, as on Windows.
    if (IsWindowVisible(hwnd())) {
        ShowWindow(hwnd(), SW_SHOW);
        return;
    }
    SetWindowPos(hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_DEFERERASE);
    // The keyboard starts on the first control, as in a dialog.
    if (!is_descendant_or_self(hwnd(), GetFocus()) || GetFocus() == hwnd()) {
        if (HWND first = GetNextDlgTabItem(hwnd(), nullptr, FALSE)) SetFocus(first);
    }
}

void TopLevel::close() {
    if (hwnd()) SendMessageW(hwnd(), WM_CLOSE, 0, 0);
}

void TopLevel::arrange(Size client) {
    if (client != client_seen_) {
        client_seen_ = client;
        fire(on_client_resized, client);
    }
    Container::arrange(client);
}

bool TopLevel::on_message(Message& m) {
    switch (m.id) {
    case WM_SIZE:
        if (m.wp != SIZE_MINIMIZED) Impl::run_layout(*this);
        return false;
    case WM_GETMINMAXINFO: {
        // What the widgets ask for, but never more than the work area holds.
        const Size least = outer_size(natural_size(), dpi_);
        const RECT wa = work_area(m.hwnd);
        auto* mmi = reinterpret_cast<MINMAXINFO*>(m.lp);
        mmi->ptMinTrackSize.x = std::max<LONG>(mmi->ptMinTrackSize.x, std::min<LONG>(least.w, wa.right - wa.left));
        mmi->ptMinTrackSize.y = std::max<LONG>(mmi->ptMinTrackSize.y, std::min<LONG>(least.h, wa.bottom - wa.top));
        m.result = 0;
        return true;
    }
    case WM_DPICHANGED: {
        dpi_ = HIWORD(m.wp);
        Impl::dpi_changed_tree(*this);
        const RECT* r = reinterpret_cast<const RECT*>(m.lp);
        SetWindowPos(m.hwnd, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        Impl::run_layout(*this);
        return true;
    }
    case WM_ACTIVATE:
        // Keep the focused control across a switch to another program.
        if (LOWORD(m.wp) == WA_INACTIVE) {
            HWND f = GetFocus();
            if (f && IsChild(m.hwnd, f)) saved_focus_ = f;
            return false;
        }
        if (saved_focus_ && IsWindow(saved_focus_) && IsChild(m.hwnd, saved_focus_) &&
            IsWindowVisible(saved_focus_)) {
            SetFocus(saved_focus_);
            return true;
        }
        return false;
    case WM_COMMAND:
        // IDOK / IDCANCEL that dialog navigation sends for Enter and Escape.
        return m.lp == 0;
    case WM_CLOSE:
        if (on_close_request) {
            bool close = true;
            try {
                close = on_close_request();
            } catch (...) {
                // A failing question never traps the user in the window.
                log_caught("关闭窗口前询问");
            }
            if (!close) {
                m.result = 0;
                return true;
            }
        }
        return false;
    case WM_SETTINGCHANGE:
    case WM_SYSCOLORCHANGE:
    case WM_THEMECHANGED:
        system_colors_changed();
        // Only top-level windows get it; the common controls below keep
        // their colours until they are told.
        if (m.id == WM_SYSCOLORCHANGE)
            EnumChildWindows(
                m.hwnd,
                [](HWND child, LPARAM) -> BOOL {
                    SendMessageW(child, WM_SYSCOLORCHANGE, 0, 0);
                    return TRUE;
                },
                0);
        RedrawWindow(m.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        return false;
    case WM_DESTROY:
        if (event_loop_running() && application_window() == m.hwnd) PostQuitMessage(0);
        return false;
    default:
        return Container::on_message(m);
    }
}

}  // namespace platform
