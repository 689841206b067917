#include "platform/log_view.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/handles.h"
#include "platform/text.h"
#include "platform/widget_impl.h"

#include <windowsx.h>

namespace platform {

namespace {

using unique_hbitmap = unique_any<HBITMAP, delete_gdi>;

constexpr std::size_t P = LogView::piece_length;
// Wrapped pieces kept; beyond this the cache starts again (each piece is
// cheap to wrap, and only the shown ones are).
constexpr std::size_t max_cached_pieces = 8192;
constexpr UINT_PTR menu_copy = 1, menu_select_all = 2;
constexpr UINT_PTR scrollbar_timer = 1;
constexpr UINT scrollbar_delay_ms = 100;

// A place in the content: a line and a UTF-16 offset in it.
struct Place {
    std::size_t line = 0;
    std::size_t col = 0;
    friend auto operator<=>(const Place&, const Place&) = default;
};

// A visual row: piece (global index) and row within the piece.
struct Row {
    std::size_t piece = 0;
    std::size_t row = 0;
    friend auto operator<=>(const Row&, const Row&) = default;
};

std::size_t pieces_of(std::size_t length) { return length == 0 ? 1 : (length + P - 1) / P; }

}  // namespace

struct LogView::State {
    std::vector<std::wstring> lines{std::wstring()};
    // first_piece[i]: global index of the first piece of line i.
    std::vector<std::size_t> first_piece{0};
    std::size_t piece_count = 1;

    Place anchor, caret;  // the selection is [min, max)
    bool selecting = false;
    bool scrollbar_pending = false;
    Row top;
    int wheel_rest = 0;

    unique_hdc measure_dc{CreateCompatibleDC(nullptr)};
    HFONT font = nullptr;  // from the process-wide font cache
    int line_height = 16;
    int wrap_width = 0;  // 0: not laid out yet, no wrapping
    int margin = 3;
    int client_h = 0;
    std::unordered_map<std::size_t, std::vector<std::uint16_t>> wraps;  // row starts in a piece

    // The off-screen copy of the view that painting draws into (the DC goes
    // first, and its bitmap with it).
    unique_hbitmap back_bitmap;
    unique_hdc back_dc;
    SIZE back_size{};

    std::size_t line_of_piece(std::size_t piece) const {
        return static_cast<std::size_t>(std::upper_bound(first_piece.begin(), first_piece.end(), piece) -
                                        first_piece.begin()) -
               1;
    }
    // The piece's text.
    std::wstring_view piece_text(std::size_t piece) const {
        const std::size_t line = line_of_piece(piece);
        const std::size_t begin = (piece - first_piece[line]) * P;
        return std::wstring_view(lines[line]).substr(begin, P);
    }

    const std::vector<std::uint16_t>& rows_of(std::size_t piece) {
        auto it = wraps.find(piece);
        if (it != wraps.end()) return it->second;
        if (wraps.size() >= max_cached_pieces) wraps.clear();
        std::vector<std::uint16_t> starts{0};
        const std::wstring_view t = piece_text(piece);
        if (wrap_width > 0 && measure_dc) {
            std::size_t s = 0;
            while (s < t.size()) {
                INT fit = 0;
                SIZE size{};
                // A character is at least a pixel wide: no more fit than that.
                const int n = static_cast<int>(std::min<std::size_t>(t.size() - s, static_cast<std::size_t>(wrap_width) + 1));
                GetTextExtentExPointW(measure_dc.get(), t.data() + s, n, wrap_width, &fit, nullptr, &size);
                if (s + static_cast<std::size_t>(fit) >= t.size()) break;
                std::size_t next = s + static_cast<std::size_t>(std::max(fit, 1));
                // At the last blank that fits, as an edit control wraps words.
                for (std::size_t k = s + static_cast<std::size_t>(fit); k > s; --k) {
                    if (t[k - 1] == L' ' && k < t.size()) {
                        next = k;
                        break;
                    }
                }
                s = next;
                starts.push_back(static_cast<std::uint16_t>(s));
            }
        }
        return wraps.emplace(piece, std::move(starts)).first->second;
    }

    Row last_row() {
        const std::size_t piece = piece_count - 1;
        return {piece, rows_of(piece).size() - 1};
    }
    bool next(Row& r) {
        if (r.row + 1 < rows_of(r.piece).size()) {
            ++r.row;
            return true;
        }
        if (r.piece + 1 >= piece_count) return false;
        r = {r.piece + 1, 0};
        return true;
    }
    bool prev(Row& r) {
        if (r.row > 0) {
            --r.row;
            return true;
        }
        if (r.piece == 0) return false;
        r.piece -= 1;
        r.row = rows_of(r.piece).size() - 1;
        return true;
    }

    int visible_rows() const { return std::max(1, client_h / std::max(1, line_height)); }

    // The top row with which the last row is at the bottom of the view.
    Row bottom_top() {
        Row r = last_row();
        for (int i = 1; i < visible_rows() && prev(r); ++i) {
        }
        return r;
    }
    bool end_in_view() {
        Row r = top;
        for (int i = 1; i < visible_rows(); ++i)
            if (!next(r)) return true;
        return r >= last_row();
    }
    void clamp_top() {
        if (top.piece >= piece_count) top = {piece_count - 1, 0};
        if (top.row >= rows_of(top.piece).size()) top.row = rows_of(top.piece).size() - 1;
        const Row limit = bottom_top();
        if (top > limit) top = limit;
    }
    void scroll_rows(long long n) {
        for (; n > 0 && next(top); --n) {
        }
        for (; n < 0 && prev(top); ++n) {
        }
        clamp_top();
    }

    // Text and selection in UTF-16 units of the whole content.
    std::size_t offset_of(Place p) const {
        std::size_t off = 0;
        for (std::size_t i = 0; i < p.line; ++i) off += lines[i].size() + 1;
        return off + p.col;
    }
    Place place_of(std::size_t off) const {
        Place p;
        for (; p.line + 1 < lines.size() && off > lines[p.line].size(); ++p.line) off -= lines[p.line].size() + 1;
        p.col = std::min(off, lines[p.line].size());
        return p;
    }
    std::wstring range_text(Place a, Place b, std::wstring_view line_break) const {
        if (b < a) std::swap(a, b);
        std::wstring out;
        for (std::size_t i = a.line; i <= b.line; ++i) {
            const std::wstring& l = lines[i];
            const std::size_t from = i == a.line ? a.col : 0;
            const std::size_t to = i == b.line ? b.col : l.size();
            out.append(l, from, to - from);
            if (i != b.line) out += line_break;
        }
        return out;
    }

    // The visual row that holds a place, and the place's offset in it.
    std::pair<Row, std::size_t> row_of(Place p) {
        const std::size_t len = lines[p.line].size();
        std::size_t k = std::min(p.col / P, pieces_of(len) - 1);
        // The end of a full piece is shown at the end of that piece's last row.
        if (k > 0 && p.col == k * P) --k;
        const std::size_t piece = first_piece[p.line] + k;
        const std::size_t off = p.col - k * P;
        const std::vector<std::uint16_t>& rows = rows_of(piece);
        std::size_t r = 0;
        while (r + 1 < rows.size() && rows[r + 1] <= off) ++r;
        return {Row{piece, r}, off - rows[r]};
    }
    // The place at an offset in a visual row (held to the row's end).
    Place place_in(Row r, std::size_t offset) {
        const std::vector<std::uint16_t>& rows = rows_of(r.piece);
        const std::size_t line = line_of_piece(r.piece);
        const std::size_t base = (r.piece - first_piece[line]) * P;
        const std::size_t begin = rows[r.row];
        const std::size_t end = r.row + 1 < rows.size() ? rows[r.row + 1] : piece_text(r.piece).size();
        return {line, base + std::min(begin + offset, end)};
    }
    Place row_end(Row r) { return place_in(r, static_cast<std::size_t>(-1) / 2); }
    Place end_place() const { return {lines.size() - 1, lines.back().size()}; }
    // Scrolls as little as needed for the caret's row to be in view.
    void caret_into_view() {
        const Row at = row_of(caret).first;
        if (at < top) {
            top = at;
        } else {
            Row last = top;
            for (int i = 1; i < visible_rows() && next(last);) ++i;
            if (at > last) {
                top = at;
                for (int i = 1; i < visible_rows() && prev(top); ++i) {
                }
            }
        }
        clamp_top();
    }
    // Shift and a movement key: the caret end of the selection moves as in
    // an edit control; the anchor stays.
    bool extend(WPARAM vk, bool ctrl) {
        auto [row, off] = row_of(caret);
        switch (vk) {
        case VK_LEFT:
            if (caret.col > 0) --caret.col;
            else if (caret.line > 0) caret = {caret.line - 1, lines[caret.line - 1].size()};
            break;
        case VK_RIGHT:
            if (caret.col < lines[caret.line].size()) ++caret.col;
            else if (caret.line + 1 < lines.size()) caret = {caret.line + 1, 0};
            break;
        case VK_UP:
        case VK_PRIOR: {
            int n = vk == VK_UP ? 1 : std::max(1, visible_rows() - 1);
            bool moved = false;
            while (n-- > 0 && prev(row)) moved = true;
            caret = moved ? place_in(row, off) : Place{};
            break;
        }
        case VK_DOWN:
        case VK_NEXT: {
            int n = vk == VK_DOWN ? 1 : std::max(1, visible_rows() - 1);
            bool moved = false;
            while (n-- > 0 && next(row)) moved = true;
            caret = moved ? place_in(row, off) : end_place();
            break;
        }
        case VK_HOME: caret = ctrl ? Place{} : place_in(row, 0); break;
        case VK_END: caret = ctrl ? end_place() : row_end(row); break;
        default: return false;
        }
        caret_into_view();
        return true;
    }

    // The place under a point of the client area.
    Place hit(int x, int y) {
        Row r = top;
        for (int i = y / std::max(1, line_height); i > 0 && y >= 0; --i)
            if (!next(r)) return {lines.size() - 1, lines.back().size()};
        const std::vector<std::uint16_t>& rows = rows_of(r.piece);
        const std::wstring_view t = piece_text(r.piece);
        const std::size_t begin = rows[r.row];
        const std::size_t end = r.row + 1 < rows.size() ? rows[r.row + 1] : t.size();
        std::size_t col = begin;
        const int px = x - margin;
        if (px > 0 && end > begin && measure_dc) {
            std::vector<INT> dx(end - begin);
            INT fit = 0;
            SIZE size{};
            GetTextExtentExPointW(measure_dc.get(), t.data() + begin, static_cast<int>(end - begin), INT_MAX, &fit,
                                  dx.data(), &size);
            int left = 0;
            for (std::size_t k = 0; k < dx.size(); ++k) {
                // Left of a character's middle is before it.
                const int mid = left + (dx[k] - left) / 2;
                if (px < mid) break;
                col = begin + k + 1;
                left = dx[k];
            }
        }
        const std::size_t line = line_of_piece(r.piece);
        return {line, (r.piece - first_piece[line]) * P + col};
    }
};

LogView::LogView(Container& parent) : Widget(&parent), s_(std::make_unique<State>()) {
    Impl::create(*this, Impl::own_class(), WS_TABSTOP | WS_VSCROLL, WS_EX_CLIENTEDGE);
    dpi_changed();
}

LogView::~LogView() = default;

void LogView::dpi_changed() {
    State& s = *s_;
    s.font = font_handle(font_, dpi());
    if (s.measure_dc) SelectObject(s.measure_dc.get(), s.font);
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

void LogView::append(std::string_view text) {
    State& s = *s_;
    const bool follow = s.end_in_view();
    const Row old_top = s.top;
    const std::wstring add = to_wide(text);
    // The pieces of the last line change from its last piece on.
    const std::size_t changed_from = s.piece_count - 1;
    for (std::size_t i = 0; i < add.size(); ++i) {
        const wchar_t c = add[i];
        if (c == L'\r' || c == L'\n') {
            if (c == L'\r' && i + 1 < add.size() && add[i + 1] == L'\n') ++i;
            s.piece_count = s.first_piece.back() + pieces_of(s.lines.back().size());
            s.lines.emplace_back();
            s.first_piece.push_back(s.piece_count);
            s.piece_count += 1;
            continue;
        }
        const std::size_t run = std::min(add.find_first_of(L"\r\n", i), add.size()) - i;
        s.lines.back().append(add, i, run);
        i += run - 1;
    }
    s.piece_count = s.first_piece.back() + pieces_of(s.lines.back().size());
    for (std::size_t p = changed_from; p < s.piece_count; ++p) s.wraps.erase(p);
    if (follow) s.top = s.bottom_top();
    if (!hwnd()) return;
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    si.nMax = static_cast<int>(std::min<std::size_t>(s.piece_count - 1, INT_MAX));
    si.nPage = static_cast<UINT>(std::min<std::size_t>(static_cast<std::size_t>(s.visible_rows()), s.piece_count));
    si.nPos = static_cast<int>(std::min<std::size_t>(s.top.piece, INT_MAX));
    // Drawing the scroll bar costs more than the rest of an append: a burst
    // of lines draws it once, at most every scrollbar_delay_ms.
    SetScrollInfo(hwnd(), SB_VERT, &si, FALSE);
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
    int y = 0;
    Row r = s.top;
    for (int i = 0; i <= s.visible_rows() && r.piece < changed_from; ++i, y += s.line_height)
        if (!s.next(r)) break;
    if (r.piece >= changed_from) {
        RECT below{0, y, 1 << 15, 1 << 15};
        InvalidateRect(hwnd(), &below, FALSE);
    }
}

std::string LogView::text() const {
    std::wstring all;
    for (std::size_t i = 0; i < s_->lines.size(); ++i) {
        if (i) all += L'\n';
        all += s_->lines[i];
    }
    return to_utf8(all);
}

std::string LogView::selected_text() const { return to_utf8(s_->range_text(s_->anchor, s_->caret, L"\n")); }

void LogView::select(std::size_t begin, std::size_t end) {
    s_->anchor = s_->place_of(begin);
    s_->caret = s_->place_of(end);
    if (hwnd()) InvalidateRect(hwnd(), nullptr, FALSE);
}

bool LogView::end_in_view() const { return s_->end_in_view(); }

void LogView::scroll_to_end() {
    s_->top = s_->bottom_top();
    if (hwnd()) {
        SetScrollPos(hwnd(), SB_VERT, static_cast<int>(std::min<std::size_t>(s_->top.piece, INT_MAX)), TRUE);
        InvalidateRect(hwnd(), nullptr, FALSE);
    }
}

std::size_t LogView::first_visible_line() const { return s_->line_of_piece(s_->top.piece); }

std::size_t LogView::rows_of_line(std::size_t line) const {
    State& s = *s_;
    if (line >= s.lines.size()) return 0;
    std::size_t rows = 0;
    for (std::size_t k = 0; k < pieces_of(s.lines[line].size()); ++k) rows += s.rows_of(s.first_piece[line] + k).size();
    return rows;
}

Size LogView::measure() {
    FontMetrics fm = font_metrics(font_handle(font_, dpi()));
    int chars = width_chars() ? width_chars() : 80;
    int lines = height_lines() ? height_lines() : 24;
    int w = chars * fm.char_width + 2 * scale(3) + system_metric(SM_CXVSCROLL, dpi()) +
            2 * system_metric(SM_CXEDGE, dpi()) + scale(2);
    int h = lines * fm.line_height + 2 * system_metric(SM_CYEDGE, dpi()) + scale(2);
    return {w, h};
}

bool LogView::on_message(Message& m) {
    State& s = *s_;
    HWND h = m.hwnd;
    auto changed = [&] {
        s.clamp_top();
        SetScrollPos(h, SB_VERT, static_cast<int>(std::min<std::size_t>(s.top.piece, INT_MAX)), TRUE);
        InvalidateRect(h, nullptr, FALSE);
    };
    auto copy = [&] {
        const std::wstring t = s.range_text(s.anchor, s.caret, L"\r\n");
        if (t.empty() || !OpenClipboard(h)) return;
        EmptyClipboard();
        if (HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, (t.size() + 1) * sizeof(wchar_t))) {
            if (void* p = GlobalLock(g)) {
                std::copy(t.c_str(), t.c_str() + t.size() + 1, static_cast<wchar_t*>(p));
                GlobalUnlock(g);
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
    case WM_ERASEBKGND:
        m.result = 1;
        return true;
    case WM_SIZE: {
        const int width = std::max(0, static_cast<int>(LOWORD(m.lp)) - 2 * s.margin);
        const bool follow = s.end_in_view();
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
        if (!s.back_bitmap || s.back_size.cx < rc.right || s.back_size.cy < rc.bottom) {
            s.back_size = {std::max(1L, rc.right), std::max(1L, rc.bottom)};
            unique_hbitmap bigger(CreateCompatibleBitmap(win_dc, s.back_size.cx, s.back_size.cy));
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
            const std::size_t base = (r.piece - s.first_piece[line]) * P;
            const std::size_t begin = rows[r.row];
            const std::size_t end = r.row + 1 < rows.size() ? rows[r.row + 1] : t.size();
            // The selected part of this row, in row offsets.
            std::size_t a = end, b = end;
            const Place row_begin{line, base + begin}, row_end{line, base + end};
            if (lo < row_end && hi > row_begin) {
                a = lo > row_begin ? lo.col - base : begin;
                b = hi < row_end ? hi.col - base : end;
            } else if (lo <= row_end && hi > row_end) {
                a = b = end;  // only the line break is selected
            }
            int x = s.margin;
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
        SelectObject(dc, old);
        if (focused) {
            // Where the keyboard is, as an edit control shows its caret.
            RECT fr{0, 0, rc.right, rc.bottom};
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            SetBkColor(dc, GetSysColor(COLOR_WINDOW));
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
        case SB_PAGEUP: s.scroll_rows(-std::max(1, s.visible_rows() - 1)); break;
        case SB_PAGEDOWN: s.scroll_rows(std::max(1, s.visible_rows() - 1)); break;
        case SB_TOP: s.top = {}; break;
        case SB_BOTTOM: s.top = s.bottom_top(); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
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
        s.wheel_rest += GET_WHEEL_DELTA_WPARAM(m.wp);
        const int notches = s.wheel_rest / WHEEL_DELTA;
        s.wheel_rest -= notches * WHEEL_DELTA;
        if (per_notch == WHEEL_PAGESCROLL) s.scroll_rows(-notches * std::max(1, s.visible_rows() - 1));
        else s.scroll_rows(-static_cast<long long>(notches) * per_notch);
        changed();
        m.result = 0;
        return true;
    }
    case WM_KEYDOWN: {
        const bool ctrl = GetKeyState(VK_CONTROL) < 0;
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
        KillTimer(h, scrollbar_timer);
        s.scrollbar_pending = false;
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
            s.selecting = false;
            if (m.id == WM_LBUTTONUP) ReleaseCapture();
        }
        return false;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(h, nullptr, FALSE);
        return false;
    case WM_CONTEXTMENU: {
        HMENU menu = CreatePopupMenu();
        if (!menu) return false;
        AppendMenuW(menu, s.anchor == s.caret ? MF_GRAYED : MF_ENABLED, menu_copy, L"复制");
        AppendMenuW(menu, MF_ENABLED, menu_select_all, L"全选");
        POINT pt{GET_X_LPARAM(m.lp), GET_Y_LPARAM(m.lp)};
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
