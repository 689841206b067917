// A collapsible section: a grey header bar with a triangle and a bold title,
// and under it a light content area that folds away and comes back on a
// click on the triangle or the title. The bar is a tab stop: Space and Enter
// on it fold and unfold too.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/widgets.h"

namespace editor {

class CollapsibleFrame {
public:
    // Stacks the header bar and under it the content in parent's column at
    // once; the content is shown only while expanded.
    CollapsibleFrame(platform::Frame& parent, platform::StackLayout& column, std::string title,
                     bool default_expanded = false);
    ~CollapsibleFrame();
    CollapsibleFrame(const CollapsibleFrame&) = delete;
    CollapsibleFrame& operator=(const CollapsibleFrame&) = delete;

    void toggle();
    platform::Frame& get_content_frame() { return content_frame; }
    bool expanded() const { return _packed; }

    // Runs once, just before the content is first shown: rows whose windows
    // were not needed while collapsed are given them here.
    std::function<void(platform::Frame& content, platform::StackLayout& rows)> before_first_show;

    platform::Frame& parent;
    const std::string title;

private:
    void show_content();
    bool _packed;
    bool shown_once_ = false;

public:
    platform::FocusFrame header_frame;
    platform::Label indicator_label;
    platform::Label title_label;
    platform::Frame content_frame;
    platform::StackLayout& content_rows;  // the content's layout
};

}  // namespace editor
