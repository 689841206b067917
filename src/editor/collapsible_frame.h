// A collapsible section: a grey header bar with a triangle and a bold title,
// and under it the section's rows on a light band, shown or folded away on a
// click on the triangle or the title. The bar is a tab stop: Space and Enter
// on it fold and unfold too. The header and the rows are windows of the
// tab's scroll view, placed by its list.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "editor/settings_list.h"
#include "platform/widgets.h"

namespace editor {

class CollapsibleFrame {
public:
    // Adds the header to the list at once; the rows show only while expanded.
    CollapsibleFrame(platform::ScrollView& view, SettingsList& list, std::string title,
                     bool default_expanded = false);
    ~CollapsibleFrame();
    CollapsibleFrame(const CollapsibleFrame&) = delete;
    CollapsibleFrame& operator=(const CollapsibleFrame&) = delete;

    void toggle();
    bool expanded() const { return expanded_; }
    // Where the rows stand in the view (the light band), device px; empty
    // while folded.
    platform::Rect content_geometry() const;

    // Runs once, just before the rows are first shown: rows whose windows
    // were not needed while collapsed are given them here.
    std::function<void()> before_first_show;

    platform::ScrollView& view;
    SettingsList& list;
    const std::string title;

private:
    void show_content();
    bool expanded_;
    bool shown_once_ = false;

public:
    platform::FocusFrame header_frame;
    platform::Label indicator_label;
    platform::Label title_label;
    // Its index in the list.
    const int index;
};

}  // namespace editor
