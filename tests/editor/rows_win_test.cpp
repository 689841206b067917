// Setting rows through their real controls: entry, slider, value label and
// the two on/off buttons.
#include "editor_fixture_win.h"
#include "ini/number_text.h"

namespace editor_test {
namespace {

class Rows : public EditorWindow {
protected:
    void SetUp() override {
        EditorWindow::SetUp();
        put(paths.GAME_INI_PATH,
            "[/script/shootergame.shootergamemode]\r\n"
            "KillXPMultiplier=150\r\n"
            "HarvestXPMultiplier=2.5\r\n"
            "CraftXPMultiplier=abc\r\n"
            "bDisableLootCrates=1\r\n"
            "bUseCorpseLocator=FALSE\r\n"
            "MaxStructuresInRange=1e999\r\n");
        open();
        select(1);
    }
    static int slider_step(platform::Slider& s) {
        return static_cast<int>(SendMessageW(s.hwnd(), TBM_GETPOS, 0, 0));
    }
};

TEST_F(Rows, NumericRowsFromFileValuesAndDefaults) {
    auto& tab = app_->editors().game_tab();
    expand(section(tab, "经验倍率"));
    struct Case { const char* key; const char* entry; double slider; const char* label; };
    const Case cases[] = {
        {"KillXPMultiplier", "150", 100, "150"},      // beyond the slider: entry keeps 150
        {"HarvestXPMultiplier", "2.5", 2.5, "2.5"},
        {"CraftXPMultiplier", "1", 1, "1"},           // no number in the file: the default
        {"GenericXPMultiplier", "1", 1, "1"},         // not in the file
    };
    for (const auto& c : cases) {
        auto& w = windows(row(tab, c.key));
        EXPECT_EQ(window_text(w.entry->hwnd()), c.entry) << c.key;
        EXPECT_EQ(w.scale->position(), c.slider) << c.key;
        EXPECT_EQ(w.scale->maximum(), 100) << c.key;
        EXPECT_EQ(w.value_label->text(), c.label) << c.key;
        EXPECT_EQ(row(tab, c.key).get_value(), c.entry) << c.key;
    }
    EXPECT_EQ(slider_step(*windows(row(tab, "KillXPMultiplier")).scale), platform::Slider::steps);

    // An infinity from the file: the row comes up and stays usable.
    expand(section(tab, "建筑与结构"));
    auto& inf = windows(row(tab, "MaxStructuresInRange"));
    EXPECT_EQ(window_text(inf.entry->hwnd()), "inf");
    EXPECT_EQ(inf.scale->position(), 21000);
    type(*inf.entry, "20");
    EXPECT_EQ(inf.scale->position(), 20);
    EXPECT_EQ(inf.value_label->text(), "20");
}

TEST_F(Rows, TypingMovesSliderAndLabelOnlyForNumbers) {
    auto& tab = app_->editors().game_tab();
    expand(section(tab, "经验倍率"));
    auto& r = row(tab, "GenericXPMultiplier");
    auto& w = windows(r);
    struct Step { const char* typed; double slider; const char* label; };
    const Step steps[] = {
        {"2.", 2, "2"}, {"2.5", 2.5, "2.5"}, {"150", 100, "150"}, {"-5", 0, "-5"},
        {"1e3", 100, "1000"}, {"abc", 100, "1000"}, {"", 100, "1000"}, {"1e999", 100, "inf"},
        {"0.5", 0.5, "0.5"},
    };
    for (const auto& s : steps) {
        type(*w.entry, s.typed);
        EXPECT_EQ(window_text(w.entry->hwnd()), s.typed) << "entry rewritten after " << s.typed;
        EXPECT_EQ(r.get_value(), s.typed);
        EXPECT_EQ(w.scale->position(), s.slider) << s.typed;
        EXPECT_EQ(w.value_label->text(), s.label) << s.typed;
    }
}

TEST_F(Rows, OnlyTheUsersSliderMovementWritesTheEntry) {
    auto& tab = app_->editors().game_tab();
    expand(section(tab, "经验倍率"));
    auto& r = row(tab, "GenericXPMultiplier");
    auto& w = windows(r);

    // From code: the slider moves, entry and label stay.
    w.scale->set_position(40);
    pump();
    EXPECT_EQ(window_text(w.entry->hwnd()), "1");
    EXPECT_EQ(w.value_label->text(), "1");

    // By the keyboard: End takes it to the far end.
    SetFocus(w.scale->hwnd());
    SendMessageW(w.scale->hwnd(), WM_KEYDOWN, VK_END, 0);
    SendMessageW(w.scale->hwnd(), WM_KEYUP, VK_END, 0);
    pump();
    EXPECT_EQ(window_text(w.entry->hwnd()), "100");
    EXPECT_EQ(w.value_label->text(), "100");
    EXPECT_EQ(r.get_value(), "100");

    // Dragging the thumb with the mouse: entry and label follow with every
    // digit of the slider's value.
    RECT thumb{};
    SendMessageW(w.scale->hwnd(), TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    RECT channel{};
    SendMessageW(w.scale->hwnd(), TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    const int y = (thumb.top + thumb.bottom) / 2;
    const int x0 = (thumb.left + thumb.right) / 2;
    const int x1 = (channel.left + channel.right) / 2 - 7;
    SendMessageW(w.scale->hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x0, y));
    SendMessageW(w.scale->hwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x1, y));
    SendMessageW(w.scale->hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(x1, y));
    pump();
    const double v = w.scale->position();
    EXPECT_GT(v, 0);
    EXPECT_LT(v, 100);
    EXPECT_EQ(window_text(w.entry->hwnd()), ini::short_form(v));
    EXPECT_EQ(w.value_label->text(), ini::short_form(v));
    EXPECT_EQ(r.get_value(), ini::short_form(v));
}

TEST_F(Rows, OnOffRowsShowOneButtonPressed) {
    auto& tab = app_->editors().game_tab();
    expand(section(tab, "战利品"));
    expand(section(tab, "其他设置"));
    auto& loot = row(tab, "bDisableLootCrates");  // file value 1: the number 1, true to the game
    auto& lw = windows(loot);
    EXPECT_EQ(loot.get_value(), "1");  // written back as the file spells it
    EXPECT_TRUE(lw.true_button->pressed());
    EXPECT_FALSE(lw.false_button->pressed());

    auto& corpse = row(tab, "bUseCorpseLocator");  // FALSE in the file, default true
    auto& cw = windows(corpse);
    EXPECT_EQ(corpse.get_value(), "FALSE");
    EXPECT_TRUE(cw.false_button->pressed());

    auto& respecs = row(tab, "bAllowUnlimitedRespecs");  // not in the file, default true
    EXPECT_EQ(respecs.get_value(), "true");
    EXPECT_TRUE(windows(respecs).true_button->pressed());
    EXPECT_FALSE(windows(respecs).false_button->pressed());

    click(*lw.true_button);
    EXPECT_EQ(loot.get_value(), "true");
    EXPECT_TRUE(lw.true_button->pressed());
    EXPECT_FALSE(lw.false_button->pressed());
    click(*lw.false_button);
    EXPECT_EQ(loot.get_value(), "false");
    EXPECT_FALSE(lw.true_button->pressed());
    EXPECT_TRUE(lw.false_button->pressed());
    click(*lw.false_button);  // again: stays false
    EXPECT_EQ(loot.get_value(), "false");
    EXPECT_TRUE(lw.false_button->pressed());
}

TEST_F(Rows, LayoutOfARow) {
    auto& tab = app_->editors().game_tab();
    expand(section(tab, "PVP设置"));
    auto& num = windows(row(tab, "IncreasePvPRespawnIntervalCheckPeriod"));  // default 300
    EXPECT_EQ(num.scale->maximum(), 600);
    EXPECT_EQ(num.scale->geometry().w, num.scale->scale(150));
    // Label, entry, slider, value label from left to right.
    const auto x_of = [](platform::Widget& w) {
        POINT p{w.geometry().x, w.geometry().y};
        ClientToScreen(w.parent()->hwnd(), &p);
        return p.x;
    };
    EXPECT_LT(x_of(num.label_widget), x_of(*num.entry));
    EXPECT_LT(x_of(*num.entry), x_of(*num.scale));
    EXPECT_LT(x_of(*num.scale), x_of(*num.value_label));
    auto& sw = windows(row(tab, "bAutoPvETimer"));
    EXPECT_LT(x_of(sw.label_widget), x_of(*sw.true_button));
    EXPECT_LT(x_of(*sw.true_button), x_of(*sw.false_button));
    EXPECT_EQ(window_text(sw.true_button->hwnd()), "True - 启用");
    EXPECT_EQ(window_text(sw.false_button->hwnd()), "False - 禁用");
    // Same label column on both kinds of row.
    EXPECT_EQ(x_of(num.label_widget), x_of(sw.label_widget));
    EXPECT_EQ(num.label_widget.geometry().w, sw.label_widget.geometry().w);
}

// Windows names a field for screen readers from the static text just before
// it among its siblings: the entry of a numeric row, the first button of an
// on/off row.
TEST_F(Rows, EachInputFollowsTheStaticThatNamesIt) {
    auto& tab = app_->editors().game_tab();
    expand(section(tab, "PVP设置"));
    struct Case {
        const char* key;
        bool numeric;
    };
    for (const Case c : {Case{"IncreasePvPRespawnIntervalCheckPeriod", true}, Case{"bAutoPvETimer", false}}) {
        auto& r = row(tab, c.key);
        auto& w = windows(r);
        const HWND field = c.numeric ? w.entry->hwnd() : w.true_button->hwnd();
        const HWND before = GetWindow(field, GW_HWNDPREV);
        ASSERT_EQ(before, w.label_widget.hwnd()) << c.key;
        wchar_t cls[32] = {};
        GetClassNameW(before, cls, 32);
        EXPECT_EQ(std::wstring(cls), L"Static") << c.key;
        EXPECT_EQ(window_text(before), r.label) << c.key;
        EXPECT_EQ(GetWindowLongW(before, GWL_STYLE) & SS_TYPEMASK, SS_RIGHT) << "right-aligned";
        EXPECT_EQ(w.label_widget.geometry().w, w.label_widget.natural_size().w);
    }
}

}  // namespace
}  // namespace editor_test
