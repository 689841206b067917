// The start-up sequence: every step in order, in one function, so each
// subsystem adds its own line at its step.
#include <memory>

#include "app/log.h"
#include "app/maker_page.h"
#include "app/paths.h"
#include "app/shell.h"
#include "editor/settings_editor.h"
#include "ini/reader.h"
#include "platform/event_loop.h"
#include "platform/files.h"
#include "platform/process.h"
#include "settings/config_file.h"
#include "settings/server_tab.h"

namespace app {
namespace {

std::unique_ptr<Shell>& shell_slot() {
    static std::unique_ptr<Shell> s;
    return s;
}

// Steps 2 to 14: everything before the event loop.
Shell& build(const AppPaths& table) {
    // 1. The application folder and the paths fixed at start-up.
    set_paths(table);

    // 2. The main window, its title and size, and its icon when the file is usable.
    auto& slot = shell_slot();
    if (slot) close_main_window();  // one main window at a time
    slot = std::make_unique<Shell>();
    Shell& s = *slot;
    if (platform::path_exists(paths().ico_path)) s.root.set_icon_file(paths().ico_path);

    // 3. The notebook: fills the window, takes all height the rows below leave over.
    s.notebook.pack({.fill = platform::Fill::both, .expand = true, .pad = {10, 5, 10, 5}});

    // 4. The link row with the maker's link at its right end.
    //    It and the log are stacked from the bottom, ahead of the notebook:
    //    in a window too small for everything, the notebook gives way, never
    //    the link or the log.
    s.title_frame.pack({.side = platform::Side::bottom, .fill = platform::Fill::x, .pad = {10, 5, 10, 0},
                        .before = &s.notebook});
    s.link_label.set_font({.points = 10});
    s.link_label.set_text_color(platform::Color::hex(0x0000FF));
    s.link_label.pack({.side = platform::Side::right});
    s.link_label.on_click = [] { platform::open_in_browser(std::string(MAKER_PAGE_URL)); };

    // 5. The three tab pages, the editors' tabs (their scroll containers are
    //    made when a tab is first laid out) and the wheel handling.
    editor::create_scroll_containers(s.notebook, s.game_scroll_frame, s.usersettings_scroll_frame);

    // 6. The pages as tabs, in order, with their captions.
    s.notebook.add(s.server_frame, "服务器配置");
    s.notebook.add(s.game_scroll_frame, "游戏配置");
    s.notebook.add(s.usersettings_scroll_frame, "用户设置");

    // 7. The server settings form, rows 0 to 8, with the mods placeholder.
    settings::build_server_form(s.server_frame);

    // 8. The launcher settings from their file, into the form.
    settings::load_into_ui(settings::load_config());

    // 9. The certificate buttons and the action bar.
    settings::add_server_buttons(s.server_frame);

    // 10. The activity log below the link row, read-only.
    s.log_box.set_width_chars(95);
    s.log_box.set_height_lines(12);
    s.log_box.set_read_only(true);
    s.log_box.pack({.fill = platform::Fill::both, .expand = true});
    s.log_frame.pack({.side = platform::Side::bottom, .fill = platform::Fill::both, .pad = {10, 5, 10, 5},
                      .before = &s.title_frame});
    set_log_sink([](std::string_view message) {
        if (!has_shell()) return;
        // Read-only keeps the user out, not the program's own appends.
        auto& box = shell().log_box;
        std::string line(message);
        line += '\n';
        box.append(line);
        box.scroll_to_end();
    });

    // 11. The current values of GameUserSettings.ini.
    const ini::IniValues game_user_settings = ini::parse_game_user_settings();

    // 12. Tab changes go to the editors' handler.
    s.notebook.on_selection_changed = [](int) { editor::on_tab_changed(); };

    // 13. The Game.ini settings editor.
    editor::create_game_config_ui();

    // 14. The GameUserSettings.ini settings editor.
    editor::create_user_settings_config_ui(game_user_settings);

    // Ctrl+S saves what the selected tab holds, as its save button would.
    platform::set_ctrl_shortcut('S', [] {
        if (!has_shell()) return;
        switch (shell().notebook.selected()) {
        case 0: settings::save_config_wrapper(); break;
        case 1: editor::save_game_config(); break;
        case 2: editor::save_usersettings_config(); break;
        default: break;
        }
    });

    return s;
}

}  // namespace

Shell::Shell()
    : root("Quorvane v1.0.0", 900, 700),
      notebook(root),
      title_frame(root),
      link_label(title_frame, "Made by Velmaris"),
      server_frame(notebook),
      game_scroll_frame(notebook),
      usersettings_scroll_frame(notebook),
      log_frame(root),
      log_box(log_frame) {}

Shell& shell() { return *shell_slot(); }
bool has_shell() { return shell_slot() != nullptr; }

Shell& open_main_window(const AppPaths& table) {
    Shell& s = build(table);
    s.root.show();
    platform::flush_layout();
    return s;
}

void close_main_window() {
    set_log_sink({});
    platform::set_ctrl_shortcut('S', {});
    // The editors' widgets live on the shell's pages: they go first.
    editor::close_settings_editors();
    settings::close_server_form();
    shell_slot().reset();
}

int run() {
    Shell& s = build(make_paths(get_app_dir()));
    // 15. The event loop until the window is closed; then the tool ends.
    int code = platform::run_event_loop(s.root);
    close_main_window();
    return code;
}

}  // namespace app
