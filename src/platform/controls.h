// The standard controls: label, link, entry, drop-down list, buttons, slider.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/widget.h"

namespace platform {

// Static text: a STATIC control, so that the field created right after it
// is named by it for screen readers.
class Label : public Widget {
public:
    explicit Label(Container& parent, const std::string& text = {}, Align align = Align::left);
    std::string text() const;
    void set_text(const std::string& text);
    void set_text_color(Color c);
    void set_background(Color c);
    void set_font(FontSpec f);
    FontSpec font() const noexcept { return font_; }
    void set_hand_cursor(bool on);
    // Long text breaks into lines at blanks when the label is narrower than
    // its text (in a FlowLayout, which gives it the height it then needs).
    void set_wraps(bool wraps);
    // A warning: under a high-contrast theme, where its colour is gone, its
    // text starts with "⚠ ".
    void set_notice(bool notice);
    int height_for_width(int width) override;
    // The left mouse button was pressed on the label.
    std::function<void()> on_click;

protected:
    bool on_message(Message& m) override;
    bool on_reflected(Message& m) override;
    Size measure() override;
    Rect window_rect(const Rect& r) override;

private:
    void restyle();
    void show_text();
    std::string text_;
    Align align_ = Align::left;
    bool hand_ = false;
    bool wraps_ = false;
    bool notice_ = false;
};

// A link that takes the keyboard focus (a SysLink control): a click, Enter or
// Space on it runs on_click.
class Link : public Widget {
public:
    Link(Container& parent, const std::string& text);
    ~Link() override;
    std::string text() const;
    void set_text_color(Color c);
    void set_font(FontSpec f);
    FontSpec font() const noexcept { return font_; }
    std::function<void()> on_click;

protected:
    bool on_message(Message& m) override;
    bool on_reflected(Message& m) override;
    Size measure() override;

private:
    std::wstring text_;
};

// A one-line text entry bound to an observable text: on_change runs after
// every change of the text, whether typed, pasted, deleted or set by code.
class Entry : public Widget {
public:
    explicit Entry(Container& parent);
    std::string text() const;
    // Replaces the text; runs on_change (as a typed change would).
    void set_text(const std::string& text);
    void set_masked(bool masked);
    void set_text_color(Color c);
    // The text is a hint, not a value: drawn in the system's grey-text colour
    // (under a high-contrast theme as well).
    void set_hint_look(bool hint);
    Color text_color() const;
    std::function<void()> on_change;

protected:
    bool on_reflected(Message& m) override;
    Size measure() override;
    void dpi_changed() override;

private:
    int setting_ = 0;
    bool hint_ = false;
};

// An editable drop-down list: the user picks an item or types any text.
class Combobox : public Widget {
public:
    explicit Combobox(Container& parent);
    void set_items(const std::vector<std::string>& items);
    std::vector<std::string> items() const;
    std::string text() const;
    // Replaces the text; runs on_change.
    void set_text(const std::string& text);
    // After the text changed by typing, by picking an item or by set_text.
    std::function<void()> on_change;

protected:
    bool on_reflected(Message& m) override;
    Size measure() override;
    void placed(const Rect& r) override;
    Rect window_rect(const Rect& r) override;

private:
    int list_dpi_ = 0;  // the DPI the list's height was last applied for
};

class Button : public Widget {
public:
    Button(Container& parent, const std::string& caption);
    std::string text() const;
    void set_text(const std::string& caption);
    // As a click by the user.
    std::function<void()> on_click;

protected:
    // Made as the control it is: a style changed afterwards is a round of
    // messages and, under Wine, a call to the window server.
    enum class Kind { push, toggle, check, owner_drawn };
    Button(Container& parent, const std::string& caption, Kind kind);
    bool on_reflected(Message& m) override;
    Size measure() override;
};

// A button that shows a short symbol ("?") while its window text, what a
// screen reader says, is its name.
class SymbolButton : public Button {
public:
    SymbolButton(Container& parent, const std::string& name, const std::string& symbol);

protected:
    bool on_reflected(Message& m) override;
    Size measure() override;

private:
    std::wstring symbol_;
};

// A push button that shows pressed (sunken) or released, as set from code;
// clicking it runs on_click and leaves the look to the handler.
class ToggleButton : public Button {
public:
    ToggleButton(Container& parent, const std::string& caption);
    void set_pressed(bool pressed);
    bool pressed() const;
    // Two buttons of one choice, as a radio pair: one tab stop (the pressed
    // one), the arrow keys move between them, Space chooses.
    static void make_pair(ToggleButton& first, ToggleButton& second);

protected:
    bool on_message(Message& m) override;

private:
    ToggleButton* other_ = nullptr;
};

// The standard check box with its caption at the right; a click toggles it
// and then runs on_click.
class CheckBox : public Button {
public:
    CheckBox(Container& parent, const std::string& caption);
    void set_checked(bool checked);
    bool checked() const;

protected:
    Size measure() override;
};

// A horizontal slider over doubles in [min, max], held with 10000 steps. It
// is no tab stop: the entry beside it edits the same value; the mouse moves it.
class Slider : public Widget {
public:
    Slider(Container& parent, double min, double max);
    void set_range(double min, double max);
    double minimum() const noexcept { return min_; }
    double maximum() const noexcept { return max_; }
    // Clamped to the range. Never runs on_user_change.
    void set_position(double value);
    double position() const noexcept { return value_; }
    // Only when the user moves it (mouse or keyboard), continuously while
    // dragging, with the new value.
    std::function<void(double)> on_user_change;

    static constexpr int steps = 10000;

protected:
    bool on_reflected(Message& m) override;
    Size measure() override;

private:
    int to_step(double v) const;
    double min_ = 0;
    double max_ = 100;
    double value_ = 0;
};

}  // namespace platform
