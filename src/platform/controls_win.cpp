// The controls: label, entry, drop-down list, buttons, slider, text panel.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cmath>

#include "platform/text.h"
#include "platform/widget_impl.h"

namespace platform {
namespace {


Color from_colorref(COLORREF c) {
    return {GetRValue(c), GetGValue(c), GetBValue(c)};
}

// Space between a label's edge and its text, as a classic label's border and
// padding give it (96-DPI px).
constexpr int kLabelInsetX = 3;
constexpr int kLabelInsetY = 2;

}  // namespace

// ---- Label ---------------------------------------------------------------

namespace {

// SS_NOTIFY is what lets a STATIC control receive mouse messages, which on_click and the hand
// cursor need; SS_NOPREFIX keeps an ampersand in the text literal. SS_CENTERIMAGE makes the
// control draw a single line without wrapping, so it is left out when the label wraps or its text
// holds a line break.
DWORD label_style(Align a, const std::wstring& text, bool wraps) {
    DWORD style = SS_NOTIFY | SS_NOPREFIX | (a == Align::right ? SS_RIGHT : a == Align::center ? SS_CENTER : SS_LEFT);
    // A label may be taller than its line: one line sits in the middle.
    if (!wraps && text.find(L'\n') == std::wstring::npos) style |= SS_CENTERIMAGE;
    return style;
}

// Goes into the window text alone; text_ stays without it.
constexpr std::string_view kNoticeMarker = "⚠ ";

}  // namespace

Label::Label(Container& parent, const std::string& text) : Widget(&parent), text_(text) {
    const std::wstring t = to_wide(text);
    Impl::create(*this, L"STATIC", label_style(align_, t, false), 0, t);
}

// Answers from text_ and not from the window, whose text may begin with the notice marker. Without
// a window the result is empty.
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
    // Comparing with what the window shows saves a repaint and a new layout when neither text nor
    // marker changed, so set_notice and WM_SYSCOLORCHANGE can call this freely.
    if (t == window_text(hwnd())) return;
    SetWindowTextW(hwnd(), t.c_str());
    // After SetWindowTextW, since restyle reads the window text to see whether it has a line
    // break.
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

// Gives the natural height unless the label wraps and is narrower than its text; then DrawTextW
// works out the broken lines without drawing them. The text width is the slot less both side
// insets, as window_rect leaves it: at 96 DPI a slot of 106 px measures the text at 100 px.
int Label::height_for_width(int width) {
    const Size n = natural_size();
    if (!wraps_ || width >= n.w || !hwnd()) return n.h;
    HFONT f = font_handle(font_, dpi());
    HDC dc = GetDC(hwnd());
    HGDIOBJ old = SelectObject(dc, f);
    const std::wstring t = window_text(hwnd());
    RECT r{0, 0, std::max(width - 2 * scale(kLabelInsetX), 1), 0};
    DrawTextW(dc, t.c_str(), static_cast<int>(t.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    // The old font goes back into the DC before its release, so the shared font is not left
    // selected there.
    SelectObject(dc, old);
    ReleaseDC(hwnd(), dc);
    // Empty text still counts as one line. Three lines of 16 px give 48 + 2 * 2 = 52 px at 96 DPI.
    return std::max<int>(r.bottom, font_metrics(f).line_height) + 2 * scale(kLabelInsetY);
}

void Label::restyle() {
    if (!hwnd()) return;
    // The whole type field is cleared first: SS_LEFT is zero, so adding bits alone could not turn
    // a right-aligned or centred label back to the left.
    LONG_PTR style = GetWindowLongPtrW(hwnd(), GWL_STYLE) & ~static_cast<LONG_PTR>(SS_TYPEMASK | SS_CENTERIMAGE);
    SetWindowLongPtrW(hwnd(), GWL_STYLE, style | label_style(align_, window_text(hwnd()), wraps_));
    InvalidateRect(hwnd(), nullptr, TRUE);
}

void Label::set_align(Align a) {
    align_ = a;
    restyle();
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

// Measures the window text, so a notice marker is counted in. With 10 characters of 7 px asked for
// and a text of 90 px, the width is 90 + 2 * 3 = 96 px at 96 DPI. A set number of lines fixes the
// height, even when the text has more lines.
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
    // Half the slot is the limit, so the width can't turn negative: a slot 4 px wide gets an inset
    // of 2 and a window of width 0.
    const int inset = std::min(scale(kLabelInsetX), r.w / 2);
    return {r.x + inset, r.y, r.w - 2 * inset, r.h};
}

bool Label::on_message(Message& m) {
    switch (m.id) {
    case WM_SYSCOLORCHANGE:
        // A high-contrast theme came or went: the marker with it.
        if (notice_) show_text();
        return false;
    // Without a handler the press is left to the default handling.
    case WM_LBUTTONDOWN:
        if (!on_click) return false;
        fire(on_click);
        m.result = 0;
        return true;
    case WM_SETCURSOR:
        // LOWORD of lp is the hit-test code. The TRUE result below ends the cursor handling;
        // otherwise the default would put the arrow back.
        if (!hand_ || LOWORD(m.lp) != HTCLIENT) return false;
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        m.result = TRUE;
        return true;
    default:
        return false;
    }
}

// The parent receives WM_CTLCOLORSTATIC and hands it back to the label. The background colour
// fills behind the letters and the returned brush fills the rest, so both come from bg_ and must
// stay the same colour.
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
    // stateMask names the one state bit to change, and item 0 is the anchor made from the text
    // above.
    item.mask = LIF_ITEMINDEX | LIF_STATE;
    item.iLink = 0;
    item.state = LIS_DEFAULTCOLORS;
    item.stateMask = LIS_DEFAULTCOLORS;
    SendMessageW(hwnd(), LM_SETITEM, 0, reinterpret_cast<LPARAM>(&item));
}

// The font is taken away here as well because, once this destructor has run, a virtual call no
// longer reaches Link::on_message; a window destroyed by the base class after that would miss its
// WM_DESTROY case.
Link::~Link() {
    // See WM_DESTROY below.
    if (hwnd()) SendMessageW(hwnd(), WM_SETFONT, 0, FALSE);
}

// From the kept text, since the window's own text includes the anchor tags.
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
        // lp points to the message being asked about, or is null for a general query. Claiming
        // just Enter leaves Tab and the other navigation keys to the dialog.
        const auto* msg = reinterpret_cast<const MSG*>(m.lp);
        if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) m.result |= DLGC_WANTMESSAGE;
        return true;
    }
    case WM_KEYDOWN:
        if (m.wp != VK_RETURN && m.wp != VK_SPACE) return false;
        // Runs the handler directly and reports the key as handled. on_reflected reacts to
        // NM_CLICK alone, so a key press doesn't run on_click a second time.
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
        // Not consumed, so the control still does its own clean-up.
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

// ---- Entry ---------------------------------------------------------------

Entry::Entry(Container& parent) : Widget(&parent) {
    Impl::create(*this, L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL | ES_LEFT, WS_EX_CLIENTEDGE);
}

std::string Entry::text() const { return to_utf8(window_text(hwnd())); }

void Entry::set_text(const std::string& text) {
    if (!hwnd()) return;
    // SetWindowTextW makes the edit control send EN_CHANGE before it returns. While setting_ is
    // above zero on_reflected swallows that notice, and the single fire below takes its place. It
    // is a counter and not a flag, so nested calls stay balanced.
    ++setting_;
    SetWindowTextW(hwnd(), to_wide(text).c_str());
    --setting_;
    fire(on_change);
}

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

// The hint look wins over a colour set by set_text_color, in the same order as when drawing.
Color Entry::text_color() const {
    return from_colorref(hint_ ? GetSysColor(COLOR_GRAYTEXT) : color_or_system(fg_, COLOR_WINDOWTEXT));
}

void Entry::set_hint_look(bool hint) {
    hint_ = hint;
    if (hwnd()) InvalidateRect(hwnd(), nullptr, TRUE);
}

void Entry::dpi_changed() {
    Widget::dpi_changed();
    // EC_USEFONTINFO derives the margins from the font the control holds at that moment, so this
    // follows the base class's own handling of the DPI change.
    if (hwnd()) SendMessageW(hwnd(), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(EC_USEFONTINFO, EC_USEFONTINFO));
}

// The width is 20 characters unless one was set, plus the control's inner margins (left in the low
// word, right in the high word) and its sunken edges. At 96 DPI, with 7 px characters, margins of
// 3 and edges of 2: 140 + 6 + 4 + 2 = 152 px.
Size Entry::measure() {
    FontMetrics fm = font_metrics(font_handle(font_, dpi()));
    int chars = width_chars() ? width_chars() : 20;
    DWORD margins = hwnd() ? static_cast<DWORD>(SendMessageW(hwnd(), EM_GETMARGINS, 0, 0)) : 0;
    int edge = system_metric(SM_CXEDGE, dpi());
    int w = chars * fm.char_width + LOWORD(margins) + HIWORD(margins) + 2 * edge + scale(2);
    int h = fm.line_height + 2 * system_metric(SM_CYEDGE, dpi()) + scale(4);
    return {w, h};
}

bool Entry::on_reflected(Message& m) {
    switch (m.id) {
    case WM_COMMAND:
        if (HIWORD(m.wp) == EN_CHANGE) {
            if (!setting_) fire(on_change);
            m.result = 0;
            return true;
        }
        return false;
    case WM_CTLCOLOREDIT:
    // An edit control that is disabled or read-only asks for its colours with this message instead
    // of WM_CTLCOLOREDIT.
    case WM_CTLCOLORSTATIC: {
        // Leaves the colours to the system when there is nothing special to draw. Past this line
        // either hint_ is set or fg_ has a value, which the *fg_ below depends on.
        if (!hint_ && (!fg_ || high_contrast())) return false;
        HDC dc = reinterpret_cast<HDC>(m.wp);
        // Setting a text colour means supplying the background too, so the system's choice is
        // repeated: window colour when editable, button face when disabled or read-only.
        bool enabled = IsWindowEnabled(hwnd()) && !(GetWindowLongW(hwnd(), GWL_STYLE) & ES_READONLY);
        int bg = enabled ? COLOR_WINDOW : COLOR_BTNFACE;
        SetTextColor(dc, hint_ ? GetSysColor(COLOR_GRAYTEXT) : to_colorref(*fg_));
        SetBkColor(dc, GetSysColor(bg));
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

// The length comes without the terminator, hence the extra element, cut off again at the end:
// "abc" gives 3, a buffer of 4 and a result of 3. A failed query returns CB_ERR, which is
// negative, and ends as an empty string.
std::wstring item_text(HWND combo, int index) {
    const int len = static_cast<int>(SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0));
    std::wstring s(static_cast<std::size_t>(std::max(len, 0)) + 1, L'\0');
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.data()));
    s.resize(static_cast<std::size_t>(std::max(len, 0)));
    return s;
}

}  // namespace

void Combobox::set_items(const std::vector<std::string>& items) {
    if (!hwnd()) return;
    // CB_RESETCONTENT empties the edit part along with the list, so the typed text is saved here
    // and put back at the end. on_change is not fired, as the text ends up the same.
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
    // Fired by hand, because a combo box sends CBN_EDITCHANGE for the user's edits and not for a
    // text set by code.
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
        // Once the window exists its real height replaces the estimate, as a combo box sets its
        // closed height itself; the window rectangle doesn't include the list.
        if (GetWindowRect(hwnd(), &r) && r.bottom - r.top > 0 && GetComboBoxInfo(hwnd(), &info)) h = r.bottom - r.top;
    }
    return {w, h};
}

// The window's height includes the dropped-down list.
Rect Combobox::window_rect(const Rect& r) {
    if (r.w <= 0 || r.h <= 0) return r;
    list_dpi_ = dpi();
    return {r.x, r.y, r.w, r.h + scale(kDropDownList)};
}

void Combobox::placed(const Rect& r) {
    // Laid out again in the same place after a DPI change: only the list's
    // height is new.
    if (hwnd() && r.w > 0 && r.h > 0 && list_dpi_ != dpi()) {
        list_dpi_ = dpi();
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
        // A negative index means no selection. The picked text is put in before on_change runs, so
        // a handler calling text() reads the new value.
        if (i >= 0) SetWindowTextW(hwnd(), item_text(hwnd(), i).c_str());
        fire(on_change);
        return true;
    }
    case CBN_SETFOCUS:
        // Stands in for the window's own focus events, which the constructor turned off for this
        // control.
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

// ---- Button, ToggleButton --------------------------------------------------

Button::Button(Container& parent, const std::string& caption) : Button(parent, caption, false) {}

Button::Button(Container& parent, const std::string& caption, bool toggle) : Widget(&parent) {
    // BS_CHECKBOX, unlike BS_AUTOCHECKBOX, doesn't change its state when clicked, so a toggle
    // stays as it is until set_pressed is called. BS_PUSHLIKE draws the checked state as a sunken
    // button.
    DWORD style = WS_TABSTOP | (toggle ? (BS_CHECKBOX | BS_PUSHLIKE) : BS_PUSHBUTTON);
    Impl::create(*this, WC_BUTTONW, style, 0, to_wide(caption));
}

std::string Button::text() const { return to_utf8(window_text(hwnd())); }

void Button::set_text(const std::string& caption) {
    if (!hwnd()) return;
    SetWindowTextW(hwnd(), to_wide(caption).c_str());
    invalidate_layout();
}

// A set width in characters replaces the caption's width and the 75 px minimum. At 96 DPI, 10
// characters of 7 px give 82 px, while a 40 px caption gives max(56, 75) = 75 px.
Size Button::measure() {
    HFONT f = font_handle(font_, dpi());
    FontMetrics fm = font_metrics(f);
    int w;
    if (width_chars()) {
        w = width_chars() * fm.char_width + scale(12);
    } else {
        SIZE ext = text_extent(f, window_text(hwnd()));
        w = std::max<int>(ext.cx + scale(16), scale(75));
    }
    int h = std::max(fm.line_height + scale(8), scale(23));
    return {w, h};
}

bool Button::on_reflected(Message& m) {
    if (m.id == WM_COMMAND && HIWORD(m.wp) == BN_CLICKED) {
        fire(on_click);
        m.result = 0;
        return true;
    }
    return false;
}

// ---- SymbolButton ----------------------------------------------------------

SymbolButton::SymbolButton(Container& parent, const std::string& name, const std::string& symbol)
    : Button(parent, name), symbol_(to_wide(symbol)) {
    // The button types are numbers in one field and not separate flags, so the old type is cleared
    // before the new one goes in. The window text stays the name; the symbol is drawn in
    // on_reflected.
    SetWindowLongPtrW(hwnd(), GWL_STYLE,
                      (GetWindowLongPtrW(hwnd(), GWL_STYLE) & ~static_cast<LONG_PTR>(BS_TYPEMASK)) | BS_OWNERDRAW);
}

Size SymbolButton::measure() {
    HFONT f = font_handle(font_, dpi());
    FontMetrics fm = font_metrics(f);
    // The symbol is measured, not the name, and there is no 75 px minimum: a 7 px symbol gives a
    // button 19 px wide at 96 DPI.
    const int w = width_chars() ? width_chars() * fm.char_width : static_cast<int>(text_extent(f, symbol_).cx);
    return {w + scale(12), std::max(fm.line_height + scale(8), scale(23))};
}

bool SymbolButton::on_reflected(Message& m) {
    if (m.id != WM_DRAWITEM) return Button::on_reflected(m);
    const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(m.lp);
    // A copy, since the symbol's rectangle shifts by a pixel when pressed; the focus frame below
    // starts again from rcItem and stays put.
    RECT rc = di->rcItem;
    const bool pushed = di->itemState & ODS_SELECTED;
    UINT state = DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0);
    DrawFrameControl(di->hDC, &rc, DFC_BUTTON, state);
    SetBkMode(di->hDC, TRANSPARENT);
    SetTextColor(di->hDC, GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ old = SelectObject(di->hDC, font_handle(font_, dpi()));
    if (pushed) OffsetRect(&rc, 1, 1);
    DrawTextW(di->hDC, symbol_.c_str(), static_cast<int>(symbol_.size()), &rc,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The DC belongs to the control and goes back with the font it came with.
    SelectObject(di->hDC, old);
    // ODS_NOFOCUSRECT is set while Windows hides the keyboard cues, so the frame is then left out
    // although the button has the focus.
    if ((di->itemState & ODS_FOCUS) && !(di->itemState & ODS_NOFOCUSRECT)) {
        RECT focus = di->rcItem;
        InflateRect(&focus, -scale(4), -scale(4));
        DrawFocusRect(di->hDC, &focus);
    }
    m.result = TRUE;
    return true;
}

// ---- ToggleButton ----------------------------------------------------------

ToggleButton::ToggleButton(Container& parent, const std::string& caption) : Button(parent, caption, true) {}

namespace {

void set_tab_stop(HWND h, bool on) {
    if (!h) return;
    const LONG_PTR style = GetWindowLongPtrW(h, GWL_STYLE);
    SetWindowLongPtrW(h, GWL_STYLE, on ? style | WS_TABSTOP : style & ~static_cast<LONG_PTR>(WS_TABSTOP));
}

}  // namespace

// Leaves exactly one tab stop: the second button if it alone is pressed, otherwise the first, also
// when both or neither are pressed. Each holds a plain pointer to the other, so both must exist
// for as long as either is used.
void ToggleButton::make_pair(ToggleButton& first, ToggleButton& second) {
    first.other_ = &second;
    second.other_ = &first;
    set_tab_stop(second.hwnd(), second.pressed() && !first.pressed());
    set_tab_stop(first.hwnd(), !(second.pressed() && !first.pressed()));
}

void ToggleButton::set_pressed(bool pressed) {
    if (!hwnd()) return;
    SendMessageW(hwnd(), BM_SETCHECK, pressed ? BST_CHECKED : BST_UNCHECKED, 0);
    // Of a pair, Tab lands on the pressed one, as on a radio group.
    if (other_ && other_->hwnd()) {
        // The tab stop stays here unless this button is released while the other is pressed.
        // Moving the choice from A to B works in either order: press B, then release A, or release
        // A, then press B, both end with the stop on B. The other button's look is not changed;
        // the caller sets it.
        const bool self = pressed || !other_->pressed();
        set_tab_stop(hwnd(), self);
        set_tab_stop(other_->hwnd(), !self);
    }
}

bool ToggleButton::on_message(Message& m) {
    if (!other_) return false;
    switch (m.id) {
    case WM_GETDLGCODE:
        // Asks for the arrow keys, which dialog navigation would otherwise use itself.
        m.result = Impl::call_default(m) | DLGC_WANTARROWS;
        return true;
    case WM_KEYDOWN:
        if (m.wp != VK_LEFT && m.wp != VK_RIGHT && m.wp != VK_UP && m.wp != VK_DOWN) return false;
        // With two buttons any arrow leads to the other one. Just the focus moves; the pressed
        // state stays until a click or Space runs on_click.
        other_->set_focus();
        m.result = 0;
        return true;
    default:
        return false;
    }
}

bool ToggleButton::pressed() const {
    return hwnd() && SendMessageW(hwnd(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// An automatic check box flips its mark before it sends BN_CLICKED, so checked() called from
// on_click gives the new state.
CheckBox::CheckBox(Container& parent, const std::string& caption) : Button(parent, caption, false) {
    // The push button made by Button becomes a check box; the control reads
    // its style on every paint and click.
    SetWindowLongPtrW(hwnd(), GWL_STYLE, (GetWindowLongPtrW(hwnd(), GWL_STYLE) & ~static_cast<LONG_PTR>(BS_TYPEMASK)) | BS_AUTOCHECKBOX);
}

void CheckBox::set_checked(bool checked) {
    // BM_SETCHECK sends no BN_CLICKED, so setting the mark from code doesn't run on_click.
    if (hwnd()) SendMessageW(hwnd(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool CheckBox::checked() const { return hwnd() && SendMessageW(hwnd(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

Size CheckBox::measure() {
    HFONT f = font_handle(font_, dpi());
    FontMetrics fm = font_metrics(f);
    SIZE ext = text_extent(f, window_text(hwnd()));
    return {ext.cx + scale(24), std::max(fm.line_height + scale(2), scale(17))};
}

// ---- Slider --------------------------------------------------------------

Slider::Slider(Container& parent, double min, double max) : Widget(&parent) {
    Impl::create(*this, TRACKBAR_CLASSW, TBS_HORZ | TBS_NOTICKS, 0);
    SendMessageW(hwnd(), TBM_SETRANGEMIN, FALSE, 0);
    SendMessageW(hwnd(), TBM_SETRANGEMAX, FALSE, steps);
    // An arrow key moves by 1% of the range, Page Up or Page Down by 10%.
    SendMessageW(hwnd(), TBM_SETLINESIZE, 0, steps / 100);
    SendMessageW(hwnd(), TBM_SETPAGESIZE, 0, steps / 10);
    // Last, because it places the thumb: a trackbar limits a position to the step range it has at
    // that time.
    set_range(min, max);
}

// Maps a value to 0..steps, rounded to the nearest: in the range 0 to 50, 12.5 is a quarter and
// gives 2500. The negated comparison also catches a NaN limit, and an empty range gives step 0
// instead of a division by zero.
int Slider::to_step(double v) const {
    if (!(max_ > min_) || !std::isfinite(v)) return 0;
    double f = (v - min_) / (max_ - min_);
    return static_cast<int>(std::lround(std::clamp(f, 0.0, 1.0) * steps));
}

void Slider::set_range(double min, double max) {
    min_ = min;
    // Reversed limits collapse to min, which keeps min_ <= max_ as std::clamp requires. The old
    // value is then fitted to the new range: 80 becomes 50 in a range of 0 to 50.
    max_ = max < min ? min : max;
    set_position(value_);
}

void Slider::set_position(double value) {
    // std::clamp would let a NaN through, as its comparisons with it are false.
    if (std::isnan(value)) value = min_;
    value_ = std::clamp(value, min_, max_);
    // value_ keeps the exact number and the thumb gets the nearest step. TBM_SETPOS sends no
    // WM_HSCROLL, so on_user_change stays silent.
    if (hwnd()) SendMessageW(hwnd(), TBM_SETPOS, TRUE, to_step(value_));
}

bool Slider::on_reflected(Message& m) {
    if (m.id != WM_HSCROLL) return false;
    m.result = 0;
    if (LOWORD(m.wp) == TB_ENDTRACK) return true;  // the end of a move, no movement itself
    // Asked from the control, because the message carries a position just for the thumb-drag
    // codes.
    int pos = static_cast<int>(SendMessageW(hwnd(), TBM_GETPOS, 0, 0));
    // The thumb is still on the value's own step. Returning here avoids repeated calls and keeps
    // the exact value: 0.33333 in a range of 0 to 1 is not rounded to step 3333's 0.3333.
    if (pos == to_step(value_)) return true;
    // The last step gives max_ itself, free of rounding error. Elsewhere step 2500 in a range of 0
    // to 50 gives 12.5.
    value_ = pos >= steps ? max_ : min_ + (max_ - min_) * pos / steps;
    fire(on_user_change, value_);
    return true;
}

Size Slider::measure() { return {scale(100), scale(26)}; }

}  // namespace platform
