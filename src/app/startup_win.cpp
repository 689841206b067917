// The start-up sequence: every step in order, in one function, so each
// subsystem adds its own line at its step.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "core/log.h"
#include "app/maker_page.h"
#include "core/paths.h"
#include "app/app.h"
#include "editor/settings_editor.h"
#include "ini/reader.h"
#include "platform/caught.h"
#include "platform/dialogs.h"
#include "platform/event_loop.h"
#include "platform/files.h"
#include "platform/instance_lock.h"
#include "platform/process.h"
#include "quorvane_version.h"
#include "server/console.h"
#include "server/supervision.h"
#include "settings/config_file.h"
#include "settings/console_history.h"
#include "server_tab/hosting_row.h"
#include "server_tab/reach_panel.h"
#include "server_tab/server_tab.h"
#include "settings/run_at_login.h"
#include "settings/tool_file.h"
#include "settings/tool_options.h"

namespace app {
namespace {

// Lines of the log for a client area this tall (device px): twelve where
// the window has its opening height, fewer, down to four, on a shorter one,
// so that the tabs keep a usable height.
// The notebook's pages in order: 服务器配置, 游戏配置, 用户设置, 服务器控制台.
constexpr int CONSOLE_TAB = 3;

int log_lines_for(int client_h, int dpi) {
    const int h96 = dpi > 0 ? client_h * 96 / dpi : client_h;
    return std::clamp((h96 - 430) / 18, 4, 12);
}

}  // namespace

// The window closes while the server runs: leave it running (as always),
// stop it safely first, or stay.
bool App::close_requested() {
    // The restore's worker would end with the process, the world half put back.
    if (restore.running()) {
        const std::string text = "正在恢复存档，现在关闭会留下不完整的存档。请等恢复完成后再关闭本工具。";
        log(text);
        platform::show_warning("退出", text);
        return false;
    }
    if (closing_after_stop_ || !supervisor.server_running()) return true;
    switch (platform::ask_yes_no_cancel(
        "退出", "服务器仍在运行。\n\n是：关闭本工具，服务器继续运行\n否：先保存世界并停止服务器，然后关闭本工具\n取消：不关闭")) {
    case platform::Answer::yes:
        return true;
    case platform::Answer::no:
        supervisor.stop_safely([self = std::weak_ptr<App*>(self_)] {
            const auto app = self.lock();
            if (!app) return;
            // A stop that failed keeps the window, so the host sees why.
            if ((*app)->supervisor.server_running()) {
                const std::string text = "服务器未能停止，本工具不会关闭。原因见日志。";
                (*app)->log(text);
                platform::show_error("退出", text);
                return;
            }
            (*app)->closing_after_stop_ = true;
            (*app)->shell.root.close();
        });
        return false;
    case platform::Answer::cancel:
        break;
    }
    return false;
}

// Steps 2 to 13: everything before the event loop. Step 1, the paths table,
// came before the shell was made.
void App::build(const AppSeams& seams, settings::HostingSettings hosting, std::vector<std::string> console_history) {
    // 2. The main window, its title and size, and its icon when the file is usable.
    Shell& s = shell;
    if (platform::path_exists(paths.ico_path)) s.root.set_icon_file(paths.ico_path);

    // 3. The notebook: fills the window, takes all height the rows below leave over.
    // 4. The link row with the maker's link at its right end.
    //    It and the log (step 10) are stacked from the bottom, ahead of the
    //    notebook: in a window too small for everything, the notebook gives
    //    way, never the link or the log.
    auto& window = s.root.set_layout<platform::StackLayout>();
    window.add(s.log_frame, {.side = platform::Side::bottom, .fill = platform::Fill::both, .pad = {10, 5, 10, 5}});
    window.add(s.title_frame, {.side = platform::Side::bottom, .fill = platform::Fill::x, .pad = {10, 5, 10, 0}});
    window.add(s.notebook, {.fill = platform::Fill::both, .expand = true, .pad = {10, 5, 10, 5}});
    s.link_label.set_font({.points = 10});
    s.link_label.set_text_color(platform::Color::hex(0x0000FF));
    s.title_frame.set_layout<platform::StackLayout>().add(s.link_label, {.side = platform::Side::right});
    s.link_label.on_click = [] { platform::open_in_browser(std::string(MAKER_PAGE_URL)); };

    // 5. The tab pages, the editors' tabs (their scroll containers are
    //    made when a tab is first laid out) and the wheel handling.
    editors_ = std::make_unique<editor::SettingsEditors>(
        paths, log, s.notebook, s.game_scroll_frame, s.usersettings_scroll_frame,
        seams.editors_see_server_running ? seams.editors_see_server_running
                                         : std::function<bool()>([this] { return supervisor.server_running(); }));
    // The wheel over the server tab scrolls its form; the editors' tabs their lists.
    platform::set_wheel_handler([this, editors = platform::set_wheel_handler({})](int delta) {
        if (shell.notebook.selected() == 0) {
            if (const int n = editor::wheel_units(delta)) shell.server_view.scroll_units(n);
        } else if (editors) {
            editors(delta);
        }
    });

    // 6. The pages as tabs, in order, with their captions.
    s.notebook.add(s.server_frame, "服务器配置");
    s.notebook.add(s.game_scroll_frame, "游戏配置");
    s.notebook.add(s.usersettings_scroll_frame, "用户设置");
    s.notebook.add(s.console_frame, "服务器控制台");

    // 7. The server settings form, rows 0 to 11, with the mods placeholder,
    //    on a view that scrolls when the page is too small for it; it is as
    //    wide as the page and the entries' column gives way when that is narrow.
    s.server_frame.set_layout<platform::StackLayout>().add(s.server_view,
                                                            {.fill = platform::Fill::both, .expand = true});
    server_tab_ = std::make_unique<server_tab::ServerTab>(
        s.server_view, server_tab::ServerTabParts{paths, launch, extras, options, supervisor, steamcmd, certificates, log});
    server_tab_->form().grid->set_narrow_column(1, 120);

    // 8. The launcher settings from their file, into the form (and so into
    //    the record).
    server_tab_->load_into_ui_checked(settings::load_config_checked(paths));

    // 9. The certificate buttons and the action bar.
    server_tab_->add_server_buttons(s.server_view);

    // 10. The activity log below the link row, read-only.
    //     Named by the label above it; on a short screen it gives up height
    //     before the tabs do.
    auto& log_column = s.log_frame.set_layout<platform::StackLayout>();
    log_column.add(s.log_label, {.side = platform::Side::top, .anchor = platform::Anchor::w});
    s.log_box.set_width_chars(40);
    s.log_box.set_height_lines(log_lines_for(s.root.scale(700), s.root.dpi()));
    log_column.add(s.log_box, {.fill = platform::Fill::both, .expand = true});
    s.root.on_client_resized = [this](platform::Size client) {
        shell.log_box.set_height_lines(log_lines_for(client.h, shell.root.dpi()));
    };
    log_shown_ = true;
    // Exceptions the layer below catches reach the same log.
    platform::set_caught_sink([l = log](std::string_view line) { l(line); });

    // The log exists now: a config.json that could not be used is named there.
    server_tab_->report_config_problem();

    // 10b. The server control: the crash-restart option, a server of this
    //      installation that already runs, and the question when the window
    //      closes while it runs.
    // The take-over scan looks through the system's processes; the window
    // needs nothing of it to come up, so it runs once the window is painted,
    // and the auto-start after it.
    platform::when_idle([self = std::weak_ptr<App*>(self_)] {
        if (const auto app = self.lock()) (*app)->take_over_or_start();
    });
    s.root.on_close_request = [this] { return close_requested(); };

    // The hosting row below the status line, once the log can say what the
    // schedule plans.
    hosting_ = std::make_unique<server::Hosting>(
        server::HostingParts{hosting_hooks(), backups, update_check,
                             [this](const std::string& text) {
                                 if (hosting_row_) hosting_row_->show_next(text);
                             },
                             seams.now, seams.after, log},
        std::move(hosting));
    hosting_row_ = std::make_unique<server_tab::HostingRow>(
        s.server_view, *server_tab_->form().grid, server_tab::HOSTING_ROW,
        server_tab::HostingRowParts{paths, *hosting_, backups, update_check, supervisor, log, restore},
        *server_tab_->form().action_buttons[1]);

    // Beside the form's first rows: the firewall, the help for players who
    // cannot find the server, the start-up options and the log folder.
    settings::RunAtLoginParts login;
    if (!seams.run_at_login_value.empty()) login.value_name = seams.run_at_login_value;
    login.ask = [](const std::string& title, const std::string& text) { return platform::ask_yes_no(title, text); };
    login.log = log;
    reach_panel_ = std::make_unique<server_tab::ReachPanel>(
        s.server_view, *server_tab_->form().grid,
        server_tab::ReachPanelParts{paths, launch, options, supervisor, firewall, std::move(login), seams.open_folder,
                                    log});

    // 11. Tab changes go to the editors' handler; the console asks the
    //     server from the first time its tab is shown.
    s.notebook.on_selection_changed = [this](int index) {
        editors_->on_tab_changed();
        if (index == CONSOLE_TAB) console_tab().shown();
    };

    // 12. The Game.ini settings editor.
    editors_->create_game_config_ui();

    // 13. The GameUserSettings.ini settings editor (each editor reads its
    //     working copy once, for its rows and its notice alike).
    editors_->create_user_settings_config_ui();

    // The server console tab is made when it is first selected: start-up
    // shows no window of it.
    console_history_ = std::move(console_history);

    // Ctrl+S saves what the selected tab holds, as its save button would.
    platform::set_ctrl_shortcut('S', [this] {
        switch (shell.notebook.selected()) {
        case 0: server_tab_->save_config(); break;
        case 1: editors_->save_game_config(); break;
        case 2: editors_->save_usersettings_config(); break;
        default: break;
        }
    });

}

Shell::Shell()
    : root("Quorvane v" QUORVANE_VERSION, 900, 800),
      notebook(root),
      title_frame(root),
      link_label(title_frame, "Made by Velmaris"),
      server_frame(notebook),
      game_scroll_frame(notebook),
      usersettings_scroll_frame(notebook),
      console_frame(notebook),
      server_view(server_frame),
      log_frame(root),
      log_label(log_frame, "活动日志"),
      log_box(log_frame) {}

// What the hands-off hosting and the world backups use of server control:
// the remote console and the safe stop.
server::HostingHooks App::hosting_hooks() {
    server::HostingHooks h;
    h.console_command = [this](const std::string& command, server::HostingHooks::ConsoleDone done) {
        supervisor.console_command(command, [done = std::move(done)](const server::ConsoleReply& reply) {
            if (done) done(reply.ok(), reply.ok() ? reply.body : reply.reason);
        });
    };
    h.stop_safely = [this](std::function<void()> after_end) { supervisor.stop_safely(std::move(after_end)); };
    h.start = [this] { supervisor.start_server_unattended(); };
    h.running = [this] { return supervisor.server_running(); };
    return h;
}

App::App(core::AppPaths table, AppSeams seams)
    : App(table, std::move(seams), settings::load_tool_file(table)) {}

App::App(core::AppPaths table, AppSeams seams, settings::ToolFile read)
    : paths(std::move(table)),
      log([self = std::weak_ptr<App*>(self_), seen = seams.log_seen](std::string_view message) {
          const auto app = self.lock();
          if (!app || !(*app)->log_shown_) return;
          // The view keeps the user's selection, and follows the end only
          // while the user has not scrolled up.
          std::string line(message);
          line += '\n';
          (*app)->shell.log_box.append(line);
          if (seen) seen(message);
          // Its own failure goes to the panel once; the file is tried again
          // with every line.
          if (const auto failed = (*app)->day_log_.write(message)) (*app)->log(*failed);
      }),
      extras(std::move(read.extras)),
      options(std::move(read.options)),
      supervisor(paths,
                 {.launch_settings = [this] { return launch; },
                  .launch_extras = [this] { return extras; },
                  .crash_restart = [this] { return options.auto_restart_on_crash; },
                  .status_changed =
                      [this](const std::string& line) {
                          if (server_tab_) server_tab_->show_status(line);
                          if (console_tab_) console_tab_->server_state_changed();
                      },
                  .update_running = [this] { return steamcmd.update_running(); },
                  .restore_running = [this] { return restore.running(); },
                  .stop_wait = seams.stop_wait,
                  .times = seams.times,
                  .log = log}),
      steamcmd(paths, log, supervisor),
      update_check(paths, log, steamcmd),
      backups(paths, log, hosting_hooks(), steamcmd, [this] { return hosting_ ? hosting_->settings().keep_backups : 20; },
              [this](const std::string& text) {
                  if (hosting_row_) hosting_row_->show_progress(text);
              }),
      restore(paths, log, hosting_hooks(), backups),
      certificates(paths, log),
      firewall(paths, log, seams.firewall_elevated),
      day_log_(core::day_log_dir(paths), seams.log_clock) {
    build(seams, std::move(read.hosting), std::move(read.console_history));
}

// The tear-down: what was handed out goes back first, the editors' widgets
// on the shell's pages before the server tab's; the members follow in
// reverse order, the shell after the tabs, the server control last.
App::~App() {
    self_.reset();
    platform::set_caught_sink({});
    platform::set_ctrl_shortcut('S', {});
    // The tabs in reverse order of their making; whatever still reports
    // finds them gone.
    console_tab_.reset();
    editors_.reset();
    reach_panel_.reset();
    hosting_row_.reset();
    hosting_.reset();
    server_tab_.reset();
}

server_tab::ConsoleTab& App::console_tab() {
    if (!console_tab_)
        console_tab_ = std::make_unique<server_tab::ConsoleTab>(
            shell.console_frame,
            server_tab::ConsoleTabParts{supervisor, std::move(console_history_),
                                        [this](const std::vector<std::string>& commands) {
                                            return settings::save_console_history(paths, commands);
                                        }});
    return *console_tab_;
}

std::unique_ptr<App> open_main_window(const core::AppPaths& paths, AppSeams seams) {
    auto app = std::make_unique<App>(paths, std::move(seams));
    app->shell.root.show();
    platform::flush_layout();
    return app;
}

int run() {
    const std::string app_dir = core::get_app_dir();
    // One tool per installation: two windows would each supervise the same
    // server. A second start shows the first window and ends.
    platform::InstanceLock lock(app_dir);
    if (!lock.first()) {
        lock.bring_first_to_front();
        return 0;
    }
    App app(core::make_paths(app_dir));
    lock.publish(app.shell.root.hwnd());
    // 14. The event loop until the window is closed; then the tool ends.
    return platform::run_event_loop(app.shell.root);
}

}  // namespace app
