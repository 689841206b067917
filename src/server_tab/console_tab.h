// The tab "服务器控制台": a view of the server console model (the players
// online, the chat, the command line with its history, the transcript). The
// model decides what is sent and asks its questions through the tool's yes/no
// box; the tab shows its state and calls its actions.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/list_view.h"
#include "platform/result.h"
#include "platform/text_box.h"
#include "platform/widgets.h"
#include "server/console_session.h"
#include "server/supervision.h"

namespace server_tab {

// The title of the console's questions.
inline constexpr const char* CONSOLE_TITLE = "服务器控制台";

// What the tab works with, owned by the application.
struct ConsoleTabParts {
    server::Supervisor& supervisor;
    // The command history as start-up read it, and where each change goes.
    std::vector<std::string> history;
    std::function<platform::Result<void>(const std::vector<std::string>&)> save_history;
};

class ConsoleTab {
public:
    // The tab's widgets on its page; the console is only looked at, not
    // asked, until the tab is first shown.
    ConsoleTab(platform::Container& page, ConsoleTabParts parts);
    ~ConsoleTab();
    ConsoleTab(const ConsoleTab&) = delete;
    ConsoleTab& operator=(const ConsoleTab&) = delete;

    // The tab was selected: from the first time on, the players are asked
    // for now and every 10 s.
    void shown();
    // The server's status line changed: the console may have come or gone.
    void server_state_changed();
    server::ConsoleSession& session() { return *session_; }

    // The widgets, in the order they take the keyboard focus; each field
    // right after the label that names it.
    std::unique_ptr<platform::Frame> state_row;
    std::unique_ptr<platform::Label> state_line;  // why the console cannot be used
    std::unique_ptr<platform::Frame> players_box;
    std::unique_ptr<platform::Label> players_label;
    std::unique_ptr<platform::ListView> players;   // 编号, 玩家名, 玩家 ID
    std::unique_ptr<platform::Frame> player_buttons;
    std::unique_ptr<platform::Button> refresh_btn;
    std::unique_ptr<platform::Button> kick_btn;
    std::unique_ptr<platform::Button> ban_btn;
    std::unique_ptr<platform::Label> players_note;  // "当前没有玩家在线"
    std::unique_ptr<platform::Frame> chat_row;
    std::unique_ptr<platform::Label> chat_label;
    std::unique_ptr<platform::CommandEntry> chat_entry;
    std::unique_ptr<platform::Button> chat_btn;
    std::unique_ptr<platform::Frame> common_row;
    std::unique_ptr<platform::Label> common_label;
    std::unique_ptr<platform::ChoiceList> common;
    std::unique_ptr<platform::Frame> command_row;
    std::unique_ptr<platform::Label> command_label;
    std::unique_ptr<platform::CommandEntry> command_entry;
    std::unique_ptr<platform::Button> send_btn;
    std::unique_ptr<platform::Label> transcript_label;
    std::unique_ptr<platform::TextBox> transcript;

private:
    void build(platform::Container& page);
    void changed(server::ConsoleChange c);
    void show_state();
    void show_players();
    void enable_controls();
    const server::ConsolePlayer* selected_player() const;
    void kick();
    void ban();
    void send_chat();
    void send_command();
    void history_up();
    void history_down();

    ConsoleTabParts parts_;
    std::unique_ptr<server::ConsoleSession> session_;
    bool started_ = false;
};

}  // namespace server_tab
