// End to end: working copies with values in many spellings are loaded at
// start-up and saved without an edit; the working copy and the server copy
// then hold exactly the expected bytes.
#include "editor_fixture_win.h"

namespace editor_test {
namespace {

class SaveRoundTrip : public EditorWindow {};

TEST_F(SaveRoundTrip, GameIniSavedWithoutEdits) {
    put(paths.GAME_INI_PATH, fixture("game_spellings.ini"));
    open();
    select(1);
    click(*app_->editors().game_tab().save_button);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].text, "游戏配置已保存！\n更新了 19 个配置项");
    const std::string expected = fixture("game_spellings.expected.ini");
    EXPECT_EQ(read(paths.GAME_INI_PATH), expected);
    EXPECT_EQ(read(paths.GAME_INI_SERVER_PATH), expected);
    EXPECT_EQ(log_lines().back(), "游戏配置保存：更新了 19 个配置项");
}

// A file named Config where the server's configuration folder should begin:
// the working copy is saved, and the dialog says so and why the server copy
// is not.
TEST_F(SaveRoundTrip, AFileWhereTheServerFolderShouldBe) {
    put(paths.GAME_INI_PATH, fixture("game_spellings.ini"));
    const std::string config = paths.target_dir.substr(0, paths.target_dir.rfind('\\'));
    put(config, "not a folder");
    open();
    select(1);
    click(*app_->editors().game_tab().save_button);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, platform::DialogKind::warning);
    EXPECT_EQ(dialogs[0].text.rfind("游戏配置已保存到 utils\\Game.ini（更新了 19 个配置项），但服务器配置目录中的 Game.ini "
                                    "未能保存：\n",
                                    0),
              0u)
        << dialogs[0].text;
    EXPECT_NE(dialogs[0].text.find("“" + config + "” 是一个文件"), std::string::npos) << dialogs[0].text;
    EXPECT_EQ(read(paths.GAME_INI_PATH), fixture("game_spellings.expected.ini"));
    EXPECT_EQ(read(config), "not a folder");
    const auto lines = log_lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2].rfind("同步到服务器目录失败：“" + config + "” 是一个文件", 0), 0u)
        << lines[lines.size() - 2];
    EXPECT_EQ(lines.back(), "游戏配置保存：更新了 19 个配置项");
}

TEST_F(SaveRoundTrip, GameUserSettingsSavedWithoutEdits) {
    put(paths.GAME_USER_SETTINGS_PATH, fixture("user_settings.ini"));
    open();
    select(2);
    click(*app_->editors().usersettings_tab().save_button);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].text, "用户设置已保存！\n更新了 6 个配置项");
    const std::string expected = fixture("user_settings.expected.ini");
    EXPECT_EQ(read(paths.GAME_USER_SETTINGS_PATH), expected);
    EXPECT_EQ(read(paths.GAME_USER_SETTINGS_SERVER_PATH), expected);
    const auto lines = log_lines();
    // The working copy is kept in a backup before it is rewritten.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind("已备份到 utils\\backups\\", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "已更新 GameUserSettings.ini：6 个配置项");
    EXPECT_EQ(lines[2], "已同步到服务器配置目录");
    EXPECT_EQ(lines[3], "用户设置保存：更新了 6 个配置项");
}

TEST_F(SaveRoundTrip, EditsTypedIntoRowsOfAnyLengthAreWrittenWhole) {
    put(paths.GAME_INI_PATH, "KillXPMultiplier=1\r\nHarvestXPMultiplier=1\r\nCraftXPMultiplier=1\r\n"
                             "GenericXPMultiplier=1\r\nSpecialXPMultiplier=1\r\n");
    open();
    select(1);
    auto& tab = app_->editors().game_tab();
    expand(section(tab, "经验倍率"));
    type(*windows(row(tab, "KillXPMultiplier")).entry, "1234567890123456789012345");
    type(*windows(row(tab, "HarvestXPMultiplier")).entry, "1e3");
    type(*windows(row(tab, "CraftXPMultiplier")).entry, " 0.50 ");
    type(*windows(row(tab, "GenericXPMultiplier")).entry, "abc");
    type(*windows(row(tab, "SpecialXPMultiplier")).entry, "");
    click(*tab.save_button);
    EXPECT_EQ(read(paths.GAME_INI_PATH),
              "KillXPMultiplier=1234567890123456789012345\r\nHarvestXPMultiplier=1e3\r\n"
              "CraftXPMultiplier=0.5\r\nGenericXPMultiplier=abc\r\nSpecialXPMultiplier=\r\n");
}

}  // namespace
}  // namespace editor_test
