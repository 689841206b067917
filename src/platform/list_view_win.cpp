/*
 * Drives a standard report-style list control by messages; the rows and the selection live in the
 * control, and this class keeps only the columns, the key column and a counter. Changes made by
 * code make the control send LVN_ITEMCHANGED before the message returns. select and set_rows
 * therefore raise filling_ around them, which keeps on_reflected quiet, then compare the selection
 * before and after and fire at most once. A change by the user arrives with filling_ at zero and
 * fires from on_reflected.
 */
#include "platform/list_view.h"

#include <windows.h>

#include <commctrl.h>

#include <algorithm>

#include "platform/text.h"
#include "platform/widget_impl.h"

namespace platform {

ListView::ListView(Container& parent, std::vector<Column> columns) : Widget(&parent), columns_(std::move(columns)) {
    Impl::create(*this, WC_LISTVIEWW, WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER,
                 WS_EX_CLIENTEDGE);
    SendMessageW(hwnd(), LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER,
                 LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        std::wstring caption = to_wide(columns_[i].caption);
        LVCOLUMNW c{};
        c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        c.pszText = caption.data();
        // Only a start value: size_columns sets the real widths once all columns exist.
        c.cx = 0;
        c.iSubItem = static_cast<int>(i);
        SendMessageW(hwnd(), LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&c));
    }
    size_columns();
}

void ListView::size_columns() {
    // Without columns, columns_.back() below would be undefined.
    if (!hwnd() || columns_.empty()) return;
    const FontMetrics fm = font_metrics(font_handle(font_, dpi()));
    int used = 0;
    for (std::size_t i = 0; i + 1 < columns_.size(); ++i) {
        const int w = columns_[i].width_chars * fm.char_width + scale(12);
        SendMessageW(hwnd(), LVM_SETCOLUMNWIDTH, i, MAKELPARAM(w, 0));
        used += w;
    }
    RECT rc{};
    GetClientRect(hwnd(), &rc);
    const int least = columns_.back().width_chars * fm.char_width + scale(12);
    // With characters 7 wide, a padding of 12 and two columns of 10 characters, each needs 82. A
    // client width of 300 leaves the last one 218; a width of 120 would leave 38, so it keeps 82
    // and the list scrolls sideways.
    const int left = std::max<int>(least, rc.right - used);
    SendMessageW(hwnd(), LVM_SETCOLUMNWIDTH, columns_.size() - 1, MAKELPARAM(left, 0));
}

void ListView::dpi_changed() {
    Widget::dpi_changed();
    size_columns();
}

// The client width may have changed, and the last column takes what is left of it.
void ListView::placed(const Rect&) { size_columns(); }

Size ListView::measure() {
    const FontMetrics fm = font_metrics(font_handle(font_, dpi()));
    int w = system_metric(SM_CXVSCROLL, dpi()) + 2 * system_metric(SM_CXEDGE, dpi());
    // The same sum as in size_columns, so at this width every column gets its full width.
    for (const Column& c : columns_) w += c.width_chars * fm.char_width + scale(12);
    const int row = fm.line_height + scale(5);
    // No set height means 5 rows. With a row of 20 that is (5 + 1) * 20 = 120 before the extra
    // space and the border.
    const int rows = height_lines() ? height_lines() : 5;
    // The header is a row of its own, a little taller.
    const int h = (rows + 1) * row + scale(4) + 2 * system_metric(SM_CYEDGE, dpi());
    return {w, h};
}

std::size_t ListView::row_count() const {
    return hwnd() ? static_cast<std::size_t>(SendMessageW(hwnd(), LVM_GETITEMCOUNT, 0, 0)) : 0;
}

std::string ListView::cell(std::size_t row, std::size_t column) const {
    if (!hwnd() || row >= row_count()) return {};
    // LVM_GETITEMTEXTW copies at most the buffer's size; grow until it fits.
    for (std::size_t size = 256;; size *= 4) {
        std::wstring buf(size, L'\0');
        LVITEMW item{};
        item.iSubItem = static_cast<int>(column);
        item.pszText = buf.data();
        item.cchTextMax = static_cast<int>(size);
        const auto n = static_cast<std::size_t>(SendMessageW(hwnd(), LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item)));
        // A full buffer may mean a cut text, so only a result with room to spare is accepted: 255
        // characters in a buffer of 256 cause another try with 1024. The second test ends the loop
        // at 4,194,304 at the latest.
        if (n + 1 < size || size > (1u << 20)) {
            buf.resize(std::min(n, size));
            return to_utf8(buf);
        }
    }
}

std::optional<std::size_t> ListView::selected() const {
    if (!hwnd()) return std::nullopt;
    // Starting at -1 searches from the first row; with single selection the first hit is the only
    // one.
    const auto i = static_cast<int>(SendMessageW(hwnd(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    if (i < 0) return std::nullopt;
    return static_cast<std::size_t>(i);
}

void ListView::select(std::optional<std::size_t> row) {
    if (!hwnd()) return;
    const auto before = selected();
    ++filling_;
    select_quietly(row);
    --filling_;
    // Selecting the row that is already selected clears and sets it again, which compares equal
    // and fires nothing.
    if (selected() != before) fire(on_selection_changed);
}

void ListView::select_quietly(std::optional<std::size_t> row) {
    LVITEMW clear{};
    clear.stateMask = LVIS_SELECTED;
    // Index -1 applies to all rows. The mask names only the selected bit, so the focus stays where
    // it is.
    SendMessageW(hwnd(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&clear));
    // A row past the end has the same effect as nullopt: the selection is just cleared.
    if (!row || *row >= row_count()) return;
    LVITEMW set{};
    set.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    set.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(hwnd(), LVM_SETITEMSTATE, *row, reinterpret_cast<LPARAM>(&set));
    SendMessageW(hwnd(), LVM_ENSUREVISIBLE, *row, FALSE);
}

void ListView::set_rows(const std::vector<std::vector<std::string>>& rows) {
    if (!hwnd()) return;
    const auto before = selected();
    // Has to be read before the rows are deleted, as the text is held only by the control.
    const std::string key = before ? cell(*before, key_column_) : std::string();
    std::optional<std::size_t> again;
    ++filling_;
    SendMessageW(hwnd(), WM_SETREDRAW, FALSE, 0);
    SendMessageW(hwnd(), LVM_DELETEALLITEMS, 0, 0);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            // A short row is filled up with empty cells; cells beyond the columns are ignored.
            std::wstring text = to_wide(c < rows[r].size() ? rows[r][c] : std::string());
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = static_cast<int>(r);
            item.iSubItem = static_cast<int>(c);
            item.pszText = text.data();
            // Column 0 creates the row, so it must come first; the others set text in a row that
            // exists.
            SendMessageW(hwnd(), c == 0 ? LVM_INSERTITEMW : LVM_SETITEMTEXTW, r, reinterpret_cast<LPARAM>(&item));
        }
        // Among rows with the same key the first wins. Without the test of before, the empty key
        // would match a blank cell.
        if (before && !again && key_column_ < rows[r].size() && rows[r][key_column_] == key) again = r;
    }
    select_quietly(again);
    SendMessageW(hwnd(), WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwnd(), nullptr, TRUE);
    --filling_;
    // The focused row is the first when none was kept, for the keyboard.
    if (!again && !rows.empty()) {
        LVITEMW focus{};
        focus.stateMask = LVIS_FOCUSED;
        focus.state = LVIS_FOCUSED;
        ++filling_;
        SendMessageW(hwnd(), LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&focus));
        --filling_;
    }
    // Compares positions, not keys: a kept row that moves from 2 to 5 fires, one that stays at 2
    // does not. It comes last, so the callback sees the finished list.
    if (before != again) fire(on_selection_changed);
}

bool ListView::on_reflected(Message& m) {
    if (m.id != WM_NOTIFY) return false;
    const auto* hdr = reinterpret_cast<const NMHDR*>(m.lp);
    if (hdr->code != LVN_ITEMCHANGED) return false;
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(m.lp);
    // Only a flip of the selected bit counts; a row that merely gains or loses the focus fires
    // nothing.
    if (!filling_ && (change->uChanged & LVIF_STATE) &&
        ((change->uOldState ^ change->uNewState) & LVIS_SELECTED))
        fire(on_selection_changed);
    m.result = 0;
    return true;
}

}  // namespace platform
