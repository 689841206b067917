// The windows of a setting row, created in the tab's scroll view when its
// section is first shown, and kept in step with the row's state.
#pragma once

#include <memory>

#include "editor/game_config_row.h"
#include "editor/settings_list.h"
#include "platform/widgets.h"

namespace editor {

class RowWindows final : public RowView {
public:
    // The windows follow `after` in the order Tab visits them.
    RowWindows(GameConfigRow& row, platform::ScrollView& view, SettingsList& list, int section,
               const platform::Widget& after);

    void set_entry_text(const std::string& text) override;
    void set_slider(double position) override;
    void set_value_label(const std::string& text) override;
    void set_pressed(bool true_pressed) override;

    // The row's last window in the order Tab visits them.
    const platform::Widget& last() const;

    // The label and the inputs are siblings, the label first, so that it
    // names the input after it for screen readers. They go on in a second
    // line when the list is narrow.
    platform::Label label_widget;
    // On/off rows.
    std::unique_ptr<platform::ToggleButton> true_button;
    std::unique_ptr<platform::ToggleButton> false_button;
    // Numeric rows.
    std::unique_ptr<platform::Entry> entry;
    std::unique_ptr<platform::Slider> scale;
    std::unique_ptr<platform::Label> value_label;
};

// Creates the row's windows in the view, after `after` in the order Tab
// visits them, adds them to the section's rows and attaches them to the row,
// which shows its state in them at once.
RowWindows& create_row_windows(GameConfigRow& row, platform::ScrollView& view, SettingsList& list, int section,
                               const platform::Widget& after);

// The row's windows, or nullptr while its section was never shown.
RowWindows* row_windows(const GameConfigRow& row);

}  // namespace editor
