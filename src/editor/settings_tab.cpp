/*
 * Turns catalogue options and file values into linked rows, turns the rows back into a map for the
 * writer, and words the dialogs, log lines and questions around saving and restoring. A load goes
 * through build_rows; a save takes gather_values for the values and changed_keys for the keys that
 * may be added, then hands the writer's result to save_outcome. The functions keep no state
 * between calls, and those that word a message only return it: showing it and acting on the answer
 * is the caller's part.
 */
#include "editor/settings_tab.h"

#include <map>
#include <set>

#include "ini/number_text.h"
#include "platform/text.h"

namespace editor {

// The six texts are matched to the members by position, and since all are string views a swap
// would still compile. Two have a fixed shape: saved must contain "已保存", where save_outcome cuts
// it, and saved_log ends in a blank because the count follows directly.
const TabTexts GAME_TAB_TEXTS{
    "Game.ini",
    "保存游戏配置",
    "游戏配置保存失败！",
    "游戏配置已保存！",
    "游戏配置保存：更新了 ",
    "已重置所有配置为默认值",
};

const TabTexts USER_SETTINGS_TAB_TEXTS{
    "GameUserSettings.ini",
    "保存用户设置",
    "用户设置保存失败！",
    "用户设置已保存！",
    "用户设置保存：更新了 ",
    "已重置所有用户设置为默认值",
};

// The first row of a key is remembered, and each later row of that key is linked to it. The map
// may keep raw pointers because every row lives in its own unique_ptr, so growing the vector does
// not move it. A spelling is looked up only for a key that has a value in the file.
RowList build_rows(ini::Catalogue catalogue, const ini::IniValues& values, const ini::IniTexts* texts) {
    RowList rows;
    std::map<std::string_view, GameConfigRow*> first_of_key;
    for (const ini::Section& section : catalogue) {
        for (const ini::Option& option : section.options) {
            std::optional<ini::IniValue> current;
            std::optional<std::string> text;
            if (auto it = values.find(option.key); it != values.end()) {
                current = it->second;
                if (texts)
                    if (auto t = texts->find(option.key); t != texts->end()) text = t->second;
            } else if (const bool* b = std::get_if<bool>(&option.default_val)) {
                current = *b;
            } else {
                current = std::get<double>(option.default_val);
            }
            auto row = std::make_unique<GameConfigRow>(std::string(option.key), std::string(option.label),
                                                       option.default_val, std::move(current), std::move(text));
            auto [it, fresh] = first_of_key.try_emplace(option.key, row.get());
            if (!fresh) it->second->link_twin(*row);
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

// The dot alone picks the reader: "2.0" is tried as a double and "2" as a whole number, and
// neither falls back to the other's reader.
ini::ConfigValue convert_for_save(std::string_view text) {
    if (text.find('.') != std::string_view::npos) {
        if (const auto x = ini::reads_as_number(text)) return *x;
        return std::string(text);
    }
    if (auto w = ini::reads_as_whole_number(text)) return std::move(*w);
    return std::string(text);
}

ini::ConfigDict gather_values(const RowList& rows) {
    ini::ConfigDict dict;
    // insert_or_assign lets the later row win; a plain insert would keep the first. Unchanged rows
    // go in as well.
    for (const auto& row : rows) dict.insert_or_assign(row->key, convert_for_save(row->get_value()));
    return dict;
}

// changed() is tested before the key is taken, so an unchanged row does not use up the key for a
// changed row after it.
std::vector<std::string> changed_keys(const RowList& rows) {
    std::vector<std::string> keys;
    std::set<std::string_view> taken;
    for (const auto& row : rows)
        if (row->changed() && taken.insert(row->key).second) keys.push_back(row->key);
    return keys;
}

// A count of -1 means the file was in use and 0 that the save failed; neither sets a log line.
// Otherwise count 7 with added 2 reads "更新了 5 个配置项，新增 2 个", in the dialog and in the log.
SaveOutcome save_outcome(long long count, const TabTexts& t, long long added) {
    SaveOutcome out;
    const std::string file(t.file_name);
    if (count == -1) {
        out.dialog = {platform::DialogKind::error, "保存失败",
                      file + " 文件被其他程序占用！\n\n请先完成以下操作后重试：\n1. 停止游戏服务器\n"
                             "2. 关闭可能打开 " + file + " 的编辑器\n3. 确保没有其他程序正在使用该文件"};
        return out;
    }
    if (count == 0) {
        out.dialog = {platform::DialogKind::error, "错误", std::string(t.save_failed)};
        return out;
    }
    // count holds the added lines too.
    const std::string n = platform::decimal(count - added);
    std::string what = n + " 个配置项";
    if (added > 0) what += "，新增 " + platform::decimal(added) + " 个";
    out.dialog = {platform::DialogKind::info, "提示", std::string(t.saved) + "\n更新了 " + what};
    out.log_line = std::string(t.saved_log) + what;
    return out;
}

// failed() has to be asked first, since value() is there only for a result that succeeded. The
// warning branch sets a log line too, because the working copy was saved.
SaveOutcome save_outcome(const ini::SaveResult& result, const TabTexts& t) {
    if (result.failed()) return save_outcome(ini::save_count(result), t);
    if (result.value().server_copy.ok()) return save_outcome(ini::save_count(result), t, result.value().added);
    const ini::Saved& saved = result.value();
    const std::string file(t.file_name);
    std::string n = platform::decimal(saved.count) + " 个配置项";
    if (saved.added > 0) n += "，新增 " + platform::decimal(saved.added) + " 个";
    SaveOutcome out;
    // "游戏配置已保存！" without its "！": the working copy only.
    std::string_view what = t.saved.substr(0, t.saved.find("已保存"));
    out.dialog = {platform::DialogKind::warning, "警告",
                  std::string(what) + "已保存到 utils\\" + file + "（更新了 " + n + "），但服务器配置目录中的 " +
                      file + " 未能保存：\n" + saved.server_copy.error().text +
                      "\n\n服务器读取的仍是旧的配置。解决这个问题后请再保存一次。"};
    out.log_line = std::string(t.saved_log) + n;
    return out;
}

DialogSpec missing_file_dialog(const TabTexts& t, std::string_view server_path,
                               std::string_view working_path) {
    return {platform::DialogKind::error, "错误",
            "找不到 " + std::string(t.file_name) + " 文件\n服务器路径：" + std::string(server_path) +
                "\n项目路径：" + std::string(working_path)};
}

std::string notepad_failed_log(const TabTexts& t, std::string_view error_text) {
    return "打开 " + std::string(t.file_name) + " 失败：" + std::string(error_text);
}

DialogSpec notepad_failed_dialog(const TabTexts& t, std::string_view error_text) {
    return {platform::DialogKind::error, "错误",
            "无法打开 " + std::string(t.file_name) + "：" + std::string(error_text)};
}

DialogSpec backup_failed_dialog(const TabTexts& t, std::string_view error_text) {
    // The text says no file was written, so it fits only a failure before the first write.
    return {platform::DialogKind::error, "保存失败",
            "无法备份 " + std::string(t.file_name) + "，本次保存没有写入任何文件。\n原因：" + std::string(error_text)};
}

std::string server_copy_changed_question(const TabTexts& t) {
    // The text says the original is already backed up, so the backup has to be made before this is
    // asked.
    return "服务器目录中的 " + std::string(t.file_name) +
           " 已在工具外被修改（可能是记事本或服务器写入的）。\n是：以当前设置覆盖（原文件已备份）\n否：取消本次保存";
}

std::string unread_working_copy_question(const TabTexts& t, std::string_view reason) {
    const std::string file(t.file_name);
    return "启动时未能读取 " + file + "：" + std::string(reason) + "\n表格中显示的是默认值，保存会用它们覆盖 " + file +
           " 中原有的设置。\n是：仍然保存\n否：取消（可先按“重新读取”）";
}

std::string unreadable_notice(const TabTexts& t, std::string_view reason) {
    return "无法读取 " + std::string(t.file_name) + "：" + std::string(reason) +
           "。下面显示的是默认值；请按“重新读取”，保存前会先询问。";
}

std::string server_copy_differs_notice(const TabTexts& t) {
    return "服务器目录中的 " + std::string(t.file_name) +
           " 与工具中的不同（可能在工具外被修改过）。按“从服务器目录导入”可改用它。";
}

std::string backup_entry_text(std::string_view name, BackupHolds holds) {
    // Expects at least one flag to be set; the last branch stands for the server copy alone.
    std::string out(name);
    if (holds.working && holds.server) out += "（工作副本和服务器副本）";
    else if (holds.working) out += "（只有工作副本）";
    else out += "（只有服务器副本）";
    return out;
}

DialogSpec restore_refused_dialog(const TabTexts& t, std::string_view path, std::string_view reason) {
    return {platform::DialogKind::error, "恢复失败",
            "无法恢复 " + std::string(t.file_name) + "，两个文件都没有改动。\n" + std::string(path) + "：" +
                std::string(reason)};
}

DialogSpec restore_partly_dialog(const TabTexts& t, std::string_view restored, std::string_view not_restored,
                                 std::string_view reason) {
    // The three views share one type, so the compiler will not notice restored and not_restored
    // changing places.
    return {platform::DialogKind::warning, "只恢复了一部分",
            std::string(t.file_name) + " 只恢复了一部分：\n已恢复：" + std::string(restored) + "\n未能恢复：" +
                std::string(not_restored) + "：" + std::string(reason) + "\n\n解决这个问题后请再恢复一次。"};
}

// 240 gives -2, -120 gives 1, and 119 gives 0; the remainder is dropped, not carried to the next
// call.
int wheel_units(int delta) { return -(delta / 120); }

}  // namespace editor
