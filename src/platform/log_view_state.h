// The log view's content and view state: its lines cut into pieces, the
// wrapping of each piece, the selection and the row at the top. Only the log
// view's own files include it.
#pragma once

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/handles.h"
#include "platform/log_view.h"
#include "platform/widget_impl.h"

namespace platform {
namespace log_view_detail {
using unique_hbitmap = unique_any<HBITMAP, delete_gdi>;

constexpr std::size_t P = LogView::piece_length;
// Wrapped pieces kept; beyond this the cache starts again (each piece is
// cheap to wrap, and only the shown ones are).
constexpr std::size_t max_cached_pieces = 8192;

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

inline std::size_t pieces_of(std::size_t length) { return length == 0 ? 1 : (length + P - 1) / P; }

}  // namespace log_view_detail

struct LogView::State {
    using Place = log_view_detail::Place;
    using Row = log_view_detail::Row;
    static constexpr std::size_t P = log_view_detail::P;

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
    log_view_detail::unique_hbitmap back_bitmap;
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
        if (wraps.size() >= log_view_detail::max_cached_pieces) wraps.clear();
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
        std::size_t k = std::min(p.col / P, log_view_detail::pieces_of(len) - 1);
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

}  // namespace platform
