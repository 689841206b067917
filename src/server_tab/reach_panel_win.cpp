#include "server_tab/reach_panel.h"

#include <string>
#include <utility>

#include "core/day_log.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "server/reach_help.h"

namespace server_tab {
namespace {

using Kind = server::FirewallOutcome::Kind;

constexpr platform::Pad ITEM_PAD{0, 5, 6, 0};

platform::DialogKind dialog_kind(Kind k) {
    switch (k) {
    case Kind::added:
    case Kind::already_there:
    case Kind::busy: return platform::DialogKind::info;
    case Kind::declined: return platform::DialogKind::warning;
    case Kind::refused:
    case Kind::failed:
    case Kind::invalid: break;
    }
    return platform::DialogKind::error;
}

}  // namespace

ReachPanel::ReachPanel(platform::Container& page, platform::GridLayout& grid, ReachPanelParts parts)
    : parts_(std::move(parts)) {
    frame = std::make_unique<platform::Frame>(page);
    auto& stack = frame->set_layout<platform::StackLayout>();
    // Over the columns of the buttons beside the fields and the one past
    // them, which alone widens when the panel needs more: the buttons of the
    // mods and cluster rows keep their places.
    grid.add(*frame, {.row = 0, .column = 2, .rowspan = 8, .columnspan = 3,
                      .sticky = platform::sticky_n | platform::sticky_w, .pad = {1, 0, 0, 0}});
    const platform::StackOptions item{.anchor = platform::Anchor::w, .pad = ITEM_PAD};

    firewall_btn = std::make_unique<platform::Button>(*frame, "放行防火墙(&F)");
    firewall_btn->on_click = [this] { allow_firewall(); };
    stack.add(*firewall_btn, item);

    reach_help_btn = std::make_unique<platform::Button>(*frame, "玩家找不到服务器？(&H)");
    reach_help_btn->on_click = [this] { show_reach_help(); };
    stack.add(*reach_help_btn, item);

    auto_start_check = std::make_unique<platform::CheckBox>(*frame, "打开工具时自动启动服务器");
    auto_start_check->set_checked(parts_.options.auto_start_server);
    auto_start_check->on_click = [this] {
        parts_.options.auto_start_server = auto_start_check->checked();
        settings::save_tool_options(parts_.paths, parts_.options);
    };
    stack.add(*auto_start_check, {.anchor = platform::Anchor::w, .pad = {0, 10, 6, 0}});

    run_at_login_check = std::make_unique<platform::CheckBox>(*frame, "登录 Windows 时启动本工具");
    run_at_login_check->set_checked(settings::run_at_login_state(parts_.run_at_login).state ==
                                    settings::RunAtLogin::this_copy);
    // The box shows what the Run key holds afterwards, whatever was asked.
    run_at_login_check->on_click = [this] {
        run_at_login_check->set_checked(settings::set_run_at_login(parts_.run_at_login, run_at_login_check->checked()));
    };
    stack.add(*run_at_login_check, item);

    logs_btn = std::make_unique<platform::Button>(*frame, "打开日志文件夹(&L)");
    logs_btn->on_click = [this] { open_logs_folder(); };
    stack.add(*logs_btn, {.anchor = platform::Anchor::w, .pad = {0, 10, 6, 0}});
}

void ReachPanel::allow_firewall() {
    parts_.firewall.allow_game_port(parts_.record, [life = std::weak_ptr<int>(life_)](const server::FirewallOutcome& o) {
        // The log has the line already; a press by the user gets it in a box.
        if (life.expired()) return;
        platform::show_dialog(dialog_kind(o.kind), "放行防火墙", o.text);
    });
}

void ReachPanel::show_reach_help() {
    platform::show_text(REACH_HELP_TITLE, server::reach_help_text(server::current_reach_facts(
                                              parts_.record, parts_.supervisor, parts_.firewall)));
}

// Made when missing, as "打开备份文件夹" does: the day log may not have
// written a line yet.
void ReachPanel::open_logs_folder() {
    const std::string dir = core::day_log_dir(parts_.paths);
    platform::Result<void> opened = platform::create_directories(dir);
    if (opened.ok()) opened = parts_.open_folder ? parts_.open_folder(dir) : platform::open_folder(dir);
    if (opened.failed()) {
        const std::string text = "无法打开日志文件夹：" + opened.error().text + "\n" + dir;
        parts_.log(text);
        platform::show_error("错误", text);
    }
}

}  // namespace server_tab
