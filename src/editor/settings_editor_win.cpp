#include "editor/settings_editor.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include "app/log.h"
#include "app/paths.h"
#include "editor/row_windows.h"
#include "ini/writer.h"
#include "platform/dialogs.h"
#include "platform/event_loop.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/timer.h"

namespace editor {

SettingsTab::SettingsTab(platform::Frame& page_, int index_, const TabTexts& texts_, ini::Catalogue catalogue_)
    : page(page_),
      index(index_),
      texts(texts_),
      catalogue(catalogue_) {}

namespace {

struct EditorState {
    platform::Notebook* notebook = nullptr;
    std::unique_ptr<SettingsTab> game;
    std::unique_ptr<SettingsTab> usersettings;
    // Timers started by the tabs check it, so one that fires after the tabs
    // are gone does nothing.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

std::unique_ptr<EditorState>& state_slot() {
    static std::unique_ptr<EditorState> s;
    return s;
}

EditorState& state() {
    auto& s = state_slot();
    if (!s) throw std::logic_error("settings editors not created");
    return *s;
}

void show(const DialogSpec& d) { platform::show_dialog(d.kind, d.title, d.text); }

// The paths and writer of each tab.
struct TabFiles {
    std::string working;
    std::string server;
    ini::SaveResult (*save)(const ini::ConfigDict&);
};

TabFiles files_of(const SettingsTab& tab) {
    const app::AppPaths& p = app::paths();
    if (&tab == state().game.get()) return {p.GAME_INI_PATH, p.GAME_INI_SERVER_PATH, &ini::save_all_game_ini};
    return {p.GAME_USER_SETTINGS_PATH, p.GAME_USER_SETTINGS_SERVER_PATH, &ini::save_all_game_user_settings};
}

void save_tab(SettingsTab& tab) {
    SaveOutcome outcome;
    try {
        outcome = save_outcome(files_of(tab).save(gather_values(tab.config_rows)), tab.texts);
    } catch (...) {
        outcome = save_outcome(0, tab.texts);  // reported as a failed save
    }
    show(outcome.dialog);
    // Only once the dialog is closed.
    if (outcome.log_line) app::log(*outcome.log_line);
}

void reset_tab(SettingsTab& tab) {
    if (!platform::ask_yes_no(std::string(RESET_TITLE), std::string(RESET_QUESTION))) return;
    // Rows of collapsed sections too: their state is the row, windows or not.
    for (auto& row : tab.config_rows) {
        try {
            row->reset_to_default();
        } catch (...) {
        }
    }
    app::log(tab.texts.reset_log);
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
            app::log("已打开：" + path);
            return;
        }
        error = started.error().text;
    } catch (const std::exception& e) {
        error = e.what();
    }
    app::log(notepad_failed_log(tab.texts, error));
    show(notepad_failed_dialog(tab.texts, error));
}

// The tab's windows: the scroll container, a header per section and the
// three buttons. Made at the tab's first layout, so start-up creates none of
// them; the rows, and with them every value, exist from start-up.
void build_windows(SettingsTab& tab) {
    // The canvas has its scrollbar, tied to it both ways, at its right edge.
    tab.canvas = std::make_unique<platform::Canvas>(tab.page);
    tab.scrollable_frame = std::make_unique<platform::Frame>(static_cast<platform::Container&>(*tab.canvas));
    tab.btn_frame = std::make_unique<platform::Frame>(static_cast<platform::Container&>(tab.page));

    std::size_t next = 0;
    for (const ini::Section& section : tab.catalogue) {
        auto frame = std::make_unique<CollapsibleFrame>(*tab.scrollable_frame, std::string(section.title),
                                                        false, tab.canvas.get());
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
    tab.save_button = std::make_unique<platform::Button>(*tab.btn_frame, std::string(tab.texts.save_caption));
    tab.reset_button = std::make_unique<platform::Button>(*tab.btn_frame, "重置为默认");
    tab.open_button = std::make_unique<platform::Button>(*tab.btn_frame, "用记事本打开");
    tab.save_button->on_click = tab.save;
    tab.reset_button->on_click = tab.reset;
    tab.open_button->on_click = tab.open;
    for (auto* b : {tab.save_button.get(), tab.reset_button.get(), tab.open_button.get()}) b->pack(button_place);
}

void update_layout(SettingsTab& tab) {
    try {
        if (!tab.initialized) {
            tab.initialized = true;
            build_windows(tab);
            tab.canvas->set_content(*tab.scrollable_frame);
            platform::Canvas* c = tab.canvas.get();
            tab.canvas->on_content_resized = [c](platform::Size) { c->refresh_scroll_region(); };
        }
        // A first layout that failed half-way leaves nothing to place.
        if (!tab.canvas || !tab.btn_frame) return;
        // Another tab was selected in the 100 ms since.
        if (!tab.page.is_visible_on_screen()) return;
        tab.btn_frame->forget();
        tab.canvas->forget();
        // The bar first, so it runs below the canvas and its scrollbar.
        tab.btn_frame->pack({.side = platform::Side::bottom, .fill = platform::Fill::x, .pad = {5, 5, 5, 0}});
        tab.canvas->pack({.side = platform::Side::left, .fill = platform::Fill::both, .expand = true, .pad = {}});
    } catch (...) {
        // The tab stays as it was.
    }
}

void scroll(SettingsTab& tab, int delta) {
    const int n = wheel_units(delta);
    // Before the first layout there is nothing to scroll.
    if (n != 0 && tab.canvas) tab.canvas->scroll_units(n);
}

void build_tab(SettingsTab& tab, const ini::IniValues& values, void (*save)(), void (*reset)(),
               void (*open)()) {
    tab.config_rows = build_rows(tab.catalogue, values);
    tab.save = save;
    tab.reset = reset;
    tab.open = open;
}

// A timer 100 ms from now that lays the tab out, unless the tabs are gone.
void layout_later(void (*layout)()) {
    std::weak_ptr<bool> alive = state().alive;
    platform::after(100, [alive, layout] {
        if (auto a = alive.lock(); a && *a) layout();
    });
}

}  // namespace

void create_scroll_containers(platform::Notebook& notebook, platform::Frame& game_scroll_frame,
                              platform::Frame& usersettings_scroll_frame) {
    auto s = std::make_unique<EditorState>();
    s->notebook = &notebook;
    s->game = std::make_unique<SettingsTab>(game_scroll_frame, 1, GAME_TAB_TEXTS, ini::GAME_CONFIG_OPTIONS);
    s->usersettings = std::make_unique<SettingsTab>(usersettings_scroll_frame, 2, USER_SETTINGS_TAB_TEXTS,
                                                    ini::GAME_USER_SETTINGS_OPTIONS);
    state_slot() = std::move(s);
    // For the whole application; the window under the pointer (the log panel,
    // say) still scrolls itself as well.
    platform::set_wheel_handler([](int delta) {
        if (!state_slot()) return;
        try {
            const int selected = state().notebook->selected();
            if (selected == state().game->index) on_mousewheel(delta);
            else if (selected == state().usersettings->index) on_mousewheel_usersettings(delta);
        } catch (...) {
        }
    });
}

void on_tab_changed() {
    if (!state_slot()) return;
    const int selected = state().notebook->selected();
    if (selected == state().game->index) layout_later(&update_game_layout);
    else if (selected == state().usersettings->index) layout_later(&update_usersettings_layout);
}

void create_game_config_ui() {
    // A Game.ini that cannot be read gives no values: every row then starts
    // from its default.
    build_tab(*state().game, ini::parse_game_ini(), &save_game_config, &reset_game_config, &open_game_ini);
}

void create_user_settings_config_ui(const ini::IniValues& game_user_settings) {
    build_tab(*state().usersettings, game_user_settings, &save_usersettings_config, &reset_usersettings_config,
              &open_usersettings_ini);
}

void update_game_layout() { update_layout(*state().game); }
void update_usersettings_layout() { update_layout(*state().usersettings); }

void on_mousewheel(int delta) { scroll(*state().game, delta); }
void on_mousewheel_usersettings(int delta) { scroll(*state().usersettings, delta); }

void save_game_config() { save_tab(*state().game); }
void reset_game_config() { reset_tab(*state().game); }
void open_game_ini() { open_in_notepad(*state().game); }
void save_usersettings_config() { save_tab(*state().usersettings); }
void reset_usersettings_config() { reset_tab(*state().usersettings); }
void open_usersettings_ini() { open_in_notepad(*state().usersettings); }

SettingsTab& game_tab() { return *state().game; }
SettingsTab& usersettings_tab() { return *state().usersettings; }

void close_settings_editors() {
    auto& s = state_slot();
    if (!s) return;
    platform::set_wheel_handler({});
    *s->alive = false;
    s.reset();
}

}  // namespace editor
