// The two settings editor tabs in the real main window: lazy layout, wheel,
// save with the writer's three outcomes, reset, Notepad.
#include <cstdlib>
#include <memory>

#include "editor_fixture_win.h"
#include "ini/number_text.h"

namespace editor_test {
namespace {

// Three keys, so a save reports 3 updated entries. The spellings are chosen to show what a save
// does to them: 2.0 comes back as 2, while an untouched False keeps its capital letter.
constexpr const char* GAME_INI =
    "[/script/shootergame.shootergamemode]\r\n"
    "KillXPMultiplier=2.0\r\n"
    "bAutoPvETimer=False\r\n"
    "HarvestXPMultiplier=3\r\n";

// Doesn't open the window in SetUp, because the rows take their values when the application
// starts. A test that needs an ini file must put it in place before calling open().
class Tabs : public EditorWindow {};

// Follows both tabs from start-up to layout: rows with values come first, then windows on the
// first selection, then an unchanged result on later ones.
TEST_F(Tabs, LaidOutOnlyAfterTheirFirstSelection) {
    open();
    auto& game = app_->editors().game_tab();
    auto& user = app_->editors().usersettings_tab();
    EXPECT_EQ(shell().notebook.selected(), 0);
    EXPECT_FALSE(game.initialized);
    // Not even the scroll container's windows exist yet.
    EXPECT_EQ(game.view, nullptr);
    EXPECT_EQ(game.btn_frame, nullptr);
    EXPECT_EQ(user.view, nullptr);
    EXPECT_EQ(user.btn_frame, nullptr);
    // Every row holds its value from start-up; the windows come later.
    EXPECT_EQ(game.config_rows.size(), 111u);
    EXPECT_EQ(user.config_rows.size(), 86u);
    // No ini file was written here, so the row shows its default.
    EXPECT_EQ(row(game, "KillXPMultiplier").get_value(), "1");
    EXPECT_TRUE(game.sections.empty());

    app_->editors().on_mousewheel(-120);  // a turn before the first selection scrolls nothing
    EXPECT_EQ(game.view, nullptr);
    // Laid out as it is selected, with no turn of the event loop between.
    SendMessageW(shell().notebook.hwnd(), TCM_SETCURFOCUS, 1, 0);
    // Falls back to a direct selection where the message alone did not switch the tab.
    if (shell().notebook.selected() != 1) shell().notebook.select(1);
    // Checked before pump() runs, as layout that waited for the event loop would still leave this
    // null. It is an ASSERT because the lines below dereference the view.
    ASSERT_NE(game.view, nullptr);
    EXPECT_NE(game.page.layout(), nullptr);
    pump();
    EXPECT_TRUE(game.initialized);
    EXPECT_EQ(game.view->layout(), game.list);
    // The page holds the view and the button bar, in that order.
    ASSERT_EQ(game.page.children().size(), 2u);
    EXPECT_EQ(game.page.children()[0], game.view.get());
    EXPECT_EQ(game.page.children()[1], game.btn_frame.get());
    // Button bar along the bottom, under the view; the view's scrollbar
    // along the page's right edge.
    const auto view = game.view->geometry();
    const auto buttons = game.btn_frame->geometry();
    EXPECT_GE(buttons.y, view.bottom());
    // The scrollbar belongs to the view's own window rather than being a separate child. That is
    // why the view itself has to reach the page's right edge.
    EXPECT_TRUE(GetWindowLongW(game.view->hwnd(), GWL_STYLE) & WS_VSCROLL);
    RECT page_rc;
    GetClientRect(game.page.hwnd(), &page_rc);
    EXPECT_EQ(view.right(), page_rc.right);
    SCROLLBARINFO sbi{};
    sbi.cbSize = sizeof sbi;
    ASSERT_TRUE(GetScrollBarInfo(game.view->hwnd(), OBJID_VSCROLL, &sbi));
    // GetScrollBarInfo reports screen coordinates, so the comparison needs the view's window
    // rectangle on screen and not its geometry within the page.
    EXPECT_EQ(sbi.rcScrollBar.right, quorvane_test::window_rect(game.view->hwnd()).right);
    // The 5 px margin is scaled in the same way as the layout, so the check holds at other display
    // scalings.
    EXPECT_EQ(buttons.x, game.btn_frame->scale(5));
    EXPECT_EQ(window_text(game.save_button->hwnd()), "保存游戏配置(&S)");
    EXPECT_EQ(window_text(game.reset_button->hwnd()), "重置为默认(&D)");
    EXPECT_EQ(window_text(game.open_button->hwnd()), "用记事本打开(&N)");
    EXPECT_LT(game.save_button->geometry().x, game.reset_button->geometry().x);
    EXPECT_LT(game.reset_button->geometry().x, game.open_button->geometry().x);

    // Selected and left again at once: laid out on the selection, and kept
    // as it was on its page while another is shown.
    shell().notebook.select(2);
    // Tab 2 is left before the event loop gets a turn. Its layout must exist all the same, without
    // its page showing over the one now selected.
    shell().notebook.select(0);
    pump();
    EXPECT_TRUE(user.initialized);
    ASSERT_NE(user.view, nullptr);
    EXPECT_FALSE(user.page.is_visible_on_screen());
    select(2);
    EXPECT_NE(user.page.layout(), nullptr);
    EXPECT_EQ(window_text(user.save_button->hwnd()), "保存用户设置(&S)");
    EXPECT_EQ(user.sections.size(), 10u);
    EXPECT_EQ(user.config_rows.size(), 86u);
    // A later selection lays it out again, with the same result.
    const auto before = user.view->geometry();
    select(0);
    select(2);
    EXPECT_EQ(user.view->geometry(), before);
}

// Each turn is checked against the position left by the one before: 0, then 3 units down, back to
// 2, back to 1, and down to 2 again. The order of the steps therefore matters.
TEST_F(Tabs, WheelScrollsTheSelectedTabsListByWholeNotches) {
    open();
    select(2);
    // Both tabs have to be selected once, since the view and sections used below are only made
    // then.
    select(1);
    auto& game = app_->editors().game_tab();
    auto& user = app_->editors().usersettings_tab();
    expand(section(game, "经验倍率"));  // the row the wheel turns over below
    // The lists must be well taller than their views, or the three-notch turns would be cut short
    // at the end.
    for (auto* tab : {&game, &user}) expand_until_taller(*tab, 2);
    // The clicks left the focus on the last header opened, which the view followed.
    game.view->scroll_to(0);
    user.view->scroll_to(0);
    // One notch moves the list by a tenth of the view's height.
    const int unit = game.view->geometry().h / 10;
    ASSERT_GT(unit, 0);
    // Whole-number division drops up to 0.9 px per unit, so three units may be 2.7 px short. A
    // height of 309 gives 3 * 30 = 90 here, against 92.7 for exact tenths.
    const auto close_to = [](int a, int b) { return std::abs(a - b) <= 3; };

    wheel(game.view->hwnd(), 60);
    EXPECT_EQ(game.view->view_top(), 0);
    wheel(game.view->hwnd(), -360);
    EXPECT_TRUE(close_to(game.view->view_top(), 3 * unit)) << game.view->view_top() << " vs " << 3 * unit;
    // One and a half notches up count as one, which takes the list from 3 units to 2.
    wheel(game.view->hwnd(), 180);
    EXPECT_TRUE(close_to(game.view->view_top(), 2 * unit)) << game.view->view_top();
    wheel(game.view->hwnd(), 120);
    EXPECT_TRUE(close_to(game.view->view_top(), unit)) << game.view->view_top();
    wheel(game.view->hwnd(), -60);
    EXPECT_TRUE(close_to(game.view->view_top(), unit));
    // Anywhere over the window: a turn over a row still scrolls the list.
    wheel(windows(row(game, "KillXPMultiplier")).label_widget.parent()->hwnd(), -120);
    EXPECT_TRUE(close_to(game.view->view_top(), 2 * unit)) << game.view->view_top();
    EXPECT_EQ(user.view->view_top(), 0) << "only the selected tab scrolls";

    select(2);
    const int top_game = game.view->view_top();
    wheel(user.view->hwnd(), -360);
    EXPECT_TRUE(close_to(user.view->view_top(), 3 * (user.view->geometry().h / 10)));
    EXPECT_EQ(game.view->view_top(), top_game);

    select(0);
    const int top_user = user.view->view_top();
    // The first tab has no settings list, so turns over it must leave both lists where they were,
    // although each is already laid out.
    wheel(shell().server_frame.hwnd(), -360);
    wheel(shell().server_frame.hwnd(), 360);
    EXPECT_EQ(user.view->view_top(), top_user);
    EXPECT_EQ(game.view->view_top(), top_game);
}

// A turn over the log has two effects: the log scrolls itself and the selected list scrolls as
// well. The list starts at 0, so the turn up can only move the log, and the turn down then shows
// the list moving.
TEST_F(Tabs, TheLogPanelStillScrollsItselfUnderTheWheel) {
    open();
    select(1);
    expand_until_taller(app_->editors().game_tab(), 2);
    app_->editors().game_tab().view->scroll_to(0);  // the view followed the focus to the last header opened
    for (int i = 0; i < 80; ++i) app_->log("第 " + std::to_string(i) + " 行");
    pump();
    const HWND log = shell().log_box.hwnd();
    const auto first_line = [&] { return shell().log_box.first_visible_line(); };
    const std::size_t at_end = first_line();
    // Makes sure enough lines lie above the visible part for the log to have somewhere to scroll.
    ASSERT_GT(at_end, 10u);
    const int top = app_->editors().game_tab().view->view_top();
    wheel(log, 360);
    EXPECT_LT(first_line(), at_end) << "the log scrolled itself";
    EXPECT_EQ(app_->editors().game_tab().view->view_top(), top) << "already at the top, it stays";
    wheel(log, -240);
    EXPECT_GT(app_->editors().game_tab().view->view_top(), top) << "and the selected list scrolled too";
}

TEST_F(Tabs, SaveShowsTheWritersCountAndLogsAfterTheDialog) {
    put(paths.GAME_INI_PATH, GAME_INI);
    open();
    select(1);
    auto& tab = app_->editors().game_tab();
    click(*tab.save_button);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, platform::DialogKind::info);
    EXPECT_EQ(dialogs[0].title, "提示");
    // The count is that of the keys present in the file, not of the 111 rows. Options the file
    // lacks are not added, as the saved text below shows.
    EXPECT_EQ(dialogs[0].text, "游戏配置已保存！\n更新了 3 个配置项");
    const auto lines = log_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "游戏配置保存：更新了 3 个配置项");
    EXPECT_EQ(lines.front(), "开始保存游戏配置...");
    const std::string saved = read(paths.GAME_INI_PATH);
    // The on/off row was not touched: it writes the file's "False" back.
    EXPECT_EQ(saved,
              "[/script/shootergame.shootergamemode]\r\n"
              "KillXPMultiplier=2\r\n"
              "bAutoPvETimer=False\r\n"
              "HarvestXPMultiplier=3\r\n");
    // The save writes two files, and the server copy must match the working copy byte for byte.
    EXPECT_EQ(read(paths.GAME_INI_SERVER_PATH), saved);
}

// No ini file is put in place, so the writer has nothing to update and both tabs report failure.
TEST_F(Tabs, SaveWithoutWorkingCopyShowsTheFailureAndTheTabLogsNothing) {
    open();
    select(2);
    click(*app_->editors().usersettings_tab().save_button);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, platform::DialogKind::error);
    EXPECT_EQ(dialogs[0].title, "错误");
    EXPECT_EQ(dialogs[0].text, "用户设置保存失败！");
    // Looks only for the tab's own result line. A start line worded like the one in the previous
    // test has these words in the other order and would not match.
    for (const auto& l : log_lines()) EXPECT_EQ(l.find("用户设置保存"), std::string::npos) << l;
    // A failed save must not leave the server's directory behind.
    EXPECT_FALSE(platform::path_exists(paths.target_dir));

    select(1);
    click(*app_->editors().game_tab().save_button);
    // The dialogs pile up over the whole test, so the second failure is at index 1.
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[1].text, "游戏配置保存失败！");
}

// The handle shares reading only. While it is open, the tool can still load the text but Windows
// refuses any attempt to write, replace or delete the file, which is the situation behind the "in
// use" message.
TEST_F(Tabs, SaveOfAWorkingCopyHeldByAnotherProgram) {
    put(paths.GAME_INI_PATH, GAME_INI);
    open();
    select(1);
    // Another program holds the file: it may be read, not replaced.
    HANDLE h = CreateFileW(quorvane_test::w(paths.GAME_INI_PATH).c_str(), GENERIC_READ, FILE_SHARE_READ,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    click(*app_->editors().game_tab().save_button);
    // Closed before the checks, so a failed ASSERT can't leave the file locked, and the second
    // save below finds it free.
    CloseHandle(h);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, platform::DialogKind::error);
    EXPECT_EQ(dialogs[0].title, "保存失败");
    EXPECT_EQ(dialogs[0].text,
              "Game.ini 文件被其他程序占用！\n\n请先完成以下操作后重试：\n1. 停止游戏服务器\n"
              "2. 关闭可能打开 Game.ini 的编辑器\n3. 确保没有其他程序正在使用该文件");
    EXPECT_EQ(read(paths.GAME_INI_PATH), GAME_INI);
    // The server copy isn't written on its own when the working copy can't be replaced.
    EXPECT_FALSE(platform::path_exists(paths.GAME_INI_SERVER_PATH));
    // The rows keep their values: saving again works once the file is free.
    click(*app_->editors().game_tab().save_button);
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[1].text, "游戏配置已保存！\n更新了 3 个配置项");
}

// The key bAutoPvETimer has a row in two sections, picked by the last argument of row(). Both
// share one value, and whichever was edited last decides what is saved.
TEST_F(Tabs, TwoRowsOfOneKeyShowAndSaveTheLastEdit) {
    put(paths.GAME_INI_PATH, GAME_INI);
    open();
    select(1);
    auto& tab = app_->editors().game_tab();
    // A row has no windows until its section is opened, so this has to come before the click on
    // its button.
    expand(section(tab, "PVP设置"));
    auto& earlier = row(tab, "bAutoPvETimer", 0);
    auto& later = row(tab, "bAutoPvETimer", 1);
    // An untouched row keeps the file's own spelling; a click replaces it with lower-case true or
    // false.
    EXPECT_EQ(later.get_value(), "False");
    click(*windows(earlier).true_button);
    EXPECT_EQ(later.get_value(), "true");
    click(*tab.save_button);
    EXPECT_NE(read(paths.GAME_INI_PATH).find("bAutoPvETimer=true\r\n"), std::string::npos);

    // The later row, when its section opens, shows the edit; its own edit
    // shows in the earlier row and decides the next save.
    expand(section(tab, "其他设置"));
    // This row had no windows at the time of the edit, so they must take the row's current value
    // when they are made, not the one from the file.
    EXPECT_TRUE(windows(later).true_button->pressed());
    click(*windows(later).false_button);
    EXPECT_TRUE(windows(earlier).false_button->pressed());
    click(*tab.save_button);
    EXPECT_NE(read(paths.GAME_INI_PATH).find("bAutoPvETimer=false\r\n"), std::string::npos);
}

// Here both sections are open from the start, so each edit must reach the other row's visible
// entry field at once.
TEST_F(Tabs, TwoNumericRowsOfOneKeyOnTheUserSettingsTab) {
    put(paths.GAME_USER_SETTINGS_PATH, "[ServerSettings]\r\nKickIdlePlayersPeriod=3600\r\n");
    open();
    select(2);
    auto& tab = app_->editors().usersettings_tab();
    expand(section(tab, "基础服务器设置"));
    expand(section(tab, "自动设置"));
    auto& earlier = windows(row(tab, "KickIdlePlayersPeriod", 0));
    auto& later = windows(row(tab, "KickIdlePlayersPeriod", 1));
    type(*earlier.entry, "1800");
    EXPECT_EQ(window_text(later.entry->hwnd()), "1800");
    type(*later.entry, "900");
    EXPECT_EQ(window_text(earlier.entry->hwnd()), "900");
    click(*tab.save_button);
    // Compares the whole file, which also shows that two rows of one key write a single line.
    EXPECT_EQ(read(paths.GAME_USER_SETTINGS_PATH), "[ServerSettings]\r\nKickIdlePlayersPeriod=900\r\n");
}

// Runs the same click twice with opposite answers. The first must leave rows and log as they were;
// the second must reach rows in open and closed sections alike, yet leave the disk alone until a
// save.
TEST_F(Tabs, ResetDeclinedChangesNothingConfirmedResetsEveryRow) {
    put(paths.GAME_INI_PATH, GAME_INI);
    open();
    select(1);
    auto& tab = app_->editors().game_tab();
    expand(section(tab, "经验倍率"));
    auto& kill = windows(row(tab, "KillXPMultiplier"));
    type(*kill.entry, "7");
    const std::size_t log_before = log_lines().size();

    // The fixture gives this answer to the yes/no question.
    answer = false;
    click(*tab.reset_button);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, platform::DialogKind::yes_no);
    EXPECT_EQ(dialogs[0].title, "确认重置");
    EXPECT_EQ(dialogs[0].text, "确定要重置所有配置为默认值吗？");
    EXPECT_EQ(window_text(kill.entry->hwnd()), "7");
    // Still spelt as in the file; a reset would have turned it into lower-case false.
    EXPECT_EQ(row(tab, "bAutoPvETimer").get_value(), "False");
    EXPECT_EQ(log_lines().size(), log_before);

    answer = true;
    click(*tab.reset_button);
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(window_text(kill.entry->hwnd()), "1");
    EXPECT_EQ(kill.value_label->text(), "1");
    // The entry, the value label and the slider show the same value, so a reset has to move all
    // three.
    EXPECT_EQ(kill.scale->position(), 1);
    // Goes through the rows themselves, as most of them have no windows at this point.
    for (auto& r : tab.config_rows) {
        if (r->is_bool) EXPECT_EQ(r->get_value(), std::get<bool>(r->default_val) ? "true" : "false") << r->key;
        else EXPECT_EQ(r->get_value(), ini::short_form(std::get<double>(r->default_val))) << r->key;
    }
    EXPECT_EQ(log_lines().back(), "已重置所有配置为默认值");
    EXPECT_TRUE(section(tab, "经验倍率").expanded());
    // A reset changes values only: an open section stays open and a closed one stays closed.
    EXPECT_FALSE(section(tab, "PVP设置").expanded());
    // Nothing written until the next save.
    EXPECT_EQ(read(paths.GAME_INI_PATH), GAME_INI);
    EXPECT_FALSE(platform::path_exists(paths.GAME_INI_SERVER_PATH));
    // A row of a collapsed section shows its default once opened.
    expand(section(tab, "PVP设置"));
    // One row with default false and one with default true, so buttons that came up the same way
    // for both would be noticed.
    EXPECT_FALSE(windows(row(tab, "bAutoPvETimer")).true_button->pressed());
    EXPECT_TRUE(windows(row(tab, "bPvEAllowTribeWar")).true_button->pressed());
    click(*tab.save_button);
    // The reset covers every row, but the save still rewrites only the three keys in the file.
    // False is now false because the reset gave the row a new value.
    EXPECT_EQ(read(paths.GAME_INI_PATH),
              "[/script/shootergame.shootergamemode]\r\n"
              "KillXPMultiplier=1\r\n"
              "bAutoPvETimer=false\r\n"
              "HarvestXPMultiplier=1\r\n");

    select(2);
    // answer is still true from above, so the reset goes through at once. The question is the same
    // on both tabs, but the log line differs.
    click(*app_->editors().usersettings_tab().reset_button);
    EXPECT_EQ(dialogs.back().text, "确定要重置所有配置为默认值吗？");
    EXPECT_EQ(log_lines().back(), "已重置所有用户设置为默认值");
}

TEST_F(Tabs, NotepadThatCannotBeStartedIsLoggedAndShown) {
    put(paths.GAME_INI_PATH, GAME_INI);
    quorvane_test::SystemStandIn away("notepad.exe");
    // Skipped rather than failed where the system's program can't be moved out of the way, since
    // Notepad would then really start.
    if (!away.active() || !away.remove()) GTEST_SKIP() << "cannot take the system's notepad.exe away";
    open();
    select(1);
    click(*app_->editors().game_tab().open_button);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, "错误");
    const std::string prefix = "无法打开 Game.ini：";
    // An ASSERT, because substr below throws if the text is shorter than the prefix.
    ASSERT_EQ(dialogs[0].text.rfind(prefix, 0), 0u) << dialogs[0].text;
    const std::string error = dialogs[0].text.substr(prefix.size());
    EXPECT_FALSE(error.empty());
    // The wording of the error comes from the system, so it is taken from the dialog and the log
    // line must repeat it exactly.
    EXPECT_EQ(log_lines().back(), "打开 Game.ini 失败：" + error);
}

class Notepad : public EditorWindow {
protected:
    quorvane_test::TempDir records;
    std::unique_ptr<quorvane_test::SystemStandIn> stand_in;
    std::unique_ptr<quorvane_test::ScopedEnv> env;
    void SetUp() override {
        EditorWindow::SetUp();
        stand_in = std::make_unique<quorvane_test::SystemStandIn>("notepad.exe");
        // The skip leaves SetUp with env still null. GoogleTest runs TearDown even then, which is
        // fine as resetting an empty unique_ptr does nothing.
        if (!stand_in->active()) GTEST_SKIP() << "no stand-in for the system's notepad.exe";
        env = std::make_unique<quorvane_test::ScopedEnv>("QUORVANE_RECORD_DIR", records.path());
    }
    void TearDown() override {
        EditorWindow::TearDown();
        env.reset();
        stand_in.reset();
    }
    // n counts starts from 1 and must not be 0, as the result is at n - 1. With too few records it
    // returns an empty list, so the caller's comparison fails instead of reading past the end.
    std::vector<std::string> opened_with(std::size_t n) {
        auto recs = quorvane_test::wait_for_records(records.path(), "notepad", n);
        if (recs.size() < n) return {};
        return recs[n - 1].argv;
    }
};

// The game tab has both copies and must choose the server's; the user settings have only the
// working copy and must fall back to it.
TEST_F(Notepad, OpensTheServerCopyElseTheWorkingCopy) {
    put(paths.GAME_INI_PATH, GAME_INI);
    put(paths.GAME_INI_SERVER_PATH, GAME_INI);
    put(paths.GAME_USER_SETTINGS_PATH, "[ServerSettings]\r\n");
    open();
    select(1);
    click(*app_->editors().game_tab().open_button);
    EXPECT_EQ(opened_with(1), (std::vector<std::string>{"notepad.exe", paths.GAME_INI_SERVER_PATH}));
    EXPECT_EQ(log_lines().back(), "已打开：" + paths.GAME_INI_SERVER_PATH);

    select(2);
    click(*app_->editors().usersettings_tab().open_button);
    // Records add up within a test, so the second start is number 2.
    EXPECT_EQ(opened_with(2), (std::vector<std::string>{"notepad.exe", paths.GAME_USER_SETTINGS_PATH}));
    EXPECT_EQ(log_lines().back(), "已打开：" + paths.GAME_USER_SETTINGS_PATH);
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(Notepad, WithNeitherCopyTheErrorNamesBothPaths) {
    open();
    select(2);
    click(*app_->editors().usersettings_tab().open_button);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, platform::DialogKind::error);
    EXPECT_EQ(dialogs[0].title, "错误");
    EXPECT_EQ(dialogs[0].text, "找不到 GameUserSettings.ini 文件\n服务器路径：" +
                                   paths.GAME_USER_SETTINGS_SERVER_PATH + "\n项目路径：" +
                                   paths.GAME_USER_SETTINGS_PATH);
    EXPECT_TRUE(log_lines().empty());
    // Lets pending events run first, so a start that was merely put off would have its chance
    // before the records are read.
    pump();
    EXPECT_TRUE(quorvane_test::read_records(records.path(), "notepad").empty());
}

}  // namespace
}  // namespace editor_test
