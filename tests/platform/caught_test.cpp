// The one log line a caught exception leaves.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/caught.h"

namespace {

// Covers an exception with a message and a thrown int, which has none and is logged as 未知错误. The
// blank before 时出错 depends on the description: "重新读取 Game.ini" ends in a Latin letter and gets
// one, "保存配置" does not.
TEST(Caught, TheLineSaysWhatWasBeingDoneAndWhatTheExceptionSaid) {
    struct Case {
        const char* doing;
        std::function<void()> thrower;
        std::string line;
    };
    const Case cases[] = {
        {"保存配置", [] { throw std::runtime_error("磁盘已满"); }, "保存配置时出错：磁盘已满"},
        {"重新读取 Game.ini", [] { throw std::logic_error("x"); }, "重新读取 Game.ini 时出错：x"},
        {"恢复备份", [] { throw 3; }, "恢复备份时出错：未知错误"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines;
        // The sink holds a reference to this round's lines, so the old sink must be back before
        // lines goes out of scope.
        auto old = platform::set_caught_sink([&](std::string_view l) { lines.emplace_back(l); });
        try {
            c.thrower();
        } catch (...) {
            // No exception is passed in, so the call has to stand inside the handler, where the
            // current exception can still be examined.
            platform::log_caught(c.doing);
            EXPECT_EQ(platform::caught_error().code, 0u);
        }
        platform::set_caught_sink(old);
        EXPECT_EQ(lines, std::vector<std::string>{c.line}) << c.doing;
    }
}

TEST(Caught, WithoutASinkNothingEscapes) {
    auto old = platform::set_caught_sink({});
    try {
        throw std::runtime_error("x");
    } catch (...) {
        platform::log_caught("测试");
    }
    // An empty sink was the first half; here the sink itself throws while an exception is already
    // being handled.
    platform::set_caught_sink([](std::string_view) { throw std::runtime_error("the sink fails too"); });
    try {
        throw std::runtime_error("x");
    } catch (...) {
        platform::log_caught("测试");
    }
    platform::set_caught_sink(old);
    // Getting this far is the check: an exception leaving log_caught would have ended the test as
    // a failure.
    SUCCEED();
}

}  // namespace
