/*
 * Turns the raw bytes of the server's log into UTF-8 lines and notices the line that says players
 * can join. The caller reads the file at offset(), asks same_file whether the bytes still belong,
 * and hands them to take, or calls start_over and reads from 0. take feeds a LogSplitter, which
 * holds an unfinished line until more bytes come; finish flushes it when the server exits. The
 * last lines kept on the way are what early_exit_lines reports.
 */
#include "server/server_log.h"

#include <utility>

#include "platform/text.h"

namespace server {

std::string server_log_path(const core::AppPaths& paths) {
    return core::join_path(paths.server_work_dir, "Saved\\Logs\\ShooterGame.log");
}

bool is_ready_line(std::string_view line) {
    return line.find("Server has completed startup and is now advertising for join.") != std::string_view::npos;
}

LogEncoding log_encoding(std::string_view head) {
    return head.starts_with("\xFF\xFE") ? LogEncoding::utf16le : LogEncoding::utf8;
}

std::string LogSplitter::text(std::string_view raw) const {
    std::string out;
    out.reserve(raw.size());
    if (encoding_ == LogEncoding::utf16le) {
        const auto unit = [&](std::size_t i) {
            return static_cast<char16_t>(static_cast<unsigned char>(raw[i]) |
                                         (static_cast<unsigned char>(raw[i + 1]) << 8));
        };
        for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
            const char16_t u = unit(i);
            // A high surrogate needs a whole second unit behind it. D83D DE00 gives 0x10000 +
            // 0xF400 + 0x200 = U+1F600; a surrogate without its partner becomes U+FFFD.
            if (u >= 0xD800 && u <= 0xDBFF && i + 3 < raw.size()) {
                const char16_t low = unit(i + 2);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    platform::append_utf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(low) - 0xDC00));
                    i += 2;
                    continue;
                }
            }
            platform::append_utf8(out, (u >= 0xD800 && u <= 0xDFFF) ? U'\uFFFD' : char32_t(u));
        }
        return out;
    }
    for (std::size_t i = 0; i < raw.size();) {
        const auto cp = platform::decode_utf8(raw, i);
        platform::append_utf8(out, cp.ok ? cp.code : U'\uFFFD');
        // The loop moves on only by this length, so it must be at least 1 for invalid bytes too.
        i += cp.length;
    }
    return out;
}

std::vector<std::string> LogSplitter::feed(std::string_view bytes) {
    pending_ += bytes;
    // Fewer than three bytes that could begin a mark are held back, even a complete FF FE, and
    // judged at the next feed.
    if (at_start_) {
        // A byte order mark may still be on its way.
        if (pending_.size() < 3 && (std::string_view("\xEF\xBB\xBF").starts_with(pending_) ||
                                    std::string_view("\xFF\xFE").starts_with(pending_)))
            return {};
        at_start_ = false;
        if (pending_.starts_with("\xFF\xFE")) {
            encoding_ = LogEncoding::utf16le;
            pending_.erase(0, 2);
        } else {
            encoding_ = LogEncoding::utf8;
            if (pending_.starts_with("\xEF\xBB\xBF")) pending_.erase(0, 3);
        }
    }
    const std::size_t unit = encoding_ == LogEncoding::utf16le ? 2 : 1;
    std::vector<std::string> lines;
    std::size_t begin = 0;
    std::size_t i = 0;
    // Going by whole units keeps the byte 0A inside another UTF-16 character, as in 0A 4E, from
    // passing for a line feed. An odd last byte stays in pending_.
    for (; i + unit <= pending_.size(); i += unit) {
        const bool lf = pending_[i] == '\n' && (unit == 1 || pending_[i + 1] == '\0');
        if (!lf && i + unit - begin < max_line) continue;
        // A line cut for its length keeps the current unit, while a line feed is left out.
        std::size_t end = lf ? i : i + unit;
        if (lf && end - begin >= unit && pending_[end - unit] == '\r' && (unit == 1 || pending_[end - 1] == '\0'))
            end -= unit;
        lines.push_back(text(std::string_view(pending_).substr(begin, end - begin)));
        begin = i + unit;
    }
    pending_.erase(0, begin);
    return lines;
}

std::optional<std::string> LogSplitter::rest() {
    if (pending_.empty()) return std::nullopt;
    std::string raw = std::move(pending_);
    pending_.clear();
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    if (raw.empty()) return std::nullopt;
    return text(raw);
}

void ServerLogFollow::begin_at_end(const std::optional<platform::FilePart>& now) {
    *this = {};
    if (!now) return;
    identity_ = now->identity;
    identity_known_ = true;
    offset_ = now->size;
    // Only an empty file still has its byte order mark to come; otherwise the encoding is taken
    // from the first bytes.
    splitter_ = LogSplitter(log_encoding(now->bytes), now->size == 0);
}

void ServerLogFollow::begin_at_start() { *this = {}; }

// Last written 100 seconds ago with the server up for 40, the log is older than the run and is
// followed from its end. When either time is unknown, it is read from the start.
void ServerLogFollow::begin_for_running(const std::optional<platform::FilePart>& now,
                                        std::optional<long long> seconds_running) {
    // A second either way for the two clocks' rounding.
    if (now && seconds_running && now->seconds_since_write && *now->seconds_since_write > *seconds_running + 1)
        begin_at_end(now);
    else
        begin_at_start();
}

bool ServerLogFollow::same_file(const platform::FilePart& part) const {
    // Identities count only when both are known; otherwise the size alone decides.
    if (identity_known_ && identity_.known() && part.identity.known() && part.identity != identity_) return false;
    return part.size >= offset_;
}

// ready_ and the kept lines survive this, unlike in begin_at_start.
void ServerLogFollow::start_over(const platform::FilePart& part) {
    identity_ = part.identity;
    identity_known_ = true;
    offset_ = 0;
    splitter_ = LogSplitter();
}

bool ServerLogFollow::take(const platform::FilePart& part) {
    if (!identity_known_) {
        identity_ = part.identity;
        identity_known_ = true;
    }
    // The offset counts bytes the splitter still holds, so they are not read twice.
    offset_ += part.bytes.size();
    const bool was_ready = ready_;
    for (auto& line : splitter_.feed(part.bytes)) {
        if (is_ready_line(line)) ready_ = true;
        keep(std::move(line));
    }
    // True only for the call in which ready_ turns true, so the caller can act on it once.
    return ready_ && !was_ready;
}

void ServerLogFollow::finish() {
    if (auto line = splitter_.rest()) {
        if (is_ready_line(*line)) ready_ = true;
        keep(std::move(*line));
    }
}

void ServerLogFollow::keep(std::string line) {
    last_.push_back(std::move(line));
    while (last_.size() > kept_lines) last_.pop_front();
}

std::vector<std::string> early_exit_lines(const std::deque<std::string>& last) {
    if (last.empty()) return {};
    std::vector<std::string> out;
    out.push_back("服务器在可加入之前就退出了，以下是 ShooterGame.log 的最后 " +
                  platform::decimal(static_cast<long long>(last.size())) + " 行：");
    for (const auto& line : last) out.push_back("  " + line);
    return out;
}

}  // namespace server
