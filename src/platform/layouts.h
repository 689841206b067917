// Where a container's children go: a stack, a grid or a flow of the
// container's child widgets. The container window (Frame, TopLevel) owns its
// layout and applies it in one DeferWindowPos batch in its WM_SIZE and when
// something in it changed size; the arithmetic is layout.h's. A hidden child
// (Widget::set_visible(false)) takes no room and its window is hidden.
#pragma once

#include <vector>

#include "platform/layout.h"

namespace platform {

class Widget;

// Where a container puts a child; an empty rectangle or not visible: the
// window is hidden.
struct Placement {
    Widget* widget;
    Rect rect;
    bool visible = true;
};

class Layout {
public:
    virtual ~Layout() = default;
    // Smallest client size for every child at its natural size, device px.
    virtual Size natural(int dpi) = 0;
    // The height it takes at this width (a flow takes more rows when narrow).
    virtual int height_for_width(int /*width*/, int dpi) { return natural(dpi).h; }
    // One rectangle per child added, in the order added.
    virtual std::vector<Placement> arrange(Size client, int dpi) = 0;
    // The child is going.
    virtual void remove(const Widget& w) = 0;
};

// Sizes and pads of the options are 96-DPI pixels.
struct StackOptions {
    Side side = Side::top;
    Fill fill = Fill::none;
    bool expand = false;
    Anchor anchor = Anchor::center;
    Pad pad;
};

// Each child takes a parcel along its side of what the children before it
// left over (a classic packer).
class StackLayout : public Layout {
public:
    void add(Widget& w, const StackOptions& options = {});
    Size natural(int dpi) override;
    std::vector<Placement> arrange(Size client, int dpi) override;
    void remove(const Widget& w) override;

private:
    struct Item {
        Widget* widget;
        StackOptions options;
    };
    std::vector<layout::StackItem> items(int dpi) const;
    std::vector<Item> items_;
};

struct GridOptions {
    int row = 0;
    int column = 0;
    int rowspan = 1;
    int columnspan = 1;
    std::uint8_t sticky = sticky_none;  // none: centred in the cell
    Pad pad;
};

class GridLayout : public Layout {
public:
    void add(Widget& w, const GridOptions& options);
    // Given less width than it asks for, this column gives up the difference,
    // down to least_px96, and its children are narrowed with it.
    void set_narrow_column(int column, int least_px96);
    Size natural(int dpi) override;
    std::vector<Placement> arrange(Size client, int dpi) override;
    void remove(const Widget& w) override;

private:
    struct Item {
        Widget* widget;
        GridOptions options;
    };
    std::vector<layout::GridItem> items(int dpi) const;
    std::vector<Item> items_;
    int narrow_column_ = -1;
    int narrow_least_ = 0;
};

// Children left to right in rows: one that does not fit in the width starts
// a new row. Its natural height is what its rows take at the width it was
// last arranged at.
class FlowLayout : public Layout {
public:
    void add(Widget& w, const Pad& pad = {});
    Size natural(int dpi) override;
    int height_for_width(int width, int dpi) override;
    std::vector<Placement> arrange(Size client, int dpi) override;
    void remove(const Widget& w) override;

private:
    struct Item {
        Widget* widget;
        Pad pad;
    };
    layout::FlowResult flow(int width, int dpi, std::vector<Widget*>& placed) const;
    std::vector<Item> items_;
    int width_ = 0;  // device px; 0 before the first arrangement
};

}  // namespace platform
