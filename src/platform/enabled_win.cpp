/*
 * Greys a control or wakes it, first moving the focus out of a control about to be disabled.
 */
#include "platform/enabled.h"

#include <windows.h>

#include "platform/widget_impl.h"

namespace platform {

void set_enabled(Widget& w, bool enabled) {
    HWND h = w.hwnd();
    if (!h || (IsWindowEnabled(h) != FALSE) == enabled) return;
    if (!enabled && is_descendant_or_self(h, GetFocus())) {
        HWND root = GetAncestor(h, GA_ROOT);
        HWND next = root ? GetNextDlgTabItem(root, h, FALSE) : nullptr;
        // The search returns h itself when there is no other tab stop; the top-level window then
        // takes the focus.
        SetFocus(next && next != h ? next : root);
    }
    EnableWindow(h, enabled ? TRUE : FALSE);
}

bool is_enabled(const Widget& w) { return w.hwnd() && IsWindowEnabled(w.hwnd()); }

}  // namespace platform
