// Push buttons, the symbol button, the toggle pair and the check box.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>

#include "platform/text.h"
#include "platform/widget_impl.h"

namespace platform {
// ---- Button, ToggleButton --------------------------------------------------

Button::Button(Container& parent, const std::string& caption) : Button(parent, caption, Kind::push) {}

// The kind decides who changes the mark. BS_CHECKBOX leaves it alone on a click, so a toggle
// changes only through set_pressed(); BS_AUTOCHECKBOX flips it before the click is reported. With
// BS_OWNERDRAW Windows draws nothing itself and asks through WM_DRAWITEM.
Button::Button(Container& parent, const std::string& caption, Kind kind) : Widget(&parent) {
    DWORD style = WS_TABSTOP;
    switch (kind) {
    case Kind::push: style |= BS_PUSHBUTTON; break;
    case Kind::toggle: style |= BS_CHECKBOX | BS_PUSHLIKE; break;
    case Kind::check: style |= BS_AUTOCHECKBOX; break;
    case Kind::owner_drawn: style |= BS_OWNERDRAW; break;
    }
    Impl::create(*this, WC_BUTTONW, style, 0, to_wide(caption));
}

std::string Button::text() const { return to_utf8(window_text(hwnd())); }

void Button::set_text(const std::string& caption) {
    if (!hwnd()) return;
    SetWindowTextW(hwnd(), to_wide(caption).c_str());
    // The natural width can depend on the caption, so the layout has to be worked out again.
    invalidate_layout();
}

// A width set in characters wins over the caption and has no minimum. Otherwise the caption gets
// padding and a floor: at a scale of 1, a 40 pixel caption gives 56, raised to 75, while a 100
// pixel one gives 116.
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

// Windows sends a button's notifications to its parent; here they arrive back at the button. Only
// a click is consumed, and other notifications return false for further handling.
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
    : Button(parent, name, Kind::owner_drawn), symbol_(to_wide(symbol)) {}

// Measures the symbol, not the window text, which holds the name. There is no 75 unit minimum
// here, so a single symbol stays narrow.
Size SymbolButton::measure() {
    HFONT f = font_handle(font_, dpi());
    FontMetrics fm = font_metrics(f);
    const int w = width_chars() ? width_chars() * fm.char_width : static_cast<int>(text_extent(f, symbol_).cx);
    return {w + scale(12), std::max(fm.line_height + scale(8), scale(23))};
}

// Paints on WM_DRAWITEM and leaves the rest, clicks included, to Button.
bool SymbolButton::on_reflected(Message& m) {
    if (m.id != WM_DRAWITEM) return Button::on_reflected(m);
    const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(m.lp);
    RECT rc = di->rcItem;
    const bool pushed = di->itemState & ODS_SELECTED;
    UINT state = DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0);
    DrawFrameControl(di->hDC, &rc, DFC_BUTTON, state);
    SetBkMode(di->hDC, TRANSPARENT);
    SetTextColor(di->hDC, GetSysColor(COLOR_BTNTEXT));
    // The device context is only lent for this message, so the old font is selected back after the
    // text is drawn.
    HGDIOBJ old = SelectObject(di->hDC, font_handle(font_, dpi()));
    // Shifted after the frame is drawn, so only the symbol moves when the button is pushed. The
    // focus rectangle below starts again from the unshifted rcItem.
    if (pushed) OffsetRect(&rc, 1, 1);
    DrawTextW(di->hDC, symbol_.c_str(), static_cast<int>(symbol_.size()), &rc,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(di->hDC, old);
    // ODS_NOFOCUSRECT is set while Windows hides keyboard cues; the focus rectangle is then left
    // out.
    if ((di->itemState & ODS_FOCUS) && !(di->itemState & ODS_NOFOCUSRECT)) {
        RECT focus = di->rcItem;
        InflateRect(&focus, -scale(4), -scale(4));
        DrawFocusRect(di->hDC, &focus);
    }
    m.result = TRUE;
    return true;
}

// ---- ToggleButton ----------------------------------------------------------

ToggleButton::ToggleButton(Container& parent, const std::string& caption) : Button(parent, caption, Kind::toggle) {}

namespace {

void set_tab_stop(HWND h, bool on) {
    if (!h) return;
    const LONG_PTR style = GetWindowLongPtrW(h, GWL_STYLE);
    SetWindowLongPtrW(h, GWL_STYLE, on ? style | WS_TABSTOP : style & ~static_cast<LONG_PTR>(WS_TABSTOP));
}

}  // namespace

// Links the two without ownership and leaves exactly one tab stop. The second gets it only when it
// alone is pressed; with both or neither pressed it goes to the first, so Tab can always reach the
// pair.
void ToggleButton::make_pair(ToggleButton& first, ToggleButton& second) {
    first.other_ = &second;
    second.other_ = &first;
    set_tab_stop(second.hwnd(), second.pressed() && !first.pressed());
    set_tab_stop(first.hwnd(), !(second.pressed() && !first.pressed()));
}

// Sends no click, so on_click does not run. It does not release the other button either: the
// caller sets both.
void ToggleButton::set_pressed(bool pressed) {
    if (!hwnd()) return;
    SendMessageW(hwnd(), BM_SETCHECK, pressed ? BST_CHECKED : BST_UNCHECKED, 0);
    // Of a pair, Tab lands on the pressed one, as on a radio group.
    if (other_ && other_->hwnd()) {
        // Releasing this one while the other is pressed hands the tab stop over; if neither is
        // pressed, this one keeps it.
        const bool self = pressed || !other_->pressed();
        set_tab_stop(hwnd(), self);
        set_tab_stop(other_->hwnd(), !self);
    }
}

bool ToggleButton::on_message(Message& m) {
    if (!other_) return false;
    switch (m.id) {
    case WM_GETDLGCODE:
        // Without DLGC_WANTARROWS the dialog keyboard handling would take the arrow keys before
        // WM_KEYDOWN got here. The button's own answer is kept and the flag added to it.
        m.result = Impl::call_default(m) | DLGC_WANTARROWS;
        return true;
    case WM_KEYDOWN:
        if (m.wp != VK_LEFT && m.wp != VK_RIGHT && m.wp != VK_UP && m.wp != VK_DOWN) return false;
        // With two buttons, each arrow leads to the other one. Only the focus is moved here;
        // neither mark is set.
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

CheckBox::CheckBox(Container& parent, const std::string& caption) : Button(parent, caption, Kind::check) {}

void CheckBox::set_checked(bool checked) {
    if (hwnd()) SendMessageW(hwnd(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool CheckBox::checked() const { return hwnd() && SendMessageW(hwnd(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

// The added 24 units leave room beside the caption for the box; a 60 pixel caption gives 84 at a
// scale of 1.
Size CheckBox::measure() {
    HFONT f = font_handle(font_, dpi());
    FontMetrics fm = font_metrics(f);
    SIZE ext = text_extent(f, window_text(hwnd()));
    return {ext.cx + scale(24), std::max(fm.line_height + scale(2), scale(17))};
}

}  // namespace platform
