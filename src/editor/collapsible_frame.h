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
    // Stacks the header bar in parent at once; the content follows it only
    // while expanded.
    CollapsibleFrame(platform::Container& parent, std::string title, bool default_expanded = false);
    ~CollapsibleFrame();
    CollapsibleFrame(const CollapsibleFrame&) = delete;
    CollapsibleFrame& operator=(const CollapsibleFrame&) = delete;

    void toggle();
    platform::Frame& get_content_frame() { return content_frame; }
    bool expanded() const { return _packed; }

    // Runs once, just before the content is first shown: rows whose windows
    // were not needed while collapsed are given them here.
    std::function<void(platform::Frame& content)> before_first_show;

    platform::Container& parent;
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
};

}  // namespace editor
