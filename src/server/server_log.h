// The server's own log, ShooterGame.log: its lines as the server writes
// them, and the line that says players can join. Pure: the supervisor reads
// the file (supervision_server_log_win.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/paths.h"
#include "platform/file_part.h"

namespace server {

// ShooterGame\Saved\Logs\ShooterGame.log of the installation.
std::string server_log_path(const core::AppPaths& paths);

// The server's own words once it has started: "Server has completed startup
// and is now advertising for join.", after the engine's time stamp and category.
bool is_ready_line(std::string_view line);

// Which text the bytes are; the engine's log has been written both ways.
enum class LogEncoding { utf8, utf16le };
// From the file's first bytes: a UTF-16 byte order mark, or UTF-8.
LogEncoding log_encoding(std::string_view head);

// Cuts bytes, as they arrive in pieces, into lines of UTF-8 text. A line ends
// at LF (a CR before it is dropped); an unfinished one waits for the rest. A
// byte order mark at the file's start is skipped; what is not valid text
// becomes U+FFFD. A line longer than max_line is cut there, so a file without
// line breaks cannot fill the memory.
class LogSplitter {
public:
    static constexpr std::size_t max_line = 64 * 1024;
    explicit LogSplitter(LogEncoding encoding = LogEncoding::utf8, bool at_file_start = true)
        : encoding_(encoding), at_start_(at_file_start) {}
    // The lines the bytes finish.
    std::vector<std::string> feed(std::string_view bytes);
    // The unfinished last line, if any; the splitter is empty afterwards.
    std::optional<std::string> rest();

private:
    std::string text(std::string_view raw) const;
    LogEncoding encoding_;
    bool at_start_;
    std::string pending_;
};

// What the tool knows of the log of the server it watches: where it reads
// next, whether the ready line has come, and the last lines before that (for
// a server that ends before it is ready).
class ServerLogFollow {
public:
    static constexpr std::size_t kept_lines = 20;

    // Follows the file from its end as it is now (a server just started: what
    // is there is an earlier run's), or from its start (a server taken over).
    // head: the file's first bytes, for its encoding. No file: the one that
    // comes is read from its start.
    void begin_at_end(const std::optional<platform::FilePart>& now);
    void begin_at_start();
    // A server taken over, running for that long: its log from the start,
    // unless the file was last written before the server started (an
    // earlier run's, not replaced yet): then from its end.
    void begin_for_running(const std::optional<platform::FilePart>& now, std::optional<long long> seconds_running);

    // Where to read next.
    std::uint64_t offset() const { return offset_; }
    // Whether bytes read at offset() from this file belong to the file
    // followed: false for another file of that name, or one that is shorter
    // than what was read of it; start_over() then, and read it from 0.
    bool same_file(const platform::FilePart& part) const;
    void start_over(const platform::FilePart& part);
    // The bytes read at offset(); true when the ready line was among them.
    bool take(const platform::FilePart& part);
    // At the server's exit: its unfinished last line counts too.
    void finish();

    bool ready() const { return ready_; }
    // The last lines read, up to kept_lines, oldest first.
    const std::deque<std::string>& last_lines() const { return last_; }

private:
    platform::FileIdentity identity_;
    bool identity_known_ = false;
    std::uint64_t offset_ = 0;
    LogSplitter splitter_;
    bool ready_ = false;
    std::deque<std::string> last_;
    void keep(std::string line);
};

// The activity log's lines for a server that ended before it was ready: what
// its log said last, or nothing when it said nothing.
std::vector<std::string> early_exit_lines(const std::deque<std::string>& last);

}  // namespace server
