// What a save writes for rows the user did and did not touch: the file's own
// spelling of an untouched on/off row, the pressed button after a reload,
// and keys the working copy lacks. Through the real window.
#include "editor_fixture_win.h"

namespace editor_test {
namespace {

class WrittenValues : public EditorWindow {};

TEST_F(WrittenValues, AReloadPressesTheButtonOfWhatWillBeSaved) {
    put(paths.GAME_INI_PATH, "[/script/shootergame.shootergamemode]\r\nbAutoPvETimer=True\r\n");
    open();
    select(1);
    auto& tab = app_->editors().game_tab();
    expand(section(tab, "PVP设置"));
    auto& pvp = windows(row(tab, "bAutoPvETimer"));
    EXPECT_TRUE(pvp.true_button->pressed());

    struct Step {
        const char* file;
        const char* saved;
        bool true_pressed;
    } steps[] = {
        {"bAutoPvETimer=False", "False", false},
        {"bAutoPvETimer=1", "1", true},
        {"bAutoPvETimer=off", "off", false},
        {"KillXPMultiplier=2", "false", false},  // the key is gone: its default
    };
    for (const auto& s : steps) {
        put(paths.GAME_INI_PATH, std::string("[/script/shootergame.shootergamemode]\r\n") + s.file + "\r\n");
        click(*tab.reload_button);
        EXPECT_EQ(row(tab, "bAutoPvETimer").get_value(), s.saved) << s.file;
        EXPECT_EQ(pvp.true_button->pressed(), s.true_pressed) << s.file;
        EXPECT_EQ(pvp.false_button->pressed(), !s.true_pressed) << s.file;
    }
}

TEST_F(WrittenValues, AChangedRowWhoseKeyIsMissingIsAddedToItsSection) {
    put(paths.GAME_INI_PATH,
        "[/script/shootergame.shootergamemode]\r\nKillXPMultiplier=2.0\r\n\r\n[ModSection]\r\nX=1\r\n");
    open();
    select(1);
    auto& tab = app_->editors().game_tab();
    expand(section(tab, "PVP设置"));
    click(*windows(row(tab, "bAutoPvETimer")).true_button);
    click(*tab.save_button);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].text, "游戏配置已保存！\n更新了 1 个配置项，新增 1 个");
    // Only the changed row: every other missing key stays out.
    const std::string saved =
        "[/script/shootergame.shootergamemode]\r\nKillXPMultiplier=2\r\nbAutoPvETimer=true\r\n\r\n[ModSection]\r\nX=1\r\n";
    EXPECT_EQ(read(paths.GAME_INI_PATH), saved);
    EXPECT_EQ(read(paths.GAME_INI_SERVER_PATH), saved);
    EXPECT_EQ(log_lines().back(), "游戏配置保存：更新了 1 个配置项，新增 1 个");

    // Saved again: the key is there now, and nothing more is added.
    dialogs.clear();
    click(*tab.save_button);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].text, "游戏配置已保存！\n更新了 2 个配置项");
    EXPECT_EQ(read(paths.GAME_INI_PATH), saved);
}

TEST_F(WrittenValues, AMissingSectionIsAddedAtTheEndAndTheByteOrderMarkStays) {
    // A short file as a server might have it, imported, without the section.
    put(paths.GAME_USER_SETTINGS_PATH, "\xEF\xBB\xBF[SessionSettings]\r\nSessionName=Mine");
    open();
    select(2);
    auto& tab = app_->editors().usersettings_tab();
    expand(section(tab, "基础服务器设置"));
    type(*windows(row(tab, "DifficultyOffset")).entry, "0.5");
    click(*tab.save_button);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].text, "用户设置已保存！\n更新了 0 个配置项，新增 1 个");
    EXPECT_EQ(read(paths.GAME_USER_SETTINGS_PATH),
              "\xEF\xBB\xBF[SessionSettings]\r\nSessionName=Mine\r\n\r\n[ServerSettings]\r\nDifficultyOffset=0.5\r\n");
}

TEST_F(WrittenValues, AKeyOnTheFirstLineAfterAByteOrderMarkIsFound) {
    put(paths.GAME_INI_PATH, "\xEF\xBB\xBFKillXPMultiplier=4\r\n");
    open();
    select(1);
    auto& tab = app_->editors().game_tab();
    EXPECT_EQ(row(tab, "KillXPMultiplier").get_value(), "4");
    click(*tab.save_button);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].text, "游戏配置已保存！\n更新了 1 个配置项");
    EXPECT_EQ(read(paths.GAME_INI_PATH), "\xEF\xBB\xBFKillXPMultiplier=4\r\n");
}

}  // namespace
}  // namespace editor_test
