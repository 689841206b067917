// The two settings editor tabs, "游戏配置" (Game.ini) and "用户设置"
// (GameUserSettings.ini): one design built twice. Each is a scroll view with
// its scrollbar over a list of collapsible sections of setting rows, and a
// bar of buttons: save, reset to defaults, open in Notepad and the file actions.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/paths.h"
#include "editor/collapsible_frame.h"
#include "editor/settings_tab.h"
#include "ini/reader.h"
#include "platform/widgets.h"

namespace editor {

struct SettingsTab {
    SettingsTab(const core::AppPaths& paths, platform::Frame& page, int index, const TabTexts& texts,
                ini::Catalogue catalogue);

    const core::AppPaths& paths;

    platform::Frame& page;  // the notebook page, owned by the shell
    const int index;        // its index in the notebook
    const TabTexts& texts;
    const ini::Catalogue catalogue;

    // Made at the tab's first layout, like everything below; until then
    // the page is empty (and null here).
    std::unique_ptr<platform::ScrollView> view;  // with its vertical scrollbar
    SettingsList* list = nullptr;                // the view's layout
    std::unique_ptr<platform::Frame> btn_frame;
    bool initialized = false;  // the containers exist
    // The sections' headers and the buttons are made at the first layout;
    // the rows (the values) at start-up.
    std::vector<std::unique_ptr<CollapsibleFrame>> sections;
    RowList config_rows;  // catalogue order
    std::unique_ptr<platform::Button> save_button;
    std::unique_ptr<platform::Button> reset_button;
    std::unique_ptr<platform::Button> open_button;
    std::unique_ptr<platform::Button> reload_button;    // "重新读取"
    std::unique_ptr<platform::Button> import_button;    // "从服务器目录导入"
    std::unique_ptr<platform::Button> backups_button;   // "打开备份文件夹"
    std::unique_ptr<platform::Button> restore_button;   // "恢复备份…"
    // The line above the sections, first in the list; shown while
    // notice_text is not empty.
    std::unique_ptr<platform::Label> notice;
    std::string notice_text;
    // Why the working copy could not be read at start-up (or at the last
    // "重新读取"); until it is read or the user agrees, a save asks first.
    std::optional<std::string> unread_reason;
    std::function<void()> save;
    std::function<void()> reset;
    std::function<void()> open;
    // Whether the server runs now; a save then asks first.
    std::function<bool()> server_running;
    core::Log log;
};

// Both editor tabs of the running tool.
class SettingsEditors {
public:
    // Start-up step 5: both tabs (their scroll containers' windows wait for
    // the tab's first layout) and the application-wide wheel handling.
    // server_running: whether the server runs now; a save then asks first.
    SettingsEditors(const core::AppPaths& paths, core::Log log, platform::Notebook& notebook, platform::Frame& game_scroll_frame,
                    platform::Frame& usersettings_scroll_frame, std::function<bool()> server_running);
    // Drops both tabs and the wheel handling; before the shell goes.
    ~SettingsEditors();
    SettingsEditors(const SettingsEditors&) = delete;
    SettingsEditors& operator=(const SettingsEditors&) = delete;

    // The notebook's tab change, by any means.
    void on_tab_changed();

    // Start-up steps 13 and 14. Each tab reads its working copy once, itself.
    void create_game_config_ui();
    void create_user_settings_config_ui();

    // Run when the tab is selected: its windows are made at its first selection.
    void update_game_layout();
    void update_usersettings_layout();

    // The wheel, for the tab that is selected; only whole notches scroll.
    void on_mousewheel(int delta);
    void on_mousewheel_usersettings(int delta);

    // The button actions.
    void save_game_config();
    void reset_game_config();
    void open_game_ini();
    void save_usersettings_config();
    void reset_usersettings_config();
    void open_usersettings_ini();

    SettingsTab& game_tab() { return *game_; }
    SettingsTab& usersettings_tab() { return *usersettings_; }

private:
    platform::Notebook& notebook_;
    std::unique_ptr<SettingsTab> game_;
    std::unique_ptr<SettingsTab> usersettings_;
};

// "重新读取", "从服务器目录导入", "打开备份文件夹" and "恢复备份…" of a tab.
void reload_from_file(SettingsTab& tab);
void import_from_server(SettingsTab& tab);
void open_backups_folder(const core::AppPaths& paths);
void restore_backup(SettingsTab& tab);

}  // namespace editor
