#include "server_tab/console_tab.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/dialogs.h"
#include "platform/enabled.h"
#include "server/console_text.h"

namespace server_tab {
namespace {

using platform::Pad;
using platform::Side;

constexpr int LABEL_CHARS = 9;  // the row labels line up
constexpr Pad ROW_PAD{8, 3, 8, 3};

std::unique_ptr<platform::Label> row_label(platform::Container& row, platform::StackLayout& stack, const char* text) {
    auto l = std::make_unique<platform::Label>(row, text);
    l->set_width_chars(LABEL_CHARS);
    stack.add(*l, {.side = Side::left, .pad = {0, 0, 6, 0}});
    return l;
}

std::unique_ptr<platform::Button> button(platform::Container& parent, const char* caption, std::function<void()> click) {
    auto b = std::make_unique<platform::Button>(parent, caption);
    b->set_width_chars(10);
    b->on_click = std::move(click);
    return b;
}

}  // namespace

ConsoleTab::ConsoleTab(platform::Container& page, ConsoleTabParts parts) : parts_(std::move(parts)) {
    build(page);
    server::ConsoleSessionParts s;
    s.ask = [](const std::string& question) { return platform::ask_yes_no_default_no(CONSOLE_TITLE, question); };
    s.history = parts_.history;
    s.save_history = parts_.save_history;
    s.changed = [this](server::ConsoleChange c) { changed(c); };
    session_ = std::make_unique<server::ConsoleSession>(server::with_supervisor(parts_.supervisor, std::move(s)));
    show_state();
    show_players();
}

// The session goes first: nothing it still has on its way reaches the widgets.
ConsoleTab::~ConsoleTab() { session_.reset(); }

void ConsoleTab::build(platform::Container& page) {
    auto& column = page.set_layout<platform::StackLayout>();

    // The one line that says why the console cannot be used; it wraps.
    state_row = std::make_unique<platform::Frame>(page);
    state_line = std::make_unique<platform::Label>(*state_row);
    state_line->set_wraps(true);
    state_line->set_text_color(platform::Color::hex(0xB00000));
    state_line->set_notice(true);
    state_row->set_layout<platform::FlowLayout>().add(*state_line);
    column.add(*state_row, {.fill = platform::Fill::x, .pad = {8, 6, 8, 2}});

    // The players online, the buttons and the note in a row under them.
    players_box = std::make_unique<platform::Frame>(page);
    auto& box = players_box->set_layout<platform::StackLayout>();
    players_label = std::make_unique<platform::Label>(*players_box, "在线玩家");
    box.add(*players_label, {.anchor = platform::Anchor::w});
    players = std::make_unique<platform::ListView>(
        *players_box, std::vector<platform::ListView::Column>{{"编号", 4}, {"玩家名", 28}, {"玩家 ID", 24}});
    players->set_key_column(2);
    players->set_height_lines(3);
    player_buttons = std::make_unique<platform::Frame>(*players_box);
    auto& buttons = player_buttons->set_layout<platform::StackLayout>();
    refresh_btn = button(*player_buttons, "刷新(&F)", [this] { session_->refresh(); });
    kick_btn = button(*player_buttons, "踢出(&K)", [this] { kick(); });
    ban_btn = button(*player_buttons, "封禁(&B)", [this] { ban(); });
    for (platform::Button* b : {refresh_btn.get(), kick_btn.get(), ban_btn.get()})
        buttons.add(*b, {.side = Side::left, .pad = {0, 0, 8, 0}});
    players_note = std::make_unique<platform::Label>(*player_buttons);
    players_note->set_visible(false);
    buttons.add(*players_note, {.side = Side::left, .pad = {8, 0, 0, 0}});
    // The list gives way first in a short window, never the buttons.
    box.add(*player_buttons, {.side = Side::bottom, .fill = platform::Fill::x, .pad = {0, 5, 0, 0}});
    box.add(*players, {.fill = platform::Fill::both, .expand = true});
    players->on_selection_changed = [this] { enable_controls(); };

    // What was sent and answered, with the secrets masked.
    transcript_label = std::make_unique<platform::Label>(page, "控制台记录");
    transcript = std::make_unique<platform::TextBox>(page);
    transcript->set_height_lines(3);

    // The chat line.
    chat_row = std::make_unique<platform::Frame>(page);
    auto& chat = chat_row->set_layout<platform::StackLayout>();
    chat_label = row_label(*chat_row, chat, "聊天消息");
    chat_entry = std::make_unique<platform::CommandEntry>(*chat_row);
    chat_btn = button(*chat_row, "发送到聊天(&H)", [this] { send_chat(); });
    chat_btn->set_width_chars(14);
    chat.add(*chat_btn, {.side = Side::right, .pad = {8, 0, 0, 0}});
    chat.add(*chat_entry, {.side = Side::left, .fill = platform::Fill::x, .expand = true});
    chat_entry->on_enter = [this] { send_chat(); };

    // The common commands, above the line they fill.
    common_row = std::make_unique<platform::Frame>(page);
    auto& commons = common_row->set_layout<platform::StackLayout>();
    common_label = row_label(*common_row, commons, "常用命令");
    common = std::make_unique<platform::ChoiceList>(*common_row);
    std::vector<std::string> labels;
    for (const auto& c : server::common_commands()) labels.push_back(c.label);
    common->set_items(labels);
    commons.add(*common, {.side = Side::left});
    common->on_pick = [this](int i) {
        const auto& list = server::common_commands();
        if (i >= 0 && static_cast<std::size_t>(i) < list.size()) command_entry->set_text_at_end(list[i].line);
    };

    // The command line: Enter sends, Up and Down walk the history.
    command_row = std::make_unique<platform::Frame>(page);
    auto& command = command_row->set_layout<platform::StackLayout>();
    command_label = row_label(*command_row, command, "命令");
    command_entry = std::make_unique<platform::CommandEntry>(*command_row);
    send_btn = button(*command_row, "发送(&S)", [this] { send_command(); });
    send_btn->set_width_chars(14);
    command.add(*send_btn, {.side = Side::right, .pad = {8, 0, 0, 0}});
    command.add(*command_entry, {.side = Side::left, .fill = platform::Fill::x, .expand = true});
    command_entry->on_enter = [this] { send_command(); };
    command_entry->on_up = [this] { history_up(); };
    command_entry->on_down = [this] { history_down(); };

    // The lines to type in from the bottom up, then the list, then what is
    // left for the transcript: in a short window the transcript gives way
    // first, then the list, never a line to type in.
    column.add(*command_row, {.side = Side::bottom, .fill = platform::Fill::x, .pad = {8, 3, 8, 8}});
    column.add(*common_row, {.side = Side::bottom, .fill = platform::Fill::x, .pad = ROW_PAD});
    column.add(*chat_row, {.side = Side::bottom, .fill = platform::Fill::x, .pad = ROW_PAD});
    // The list and the transcript share the height the window has to spare.
    column.add(*players_box, {.fill = platform::Fill::both, .expand = true, .pad = {8, 3, 8, 3}});
    column.add(*transcript_label, {.anchor = platform::Anchor::w, .pad = {8, 5, 8, 0}});
    column.add(*transcript, {.fill = platform::Fill::both, .expand = true, .pad = {8, 2, 8, 3}});

}

void ConsoleTab::shown() {
    if (started_) return;
    started_ = true;
    session_->start();
}

void ConsoleTab::server_state_changed() {
    session_->check_state();
    enable_controls();
}

void ConsoleTab::changed(server::ConsoleChange c) {
    switch (c) {
    case server::ConsoleChange::state: show_state(); break;
    case server::ConsoleChange::players: show_players(); break;
    case server::ConsoleChange::transcript: transcript->set_text(session_->transcript_text()); break;
    }
}

void ConsoleTab::show_state() {
    state_line->set_text(session_->state_line());
    // Usable, the console needs no line of its own.
    state_row->set_visible(!session_->state_line().empty());
    enable_controls();
}

void ConsoleTab::show_players() {
    std::vector<std::vector<std::string>> rows;
    for (const auto& p : session_->players()) rows.push_back({p.number, p.name, p.id});
    players->set_rows(rows);
    // Only while there is something to say: the list keeps the room otherwise.
    players_note->set_text(session_->players_note());
    players_note->set_visible(!session_->players_note().empty());
    enable_controls();
}

// Nothing to press while the console cannot be used; the transcript stays
// readable. "刷新" asks again whenever a console is there to ask, also after
// it failed to answer (a server still starting).
void ConsoleTab::enable_controls() {
    if (!session_) return;
    const bool on = session_->usable();
    const bool chosen = on && selected_player();
    for (platform::Widget* w : std::initializer_list<platform::Widget*>{
             players.get(), chat_entry.get(), chat_btn.get(), common.get(), command_entry.get(), send_btn.get()})
        platform::set_enabled(*w, on);
    platform::set_enabled(*refresh_btn, on || parts_.supervisor.console_unavailable().empty());
    platform::set_enabled(*kick_btn, chosen);
    platform::set_enabled(*ban_btn, chosen);
}

const server::ConsolePlayer* ConsoleTab::selected_player() const {
    const auto row = players->selected();
    const auto& list = session_->players();
    return row && *row < list.size() ? &list[*row] : nullptr;
}

void ConsoleTab::kick() {
    if (const auto* p = selected_player()) session_->kick(*p);
}

void ConsoleTab::ban() {
    if (const auto* p = selected_player()) session_->ban(*p);
}

void ConsoleTab::send_chat() {
    if (session_->send_chat(chat_entry->text())) chat_entry->set_text({});
}

void ConsoleTab::send_command() {
    if (session_->send_command(command_entry->text())) command_entry->set_text({});
}

void ConsoleTab::history_up() {
    if (const auto line = session_->history().up(command_entry->text())) command_entry->set_text_at_end(*line);
}

void ConsoleTab::history_down() {
    if (const auto line = session_->history().down()) command_entry->set_text_at_end(*line);
}

}  // namespace server_tab
