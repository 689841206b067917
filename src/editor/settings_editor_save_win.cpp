// The save of a tab: what its rows show, into its file.
#include "editor/settings_editor.h"

#include <string>

#include "editor/settings_editor_impl.h"
#include "ini/save.h"
#include "ini/writer.h"
#include "platform/caught.h"
#include "platform/dialogs.h"

namespace editor {

void save_tab(SettingsTab& tab) {
    const std::string file(tab.texts.file_name);
    if (tab.unread_reason) {
        if (!platform::ask_yes_no("确认保存", unread_working_copy_question(tab.texts, *tab.unread_reason))) return;
        tab.unread_reason.reset();  // the user chose to write what the rows show
    }
    const bool running = server_is_running(tab);
    if (running && !platform::ask_yes_no("服务器正在运行", std::string(SERVER_RUNNING_QUESTION))) return;

    ini::SaveReport report;
    try {
        const std::string question = server_copy_changed_question(tab.texts);
        report = files_of(tab).save(tab.paths, tab.log, gather_values(tab.config_rows),
                                    [question] { return platform::ask_yes_no("文件已在工具外被修改", question); },
                                    changed_keys(tab.config_rows));
    } catch (...) {
        platform::log_caught("保存 " + file);
        report = {};  // reported as a failed save
    }
    if (report.stopped == ini::SaveReport::Stopped::cancelled) return;
    if (report.stopped == ini::SaveReport::Stopped::backup_failed) {
        show(backup_failed_dialog(tab.texts, report.result.error().text));
        return;
    }
    const SaveOutcome outcome = save_outcome(report.result, tab.texts);
    show(outcome.dialog);
    // Only once the dialog is closed.
    if (outcome.log_line) tab.log(*outcome.log_line);
    if (running && ini::save_count(report.result) > 0) tab.log(std::string(SERVER_RUNNING_SAVED_LOG));
    refresh_notice(tab);
}

}  // namespace editor
