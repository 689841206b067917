/*
 * Runs the day log against real files in a temporary folder, with a clock that the tests move by
 * hand. A write picks the file from the current day, appends to it, and clears expired files on
 * the first line of a day. Its return value carries a message just when a new failure has to be
 * reported, so the tests check that value and then the bytes or names on disk.
 */
#include "core/day_log.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../helpers/test_support.h"
#include "platform/files.h"

namespace {

using namespace quorvane_test;
using platform::LocalTime;

std::string bytes_of(const std::string& path) {
    std::string bytes;
    // A text no log would hold, so a missing file shows up in a comparison as different from an
    // empty one.
    if (!read_whole(w(path), bytes)) return "(none)";
    return bytes;
}

// A day log over a folder of its own, on a clock the test sets.
struct DayLogTest : ::testing::Test {
    // The order of these members matters: dir is built from app, and day_log from dir, as members
    // are initialised in the order they are declared.
    TempDir app;
    std::string dir = app / "utils\\logs";
    LocalTime now{2026, 12, 21, 23, 59, 58};
    // The clock reads now at each call, so assigning to now moves the time of the next write.
    core::DayLog day_log{dir, [this] { return now; }};
    std::string file(const char* name) const { return dir + "\\" + name; }
};

TEST_F(DayLogTest, AppendsEachLineToTheDaysFileAndBeginsANewOneAtMidnight) {
    // The folder does not exist yet; the first write has to make it.
    EXPECT_EQ(day_log.write("服务器进程已启动 (PID: 42)"), std::nullopt);
    now.second = 59;
    EXPECT_EQ(day_log.write("第二行\n第三行"), std::nullopt);
    now = {2026, 12, 22, 0, 0, 1};
    EXPECT_EQ(day_log.write("新的一天"), std::nullopt);
    EXPECT_EQ(bytes_of(file("quorvane-2026-12-21.log")),
              "23:59:58 服务器进程已启动 (PID: 42)\r\n23:59:59 第二行\r\n23:59:59 第三行\r\n");
    EXPECT_EQ(bytes_of(file("quorvane-2026-12-22.log")), "00:00:01 新的一天\r\n");
    // The tool opened again that day adds to the day's file.
    core::DayLog again{dir, [this] { return now; }};
    // A new object knows nothing of the earlier lines, so this shows that an existing file is
    // appended to and not emptied.
    EXPECT_EQ(again.write("再次打开"), std::nullopt);
    EXPECT_EQ(bytes_of(file("quorvane-2026-12-22.log")), "00:00:01 新的一天\r\n00:00:01 再次打开\r\n");
}

TEST_F(DayLogTest, TheFirstLineOfADayRemovesTheDaysBeyondFourteen) {
    make_dirs(w(dir));
    for (const char* name : {"quorvane-2026-12-01.log", "quorvane-2026-12-07.log", "quorvane-2026-12-08.log",
                             "quorvane-2026-12-20.log", "notes.txt", "quorvane-old.log"})
        ASSERT_TRUE(platform::write_file_atomic(file(name), "x\r\n").ok()) << name;
    EXPECT_EQ(day_log.write("a"), std::nullopt);
    // 12-01 and 12-07 are gone. 12-08 is thirteen days back and stays, as do the two files whose
    // names carry no date.
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"notes.txt", "quorvane-2026-12-08.log", "quorvane-2026-12-20.log",
                                                       "quorvane-2026-12-21.log", "quorvane-old.log"}));
    // Lines later that day remove nothing; the next day's first does.
    ASSERT_TRUE(platform::write_file_atomic(file("quorvane-2026-12-02.log"), "x\r\n").ok());
    EXPECT_EQ(day_log.write("b"), std::nullopt);
    // Five files and the expired one just placed make six: the clearing ran with the first line
    // and not again.
    EXPECT_EQ(names_in(dir).size(), 6u);
    now = {2026, 12, 22, 0, 0, 0};
    // On 12-22 the oldest day kept is 12-09, so both 12-08 and the planted 12-02 go.
    EXPECT_EQ(day_log.write("c"), std::nullopt);
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"notes.txt", "quorvane-2026-12-20.log", "quorvane-2026-12-21.log",
                                                       "quorvane-2026-12-22.log", "quorvane-old.log"}));
}

TEST_F(DayLogTest, AFailureIsSaidOnceAndTheLinesAfterItAreWrittenWhenItWorksAgain) {
    make_dirs(w(dir));
    const std::string day = file("quorvane-2026-12-21.log");
    ASSERT_TRUE(platform::write_file_atomic(day, "earlier\r\n").ok());
    {
        Holder held(day, 0);  // another program holds it without sharing
        ASSERT_NE(held.h, INVALID_HANDLE_VALUE);
        // 32 is the Windows code for a sharing violation, which a handle opened without sharing
        // causes for others.
        EXPECT_EQ(day_log.write("x"), "无法写入日志文件 " + day + "：" + platform::error_text(32));
        // No message does not mean the line was written: this one is lost as well, but the failure
        // is already known.
        EXPECT_EQ(day_log.write("y"), std::nullopt) << "said once";
    }
    EXPECT_EQ(day_log.write("z"), std::nullopt);
    EXPECT_EQ(day_log.write("zz"), std::nullopt);
    // The lines x and y are not made up for later, and the text from before the failure is
    // untouched.
    EXPECT_EQ(bytes_of(day), "earlier\r\n23:59:58 z\r\n23:59:58 zz\r\n");
    const std::string next = file("quorvane-2026-12-22.log");
    ASSERT_TRUE(platform::write_file_atomic(next, "").ok());
    // The successful writes in between ended the first failure, so this one counts as new.
    Holder held(next, 0);
    now = {2026, 12, 22, 0, 0, 0};
    EXPECT_EQ(day_log.write("w"), "无法写入日志文件 " + next + "：" + platform::error_text(32))
        << "a new failure after it worked again is said again";
}

TEST_F(DayLogTest, TheUserMayReadTheFileWhileTheToolWritesIt) {
    ASSERT_EQ(day_log.write("a"), std::nullopt);
    const std::string day = file("quorvane-2026-12-21.log");
    // A reader that lets others write, as an editor or a copy would open it.
    Holder reader(day, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_NE(reader.h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(day_log.write("b"), std::nullopt);
    EXPECT_EQ(bytes_of(day), "23:59:58 a\r\n23:59:58 b\r\n");
}

TEST(DayLogFolder, AFileWhereTheFolderShouldBeIsSaidOnce) {
    TempDir app;
    // A file has the name the folder needs, so the folder cannot be made.
    ASSERT_TRUE(platform::write_file_atomic(app / "logs", "not a folder").ok());
    core::DayLog day_log{app / "logs", [] { return LocalTime{2026, 12, 21, 8, 0, 0}; }};
    const auto said = day_log.write("a");
    ASSERT_TRUE(said);
    // Compares the beginning alone, as the reason after the colon is the system's text. The
    // division binds tighter than the plus, so the path is joined first.
    EXPECT_EQ(said->rfind("无法写入日志文件 " + app / "logs\\quorvane-2026-12-21.log" + "：", 0), 0u) << *said;
    EXPECT_EQ(day_log.write("b"), std::nullopt);
}

}  // namespace
