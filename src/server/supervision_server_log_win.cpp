// The server's own log while it starts: read on the status line's tick until
// its ready line, and what it said last when it ends before that.
#include "server/supervision.h"

#include <optional>
#include <string>
#include <utility>

#include "platform/file_part.h"
#include "server/server_log.h"

namespace server {

namespace {

// Enough for a minute of start-up; a longer log is read over several ticks.
constexpr std::size_t READ_AT_ONCE = 1 << 20;

bool not_there(const platform::Error& e) { return e.code == 2 || e.code == 3; }

}  // namespace

// The log's first bytes (for its encoding), size and identity as it is now;
// nothing while there is none.
std::optional<platform::FilePart> Supervisor::log_now() const {
    auto part = platform::read_file_part(server_log_path(paths_), 0, 3);
    if (part.failed()) return std::nullopt;
    return std::move(part).value();
}

void Supervisor::follow_server_log() {
    if (server_log_.ready()) return;
    const std::string path = server_log_path(paths_);
    auto part = platform::read_file_part(path, server_log_.offset(), READ_AT_ONCE);
    if (part.ok() && !server_log_.same_file(part.value())) {
        // The server has begun a new log (the engine moves the old one
        // aside), or cut it short: the new one from its start.
        server_log_.start_over(part.value());
        part = platform::read_file_part(path, 0, READ_AT_ONCE);
        if (part.ok() && !server_log_.same_file(part.value())) return;  // replaced again; the next tick
    }
    if (part.failed()) {
        // Not there yet is how every start begins.
        if (!not_there(part.error()) && !log_error_logged_)
            parts_.log("无法读取服务器日志 " + path + "：" + part.error().text);
        log_error_logged_ = log_error_logged_ || !not_there(part.error());
        return;
    }
    if (server_log_.take(part.value())) {
        parts_.log("服务器已完成启动，玩家现在可以加入");
        notify_status();
    }
}

void Supervisor::report_early_exit() {
    if (server_log_.ready()) return;
    // What it wrote between the last tick and its end.
    follow_server_log();
    server_log_.finish();
    if (server_log_.ready()) return;
    for (const auto& line : early_exit_lines(server_log_.last_lines())) parts_.log(line);
}

}  // namespace server
