/*
 * Checks the short name an error derives from its system code, including codes that share one,
 * such as 80 and 183.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

namespace {

TEST(FileErrorKind, ShortNamesForTheCommonCodesAndOSErrorForTheRest) {
    struct Case {
        unsigned long code;
        const char* kind;
    };
    const Case cases[] = {
        {2, "FileNotFound"}, {3, "PathNotFound"},   {5, "AccessDenied"},  {32, "SharingViolation"},
        {33, "LockViolation"}, {80, "AlreadyExists"}, {183, "AlreadyExists"}, {112, "DiskFull"},
        {39, "DiskFull"},     {123, "InvalidName"},  {206, "PathTooLong"},   {336, "IsADirectory"}, {0, "OSError"},
        {1, "OSError"},       {0xE0000001, "OSError"}, {10061, "ConnectionRefused"}, {10060, "TimedOut"},
        {10053, "ConnectionClosed"}, {10054, "ConnectionClosed"}, {10101, "ConnectionClosed"},
    };
    for (const auto& c : cases) {
        // Nothing but the code is set, so the name cannot depend on the text or the flags. Code 0
        // and unlisted codes fall back to OSError.
        platform::Error e;
        e.code = c.code;
        EXPECT_EQ(e.kind(), c.kind) << c.code;
    }
}

}  // namespace
