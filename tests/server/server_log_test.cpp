/*
 * Feeds bytes made in memory through the log splitter, the ready-line and encoding checks and the
 * log follower, then compares the resulting lines, offsets and flags with fixed expectations. A
 * read is modelled as a FilePart that carries a file identity, the file's total size and the bytes
 * found. The follower tests first call one of the begin functions, which sets the offset to read
 * from, and then ask same_file about a part or hand its bytes to take. The last tests cover the
 * message for an early exit and the path of the log.
 */
#include "server/server_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using server::LogEncoding;
using server::LogSplitter;
using server::ServerLogFollow;
using Lines = std::vector<std::string>;

// The bytes in pieces as the reads bring them; every line the pieces finish,
// then what is left unfinished.
Lines split(const std::vector<std::string>& pieces, LogEncoding e = LogEncoding::utf8, bool at_start = true) {
    LogSplitter s(e, at_start);
    Lines out;
    // One splitter takes all pieces in order, so a line, a character or a mark cut by a piece's
    // end has to survive inside it until the next call of feed.
    for (const auto& p : pieces)
        for (auto& l : s.feed(p)) out.push_back(std::move(l));
    // An unfinished tail gets the prefix "rest:", so a case can tell it from a finished line. When
    // nothing is left, rest() is empty and no entry is added.
    if (auto r = s.rest()) out.push_back("rest:" + *r);
    return out;
}

std::string utf16(const std::u16string& text) {
    std::string bytes;
    for (const char16_t c : text) {
        // Low byte first, as UTF-16LE stores it: U+6211 gives 0x11, then 0x62. No mark is written;
        // the cases that need one put FF FE in front.
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

TEST(ServerLogSplitter, CutsPiecesIntoLinesOfText) {
    struct Case {
        const char* what;
        // Some literals are written in two parts because a hex escape takes in every hex digit
        // that follows: without the break, the f of "first" would become part of \xBF.
        std::vector<std::string> pieces;
        Lines lines;
        LogEncoding encoding = LogEncoding::utf8;
        bool at_start = true;
    } cases[] = {
        {"LF and CR LF alike", {"one\ntwo\r\nthree\n"}, {"one", "two", "three"}},
        {"a line across reads waits for its end", {"Log", "Init: up", "\r", "\nnext"}, {"LogInit: up", "rest:next"}},
        {"empty lines stay", {"a\n\n\r\nb\n"}, {"a", "", "", "b"}},
        {"the UTF-8 mark at the start is skipped", {"\xEF\xBB\xBF" "first\n"}, {"first"}},
        {"a mark in pieces", {"\xEF", "\xBB", "\xBF" "first\n"}, {"first"}},
        {"the same bytes later in the file are text", {"\xEF\xBB\xBFx\n"}, {"\xEF\xBB\xBFx"}, LogEncoding::utf8, false},
        {"broken UTF-8 becomes U+FFFD", {"a\xFF" "b\n"}, {"a\xEF\xBF\xBD" "b"}},
        {"Chinese stays whole across reads", {"\xE6\x88", "\x91\n"}, {"\xE6\x88\x91"}},
        {"a UTF-16 file by its mark", {"\xFF\xFE" + utf16(u"Log: 我\r\nB\n")}, {"Log: \xE6\x88\x91", "B"}},
        {"UTF-16 split mid-unit and a surrogate pair", {"\xFF\xFE" + utf16(u"x\U0001F600").substr(0, 5),
                                                        utf16(u"x\U0001F600\n").substr(5)},
         {"x\xF0\x9F\x98\x80"}},
        {"UTF-16 from the middle of a file, by the head's encoding", {utf16(u"mid\n")}, {"mid"}, LogEncoding::utf16le,
         false},
        {"a lone CR at the end is no text", {"last\r"}, {"rest:last"}},
    };
    // In the surrogate case the text is the bytes 78 00 3D D8 00 DE 0A 00. The cut after five of
    // them leaves 00 in the first piece and DE in the second, so both the last code unit and the
    // pair are split, and the result must still be one four-byte UTF-8 character.
    for (const auto& c : cases) EXPECT_EQ(split(c.pieces, c.encoding, c.at_start), c.lines) << c.what;
}

TEST(ServerLogSplitter, CutsALineThatNeverEnds) {
    LogSplitter s;
    // Without a line feed the splitter has to cut by itself at max_line, which bounds what it
    // holds. The ten bytes beyond the limit are kept as the start of the next line, not dropped.
    const auto lines = s.feed(std::string(LogSplitter::max_line + 10, 'x'));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), LogSplitter::max_line);
    EXPECT_EQ(s.rest(), std::string(10, 'x'));
}

TEST(ServerLogReady, IsTheServersOwnLine) {
    struct Case {
        const char* line;
        bool ready;
    } cases[] = {
        {"Server has completed startup and is now advertising for join.", true},
        {"[2026.12.21-15.30.00:123][  0]Server has completed startup and is now advertising for join.", true},
        {"Server has completed startup", false},
        {"server has completed startup and is now advertising for join.", false},
        {"LogInit: Build: ++UE5+Release", false},
    };
    // The sentence may follow a time stamp, but it must be complete and in the same letter case.
    for (const auto& c : cases) EXPECT_EQ(server::is_ready_line(c.line), c.ready) << c.line;
}

TEST(ServerLogEncoding, ByTheHead) {
    EXPECT_EQ(server::log_encoding("\xFF\xFE" "L"), LogEncoding::utf16le);
    EXPECT_EQ(server::log_encoding("\xEF\xBB\xBF" "L"), LogEncoding::utf8);
    EXPECT_EQ(server::log_encoding("Log"), LogEncoding::utf8);
    // An empty head, as of a file just created, counts as UTF-8.
    EXPECT_EQ(server::log_encoding(""), LogEncoding::utf8);
}

// The size is that of the whole file and is independent of the bytes, so a part can describe a
// file that grew without carrying anything read from it.
platform::FilePart part(std::uint64_t index, std::uint64_t size, std::string bytes = {}) {
    return {{1, index}, size, std::move(bytes)};
}

// The line feed matters: without it the splitter would hold the sentence back as an unfinished
// line.
const char* const READY = "[x]Server has completed startup and is now advertising for join.\n";

TEST(ServerLogFollow, ReadsOnlyWhatCameAfterTheStart) {
    ServerLogFollow f;
    // The three bytes are the file's head, given for the encoding only. They are not log text, and
    // the offset goes to the size, 500.
    f.begin_at_end(part(7, 500, "\xEF\xBB\xBF"));
    EXPECT_EQ(f.offset(), 500u);
    const auto next = part(7, 520, "LogInit: ok\nhalf");
    ASSERT_TRUE(f.same_file(next));
    EXPECT_FALSE(f.take(next));
    // The offset moves by the bytes taken, not to the size reported: 500 + 16 = 516, although the
    // file already has 520. The next read therefore picks up the remaining four.
    EXPECT_EQ(f.offset(), 516u);
    EXPECT_FALSE(f.ready());
    // The first bytes finish the "half" kept from the earlier part, so take joins lines across
    // calls.
    EXPECT_TRUE(f.take(part(7, 600, std::string(" line\n") + READY)));
    EXPECT_TRUE(f.ready());
    EXPECT_EQ(f.last_lines().size(), 3u);
    EXPECT_EQ(f.last_lines()[1], "half line");
    // take returns true only for the part that turns ready() on; a repeated sentence must not
    // announce the server again.
    EXPECT_FALSE(f.take(part(7, 700, READY))) << "said once";
}

TEST(ServerLogFollow, NoticesAFileReplacedOrCutShort) {
    struct Case {
        const char* what;
        platform::FilePart seen;
        bool same;
    } cases[] = {
        {"the same file grown", part(7, 600), true},
        {"the same file, nothing new", part(7, 500), true},
        {"another file of that name", part(8, 900), false},
        {"the same file cut short", part(7, 10), false},
        {"no identity on this file system, cut short", {{}, 10, {}}, false},
        {"no identity on this file system, grown", {{}, 900, {}}, true},
    };
    for (const auto& c : cases) {
        ServerLogFollow f;
        f.begin_at_end(part(7, 500));
        // The offset is 500 here. A size below it means the file was cut, whatever its identity;
        // an equal size is merely no news. Without an identity only the size can decide, so 10 is
        // refused and 900 accepted.
        EXPECT_EQ(f.same_file(c.seen), c.same) << c.what;
    }
    ServerLogFollow f;
    f.begin_at_end(part(7, 500));
    // start_over adopts the identity of the part it gets and goes back to offset 0, so the mark at
    // the file's start is skipped again and the old file 7 becomes the foreign one.
    f.start_over(part(8, 40));
    EXPECT_EQ(f.offset(), 0u);
    EXPECT_TRUE(f.take(part(8, 40, std::string("\xEF\xBB\xBF") + READY)));
    EXPECT_TRUE(f.same_file(part(8, 80)));
    EXPECT_FALSE(f.same_file(part(7, 900)));
}

TEST(ServerLogFollow, ANewFileIsReadFromItsStart) {
    ServerLogFollow f;
    // No file exists yet, so there is no identity to compare with, and the first part that turns
    // up is accepted whatever its index.
    f.begin_at_end(std::nullopt);
    EXPECT_EQ(f.offset(), 0u);
    const auto first = part(3, 4, "\xFF\xFE" + utf16(u"A\n"));
    ASSERT_TRUE(f.same_file(first));
    f.take(first);
    EXPECT_EQ(f.last_lines(), (std::deque<std::string>{"A"}));
    EXPECT_FALSE(f.same_file(part(4, 100))) << "the first file seen is the one followed";
}

TEST(ServerLogFollow, ATakenOverServersLogIsReadFromItsStartUnlessItIsOlderThanTheServer) {
    struct Case {
        const char* what;
        std::optional<long long> since_write;
        std::optional<long long> running;
        std::uint64_t offset;
    } cases[] = {
        {"written while it runs", 5, 600, 0},
        {"written just as it started", 601, 600, 0},
        {"last written before it started: an earlier run's", 3600, 600, 900},
        {"the server's age unknown", 3600, std::nullopt, 0},
        {"the file's age unknown", std::nullopt, 600, 0},
    };
    for (const auto& c : cases) {
        ServerLogFollow f;
        platform::FilePart now = part(7, 900, "\xEF\xBB\xBF");
        now.seconds_since_write = c.since_write;
        f.begin_for_running(now, c.running);
        // A write 601 s ago against 600 s of running still counts as this run's, which leaves room
        // for rounding between the two ages. At 3600 s the content is an earlier run's and reading
        // starts at the end, 900. An unknown age leads to reading everything.
        EXPECT_EQ(f.offset(), c.offset) << c.what;
    }
    ServerLogFollow none;
    none.begin_for_running(std::nullopt, 600);
    EXPECT_EQ(none.offset(), 0u);
}

TEST(ServerLogFollow, KeepsTheLastLinesAndTheUnfinishedOneAtTheEnd) {
    ServerLogFollow f;
    f.begin_at_start();
    std::string bytes;
    for (int i = 0; i < 30; ++i) bytes += "line " + std::to_string(i) + "\n";
    bytes += "Fatal error!";
    f.take(part(1, bytes.size(), bytes));
    // finish() moves the unfinished tail into the kept lines. A crash message often lacks its line
    // feed and would otherwise be lost.
    f.finish();
    ASSERT_EQ(f.last_lines().size(), ServerLogFollow::kept_lines);
    EXPECT_EQ(f.last_lines().front(), "line 11");
    EXPECT_EQ(f.last_lines().back(), "Fatal error!");
    EXPECT_FALSE(f.ready());
}

TEST(ServerLogEarlyExit, SaysHowManyLinesFollow) {
    // With no lines there is no heading either, so nothing announces zero lines.
    EXPECT_EQ(server::early_exit_lines({}), Lines{});
    EXPECT_EQ(server::early_exit_lines({"LogInit: a", "Fatal error!"}),
              (Lines{"服务器在可加入之前就退出了，以下是 ShooterGame.log 的最后 2 行：", "  LogInit: a", "  Fatal error!"}));
}

TEST(ServerLogPath, IsInTheServersSavedLogs) {
    const auto paths = core::make_paths("D:\\Q");
    EXPECT_EQ(server::server_log_path(paths),
              "D:\\Q\\steamcmd\\steamapps\\common\\ARK Survival Ascended Dedicated Server\\ShooterGame\\Saved\\Logs\\"
              "ShooterGame.log");
}

}  // namespace
