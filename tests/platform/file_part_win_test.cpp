/*
 * Reads pieces of a log while another handle still writes it, and checks how a replaced log is
 * recognised. A read names an offset and a limit, and gives back the bytes, the size of the whole
 * file and the file's identity. A reader can go on from its last offset as long as the identity is
 * the same.
 */
#include "platform/file_part.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "../helpers/test_support.h"

namespace {

using namespace quorvane_test;

// The assertion leaves this helper but not the calling test, which goes on and fails at its next
// comparison.
void append(HANDLE h, const std::string& bytes) {
    DWORD wrote = 0;
    ASSERT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr));
}

// As the server's engine holds its log: writing, sharing reading only.
TEST(FilePartWin, ReadsWhatAWriterThatSharesOnlyReadingHasWritten) {
    TempDir dir;
    const std::string path = dir / "ShooterGame.log";
    // The writer lets others read but not write. A reader must in turn allow writing in its own
    // share mode, or Windows refuses the open because the writer is already there.
    HANDLE writer = CreateFileW(w(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    append(writer, "first line\r\n");
    auto part = platform::read_file_part(path, 0, 1000);
    ASSERT_TRUE(part.ok()) << part.error().text;
    EXPECT_EQ(part.value().bytes, "first line\r\n");
    // The size is that of the whole file, 10 characters and the line break. It becomes the offset
    // of the next read, which finds the 8 new bytes and a size of 20.
    EXPECT_EQ(part.value().size, 12u);
    append(writer, "second\r\n");
    part = platform::read_file_part(path, 12, 1000);
    ASSERT_TRUE(part.ok());
    EXPECT_EQ(part.value().bytes, "second\r\n");
    EXPECT_EQ(part.value().size, 20u);
    part = platform::read_file_part(path, 12, 3);
    ASSERT_TRUE(part.ok());
    EXPECT_EQ(part.value().bytes, "sec") << "no more than asked for";
    // An offset right at the end is a success with no bytes, so a reader that has caught up needs
    // no special case.
    part = platform::read_file_part(path, 20, 1000);
    ASSERT_TRUE(part.ok());
    EXPECT_EQ(part.value().bytes, "");
    CloseHandle(writer);
}

TEST(FilePartWin, TheIdentityStaysThroughARenameAndChangesWithANewFile) {
    TempDir dir;
    const std::string path = dir / "ShooterGame.log";
    const std::string aside = dir / "ShooterGame-backup.log";
    // A limit of 0 still opens the file, so a missing one is an error. The same limit serves below
    // to ask for the identity alone.
    ASSERT_TRUE(platform::read_file_part(path, 0, 0).failed());
    EXPECT_EQ(platform::read_file_part(path, 0, 0).error().code, static_cast<unsigned long>(ERROR_FILE_NOT_FOUND));
    HANDLE first = CreateFileW(w(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    append(first, "old run\r\n");
    CloseHandle(first);
    const auto before = platform::read_file_part(path, 0, 0);
    ASSERT_TRUE(before.ok());
    EXPECT_TRUE(before.value().identity.known());
    // The old file lives on under the other name, so its identity cannot be handed to the new file
    // created below.
    ASSERT_TRUE(MoveFileExW(w(path).c_str(), w(aside).c_str(), 0));
    const auto moved = platform::read_file_part(aside, 0, 0);
    ASSERT_TRUE(moved.ok());
    EXPECT_EQ(moved.value().identity, before.value().identity);
    HANDLE next = CreateFileW(w(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(next, INVALID_HANDLE_VALUE);
    // The new content is longer than the old 9 bytes. By its size alone the file would seem to
    // have grown, and just the identity shows that it was replaced.
    append(next, "a new run, longer than the old one\r\n");
    const auto renewed = platform::read_file_part(path, 0, 0);
    ASSERT_TRUE(renewed.ok());
    EXPECT_NE(renewed.value().identity, before.value().identity);
    CloseHandle(next);
}

}  // namespace
