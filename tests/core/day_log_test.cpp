/*
 * Checks the parts of the day log that touch no disk: the file name for a day, the text written
 * for a message, and the choice of old files to delete. Each function gets its date or time as an
 * argument, so the results do not depend on the real clock.
 */
#include "core/day_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::LocalTime;
using Names = std::vector<std::string>;

TEST(DayLog, NamesTheFileByTheDay) {
    struct Case {
        LocalTime t;
        const char* name;
    } cases[] = {
        {{2026, 12, 21, 15, 30, 5}, "quorvane-2026-12-21.log"},
        {{2027, 1, 2, 0, 0, 0}, "quorvane-2027-01-02.log"},
    };
    for (const auto& c : cases) EXPECT_EQ(core::day_log_name(c.t), c.name);
    EXPECT_EQ(core::day_log_dir(core::make_paths("D:\\Q")), "D:\\Q\\utils\\logs");
}

// Each line inside a message gets its own time, and LF and CR LF both count as one break. An empty
// message still makes a line, with the blank after the time.
TEST(DayLog, PutsTheTimeBeforeEachLineAndEndsItWithCrLf) {
    struct Case {
        const char* what;
        const char* text;
        const char* written;
    } cases[] = {
        {"one line", "服务器进程已启动 (PID: 42)", "09:05:07 服务器进程已启动 (PID: 42)\r\n"},
        {"an empty line", "", "09:05:07 \r\n"},
        {"a text of two lines", "未找到服务器程序：D:\\x.exe\n请先点击“下载/更新”下载服务器。",
         "09:05:07 未找到服务器程序：D:\\x.exe\r\n09:05:07 请先点击“下载/更新”下载服务器。\r\n"},
        {"CR LF inside stays one break", "a\r\nb", "09:05:07 a\r\n09:05:07 b\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(core::day_log_text({2026, 12, 21, 9, 5, 7}, c.text), c.written) << c.what;
}

TEST(DayLog, KeepsTheLastFourteenDays) {
    const Names names{"quorvane-2026-12-21.log", "quorvane-2026-12-08.log", "quorvane-2026-12-07.log",
                      "quorvane-2026-11-30.log", "quorvane-2025-12-21.log", "QUORVANE-2026-12-01.LOG",
                      "quorvane-2026-12-1.log",  "quorvane-2026-13-01.log", "quorvane-notes.log",
                      "server.log",              "quorvane-2026-12-07.log.bak"};
    // Today is the first of the fourteen days, so 12-08 is the last one kept. Names match whatever
    // their case and come back as spelt. A one-digit day, month 13 or a further ending means the
    // file is not ours and stays.
    EXPECT_EQ(core::expired_day_logs(names, {2026, 12, 21, 23, 59, 59}),
              (Names{"quorvane-2026-12-07.log", "quorvane-2026-11-30.log", "quorvane-2025-12-21.log",
                     "QUORVANE-2026-12-01.LOG"}));
    // The limit is counted in calendar days: thirteen days before 2027-01-05 is 2026-12-23, and
    // before 2028-03-13 it is the leap day.
    struct Case {
        const char* what;
        LocalTime today;
        const char* file;
        bool expired;
    } cases[] = {
        {"thirteen days back is kept", {2026, 12, 21}, "quorvane-2026-12-08.log", false},
        {"fourteen days back goes", {2026, 12, 21}, "quorvane-2026-12-07.log", true},
        {"across the new year", {2027, 1, 5}, "quorvane-2026-12-23.log", false},
        {"across the new year, expired", {2027, 1, 5}, "quorvane-2026-12-22.log", true},
        {"across a leap day", {2028, 3, 13}, "quorvane-2028-02-29.log", false},
        {"across a leap day, expired", {2028, 3, 13}, "quorvane-2028-02-28.log", true},
        {"a day after today (a clock set back) stays", {2026, 12, 21}, "quorvane-2026-12-25.log", false},
    };
    // With one name passed in, the size of the result is the answer.
    for (const auto& c : cases)
        EXPECT_EQ(core::expired_day_logs({c.file}, c.today).size(), c.expired ? 1u : 0u) << c.what;
}

}  // namespace
