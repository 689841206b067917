// Static text (a STATIC control) and the focusable link (SysLink).
#include <windows.h>

#include <commctrl.h>

#include <algorithm>

#include "platform/text.h"
#include "platform/widget_impl.h"

namespace platform {
namespace {

// Space between a label's edge and its text, as a classic label's border and
// padding give it (96-DPI px).
constexpr int kLabelInsetX = 3;
constexpr int kLabelInsetY = 2;

}  // namespace

// ---- Label ---------------------------------------------------------------

namespace {

DWORD label_style(Align a, const std::wstring& text, bool wraps) {
    DWORD style = SS_NOTIFY | SS_NOPREFIX | (a == Align::right ? SS_RIGHT : a == Align::center ? SS_CENTER : SS_LEFT);
    // A label may be taller than its line: one line sits in the middle.
    if (!wraps && text.find(L'\n') == std::wstring::npos) style |= SS_CENTERIMAGE;
    return style;
}

constexpr std::string_view kNoticeMarker = "⚠ ";

}  // namespace

Label::Label(Container& parent, const std::string& text, Align align) : Widget(&parent), text_(text), align_(align) {
    const std::wstring t = to_wide(text);
    Impl::create(*this, L"STATIC", label_style(align_, t, false), 0, t);
}

std::string Label::text() const { return hwnd() ? text_ : std::string(); }

void Label::set_text(const std::string& text) {
    if (!hwnd() || text == text_) return;
    text_ = text;
    show_text();
}

// The window text: the text, and the notice's marker where colour is gone.
void Label::show_text() {
    if (!hwnd()) return;
    const std::wstring t = to_wide(notice_ && high_contrast() ? std::string(kNoticeMarker) + text_ : text_);
    if (t == window_text(hwnd())) return;
    SetWindowTextW(hwnd(), t.c_str());
    restyle();
    invalidate_layout();
}

void Label::set_notice(bool notice) {
    notice_ = notice;
    show_text();
}

void Label::set_wraps(bool wraps) {
    wraps_ = wraps;
    restyle();
    invalidate_layout();
}

int Label::height_for_width(int width) {
    const Size n = natural_size();
    if (!wraps_ || width >= n.w || !hwnd()) return n.h;
    HFONT f = font_handle(font_, dpi());
    HDC dc = GetDC(hwnd());
    HGDIOBJ old = SelectObject(dc, f);
    const std::wstring t = window_text(hwnd());
    RECT r{0, 0, std::max(width - 2 * scale(kLabelInsetX), 1), 0};
    DrawTextW(dc, t.c_str(), static_cast<int>(t.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(hwnd(), dc);
    return std::max<int>(r.bottom, font_metrics(f).line_height) + 2 * scale(kLabelInsetY);
}

void Label::restyle() {
    if (!hwnd()) return;
    const LONG_PTR now = GetWindowLongPtrW(hwnd(), GWL_STYLE);
    const LONG_PTR style = (now & ~static_cast<LONG_PTR>(SS_TYPEMASK | SS_CENTERIMAGE)) |
                           label_style(align_, window_text(hwnd()), wraps_);
    // The status line changes its text every few seconds, its style hardly
    // ever; setting it is a round of messages.
    if (style == now) return;
    SetWindowLongPtrW(hwnd(), GWL_STYLE, style);
    InvalidateRect(hwnd(), nullptr, TRUE);
}

void Label::set_text_color(Color c) {
    fg_ = c;
    if (hwnd()) InvalidateRect(hwnd(), nullptr, TRUE);
}

void Label::set_background(Color c) {
    bg_ = c;
    if (hwnd()) InvalidateRect(hwnd(), nullptr, TRUE);
}

void Label::set_font(FontSpec f) {
    font_ = f;
    if (hwnd()) SendMessageW(hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(font_handle(font_, dpi())), TRUE);
    invalidate_layout();
}

void Label::set_hand_cursor(bool on) { hand_ = on; }

Size Label::measure() {
    HFONT f = font_handle(font_, dpi());
    FontMetrics fm = font_metrics(f);
    SIZE ext = text_extent(f, window_text(hwnd()));
    // A width in characters is the least: a longer text is never cut.
    int w = std::max<int>(width_chars() * fm.char_width, ext.cx);
    int h = height_lines() ? height_lines() * fm.line_height : std::max<int>(ext.cy, fm.line_height);
    return {w + 2 * scale(kLabelInsetX), h + 2 * scale(kLabelInsetY)};
}

// The text keeps its inset from the slot's sides; the slot's background
// (the parent's) shows there.
Rect Label::window_rect(const Rect& r) {
    const int inset = std::min(scale(kLabelInsetX), r.w / 2);
    return {r.x + inset, r.y, r.w - 2 * inset, r.h};
}

bool Label::on_message(Message& m) {
    switch (m.id) {
    case WM_SYSCOLORCHANGE:
        // A high-contrast theme came or went: the marker with it.
        if (notice_) show_text();
        return false;
    case WM_LBUTTONDOWN:
        if (!on_click) return false;
        fire(on_click);
        m.result = 0;
        return true;
    case WM_SETCURSOR:
        if (!hand_ || LOWORD(m.lp) != HTCLIENT) return false;
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        m.result = TRUE;
        return true;
    default:
        return false;
    }
}

bool Label::on_reflected(Message& m) {
    if (m.id != WM_CTLCOLORSTATIC) return false;
    HDC dc = reinterpret_cast<HDC>(m.wp);
    SetTextColor(dc, color_or_system(fg_, COLOR_BTNTEXT));
    SetBkColor(dc, color_or_system(bg_, COLOR_BTNFACE));
    m.result = reinterpret_cast<LRESULT>(brush_or_system(bg_, COLOR_BTNFACE));
    return true;
}

// ---- Link ----------------------------------------------------------------

Link::Link(Container& parent, const std::string& text) : Widget(&parent), text_(to_wide(text)) {
    Impl::create(*this, WC_LINK, WS_TABSTOP, 0, L"<a>" + text_ + L"</a>");
    // The link takes the text colour its parent gives it (on Windows; Wine
    // keeps its own link colour).
    LITEM item{};
    item.mask = LIF_ITEMINDEX | LIF_STATE;
    item.iLink = 0;
    item.state = LIS_DEFAULTCOLORS;
    item.stateMask = LIS_DEFAULTCOLORS;
    SendMessageW(hwnd(), LM_SETITEM, 0, reinterpret_cast<LPARAM>(&item));
}

Link::~Link() {
    // See WM_DESTROY below.
    if (hwnd()) SendMessageW(hwnd(), WM_SETFONT, 0, FALSE);
}

std::string Link::text() const { return to_utf8(text_); }

void Link::set_text_color(Color c) {
    fg_ = c;
    if (hwnd()) InvalidateRect(hwnd(), nullptr, TRUE);
}

void Link::set_font(FontSpec f) {
    font_ = f;
    if (hwnd()) SendMessageW(hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(font_handle(font_, dpi())), TRUE);
    invalidate_layout();
}

Size Link::measure() {
    HFONT f = font_handle(font_, dpi());
    SIZE ext = text_extent(f, text_);
    int h = std::max<int>(ext.cy, font_metrics(f).line_height);
    return {static_cast<int>(ext.cx) + 2 * scale(kLabelInsetX), h + 2 * scale(kLabelInsetY)};
}

bool Link::on_message(Message& m) {
    switch (m.id) {
    case WM_GETDLGCODE: {
        // Enter reaches the link instead of the dialog navigation.
        m.result = Impl::call_default(m);
        const auto* msg = reinterpret_cast<const MSG*>(m.lp);
        if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) m.result |= DLGC_WANTMESSAGE;
        return true;
    }
    case WM_KEYDOWN:
        if (m.wp != VK_RETURN && m.wp != VK_SPACE) return false;
        fire(on_click);
        m.result = 0;
        return true;
    case WM_CHAR:
        // The characters of those keys: handled above.
        return m.wp == L'\r' || m.wp == L' ';
    case WM_DESTROY:
        // Workaround for Wine: its SysLink deletes the font it holds when it
        // is destroyed, and the font is the process's shared one.
        SendMessageW(m.hwnd, WM_SETFONT, 0, FALSE);
        return false;
    default:
        return false;
    }
}

bool Link::on_reflected(Message& m) {
    switch (m.id) {
    case WM_NOTIFY:
        if (reinterpret_cast<NMHDR*>(m.lp)->code != NM_CLICK) return false;
        fire(on_click);
        m.result = 0;
        return true;
    case WM_CTLCOLORSTATIC: {
        HDC dc = reinterpret_cast<HDC>(m.wp);
        SetTextColor(dc, color_or_system(fg_, COLOR_HOTLIGHT));
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        m.result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        return true;
    }
    default:
        return false;
    }
}

}  // namespace platform
