/*
 * Ties a header bar to one section of the settings list. A click on either label and the header's
 * own activation all end in toggle, which flips expanded_, updates the header's name and triangle
 * and has the list show or hide the rows. Unfolding goes through show_content, so the rows can be
 * created just before they are needed.
 */
#include "editor/collapsible_frame.h"

#include <utility>

namespace editor {
namespace {

constexpr platform::Color HEADER_BG = platform::Color::hex(0xd0d0d0);
constexpr const char* COLLAPSED = "▶";
constexpr const char* EXPANDED = "▼";

// What a screen reader says for the header: the title and whether it is open.
std::string header_name(const std::string& title, bool expanded) {
    return title + (expanded ? "（已展开）" : "（已折叠）");
}

}  // namespace

// The members are built in the order the class declares them: the header before the labels placed
// in it, and title before title_label, because title_ has been moved from by then.
CollapsibleFrame::CollapsibleFrame(platform::ScrollView& view_, SettingsList& list_, std::string title_,
                                   bool default_expanded)
    : view(view_),
      list(list_),
      title(std::move(title_)),
      expanded_(default_expanded),
      header_frame(view_),
      indicator_label(header_frame, default_expanded ? EXPANDED : COLLAPSED),
      title_label(header_frame, title),
      index(list_.add_section(header_frame)) {
    header_frame.set_background(HEADER_BG);
    header_frame.set_name(header_name(title, expanded_));
    auto& bar = header_frame.set_layout<platform::StackLayout>();
    // The handlers keep `this`, which stays right because the class cannot be copied.
    header_frame.on_activate = [this] { toggle(); };
    // A click leaves the keyboard on the header, as on a button.
    auto clicked = [this] {
        header_frame.set_focus();
        toggle();
    };

    indicator_label.set_font({.points = 10});
    indicator_label.set_width_chars(2);
    indicator_label.set_background(HEADER_BG);
    indicator_label.set_hand_cursor(true);
    bar.add(indicator_label, {.side = platform::Side::left, .pad = {5, 0, 0, 0}});
    indicator_label.on_click = clicked;

    title_label.set_font({.points = 10, .bold = true});
    title_label.set_background(HEADER_BG);
    title_label.set_hand_cursor(true);
    bar.add(title_label, {.side = platform::Side::left, .pad = {0, 3, 0, 3}});
    title_label.on_click = clicked;

    if (expanded_) show_content();
}

CollapsibleFrame::~CollapsibleFrame() = default;

void CollapsibleFrame::show_content() {
    if (!shown_once_ && before_first_show) {
        // The flag is set before the call, so the callback is not run again even if it throws.
        // Without a callback the flag stays clear, and one assigned later still gets its call.
        shown_once_ = true;
        before_first_show();
    }
    list.set_expanded(index, true);
}

platform::Rect CollapsibleFrame::content_geometry() const {
    platform::Rect r = list.band(index);
    // The band is measured from the top of the scrolled content; taking off the scroll position
    // gives the place in the view.
    if (r.h > 0) r.y -= view.view_top();
    return r;
}

void CollapsibleFrame::toggle() {
    // Flipped first, because the name and the branch below both use the new state.
    expanded_ = !expanded_;
    header_frame.set_name(header_name(title, expanded_));
    if (expanded_) {
        indicator_label.set_text(EXPANDED);
        show_content();
    } else {
        indicator_label.set_text(COLLAPSED);
        list.set_expanded(index, false);
    }
}

}  // namespace editor
