/*
 * Lays out a scrolling list: an optional notice, then sections, each a header over a band of rows
 * that shows while the section is expanded. The setters record widgets and flags and invalidate a
 * layout; lay_out does the work, measuring for natural and height_for_width and placing for
 * arrange. Both modes share one calculation, so at the same width and dpi the measured height is
 * the one arrange fills. Widgets are held by plain pointer, so remove must be called before one of
 * them is destroyed.
 */
#include "editor/settings_list.h"

#include <algorithm>

namespace editor {
namespace {

using platform::Pad;
using platform::Rect;
using platform::Size;
namespace layout = platform::layout;

constexpr platform::Color SECTION_BG = platform::Color::hex(0xf5f5f5);
constexpr Pad NOTICE_PAD = Pad::all(5);
constexpr Pad HEADER_PAD{0, 10, 0, 0};
constexpr Pad BAND_PAD{10, 0, 10, 0};
constexpr Pad ROW_PAD{0, 2, 0, 2};

// The row's windows left to right at this width, relative to the row.
layout::FlowResult flow(const std::vector<SettingsList::Cell>& cells, int width, int dpi) {
    std::vector<layout::FlowItem> items;
    std::vector<int> heights;
    for (const auto& c : cells) {
        const Size n = c.widget->natural_size();
        const Pad pad = layout::scale_pad(c.pad, dpi);
        items.push_back({n, pad});
        // A cell is asked for a new height only when it is cut below its natural width. A cell 300
        // wide with pads of 5 left and right, in a width of 200, gets min(300, 190) = 190 and the
        // height for that.
        const int w = std::min(n.w, std::max(width - pad.left - pad.right, 0));
        heights.push_back(w == n.w ? n.h : c.widget->height_for_width(w));
    }
    return layout::flow_arrange(items, width, heights);
}

}  // namespace

void SettingsList::set_notice(platform::Widget& notice) {
    notice_ = &notice;
    notice.invalidate_layout();
}

int SettingsList::add_section(platform::Widget& header) {
    sections_.push_back({&header, {}, false, {}});
    header.invalidate_layout();
    return static_cast<int>(sections_.size()) - 1;
}

void SettingsList::add_row(int section, std::vector<Cell> cells) {
    for (const Cell& c : cells) c.widget->invalidate_layout();
    // at throws std::out_of_range for an index add_section never returned; a negative one becomes
    // a huge std::size_t and throws too.
    sections_.at(static_cast<std::size_t>(section)).rows.push_back(std::move(cells));
}

void SettingsList::set_expanded(int section, bool expanded) {
    sections_.at(static_cast<std::size_t>(section)).expanded = expanded;
    view_.invalidate_layout();
}

Rect SettingsList::band(int section) const { return sections_.at(static_cast<std::size_t>(section)).band; }

// Clears pointers but erases no section or row, so the indexes add_section gave out stay valid. A
// section without its header still takes two places in the stack.
void SettingsList::remove(const platform::Widget& w) {
    if (notice_ == &w) notice_ = nullptr;
    for (Section& s : sections_) {
        if (s.header == &w) s.header = nullptr;
        for (auto& row : s.rows) std::erase_if(row, [&](const Cell& c) { return c.widget == &w; });
    }
}

// The notice, the headers and the bands stack as a packer stacks them; the
// rows stand in their band one under the other.
int SettingsList::lay_out(int width, int dpi, std::vector<platform::Placement>* out) {
    std::vector<layout::StackItem> stack;
    const bool notice = notice_ && notice_->visible();
    if (notice) {
        const Pad pad = layout::scale_pad(NOTICE_PAD, dpi);
        Size n = notice_->natural_size();
        const int room = std::max(width - pad.left - pad.right, 0);
        if (n.w > room) n = {room, notice_->height_for_width(room)};
        stack.push_back({n, platform::Side::top, platform::Fill::none, false, platform::Anchor::w, pad});
    }
    const Pad band_pad = layout::scale_pad(BAND_PAD, dpi);
    const Pad row_pad = layout::scale_pad(ROW_PAD, dpi);
    const int band_w = std::max(width - band_pad.left - band_pad.right, 0);
    // Filled only for expanded sections, so the placing pass must test expanded before it reads
    // flows[i][r].
    std::vector<std::vector<layout::FlowResult>> flows(sections_.size());
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        Section& s = sections_[i];
        const Size header = s.header ? s.header->natural_size() : Size{};
        stack.push_back({header, platform::Side::top, platform::Fill::x, false, platform::Anchor::center,
                         layout::scale_pad(HEADER_PAD, dpi)});
        int h = 0;
        if (s.expanded)
            for (const auto& row : s.rows) {
                flows[i].push_back(flow(row, band_w, dpi));
                h += flows[i].back().size.h + row_pad.top + row_pad.bottom;
            }
        // A collapsed section adds a band of height 0 rather than none: the placing pass counts on
        // exactly two stack items per section.
        stack.push_back({{0, h}, platform::Side::top, platform::Fill::x, false, platform::Anchor::center, band_pad});
    }
    const Size whole = layout::stack_natural(stack);
    // Measuring ends here, before s.band or the view's bands are touched.
    if (!out) return whole.h;
    const std::vector<Rect> rects = layout::stack_arrange(stack, {width, whole.h});
    std::vector<platform::ScrollView::Band> bands;
    std::size_t next = 0;
    // A hidden notice has no stack item, so it gets an empty rectangle and must not advance next.
    if (notice_) out->push_back({notice_, notice ? rects[next++] : Rect{}});
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        Section& s = sections_[i];
        if (s.header) out->push_back({s.header, rects[next]});
        const Rect band = rects[next + 1];
        next += 2;
        s.band = s.expanded && band.h > 0 ? band : Rect{};
        if (s.band.h > 0) bands.push_back({band, SECTION_BG});
        // Follows the same sum as h above. With row pads of 2 and rows 24 and 30 high, h is 28 +
        // 34 = 62; the rows start at band.y + 2 and band.y + 30.
        int y = band.y;
        for (std::size_t r = 0; r < s.rows.size(); ++r) {
            const auto& cells = s.rows[r];
            if (!s.expanded) {
                for (const Cell& c : cells) out->push_back({c.widget, {}});
                continue;
            }
            const layout::FlowResult& f = flows[i][r];
            y += row_pad.top;
            // The row keeps the dialog colour: the band shows in the gaps.
            bands.push_back({{band.x, y, band.w, f.size.h}, std::nullopt});
            for (std::size_t c = 0; c < cells.size(); ++c) {
                Rect cell = f.rects[c];
                cell.x += band.x;
                cell.y += y;
                out->push_back({cells[c].widget, cell});
            }
            y += f.size.h + row_pad.bottom;
        }
    }
    view_.set_bands(std::move(bands));
    return whole.h;
}

// Rows of collapsed sections count toward the width too, so expanding one does not change it. The
// flow width of 1 << 24 (16,777,216) keeps ordinary rows on one line.
Size SettingsList::natural(int dpi) {
    int w = 0;
    for (const Section& s : sections_) {
        if (s.header) w = std::max(w, s.header->natural_size().w);
        for (const auto& row : s.rows) w = std::max(w, flow(row, 1 << 24, dpi).size.w);
    }
    return {w, lay_out(w, dpi, nullptr)};
}

int SettingsList::height_for_width(int width, int dpi) { return lay_out(width, dpi, nullptr); }

std::vector<platform::Placement> SettingsList::arrange(Size client, int dpi) {
    std::vector<platform::Placement> out;
    lay_out(client.w, dpi, &out);
    return out;
}

}  // namespace editor
