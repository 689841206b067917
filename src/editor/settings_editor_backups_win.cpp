// The tab's backups: made before its file is replaced, opened, restored.
#include "editor/settings_editor.h"

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "core/backups.h"
#include "core/paths.h"
#include "editor/settings_editor_impl.h"
#include "ini/save.h"
#include "platform/caught.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/list_dialog.h"

namespace editor {

namespace {

// Copies a tab's working and server files into a new backup folder, and writes such copies back
// over both. A restore runs in a fixed order: list the folders that hold this tab's file, let the
// user pick one, ask if the server runs, read and check both sources, back up the present files,
// write the working copy and then the server copy, and reload the tab. The import uses
// backup_before too; its false answer stops the caller before anything is written.
ini::SaveTarget target_of(const SettingsTab& tab) {
    const TabFiles f = files_of(tab);
    return {tab.texts.file_name, f.working, f.server, false};
}

}  // namespace

// The parameter what is the verb for the error text: with "恢复" the dialog ends its first line in
// "未恢复。". The dialog is shown here, so a caller that gets false just returns.
bool backup_before(SettingsTab& tab, std::string_view what) {
    const core::BackupResult kept =
        core::make_backup(core::backups_dir(tab.paths), ini::backup_items(target_of(tab)), core::real_backup_ops());
    if (kept.failed()) {
        show({platform::DialogKind::error, "错误",
              "无法备份 " + std::string(tab.texts.file_name) + "，未" + std::string(what) + "。\n原因：" +
                  kept.error().text});
        return false;
    }
    // A success with an empty folder name only skips the log line; the caller still goes on.
    if (!kept.value().folder.empty()) tab.log(core::backup_log_line(kept.value()));
    return true;
}

namespace {

void restore_tab(SettingsTab& tab) {
    const TabFiles f = files_of(tab);
    const std::string file(tab.texts.file_name);
    const std::string dir = core::backups_dir(tab.paths);
    const std::string working_name = file;
    // Both copies have the same file name, so the subfolder keeps them apart within one backup.
    const std::string server_name = "WindowsServer\\" + file;
    // Only folders that hold a copy of this tab's file, each with what it holds.
    struct Offered {
        std::string name;
        BackupHolds holds;
    };
    // Grows in step with entries, so the index chosen in the dialog is also the index here.
    std::vector<Offered> offered;
    std::vector<std::string> entries;
    const auto listed = platform::list_folders_made(dir);
    // A listing without a value counts as no folders and ends in the same message as an empty one.
    for (const auto& name : core::backups_newest_first(listed.value_or(std::vector<platform::FolderMade>{}))) {
        const std::string folder = core::join_path(dir, name);
        const BackupHolds holds{platform::path_exists(core::join_path(folder, working_name)),
                                platform::path_exists(core::join_path(folder, server_name))};
        // Each folder offered thus has at least one copy, which the choice of sources below relies
        // on.
        if (!holds.working && !holds.server) continue;
        offered.push_back({name, holds});
        entries.push_back(backup_entry_text(name, holds));
    }
    if (offered.empty()) {
        show({platform::DialogKind::info, "提示", "还没有 " + file + " 的备份。"});
        return;
    }
    const auto chosen = platform::choose_from_list(
        "恢复备份", "选择要恢复的 " + file + " 备份（最新的在最上面）。\n当前的文件会先备份。", entries, "恢复");
    if (!chosen || *chosen >= offered.size()) return;
    const Offered& pick = offered[*chosen];
    const std::string folder = core::join_path(dir, pick.name);
    if (server_is_running(tab) && !platform::ask_yes_no("服务器正在运行", std::string(SERVER_RUNNING_QUESTION))) return;

    // A copy the backup lacks comes from the one it holds, so the two agree
    // afterwards and the tab does not blame an outside edit.
    const std::string from_working = core::join_path(folder, pick.holds.working ? working_name : server_name);
    // Example: a folder with only the WindowsServer copy gives that path for both sources; one
    // with both copies gives each target its own.
    const std::string from_server = core::join_path(folder, pick.holds.server ? server_name : working_name);
    struct Put {
        std::string from, to;
        platform::Result<std::string> bytes = platform::Error{};
    };
    // Working copy first, server copy second: the failure branch of the write loop tells the two
    // cases apart by this index.
    Put puts[] = {{from_working, f.working}, {from_server, f.server}};
    // Both read and both checked before either is replaced: a restore that
    // cannot be whole changes nothing.
    for (Put& p : puts) {
        p.bytes = platform::read_file(p.from);
        // A missing folder is made now: an empty folder replaces nothing.
        platform::Result<void> ready = p.bytes.ok() ? platform::create_directories(core::parent_path(p.to))
                                                    : platform::Result<void>(p.bytes.error());
        // Each step runs only if the one before it succeeded, so the dialog shows the first reason
        // met.
        if (ready.ok()) ready = platform::check_replaceable(p.to);
        if (ready.failed()) {
            show(restore_refused_dialog(tab.texts, p.to, ready.error().text));
            return;
        }
    }
    // After the checks, so a refused restore makes no backup folder, and before the first write,
    // while the present files are still there to copy.
    if (!backup_before(tab, "恢复")) return;
    for (std::size_t i = 0; i < std::size(puts); ++i) {
        Put& p = puts[i];
        const platform::Result<void> put = platform::write_file_atomic(p.to, p.bytes.value());
        if (put.failed()) {
            tab.log("恢复 " + p.to + " 失败：" + put.error().text);
            // At index 0 nothing has been replaced yet; at index 1 the working copy is already the
            // restored one, so that dialog names both paths.
            if (i == 0) show(restore_refused_dialog(tab.texts, p.to, put.error().text));
            else show(restore_partly_dialog(tab.texts, puts[0].to, p.to, put.error().text));
            // Needed after a failure too, since the working copy may already have changed under
            // the rows.
            reload_tab(tab);
            return;
        }
    }
    tab.log("已从备份恢复 " + file + "：utils\\backups\\" + pick.name);
    reload_tab(tab);
}

}  // namespace

// Makes the folder first, so the button also works before the first backup. The folder depends
// only on the paths, so both tabs open the same one.
void open_backups_folder(const core::AppPaths& paths) {
    const std::string dir = core::backups_dir(paths);
    platform::Result<void> opened = platform::create_directories(dir);
    if (opened.ok()) opened = platform::open_folder(dir);
    if (opened.failed())
        show({platform::DialogKind::error, "错误", "无法打开备份文件夹：" + opened.error().text + "\n" + dir});
}

void restore_backup(SettingsTab& tab) {
    try {
        restore_tab(tab);
    } catch (...) {
        platform::log_caught("恢复 " + std::string(tab.texts.file_name) + " 的备份");
    }
}

}  // namespace editor
