// A tab's settings as one list in its scroll view: the line above the
// sections, then each section's header and, while it is expanded, its rows.
// Every window is the view's own child, placed by index: each line's y
// follows from the lines before it, and a row's windows go on in a second
// line when the list is narrow. The rows of a section stand on a light grey
// band with gaps between them.
#pragma once

#include <vector>

#include "platform/widgets.h"

namespace editor {

class SettingsList final : public platform::Layout {
public:
    explicit SettingsList(platform::ScrollView& view) : view_(view) {}

    // One window of a row and the space around it (96-DPI px).
    struct Cell {
        platform::Widget* widget;
        platform::Pad pad;
    };
    // The line above the sections; shown while the widget is visible.
    void set_notice(platform::Widget& notice);
    // Returns the section's index.
    int add_section(platform::Widget& header);
    void add_row(int section, std::vector<Cell> cells);
    void set_expanded(int section, bool expanded);
    // Where the section's rows stand, in the view's content; empty while
    // folded.
    platform::Rect band(int section) const;

    platform::Size natural(int dpi) override;
    int height_for_width(int width, int dpi) override;
    std::vector<platform::Placement> arrange(platform::Size client, int dpi) override;
    void remove(const platform::Widget& w) override;

private:
    struct Section {
        platform::Widget* header;
        std::vector<std::vector<Cell>> rows;
        bool expanded = false;
        platform::Rect band;
    };
    // Everything at this width; with `out`, the rectangles too.
    int lay_out(int width, int dpi, std::vector<platform::Placement>* out);
    platform::ScrollView& view_;
    platform::Widget* notice_ = nullptr;
    std::vector<Section> sections_;
};

}  // namespace editor
