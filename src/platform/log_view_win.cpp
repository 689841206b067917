/*
 * Shows a growing, read-only log in a scrolling window. Text is kept as lines, each line is split
 * into pieces, and a piece is wrapped into rows only when something asks for them; the wraps are
 * then cached by piece index. append adds text and invalidates just the part of the view that
 * changed, while on_message turns input into moves of the top row or of the selection and paints
 * from the same state. A change of width or font has to drop the cached wraps before rows are
 * counted again. The line list is expected to hold at least one line, since the last one is read
 * without a check.
 */
#include "platform/log_view.h"

#include <windowsx.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/log_view_state.h"
#include "platform/text.h"

namespace platform {
namespace {

using namespace log_view_detail;

// Ids start at 1 because TrackPopupMenu returns 0 when the menu is dismissed.
constexpr UINT_PTR menu_copy = 1, menu_select_all = 2;
constexpr UINT_PTR scrollbar_timer = 1;
constexpr UINT scrollbar_delay_ms = 100;

}  // namespace

// The state is built before the window because on_message dereferences it for whatever message
// arrives. dpi_changed then fills in the font, the line height and the margin.
LogView::LogView(Container& parent) : Widget(&parent), s_(std::make_unique<State>()) {
    Impl::create(*this, Impl::own_class(), WS_TABSTOP | WS_VSCROLL, WS_EX_CLIENTEDGE);
    dpi_changed();
}

// Defined here, where State is a complete type, because unique_ptr needs that to delete it.
LogView::~LogView() = default;

// Recomputes everything that depends on the font or the scale. Order matters: the margin goes into
// the wrap width, and clamp_top comes last, once the wraps are dropped and the new sizes are in
// place.
void LogView::dpi_changed() {
    State& s = *s_;
    s.font = font_handle(font_, dpi());
    if (s.measure_dc) SelectObject(s.measure_dc.get(), s.font);
    // At least 1, because painting and append step down the view by this height.
    s.line_height = std::max(1, font_metrics(s.font).line_height);
    s.margin = scale(3);
    s.wraps.clear();
    if (hwnd()) {
        RECT rc{};
        GetClientRect(hwnd(), &rc);
        s.client_h = rc.bottom;
        s.wrap_width = std::max(0, static_cast<int>(rc.right) - 2 * s.margin);
        s.clamp_top();
        InvalidateRect(hwnd(), nullptr, TRUE);
    }
}

// Adds text to the last line and starts a new line at each CR, LF or CR LF. A view that showed the
// end keeps showing it; otherwise the top row stays where it was. Without a window only the
// content and the top row are updated.
void LogView::append(std::string_view text) {
    State& s = *s_;
    // Asked before the text goes in: afterwards the end has moved and the answer would be about
    // the new end.
    const bool follow = s.end_in_view();
    const Row old_top = s.top;
    const std::wstring add = to_wide(text);
    // The pieces of the last line change from its last piece on.
    const std::size_t changed_from = s.piece_count - 1;
    for (std::size_t i = 0; i < add.size(); ++i) {
        const wchar_t c = add[i];
        if (c == L'\r' || c == L'\n') {
            // CR LF counts as one break: "ab\r\ncd" leaves "ab" on the last line and starts one
            // new line with "cd".
            if (c == L'\r' && i + 1 < add.size() && add[i + 1] == L'\n') ++i;
            // The finished line's piece count must be settled first, since the total becomes the
            // index of the new line's first piece. The empty new line then counts as one piece.
            s.piece_count = s.first_piece.back() + pieces_of(s.lines.back().size());
            s.lines.emplace_back();
            s.first_piece.push_back(s.piece_count);
            s.piece_count += 1;
            continue;
        }
        // Takes everything up to the next break in one go. With no break left find_first_of gives
        // npos, which min cuts to the end of the text.
        const std::size_t run = std::min(add.find_first_of(L"\r\n", i), add.size()) - i;
        s.lines.back().append(add, i, run);
        // One less than the run, because the loop adds the last step itself.
        i += run - 1;
    }
    s.piece_count = s.first_piece.back() + pieces_of(s.lines.back().size());
    // Wraps are cached by piece index, so the piece that grew must be forgotten. With 5 pieces
    // before and 7 after, pieces 4, 5 and 6 are dropped.
    for (std::size_t p = changed_from; p < s.piece_count; ++p) s.wraps.erase(p);
    if (follow) s.top = s.bottom_top();
    if (!hwnd()) return;
    // The bar counts pieces, not wrapped rows, so its range is known without wrapping the whole
    // log. Values are capped at INT_MAX, as SCROLLINFO holds ints.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    si.nMax = static_cast<int>(std::min<std::size_t>(s.piece_count - 1, INT_MAX));
    si.nPage = static_cast<UINT>(std::min<std::size_t>(static_cast<std::size_t>(s.visible_rows()), s.piece_count));
    si.nPos = static_cast<int>(std::min<std::size_t>(s.top.piece, INT_MAX));
    // Drawing the scroll bar costs more than the rest of an append: a burst
    // of lines draws it once, at most every scrollbar_delay_ms.
    SetScrollInfo(hwnd(), SB_VERT, &si, FALSE);
    // The timer is not restarted while one is pending. Restarting it on each append would let a
    // steady stream of lines postpone the redraw again and again.
    if (!s.scrollbar_pending) {
        s.scrollbar_pending = true;
        SetTimer(hwnd(), scrollbar_timer, scrollbar_delay_ms, nullptr);
    }

    // Drawn again only where what the view shows changed: all of it when it
    // followed the end, from the first changed row down otherwise, nothing
    // when the new text is below the view.
    if (s.top != old_top || changed_from < s.top.piece) {
        InvalidateRect(hwnd(), nullptr, FALSE);
        return;
    }
    // Steps from the top row to the first changed piece, adding up the height. With rows 16 px
    // high and three unchanged rows above it, y ends at 48.
    int y = 0;
    Row r = s.top;
    for (int i = 0; i <= s.visible_rows() && r.piece < changed_from; ++i, y += s.line_height)
        if (!s.next(r)) break;
    // False when the walk ran out of view first: the change lies below and nothing needs drawing.
    if (r.piece >= changed_from) {
        // The far corner is simply beyond the window; the system clips the rectangle to the client
        // area.
        RECT below{0, y, 1 << 15, 1 << 15};
        InvalidateRect(hwnd(), &below, FALSE);
    }
}

// Joins lines with a single LF and adds none after the last. WM_GETTEXT gives the same content
// with CR LF.
std::string LogView::text() const {
    std::wstring all;
    for (std::size_t i = 0; i < s_->lines.size(); ++i) {
        if (i) all += L'\n';
        all += s_->lines[i];
    }
    return to_utf8(all);
}

std::string LogView::selected_text() const { return to_utf8(s_->range_text(s_->anchor, s_->caret, L"\n")); }

// The anchor is the fixed end and the caret the moving one. They may come in either order, since
// painting sorts them itself.
void LogView::select(std::size_t begin, std::size_t end) {
    s_->anchor = s_->place_of(begin);
    s_->caret = s_->place_of(end);
    if (hwnd()) InvalidateRect(hwnd(), nullptr, FALSE);
}

bool LogView::end_in_view() const { return s_->end_in_view(); }

std::size_t LogView::first_visible_line() const { return s_->line_of_piece(s_->top.piece); }

// Adds up the rows of each piece of the line: two pieces wrapped into 3 and 1 rows give 4. This
// wraps pieces not yet in the cache. A line past the end has 0 rows.
std::size_t LogView::rows_of_line(std::size_t line) const {
    State& s = *s_;
    if (line >= s.lines.size()) return 0;
    std::size_t rows = 0;
    for (std::size_t k = 0; k < pieces_of(s.lines[line].size()); ++k) rows += s.rows_of(s.first_piece[line] + k).size();
    return rows;
}

// Room for the requested characters and lines, or 80 by 24 when none are set, plus both text
// margins, the scroll bar and the sunken edge. The margin must match the one in dpi_changed, or
// fewer characters fit on a row than asked for.
Size LogView::measure() {
    FontMetrics fm = font_metrics(font_handle(font_, dpi()));
    int chars = width_chars() ? width_chars() : 80;
    int lines = height_lines() ? height_lines() : 24;
    int w = chars * fm.char_width + 2 * scale(3) + system_metric(SM_CXVSCROLL, dpi()) +
            2 * system_metric(SM_CXEDGE, dpi()) + scale(2);
    int h = lines * fm.line_height + 2 * system_metric(SM_CYEDGE, dpi()) + scale(2);
    return {w, h};
}

// Returns true when the message is dealt with and m.result holds the answer. Some cases, such as
// WM_SIZE and the focus messages, do their work and still return false.
bool LogView::on_message(Message& m) {
    State& s = *s_;
    HWND h = m.hwnd;
    // Common end of every scroll: callers may set the top row beyond the last valid one, so it is
    // clamped before the bar and the repaint use it.
    auto changed = [&] {
        s.clamp_top();
        SetScrollPos(h, SB_VERT, static_cast<int>(std::min<std::size_t>(s.top.piece, INT_MAX)), TRUE);
        InvalidateRect(h, nullptr, FALSE);
    };
    // An empty selection leaves the clipboard as it was. Lines are joined with CR LF, the form
    // CF_UNICODETEXT expects.
    auto copy = [&] {
        const std::wstring t = s.range_text(s.anchor, s.caret, L"\r\n");
        if (t.empty() || !OpenClipboard(h)) return;
        EmptyClipboard();
        // The size includes the terminating null: two characters take three wchar_t, 6 bytes.
        if (HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, (t.size() + 1) * sizeof(wchar_t))) {
            if (void* p = GlobalLock(g)) {
                std::copy(t.c_str(), t.c_str() + t.size() + 1, static_cast<wchar_t*>(p));
                GlobalUnlock(g);
                // On success the system owns the memory and it must not be freed here; on failure
                // it is still ours.
                if (!SetClipboardData(CF_UNICODETEXT, g)) GlobalFree(g);
            } else {
                GlobalFree(g);
            }
        }
        CloseClipboard();
    };
    auto select_all = [&] {
        s.anchor = {};
        s.caret = {s.lines.size() - 1, s.lines.back().size()};
        InvalidateRect(h, nullptr, FALSE);
    };

    switch (m.id) {
    // Claims the erase is done, because WM_PAINT fills the background itself and a separate erase
    // would flicker.
    case WM_ERASEBKGND:
        m.result = 1;
        return true;
    case WM_SIZE: {
        const int width = std::max(0, static_cast<int>(LOWORD(m.lp)) - 2 * s.margin);
        // Read while the old width and height still apply; after them the end may no longer be in
        // view.
        const bool follow = s.end_in_view();
        // A change of height alone keeps the wraps, as rows depend only on the width.
        if (width != s.wrap_width) s.wraps.clear();
        s.wrap_width = width;
        s.client_h = HIWORD(m.lp);
        if (follow) s.top = s.bottom_top();
        SCROLLINFO si{sizeof si, SIF_PAGE, 0, 0, 0, 0, 0};
        si.nPage = static_cast<UINT>(std::min<std::size_t>(static_cast<std::size_t>(s.visible_rows()), s.piece_count));
        SetScrollInfo(h, SB_VERT, &si, FALSE);
        changed();
        return false;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC win_dc = BeginPaint(h, &ps);
        RECT rc{};
        GetClientRect(h, &rc);
        // Drawn off screen and put on it in one copy.
        if (!s.back_dc) s.back_dc.reset(CreateCompatibleDC(win_dc));
        // The bitmap is kept between paints and replaced only when the client area outgrows it in
        // either direction.
        if (!s.back_bitmap || s.back_size.cx < rc.right || s.back_size.cy < rc.bottom) {
            s.back_size = {std::max(1L, rc.right), std::max(1L, rc.bottom)};
            unique_hbitmap bigger(CreateCompatibleBitmap(win_dc, s.back_size.cx, s.back_size.cy));
            // The new bitmap is selected before the move below frees the old one, since GDI does
            // not delete a bitmap that is still selected into a DC.
            SelectObject(s.back_dc.get(), bigger.get());
            s.back_bitmap = std::move(bigger);
        }
        HDC dc = s.back_dc.get();
        FillRect(dc, &ps.rcPaint, GetSysColorBrush(COLOR_WINDOW));
        HGDIOBJ old = SelectObject(dc, s.font);
        SetBkMode(dc, OPAQUE);
        const bool focused = GetFocus() == h;
        const COLORREF sel_bk = GetSysColor(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
        const COLORREF sel_fg = GetSysColor(focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
        // The selection may have been dragged backwards, so its ends are put in order here.
        const Place lo = std::min(s.anchor, s.caret), hi = std::max(s.anchor, s.caret);
        Row r = s.top;
        for (int y = 0; y < rc.bottom && y < ps.rcPaint.bottom; y += s.line_height) {
            // Only the rows that need it: drawing a row costs more than stepping over it.
            if (y + s.line_height <= ps.rcPaint.top) {
                if (!s.next(r)) break;
                continue;
            }
            const std::vector<std::uint16_t>& rows = s.rows_of(r.piece);
            const std::wstring_view t = s.piece_text(r.piece);
            const std::size_t line = s.line_of_piece(r.piece);
            // Row offsets count from the start of the piece while selection columns count from the
            // start of the line; base converts between them.
            const std::size_t base = (r.piece - s.first_piece[line]) * P;
            const std::size_t begin = rows[r.row];
            const std::size_t end = r.row + 1 < rows.size() ? rows[r.row + 1] : t.size();
            // The selected part of this row, in row offsets.
            std::size_t a = end, b = end;
            const Place row_begin{line, base + begin}, row_end{line, base + end};
            // The row and the selection overlap. With base 0, a row of columns 10 to 20 and a
            // selection of 15 to 30 on that line give a = 15 and b = 20: 10 to 15 is drawn plain
            // and 15 to 20 selected.
            if (lo < row_end && hi > row_begin) {
                a = lo > row_begin ? lo.col - base : begin;
                b = hi < row_end ? hi.col - base : end;
            } else if (lo <= row_end && hi > row_end) {
                a = b = end;  // only the line break is selected
            }
            int x = s.margin;
            // Draws one stretch and moves x past it, so the three calls below must run from left
            // to right. An empty stretch costs nothing.
            auto draw = [&](std::size_t from, std::size_t to, bool selected) {
                if (to <= from) return;
                SetTextColor(dc, selected ? sel_fg : GetSysColor(COLOR_WINDOWTEXT));
                SetBkColor(dc, selected ? sel_bk : GetSysColor(COLOR_WINDOW));
                SIZE size{};
                GetTextExtentPoint32W(dc, t.data() + from, static_cast<int>(to - from), &size);
                ExtTextOutW(dc, x, y, 0, nullptr, t.data() + from, static_cast<UINT>(to - from), nullptr);
                x += size.cx;
            };
            draw(begin, a, false);
            draw(a, b, true);
            draw(b, end, false);
            // A selected line break shows as a small block after the row.
            if (lo <= row_end && hi > row_end && end == t.size() && base + end == s.lines[line].size()) {
                RECT block{x, y, x + s.line_height / 3, y + s.line_height};
                SetBkColor(dc, sel_bk);
                ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &block, nullptr, 0, nullptr);
            }
            if (!s.next(r)) break;
        }
        // The off-screen DC outlives this paint, so the font is not left selected in it.
        SelectObject(dc, old);
        if (focused) {
            // Where the keyboard is, as an edit control shows its caret.
            RECT fr{0, 0, rc.right, rc.bottom};
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            SetBkColor(dc, GetSysColor(COLOR_WINDOW));
            // DrawFocusRect inverts pixels, so a second pass over the same frame would wipe it
            // out. The fill above has cleared the part that is copied, which therefore gets the
            // frame once.
            DrawFocusRect(dc, &fr);
        }
        BitBlt(win_dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
               ps.rcPaint.bottom - ps.rcPaint.top, dc, ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
        EndPaint(h, &ps);
        m.result = 0;
        return true;
    }
    case WM_VSCROLL: {
        switch (LOWORD(m.wp)) {
        case SB_LINEUP: s.scroll_rows(-1); break;
        case SB_LINEDOWN: s.scroll_rows(1); break;
        // A page is one row less than the view, so that a row of context stays: 20 visible rows
        // scroll by 19. It is never less than 1.
        case SB_PAGEUP: s.scroll_rows(-std::max(1, s.visible_rows() - 1)); break;
        case SB_PAGEDOWN: s.scroll_rows(std::max(1, s.visible_rows() - 1)); break;
        case SB_TOP: s.top = {}; break;
        case SB_BOTTOM: s.top = s.bottom_top(); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            // The position in the message has only 16 bits and would wrap past piece 65535;
            // SIF_TRACKPOS gives all 32.
            SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
            GetScrollInfo(h, SB_VERT, &si);
            s.top = {static_cast<std::size_t>(std::max(0, si.nTrackPos)), 0};
            break;
        }
        default: break;
        }
        changed();
        m.result = 0;
        return true;
    }
    case WM_MOUSEWHEEL: {
        UINT per_notch = 3;
        SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &per_notch, 0);
        // Fine wheels send parts of a notch, so the rest is carried over: three deltas of 40 add
        // up to WHEEL_DELTA (120) and make one notch. Turning back subtracts from the same rest.
        s.wheel_rest += GET_WHEEL_DELTA_WPARAM(m.wp);
        const int notches = s.wheel_rest / WHEEL_DELTA;
        s.wheel_rest -= notches * WHEEL_DELTA;
        // A positive delta means the wheel turned away from the user, hence the minus signs. The
        // cast to long long keeps the product signed; int times UINT would turn a negative count
        // into a huge one.
        if (per_notch == WHEEL_PAGESCROLL) s.scroll_rows(-notches * std::max(1, s.visible_rows() - 1));
        else s.scroll_rows(-static_cast<long long>(notches) * per_notch);
        changed();
        m.result = 0;
        return true;
    }
    case WM_KEYDOWN: {
        const bool ctrl = GetKeyState(VK_CONTROL) < 0;
        // With Shift held the key is first offered to the selection; a key that extend refuses
        // goes on to the scrolling below.
        if (GetKeyState(VK_SHIFT) < 0 && s.extend(m.wp, ctrl)) {
            changed();
            m.result = 0;
            return true;
        }
        switch (m.wp) {
        case VK_UP: s.scroll_rows(-1); break;
        case VK_DOWN: s.scroll_rows(1); break;
        case VK_PRIOR: s.scroll_rows(-std::max(1, s.visible_rows() - 1)); break;
        case VK_NEXT: s.scroll_rows(std::max(1, s.visible_rows() - 1)); break;
        case VK_HOME: if (ctrl) s.top = {}; break;
        case VK_END: if (ctrl) s.top = s.bottom_top(); break;
        case 'A': if (ctrl) select_all(); break;
        case 'C':
        case VK_INSERT: if (ctrl) copy(); break;
        default: return false;
        }
        changed();
        m.result = 0;
        return true;
    }
    case WM_TIMER:
        if (m.wp != scrollbar_timer) return false;
        // Windows timers repeat, so this one is stopped after its first tick. Clearing the flag
        // lets the next append start it again.
        KillTimer(h, scrollbar_timer);
        s.scrollbar_pending = false;
        // RDW_FRAME redraws the scroll bar and takes effect only together with RDW_INVALIDATE.
        RedrawWindow(h, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
        m.result = 0;
        return true;
    case WM_COPY:
        copy();
        m.result = 0;
        return true;
    case WM_GETTEXTLENGTH: {
        // The whole content, as an edit control gives it (CR LF between lines).
        std::size_t n = 0;
        for (const std::wstring& l : s.lines) n += l.size() + 2;
        // The last line has no break after it, hence the 2 taken off: "ab" and "c" give 4 + 3 - 2
        // = 5.
        m.result = static_cast<LRESULT>(std::min<std::size_t>(n - 2, INT_MAX));
        return true;
    }
    case WM_GETTEXT: {
        auto* out = reinterpret_cast<wchar_t*>(m.lp);
        const std::size_t room = static_cast<std::size_t>(m.wp);
        if (!out || room == 0) {
            m.result = 0;
            return true;
        }
        const std::wstring all = s.range_text({}, s.end_place(), L"\r\n");
        // The buffer size counts the terminating null but the result does not: with room for 4,
        // three characters and the null are written and 3 is returned.
        const std::size_t n = std::min(all.size(), room - 1);
        std::copy(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n), out);
        out[n] = L'\0';
        m.result = static_cast<LRESULT>(n);
        return true;
    }
    case WM_SETTEXT:
        // Read-only: nothing replaces the log.
        m.result = FALSE;
        return true;
    case WM_GETDLGCODE:
        // Arrows and paging scroll the view; Tab leaves it.
        m.result = DLGC_WANTARROWS;
        return true;
    case WM_SETCURSOR:
        // Over the scroll bar the message is passed on, so the I-beam shows only over text.
        if (LOWORD(m.lp) == HTCLIENT) {
            SetCursor(LoadCursorW(nullptr, IDC_IBEAM));
            m.result = TRUE;
            return true;
        }
        return false;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus(h);
        SetCapture(h);
        s.selecting = true;
        const Place p = s.hit(GET_X_LPARAM(m.lp), GET_Y_LPARAM(m.lp));
        // With Shift the old anchor stays, so the click extends the selection.
        if (!(m.wp & MK_SHIFT)) s.anchor = p;
        s.caret = p;
        InvalidateRect(h, nullptr, FALSE);
        m.result = 0;
        return true;
    }
    case WM_MOUSEMOVE: {
        if (!s.selecting) return false;
        int y = GET_Y_LPARAM(m.lp);
        // Dragging past an edge scrolls that way.
        if (y < 0) {
            s.scroll_rows(-1);
            y = 0;
        } else if (y >= s.client_h) {
            s.scroll_rows(1);
            y = std::max(0, s.client_h - 1);
        }
        s.caret = s.hit(GET_X_LPARAM(m.lp), y);
        changed();
        m.result = 0;
        return true;
    }
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (s.selecting) {
            // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back into this function
            // at once. When capture is lost for another reason the drag ends here too.
            s.selecting = false;
            if (m.id == WM_LBUTTONUP) ReleaseCapture();
        }
        return false;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // The selection colours and the focus frame both depend on the focus.
        InvalidateRect(h, nullptr, FALSE);
        return false;
    case WM_CONTEXTMENU: {
        HMENU menu = CreatePopupMenu();
        if (!menu) return false;
        AppendMenuW(menu, s.anchor == s.caret ? MF_GRAYED : MF_ENABLED, menu_copy, L"复制");
        AppendMenuW(menu, MF_ENABLED, menu_select_all, L"全选");
        POINT pt{GET_X_LPARAM(m.lp), GET_Y_LPARAM(m.lp)};
        // The keyboard opens the menu with -1, -1 instead of a position; it then appears at the
        // top left of the text.
        if (pt.x == -1 && pt.y == -1) {
            pt = {s.margin, 0};
            ClientToScreen(h, &pt);
        }
        const UINT_PTR chosen = static_cast<UINT_PTR>(
            TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, pt.x, pt.y, 0, h, nullptr));
        DestroyMenu(menu);
        if (chosen == menu_copy) copy();
        if (chosen == menu_select_all) select_all();
        m.result = 0;
        return true;
    }
    default:
        return false;
    }
}

}  // namespace platform
