#include "server_tab/server_tab.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "core/log.h"
#include "core/paths.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/folder_picker.h"
#include "platform/process.h"
#include "platform/random.h"
#include "server/certificates.h"
#include "server/launch_command.h"
#include "server/steamcmd_update.h"
#include "server/supervision.h"
#include "server_tab/map_options.h"
#include "server_tab/server_form.h"
#include "settings/launch_extras.h"
#include "settings/tool_options.h"

namespace server_tab {
namespace {

using platform::Color;
using platform::Pad;


constexpr Pad FIELD_PAD{6, 5, 6, 5};
constexpr Pad SIDE_BUTTON_PAD{1, 5, 1, 5};

constexpr int MODS_ROW = 8;
constexpr int CLUSTER_ID_ROW = 9;
constexpr int CLUSTER_DIR_ROW = 10;
constexpr int EXTRA_ARGS_ROW = 11;
constexpr int ACTION_ROW = 12;
constexpr int STATUS_ROW = 13;
constexpr std::size_t ADMIN_PASSWORD_FIELD = 5;
constexpr std::size_t ADMIN_PASSWORD_LENGTH = 16;

// Rows 1 to 7: label, whether the entry masks what is typed, and the
// setting it shows.
struct FieldSpec {
    std::string_view label;
    bool masked;
    std::string core::LauncherConfig::*member;
};
constexpr std::array<FieldSpec, 7> FIELDS{{
    {"服务器名称", false, &core::LauncherConfig::session_name},
    {"游戏端口Port", false, &core::LauncherConfig::port},
    {"查询QueryPort", false, &core::LauncherConfig::query_port},
    {"RCONPort", false, &core::LauncherConfig::rcon_port},
    {"服务器密码", true, &core::LauncherConfig::server_password},
    {"管理员密码", true, &core::LauncherConfig::admin_password},
    {"最大人数", false, &core::LauncherConfig::max_players},
}};

std::unique_ptr<platform::Label> row_label(platform::Container& page, platform::GridLayout& grid, std::string_view text,
                                          int row) {
    auto label = std::make_unique<platform::Label>(page, std::string(text), platform::Align::right);
    label->set_width_chars(14);
    grid.add(*label, {.row = row, .column = 0, .pad = FIELD_PAD});
    return label;
}

std::unique_ptr<platform::Entry> row_entry(platform::Container& page, platform::GridLayout& grid, int row) {
    auto entry = std::make_unique<platform::Entry>(page);
    entry->set_width_chars(45);
    grid.add(*entry, {.row = row, .column = 1, .pad = FIELD_PAD});
    return entry;
}

std::unique_ptr<platform::Button> button(platform::Container& parent, std::string_view caption,
                                         int width_chars, std::function<void()> handler) {
    auto b = std::make_unique<platform::Button>(parent, std::string(caption));
    b->set_width_chars(width_chars);
    b->on_click = std::move(handler);
    return b;
}

}  // namespace

void ServerTab::choose_cluster_dir() {
    auto& entry = *form_.cluster_dir.entry;
    if (const auto folder = platform::pick_folder("选择集群目录", entry.text())) entry.set_text(*folder);
}

// Only where the start would go ahead: nothing runs (nor a server of this
// installation the start would take over), the server program is there and
// nothing in the form is refused.
// False when the start should not go ahead: the password it made could not
// be saved, so the running server would hold one the file does not.
bool ServerTab::offer_admin_password() {
    if (declined_admin_password_ || parts_.supervisor.server_running()) return true;
    const core::LauncherConfig& config = record_;
    const std::string& exe = parts_.paths.server_exe;
    // The start refuses a taken RCON port once a password is set: asking
    // would only lead there.
    if (!config.admin_password.empty() || !platform::path_exists(exe) ||
        server::start_refusal(config, extras_) || platform::find_process_by_path(exe) ||
        parts_.supervisor.rcon_port_holder(config.rcon_port))
        return true;
    if (!platform::ask_yes_no("管理员密码", std::string(NO_ADMIN_PASSWORD_QUESTION))) {
        declined_admin_password_ = true;
        return true;
    }
    const auto made = platform::random_letters_and_digits(ADMIN_PASSWORD_LENGTH);
    if (made.failed()) {
        parts_.log("生成管理员密码失败：" + made.error().text);
        return true;
    }
    // The entry tells the record, as typing would.
    form_.fields[ADMIN_PASSWORD_FIELD].entry->set_text(made.value());
    parts_.log("已生成管理员密码");
    return save_config();
}

std::string ServerTab::config_warning_text() const {
    if (problem_) return "config.json 无法使用，下面显示的是默认设置（原因见日志）。“保存配置”会先备份原文件。";
    return "config.json 中这些项的值无法使用：" + settings::unusable_members_text(unusable_) +
           "；下面显示的是它们的默认值。“保存配置”会先备份原文件。";
}

ServerTab::ServerTab(platform::Container& page, ServerTabParts parts)
    : parts_(parts), record_(parts.record), extras_(parts.extras) {
    ServerForm& f = form_;
    f.grid = &page.set_layout<platform::GridLayout>();
    platform::GridLayout& grid = *f.grid;

    // Row 0: the map chooser, editable so any map id can be typed.
    f.map_label = row_label(page, grid, "地图", 0);
    f.map_combobox = std::make_unique<platform::Combobox>(page);
    std::vector<std::string> names;
    for (const auto& o : MAP_OPTIONS) names.emplace_back(o.display_name);
    f.map_combobox->set_items(names);
    f.map_combobox->set_width_chars(43);
    grid.add(*f.map_combobox, {.row = 0, .column = 1, .pad = FIELD_PAD});
    f.map_combobox->on_change = [this] { record_.map = map_id_for(form_.map_combobox->text()); };

    // Rows 1 to 7.
    for (std::size_t i = 0; i < FIELDS.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        FieldRow r;
        r.label = row_label(page, grid, FIELDS[i].label, row);
        r.entry = row_entry(page, grid, row);
        if (FIELDS[i].masked) r.entry->set_masked(true);
        r.entry->on_change = [this, i] { record_.*FIELDS[i].member = form_.fields[i].entry->text(); };
        f.fields.push_back(std::move(r));
    }

    // Row 8: the mods, with the grey hint while empty.
    f.mods_label = row_label(page, grid, "Mods", MODS_ROW);
    f.mods_entry = row_entry(page, grid, MODS_ROW);
    f.mods_entry->on_change = [this] { record_.mods = mods_from_form_text(form_.mods_entry->text()); };
    f.mods_entry->on_focus_in = [this] { on_mods_focus_in(); };
    f.mods_entry->on_focus_out = [this] { on_mods_focus_out(); };
}

ServerTab::~ServerTab() = default;

void ServerTab::show_status(const std::string& line) {
    if (form_.status_label) form_.status_label->set_text(line);
}

void ServerTab::load_into_ui(const settings::LoadedConfig& config) {
    ServerForm& f = form_;
    core::LauncherConfig texts = form_texts(config);
    f.map_combobox->set_text(texts.map);
    for (std::size_t i = 0; i < FIELDS.size(); ++i) f.fields[i].entry->set_text(texts.*FIELDS[i].member);
    f.mods_entry->set_text(texts.mods);
    // Grey only for the hint itself: mods that happen to read like it are
    // real text and stay black.
    f.mods_entry->set_hint_look(config.mods.value_or("").empty());
}

void ServerTab::add_server_buttons(platform::Container& page) {
    ServerForm& f = form_;
    platform::GridLayout& grid = *f.grid;
    f.cert_btn = button(page, "安装证书(&I)", 0, [this] { parts_.certificates.install_certs(); });
    grid.add(*f.cert_btn, {.row = MODS_ROW, .column = 2, .pad = SIDE_BUTTON_PAD});
    // Shows "?", and says what it explains to a screen reader.
    f.help_btn = std::make_unique<platform::SymbolButton>(page, "证书说明", "?");
    f.help_btn->set_width_chars(1);
    f.help_btn->on_click = server::show_cert_help;
    grid.add(*f.help_btn, {.row = MODS_ROW, .column = 3, .pad = SIDE_BUTTON_PAD});

    // Rows 9 to 11: what hosts add to a command line most.
    f.cluster_id = {row_label(page, grid, "集群ID", CLUSTER_ID_ROW), row_entry(page, grid, CLUSTER_ID_ROW)};
    f.cluster_dir = {row_label(page, grid, "集群目录", CLUSTER_DIR_ROW), row_entry(page, grid, CLUSTER_DIR_ROW)};
    f.cluster_dir_btn = button(page, "选择…", 8, [this] { choose_cluster_dir(); });
    grid.add(*f.cluster_dir_btn,
             {.row = CLUSTER_DIR_ROW, .column = 2, .sticky = platform::sticky_w, .pad = SIDE_BUTTON_PAD});
    f.extra_args = {row_label(page, grid, "额外启动参数", EXTRA_ARGS_ROW), row_entry(page, grid, EXTRA_ARGS_ROW)};
    // Exactly as typed.
    f.cluster_id.entry->on_change = [this] { extras_.cluster_id = form_.cluster_id.entry->text(); };
    f.cluster_dir.entry->on_change = [this] { extras_.cluster_dir = form_.cluster_dir.entry->text(); };
    f.extra_args.entry->on_change = [this] { extras_.extra_args = form_.extra_args.entry->text(); };
    // The record holds what start-up read of the file; the windows show it.
    load_extras_into_ui(core::LaunchExtras(extras_));

    // The action bar under the labels and fields, over the whole width:
    // its buttons go on in a second row when the page is narrow.
    f.btn_frame = std::make_unique<platform::Frame>(page);
    auto& actions_flow = f.btn_frame->set_layout<platform::FlowLayout>();
    // Its lower gap goes to the status line below, so the tab is no taller.
    grid.add(*f.btn_frame, {.row = ACTION_ROW, .column = 0, .columnspan = 5, .sticky = platform::sticky_ew,
                            .pad = {0, 10, 0, 0}});
    struct Action {
        std::string_view caption;
        std::function<void()> handler;
    };
    const Action actions[] = {
        {"保存配置(&C)", [this] { save_config(); }},
        {"下载/更新(&U)", [this] { parts_.steamcmd.update_server(); }},
        {"启动(&S)", [this] { start_server_checked(); }},
        {"停止(&T)", [this] { parts_.supervisor.stop_server(); }},
        {"重启(&R)", [this] { parts_.supervisor.restart_server(); }},
    };
    for (const auto& a : actions) {
        auto b = button(*f.btn_frame, a.caption, 14, a.handler);
        actions_flow.add(*b, Pad::all(5));
        f.action_buttons.push_back(std::move(b));
    }

    // What runs, and what happens when it ends by itself.
    // A line too long for the page breaks at its blanks, never cut.
    f.status_frame = std::make_unique<platform::Frame>(page);
    auto& status_flow = f.status_frame->set_layout<platform::FlowLayout>();
    grid.add(*f.status_frame, {.row = STATUS_ROW, .column = 0, .columnspan = 5, .sticky = platform::sticky_ew,
                               .pad = {5, 0, 5, 5}});
    f.status_label = std::make_unique<platform::Label>(*f.status_frame, parts_.supervisor.status_line());
    f.status_label->set_width_chars(60);
    f.status_label->set_wraps(true);
    status_flow.add(*f.status_label, {0, 0, 15, 0});
    f.auto_restart_check = std::make_unique<platform::CheckBox>(*f.status_frame, "服务器意外退出时自动重启");
    f.auto_restart_check->set_checked(parts_.options.auto_restart_on_crash);
    f.auto_restart_check->on_click = [this] {
        parts_.options.auto_restart_on_crash = form_.auto_restart_check->checked();
        settings::save_tool_options(parts_.paths, parts_.options);
    };
    status_flow.add(*f.auto_restart_check);
    if (problem_ || !unusable_.empty()) {
        // A row of its own above the form, where it is seen first.
        f.config_warning_row = std::make_unique<platform::Frame>(page);
        auto& warning_flow = f.config_warning_row->set_layout<platform::FlowLayout>();
        grid.add(*f.config_warning_row, {.row = -1, .column = 0, .columnspan = 5, .sticky = platform::sticky_ew,
                                         .pad = {6, 5, 6, 0}});
        f.config_warning = std::make_unique<platform::Label>(*f.config_warning_row, config_warning_text());
        f.config_warning->set_text_color(platform::Color::hex(0xB00000));
        f.config_warning->set_notice(true);
        f.config_warning->set_wraps(true);
        warning_flow.add(*f.config_warning);
    }
}

void ServerTab::load_into_ui_checked(const settings::ConfigLoad& load) {
    problem_ = load.problem;
    unusable_ = load.unusable;
    load_into_ui(load.config);
}

void ServerTab::report_config_problem() const {
    if (problem_)
        parts_.log("config.json 无法使用，已改用默认设置：" + parts_.paths.CONFIG_FILE + "：" + *problem_);
    else if (!unusable_.empty())
        parts_.log("config.json 中有无法使用的值，这些项已改用默认值：" + parts_.paths.CONFIG_FILE + "：" +
                  settings::unusable_members_text(unusable_));
}

void ServerTab::start_server_checked() {
    if (problem_ && record_ == core::DEFAULT_CONFIG &&
        !platform::ask_yes_no("确认启动", std::string(START_WITH_DEFAULTS_QUESTION)))
        return;
    if (!offer_admin_password()) return;
    parts_.supervisor.start_server();
}

void ServerTab::load_extras_into_ui(const core::LaunchExtras& extras) {
    ServerForm& f = form_;
    if (!f.cluster_id.entry) return;
    f.cluster_id.entry->set_text(extras.cluster_id);
    f.cluster_dir.entry->set_text(extras.cluster_dir);
    f.extra_args.entry->set_text(extras.extra_args);
}

// As leniently as config.json: whatever was typed. Only what changed is
// written, so a plain "保存配置" leaves quorvane.json as it is.
void ServerTab::save_extras() {
    if (!form_.cluster_id.entry) return;
    if (extras_ == settings::load_launch_extras(parts_.paths)) return;
    if (const auto saved = settings::save_launch_extras(parts_.paths, extras_); saved.failed()) {
        parts_.log("保存集群和额外启动参数失败：" + saved.error().text);
        platform::show_error("错误", "保存集群和额外启动参数失败：" + saved.error().text);
    }
}

bool ServerTab::save_config() {
    // The file the user had is kept before the record replaces it; the dialog
    // names the copy when the form did not show all of that file.
    std::string_view kept;
    if (problem_) kept = "原来无法使用的 config.json 已备份到 ";
    else if (!unusable_.empty()) kept = "原来的 config.json（含无法使用的值）已备份到 ";
    if (!settings::save_config(parts_.paths, parts_.log, record_, kept)) return false;
    save_extras();
    problem_.reset();
    unusable_.clear();
    form_.config_warning.reset();
    form_.config_warning_row.reset();
    return true;
}

void ServerTab::on_mods_focus_in() {
    auto& mods = *form_.mods_entry;
    if (mods.text() == mods_placeholder) {
        mods.set_text("");
        mods.set_hint_look(false);
    }
}

void ServerTab::on_mods_focus_out() {
    auto& mods = *form_.mods_entry;
    if (mods.text().empty()) {
        mods.set_text(std::string(mods_placeholder));
        mods.set_hint_look(true);
    }
}

}  // namespace server_tab
