// A read-only text of several lines (a multi-line EDIT): the user reads,
// scrolls, selects and copies it; nothing can be typed into it. For a text
// the program replaces as a whole, such as a transcript of a few thousand
// lines (the activity log, which only grows, is LogView).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/widgets.h"

namespace platform {

class TextBox : public Widget {
public:
    explicit TextBox(Container& parent);
    // Line breaks as CR LF, as the control holds them.
    std::string text() const;
    // Replaces the text (line breaks CR LF). The view follows the end when
    // the end was in view, and otherwise stays where the user scrolled.
    void set_text(const std::string& text);
    // The last line is in view.
    bool end_in_view() const;

protected:
    bool on_message(Message& m) override;
    Size measure() override;
};

// A one-line entry that hands Enter, Up and Down to its handlers (a command
// line with a history) instead of to the window's default button.
class CommandEntry : public Entry {
public:
    explicit CommandEntry(Container& parent) : Entry(parent) {}
    // set_text with the caret after the text, to type on.
    void set_text_at_end(const std::string& text);
    std::function<void()> on_enter;
    std::function<void()> on_up;
    std::function<void()> on_down;

protected:
    bool on_message(Message& m) override;
};

// A drop-down list to pick from (a COMBOBOX of the drop-down-list kind):
// nothing can be typed into it.
class ChoiceList : public Widget {
public:
    explicit ChoiceList(Container& parent);
    void set_items(const std::vector<std::string>& items);
    // -1 when nothing is picked.
    int selected() const;
    // Runs on_pick for an index in range, as the user's pick would.
    void select(int index);
    // An item picked with the mouse or the keyboard (or by select()).
    std::function<void(int)> on_pick;

protected:
    bool on_reflected(Message& m) override;
    Size measure() override;
    Rect window_rect(const Rect& r) override;
};

}  // namespace platform
