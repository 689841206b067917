/*
 * Keeps one setting's text, slider, value label and pressed button in step. On a numeric row an
 * edit in the entry or on the slider lands in var_, sync_from_entry derives the slider and label
 * from it, and edited_by_user hands the result to the twins. showing_text_ and mirroring_ keep
 * this from looping: the first drops the entry's echo, the second stops a twin from sending the
 * edit back. Reset and loading do not reach the twins.
 */
#include "editor/game_config_row.h"

#include <cmath>
#include <limits>
#include <utility>

#include "ini/number_text.h"
#include "platform/caught.h"
#include "core/unicode_case.h"

namespace editor {
namespace {

ini::IniValue as_value(const ini::Default& d) {
    if (const bool* b = std::get_if<bool>(&d)) return *b;
    return std::get<double>(d);
}

}  // namespace

double slider_max_for(double default_value) {
    // Written as a negation so that a not-a-number default also gives 100. A default of 100 gives
    // 100, one of 150 gives 300; a doubling that overflows is held to the largest double.
    if (!(default_value > 100)) return 100;
    const double m = 2 * default_value;
    return std::isfinite(m) ? m : std::numeric_limits<double>::max();
}

std::optional<double> slider_position_for(double x, double max) {
    // Not-a-number fails both comparisons below and would otherwise be returned as a position.
    if (std::isnan(x)) return std::nullopt;
    if (x < 0) return 0.0;
    if (x > max) return max;
    return x;
}

std::string on_off_start_text(const ini::IniValue& value) {
    if (const bool* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
    // A number: its decimal text with at least one digit after the point.
    if (const double* d = std::get_if<double>(&value)) return ini::value_text(*d);
    return std::get<std::string>(value);
}

bool reads_as_true(std::string_view start_text) {
    // What the game itself takes for true; a number 1 in the file arrives as 1.0.
    const std::string lower = core::to_lower_unicode(start_text);
    for (std::string_view t : {"true", "yes", "on", "1", "1.0"})
        if (lower == t) return true;
    return false;
}

// An on/off value, or a text that does not read as a number, falls back to the default.
double numeric_start(const ini::IniValue& value, double default_value) {
    if (const double* d = std::get_if<double>(&value)) return *d;
    if (const std::string* s = std::get_if<std::string>(&value))
        if (const auto x = ini::reads_as_number(*s)) return *x;
    return default_value;
}

GameConfigRow::GameConfigRow(std::string key_, std::string label_, ini::Default default_val_,
                             std::optional<ini::IniValue> current, std::optional<std::string> text)
    : key(std::move(key_)),
      label(std::move(label_)),
      default_val(default_val_),
      is_bool(std::holds_alternative<bool>(default_val_)) {
    const ini::IniValue start = current ? *current : as_value(default_val);
    if (is_bool) {
        // The spelling counts only together with a value from the file; without one the row starts
        // from the default's own text.
        start_on_off(start, current ? text : std::nullopt);
        return;
    }
    const double d = numeric_default();
    const double x = numeric_start(start, d);
    var_ = ini::short_form(x);
    // Taken from the formatted text, not the file's spelling, so a different way of writing the
    // same number does not make the row count as changed.
    start_value_ = var_;
    slider_max_ = slider_max_for(d);
    slider_position_ = slider_position_for(x, slider_max_).value_or(0);
    value_label_ = ini::short_form(x);
}

void GameConfigRow::start_on_off(const ini::IniValue& start, const std::optional<std::string>& text) {
    // The button shows how the game reads the value; the row writes the
    // file's own spelling back ("False" stays "False").
    var_ = text ? *text : on_off_start_text(start);
    bool_value_ = var_;
    start_value_ = var_;
    // Judged from the value, not the file's spelling: a number 1 becomes "1.0" here, which reads
    // as true.
    true_pressed_ = reads_as_true(on_off_start_text(start));
}

double GameConfigRow::numeric_default() const {
    if (const double* d = std::get_if<double>(&default_val)) return *d;
    return 0;
}

std::string GameConfigRow::get_value() const { return is_bool ? bool_value_ : var_; }

void GameConfigRow::show_pressed(bool t) {
    if (view_) view_->set_pressed(t);
}

// Only bool_value_ changes, which is what get_value returns on an on/off row; var_ keeps the
// starting text.
void GameConfigRow::set_true() {
    bool_value_ = "true";
    true_pressed_ = true;
    show_pressed(true);
    edited_by_user();
}

void GameConfigRow::set_false() {
    bool_value_ = "false";
    true_pressed_ = false;
    show_pressed(false);
    edited_by_user();
}

// Only the slider is held to its range. With a maximum of 100, a typed 500 puts the slider at 100
// while var_ still says "500".
void GameConfigRow::place_slider(double x) {
    if (const auto p = slider_position_for(x, slider_max_)) {
        slider_position_ = *p;
        if (view_) view_->set_slider(*p);
    }
}

void GameConfigRow::set_value_label(std::string text) {
    value_label_ = std::move(text);
    if (view_) view_->set_value_label(value_label_);
}

void GameConfigRow::on_scale_change(double v) {
    try {
        std::string text = ini::short_form(v);
        set_var(text);
        set_value_label(std::move(text));
        // Comes last because the twins copy var_ and value_label_, which must both be final.
        edited_by_user();
    } catch (...) {
        // The row stays as it was and usable.
        platform::log_caught("调整 " + key + " 的滑块");
    }
}

void GameConfigRow::sync_from_entry() {
    if (is_bool) return;
    try {
        const auto x = ini::reads_as_number(var_);
        // Text that is not a number yet, as while typing, leaves the slider and label at the last
        // number; var_ keeps the text.
        if (!x) return;
        place_slider(*x);
        set_value_label(ini::short_form(*x));
    } catch (...) {
        platform::log_caught("按输入框更新 " + key + " 的滑块");
    }
}

void GameConfigRow::set_var(std::string text) {
    var_ = std::move(text);
    if (view_ && !is_bool) {
        // Filling the entry may report a change; with the flag up, entry_changed ignores it
        // instead of passing it to the twins. The catch below makes sure the flag comes down
        // again.
        showing_text_ = true;
        try {
            view_->set_entry_text(var_);
        } catch (...) {
            platform::log_caught("显示 " + key + " 的值");
        }
        showing_text_ = false;
    }
    sync_from_entry();
}

void GameConfigRow::entry_changed(std::string text) {
    if (showing_text_) return;
    var_ = std::move(text);
    sync_from_entry();
    edited_by_user();
}

// start_value_ is left alone, so changed() still compares with what the row was built or loaded
// with.
void GameConfigRow::reset_to_default() {
    if (const bool* b = std::get_if<bool>(&default_val)) {
        bool_value_ = *b ? "true" : "false";
        true_pressed_ = *b;
        show_pressed(*b);
        return;
    }
    const double d = numeric_default();
    set_var(ini::short_form(d));
    place_slider(d);
    set_value_label(ini::short_form(d));
}

void GameConfigRow::show_loaded(const ini::IniValue& current, std::optional<std::string> text) {
    if (is_bool) {
        start_on_off(current, text);
        show_pressed(true_pressed_);
        return;
    }
    const double x = numeric_start(current, numeric_default());
    set_var(ini::short_form(x));
    // Read back after set_var, so changed() is false right after loading.
    start_value_ = var_;
    // place_slider would leave the old position for not-a-number; here it becomes 0, as in the
    // constructor.
    slider_position_ = slider_position_for(x, slider_max_).value_or(0);
    if (view_) view_->set_slider(slider_position_);
    set_value_label(ini::short_form(x));
}

void GameConfigRow::attach_view(std::unique_ptr<RowView> view) {
    view_ = std::move(view);
    if (!view_) return;
    if (is_bool) {
        view_->set_pressed(true_pressed());
        return;
    }
    showing_text_ = true;
    view_->set_entry_text(var_);
    showing_text_ = false;
    view_->set_slider(slider_position_);
    view_->set_value_label(value_label_);
}

// The link goes both ways and keeps plain pointers, so linked rows must both be alive whenever one
// is edited.
void GameConfigRow::link_twin(GameConfigRow& other) {
    if (&other == this || other.is_bool != is_bool) return;
    twins_.push_back(&other);
    other.twins_.push_back(this);
}

void GameConfigRow::edited_by_user() {
    if (mirroring_) return;
    for (GameConfigRow* t : twins_) {
        // The twin's own setter calls edited_by_user, which returns at once while this is set. An
        // edit thus travels one link only, so three rows of one key need every pair linked.
        t->mirroring_ = true;
        try {
            if (is_bool) {
                if (bool_value_ == "true") t->set_true();
                else t->set_false();
            } else {
                t->set_var(var_);
                // Copied separately, since text that is no number would leave the twin's label at
                // its own earlier number.
                t->set_value_label(value_label_);
            }
        } catch (...) {
            platform::log_caught("同步 " + key + " 的另一行");
        }
        t->mirroring_ = false;
    }
}

}  // namespace editor
