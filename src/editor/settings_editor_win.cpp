#include "editor/settings_editor.h"

#include <exception>
#include <utility>

#include "core/log.h"
#include "core/paths.h"
#include "editor/row_windows.h"
#include "core/backups.h"
#include "ini/save.h"
#include "ini/writer.h"
#include "platform/caught.h"
#include "platform/dialogs.h"
#include "platform/event_loop.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/list_dialog.h"
#include "platform/process.h"
#include "platform/text.h"

namespace editor {

SettingsTab::SettingsTab(const core::AppPaths& paths_, platform::Frame& page_, int index_, const TabTexts& texts_,
                         ini::Catalogue catalogue_)
    : paths(paths_),
      page(page_),
      index(index_),
      texts(texts_),
      catalogue(catalogue_) {}

namespace {

void show(const DialogSpec& d) { platform::show_dialog(d.kind, d.title, d.text); }

ini::IniValue as_ini_value(const ini::Default& d) {
    if (const bool* b = std::get_if<bool>(&d)) return *b;
    return std::get<double>(d);
}

bool server_is_running(const SettingsTab& tab) {
    try {
        return tab.server_running && tab.server_running();
    } catch (...) {
        platform::log_caught("检查服务器是否在运行");
        return false;
    }
}

// The paths and writer of each tab.
struct TabFiles {
    std::string working;
    std::string server;
    ini::SaveReport (*save)(const core::AppPaths&, const core::Log&, const ini::ConfigDict&, std::function<bool()>,
                            const std::vector<std::string>&);
};

TabFiles files_of(const SettingsTab& tab) {
    const core::AppPaths& p = tab.paths;
    if (&tab.texts == &GAME_TAB_TEXTS) return {p.GAME_INI_PATH, p.GAME_INI_SERVER_PATH, &ini::save_game_ini_guarded};
    return {p.GAME_USER_SETTINGS_PATH, p.GAME_USER_SETTINGS_SERVER_PATH, &ini::save_game_user_settings_guarded};
}

ini::SaveTarget target_of(const SettingsTab& tab) {
    const TabFiles f = files_of(tab);
    return {tab.texts.file_name, f.working, f.server, false};
}

// The line stands first in the column, above the first section, while it
// has something to say.
void place_notice(SettingsTab& tab) {
    if (!tab.notice) return;
    tab.notice->set_text(tab.notice_text);
    if (tab.notice_text.empty()) {
        tab.notice->forget();
        return;
    }
    if (tab.notice->is_managed()) return;
    platform::PackOptions o{.side = platform::Side::top, .anchor = platform::Anchor::w, .pad = {5, 5, 5, 5}};
    if (!tab.sections.empty()) o.before = &tab.sections.front()->header_frame;
    tab.notice->pack(o);
}

void set_notice(SettingsTab& tab, std::string text) {
    if (text == tab.notice_text) return;
    tab.notice_text = std::move(text);
    // Before the first layout there are no windows yet: the line is placed
    // with the sections, with the text as it is then.
    place_notice(tab);
}

// What the line above the sections says now: an unread working copy, or a
// server copy that differs from it.
std::string current_notice(const SettingsTab& tab, const std::optional<std::string>& working_bytes) {
    if (tab.unread_reason) return unreadable_notice(tab.texts, *tab.unread_reason);
    const TabFiles f = files_of(tab);
    if (!platform::path_exists(f.server)) return {};
    const auto server = platform::read_file(f.server);
    if (server.failed()) return {};
    if (working_bytes && *working_bytes == server.value()) return {};
    return server_copy_differs_notice(tab.texts);
}

void refresh_notice(SettingsTab& tab) {
    std::optional<std::string> working;
    if (auto bytes = platform::read_file(files_of(tab).working); bytes.ok()) working = std::move(bytes).value();
    set_notice(tab, current_notice(tab, working));
}

// Every row from the values read, or its default when the file has none.
void show_values(SettingsTab& tab, const ini::IniValues& values, const ini::IniTexts& texts) {
    for (auto& row : tab.config_rows) {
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

void reload_tab(SettingsTab& tab) {
    const TabFiles f = files_of(tab);
    const ini::WorkingCopyRead r = ini::read_working_copy_checked(f.working, tab.catalogue);
    if (r.failed()) {
        const std::string& why = r.error().text;
        tab.unread_reason = why;
        set_notice(tab, unreadable_notice(tab.texts, why));
        show({platform::DialogKind::error, "错误", "仍无法读取 " + std::string(tab.texts.file_name) + "：" + why});
        return;
    }
    const ini::WorkingCopy& read = r.value();
    tab.unread_reason.reset();
    show_values(tab, read.values, read.texts);
    tab.log("已重新读取 " + f.working);
    set_notice(tab, current_notice(tab, read.present ? std::optional<std::string>(read.bytes) : std::nullopt));
}

// Both copies into a new backup folder; a failure is shown and stops the caller.
bool backup_before(SettingsTab& tab, std::string_view what) {
    const core::BackupResult kept =
        core::make_backup(core::backups_dir(tab.paths), ini::backup_items(target_of(tab)), core::real_backup_ops());
    if (kept.failed()) {
        show({platform::DialogKind::error, "错误",
              "无法备份 " + std::string(tab.texts.file_name) + "，未" + std::string(what) + "。\n原因：" +
                  kept.error().text});
        return false;
    }
    if (!kept.value().folder.empty()) tab.log(core::backup_log_line(kept.value()));
    return true;
}

void import_tab(SettingsTab& tab) {
    const TabFiles f = files_of(tab);
    const std::string file(tab.texts.file_name);
    const auto read = platform::path_exists(f.server) ? platform::read_file(f.server)
                                                      : platform::Result<std::string>(platform::system_error(2));
    if (read.failed() || !platform::is_valid_utf8(read.value())) {
        show({platform::DialogKind::error, "错误",
              "无法读取服务器目录中的 " + file + "：" +
                  (read.failed() ? read.error().text : std::string("文件不是有效的 UTF-8 文本")) + "\n" + f.server});
        return;
    }
    const std::string& bytes = read.value();
    if (!backup_before(tab, "导入")) return;
    if (const auto w = platform::write_file_atomic(f.working, bytes); w.failed()) {
        show({platform::DialogKind::error, "错误", "无法写入 " + f.working + "：" + w.error().text});
        return;
    }
    tab.log("已从服务器目录导入 " + file + "：" + f.server);
    reload_tab(tab);
}

void reset_tab(SettingsTab& tab) {
    // Enter answers no: a key pressed by habit never resets every row.
    if (!platform::ask_yes_no_default_no(std::string(RESET_TITLE), std::string(RESET_QUESTION))) return;
    // Rows of collapsed sections too: their state is the row, windows or not.
    for (auto& row : tab.config_rows) {
        try {
            row->reset_to_default();
        } catch (...) {
            platform::log_caught("重置 " + std::string(tab.texts.file_name) + " 的 " + row->key);
        }
    }
    tab.log(tab.texts.reset_log);
}

void open_in_notepad(SettingsTab& tab) {
    const TabFiles f = files_of(tab);
    std::string path;
    if (platform::path_exists(f.server)) path = f.server;
    else if (platform::path_exists(f.working)) path = f.working;
    else {
        show(missing_file_dialog(tab.texts, f.server, f.working));
        return;
    }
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

// The tab's windows: the scroll container, a header per section and the
// three buttons. Made at the tab's first layout, so start-up creates none of
// them; the rows, and with them every value, exist from start-up.
void build_windows(SettingsTab& tab) {
    // The canvas has its scrollbar, tied to it both ways, at its right edge.
    tab.canvas = std::make_unique<platform::Canvas>(tab.page);
    tab.scrollable_frame = std::make_unique<platform::Frame>(static_cast<platform::Container&>(*tab.canvas));
    // Its buttons go on in a second row when the tab is narrow.
    tab.btn_frame = std::make_unique<platform::FlowFrame>(static_cast<platform::Container&>(tab.page));

    tab.notice = std::make_unique<platform::Label>(*tab.scrollable_frame);
    tab.notice->set_text_color(platform::Color::hex(0xB00000));
    tab.notice->set_notice(true);
    tab.notice->set_wraps(true);
    std::size_t next = 0;
    for (const ini::Section& section : tab.catalogue) {
        auto frame = std::make_unique<CollapsibleFrame>(*tab.scrollable_frame, std::string(section.title));
        std::vector<GameConfigRow*> rows;
        for (std::size_t i = 0; i < section.options.size() && next < tab.config_rows.size(); ++i)
            rows.push_back(tab.config_rows[next++].get());
        // A row's windows wait until its section is first expanded.
        frame->before_first_show = [rows = std::move(rows)](platform::Frame& content) {
            for (GameConfigRow* r : rows) create_row_windows(*r, content);
        };
        tab.sections.push_back(std::move(frame));
    }
    const platform::PackOptions button_place{.side = platform::Side::left, .pad = platform::Pad::all(5)};
    tab.save_button = std::make_unique<platform::Button>(*tab.btn_frame, std::string(tab.texts.save_caption) + "(&S)");
    tab.reset_button = std::make_unique<platform::Button>(*tab.btn_frame, "重置为默认(&D)");
    tab.open_button = std::make_unique<platform::Button>(*tab.btn_frame, "用记事本打开(&N)");
    tab.reload_button = std::make_unique<platform::Button>(*tab.btn_frame, "重新读取(&L)");
    tab.import_button = std::make_unique<platform::Button>(*tab.btn_frame, "从服务器目录导入(&I)");
    tab.backups_button = std::make_unique<platform::Button>(*tab.btn_frame, "打开备份文件夹(&B)");
    tab.restore_button = std::make_unique<platform::Button>(*tab.btn_frame, "恢复备份(&R)…");
    tab.save_button->on_click = tab.save;
    tab.reset_button->on_click = tab.reset;
    tab.open_button->on_click = tab.open;
    SettingsTab* t = &tab;
    tab.reload_button->on_click = [t] { reload_from_file(*t); };
    tab.import_button->on_click = [t] { import_from_server(*t); };
    tab.backups_button->on_click = [&tab] { open_backups_folder(tab.paths); };
    tab.restore_button->on_click = [t] { restore_backup(*t); };
    for (auto* b : {tab.save_button.get(), tab.reset_button.get(), tab.open_button.get(), tab.reload_button.get(),
                    tab.import_button.get(), tab.backups_button.get(), tab.restore_button.get()})
        b->pack(button_place);
    place_notice(tab);
}

void update_layout(SettingsTab& tab) {
    try {
        if (!tab.initialized) {
            tab.initialized = true;
            build_windows(tab);
            tab.canvas->set_content(*tab.scrollable_frame);
            // As wide as the view: rows that do not fit go on in a second row.
            tab.canvas->set_fit_width(true);
        }
        // A first layout that failed half-way leaves nothing to place.
        if (!tab.canvas || !tab.btn_frame) return;
        // Nothing is placed on a page that is not shown.
        if (!tab.page.is_visible_on_screen()) return;
        tab.btn_frame->forget();
        tab.canvas->forget();
        // The bar first, so it runs below the canvas and its scrollbar.
        tab.btn_frame->pack({.side = platform::Side::bottom, .fill = platform::Fill::x, .pad = {5, 5, 5, 0}});
        tab.canvas->pack({.side = platform::Side::left, .fill = platform::Fill::both, .expand = true, .pad = {}});
    } catch (...) {
        // The tab stays as it was.
        platform::log_caught("布置 " + std::string(tab.texts.file_name) + " 页");
    }
}

void scroll(SettingsTab& tab, int delta) {
    const int n = wheel_units(delta);
    // Before the first layout there is nothing to scroll.
    if (n != 0 && tab.canvas) tab.canvas->scroll_units(n);
}

void build_tab(SettingsTab& tab, const ini::WorkingCopyRead& read, std::function<void()> save,
               std::function<void()> reset, std::function<void()> open) {
    // A working copy that cannot be read gives no values: every row then
    // starts from its default.
    tab.config_rows = read.ok() ? build_rows(tab.catalogue, read.value().values, &read.value().texts)
                                : build_rows(tab.catalogue, {});
    tab.save = std::move(save);
    tab.reset = std::move(reset);
    tab.open = std::move(open);
}

void restore_tab(SettingsTab& tab) {
    const TabFiles f = files_of(tab);
    const std::string file(tab.texts.file_name);
    const std::string dir = core::backups_dir(tab.paths);
    const std::string working_name = file;
    const std::string server_name = "WindowsServer\\" + file;
    // Only folders that hold a copy of this tab's file, each with what it holds.
    struct Offered {
        std::string name;
        BackupHolds holds;
    };
    std::vector<Offered> offered;
    std::vector<std::string> entries;
    const auto listed = platform::list_folders_made(dir);
    for (const auto& name : core::backups_newest_first(listed.value_or(std::vector<platform::FolderMade>{}))) {
        const std::string folder = core::join_path(dir, name);
        const BackupHolds holds{platform::path_exists(core::join_path(folder, working_name)),
                                platform::path_exists(core::join_path(folder, server_name))};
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
    const std::string from_server = core::join_path(folder, pick.holds.server ? server_name : working_name);
    struct Put {
        std::string from, to;
        platform::Result<std::string> bytes = platform::Error{};
    };
    Put puts[] = {{from_working, f.working}, {from_server, f.server}};
    // Both read and both checked before either is replaced: a restore that
    // cannot be whole changes nothing.
    for (Put& p : puts) {
        p.bytes = platform::read_file(p.from);
        // A missing folder is made now: an empty folder replaces nothing.
        platform::Result<void> ready = p.bytes.ok() ? platform::create_directories(core::parent_path(p.to))
                                                    : platform::Result<void>(p.bytes.error());
        if (ready.ok()) ready = platform::check_replaceable(p.to);
        if (ready.failed()) {
            show(restore_refused_dialog(tab.texts, p.to, ready.error().text));
            return;
        }
    }
    if (!backup_before(tab, "恢复")) return;
    for (std::size_t i = 0; i < std::size(puts); ++i) {
        Put& p = puts[i];
        const platform::Result<void> put = platform::write_file_atomic(p.to, p.bytes.value());
        if (put.failed()) {
            tab.log("恢复 " + p.to + " 失败：" + put.error().text);
            if (i == 0) show(restore_refused_dialog(tab.texts, p.to, put.error().text));
            else show(restore_partly_dialog(tab.texts, puts[0].to, p.to, put.error().text));
            reload_tab(tab);
            return;
        }
    }
    tab.log("已从备份恢复 " + file + "：utils\\backups\\" + pick.name);
    reload_tab(tab);
}

// The start-up read of the working copy as the line above the sections sees it.
void note_start_up_read(SettingsTab& tab, const ini::WorkingCopyRead& r) {
    if (r.failed()) tab.unread_reason = r.error().text;
    else tab.unread_reason.reset();
    try {
        set_notice(tab, current_notice(tab, r.ok() && r.value().present ? std::optional<std::string>(r.value().bytes)
                                                                         : std::nullopt));
    } catch (...) {
        platform::log_caught("比较 " + std::string(tab.texts.file_name) + " 与服务器目录中的副本");
    }
}

}  // namespace

SettingsEditors::SettingsEditors(const core::AppPaths& paths, core::Log log, platform::Notebook& notebook, platform::Frame& game_scroll_frame,
                                 platform::Frame& usersettings_scroll_frame, std::function<bool()> server_running)
    : notebook_(notebook),
      game_(std::make_unique<SettingsTab>(paths, game_scroll_frame, 1, GAME_TAB_TEXTS, ini::GAME_CONFIG_OPTIONS)),
      usersettings_(std::make_unique<SettingsTab>(paths, usersettings_scroll_frame, 2, USER_SETTINGS_TAB_TEXTS,
                                                  ini::GAME_USER_SETTINGS_OPTIONS)) {
    game_->server_running = server_running;
    usersettings_->server_running = std::move(server_running);
    game_->log = log;
    usersettings_->log = std::move(log);
    // For the whole application; the window under the pointer (the log panel,
    // say) still scrolls itself as well.
    platform::set_wheel_handler([this](int delta) {
        try {
            const int selected = notebook_.selected();
            if (selected == game_->index) on_mousewheel(delta);
            else if (selected == usersettings_->index) on_mousewheel_usersettings(delta);
        } catch (...) {
            platform::log_caught("滚动设置列表");
        }
    });
}

SettingsEditors::~SettingsEditors() {
    platform::set_wheel_handler({});
}

void SettingsEditors::on_tab_changed() {
    const int selected = notebook_.selected();
    if (selected == game_->index) update_layout(*game_);
    else if (selected == usersettings_->index) update_layout(*usersettings_);
}

// Each tab reads its working copy once: the rows and the line above them
// come from the same read, so they never disagree.
void SettingsEditors::create_game_config_ui() {
    SettingsTab& tab = *game_;
    const ini::WorkingCopyRead r = ini::read_working_copy_checked(tab.paths.GAME_INI_PATH, tab.catalogue);
    build_tab(tab, r, [this] { save_game_config(); }, [this] { reset_game_config(); }, [this] { open_game_ini(); });
    note_start_up_read(tab, r);
}

void SettingsEditors::create_user_settings_config_ui() {
    SettingsTab& tab = *usersettings_;
    const ini::WorkingCopyRead r =
        ini::read_working_copy_checked(tab.paths.GAME_USER_SETTINGS_PATH, tab.catalogue);
    build_tab(tab, r, [this] { save_usersettings_config(); }, [this] { reset_usersettings_config(); },
              [this] { open_usersettings_ini(); });
    note_start_up_read(tab, r);
}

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

void SettingsEditors::update_game_layout() { update_layout(*game_); }
void SettingsEditors::update_usersettings_layout() { update_layout(*usersettings_); }

void SettingsEditors::on_mousewheel(int delta) { scroll(*game_, delta); }
void SettingsEditors::on_mousewheel_usersettings(int delta) { scroll(*usersettings_, delta); }

void SettingsEditors::save_game_config() { save_tab(*game_); }
void SettingsEditors::reset_game_config() { reset_tab(*game_); }
void SettingsEditors::open_game_ini() { open_in_notepad(*game_); }
void SettingsEditors::save_usersettings_config() { save_tab(*usersettings_); }
void SettingsEditors::reset_usersettings_config() { reset_tab(*usersettings_); }
void SettingsEditors::open_usersettings_ini() { open_in_notepad(*usersettings_); }

}  // namespace editor
