// The parts of a settings editor tab that need no window: turning row texts
// into the map for the ini writer, the writer's count into a dialog, the
// wheel delta into scroll units, and the texts that differ between the tabs.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "editor/game_config_row.h"
#include "ini/catalogue.h"
#include "ini/reader.h"
#include "ini/writer.h"
#include "platform/dialogs.h"

namespace editor {

// Everything that tells the "游戏配置" tab from the "用户设置" tab.
struct TabTexts {
    std::string_view file_name;        // "Game.ini"
    std::string_view save_caption;     // "保存游戏配置"
    std::string_view save_failed;      // "游戏配置保存失败！"
    std::string_view saved;            // "游戏配置已保存！"
    std::string_view saved_log;        // "游戏配置保存：更新了 "
    std::string_view reset_log;        // "已重置所有配置为默认值"
};

extern const TabTexts GAME_TAB_TEXTS;
extern const TabTexts USER_SETTINGS_TAB_TEXTS;

using RowList = std::vector<std::unique_ptr<GameConfigRow>>;

// One row per option, in catalogue order, each from the file's value or its
// default; rows of one key are linked so they show one value.
RowList build_rows(ini::Catalogue catalogue, const ini::IniValues& values);

// A row's text as the writer gets it: with a "." a number (double) when it
// reads as one; without, a whole number of any length when it reads as one;
// otherwise the text unchanged.
ini::ConfigValue convert_for_save(std::string_view text);

// Every row's value under its key; of two rows of one key the later decides.
ini::ConfigDict gather_values(const RowList& rows);

struct DialogSpec {
    platform::DialogKind kind = platform::DialogKind::info;
    std::string title;
    std::string text;
};

// What the tab shows for the writer's count, and the line it logs once the
// dialog is closed (only after a save that rewrote lines).
struct SaveOutcome {
    DialogSpec dialog;
    std::optional<std::string> log_line;
};
SaveOutcome save_outcome(long long count, const TabTexts& texts);
// The same for the writer's whole result: when the working copy was saved and
// the server copy was not, a warning that says so and why.
SaveOutcome save_outcome(const ini::SaveResult& result, const TabTexts& texts);

inline constexpr std::string_view RESET_TITLE = "确认重置";
inline constexpr std::string_view RESET_QUESTION = "确定要重置所有配置为默认值吗？";

// The three-line error when neither copy of the file exists.
DialogSpec missing_file_dialog(const TabTexts& texts, std::string_view server_path,
                               std::string_view working_path);
std::string notepad_failed_log(const TabTexts& texts, std::string_view error_text);
DialogSpec notepad_failed_dialog(const TabTexts& texts, std::string_view error_text);

// A backup that failed stopped the save before anything was written.
DialogSpec backup_failed_dialog(const TabTexts& texts, std::string_view error_text);

// The question before the mirror replaces a server copy changed outside the tool.
std::string server_copy_changed_question(const TabTexts& texts);
inline constexpr std::string_view SERVER_RUNNING_QUESTION =
    "服务器正在运行。服务器只在启动时读取配置，并可能在退出时覆盖 GameUserSettings.ini。\n是否仍要保存？";
inline constexpr std::string_view SERVER_RUNNING_SAVED_LOG = "服务器正在运行：本次保存的更改将在服务器下次启动时生效";
// Asked before a save writes the rows over a working copy that could not be
// read at start-up.
std::string unread_working_copy_question(const TabTexts& texts, std::string_view reason);

// The line above the sections: the working copy could not be read, or the
// server copy differs from it.
std::string unreadable_notice(const TabTexts& texts, std::string_view reason);
std::string server_copy_differs_notice(const TabTexts& texts);

// Scroll units for a wheel delta (120 a notch, positive away from the user):
// -(delta / 120) truncated toward zero, so only whole notches scroll.
int wheel_units(int delta);

}  // namespace editor
