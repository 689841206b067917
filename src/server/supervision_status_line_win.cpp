// The status line: its text, its refresh and the player count behind it.
#include "server/supervision.h"

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "platform/timer.h"
#include "server/console.h"
#include "server/rcon_packet.h"
#include "server/status_line.h"
#include "server/supervision_impl.h"

namespace server {

namespace {

// Failures that asking again will not mend.
bool never_answers(ConsoleReply::Failure f) {
    return f == ConsoleReply::Failure::not_our_server || f == ConsoleReply::Failure::wrong_password ||
           f == ConsoleReply::Failure::malformed;
}

}  // namespace

void Supervisor::notify_status() {
    std::string line = status_line();
    if (line == last_status_) return;
    last_status_ = line;
    if (parts_.status_changed) parts_.status_changed(last_status_);
}

void Supervisor::ask_players(unsigned long gen) {
    asking_players_ = true;
    ConsoleTimeouts t;
    t.connect_ms = 2000;
    t.reply_ms = 3000;
    t.total_ms = 4000;
    console_command(
        "ListPlayers",
        guarded([this, gen](const ConsoleReply& r) {
            asking_players_ = false;
            if (gen != generation_) return;
            // The server ended while it was being asked: what its port said
            // meanwhile (a socket left behind that no process owns) is not
            // about another program.
            if (!server_running()) {
                notify_status();
                return;
            }
            if (r.failure == ConsoleReply::Failure::not_our_server && !port_taken_logged_) {
                port_taken_logged_ = true;
                parts_.log(r.reason);
            }
            // The console answers: the server is up, a restart is done. A
            // console that will never let us in ends the wait too.
            if (restart_ == Restart::starting && (r.ok() || never_answers(r.failure))) {
                restart_ = Restart::none;
                if (!r.ok()) parts_.log("重启后的服务器无法通过 RCON 连接（" + r.reason + "），不再等待它启动完成");
            }
            const int n = r.ok() ? rcon::players_in_list(r.body) : -1;
            if (n >= 0) players_ = n;
            else players_.reset();
            notify_status();
        }),
        t);
}

void Supervisor::status_tick(unsigned long gen) {
    if (gen != generation_) return;
    if (server_running()) follow_server_log();
    notify_status();
    if (!server_running()) return;
    const auto now = steady::now();
    if (!asking_players_ && stop_ == Stop::none && now >= players_due_ &&
        !console_login().admin_password.empty()) {
        players_due_ = now + std::chrono::milliseconds(parts_.times.players_ms);
        ask_players(gen);
    }
    platform::after(parts_.times.status_ms, guarded([this, gen] { status_tick(gen); }));
}

std::string Supervisor::status_line() const {
    std::string line = server_running() ? status_text(ServerStatus{process_handle_->id(),
                                                                   process_handle_->seconds_running(), players_,
                                                                   stop_ != Stop::none,
                                                                   console_login().admin_password.empty(),
                                                                   restart_ == Restart::starting,
                                                                   server_log_.ready()})
                                        : status_text(std::nullopt);
    if (crash_restart_pending_) line += " · 即将自动重启";
    if (!alert_.empty()) line += " · " + alert_;
    if (!note_.empty()) line += " · " + note_;
    return line;
}

void Supervisor::show_status_note(std::string note) {
    note_ = std::move(note);
    notify_status();
}

}  // namespace server
