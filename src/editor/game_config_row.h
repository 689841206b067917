// One setting row: an ini key, its Chinese label and its value as text.
//
// The row object holds the whole state (the observable text `var`, the
// on/off value, where the slider stands, what the value label says) and is
// complete without windows: a tab creates its 197 rows at start-up but their
// windows only when a section is first shown. The windows, once there, are a
// RowView that mirrors the state; save and reset work on the state alone.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ini/catalogue.h"
#include "ini/reader.h"

namespace editor {

// What a row's windows show. The row calls it on every change of its state.
class RowView {
public:
    virtual ~RowView() = default;
    // Numeric rows. set_entry_text never counts as an edit by the user, and
    // set_slider never as a movement of the slider.
    virtual void set_entry_text(const std::string& text) = 0;
    virtual void set_slider(double position) = 0;
    virtual void set_value_label(const std::string& text) = 0;
    // On/off rows: true shows "True - 启用" pressed and "False - 禁用" released.
    virtual void set_pressed(bool true_pressed) = 0;
};

class GameConfigRow {
public:
    // current: the value read from the ini file (the tab passes the default
    // when the file has none); text: how the file spells it, which an on/off
    // row writes back until it is changed.
    GameConfigRow(std::string key, std::string label, ini::Default default_val,
                  std::optional<ini::IniValue> current = std::nullopt, std::optional<std::string> text = std::nullopt);
    GameConfigRow(const GameConfigRow&) = delete;
    GameConfigRow& operator=(const GameConfigRow&) = delete;

    const std::string key;
    const std::string label;
    const ini::Default default_val;
    const bool is_bool;

    // On an on/off row `bool_value`; on a numeric row the entry's text exactly
    // as the user left it.
    std::string get_value() const;

    void set_true();
    void set_false();
    // The slider was moved by the user to v.
    void on_scale_change(double v);
    // Runs after every change of `var`.
    void sync_from_entry();
    void reset_to_default();
    // The row starts over from a value read from the file, as if it had
    // been built with it; the windows, if any, show it, the pressed button
    // included.
    void show_loaded(const ini::IniValue& current, std::optional<std::string> text = std::nullopt);
    // Whether what the row would write differs from what it started from
    // (built, or last shown_loaded): only such a row adds a missing key.
    bool changed() const { return get_value() != start_value_; }

    // `var`, the row's value text (bound to the entry on a numeric row).
    const std::string& var() const { return var_; }
    // Sets `var` from code: the entry shows it and sync_from_entry runs.
    void set_var(std::string text);
    // The entry reports the user's edit: `var` takes the text as it stands.
    void entry_changed(std::string text);

    // State, for the windows built later and for tests.
    const std::string& bool_value() const { return bool_value_; }
    // Which button shows pressed: until one is used, the one for what the
    // game reads the starting text as, while get_value keeps that text.
    bool true_pressed() const { return true_pressed_; }
    double slider_max() const { return slider_max_; }
    double slider_position() const { return slider_position_; }
    const std::string& value_label_text() const { return value_label_; }
    double numeric_default() const;

    // Windows come and show the state at once; the row keeps them up to date.
    void attach_view(std::unique_ptr<RowView> view);
    RowView* view() const { return view_.get(); }

    // Rows of one key on one tab: a user's edit of either is shown in both,
    // so the one that decides the saved value always shows the last edit.
    void link_twin(GameConfigRow& other);

private:
    void show_pressed(bool true_pressed);
    void start_on_off(const ini::IniValue& start, const std::optional<std::string>& text);
    void place_slider(double x);
    void set_value_label(std::string text);
    void edited_by_user();

    std::string var_;
    std::string bool_value_;
    std::string start_value_;  // get_value() as the row started
    bool true_pressed_ = false;
    double slider_max_ = 100;
    double slider_position_ = 0;
    std::string value_label_;
    std::unique_ptr<RowView> view_;
    std::vector<GameConfigRow*> twins_;
    bool showing_text_ = false;  // set_entry_text in progress: its echo is no edit
    bool mirroring_ = false;     // taking a twin's edit: not passed back
};

// Slider range of a numeric row: 0 to twice the default above 100, else 0 to 100.
double slider_max_for(double default_value);
// Where the slider stands for the number x: x held to 0..max; not-a-number
// gives nothing (the slider stays where it is).
std::optional<double> slider_position_for(double x, double max);
// The text an on/off row starts from when the file's own spelling is not
// known: a text as it is, true/false and numbers as the tool writes them.
std::string on_off_start_text(const ini::IniValue& value);
// True for a starting text the game reads as true, in any letter case:
// "true", "yes", "on", "1" and "1.0" (the text of the number 1).
bool reads_as_true(std::string_view start_text);
// The number a numeric row starts from.
double numeric_start(const ini::IniValue& value, double default_value);

}  // namespace editor
