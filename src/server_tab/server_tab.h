// The server settings tab: the form that shows and edits the launcher
// settings, the certificate buttons beside the mods field and the action bar.
// The form is a view of the launcher settings record, which the application
// owns.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/widgets.h"
#include "server/certificates.h"
#include "server/steamcmd_update.h"
#include "server/supervision.h"
#include "settings/config_file.h"
#include "settings/tool_options.h"
#include "core/launcher_config.h"

namespace server_tab {

// One of the seven plain rows (1 to 7) of the form.
struct FieldRow {
    std::unique_ptr<platform::Label> label;
    std::unique_ptr<platform::Entry> entry;
};

// The widgets of the tab, in the order they take the keyboard focus.
struct ServerForm {
    // Places everything below on the page.
    platform::GridLayout* grid = nullptr;
    std::unique_ptr<platform::Label> map_label;
    std::unique_ptr<platform::Combobox> map_combobox;
    // Session name, port, query port, RCON port, server password, admin
    // password, player limit.
    std::vector<FieldRow> fields;
    std::unique_ptr<platform::Label> mods_label;
    std::unique_ptr<platform::Entry> mods_entry;
    // Added by add_server_buttons.
    std::unique_ptr<platform::Button> cert_btn;
    std::unique_ptr<platform::Button> help_btn;
    // Rows 9 to 11, added by add_server_buttons: "集群ID", "集群目录" with its
    // folder picker, "额外启动参数" (kept in utils\quorvane.json).
    FieldRow cluster_id;
    FieldRow cluster_dir;
    std::unique_ptr<platform::Button> cluster_dir_btn;
    FieldRow extra_args;
    std::unique_ptr<platform::Frame> btn_frame;
    // Row 12: "保存配置", "下载/更新", "启动", "停止", "重启".
    std::vector<std::unique_ptr<platform::Button>> action_buttons;
    // Row 13, under the action bar: the server's status line and the option
    // "服务器意外退出时自动重启".
    std::unique_ptr<platform::Frame> status_frame;
    std::unique_ptr<platform::Label> status_label;
    std::unique_ptr<platform::CheckBox> auto_restart_check;
    // A row of its own above the form (row -1), while the form shows defaults
    // taken from a config.json that could not be used.
    std::unique_ptr<platform::Frame> config_warning_row;
    std::unique_ptr<platform::Label> config_warning;
};

// The questions "启动" asks.
inline constexpr std::string_view START_WITH_DEFAULTS_QUESTION =
    "config.json 无法使用，表单中显示的是默认设置（管理员密码为空）。\n是否仍要用这些设置启动服务器？";
inline constexpr std::string_view NO_ADMIN_PASSWORD_QUESTION =
    "未设置管理员密码：停止、重启和每日重启都无法先保存世界。是否生成一个管理员密码？";

// The grid row of the hosting row, below the status line.
inline constexpr int HOSTING_ROW = 14;

// What the tab shows and works with, owned by the application.
struct ServerTabParts {
    const core::AppPaths& paths;
    core::LauncherConfig& record;
    core::LaunchExtras& extras;
    settings::ToolOptions& options;
    server::Supervisor& supervisor;
    server::SteamCmd& steamcmd;
    server::Certificates& certificates;
    core::Log log;
};

// The tab: a view of the launcher settings record and the launch extras that
// the application owns. Every change in a field updates its member of the
// record at once; starting, saving and the console read the record.
class ServerTab {
public:
    // The form's rows 0 to 8 on the page, with the mods placeholder handlers.
    ServerTab(platform::Container& page, ServerTabParts parts);
    ~ServerTab();
    ServerTab(const ServerTab&) = delete;
    ServerTab& operator=(const ServerTab&) = delete;

    ServerForm& form() { return form_; }
    const core::LauncherConfig& record() const { return record_; }
    const core::LaunchExtras& extras() const { return extras_; }

    // Every field from what load_config returned.
    void load_into_ui(const settings::LoadedConfig& config);
    // load_into_ui with what load_config_checked returned; a file that could
    // not be used is remembered for the warning line, the save and "启动".
    void load_into_ui_checked(const settings::ConfigLoad& load);
    // Once the log exists: names an unusable file and the reason.
    void report_config_problem() const;
    // Why config.json could not be used at start-up, until "保存配置" replaced it.
    const std::optional<std::string>& config_problem() const { return problem_; }
    // "安装证书" and "?" beside the mods field, the action bar below, and the
    // status line with the crash-restart option under it.
    void add_server_buttons(platform::Container& page);
    // Handler of "启动": asks first while the form shows the defaults that an
    // unusable file gave; with an empty admin password asks once whether to
    // make one (是: 16 random letters and digits, and the launcher settings
    // saved); then starts the server.
    void start_server_checked();
    // Handler of "保存配置": config.json, and the cluster fields and extra
    // arguments into utils\quorvane.json. False when config.json was not saved.
    bool save_config();
    void load_extras_into_ui(const core::LaunchExtras& extras);
    // The status line as the supervisor reports it.
    void show_status(const std::string& line);
    // The grey hint of the mods field leaves when the focus comes in and
    // comes back when the focus leaves an empty field.
    void on_mods_focus_in();
    void on_mods_focus_out();

private:
    bool offer_admin_password();
    void choose_cluster_dir();
    void save_extras();
    std::string config_warning_text() const;

    ServerTabParts parts_;
    core::LauncherConfig& record_;
    core::LaunchExtras& extras_;
    ServerForm form_;
    std::optional<std::string> problem_;
    // Members of config.json that the form shows as defaults, until saved over.
    std::vector<settings::UnusableMember> unusable_;
    // A "否" to the question about the admin password holds for this tab's life.
    bool declined_admin_password_ = false;
};

}  // namespace server_tab
