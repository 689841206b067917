// The windows of a setting row, created in a section's content frame when the
// section is first shown, and kept in step with the row's state.
#pragma once

#include <memory>

#include "editor/game_config_row.h"
#include "platform/widgets.h"

namespace editor {

class RowWindows final : public RowView {
public:
    RowWindows(GameConfigRow& row, platform::Frame& parent, platform::StackLayout& column);

    void set_entry_text(const std::string& text) override;
    void set_slider(double position) override;
    void set_value_label(const std::string& text) override;
    void set_pressed(bool true_pressed) override;

    // The label and the inputs are siblings in the row, the label first, so
    // that it names the input after it for screen readers.
    // Its windows go on in a second row when the list is narrow.
    platform::Frame row_frame;
    platform::Label label_widget;
    // On/off rows.
    std::unique_ptr<platform::ToggleButton> true_button;
    std::unique_ptr<platform::ToggleButton> false_button;
    // Numeric rows.
    std::unique_ptr<platform::Entry> entry;
    std::unique_ptr<platform::Slider> scale;
    std::unique_ptr<platform::Label> value_label;
};

// Creates the row's windows in parent and attaches them to the row, which
// shows its state in them at once.
RowWindows& create_row_windows(GameConfigRow& row, platform::Frame& parent, platform::StackLayout& column);

// The row's windows, or nullptr while its section was never shown.
RowWindows* row_windows(const GameConfigRow& row);

}  // namespace editor
