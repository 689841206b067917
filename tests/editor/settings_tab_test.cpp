/*
 * Checks the logic behind the settings tabs without opening a window. Catalogue options and file
 * values become rows, row texts become typed values for the writer, and the writer's result
 * becomes a dialog and an optional log line. Rows that share a key are linked, so an edit of one
 * must show in the other before the values are gathered. The remaining tests pin the exact wording
 * of the restore and Notepad messages and the rounding of wheel turns.
 */
#include "editor/settings_tab.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <set>
#include <string>

namespace editor {
namespace {

// Puts the type in front of the value, so a whole 1 and a double 1.0 can't pass for each other.
// What is neither number type goes to std::get, which throws if it holds no string.
std::string describe(const ini::ConfigValue& v) {
    if (const auto* w = std::get_if<ini::WholeNumber>(&v)) return "whole " + w->digits;
    if (const auto* d = std::get_if<double>(&v)) return "double " + ini::value_text(*d);
    return "text [" + std::get<std::string>(v) + "]";
}

// Surrounding spaces, a plus sign and leading zeros are dropped only when the rest is a whole
// number: " 7 " gives 7, but a lone space stays as it is. A decimal point is what makes a double,
// so "1.5e3" is 1500.0 while "1e5" stays text. The same rule lets "1.5e999" overflow to inf,
// whereas "1e999" and "inf" remain text. Whole numbers are kept as digits and so aren't bound by
// the width of an integer type.
TEST(SaveConversion, RowTextsBecomeWriterValues) {
    struct Case { const char* text; const char* value; };
    const Case cases[] = {
        {"1", "whole 1"},
        {"0.5", "double 0.5"},
        {"1.", "double 1.0"},
        {"1.5e3", "double 1500.0"},
        {" 7 ", "whole 7"},
        {"+7", "whole 7"},
        {"007", "whole 7"},
        {"-3", "whole -3"},
        {"1e5", "text [1e5]"},          // no point, not a whole number
        {"1e-07", "text [1e-07]"},
        {"1.2.3", "text [1.2.3]"},
        {"true", "text [true]"},
        {"false", "text [false]"},
        {"1.0", "double 1.0"},          // an on/off row that read the number 1
        {"abc", "text [abc]"},
        {"", "text []"},
        {" ", "text [ ]"},
        {"inf", "text [inf]"},
        {"1e999", "text [1e999]"},
        {"1.5e999", "double inf"},
        {"100000000000000000000", "whole 100000000000000000000"},
        {"1234567890123456789012345", "whole 1234567890123456789012345"},  // 25 digits, all kept
        {"-00000000000000000000000000012", "whole -12"},
        {"１２", "text [１２]"},          // full-width digits stay text
    };
    for (const auto& c : cases) EXPECT_EQ(describe(convert_for_save(c.text)), c.value) << c.text;
}

// Walks the catalogue and the rows side by side; n is the position in the flat row list across all
// sections.
TEST(BuildRows, OneRowPerOptionInCatalogueOrderFromFileOrDefault) {
    ini::IniValues values;
    values["KillXPMultiplier"] = 2.5;
    values["bAllowUnlimitedRespecs"] = true;
    values["HarvestXPMultiplier"] = std::string("abc");
    const RowList rows = build_rows(ini::GAME_CONFIG_OPTIONS, values);
    std::size_t n = 0, numeric = 0;
    for (const auto& s : ini::GAME_CONFIG_OPTIONS) {
        for (const auto& o : s.options) {
            // Must stop the test here, as the next lines index rows[n].
            ASSERT_LT(n, rows.size());
            EXPECT_EQ(rows[n]->key, o.key);
            EXPECT_EQ(rows[n]->label, o.label);
            if (!rows[n]->is_bool) ++numeric;
            ++n;
        }
    }
    // n now equals the number of catalogue options, so this catches surplus rows that the loop
    // can't see.
    EXPECT_EQ(rows.size(), n);
    EXPECT_EQ(rows.size(), 111u);
    // Of the 111 rows 91 are numeric, which leaves 20 on/off rows.
    EXPECT_EQ(numeric, 91u);
    EXPECT_EQ(rows[0]->get_value(), "2.5");
    EXPECT_EQ(rows[1]->get_value(), "1");  // a text that is no number gives the default
    // With no file values at all there is still one row for each option.
    EXPECT_EQ(build_rows(ini::GAME_USER_SETTINGS_OPTIONS, {}).size(), 86u);
}

// The user settings have 86 rows but only 83 distinct keys, so the dictionary must come out
// smaller than the row list. KickIdlePlayersPeriod is one of the keys with two rows.
TEST(GatherValues, EveryKeyOnceAndTheLaterRowDecides) {
    RowList rows = build_rows(ini::GAME_USER_SETTINGS_OPTIONS, {});
    std::set<std::string> keys;
    GameConfigRow* first = nullptr;
    GameConfigRow* later = nullptr;
    for (auto& r : rows) {
        keys.insert(r->key);
        // The first match fills first and a further one fills later. The raw pointers stay valid
        // because rows keeps owning the objects.
        if (r->key == "KickIdlePlayersPeriod") (first ? later : first) = r.get();
    }
    ASSERT_TRUE(first && later);
    ini::ConfigDict dict = gather_values(rows);
    EXPECT_EQ(dict.size(), keys.size());
    EXPECT_EQ(dict.size(), 83u);
    EXPECT_EQ(describe(dict.at("KickIdlePlayersPeriod")), "whole 3600");
    EXPECT_EQ(describe(dict.at("DifficultyOffset")), "double 0.2");
    // On/off rows reach the writer as the words true and false, not as a number.
    EXPECT_EQ(describe(dict.at("ServerHardcore")), "text [false]");

    // An edit of the earlier row is what is saved: it shows in the later one.
    first->entry_changed("1800");
    // The later row wins when values are gathered, so 1800 can only come out if the edit of the
    // earlier row was passed on to it.
    EXPECT_EQ(describe(gather_values(rows).at("KickIdlePlayersPeriod")), "whole 1800");
    // And the later row still decides when it is edited last.
    later->entry_changed("900");
    EXPECT_EQ(describe(gather_values(rows).at("KickIdlePlayersPeriod")), "whole 900");
    EXPECT_EQ(first->get_value(), "900");
}

// Resets the rows one by one, then compares each with its own default: on/off rows in lower-case
// words, numeric rows in the short form of the number.
TEST(GatherValues, ResetReachesEveryRow) {
    ini::IniValues values;
    for (const auto& s : ini::GAME_CONFIG_OPTIONS)
        for (const auto& o : s.options) values[std::string(o.key)] = std::string("x");
    RowList rows = build_rows(ini::GAME_CONFIG_OPTIONS, values);
    for (auto& r : rows) r->reset_to_default();
    for (auto& r : rows) {
        if (r->is_bool) {
            EXPECT_EQ(r->get_value(), std::get<bool>(r->default_val) ? "true" : "false") << r->key;
        } else {
            EXPECT_EQ(r->get_value(), ini::short_form(std::get<double>(r->default_val))) << r->key;
        }
    }
}

// A plain number stands for the writer's result: -1 is a file in use, 0 a failure, and a positive
// number the count of updated entries. Only a success carries a log line; for the other two
// log_line is empty.
TEST(SaveOutcome, TheThreeResultsOfTheWriter) {
    const SaveOutcome busy = save_outcome(-1, GAME_TAB_TEXTS);
    EXPECT_EQ(busy.dialog.kind, platform::DialogKind::error);
    EXPECT_EQ(busy.dialog.title, "保存失败");
    EXPECT_EQ(busy.dialog.text,
              "Game.ini 文件被其他程序占用！\n\n请先完成以下操作后重试：\n1. 停止游戏服务器\n"
              "2. 关闭可能打开 Game.ini 的编辑器\n3. 确保没有其他程序正在使用该文件");
    EXPECT_FALSE(busy.log_line);
    const SaveOutcome busy_user = save_outcome(-1, USER_SETTINGS_TAB_TEXTS);
    EXPECT_EQ(busy_user.dialog.text,
              "GameUserSettings.ini 文件被其他程序占用！\n\n请先完成以下操作后重试：\n1. 停止游戏服务器\n"
              "2. 关闭可能打开 GameUserSettings.ini 的编辑器\n3. 确保没有其他程序正在使用该文件");

    const SaveOutcome failed = save_outcome(0, GAME_TAB_TEXTS);
    EXPECT_EQ(failed.dialog.kind, platform::DialogKind::error);
    EXPECT_EQ(failed.dialog.title, "错误");
    EXPECT_EQ(failed.dialog.text, "游戏配置保存失败！");
    EXPECT_FALSE(failed.log_line);
    EXPECT_EQ(save_outcome(0, USER_SETTINGS_TAB_TEXTS).dialog.text, "用户设置保存失败！");

    const SaveOutcome saved = save_outcome(5, GAME_TAB_TEXTS);
    EXPECT_EQ(saved.dialog.kind, platform::DialogKind::info);
    EXPECT_EQ(saved.dialog.title, "提示");
    EXPECT_EQ(saved.dialog.text, "游戏配置已保存！\n更新了 5 个配置项");
    EXPECT_EQ(saved.log_line, "游戏配置保存：更新了 5 个配置项");
    const SaveOutcome saved_user = save_outcome(83, USER_SETTINGS_TAB_TEXTS);
    EXPECT_EQ(saved_user.dialog.text, "用户设置已保存！\n更新了 83 个配置项");
    EXPECT_EQ(saved_user.log_line, "用户设置保存：更新了 83 个配置项");
}

// Saved holds the count and, when the server copy could not be written, the reason. That turns the
// information dialog into a warning, while the log line stays the same as for a full save.
TEST(SaveOutcome, WorkingCopySavedButNotTheServerCopy) {
    const platform::Error why{183, "“D:\\srv\\Saved\\Config” 是一个文件，这里需要的是文件夹", false};
    const SaveOutcome game = save_outcome(ini::SaveResult(ini::Saved{5, why}), GAME_TAB_TEXTS);
    EXPECT_EQ(game.dialog.kind, platform::DialogKind::warning);
    EXPECT_EQ(game.dialog.title, "警告");
    EXPECT_EQ(game.dialog.text,
              "游戏配置已保存到 utils\\Game.ini（更新了 5 个配置项），但服务器配置目录中的 Game.ini 未能保存：\n" +
                  why.text + "\n\n服务器读取的仍是旧的配置。解决这个问题后请再保存一次。");
    EXPECT_EQ(game.log_line, "游戏配置保存：更新了 5 个配置项");
    // A count of 0 with a reason is still a saved working copy, unlike the plain result 0, which
    // means failure.
    const SaveOutcome user = save_outcome(ini::SaveResult(ini::Saved{0, why}), USER_SETTINGS_TAB_TEXTS);
    EXPECT_EQ(user.dialog.text.rfind("用户设置已保存到 utils\\GameUserSettings.ini（更新了 0 个配置项），"
                                     "但服务器配置目录中的 GameUserSettings.ini 未能保存：\n",
                                     0),
              0u);
}

// The third member of Saved counts the added keys. The part about them appears in the texts only
// when there are some; compare the plain result 5 above.
TEST(SaveOutcome, AddedKeysAreCountedApart) {
    // Lines written: 3 rewritten and 2 added.
    const SaveOutcome saved = save_outcome(ini::SaveResult(ini::Saved{3, {}, 2}), GAME_TAB_TEXTS);
    EXPECT_EQ(saved.dialog.kind, platform::DialogKind::info);
    EXPECT_EQ(saved.dialog.text, "游戏配置已保存！\n更新了 3 个配置项，新增 2 个");
    EXPECT_EQ(saved.log_line, "游戏配置保存：更新了 3 个配置项，新增 2 个");
    // Only added: still a save, not "保存失败".
    const SaveOutcome only_added = save_outcome(ini::SaveResult(ini::Saved{0, {}, 1}), USER_SETTINGS_TAB_TEXTS);
    EXPECT_EQ(only_added.dialog.text, "用户设置已保存！\n更新了 0 个配置项，新增 1 个");
    const platform::Error why{5, "拒绝访问。", true};
    const SaveOutcome half = save_outcome(ini::SaveResult(ini::Saved{3, why, 2}), GAME_TAB_TEXTS);
    // rfind with position 0 can only match at the very start, so this compares the beginning and
    // leaves the rest open.
    EXPECT_EQ(half.dialog.text.rfind("游戏配置已保存到 utils\\Game.ini（更新了 3 个配置项，新增 2 个），但", 0), 0u)
        << half.dialog.text;
}

// Freshly built rows count as unchanged, even though each holds a value.
TEST(ChangedKeys, OnlyRowsTheUserChangedOnceEach) {
    RowList rows = build_rows(ini::GAME_CONFIG_OPTIONS, {});
    EXPECT_TRUE(changed_keys(rows).empty());
    int twins = 0;
    for (auto& r : rows) {
        if (r->key == "KillXPMultiplier") r->entry_changed("3");
        // A key shown in two sections: the edit of one shows in both.
        if (r->key == "bAutoPvETimer" && twins++ == 0) r->set_true();
    }
    // Confirms that the key really has two rows; otherwise the single entry expected below would
    // prove nothing about duplicates.
    EXPECT_EQ(twins, 2);
    EXPECT_EQ(changed_keys(rows), (std::vector<std::string>{"KillXPMultiplier", "bAutoPvETimer"}));
}

// The pair says whether a backup holds the working copy, then the server copy. A partial restore
// is a warning naming both paths, while the refused one states that neither file was changed.
TEST(RestoreTexts, WhatEachBackupHoldsAndWhatWasRestored) {
    EXPECT_EQ(backup_entry_text("2026-01-01_00-00-00", {true, true}), "2026-01-01_00-00-00（工作副本和服务器副本）");
    EXPECT_EQ(backup_entry_text("2026-01-01_00-00-00", {true, false}), "2026-01-01_00-00-00（只有工作副本）");
    EXPECT_EQ(backup_entry_text("2026-01-01_00-00-00", {false, true}), "2026-01-01_00-00-00（只有服务器副本）");
    const DialogSpec partly = restore_partly_dialog(GAME_TAB_TEXTS, "C:\\a\\utils\\Game.ini", "C:\\s\\Game.ini", "拒绝访问。");
    EXPECT_EQ(partly.kind, platform::DialogKind::warning);
    EXPECT_EQ(partly.text, "Game.ini 只恢复了一部分：\n已恢复：C:\\a\\utils\\Game.ini\n未能恢复：C:\\s\\Game.ini：拒绝访问。"
                           "\n\n解决这个问题后请再恢复一次。");
    EXPECT_EQ(restore_refused_dialog(GAME_TAB_TEXTS, "C:\\s\\Game.ini", "拒绝访问。").text,
              "无法恢复 Game.ini，两个文件都没有改动。\nC:\\s\\Game.ini：拒绝访问。");
}

// The server path comes first in the message, then the project path. The system's error text is
// passed through unchanged into both the log line and the dialog.
TEST(NotepadTexts, MissingFileAndFailedStart) {
    const DialogSpec d = missing_file_dialog(GAME_TAB_TEXTS, "D:\\s\\Game.ini", "D:\\utils\\Game.ini");
    EXPECT_EQ(d.title, "错误");
    EXPECT_EQ(d.text, "找不到 Game.ini 文件\n服务器路径：D:\\s\\Game.ini\n项目路径：D:\\utils\\Game.ini");
    EXPECT_EQ(notepad_failed_log(USER_SETTINGS_TAB_TEXTS, "File not found."),
              "打开 GameUserSettings.ini 失败：File not found.");
    EXPECT_EQ(notepad_failed_dialog(GAME_TAB_TEXTS, "File not found.").text,
              "无法打开 Game.ini：File not found.");
}

// The sign flips, since a positive delta turns the wheel up, and the division by 120 cuts towards
// zero. So 180 gives -1 and -180 gives 1, not 2, and anything short of a full notch gives 0.
TEST(Wheel, OnlyWholeNotchesScroll) {
    struct Case { int delta; int units; };
    const Case cases[] = {{120, -1}, {-120, 1}, {240, -2}, {180, -1}, {-180, 1},
                          {60, 0},   {-60, 0},  {-360, 3}, {0, 0},    {119, 0}};
    for (const auto& c : cases) EXPECT_EQ(wheel_units(c.delta), c.units) << c.delta;
}

}  // namespace
}  // namespace editor
