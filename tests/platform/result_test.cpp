#include "platform/result.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace {

using platform::Error;
using platform::Result;

// Code written against the old "a value means failure" errors tested them as
// booleans; that must not compile against the result with its meaning
// turned round.
static_assert(!std::is_constructible_v<bool, Result<void>>);
static_assert(!std::is_constructible_v<bool, Result<std::string>>);

TEST(Result, AValueOrAnError) {
    const Result<std::string> value = std::string("bytes");
    EXPECT_TRUE(value.ok());
    EXPECT_FALSE(value.failed());
    EXPECT_EQ(value.value(), "bytes");
    EXPECT_TRUE(value == std::string("bytes"));
    EXPECT_FALSE(value == std::string("other"));

    const Result<std::string> error = Error{32, "held", true};
    EXPECT_TRUE(error.failed());
    EXPECT_EQ(error.error().code, 32u);
    EXPECT_TRUE(error.error().refused);
    EXPECT_TRUE(error.error().held());
    EXPECT_FALSE(error == std::string("held")) << "a failure equals no value";
    EXPECT_EQ(value.value_or("none"), "bytes");
    EXPECT_EQ(error.value_or("none"), "none");

    const Result<void> done;
    EXPECT_TRUE(done.ok());
    const Result<void> denied = Error{5, "denied", true};
    EXPECT_TRUE(denied.failed());
    EXPECT_FALSE(denied.error().held()) << "access denied is a refusal, not a hold";
}

}  // namespace
