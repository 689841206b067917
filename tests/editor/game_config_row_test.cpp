/*
 * Drives GameConfigRow, the state behind one line of a settings editor, through its public calls
 * and checks three things that have to agree: the text it would save, the slider position or
 * pressed button, and what its view was told to show. The rows here are built from a key, a label,
 * a default and an optional value from the file, and the type of the default decides between a
 * numeric and an on/off row. A view is optional: the row takes ownership of it in attach_view, and
 * the tests keep a raw pointer to read what arrived. Text that is typed or loaded is kept as
 * written even where the slider cannot show it, and changed() compares texts, not meanings.
 */
#include "editor/game_config_row.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace editor {
namespace {

// Records what the row shows, as its windows would.
struct RecordingView : RowView {
    std::string entry;
    // Starts outside the range, which begins at 0, so a slider that was never set can't pass for
    // one set to its lowest position.
    double slider = -1;
    std::string value_label;
    int pressed = -1;  // -1 never set, 0 false pressed, 1 true pressed
    // The log catches calls that leave no trace in the fields, such as setting the entry to the
    // text it already holds.
    std::vector<std::string> calls;
    void set_entry_text(const std::string& t) override {
        entry = t;
        calls.push_back("entry " + t);
    }
    void set_slider(double v) override {
        slider = v;
        calls.push_back("slider");
    }
    void set_value_label(const std::string& t) override {
        value_label = t;
        calls.push_back("label " + t);
    }
    void set_pressed(bool t) override {
        pressed = t ? 1 : 0;
        calls.push_back(t ? "pressed true" : "pressed false");
    }
};

// A view whose entry reports every text set into it as a change, the way a
// Win32 edit control sends EN_CHANGE after WM_SETTEXT.
struct EchoingView : RecordingView {
    // Not owned: the row owns the view, so this only points back. While it is null the view merely
    // records.
    GameConfigRow* row = nullptr;
    void set_entry_text(const std::string& t) override {
        RecordingView::set_entry_text(t);
        // This re-enters the row while it is still inside its own call to set_entry_text. If
        // entry_changed answered by setting the entry again, the two would call each other without
        // end.
        if (row) row->entry_changed(t);
    }
};

TEST(SliderRange, MaximumFollowsTheDefault) {
    struct Case { double def; double max; };
    const Case cases[] = {
        {0, 100}, {0.2, 100}, {1.0, 100}, {15, 100}, {100, 100},  // up to 100: 0..100
        {100.5, 201}, {300, 600}, {3600, 7200},                   // above: twice the default
        {-5, 100},
    };
    for (const auto& c : cases) EXPECT_EQ(slider_max_for(c.def), c.max) << c.def;
    // Twice the largest double overflows to infinity, so the doubling rule alone would fail here;
    // the range has to stay finite.
    EXPECT_TRUE(std::isfinite(slider_max_for(std::numeric_limits<double>::max())));
}

TEST(SliderRange, PositionIsHeldToTheRange) {
    const double inf = std::numeric_limits<double>::infinity();
    // The result is an optional, and an empty one equals no number, so these comparisons also
    // check that a position was given. NaN, the last case, has no place on the range and gives an
    // empty one.
    EXPECT_EQ(slider_position_for(150, 100), 100);
    EXPECT_EQ(slider_position_for(-5, 100), 0);
    EXPECT_EQ(slider_position_for(2.5, 100), 2.5);
    EXPECT_EQ(slider_position_for(inf, 600), 600);
    EXPECT_EQ(slider_position_for(-inf, 600), 0);
    EXPECT_FALSE(slider_position_for(std::nan(""), 100).has_value());
}

TEST(NumericRow, StartsFromTheFileValueOrTheDefault) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        double def;
        std::optional<ini::IniValue> current;
        const char* entry;
        double slider;
        const char* label;
    };
    // The entry and label show the number itself while the slider is held to its range: 150 with a
    // default of 1 shows "150" at position 100. Text is parsed first, so " 2.50 " becomes 2.5,
    // while "abc", empty text and a boolean fall back to the default. For negative zero only the
    // text checks can notice the sign, since -0.0 equals 0.
    const Case cases[] = {
        {"no value: the default", 1.0, std::nullopt, "1", 1, "1"},
        {"default passed as value", 1.0, ini::IniValue{1.0}, "1", 1, "1"},
        {"fractional file value", 1.0, ini::IniValue{2.5}, "2.5", 2.5, "2.5"},
        {"beyond the range: entry keeps it", 1.0, ini::IniValue{150.0}, "150", 100, "150"},
        {"below the range", 1.0, ini::IniValue{-5.0}, "-5", 0, "-5"},
        {"big whole number in full", 1.0, ini::IniValue{1e20}, "100000000000000000000", 100,
         "100000000000000000000"},
        {"tiny number in exponent form", 1.0, ini::IniValue{1e-7}, "1e-07", 1e-7, "1e-07"},
        {"text that reads as a number", 1.0, ini::IniValue{std::string(" 2.50 ")}, "2.5", 2.5, "2.5"},
        {"text that is no number", 1.0, ini::IniValue{std::string("abc")}, "1", 1, "1"},
        {"empty text", 0.2, ini::IniValue{std::string()}, "0.2", 0.2, "0.2"},
        {"boolean on a numeric row", 300, ini::IniValue{true}, "300", 300, "300"},
        {"default 300: range to 600", 300, ini::IniValue{650.0}, "650", 600, "650"},
        {"infinity from the reader", 1.0, ini::IniValue{inf}, "inf", 100, "inf"},
        {"negative zero", 1.0, ini::IniValue{-0.0}, "0", 0, "0"},
    };
    for (const auto& c : cases) {
        GameConfigRow row("K", "标签", c.def, c.current);
        EXPECT_FALSE(row.is_bool) << c.what;
        EXPECT_EQ(row.var(), c.entry) << c.what;
        EXPECT_EQ(row.get_value(), c.entry) << c.what;
        EXPECT_EQ(row.slider_position(), c.slider) << c.what;
        EXPECT_EQ(row.value_label_text(), c.label) << c.what;
    }
}

TEST(NumericRow, WindowsAttachedLaterShowTheState) {
    GameConfigRow row("K", "标签", 1.0, ini::IniValue{150.0});
    auto view = std::make_unique<EchoingView>();
    auto* v = view.get();
    // Has to come before attach_view: the texts set while attaching are then echoed back as edits,
    // which is the case under test.
    v->row = &row;
    row.attach_view(std::move(view));
    EXPECT_EQ(v->entry, "150");
    EXPECT_EQ(v->slider, 100);
    EXPECT_EQ(v->value_label, "150");
    // Showing the text is no edit: the value stays as it came from the file.
    EXPECT_EQ(row.get_value(), "150");
}

TEST(NumericRow, TypingMovesSliderAndLabelButNeverRewritesTheEntry) {
    struct Step { const char* typed; double slider; const char* label; };
    // The steps run on one row, so their order matters: "abc" expects the 100 and "1000" left by
    // "1e3", and "nan" the 0 and "-inf" left by "-1e999".
    const Step steps[] = {
        {"2.", 2, "2"},
        {"2.5", 2.5, "2.5"},
        {"150", 100, "150"},
        {"-5", 0, "-5"},
        {"1e3", 100, "1000"},
        {"abc", 100, "1000"},   // no number: both stay
        {"", 100, "1000"},
        {" 7 ", 7, "7"},
        {"1e999", 100, "inf"},  // beyond doubles: the far end, the row still works
        {"-1e999", 0, "-inf"},
        {"nan", 0, "-inf"},     // a word, not a number
        {"0.25", 0.25, "0.25"},
    };
    GameConfigRow row("K", "标签", 1.0, ini::IniValue{1.0});
    auto view = std::make_unique<EchoingView>();
    auto* v = view.get();
    v->row = &row;
    row.attach_view(std::move(view));
    for (const auto& s : steps) {
        // Stands in for the user: an edit control already holds the new text when it reports the
        // change.
        v->entry = s.typed;
        v->calls.clear();
        row.entry_changed(s.typed);
        EXPECT_EQ(row.get_value(), s.typed) << s.typed;
        EXPECT_EQ(row.slider_position(), s.slider) << s.typed;
        EXPECT_EQ(v->slider, s.slider) << s.typed;
        EXPECT_EQ(v->value_label, s.label) << s.typed;
        // Writing the parsed number back would turn "2." into "2" and take away the point before
        // the user could type the 5 of 2.5.
        EXPECT_EQ(v->entry, s.typed) << "entry rewritten after typing " << s.typed;
        // rfind with position 0 returns 0 only if the call starts with "entry". This also catches
        // a rewrite with the same text, which the check above can't see.
        for (const auto& call : v->calls) EXPECT_NE(call.rfind("entry", 0), 0u) << s.typed;
    }
}

TEST(NumericRow, SliderMovementWritesShortFormIntoEntryAndLabel) {
    GameConfigRow row("K", "标签", 1.0, ini::IniValue{1.0});
    auto view = std::make_unique<EchoingView>();
    auto* v = view.get();
    v->row = &row;
    row.attach_view(std::move(view));
    // The text needs all these digits to read back as the same double. The echo sends it through
    // entry_changed, so a rounded text could shift the position checked below.
    row.on_scale_change(37.254901960784316);
    EXPECT_EQ(v->entry, "37.254901960784316");
    EXPECT_EQ(v->value_label, "37.254901960784316");
    EXPECT_EQ(row.get_value(), "37.254901960784316");
    EXPECT_EQ(row.slider_position(), 37.254901960784316);
    row.on_scale_change(42.0);
    EXPECT_EQ(row.get_value(), "42");
    EXPECT_EQ(v->value_label, "42");
}

TEST(NumericRow, WithoutWindowsEverythingStillWorks) {
    // No view is attached, so each call below has to work on the row's state alone. The start text
    // is no number, which leaves the row at 0.2.
    GameConfigRow row("K", "标签", 0.2, ini::IniValue{std::string("abc")});
    row.entry_changed("5");
    EXPECT_EQ(row.slider_position(), 5);
    row.on_scale_change(12.5);
    EXPECT_EQ(row.get_value(), "12.5");
    row.reset_to_default();
    EXPECT_EQ(row.get_value(), "0.2");
    EXPECT_EQ(row.value_label_text(), "0.2");
    EXPECT_EQ(row.slider_position(), 0.2);
}

TEST(NumericRow, ResetPutsTheDefaultBack) {
    struct Case { double def; const char* text; double slider; };
    const Case cases[] = {{1.0, "1", 1}, {0.2, "0.2", 0.2}, {300, "300", 300}, {3600, "3600", 3600}};
    for (const auto& c : cases) {
        GameConfigRow row("K", "标签", c.def, ini::IniValue{std::string("abc")});
        auto view = std::make_unique<EchoingView>();
        auto* v = view.get();
        v->row = &row;
        row.attach_view(std::move(view));
        row.entry_changed("abc");
        // Both values lie inside the ranges (0 to 600 for a default of 300) and differ from every
        // default in the table. The "xyz" that follows moves neither slider nor label, so the
        // reset has to restore all three parts.
        row.on_scale_change(c.def == 300 ? 599 : 99);
        row.entry_changed("xyz");
        row.reset_to_default();
        EXPECT_EQ(row.get_value(), c.text);
        EXPECT_EQ(v->entry, c.text);
        EXPECT_EQ(v->value_label, c.text);
        EXPECT_EQ(v->slider, c.slider);
    }
}

TEST(OnOffRow, StartTextAndPressedButton) {
    struct Case {
        const char* what;
        bool def;
        std::optional<ini::IniValue> current;
        const char* value;
        bool true_pressed;
    };
    // Numbers keep a decimal part here, so 1 becomes "1.0" where a numeric row shows "1". Only
    // exactly 1 counts as true among numbers; 300 and 0.5 do not. Text is kept as written and
    // matched as a whole word without regard to case: "YES" is true, "Yes please" is false.
    const Case cases[] = {
        {"default true", true, std::nullopt, "true", true},
        {"default false", false, std::nullopt, "false", false},
        {"file true", false, ini::IniValue{true}, "true", true},
        {"file false", true, ini::IniValue{false}, "false", false},
        {"file 1 read as the number 1: the game reads it as true", false, ini::IniValue{1.0}, "1.0",
         true},
        {"file 0", true, ini::IniValue{0.0}, "0.0", false},
        {"file 300", false, ini::IniValue{300.0}, "300.0", false},
        {"file 0.5", false, ini::IniValue{0.5}, "0.5", false},
        {"yes in capitals, kept as written", false, ini::IniValue{std::string("YES")}, "YES", true},
        {"On in mixed case", false, ini::IniValue{std::string("On")}, "On", true},
        {"text TRUE kept by a reader would still be true", false, ini::IniValue{std::string("TRUE")},
         "TRUE", true},
        {"no, off and words near true are false", true, ini::IniValue{std::string("Yes please")},
         "Yes please", false},
        {"off", true, ini::IniValue{std::string("OFF")}, "OFF", false},
        {"empty text", true, ini::IniValue{std::string()}, "", false},
        {"letters beyond ASCII are compared lowered", true, ini::IniValue{std::string("ÄÖ ÉTÉ ΔΣ Ж")},
         "ÄÖ ÉTÉ ΔΣ Ж", false},
        {"full-width letters are not the word yes", false, ini::IniValue{std::string("ＹＥＳ")},
         "ＹＥＳ", false},
    };
    for (const auto& c : cases) {
        // c.def is a bool, and that alone makes this an on/off row; a current value that is a
        // number or text doesn't change the kind.
        GameConfigRow row("bK", "标签", c.def, c.current);
        EXPECT_TRUE(row.is_bool) << c.what;
        EXPECT_EQ(row.get_value(), c.value) << c.what;
        EXPECT_EQ(row.var(), c.value) << c.what;
        EXPECT_EQ(row.true_pressed(), c.true_pressed) << c.what;
        auto view = std::make_unique<RecordingView>();
        auto* v = view.get();
        row.attach_view(std::move(view));
        // pressed starts at -1, so this fails if attaching the view doesn't show the button state
        // at once.
        EXPECT_EQ(v->pressed, c.true_pressed ? 1 : 0) << c.what;
    }
}

TEST(OnOffRow, ButtonsAndReset) {
    GameConfigRow row("bK", "标签", true, ini::IniValue{1.0});
    auto view = std::make_unique<RecordingView>();
    auto* v = view.get();
    row.attach_view(std::move(view));
    // Saved untouched, the row writes the text it started from.
    EXPECT_EQ(row.get_value(), "1.0");
    EXPECT_EQ(v->pressed, 1);
    // Moves away from true first, so that the 1 expected after set_true must come from a new call
    // and not from attaching.
    row.set_false();
    EXPECT_EQ(v->pressed, 0);
    row.set_true();
    EXPECT_EQ(row.get_value(), "true");
    EXPECT_EQ(v->pressed, 1);
    row.set_false();
    EXPECT_EQ(row.get_value(), "false");
    EXPECT_EQ(v->pressed, 0);
    row.reset_to_default();
    EXPECT_EQ(row.get_value(), "true");
    EXPECT_EQ(v->pressed, 1);
    // Typing has no place on an on/off row: var only carried the start text.
    EXPECT_EQ(row.var(), "1.0");
}

TEST(OnOffRow, WritesTheFilesSpellingUntilChanged) {
    struct Case {
        const char* what;
        ini::IniValue value;
        const char* text;
        bool true_pressed;
    } cases[] = {
        {"False stays False", false, "False", false},
        {"TRUE stays TRUE", true, "TRUE", true},
        {"1 stays 1, not 1.0", 1.0, "1", true},
        {"0.0 stays as written", 0.0, "0.00", false},
    };
    for (const auto& c : cases) {
        // The spelling is passed beside the value because the value has lost it: "False" and
        // "false" are both just false, and "0.00" is just 0.
        GameConfigRow row("bK", "标签", true, c.value, c.text);
        EXPECT_EQ(row.get_value(), c.text) << c.what;
        EXPECT_EQ(row.true_pressed(), c.true_pressed) << c.what;
        EXPECT_FALSE(row.changed()) << c.what;
        if (c.true_pressed) row.set_true();
        else row.set_false();
        // Pressing the button already pressed writes the tool's own word.
        EXPECT_EQ(row.get_value(), c.true_pressed ? "true" : "false") << c.what;
        // Pressing the same button can still count as a change: "TRUE" becomes "true", which is a
        // different text to save.
        EXPECT_EQ(row.changed(), row.get_value() != std::string(c.text)) << c.what;
    }
}

TEST(OnOffRow, ShowLoadedPressesTheButtonOfWhatItWillSave) {
    GameConfigRow row("bK", "标签", false, ini::IniValue{true}, "True");
    auto view = std::make_unique<RecordingView>();
    auto* v = view.get();
    row.attach_view(std::move(view));
    EXPECT_EQ(v->pressed, 1);
    struct Step {
        ini::IniValue value;
        std::optional<std::string> text;
        const char* saved;
        bool pressed;
    } steps[] = {
        {false, "false", "false", false},
        {true, "True", "True", true},
        {std::string("off"), std::nullopt, "off", false},
        {1.0, std::nullopt, "1.0", true},
    };
    for (const auto& s : steps) {
        // Each load replaces the text that changed() compares with, so the row counts as untouched
        // again.
        row.show_loaded(s.value, s.text);
        EXPECT_EQ(row.get_value(), s.saved);
        EXPECT_EQ(row.true_pressed(), s.pressed) << s.saved;
        EXPECT_EQ(v->pressed, s.pressed ? 1 : 0) << s.saved;
        EXPECT_FALSE(row.changed()) << s.saved;
    }
    // The last step left "1.0" with true already pressed. The button stays the same, but the saved
    // text becomes "true", so the row has changed.
    row.set_true();
    EXPECT_TRUE(row.changed());
    row.show_loaded(true, "true");
    EXPECT_FALSE(row.changed());
}

TEST(NumericRow, ChangedMeansItWouldWriteSomethingElse) {
    GameConfigRow row("K", "标签", 1.0, ini::IniValue{2.5});
    EXPECT_FALSE(row.changed());
    row.entry_changed("3");
    EXPECT_TRUE(row.changed());
    // Typing the start text again clears the change; no flag remembers that an edit took place.
    row.entry_changed("2.5");
    EXPECT_FALSE(row.changed());
    row.reset_to_default();
    // The default would be written as "1", which differs from the loaded "2.5". Loading 1.0 next
    // makes "1" the new starting point.
    EXPECT_TRUE(row.changed());
    row.show_loaded(ini::IniValue{1.0});
    EXPECT_FALSE(row.changed());
}

TEST(TwinRows, AnEditOfEitherShowsInBoth) {
    GameConfigRow first("KickIdlePlayersPeriod", "踢出空闲玩家时间", 3600.0, ini::IniValue{3600.0});
    GameConfigRow later("KickIdlePlayersPeriod", "踢出空闲玩家时间", 3600.0, ini::IniValue{3600.0});
    // One call links both directions: edits of later reach first below without a second link.
    first.link_twin(later);
    auto view = std::make_unique<EchoingView>();
    auto* v = view.get();
    // Only later has a view, and it echoes. An edit passed on from first therefore comes back as
    // an edit of later, and the pair must settle instead of handing it to and fro.
    v->row = &later;
    later.attach_view(std::move(view));

    first.entry_changed("1800");
    EXPECT_EQ(later.get_value(), "1800");
    EXPECT_EQ(v->entry, "1800");
    EXPECT_EQ(later.slider_position(), 1800);
    EXPECT_EQ(first.get_value(), "1800");

    later.entry_changed("900");
    EXPECT_EQ(first.get_value(), "900");
    // The default of 3600 gives a range up to 7200, so this is the far end and isn't cut.
    first.on_scale_change(7200);
    EXPECT_EQ(later.get_value(), "7200");
    EXPECT_EQ(v->value_label, "7200");
    // Text that is no number is passed on as well, so both rows would save the same thing.
    first.entry_changed("abc");
    EXPECT_EQ(later.get_value(), "abc");

    GameConfigRow a("bAutoPvETimer", "自动PvE计时", false, ini::IniValue{false});
    GameConfigRow b("bAutoPvETimer", "自动PvE计时", false, ini::IniValue{false});
    a.link_twin(b);
    a.set_true();
    EXPECT_EQ(b.get_value(), "true");
    EXPECT_TRUE(b.true_pressed());
    b.set_false();
    EXPECT_EQ(a.get_value(), "false");
}

}  // namespace
}  // namespace editor
