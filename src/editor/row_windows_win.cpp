/*
 * Creates a row's windows and connects them both ways: callbacks carry the user's input to the
 * row, and the RowView overrides bring the row's state back. A row gets either the two buttons or
 * the entry, slider and value label; the other pointers stay null, and the overrides test them.
 * The constructor leaves the state unset, and attach_view fills it in.
 */
#include "editor/row_windows.h"

#include <vector>

namespace editor {

RowWindows::RowWindows(GameConfigRow& row, platform::ScrollView& view, SettingsList& list, int section,
                       const platform::Widget& after)
    : label_widget(view, row.label, platform::Align::right) {
    std::vector<SettingsList::Cell> cells;
    const platform::Widget* previous = &after;
    const auto add = [&](platform::Widget& w, platform::Pad pad) {
        // Each window goes behind the one added before it, so the order of the add calls is the
        // Tab order, starting from `after`.
        w.set_tab_after(*previous);
        previous = &w;
        cells.push_back({&w, pad});
    };
    label_widget.set_width_chars(20);
    add(label_widget, {10, 0, 5, 0});
    // The inputs keep 5 px from the label and from the row's end, as a frame
    // around them with that space would.
    constexpr int group_pad = 5;

    if (row.is_bool) {
        true_button = std::make_unique<platform::ToggleButton>(view, "True - 启用");
        false_button = std::make_unique<platform::ToggleButton>(view, "False - 禁用");
        true_button->set_width_chars(12);
        add(*true_button, {group_pad + 2, 0, 2, 0});
        false_button->set_width_chars(12);
        add(*false_button, {2, 0, group_pad + 2, 0});
        // Holding the row by reference works because the row owns these windows once they are
        // attached, so it outlives them.
        true_button->on_click = [&row] { row.set_true(); };
        false_button->on_click = [&row] { row.set_false(); };
        // One tab stop, named by the row's label before it.
        platform::ToggleButton::make_pair(*true_button, *false_button);
        list.add_row(section, std::move(cells));
        return;
    }
    entry = std::make_unique<platform::Entry>(view);
    entry->set_width_chars(10);
    add(*entry, {group_pad, 0, 0, 0});
    scale = std::make_unique<platform::Slider>(view, 0.0, row.slider_max());
    scale->set_width_px(150);
    add(*scale, {5, 0, 0, 0});
    value_label = std::make_unique<platform::Label>(view);
    value_label->set_width_chars(12);
    add(*value_label, {5, 0, group_pad, 0});
    list.add_row(section, std::move(cells));

    // The entry lives on the heap, so this pointer stays good for as long as the handler that uses
    // it.
    platform::Entry* e = entry.get();
    entry->on_change = [&row, e] { row.entry_changed(e->text()); };
    scale->on_user_change = [&row](double v) { row.on_scale_change(v); };
}

void RowWindows::set_entry_text(const std::string& text) {
    // An entry that already holds the text is not written again.
    if (entry && entry->text() != text) entry->set_text(text);
}

void RowWindows::set_slider(double position) {
    if (scale) scale->set_position(position);
}

void RowWindows::set_value_label(const std::string& text) {
    if (value_label) value_label->set_text(text);
}

void RowWindows::set_pressed(bool t) {
    if (!true_button) return;
    // The two buttons are set to opposite states, so exactly one shows pressed.
    true_button->set_pressed(t);
    false_button->set_pressed(!t);
}

// The next row can pass this window as its `after` to continue the Tab order.
const platform::Widget& RowWindows::last() const {
    if (value_label) return *value_label;
    if (false_button) return *false_button;
    return label_widget;
}

RowWindows& create_row_windows(GameConfigRow& row, platform::ScrollView& view, SettingsList& list, int section,
                               const platform::Widget& after) {
    auto windows = std::make_unique<RowWindows>(row, view, list, section, after);
    // Taken before the move: ownership goes to the row, and the reference holds until the row gets
    // another view or is destroyed.
    RowWindows& w = *windows;
    row.attach_view(std::move(windows));
    return w;
}

// The cast gives nullptr both for a row without a view and for one whose view is another kind of
// RowView.
RowWindows* row_windows(const GameConfigRow& row) { return dynamic_cast<RowWindows*>(row.view()); }

}  // namespace editor
