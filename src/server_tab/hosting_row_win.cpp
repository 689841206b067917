/*
 * Builds the row's widgets and turns clicks and edits into calls on the objects held in parts_. No
 * settings are kept here: a handler copies the hosting's current settings, changes one member and
 * hands the copy to store, which applies and then saves it. The status label shows one of two
 * texts, and a non-empty progress text hides the next scheduled action. A restore reports through
 * callbacks, with progress going to show_progress and the end to restore_ended. The handlers
 * capture this, so the row has to outlive whatever may still call them.
 */
#include "server_tab/hosting_row.h"

#include <string>
#include <vector>

#include "core/log.h"
#include "platform/dialogs.h"
#include "platform/list_dialog.h"
#include "settings/hosting_settings_file.h"

namespace server_tab {
namespace {

using platform::Pad;

// An unset time becomes the same caption that heads the drop-down list and that
// on_restart_time_changed reads back as off.
std::string restart_text(const settings::HostingSettings& s) {
    return s.daily_restart ? settings::clock_time_text(*s.daily_restart) : std::string(DAILY_RESTART_OFF);
}

}  // namespace

std::string restore_list_line(const server::BackupSummary& b) {
    std::string maps;
    // The separator goes before each name but the first, so maps A and B give "A、B"; without maps
    // the text stays empty, which the next line replaces with a note.
    for (const auto& m : b.maps) maps += (maps.empty() ? "" : "、") + m;
    std::string line = b.time_text + "    " + (maps.empty() ? std::string("（没有地图）") : maps) + "    " + b.size;
    // A backup with a problem still gets its line, with the reason at the end; on_restore_clicked
    // turns it down when it is chosen.
    if (!b.problem.empty()) line += "    ⚠ 不能恢复：" + b.problem;
    return line;
}

HostingRow::HostingRow(platform::Container& page, platform::GridLayout& grid, int row, HostingRowParts parts,
                       platform::Button& update_button)
    : parts_(parts) {
    HostingRow& r = *this;
    const settings::HostingSettings& s = parts_.hosting.settings();

    r.frame = std::make_unique<platform::Frame>(page);
    auto& flow = r.frame->set_layout<platform::FlowLayout>();
    // Spans into a column of its own past the form, which takes its extra width
    // and leaves the form's columns as they are; it goes on in a second row on
    // a narrow page.
    grid.add(*r.frame, {.row = row, .column = 0, .columnspan = 5, .sticky = platform::sticky_ew, .pad = {0, 0, 0, 5}});
    r.backup_btn = std::make_unique<platform::Button>(*r.frame, "备份存档(&B)");
    r.backup_btn->set_width_chars(10);
    r.backup_btn->on_click = [this] { parts_.backups.backup_world_clicked(); };
    flow.add(*r.backup_btn, {5, 0, 5, 5});
    r.restore_btn = std::make_unique<platform::Button>(*r.frame, "恢复存档(&W)…");
    r.restore_btn->set_width_chars(12);
    r.restore_btn->on_click = [this] { on_restore_clicked(); };
    flow.add(*r.restore_btn, {5, 0, 5, 5});
    r.check_btn = std::make_unique<platform::Button>(*r.frame, "检查更新(&K)");
    r.check_btn->set_width_chars(10);
    r.check_btn->on_click = [this] { parts_.update_check.check_for_update_clicked(); };
    flow.add(*r.check_btn, {5, 0, 5, 5});
    r.restart_label = std::make_unique<platform::Label>(*r.frame, "每日重启");
    flow.add(*r.restart_label, {10, 0, 4, 5});
    r.restart_time = std::make_unique<platform::Combobox>(*r.frame);
    std::vector<std::string> times{DAILY_RESTART_OFF};
    // Full hours as minutes after midnight, 0 to 1380, so hour 4 is passed as 240. A time in
    // between, such as 04:30, has to be typed.
    for (int h = 0; h < 24; ++h) times.push_back(settings::clock_time_text(h * 60));
    r.restart_time->set_items(times);
    r.restart_time->set_width_chars(8);
    r.restart_time->set_text(restart_text(s));
    flow.add(*r.restart_time, {5, 0, 5, 5});
    r.auto_update = std::make_unique<platform::CheckBox>(*r.frame, "有更新时自动更新");
    r.auto_update->set_checked(s.auto_update);
    flow.add(*r.auto_update, {10, 0, 5, 5});

    r.status = std::make_unique<platform::Label>(*r.frame, "");
    r.status->set_wraps(true);
    flow.add(*r.status, {15, 0, 5, 5});

    // Handlers only once the row shows the settings, so filling it saves nothing.
    r.restart_time->on_change = [this] { on_restart_time_changed(); };
    r.restart_time->on_focus_out = [this] { on_restart_time_left(); };
    r.auto_update->on_click = [this] { on_auto_update_clicked(); };

    // Every SteamCMD update from now on keeps a copy of the world first.
    update_button.on_click = [this] { parts_.backups.back_up_then_update_server(); };

    // Has to come after the status label is made, because show_next writes into it.
    show_next(parts_.hosting.next_scheduled_text());
}

// Clearing the progress text is enough to bring back the next action, including one that show_next
// stored in the meantime.
void HostingRow::show_status() { status->set_text(progress_text_.empty() ? next_text_ : progress_text_); }

// The supervisor's note changes even while a progress text covers this row's own label.
void HostingRow::show_next(const std::string& text) {
    next_text_ = text;
    show_status();
    // The status line names an action only when one is planned.
    parts_.supervisor.show_status_note(parts_.hosting.next_action_planned() ? text : std::string());
}

void HostingRow::show_progress(const std::string& text) {
    progress_text_ = text;
    show_status();
}

void HostingRow::store(const settings::HostingSettings& s) {
    // Applied before saving, and not taken back when the save fails: the hosting then goes on with
    // the new settings while the user is told.
    parts_.hosting.apply(s);
    if (const auto saved = settings::save_hosting_settings(parts_.paths, s); saved.failed()) {
        parts_.log("保存设置失败：" + saved.error().text);
        platform::show_error("错误", "保存设置失败：" + saved.error().text);
    }
}

// The time as typed or picked, once it reads as one; "关闭" or nothing turns
// the restart off.
void HostingRow::on_restart_time_changed() {
    const std::string text = restart_time->text();
    settings::HostingSettings s = parts_.hosting.settings();
    if (text == DAILY_RESTART_OFF || text.empty()) {
        // Already off, so there is nothing to apply or save.
        if (!s.daily_restart) return;
        s.daily_restart.reset();
    } else {
        const auto m = settings::parse_clock_time(text);
        // Text that does not parse yet is left alone while the user is typing, and a time equal to
        // the stored one causes no second save.
        if (!m || s.daily_restart == m) return;
        s.daily_restart = m;
    }
    store(s);
}

void HostingRow::on_restart_time_left() {
    auto& box = *restart_time;
    const std::string text = box.text();
    // An empty box passes as well, since on_restart_time_changed takes it as off.
    if (text.empty() || text == DAILY_RESTART_OFF || settings::parse_clock_time(text)) return;
    parts_.log("每日重启时间无效：" + text + "（请填写如 04:30 的时间，或选择“关闭”）");
    // The rejected text was never stored, so the hosting still has the last accepted choice to put
    // back. Should this raise on_change, the handler finds an equal value and returns.
    box.set_text(restart_text(parts_.hosting.settings()));
}

void HostingRow::on_restore_clicked() {
    const auto read = server::read_world_backups(parts_.paths);
    if (read.failed()) {
        const std::string text = "无法读取存档备份：" + read.error().text;
        parts_.log(text);
        platform::show_error(RESTORE_TITLE, text);
        return;
    }
    const std::vector<server::BackupSummary> list = server::describe_backups(read.value());
    if (list.empty()) {
        platform::show_info(RESTORE_TITLE, "还没有存档备份。“备份存档”会把当前的存档复制到 " +
                                               server::world_backups_dir(parts_.paths) + "。");
        return;
    }
    std::vector<std::string> lines;
    // One line per backup in the same order, so that the index of the chosen line is also the
    // index into list.
    for (const auto& b : list) lines.push_back(restore_list_line(b));
    const auto chosen = platform::choose_from_list(
        RESTORE_TITLE, "选择要恢复的存档备份（最新的在最上面）。\n恢复前会先把当前的存档备份一份。", lines, "恢复");
    // No choice means that the user backed out, and nothing has been touched so far.
    if (!chosen || *chosen >= list.size()) return;
    const server::BackupSummary& b = list[*chosen];
    if (!b.problem.empty()) {
        platform::show_error(RESTORE_TITLE, b.problem);
        return;
    }
    server::RestoreListener listener;
    listener.progress = [this](const server::RestoreProgress& p) { show_progress(server::restore_progress_text(p)); };
    // The name is captured as a copy because b refers into list, which is gone once this function
    // returns, while the end of the restore may be reported later.
    listener.done = [this, name = b.name](const server::RestoreOutcome& o) { restore_ended(name, o); };
    if (parts_.supervisor.server_running()) {
        // Saying no drops the listener and leaves the server running.
        if (!platform::ask_yes_no_default_no(RESTORE_TITLE, server::RESTORE_WHILE_RUNNING_QUESTION)) return;
        parts_.restore.stop_then_restore(b.name, std::move(listener));
    } else {
        parts_.restore.restore(b.name, std::move(listener));
    }
}

// Only a restore that put every file back and checked it offers the start;
// anything else is said as it happened.
void HostingRow::restore_ended(const std::string& backup, const server::RestoreOutcome& outcome) {
    // Before any box opens, so that the status line does not keep showing the last progress behind
    // it.
    show_progress({});
    if (outcome.end != server::RestoreEnd::restored) {
        // A refusal is shown as a warning, any other unsuccessful end as an error, and neither
        // leads to the question about starting.
        if (outcome.end == server::RestoreEnd::refused)
            platform::show_warning(RESTORE_TITLE, outcome.text);
        else
            platform::show_error(RESTORE_TITLE, outcome.text);
        return;
    }
    if (platform::ask_yes_no(RESTORE_TITLE, server::start_after_restore_question(backup)))
        parts_.supervisor.start_server();
}

void HostingRow::on_auto_update_clicked() {
    // Starts from the current settings because store replaces them as a whole; the daily restart
    // time would be lost otherwise.
    settings::HostingSettings s = parts_.hosting.settings();
    s.auto_update = auto_update->checked();
    store(s);
}

}  // namespace server_tab
