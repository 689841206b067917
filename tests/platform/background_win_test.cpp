// Work off the interface thread: what the work gave, its exception included,
// reaches done on the interface thread.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/background.h"
#include "platform/timer.h"

using namespace std::chrono_literals;

namespace {

// Filled in by done; a field that done does not set keeps its default, so a failure leaves value
// at 0.
struct Outcome {
    bool ran = false;
    bool ok = false;
    int value = 0;
    std::string text;
    unsigned long code = 0;
    DWORD thread = 0;
};

// Starts the work, then pumps this thread's messages until done has run. done writes into the
// local o by reference, so the wait has to come before the return.
Outcome run(std::function<platform::Result<int>()> work) {
    Outcome o;
    platform::run_in_background<int>(std::move(work), [&o](platform::Result<int> r) {
        // No lock is needed: done and the pump's check share this thread, so the check sees ran
        // only once done has returned.
        o.ran = true;
        o.thread = GetCurrentThreadId();
        o.ok = r.ok();
        if (r.ok()) o.value = r.value();
        else {
            o.text = r.error().text;
            o.code = r.error().code;
        }
    });
    EXPECT_TRUE(platform::pump_until([&] { return o.ran; }, 20s));
    return o;
}

TEST(Background, DoneGetsWhatTheWorkGaveOnTheInterfaceThreadAndAnExceptionAsItsError) {
    struct Case {
        const char* what;
        std::function<platform::Result<int>()> work;
        bool ok;
        int value;
        std::string text;
    };
    // A std::exception hands over its what() as the error text; a thrown 7 has none and gets the
    // fixed one.
    const Case cases[] = {
        {"a value", [] { return platform::Result<int>(42); }, true, 42, ""},
        {"an error", [] { return platform::Result<int>(platform::Error{5, "拒绝访问。", true}); }, false, 0,
         "拒绝访问。"},
        {"a std::exception", []() -> platform::Result<int> { throw std::runtime_error("磁盘已满"); }, false, 0,
         "磁盘已满"},
        {"anything else thrown", []() -> platform::Result<int> { throw 7; }, false, 0, "未知错误"},
    };
    for (const auto& c : cases) {
        DWORD worker = 0;
        // Notes the thread before calling the work, so the id is there even when the work throws.
        const Outcome o = run([&c, &worker] {
            worker = GetCurrentThreadId();
            return c.work();
        });
        ASSERT_TRUE(o.ran) << c.what;
        EXPECT_EQ(o.ok, c.ok) << c.what;
        EXPECT_EQ(o.value, c.value) << c.what;
        EXPECT_EQ(o.text, c.text) << c.what;
        EXPECT_EQ(o.thread, GetCurrentThreadId()) << c.what << ": done on the interface thread";
        EXPECT_NE(worker, GetCurrentThreadId()) << c.what << ": the work on a thread of its own";
    }
}

TEST(Background, AnExceptionInDoneIsLoggedOnceAndTheNextResultStillArrives) {
    std::vector<std::string> lines;
    auto old = platform::set_caught_sink([&](std::string_view l) { lines.emplace_back(l); });
    bool second = false;
    platform::run_in_background<int>([] { return platform::Result<int>(1); },
                                     [](platform::Result<int>) { throw std::runtime_error("boom"); });
    platform::run_in_background<int>([] { return platform::Result<int>(2); },
                                     [&](platform::Result<int> r) { second = r == 2; });
    // Waits for both signs, in whichever order the two jobs finish.
    const bool arrived = platform::pump_until([&] { return second && !lines.empty(); }, 20s);
    // Put back before the ASSERT, which may leave the test while the sink still refers to the
    // local lines.
    platform::set_caught_sink(old);
    ASSERT_TRUE(arrived);
    // Comparing the whole list also proves that the exception was logged just once.
    EXPECT_EQ(lines, std::vector<std::string>{"处理后台任务的结果时出错：boom"});
}

}  // namespace
