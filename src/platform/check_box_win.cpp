#include "platform/check_box.h"

#include <algorithm>

#include "platform/widget_impl.h"

namespace platform {

CheckBox::CheckBox(Container& parent, const std::string& caption) : ToggleButton(parent, caption) {
    // The toggle's push-button look, turned into the plain check box that
    // marks itself when clicked.
    // BM_SETSTYLE changes only the button's type bits, so the push-like bit
    // goes by hand first.
    if (!hwnd()) return;
    const LONG_PTR style = GetWindowLongPtrW(hwnd(), GWL_STYLE) & ~static_cast<LONG_PTR>(BS_PUSHLIKE);
    SetWindowLongPtrW(hwnd(), GWL_STYLE, style);
    SendMessageW(hwnd(), BM_SETSTYLE, BS_AUTOCHECKBOX, TRUE);
}

Size CheckBox::measure() {
    HFONT f = font_handle(font_, dpi());
    const FontMetrics fm = font_metrics(f);
    const SIZE ext = text_extent(f, window_text(hwnd()));
    // The box, the gap after it and the caption.
    const int w = system_metric(SM_CXMENUCHECK, dpi()) + scale(6) + ext.cx;
    return {w, std::max(fm.line_height, system_metric(SM_CYMENUCHECK, dpi())) + scale(4)};
}

}  // namespace platform
