// "重新读取", "从服务器目录导入" and "用记事本打开": the tab and its file.
#include "editor/settings_editor.h"

#include <exception>
#include <optional>
#include <string>
#include <variant>

#include "editor/settings_editor_impl.h"
#include "platform/caught.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"

namespace editor {

namespace {

// Sets a tab's rows from its working copy, replaces that copy with the server's, and opens one of
// the two in Notepad. reload_tab is where the import and a restore both end: from a single read it
// sets the rows, unread_reason and the line above the sections. The import itself changes only the
// file and leaves the rows to reload_tab.
ini::IniValue as_ini_value(const ini::Default& d) {
    if (const bool* b = std::get_if<bool>(&d)) return *b;
    return std::get<double>(d);
}

// Every row from the values read, or its default when the file has none.
void show_values(SettingsTab& tab, const ini::IniValues& values, const ini::IniTexts& texts) {
    for (auto& row : tab.config_rows) {
        // Caught row by row, so one row that throws does not keep the rest from being set.
        try {
            if (auto it = values.find(row->key); it != values.end()) {
                const auto text = texts.find(row->key);
                row->show_loaded(it->second,
                                 text != texts.end() ? std::optional<std::string>(text->second) : std::nullopt);
            } else {
                // As if built from a file without the key: the default, unchanged.
                row->show_loaded(as_ini_value(row->default_val));
            }
        } catch (...) {
            platform::log_caught("显示 " + std::string(tab.texts.file_name) + " 的 " + row->key + " 的值");
        }
    }
}

}  // namespace

void reload_tab(SettingsTab& tab) {
    const TabFiles f = files_of(tab);
    const ini::WorkingCopyRead r = ini::read_working_copy_checked(f.working, tab.catalogue);
    if (r.failed()) {
        const std::string& why = r.error().text;
        // While this is set, save_tab asks before it writes. The rows keep what they showed, since
        // the failure returns before show_values.
        tab.unread_reason = why;
        set_notice(tab, unreadable_notice(tab.texts, why));
        show({platform::DialogKind::error, "错误", "仍无法读取 " + std::string(tab.texts.file_name) + "：" + why});
        return;
    }
    const ini::WorkingCopy& read = r.value();
    // Must come before current_notice, which returns the unreadable text for as long as a reason
    // is set.
    tab.unread_reason.reset();
    show_values(tab, read.values, read.texts);
    tab.log("已重新读取 " + f.working);
    // Compares the bytes of this same read with the server copy. A missing working copy is passed
    // as nullopt, which matches nothing, so a readable server copy then counts as different.
    set_notice(tab, current_notice(tab, read.present ? std::optional<std::string>(read.bytes) : std::nullopt));
}

namespace {

void import_tab(SettingsTab& tab) {
    const TabFiles f = files_of(tab);
    const std::string file(tab.texts.file_name);
    // A missing file becomes an error result too, so the one test below covers both cases.
    const auto read = platform::path_exists(f.server) ? platform::read_file(f.server)
                                                      : platform::Result<std::string>(platform::system_error(2));
    // failed() is tested first because value() needs a successful read. Text that is not UTF-8 is
    // turned away here, before the backup and the write.
    if (read.failed() || !platform::is_valid_utf8(read.value())) {
        show({platform::DialogKind::error, "错误",
              "无法读取服务器目录中的 " + file + "：" +
                  (read.failed() ? read.error().text : std::string("文件不是有效的 UTF-8 文本")) + "\n" + f.server});
        return;
    }
    const std::string& bytes = read.value();
    if (!backup_before(tab, "导入")) return;
    // The bytes go over as read, not parsed and written anew, so the two copies are identical and
    // the reload finds no difference to report.
    if (const auto w = platform::write_file_atomic(f.working, bytes); w.failed()) {
        show({platform::DialogKind::error, "错误", "无法写入 " + f.working + "：" + w.error().text});
        return;
    }
    tab.log("已从服务器目录导入 " + file + "：" + f.server);
    reload_tab(tab);
}

}  // namespace

void open_in_notepad(SettingsTab& tab) {
    const TabFiles f = files_of(tab);
    std::string path;
    // The server copy is preferred; the working copy is opened only when there is no server copy.
    if (platform::path_exists(f.server)) path = f.server;
    else if (platform::path_exists(f.working)) path = f.working;
    else {
        show(missing_file_dialog(tab.texts, f.server, f.working));
        return;
    }
    // Filled by a failed start or by an exception, so both end in the same log line and dialog
    // after the try block.
    std::string error;
    try {
        // From the system folder: never a notepad.exe that lies in the tool's
        // folder or the current folder.
        auto started = platform::start_process(platform::system_program("notepad.exe"),
                                               {"notepad.exe", path}, {});
        if (started.ok()) {
            tab.log("已打开：" + path);
            return;
        }
        error = started.error().text;
    } catch (const std::exception& e) {
        error = e.what();
    }
    tab.log(notepad_failed_log(tab.texts, error));
    show(notepad_failed_dialog(tab.texts, error));
}

// The button's entry point. Import and restore call reload_tab directly, inside their own try
// blocks, so an exception is logged under the action the user chose.
void reload_from_file(SettingsTab& tab) {
    try {
        reload_tab(tab);
    } catch (...) {
        platform::log_caught("重新读取 " + std::string(tab.texts.file_name));
    }
}

void import_from_server(SettingsTab& tab) {
    try {
        import_tab(tab);
    } catch (...) {
        platform::log_caught("从服务器目录导入 " + std::string(tab.texts.file_name));
    }
}

}  // namespace editor
