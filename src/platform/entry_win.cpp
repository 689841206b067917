// The one-line entry (EDIT) and the editable drop-down list (COMBOBOX).
#include <windows.h>

#include <commctrl.h>

#include <algorithm>

#include "platform/text.h"
#include "platform/widget_impl.h"

namespace platform {
namespace {

Color from_colorref(COLORREF c) {
    return {GetRValue(c), GetGValue(c), GetBValue(c)};
}

}  // namespace

// ---- Entry ---------------------------------------------------------------

Entry::Entry(Container& parent) : Widget(&parent) {
    Impl::create(*this, L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL | ES_LEFT, WS_EX_CLIENTEDGE);
}

std::string Entry::text() const { return to_utf8(window_text(hwnd())); }

void Entry::set_text(const std::string& text) {
    if (!hwnd()) return;
    // SetWindowTextW makes the edit send EN_CHANGE before it returns, and on_reflected would fire
    // on_change for it. While setting_ is above zero it does not, so the call below is the only
    // one for this change.
    ++setting_;
    SetWindowTextW(hwnd(), to_wide(text).c_str());
    --setting_;
    fire(on_change);
}

// Zero as the password character shows the text as it is.
void Entry::set_masked(bool masked) {
    if (!hwnd()) return;
    // A bullet: the larger circle renders full-width in CJK fonts.
    SendMessageW(hwnd(), EM_SETPASSWORDCHAR, masked ? 0x2022 : 0, 0);  // •
    InvalidateRect(hwnd(), nullptr, TRUE);
}

void Entry::set_text_color(Color c) {
    fg_ = c;
    if (hwnd()) InvalidateRect(hwnd(), nullptr, TRUE);
}

Color Entry::text_color() const {
    // The hint look wins over a colour of the entry's own, but fg_ is kept, so that colour returns
    // when the hint look ends.
    return from_colorref(hint_ ? GetSysColor(COLOR_GRAYTEXT) : color_or_system(fg_, COLOR_WINDOWTEXT));
}

void Entry::set_hint_look(bool hint) {
    hint_ = hint;
    if (hwnd()) InvalidateRect(hwnd(), nullptr, TRUE);
}

void Entry::dpi_changed() {
    Widget::dpi_changed();
    // The margins are taken from the font the control has now, so the base class handles the
    // change first.
    if (hwnd()) SendMessageW(hwnd(), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(EC_USEFONTINFO, EC_USEFONTINFO));
}

Size Entry::measure() {
    FontMetrics fm = font_metrics(font_handle(font_, dpi()));
    int chars = width_chars() ? width_chars() : 20;
    DWORD margins = hwnd() ? static_cast<DWORD>(SendMessageW(hwnd(), EM_GETMARGINS, 0, 0)) : 0;
    int edge = system_metric(SM_CXEDGE, dpi());
    // EM_GETMARGINS packs the left margin in the low word and the right one in the high word. With
    // 20 characters of 7 px, margins of 3 and 3, an edge of 2 and scale(2) giving 2, the width is
    // 140 + 6 + 4 + 2 = 152.
    int w = chars * fm.char_width + LOWORD(margins) + HIWORD(margins) + 2 * edge + scale(2);
    int h = fm.line_height + 2 * system_metric(SM_CYEDGE, dpi()) + scale(4);
    return {w, h};
}

bool Entry::on_reflected(Message& m) {
    switch (m.id) {
    case WM_COMMAND:
        if (HIWORD(m.wp) == EN_CHANGE) {
            // Only typing and other edits inside the control get here with setting_ at zero;
            // set_text fires for itself.
            if (!setting_) fire(on_change);
            m.result = 0;
            return true;
        }
        return false;
    case WM_CTLCOLOREDIT:
    // A disabled or read-only edit asks for its colours with this message instead of
    // WM_CTLCOLOREDIT.
    case WM_CTLCOLORSTATIC: {
        // False leaves the colours to the default handling. High contrast overrides the entry's
        // own colour but not the hint look, whose grey is a system colour. Past this line fg_ has
        // a value whenever hint_ is off, which the dereference below relies on.
        if (!hint_ && (!fg_ || high_contrast())) return false;
        HDC dc = reinterpret_cast<HDC>(m.wp);
        bool enabled = IsWindowEnabled(hwnd()) && !(GetWindowLongW(hwnd(), GWL_STYLE) & ES_READONLY);
        int bg = enabled ? COLOR_WINDOW : COLOR_BTNFACE;
        SetTextColor(dc, hint_ ? GetSysColor(COLOR_GRAYTEXT) : to_colorref(*fg_));
        SetBkColor(dc, GetSysColor(bg));
        // The brush fills the area around the text and SetBkColor the cells behind the letters, so
        // both use the same system colour. A system colour brush belongs to the system and must
        // not be deleted.
        m.result = reinterpret_cast<LRESULT>(GetSysColorBrush(bg));
        return true;
    }
    default:
        return false;
    }
}

// ---- Combobox ------------------------------------------------------------

namespace {
constexpr int kDropDownList = 200;  // height of the list part, 96-DPI px
}

Combobox::Combobox(Container& parent) : Widget(&parent) {
    window_focus_events_ = false;  // the focus is in the edit part: CBN_SETFOCUS / CBN_KILLFOCUS
    Impl::create(*this, WC_COMBOBOXW, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0);
}

namespace {

std::wstring item_text(HWND combo, int index) {
    const int len = static_cast<int>(SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0));
    // CB_GETLBTEXTLEN leaves out the terminating null that CB_GETLBTEXT writes: an item of 3
    // characters needs room for 4 and is cut back to 3. A bad index gives -1, taken as 0, and ends
    // as an empty string.
    std::wstring s(static_cast<std::size_t>(std::max(len, 0)) + 1, L'\0');
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.data()));
    s.resize(static_cast<std::size_t>(std::max(len, 0)));
    return s;
}

}  // namespace

void Combobox::set_items(const std::vector<std::string>& items) {
    if (!hwnd()) return;
    // CB_RESETCONTENT clears the edit part along with the list, so what the user typed is saved
    // here and put back at the end.
    std::wstring keep = window_text(hwnd());
    SendMessageW(hwnd(), CB_RESETCONTENT, 0, 0);
    for (const auto& item : items)
        SendMessageW(hwnd(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(to_wide(item).c_str()));
    SetWindowTextW(hwnd(), keep.c_str());
}

std::vector<std::string> Combobox::items() const {
    std::vector<std::string> out;
    if (!hwnd()) return out;
    int n = static_cast<int>(SendMessageW(hwnd(), CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) out.push_back(to_utf8(item_text(hwnd(), i)));
    return out;
}

std::string Combobox::text() const { return to_utf8(window_text(hwnd())); }

void Combobox::set_text(const std::string& text) {
    if (!hwnd()) return;
    SetWindowTextW(hwnd(), to_wide(text).c_str());
    // CBN_EDITCHANGE reports the user's edits, not a text set by the program, so unlike
    // Entry::set_text this needs no guard against firing twice.
    fire(on_change);
}

Size Combobox::measure() {
    FontMetrics fm = font_metrics(font_handle(font_, dpi()));
    int chars = width_chars() ? width_chars() : 20;
    int w = chars * fm.char_width + system_metric(SM_CXVSCROLL, dpi()) + 2 * system_metric(SM_CXEDGE, dpi()) +
            scale(6);
    int h = fm.line_height + scale(8);
    if (hwnd()) {
        COMBOBOXINFO info{};
        info.cbSize = sizeof info;
        RECT r;
        // Once the window has a height, that of the closed box replaces the estimate from the
        // font; the rectangle does not count the list.
        if (GetWindowRect(hwnd(), &r) && r.bottom - r.top > 0 && GetComboBoxInfo(hwnd(), &info)) h = r.bottom - r.top;
    }
    return {w, h};
}

// The window's height includes the dropped-down list.
Rect Combobox::window_rect(const Rect& r) {
    if (r.w <= 0 || r.h <= 0) return r;
    // Notes the DPI this list height was made for, so that placed() resizes the window only after
    // the DPI has changed. At 96 DPI a box 24 px high asks for 224.
    list_dpi_ = dpi();
    return {r.x, r.y, r.w, r.h + scale(kDropDownList)};
}

void Combobox::placed(const Rect& r) {
    // Laid out again in the same place after a DPI change: only the list's
    // height is new.
    if (hwnd() && r.w > 0 && r.h > 0 && list_dpi_ != dpi()) {
        list_dpi_ = dpi();
        // SWP_NOMOVE makes the system ignore the two zeros given as the position.
        SetWindowPos(hwnd(), nullptr, 0, 0, r.w, r.h + scale(kDropDownList),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

bool Combobox::on_reflected(Message& m) {
    if (m.id != WM_COMMAND) return false;
    switch (HIWORD(m.wp)) {
    case CBN_EDITCHANGE:
        fire(on_change);
        return true;
    case CBN_SELCHANGE: {
        // The edit part still shows the old text at this point.
        int i = static_cast<int>(SendMessageW(hwnd(), CB_GETCURSEL, 0, 0));
        // Set before on_change fires, so a handler that calls text() reads the chosen item. The
        // index is -1 when nothing is selected, and the text then stays.
        if (i >= 0) SetWindowTextW(hwnd(), item_text(hwnd(), i).c_str());
        fire(on_change);
        return true;
    }
    case CBN_SETFOCUS:
        Impl::focus_arrived(*this);
        fire(on_focus_in);
        return true;
    case CBN_KILLFOCUS:
        fire(on_focus_out);
        return true;
    default:
        return false;
    }
}

}  // namespace platform
