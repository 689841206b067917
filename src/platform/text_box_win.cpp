// The read-only text box, the command entry and the drop-down list to pick from.
#include "platform/text_box.h"

#include <windows.h>

#include <commctrl.h>

#include <algorithm>

#include "platform/text.h"
#include "platform/widget_impl.h"

namespace platform {

// ---- TextBox ---------------------------------------------------------------

TextBox::TextBox(Container& parent) : Widget(&parent) {
    // With neither WS_HSCROLL nor ES_AUTOHSCROLL the control wraps long lines at its width, so the
    // scroll positions used below count displayed lines, not CR LF lines.
    Impl::create(*this, L"EDIT", WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_LEFT,
                 WS_EX_CLIENTEDGE);
    // No limit: a transcript of thousands of lines.
    SendMessageW(hwnd(), EM_SETLIMITTEXT, 0, 0);
}

std::string TextBox::text() const { return to_utf8(window_text(hwnd())); }

// Answers true as well when there is no window, no scroll range or no page size: with nothing to
// scroll, the next set_text follows the end.
bool TextBox::end_in_view() const {
    if (!hwnd()) return true;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    if (!GetScrollInfo(hwnd(), SB_VERT, &si) || si.nMax <= 0 || si.nPage == 0) return true;
    // nMax is the last line's index, inclusive. With 100 lines and a page of 10, nMax is 99:
    // position 90 gives 100 > 99, at the end; position 89 gives 99, not at the end.
    return si.nPos + static_cast<int>(si.nPage) > si.nMax;
}

void TextBox::set_text(const std::string& text) {
    if (!hwnd()) return;
    const std::wstring t = to_wide(text);
    // The same text again leaves selection, scroll position and pixels untouched.
    if (t == window_text(hwnd())) return;
    // Scroll state and selection must be read before SetWindowTextW, which resets both.
    const bool follow = end_in_view();
    const auto first = static_cast<int>(SendMessageW(hwnd(), EM_GETFIRSTVISIBLELINE, 0, 0));
    DWORD sel_start = 0, sel_end = 0;
    SendMessageW(hwnd(), EM_GETSEL, reinterpret_cast<WPARAM>(&sel_start), reinterpret_cast<LPARAM>(&sel_end));
    // Painting is off until the view is back in place; otherwise the jump to the top would
    // flicker.
    SendMessageW(hwnd(), WM_SETREDRAW, FALSE, 0);
    SetWindowTextW(hwnd(), t.c_str());
    if (follow) {
        // EM_SETSEL counts UTF-16 units, so the length comes from the wide string, not from the
        // UTF-8 bytes.
        const auto end = static_cast<WPARAM>(t.size());
        SendMessageW(hwnd(), EM_SETSEL, end, static_cast<LPARAM>(end));
        SendMessageW(hwnd(), EM_SCROLLCARET, 0, 0);
    } else {
        // Restored by offset: the same characters stay selected only if the text before them is
        // unchanged.
        SendMessageW(hwnd(), EM_SETSEL, sel_start, static_cast<LPARAM>(sel_end));
        SendMessageW(hwnd(), EM_LINESCROLL, 0, first);
    }
    SendMessageW(hwnd(), WM_SETREDRAW, TRUE, 0);
    // What changed while redrawing was off has not been painted, so the whole control is marked
    // for it.
    InvalidateRect(hwnd(), nullptr, TRUE);
}

// The default answer's other flags stay, so the arrow keys still reach the text.
bool TextBox::on_message(Message& m) {
    if (m.id != WM_GETDLGCODE) return false;
    // A multi-line edit asks for every key; read-only, Tab and Enter belong
    // to the window (the next control, the default button).
    m.result = Impl::call_default(m) & ~static_cast<LRESULT>(DLGC_WANTALLKEYS | DLGC_WANTMESSAGE);
    return true;
}

Size TextBox::measure() {
    const FontMetrics fm = font_metrics(font_handle(font_, dpi()));
    const int chars = width_chars() ? width_chars() : 40;
    const int lines = height_lines() ? height_lines() : 6;
    const int edge = 2 * system_metric(SM_CXEDGE, dpi());
    return {chars * fm.char_width + system_metric(SM_CXVSCROLL, dpi()) + edge + scale(8),
            lines * fm.line_height + edge + scale(6)};
}

// ---- CommandEntry ----------------------------------------------------------

void CommandEntry::set_text_at_end(const std::string& text) {
    set_text(text);
    if (!hwnd()) return;
    // Read back from the control in UTF-16 units; text.size() would count UTF-8 bytes and
    // overshoot after non-ASCII characters.
    const auto end = static_cast<WPARAM>(GetWindowTextLengthW(hwnd()));
    SendMessageW(hwnd(), EM_SETSEL, end, static_cast<LPARAM>(end));
}

bool CommandEntry::on_message(Message& m) {
    switch (m.id) {
    case WM_GETDLGCODE: {
        // lp is null when the dialog code is asked for in general, not for one key.
        const auto* msg = reinterpret_cast<const MSG*>(m.lp);
        m.result = Impl::call_default(m);
        // Without this claim, dialog navigation would take Enter for the default button and the
        // WM_KEYDOWN case below would not see it.
        if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && on_enter) m.result |= DLGC_WANTMESSAGE;
        return true;
    }
    case WM_KEYDOWN:
        if (m.wp == VK_RETURN && on_enter) {
            fire(on_enter);
        } else if (m.wp == VK_UP && on_up) {
            fire(on_up);
        } else if (m.wp == VK_DOWN && on_down) {
            fire(on_down);
        } else {
            // A key without a handler keeps the edit control's own behaviour.
            return false;
        }
        m.result = 0;
        return true;
    case WM_CHAR:
        // The Enter that was handled above; a one-line edit would beep.
        if ((m.wp == L'\r' || m.wp == L'\n') && on_enter) {
            m.result = 0;
            return true;
        }
        return false;
    default:
        return false;
    }
}

// ---- ChoiceList ------------------------------------------------------------

namespace {
constexpr int kListHeight = 200;  // the dropped-down part, 96-DPI px
}

ChoiceList::ChoiceList(Container& parent) : Widget(&parent) {
    window_focus_events_ = false;  // CBN_SETFOCUS / CBN_KILLFOCUS
    Impl::create(*this, WC_COMBOBOXW, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0);
}

void ChoiceList::set_items(const std::vector<std::string>& items) {
    if (!hwnd()) return;
    // This clears the selection too: selected() is -1 until the next pick, and on_pick does not
    // run.
    SendMessageW(hwnd(), CB_RESETCONTENT, 0, 0);
    for (const auto& item : items)
        SendMessageW(hwnd(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(to_wide(item).c_str()));
    // Without a set width, measure() depends on the longest item.
    invalidate_layout();
}

int ChoiceList::selected() const {
    return hwnd() ? static_cast<int>(SendMessageW(hwnd(), CB_GETCURSEL, 0, 0)) : -1;
}

void ChoiceList::select(int index) {
    if (!hwnd()) return;
    SendMessageW(hwnd(), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so on_pick is run here. An index past the end clears
    // the selection, selected() gives -1 and nothing fires.
    if (index >= 0 && index == selected()) fire(on_pick, index);
}

Size ChoiceList::measure() {
    HFONT f = font_handle(font_, dpi());
    const FontMetrics fm = font_metrics(f);
    int text_w = (width_chars() ? width_chars() : 20) * fm.char_width;
    // Without a set width, 20 characters is the minimum and the widest item may enlarge it.
    if (!width_chars() && hwnd()) {
        const int n = static_cast<int>(SendMessageW(hwnd(), CB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            const int len = static_cast<int>(SendMessageW(hwnd(), CB_GETLBTEXTLEN, i, 0));
            // CB_GETLBTEXTLEN leaves out the terminating null that CB_GETLBTEXT writes, hence one
            // more unit, cut off again below. An error (-1) counts as length 0.
            std::wstring s(static_cast<std::size_t>(std::max(len, 0)) + 1, L'\0');
            SendMessageW(hwnd(), CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(s.data()));
            s.resize(static_cast<std::size_t>(std::max(len, 0)));
            text_w = std::max<int>(text_w, text_extent(f, s).cx);
        }
    }
    const int w = text_w + system_metric(SM_CXVSCROLL, dpi()) + 2 * system_metric(SM_CXEDGE, dpi()) + scale(10);
    int h = fm.line_height + scale(8);
    // A combo box's window rectangle is its closed box, whatever its list holds.
    RECT r;
    if (hwnd() && GetWindowRect(hwnd(), &r) && r.bottom - r.top > 0) h = r.bottom - r.top;
    return {w, h};
}

// A combo box is positioned with its list included in the height: at 96 DPI, a 24 px box is passed
// as 224. An empty rectangle stays empty.
Rect ChoiceList::window_rect(const Rect& r) {
    if (r.w <= 0 || r.h <= 0) return r;
    return {r.x, r.y, r.w, r.h + scale(kListHeight)};
}

bool ChoiceList::on_reflected(Message& m) {
    if (m.id != WM_COMMAND) return false;
    switch (HIWORD(m.wp)) {
    case CBN_SELCHANGE:
        if (selected() >= 0) fire(on_pick, selected());
        return true;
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
