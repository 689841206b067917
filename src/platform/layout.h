// Stack and grid placement, the geometry arithmetic only: no windows here, so
// every rule is tested natively. The widgets feed it natural sizes and apply
// the rectangles it returns.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace platform {

struct Size {
    int w = 0;
    int h = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    int right() const { return x + w; }
    int bottom() const { return y + h; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Space around an item, per side.
struct Pad {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    static constexpr Pad all(int v) { return {v, v, v, v}; }
    static constexpr Pad xy(int x, int y) { return {x, y, x, y}; }
    friend bool operator==(const Pad&, const Pad&) = default;
};

// Which edge of the remaining space a stacked item takes.
enum class Side { top, bottom, left, right };
// Whether a stacked item is stretched over its parcel.
enum class Fill { none, x, y, both };
// Where an item that is not stretched sits in its parcel.
enum class Anchor { center, n, ne, e, se, s, sw, w, nw };

// Grid: which cell edges an item sticks to; none means centred, not stretched.
enum Sticky : std::uint8_t { sticky_none = 0, sticky_n = 1, sticky_s = 2, sticky_e = 4, sticky_w = 8,
                             sticky_ew = sticky_e | sticky_w, sticky_ns = sticky_n | sticky_s,
                             sticky_nsew = sticky_ns | sticky_ew };

namespace layout {

// One item of a stack, in the stacking order (sizes and pads in pixels of the
// device). Semantics are those of a classic packer: each item takes a parcel
// along its side of the space that the items before it left over.
struct StackItem {
    Size natural;
    Side side = Side::top;
    Fill fill = Fill::none;
    bool expand = false;
    Anchor anchor = Anchor::center;
    Pad pad;
};

// Smallest size in which every item gets its natural size and pads.
Size stack_natural(std::span<const StackItem> items);
// One rectangle per item, relative to the container; items that get no room
// come back with zero width or height.
std::vector<Rect> stack_arrange(std::span<const StackItem> items, Size container);

struct GridItem {
    Size natural;
    int row = 0;
    int column = 0;
    int rowspan = 1;
    int columnspan = 1;
    std::uint8_t sticky = sticky_none;
    Pad pad;
};

// Columns as wide as their widest item, rows as tall as their tallest; an item
// spanning several columns (rows) widens the last of them if it needs more.
// Rows stand in the order of their numbers, which may be below 0.
Size grid_natural(std::span<const GridItem> items);
// Cells keep their natural sizes and the grid sits at the top left: nothing is
// stretched when the container is larger.
std::vector<Rect> grid_arrange(std::span<const GridItem> items);
// The same within a container `width` wide: when the grid is wider, the
// column `narrow_column` gives up the difference (never below `least` px), so
// that its items and the spans over it become narrower instead of being cut.
std::vector<Rect> grid_arrange(std::span<const GridItem> items, int width, int narrow_column, int least);

// Items placed left to right in rows, a row ending where the next item would
// not fit in `width` (each item with its pads; one too wide for any row is
// narrowed to the width). Rows are as tall as their tallest item, items at
// the top of their row. `heights` gives the height of each item at the width
// it is placed at (a label that wraps); empty: the natural heights.
struct FlowResult {
    std::vector<Rect> rects;
    Size size;  // what the rows take
};
struct FlowItem {
    Size natural;
    Pad pad;
};
FlowResult flow_arrange(std::span<const FlowItem> items, int width,
                        const std::vector<int>& heights_at_width = {});

// Author sizes in 96-DPI pixels and scale them: MulDiv-style rounding.
int scale_px(int px96, int dpi);
Pad scale_pad(const Pad& pad, int dpi);

}  // namespace layout
}  // namespace platform
