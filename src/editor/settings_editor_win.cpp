#include "editor/settings_editor.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/log.h"
#include "core/paths.h"
#include "editor/row_windows.h"
#include "editor/settings_editor_impl.h"
#include "ini/save.h"
#include "platform/caught.h"
#include "platform/dialogs.h"
#include "platform/event_loop.h"

namespace editor {

SettingsTab::SettingsTab(const core::AppPaths& paths_, platform::Frame& page_, int index_, const TabTexts& texts_,
                         ini::Catalogue catalogue_)
    : paths(paths_),
      page(page_),
      index(index_),
      texts(texts_),
      catalogue(catalogue_) {}

bool server_is_running(const SettingsTab& tab) {
    try {
        return tab.server_running && tab.server_running();
    } catch (...) {
        platform::log_caught("检查服务器是否在运行");
        return false;
    }
}

TabFiles files_of(const SettingsTab& tab) {
    const core::AppPaths& p = tab.paths;
    if (&tab.texts == &GAME_TAB_TEXTS) return {p.GAME_INI_PATH, p.GAME_INI_SERVER_PATH, &ini::save_game_ini_guarded};
    return {p.GAME_USER_SETTINGS_PATH, p.GAME_USER_SETTINGS_SERVER_PATH, &ini::save_game_user_settings_guarded};
}

namespace {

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

// The tab's windows: the scroll container, a header per section and the
// three buttons. Made at the tab's first layout, so start-up creates none of
// them; the rows, and with them every value, exist from start-up.
void build_windows(SettingsTab& tab) {
    // The view has its scrollbar, tied to it both ways, at its right edge.
    tab.view = std::make_unique<platform::ScrollView>(tab.page);
    tab.list = &tab.view->set_layout<SettingsList>(*tab.view);
    // Its buttons go on in a second row when the tab is narrow.
    tab.btn_frame = std::make_unique<platform::Frame>(tab.page);
    auto& bar = tab.btn_frame->set_layout<platform::FlowLayout>();

    // The line above the sections, shown while it has a text.
    tab.notice = std::make_unique<platform::Label>(*tab.view);
    tab.list->set_notice(*tab.notice);
    tab.notice->set_text_color(platform::Color::hex(0xB00000));
    tab.notice->set_notice(true);
    tab.notice->set_wraps(true);
    std::size_t next = 0;
    for (const ini::Section& section : tab.catalogue) {
        auto frame = std::make_unique<CollapsibleFrame>(*tab.view, *tab.list, std::string(section.title));
        std::vector<GameConfigRow*> rows;
        for (std::size_t i = 0; i < section.options.size() && next < tab.config_rows.size(); ++i)
            rows.push_back(tab.config_rows[next++].get());
        // A row's windows wait until its section is first expanded; they
        // follow its header in the order Tab visits them.
        frame->before_first_show = [rows = std::move(rows), s = frame.get()] {
            const platform::Widget* after = &s->header_frame;
            for (GameConfigRow* r : rows) after = &create_row_windows(*r, s->view, s->list, s->index, *after).last();
        };
        tab.sections.push_back(std::move(frame));
    }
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
        bar.add(*b, platform::Pad::all(5));
    place_notice(tab);
}

void update_layout(SettingsTab& tab) {
    try {
        if (!tab.initialized) {
            tab.initialized = true;
            build_windows(tab);
        }
        // A first layout that failed half-way leaves nothing to place;
        // nothing is placed on a page that is not shown.
        if (!tab.view || !tab.btn_frame || tab.page.layout() || !tab.page.is_visible_on_screen()) return;
        auto& page = tab.page.set_layout<platform::StackLayout>();
        // The bar first, so it runs below the view and its scrollbar.
        page.add(*tab.btn_frame, {.side = platform::Side::bottom, .fill = platform::Fill::x, .pad = {5, 5, 5, 0}});
        page.add(*tab.view, {.side = platform::Side::left, .fill = platform::Fill::both, .expand = true});
    } catch (...) {
        // The tab stays as it was.
        platform::log_caught("布置 " + std::string(tab.texts.file_name) + " 页");
    }
}

void scroll(SettingsTab& tab, int delta) {
    const int n = wheel_units(delta);
    // Before the first layout there is nothing to scroll.
    if (n != 0 && tab.view) tab.view->scroll_units(n);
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
