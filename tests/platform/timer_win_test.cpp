// The timer queue on a test's clock: due times kept, nothing fires until the
// clock moves, and each timer fires at its own time.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/timer.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {

TEST(ManualClock, TimersFireOnlyWhenItsTimeReachesThemInTheOrderOfTheirDueTimes) {
    ManualClock clock;
    std::vector<std::string> ran;
    after(2000, [&] { ran.push_back("2000"); });
    // The inner timer counts from 500, when its callback runs, and so falls due at 1500.
    after(500, [&] {
        ran.push_back("500");
        after(1000, [&] { ran.push_back("1500, queued at 500"); });
    });
    after(2000, [&] { ran.push_back("2000 second"); });
    EXPECT_EQ(next_timer_due(), 500ms);

    pump_for(100ms);
    EXPECT_TRUE(ran.empty()) << "real time does not move the clock";
    clock.advance(499ms);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(next_timer_due(), 1ms);
    clock.advance(1ms);
    EXPECT_EQ(ran, std::vector<std::string>{"500"});
    // The clock goes from 500 to 2000 in one step. The timer due at 1500 still runs before the two
    // due at 2000, and those two keep the order they were queued in.
    clock.advance(1500ms);
    EXPECT_EQ(ran, (std::vector<std::string>{"500", "1500, queued at 500", "2000", "2000 second"}));
    EXPECT_EQ(next_timer_due(), std::nullopt);
    clock.advance(10s);
    EXPECT_EQ(ran.size(), 4u) << "each runs once";
}

// Each new wait has to count from the due time of the poll that queued it, not from the end of the
// advance. 20 s then gives polls at 2000, 4000 and so on to 20000, ten in all, and the eleventh
// comes at 22000.
TEST(ManualClock, APollThatQueuesItselfFiresOncePerPeriod) {
    ManualClock clock;
    int polls = 0;
    std::function<void()> poll = [&] {
        ++polls;
        if (polls < 100) after(2000, poll);
    };
    after(2000, poll);
    clock.advance(20s);
    EXPECT_EQ(polls, 10);
    clock.advance(1999ms);
    EXPECT_EQ(polls, 10);
    clock.advance(1ms);
    EXPECT_EQ(polls, 11);
    // 200 s has room for a hundred more polls, but the callback stops queuing itself at 100.
    clock.advance(200s);
    EXPECT_EQ(polls, 100);
}

TEST(ManualClock, AfterItTheQueueRunsOnTheSystemsTimeAgain) {
    std::vector<std::string> ran;
    {
        ManualClock clock;
        // This timer is still waiting when the clock is destroyed, and must then fire on real time
        // along with the one queued afterwards.
        after(30, [&] { ran.push_back("queued under the clock"); });
    }
    after(10, [&] { ran.push_back("queued after"); });
    EXPECT_TRUE(pump_until([&] { return ran.size() == 2; }, 3000ms));
}

// A callback that runs a nested message loop, as a dialog does: the timers
// that fall due meanwhile still fire inside it.
TEST(Timers, FireInsideTheNestedLoopOfAnotherTimersCallback) {
    std::vector<std::string> ran;
    bool inner_ran_inside = false;
    // The inner wait can succeed only if the other two timers fire while this callback is still
    // running. The outer limit is longer, so the inner one can run out first and leave the flag
    // false.
    after(0, [&] {
        ran.push_back("shows a dialog");
        inner_ran_inside = pump_until([&] { return ran.size() == 3; }, 3000ms);
    });
    after(0, [&] { ran.push_back("due with it"); });
    after(50, [&] { ran.push_back("due later"); });
    EXPECT_TRUE(pump_until([&] { return ran.size() == 3; }, 5000ms));
    EXPECT_TRUE(inner_ran_inside);
    EXPECT_EQ(ran, (std::vector<std::string>{"shows a dialog", "due with it", "due later"}));
}

TEST(ManualClock, TimersFireInsideTheNestedLoopOfAnotherTimersCallback) {
    ManualClock clock;
    std::vector<std::string> ran;
    after(1000, [&] {
        ran.push_back("shows a dialog at 1000");
        // The nested advance goes from 1000 to 3500, so the timers at 2000 and 3000 must run
        // before it returns and "dialog closed" is added.
        clock.advance(2500ms);
        ran.push_back("dialog closed");
    });
    after(2000, [&] { ran.push_back("2000"); });
    after(3000, [&] { ran.push_back("3000"); });
    clock.advance(1000ms);
    EXPECT_EQ(ran, (std::vector<std::string>{"shows a dialog at 1000", "2000", "3000", "dialog closed"}));
}

}  // namespace
