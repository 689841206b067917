// The stack, the grid and the flow over the arithmetic of layout.h.
#include "platform/layouts.h"

#include <algorithm>

#include "platform/widget.h"

namespace platform {
namespace {

// Turns lists of widgets and their options into the plain records that the layout functions work
// on, and the rectangles that come back into placements. Each class keeps its children in the
// order they were added and passes on only the visible ones, so a hidden child takes no room.
// spread then walks the full list and matches rectangles to children by position, which is right
// only while both passes see the same visibility. The widgets are held by plain pointer and not
// owned, so one has to be removed before it goes away.
template <typename Items>
void erase_widget(Items& items, const Widget& w) {
    std::erase_if(items, [&](const auto& i) { return i.widget == &w; });
}

// Rectangles for the shown children, empty ones for the hidden.
template <typename Items>
std::vector<Placement> spread(const Items& items, const std::vector<Rect>& rects) {
    std::vector<Placement> out;
    out.reserve(items.size());
    // Moves on only for shown children. With A shown, B hidden, C shown and rects {r0, r1}, A gets
    // r0, B an empty rectangle and C r1.
    std::size_t next = 0;
    for (const auto& i : items) out.push_back({i.widget, i.widget->visible() ? rects[next++] : Rect{}});
    return out;
}

}  // namespace

// ---- StackLayout ---------------------------------------------------------

void StackLayout::add(Widget& w, const StackOptions& options) {
    items_.push_back({&w, options});
    w.invalidate_layout();
}

void StackLayout::remove(const Widget& w) { erase_widget(items_, w); }

std::vector<layout::StackItem> StackLayout::items(int dpi) const {
    std::vector<layout::StackItem> out;
    for (const Item& i : items_) {
        if (!i.widget->visible()) continue;
        const StackOptions& o = i.options;
        // The stored padding stays unscaled and is scaled on each call, so a change of dpi needs
        // no update of the items.
        out.push_back({i.widget->natural_size(), o.side, o.fill, o.expand, o.anchor, layout::scale_pad(o.pad, dpi)});
    }
    return out;
}

Size StackLayout::natural(int dpi) { return layout::stack_natural(items(dpi)); }

std::vector<Placement> StackLayout::arrange(Size client, int dpi) {
    return spread(items_, layout::stack_arrange(items(dpi), client));
}

// ---- GridLayout ----------------------------------------------------------

void GridLayout::add(Widget& w, const GridOptions& options) {
    items_.push_back({&w, options});
    w.invalidate_layout();
}

void GridLayout::remove(const Widget& w) { erase_widget(items_, w); }

// A negative column turns narrowing off. The least width is kept unscaled, since arrange scales it
// to the dpi it is given.
void GridLayout::set_narrow_column(int column, int least_px96) {
    narrow_column_ = column;
    narrow_least_ = least_px96;
}

std::vector<layout::GridItem> GridLayout::items(int dpi) const {
    std::vector<layout::GridItem> out;
    for (const Item& i : items_) {
        if (!i.widget->visible()) continue;
        const GridOptions& g = i.options;
        out.push_back({i.widget->natural_size(), g.row, g.column, g.rowspan, g.columnspan, g.sticky,
                       layout::scale_pad(g.pad, dpi)});
    }
    return out;
}

Size GridLayout::natural(int dpi) { return layout::grid_natural(items(dpi)); }

std::vector<Placement> GridLayout::arrange(Size client, int dpi) {
    // Without a narrow column the client size plays no part: the rectangles follow from the items
    // alone.
    if (narrow_column_ < 0) return spread(items_, layout::grid_arrange(items(dpi)));
    const int least = layout::scale_px(narrow_least_, dpi);
    return spread(items_, layout::grid_arrange(items(dpi), client.w, narrow_column_, least));
}

// ---- FlowLayout ----------------------------------------------------------

namespace {
// Stands for "no limit" in natural, yet is far enough below INT_MAX for sums of widths not to
// overflow.
constexpr int kUnlimited = 1 << 24;
}

void FlowLayout::add(Widget& w, const Pad& pad) {
    items_.push_back({&w, pad});
    w.invalidate_layout();
}

void FlowLayout::remove(const Widget& w) { erase_widget(items_, w); }

// The rows at a width, each child as tall as it is at the width it gets.
layout::FlowResult FlowLayout::flow(int width, int dpi, std::vector<Widget*>& placed) const {
    std::vector<layout::FlowItem> items;
    // heights and placed run parallel to items: the test for hidden children comes before all
    // three are filled.
    std::vector<int> heights;
    for (const Item& i : items_) {
        if (!i.widget->visible()) continue;
        const Size n = i.widget->natural_size();
        const Pad pad = layout::scale_pad(i.pad, dpi);
        items.push_back({n, pad});
        // With pads of 10 and 10, a width of 200 leaves 180: a child 300 wide gets 180 and is
        // asked for its height there, one 100 wide keeps its natural size. A width of 15 gives 0,
        // not -5.
        const int w = std::min(n.w, std::max(width - pad.left - pad.right, 0));
        heights.push_back(w == n.w ? n.h : i.widget->height_for_width(w));
        placed.push_back(i.widget);
    }
    return layout::flow_arrange(items, width, heights);
}

Size FlowLayout::natural(int dpi) {
    std::vector<Widget*> placed;
    // Until arrange has seen a real width the rows are measured without a limit; after that the
    // last width decides how they wrap.
    return flow(width_ > 0 ? width_ : kUnlimited, dpi, placed).size;
}

int FlowLayout::height_for_width(int width, int dpi) {
    std::vector<Widget*> placed;
    return flow(width, dpi, placed).size.h;
}

std::vector<Placement> FlowLayout::arrange(Size client, int dpi) {
    // A zero width is not remembered, so natural goes on with the last usable one.
    if (client.w > 0) width_ = client.w;
    std::vector<Widget*> placed;
    return spread(items_, flow(client.w, dpi, placed).rects);
}

}  // namespace platform
