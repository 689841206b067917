// Plain containers: Frame and the focusable FocusFrame.
#include <windows.h>

#include "platform/text.h"
#include "platform/widget_impl.h"

namespace platform {
// ---- Frame ---------------------------------------------------------------

Frame::Frame(Container& parent) : Container(&parent) {
    // WS_EX_CONTROLPARENT lets dialog navigation step into the children with Tab.
    Impl::create(*this, Impl::own_class(), WS_CLIPCHILDREN, WS_EX_CONTROLPARENT);
}

// Here the frame is itself the tab stop, so it has WS_TABSTOP and leaves out the style that would
// lead navigation to its children.
Frame::Frame(Container& parent, TabStop) : Container(&parent) {
    Impl::create(*this, Impl::own_class(), WS_CLIPCHILDREN | WS_TABSTOP, 0);
}

FocusFrame::FocusFrame(Container& parent) : Frame(parent, TabStop{}) {}

void FocusFrame::set_name(const std::string& name) {
    if (hwnd()) SetWindowTextW(hwnd(), to_wide(name).c_str());
}

bool FocusFrame::on_message(Message& m) {
    switch (m.id) {
    case WM_GETDLGCODE: {
        // Enter reaches the frame instead of the dialog navigation.
        const auto* msg = reinterpret_cast<const MSG*>(m.lp);
        // The message pointer is null when the question is not about a particular key. Only a
        // press of Enter is claimed, so Tab and the arrows still move the focus.
        m.result = msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN ? DLGC_WANTMESSAGE : 0;
        return true;
    }
    case WM_KEYDOWN:
        if (m.wp != VK_SPACE && m.wp != VK_RETURN) return false;
        fire(on_activate);
        m.result = 0;
        return true;
    case WM_CHAR:
        // Claims the characters that follow the Space and Enter presses already handled in
        // WM_KEYDOWN.
        return m.wp == L' ' || m.wp == L'\r';
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // Focus is visible only through the rectangle drawn in WM_PAINT, so gaining or losing it
        // needs a repaint.
        InvalidateRect(m.hwnd, nullptr, TRUE);
        return false;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint is called even without focus, because it validates the window; otherwise
        // WM_PAINT would keep coming.
        HDC dc = BeginPaint(m.hwnd, &ps);
        if (GetFocus() == m.hwnd) {
            RECT rc;
            GetClientRect(m.hwnd, &rc);
            InflateRect(&rc, -1, -1);
            SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
            SetBkColor(dc, color_or_system(bg_, COLOR_BTNFACE));
            DrawFocusRect(dc, &rc);
        }
        EndPaint(m.hwnd, &ps);
        m.result = 0;
        return true;
    }
    default:
        return Frame::on_message(m);
    }
}

void Frame::set_background(Color c) {
    bg_ = c;
    // Without a window the colour is only stored; with one, TRUE has the background erased as
    // well.
    if (hwnd()) InvalidateRect(hwnd(), nullptr, TRUE);
}

}  // namespace platform
