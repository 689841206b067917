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

// One row per option, in catalogue order, each from the file's value (and
// its spelling, when given) or its default; rows of one key are linked so
// they show one value.
RowList build_rows(ini::Catalogue catalogue, const ini::IniValues& values, const ini::IniTexts* texts = nullptr);

// A row's text as the writer gets it: with a "." a number (double) when it
// reads as one; without, a whole number of any length when it reads as one;
// otherwise the text unchanged.
ini::ConfigValue convert_for_save(std::string_view text);

// Every row's value under its key; of two rows of one key the later decides.
ini::ConfigDict gather_values(const RowList& rows);
// The keys of the rows that were changed, once each, in row order: the only
// ones a save may add to a file that lacks them.
std::vector<std::string> changed_keys(const RowList& rows);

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
// count: the lines rewritten and added (ini::save_count); added: of those, added.
SaveOutcome save_outcome(long long count, const TabTexts& texts, long long added = 0);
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

// Which copies of a tab's file a backup folder holds.
struct BackupHolds {
    bool working = false;  // utils\<file>
    bool server = false;   // WindowsServer\<file>
};
// A line of the "恢复备份…" list: the folder's name and what it holds.
std::string backup_entry_text(std::string_view name, BackupHolds holds);
// A restore that replaced nothing: which copy could not be replaced, and why.
DialogSpec restore_refused_dialog(const TabTexts& texts, std::string_view path, std::string_view reason);
// A restore that replaced the working copy and then failed on the server copy.
DialogSpec restore_partly_dialog(const TabTexts& texts, std::string_view restored, std::string_view not_restored,
                                 std::string_view reason);

// Scroll units for a wheel delta (120 a notch, positive away from the user):
// -(delta / 120) truncated toward zero, so only whole notches scroll.
int wheel_units(int delta);

}  // namespace editor
