/*
 * Asks for the image path of this process and of an id that doesn't exist; the second must give an
 * error with both a code and a text.
 */
#include "platform/process_image.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "platform/process.h"

namespace {

TEST(ProcessImage, IsTheFullPathOfTheRunningProgramAndAnErrorForNoProcess) {
    const auto self = platform::process_image_path(GetCurrentProcessId());
    ASSERT_TRUE(self.ok()) << self.error().text;
    // Compared as files, since one file can have several spellings.
    EXPECT_TRUE(platform::same_file(self.value(), platform::executable_path())) << self.value();
    // Far above any id the system gives out.
    const auto none = platform::process_image_path(0xFFFFFFF1ul);
    ASSERT_TRUE(none.failed());
    EXPECT_NE(none.error().code, 0u);
    EXPECT_FALSE(none.error().text.empty());
}

}  // namespace
