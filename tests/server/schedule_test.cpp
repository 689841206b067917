/*
 * Tests the restart and update planner against a simulated clock, so hours of schedule run without
 * waiting. The first two tests call its time and warning helpers directly; the rest use a fixture
 * whose hooks stand in for the server, the backup and the updater. configure makes the scheduler
 * queue timers through the after hook, advance runs them at their times, and the steps and log
 * lists record the order in which work was asked for. Tests that start at another time set now
 * before calling configure, as the plan is made from it.
 */
#include "server/schedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono;
using server::ActionKind;
using server::WallClock;

WallClock at(int y, int mo, int d, int h, int mi, int s = 0) { return server::wall_clock({y, mo, d, h, mi, s}); }

// Planned a second ahead, only the last warning is still to come.
const std::string WARN_1 = "broadcast Server restarts in 1 min / 服务器将在 1 分钟后重启";

TEST(ScheduleTime, WallClockTextAndTheNextDailyTime) {
    EXPECT_EQ(server::wall_clock_text(at(2026, 12, 21, 4, 5, 59)), "2026-12-21 04:05");
    const auto back = server::local_time_of(at(2028, 2, 29, 23, 59, 58));
    EXPECT_EQ(back.year, 2028);
    EXPECT_EQ(back.month, 2);
    EXPECT_EQ(back.day, 29);
    EXPECT_EQ(back.second, 58);

    struct Case {
        const char* what;
        WallClock now;
        int minutes;
        WallClock next;
    };
    // Daily times are minutes after midnight, so 4 * 60 + 30 is 04:30. The next one must lie
    // strictly after now: at 04:30:00 exactly the answer is tomorrow, which keeps a run that just
    // fired from being planned again for the same moment.
    const std::vector<Case> cases{
        {"later today", at(2026, 12, 21, 3, 0), 4 * 60 + 30, at(2026, 12, 21, 4, 30)},
        {"passed today: tomorrow", at(2026, 12, 21, 5, 0), 4 * 60 + 30, at(2026, 12, 22, 4, 30)},
        {"exactly now: tomorrow", at(2026, 12, 21, 4, 30), 4 * 60 + 30, at(2026, 12, 22, 4, 30)},
        {"midnight across the year", at(2026, 12, 31, 23, 59, 59), 0, at(2027, 1, 1, 0, 0)},
        {"end of February in a leap year", at(2028, 2, 28, 23, 0), 60, at(2028, 2, 29, 1, 0)},
    };
    for (const auto& c : cases) EXPECT_EQ(server::next_daily(c.now, c.minutes), c.next) << c.what;
}

TEST(ScheduleWarnings, TextsAndWhichIsDue) {
    EXPECT_EQ(server::warning_text(ActionKind::restart, 15), "Server restarts in 15 min / 服务器将在 15 分钟后重启");
    EXPECT_EQ(server::warning_text(ActionKind::update_restart, 1),
              "Server updates and restarts in 1 min / 服务器将在 1 分钟后更新并重启");

    const WallClock t = at(2026, 12, 21, 4, 0);
    struct Case {
        const char* what;
        WallClock now;
        int given;
        std::optional<int> due;
    };
    // given is the mark of the last warning sent, 0 for none, and the marks count down 15, 5, 1.
    // With several marks passed the latest one is due: 50 seconds before, it is 1, and 15 and 5
    // are skipped. Eight minutes before, 15 is the latest passed, so it is due although less time
    // remains.
    const std::vector<Case> cases{
        {"too early", t - minutes{16}, 0, std::nullopt},
        {"15 minutes before", t - minutes{15}, 0, 15},
        {"15 already given", t - minutes{10}, 15, std::nullopt},
        {"5 minutes before", t - minutes{5}, 15, 5},
        {"late start skips to the latest due", t - seconds{50}, 0, 1},
        {"1 already given", t - seconds{30}, 1, std::nullopt},
        {"at the time no warning", t, 0, std::nullopt},
        {"set 8 minutes before: the first warning at once", t - minutes{8}, 0, 15},
    };
    for (const auto& c : cases) EXPECT_EQ(server::due_warning(c.now, t, c.given), c.due) << c.what;

    // What a warning says is the time that remains, not the warning's mark.
    struct Left {
        const char* what;
        WallClock now;
        int minutes;
    };
    // A started minute counts in full: 7 minutes 40 seconds give 8, and 50 seconds give 1, so 0
    // means that no time is left.
    const std::vector<Left> left{
        {"15 minutes before", t - minutes{15}, 15},
        {"8 minutes before", t - minutes{8}, 8},
        {"7 minutes 40 seconds before: the started minute counts", t - minutes{7} - seconds{40}, 8},
        {"50 seconds before", t - seconds{50}, 1},
        {"at the time", t, 0},
    };
    for (const auto& c : left) EXPECT_EQ(server::minutes_left(c.now, t), c.minutes) << c.what;
}

// A clock and a timer queue the test moves by hand; every step of the
// maintenance is recorded and completes when the test says so (or at once).
class SchedulerRun : public ::testing::Test {
protected:
    // The hooks capture this and read the fields when called, so a test can change running,
    // update_out or backup_ok after the scheduler exists. configure is left to each test because
    // it plans from the current now.
    SchedulerRun() {
        server::SchedulerHooks h;
        h.now = [this] { return now; };
        // Delays are rounded up to whole seconds, 1500 ms to 2 s, so that a timer does not run
        // early. The sequence number makes timers for the same second run in the order they were
        // queued.
        h.after = [this](unsigned ms, std::function<void()> fn) {
            timers.emplace(std::make_pair(now + ceil<seconds>(milliseconds{ms}), seq++), std::move(fn));
        };
        h.log = [this](const std::string& l) { log.push_back(l); };
        h.show_next = [this](const std::string& t) { shown = t; };
        h.running = [this] { return running; };
        h.broadcast = [this](const std::string& t) { steps.push_back("broadcast " + t); };
        h.check_update = [this](std::function<void(std::optional<bool>)> done) {
            steps.push_back("check");
            done(update_out);
        };
        // after_end is called even when the stop failed; running is what tells the scheduler the
        // outcome, so it must be set first.
        h.stop_safely = [this](std::function<void()> after_end) {
            steps.push_back("stop");
            if (!stop_fails) running = false;
            after_end();
        };
        h.back_up = [this](std::function<void(bool)> done) {
            steps.push_back("backup");
            done(backup_ok);
        };
        h.update = [this](std::function<void(bool)> done) {
            steps.push_back("update");
            done(true);
        };
        h.start = [this] {
            steps.push_back("start");
            running = true;
        };
        scheduler = std::make_unique<server::Scheduler>(std::move(h));
    }

    // Hooks whose stop hands its end back only when the test says so; the
    // backup and the start are noted in steps, nothing else is.
    server::SchedulerHooks held_stop_hooks(std::function<void()>& pending_end, std::function<bool()> running) {
        server::SchedulerHooks h;
        h.now = [this] { return now; };
        h.after = [this](unsigned ms, std::function<void()> fn) {
            timers.emplace(std::make_pair(now + ceil<seconds>(milliseconds{ms}), seq++), std::move(fn));
        };
        h.log = [this](const std::string& l) { log.push_back(l); };
        h.running = std::move(running);
        h.broadcast = [](const std::string&) {};
        // The callback is stored through a reference, so pending_end must outlive the hooks; both
        // tests declare it before the scheduler.
        h.stop_safely = [&pending_end](std::function<void()> after_end) { pending_end = std::move(after_end); };
        h.back_up = [this](std::function<void(bool)> done) {
            steps.push_back("backup");
            done(true);
        };
        h.start = [this] { steps.push_back("start"); };
        return h;
    }

    // Moves the clock on, running each timer at its time.
    void advance(seconds by) {
        // The end is fixed before any timer runs, since now moves along during the loop. Timers
        // queued by a timer are run in the same call if they fall before the end or on it.
        const WallClock end = now + by;
        while (!timers.empty() && timers.begin()->first.first <= end) {
            auto it = timers.begin();
            // A test may set now past queued timers; max keeps the clock from going back to them.
            now = std::max(now, it->first.first);
            // The function is moved out and its entry erased before the call, so the queue no
            // longer holds it when fn adds timers of its own.
            auto fn = std::move(it->second);
            timers.erase(it);
            fn();
        }
        now = end;
    }

    WallClock now = at(2026, 12, 21, 3, 59);
    std::multimap<std::pair<WallClock, int>, std::function<void()>> timers;
    int seq = 0;
    bool running = true;
    bool stop_fails = false;  // the server still runs once the stop has ended
    // True for a new build, false for none, empty for a check that failed.
    std::optional<bool> update_out = false;
    bool backup_ok = true;
    std::vector<std::string> log;
    std::vector<std::string> steps;
    std::string shown;
    // Declared last, so it is destroyed before the fields its hooks use.
    std::unique_ptr<server::Scheduler> scheduler;
};

TEST_F(SchedulerRun, RestartSetOneMinuteAheadWarnsStopsBacksUpAndStarts) {
    scheduler->configure({.daily_restart = 4 * 60, .auto_update = false});
    EXPECT_EQ(shown, "下次计划：2026-12-21 04:00 重启服务器");
    EXPECT_EQ(log.front(), "下次计划任务：2026-12-21 04:00 重启服务器");
    advance(minutes{2});
    EXPECT_EQ(steps, (std::vector<std::string>{"broadcast Server restarts in 1 min / 服务器将在 1 分钟后重启", "stop", "backup", "start"}));
    EXPECT_EQ(shown, "下次计划：2026-12-22 04:00 重启服务器") << "the next day's is shown after the run";
    const std::vector<std::string> expected_log{
        "下次计划任务：2026-12-21 04:00 重启服务器",
        "向玩家广播：Server restarts in 1 min / 服务器将在 1 分钟后重启",
        "开始计划重启",
        "正在停止服务器...",
        "正在备份存档...",
        "正在启动服务器...",
        "计划任务完成",
        "下次计划任务：2026-12-22 04:00 重启服务器",
    };
    EXPECT_EQ(log, expected_log);
}

TEST_F(SchedulerRun, AStopThatFailedCancelsTheRunAndTouchesNothing) {
    stop_fails = true;
    // A build is on offer, so a missing update step comes from the failed stop and not from a lack
    // of anything to install.
    update_out = true;
    scheduler->configure({.daily_restart = 4 * 60, .auto_update = true});
    advance(minutes{2});
    EXPECT_EQ(steps, (std::vector<std::string>{"broadcast Server restarts in 1 min / 服务器将在 1 分钟后重启", "stop"}))
        << "no backup of a world in use, no update over its files, no second server";
    EXPECT_NE(std::find(log.begin(), log.end(), "服务器未能停止，本次计划任务取消"), log.end());
    EXPECT_EQ(shown, "下次计划：2026-12-22 04:00 重启服务器") << "the next day's run is planned as usual";
}

TEST_F(SchedulerRun, AllThreeWarningsComeAtTheirMinutes) {
    now = at(2026, 12, 21, 3, 30);
    scheduler->configure({.daily_restart = 4 * 60});
    std::vector<std::pair<std::string, std::string>> seen;  // time, step
    // Ten-second steps over 35 minutes end at 04:05. Steps are stamped with the clock after each
    // advance and cut to the minute, so the expected times are exact to the minute, not to the
    // second.
    for (int i = 0; i < 35 * 60; i += 10) {
        const std::size_t before = steps.size();
        advance(seconds{10});
        for (std::size_t k = before; k < steps.size(); ++k) seen.emplace_back(server::wall_clock_text(now), steps[k]);
    }
    const std::vector<std::pair<std::string, std::string>> expected{
        {"2026-12-21 03:45", "broadcast Server restarts in 15 min / 服务器将在 15 分钟后重启"},
        {"2026-12-21 03:55", "broadcast Server restarts in 5 min / 服务器将在 5 分钟后重启"},
        {"2026-12-21 03:59", "broadcast Server restarts in 1 min / 服务器将在 1 分钟后重启"},
        {"2026-12-21 04:00", "stop"},
        {"2026-12-21 04:00", "backup"},
        {"2026-12-21 04:00", "start"},
    };
    EXPECT_EQ(seen, expected);
}

TEST_F(SchedulerRun, ARestartSetEightMinutesAheadWarnsWithTheTimeThatRemains) {
    now = at(2026, 12, 21, 3, 52);
    // The 15-minute mark has passed at 03:52, so the first warning goes out at once, but names the
    // 8 minutes left. The 5 and 1 minute marks follow as usual.
    scheduler->configure({.daily_restart = 4 * 60});
    advance(minutes{9});
    ASSERT_GE(steps.size(), 3u);
    EXPECT_EQ(steps[0], "broadcast Server restarts in 8 min / 服务器将在 8 分钟后重启");
    EXPECT_EQ(steps[1], "broadcast Server restarts in 5 min / 服务器将在 5 分钟后重启");
    EXPECT_EQ(steps[2], "broadcast Server restarts in 1 min / 服务器将在 1 分钟后重启");
    EXPECT_NE(std::find(log.begin(), log.end(), "向玩家广播：Server restarts in 8 min / 服务器将在 8 分钟后重启"),
              log.end());
}

TEST_F(SchedulerRun, ADestroyedSchedulerLeavesItsTimersAndItsRunUnderWayHarmless) {
    std::function<void()> pending_end;
    server::SchedulerHooks h = held_stop_hooks(pending_end, [] { return true; });
    auto owned = std::make_unique<server::Scheduler>(std::move(h));
    now = at(2026, 12, 21, 3, 59, 59);
    owned->configure({.daily_restart = 4 * 60});
    advance(seconds{2});
    ASSERT_TRUE(pending_end) << "the stop is under way";
    ASSERT_FALSE(timers.empty());
    owned.reset();
    // What it left behind runs into nothing (AddressSanitizer would see a
    // use of the freed scheduler).
    pending_end();
    advance(hours{48});
    // No backup and no start: the end of the stop must not carry on the run of a destroyed
    // scheduler, unlike a retired one, which finishes it.
    EXPECT_TRUE(steps.empty());
}

TEST_F(SchedulerRun, DailyRestartWithAutoUpdateUpdatesOnlyWhenTheCheckFindsABuild) {
    struct Case {
        const char* what;
        std::optional<bool> found;
        std::vector<std::string> steps;
    };
    // The check comes after the stop and the backup, and a failed check counts as nothing to
    // install: the server starts again either way.
    const std::vector<Case> cases{
        {"new build", true, {WARN_1, "stop", "backup", "check", "update", "start"}},
        {"up to date", false, {WARN_1, "stop", "backup", "check", "start"}},
        {"check failed", std::nullopt, {WARN_1, "stop", "backup", "check", "start"}},
    };
    int day = 21;
    for (const auto& c : cases) {
        steps.clear();
        update_out = c.found;
        now = at(2026, 12, day++, 3, 59, 59);
        scheduler->configure({.daily_restart = 4 * 60, .auto_update = true});
        advance(seconds{2});
        EXPECT_EQ(steps, c.steps) << c.what;
    }
}

TEST_F(SchedulerRun, AFailedBackupSkipsTheUpdateButStartsAgain) {
    backup_ok = false;
    update_out = true;
    now = at(2026, 12, 21, 3, 59, 59);
    scheduler->configure({.daily_restart = 4 * 60, .auto_update = true});
    advance(seconds{2});
    // Neither check nor update follows a failed backup, so no update is installed without a saved
    // copy; the server still comes back.
    EXPECT_EQ(steps, (std::vector<std::string>{WARN_1, "stop", "backup", "start"}));
    EXPECT_NE(std::find(log.begin(), log.end(), "存档备份失败，本次不更新"), log.end());
}

TEST_F(SchedulerRun, PeriodicCheckFindsABuildThenWarnsAndUpdates) {
    update_out = false;
    scheduler->configure({.auto_update = true});
    EXPECT_EQ(shown, "下次计划：无");
    advance(minutes{29});
    EXPECT_TRUE(steps.empty()) << "first check 30 minutes on";
    advance(minutes{1});
    EXPECT_EQ(steps, std::vector<std::string>{"check"});
    update_out = true;
    advance(minutes{30});
    EXPECT_EQ(steps, (std::vector<std::string>{"check", "check", "broadcast Server updates and restarts in 15 min / 服务器将在 15 分钟后更新并重启"}));
    // The build is found at 04:59, an hour after the start, and the run is planned 15 minutes on,
    // at 05:14. The 15-minute warning is due at that very moment.
    const std::string found_at = server::wall_clock_text(now + minutes{15});
    EXPECT_EQ(shown, "下次计划：" + found_at + " 更新并重启服务器");
    steps.clear();
    advance(minutes{16});
    // The build is known already, so this run goes from backup to update without the check a daily
    // run makes there.
    EXPECT_EQ(steps, (std::vector<std::string>{"broadcast Server updates and restarts in 5 min / 服务器将在 5 分钟后更新并重启",
                                               "broadcast Server updates and restarts in 1 min / 服务器将在 1 分钟后更新并重启", "stop", "backup",
                                               "update", "start"}))
        << "no second check while an update is planned";
    EXPECT_EQ(shown, "下次计划：无");
}

TEST_F(SchedulerRun, NoChecksWhileTheServerIsStoppedAndNoRestartOfAStoppedServer) {
    running = false;
    now = at(2026, 12, 21, 2, 0);
    scheduler->configure({.daily_restart = 4 * 60, .auto_update = true});
    advance(hours{3});
    EXPECT_TRUE(steps.empty()) << "no check, no warnings, no restart";
    EXPECT_NE(std::find(log.begin(), log.end(), "服务器未在运行，跳过计划重启"), log.end());
    EXPECT_EQ(shown, "下次计划：2026-12-22 04:00 重启服务器");
}

TEST_F(SchedulerRun, NewSettingsReplanAndOldTimersStayQuiet) {
    now = at(2026, 12, 21, 2, 0);
    scheduler->configure({.daily_restart = 4 * 60});
    scheduler->configure({.daily_restart = 5 * 60});
    EXPECT_EQ(shown, "下次计划：2026-12-21 05:00 重启服务器");
    advance(minutes{10});
    EXPECT_TRUE(steps.empty()) << "04:00 was taken back";
    scheduler->configure({});
    EXPECT_EQ(log.back(), "已取消计划任务");
    // Carries the clock from 02:10 to 04:10, across the first withdrawn time; 05:00 is not
    // reached.
    advance(hours{2});
    EXPECT_TRUE(steps.empty());
    EXPECT_LE(timers.size(), 1u) << "one chain of timers, not one per change";
}

TEST_F(SchedulerRun, ARetiredSchedulerStaysQuietEvenWhenItsRunEndsLater) {
    std::function<void()> pending_end;
    bool up = true;
    server::SchedulerHooks h = held_stop_hooks(pending_end, [&up] { return up; });
    server::Scheduler s(std::move(h));
    now = at(2026, 12, 21, 3, 59, 59);
    s.configure({.daily_restart = 4 * 60});
    advance(seconds{2});
    ASSERT_TRUE(pending_end) << "the stop is under way";
    // Retiring ends the planning, not the run already under way: the server has been told to stop
    // and would stay down without the start that follows.
    s.retire();
    // The run looks at the server once the stop ends; left true, this would read as a failed stop
    // and cancel it.
    up = false;
    pending_end();  // the old run still completes what it started
    EXPECT_EQ(steps, (std::vector<std::string>{"backup", "start"}));
    const std::size_t lines = log.size();
    advance(hours{48});
    EXPECT_EQ(log.size(), lines) << "and plans nothing more";
    EXPECT_EQ(steps.size(), 2u);
}

}  // namespace
