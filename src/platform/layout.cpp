/*
 * Computes rectangles for three kinds of placement, in pure integer arithmetic with no state kept
 * between calls. A stack cuts parcels one after another from a shrinking free area, so item order
 * decides the result. A grid first measures column and row tracks from natural sizes, then places
 * each item in the cell its tracks form. A flow fills rows from left to right and wraps. Stack and
 * grid share the helper that sets an item low, high or centred in its room.
 */
#include "platform/layout.h"

#include <algorithm>
#include <limits>
#include <map>

namespace platform::layout {
namespace {

bool vertical(Side s) { return s == Side::top || s == Side::bottom; }
int padx(const Pad& p) { return p.left + p.right; }
int pady(const Pad& p) { return p.top + p.bottom; }

// Extra width an expanding item of a left/right run may take: the space left
// after every remaining item, shared among the expanding ones, and never more
// than a later top/bottom item can spare.
int x_expansion(std::span<const StackItem> rest, int cavity_w) {
    // The item being placed is the first of the rest, so it counts itself. With 100 free, an
    // expanding left item 20 wide and then a top item 50 wide, the top item caps the extra at (80
    // - 50) / 1 = 30, although 80 would be free.
    int min_expand = cavity_w;
    int num_expand = 0;
    for (const auto& it : rest) {
        int child_w = it.natural.w + padx(it.pad);
        if (vertical(it.side)) {
            if (num_expand) min_expand = std::min(min_expand, (cavity_w - child_w) / num_expand);
        } else {
            cavity_w -= child_w;
            if (it.expand) ++num_expand;
        }
    }
    if (num_expand) min_expand = std::min(min_expand, cavity_w / num_expand);
    return std::max(min_expand, 0);
}

// The same rule for heights, with the roles swapped: top and bottom items use up the height, and a
// later left or right item caps the extra.
int y_expansion(std::span<const StackItem> rest, int cavity_h) {
    int min_expand = cavity_h;
    int num_expand = 0;
    for (const auto& it : rest) {
        int child_h = it.natural.h + pady(it.pad);
        if (!vertical(it.side)) {
            if (num_expand) min_expand = std::min(min_expand, (cavity_h - child_h) / num_expand);
        } else {
            cavity_h -= child_h;
            if (it.expand) ++num_expand;
        }
    }
    if (num_expand) min_expand = std::min(min_expand, cavity_h / num_expand);
    return std::max(min_expand, 0);
}

// Position of a w-wide item in an avail-wide run starting at x0.
int place_in(bool low, bool high, int x0, int avail, int w) {
    if (low && !high) return x0;
    if (high && !low) return x0 + avail - w;
    // Neither edge or both edges: centred. An item held at both edges normally fills the room
    // already, so the offset is then 0.
    return x0 + (avail - w) / 2;
}

Rect place_anchored(Anchor a, int x0, int y0, int avail_w, int avail_h, int w, int h) {
    bool west = a == Anchor::w || a == Anchor::nw || a == Anchor::sw;
    bool east = a == Anchor::e || a == Anchor::ne || a == Anchor::se;
    bool north = a == Anchor::n || a == Anchor::nw || a == Anchor::ne;
    bool south = a == Anchor::s || a == Anchor::sw || a == Anchor::se;
    return {place_in(west, east, x0, avail_w, w), place_in(north, south, y0, avail_h, h), w, h};
}

}  // namespace

// Width holds what the left and right items so far have taken, and height the same for top and
// bottom ones, since a later item only gets the space beside or below them. A left item of 50x20
// followed by a top item of 80x30 needs 130x30.
Size stack_natural(std::span<const StackItem> items) {
    int width = 0, height = 0, max_w = 0, max_h = 0;
    for (const auto& it : items) {
        if (vertical(it.side)) {
            max_w = std::max(max_w, it.natural.w + padx(it.pad) + width);
            height += it.natural.h + pady(it.pad);
        } else {
            max_h = std::max(max_h, it.natural.h + pady(it.pad) + height);
            width += it.natural.w + padx(it.pad);
        }
    }
    return {std::max(max_w, width), std::max(max_h, height)};
}

std::vector<Rect> stack_arrange(std::span<const StackItem> items, Size container) {
    std::vector<Rect> out(items.size());
    // The free area that is left: its corner and its size, the size never below 0.
    int cx = 0, cy = 0, cw = std::max(container.w, 0), ch = std::max(container.h, 0);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& it = items[i];
        int fx, fy, fw, fh;
        if (vertical(it.side)) {
            fw = cw;
            fh = it.natural.h + pady(it.pad);
            if (it.expand) fh += y_expansion(items.subspan(i), ch);
            ch -= fh;
            if (ch < 0) {
                // The parcel overshot the free area, so it shrinks to what was there: 30 free and
                // 50 wanted gives -20, hence a parcel of 30 and nothing for later items on this
                // axis.
                fh += ch;
                ch = 0;
            }
            fx = cx;
            if (it.side == Side::top) {
                fy = cy;
                cy += fh;
            } else {
                // The free height is already reduced by this parcel, so its end is the parcel's
                // top edge; the corner stays where it is.
                fy = cy + ch;
            }
        } else {
            fh = ch;
            fw = it.natural.w + padx(it.pad);
            if (it.expand) fw += x_expansion(items.subspan(i), cw);
            cw -= fw;
            if (cw < 0) {
                fw += cw;
                cw = 0;
            }
            fy = cy;
            if (it.side == Side::left) {
                fx = cx;
                cx += fw;
            } else {
                fx = cx + cw;
            }
        }
        // Pads come off the parcel first, so in a tight parcel the item shrinks before its pads
        // do.
        int avail_w = std::max(fw - padx(it.pad), 0);
        int avail_h = std::max(fh - pady(it.pad), 0);
        bool fill_x = it.fill == Fill::x || it.fill == Fill::both;
        bool fill_y = it.fill == Fill::y || it.fill == Fill::both;
        int w = fill_x ? avail_w : std::min(it.natural.w, avail_w);
        int h = fill_y ? avail_h : std::min(it.natural.h, avail_h);
        out[i] = place_anchored(it.anchor, fx + it.pad.left, fy + it.pad.top, avail_w, avail_h, w, h);
    }
    return out;
}

namespace {

struct Tracks {
    // Ordered by index, which lets offset stop early and puts negative rows first. An index no
    // item covers has no entry and takes no room.
    std::map<int, int> size;  // index -> extent
    int offset(int index) const {
        int o = 0;
        for (auto& [i, s] : size) {
            if (i >= index) break;
            o += s;
        }
        return o;
    }
    int extent(int first, int span) const {
        int e = 0;
        for (auto& [i, s] : size)
            if (i >= first && i < first + span) e += s;
        return e;
    }
    int total() const {
        int t = 0;
        for (auto& [i, s] : size) t += s;
        return t;
    }
};

// Singles first, then spans from the narrowest: a span that needs more than
// its tracks give widens the last of them.
Tracks measure_tracks(std::span<const GridItem> items, bool columns) {
    Tracks t;
    // Rows may be numbered below 0, to stand above the rows counted from 0.
    auto first = [&](const GridItem& g) { return columns ? std::max(g.column, 0) : g.row; };
    auto span = [&](const GridItem& g) { return std::max(columns ? g.columnspan : g.rowspan, 1); };
    auto need = [&](const GridItem& g) {
        return columns ? g.natural.w + padx(g.pad) : g.natural.h + pady(g.pad);
    };
    for (const auto& g : items) {
        // Every track a span covers gets an entry, even at extent 0, so that a span can widen a
        // track that has no item of its own.
        for (int k = 0; k < span(g); ++k) t.size.try_emplace(first(g) + k, 0);
        if (span(g) == 1) t.size[first(g)] = std::max(t.size[first(g)], need(g));
    }
    std::vector<const GridItem*> spans;
    for (const auto& g : items)
        if (span(g) > 1) spans.push_back(&g);
    // Narrow spans go first because their widening counts towards what wider spans find. Tracks of
    // 30 and 40 under a span that needs 100 become 30 and 70.
    std::stable_sort(spans.begin(), spans.end(),
                     [&](const GridItem* a, const GridItem* b) { return span(*a) < span(*b); });
    for (const GridItem* g : spans) {
        int have = t.extent(first(*g), span(*g));
        if (need(*g) > have) t.size[first(*g) + span(*g) - 1] += need(*g) - have;
    }
    return t;
}

// Each item in its cell of the measured tracks; no cell reaches past width.
std::vector<Rect> place_in_tracks(std::span<const GridItem> items, const Tracks& cols, const Tracks& rows, int width) {
    std::vector<Rect> out;
    out.reserve(items.size());
    for (const auto& g : items) {
        int c = std::max(g.column, 0), r = g.row;
        int cell_x = cols.offset(c), cell_y = rows.offset(r);
        // A span past a narrowed column still ends within the width.
        int cell_w = std::min(cols.extent(c, std::max(g.columnspan, 1)), std::max(width - cell_x, 0));
        int cell_h = rows.extent(r, std::max(g.rowspan, 1));
        int avail_w = std::max(cell_w - padx(g.pad), 0);
        int avail_h = std::max(cell_h - pady(g.pad), 0);
        bool e = g.sticky & sticky_e, w = g.sticky & sticky_w;
        bool n = g.sticky & sticky_n, s = g.sticky & sticky_s;
        int iw = (e && w) ? avail_w : std::min(g.natural.w, avail_w);
        int ih = (n && s) ? avail_h : std::min(g.natural.h, avail_h);
        int x0 = cell_x + g.pad.left, y0 = cell_y + g.pad.top;
        out.push_back({place_in(w, e, x0, avail_w, iw), place_in(n, s, y0, avail_h, ih), iw, ih});
    }
    return out;
}

}  // namespace

Size grid_natural(std::span<const GridItem> items) {
    return {measure_tracks(items, true).total(), measure_tracks(items, false).total()};
}

std::vector<Rect> grid_arrange(std::span<const GridItem> items) {
    const Tracks cols = measure_tracks(items, true);
    // The largest int as width means that no cell is narrowed.
    return place_in_tracks(items, cols, measure_tracks(items, false), std::numeric_limits<int>::max());
}

std::vector<Rect> grid_arrange(std::span<const GridItem> items, int width, int narrow_column, int least) {
    Tracks cols = measure_tracks(items, true);
    // An empty grid has no last column to widen below.
    if (cols.size.empty()) return grid_arrange(items);
    const int over = cols.total() - width;
    if (over < 0) {
        // The last column takes the spare width, so a span over it can use it.
        cols.size.rbegin()->second -= over;
    } else if (over > 0 && cols.size.count(narrow_column)) {
        int& narrow = cols.size[narrow_column];
        // The inner minimum keeps a column that is already under the least at its own width. A
        // column of 120 with a least of 80 and 60 too much stops at 80; the 20 still over is taken
        // from the cells that pass the width.
        narrow = std::max(std::min(narrow, least), narrow - over);
    }
    // Row heights come from the natural heights, whatever the narrowing did to the widths.
    return place_in_tracks(items, cols, measure_tracks(items, false), width);
}

FlowResult flow_arrange(std::span<const FlowItem> items, int width, const std::vector<int>& heights) {
    FlowResult out;
    out.rects.resize(items.size());
    width = std::max(width, 0);
    int x = 0, y = 0, row_h = 0, widest = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const FlowItem& it = items[i];
        int w = std::min(it.natural.w, std::max(width - padx(it.pad), 0));
        const int outer = w + padx(it.pad);
        // An item at the start of a row stays there even if its pads alone exceed the width, so no
        // empty row arises. At width 100, outer widths of 60 and 50 make two rows.
        if (x > 0 && x + outer > width) {
            y += row_h;
            x = row_h = 0;
        }
        // Falls back item by item, so a list shorter than the items is allowed.
        const int h = i < heights.size() ? heights[i] : it.natural.h;
        out.rects[i] = {x + it.pad.left, y + it.pad.top, w, h};
        x += outer;
        widest = std::max(widest, x);
        row_h = std::max(row_h, h + pady(it.pad));
    }
    // The top only moves on at a wrap, so the last row's height is still to be added.
    out.size = {widest, y + row_h};
    return out;
}

int scale_px(int px96, int dpi) {
    // The product is formed in 64 bits so that it cannot overflow. Halves round away from zero: 3
    // px at 144 dpi is 432, plus 48 is 480, over 96 gives 5. Negative values are mirrored because
    // integer division cuts towards zero, so -3 gives -5.
    long long v = static_cast<long long>(px96) * dpi;
    return static_cast<int>(v >= 0 ? (v + 48) / 96 : -((-v + 48) / 96));
}

Pad scale_pad(const Pad& p, int dpi) {
    return {scale_px(p.left, dpi), scale_px(p.top, dpi), scale_px(p.right, dpi), scale_px(p.bottom, dpi)};
}

}  // namespace platform::layout
