/*
 * Runs the file functions against real files in a temporary folder: whole reads and writes,
 * folders, copying, comparing, renaming and removing. Failures are provoked by handles that share
 * nothing, a read-only attribute, a file in the way and an injected write fault. After a failed
 * write the tests look at the old content and at the names in the folder, because a write must
 * either replace the file completely or leave no trace. Errors are judged by code, kind and
 * whether they count as refused or held.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "../helpers/test_support.h"

namespace {

using namespace quorvane_test;


// A failed read is reported here and gives an empty string, so the calling test goes on to its own
// comparison. The error text is fetched only after a failure, since a good result has no error.
std::string read(const std::string& path) {
    auto bytes = platform::read_file(path);
    EXPECT_TRUE(bytes.ok()) << path << ": " << (bytes.failed() ? bytes.error().text : "");
    return bytes.ok() ? std::move(bytes).value() : std::string();
}


// Each test gets a folder of its own, so the lists of names in it can be compared exactly.
class FilesWin : public ::testing::Test {
protected:
    // The fault is set through a free function and outlives the test object. A test that stops at
    // an assertion would otherwise pass it on to the next one.
    void TearDown() override { platform::set_write_fault(std::nullopt); }
    TempDir dir;
};

TEST_F(FilesWin, ExistsAndIsDirectoryTellFilesFoldersAndMissingEntries) {
    const std::string file = dir / "配置 config.json";
    ASSERT_TRUE(platform::write_file_atomic(file, "{}").ok());
    ASSERT_TRUE(platform::create_directories(dir / "utils 工具").ok());
    struct Case {
        std::string path;
        bool exists, is_dir;
    };
    // The empty path counts as missing and is not taken for the current folder. A path below a
    // missing folder is simply missing too.
    const Case cases[] = {
        {file, true, false},
        {dir / "utils 工具", true, true},
        {dir.path(), true, true},
        {dir / "没有 missing", false, false},
        {dir / "没有\\deeper\\file.txt", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::path_exists(c.path), c.exists) << c.path;
        EXPECT_EQ(platform::is_directory(c.path), c.is_dir) << c.path;
    }
}

TEST_F(FilesWin, WriteThenReadGivesBackTheExactBytes) {
    const std::string path = dir / "游戏 Game.ini";
    std::string bytes = "\xEF\xBB\xBF[/Script/ShooterGame]\r\nKey=值\r\n";
    // The length is given because the text starts with a zero byte; without it the string would
    // end there and be empty. A zero, a lone 0xFF and line breaks must come back without any
    // translation.
    bytes += std::string("\0\r\n\xFF", 4);
    bytes += std::string(300000, 'x');  // larger than one read
    ASSERT_TRUE(platform::write_file_atomic(path, bytes).ok());
    EXPECT_EQ(read(path), bytes);

    ASSERT_TRUE(platform::write_file_atomic(path, "short").ok());
    EXPECT_EQ(read(path), "short") << "a shorter new content leaves nothing of the old";
    // Empty content makes an empty file and does not remove it: the read would report a missing
    // one.
    ASSERT_TRUE(platform::write_file_atomic(path, "").ok());
    EXPECT_EQ(read(path), "");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"游戏 Game.ini"}) << "no temporary file left";
}

TEST_F(FilesWin, ReadSharesWithAWriterButIsRefusedByAnExclusiveHolder) {
    const std::string path = dir / "被占用 held.ini";
    ASSERT_TRUE(platform::write_file_atomic(path, "content").ok());
    {
        // This holder shares reading and writing. It has to be closed before the next one, which
        // shares nothing and could not open the file beside it.
        Holder editor(path, FILE_SHARE_READ | FILE_SHARE_WRITE);
        ASSERT_NE(editor.h, INVALID_HANDLE_VALUE);
        EXPECT_EQ(read(path), "content");
    }
    Holder exclusive(path, 0);
    ASSERT_NE(exclusive.h, INVALID_HANDLE_VALUE);
    const auto result = platform::read_file(path);
    ASSERT_TRUE(result.failed());
    const platform::Error& e = result.error();
    // Share mode 0 shuts out any other open, which Windows reports as code 32. That counts as
    // refused, unlike the missing file in the next test.
    EXPECT_EQ(e.code, 32u);
    EXPECT_TRUE(e.refused);
    EXPECT_EQ(e.kind(), "SharingViolation");
    EXPECT_EQ(e.text, platform::error_text(32));
}

TEST_F(FilesWin, ReadOfAMissingFileIsAnErrorButNoRefusal) {
    const auto result = platform::read_file(dir / "不存在.ini");
    ASSERT_TRUE(result.failed());
    const platform::Error& e = result.error();
    EXPECT_EQ(e.code, 2u);
    EXPECT_FALSE(e.refused);
    EXPECT_EQ(e.kind(), "FileNotFound");
}

// Windows answers a plain open of a folder with access denied, which by itself would look like a
// refusal. The error must name the folder instead, so that nobody waits for a holder to let go.
TEST_F(FilesWin, ReadOfAFolderIsNeitherARefusalNorAHold) {
    ASSERT_TRUE(platform::create_directories(dir / "文件夹 Game.ini").ok());
    const auto result = platform::read_file(dir / "文件夹 Game.ini");
    ASSERT_TRUE(result.failed());
    const platform::Error& e = result.error();
    EXPECT_EQ(e.kind(), "IsADirectory") << e.code;
    EXPECT_FALSE(e.refused);
    EXPECT_FALSE(e.held());
    EXPECT_FALSE(e.text.empty());
}

TEST_F(FilesWin, ASwapOntoAHeldTargetFailsAndLeavesTheOldContentAndNoTemporary) {
    const std::string path = dir / "服务器 server.ini";
    ASSERT_TRUE(platform::write_file_atomic(path, "old content").ok());
    {
        // The new content can be written beside the target, but the final swap meets the open
        // handle. Windows may report that as either of two codes, so both kinds are accepted.
        Holder holder(path, 0);
        ASSERT_NE(holder.h, INVALID_HANDLE_VALUE);
        const auto result = platform::write_file_atomic(path, "new content");
        ASSERT_TRUE(result.failed());
        const platform::Error& e = result.error();
        EXPECT_TRUE(e.refused) << e.code << " " << e.text;
        EXPECT_TRUE(e.kind() == "AccessDenied" || e.kind() == "SharingViolation") << e.kind();
    }
    // Read after the holder is gone, because it would have shut out this read as well.
    EXPECT_EQ(read(path), "old content");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"服务器 server.ini"});
}

TEST_F(FilesWin, ASwapOntoAReadOnlyTargetIsDeniedOnEveryPlatform) {
    const std::string path = dir / "只读 config.json";
    ASSERT_TRUE(platform::write_file_atomic(path, "old content").ok());
    ASSERT_TRUE(SetFileAttributesW(w(path).c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    const auto result = platform::write_file_atomic(path, "new content");
    ASSERT_TRUE(result.failed());
    const platform::Error& e = result.error();
    EXPECT_EQ(e.code, 5u);
    EXPECT_TRUE(e.refused);
    // Refused but not held: the attribute denies the write, and no other program has the file
    // open.
    EXPECT_FALSE(e.held());
    EXPECT_EQ(e.text, platform::error_text(5));
    EXPECT_EQ(read(path), "old content");
    // The write must not clear the attribute in order to get through.
    EXPECT_NE(GetFileAttributesW(w(path).c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"只读 config.json"});
    // Windows does not delete a read-only file, so the attribute is cleared before the temporary
    // folder goes.
    SetFileAttributesW(w(path).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FilesWin, AFailureInTheMiddleOfTheWriteLeavesTheOldFileWhole) {
    const std::string path = dir / "设置 GameUserSettings.ini";
    const std::string old_content(100000, 'o');
    ASSERT_TRUE(platform::write_file_atomic(path, old_content).ok());

    // The new content has 200000 bytes, so the fault strikes before the first byte, after one, and
    // well inside. In all three cases the 100000 old bytes must survive.
    for (const std::size_t after : {std::size_t{0}, std::size_t{1}, std::size_t{65536}}) {
        // Set anew in each round, so a round does not depend on whether the previous failure used
        // up the fault.
        platform::set_write_fault(after);
        const auto result = platform::write_file_atomic(path, std::string(200000, 'n'));
        ASSERT_TRUE(result.failed()) << after;
        const platform::Error& e = result.error();
        EXPECT_EQ(e.code, 112u);
        EXPECT_EQ(e.kind(), "DiskFull");
        EXPECT_FALSE(e.refused);
        EXPECT_EQ(read(path), old_content) << after;
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"设置 GameUserSettings.ini"}) << after;
    }

    // The text has 14 bytes, so the fault at 10 comes before its end. There is no old file here to
    // fall back on, and the name must stay free.
    platform::set_write_fault(10);
    EXPECT_TRUE(platform::write_file_atomic(dir / "新 new.ini", "never complete").failed());
    EXPECT_FALSE(platform::path_exists(dir / "新 new.ini")) << "a new file is not left half-written";

    // With the fault gone the same path can be written again, so the failures above left nothing
    // that blocks it.
    platform::set_write_fault(std::nullopt);
    ASSERT_TRUE(platform::write_file_atomic(path, "fine again").ok());
    EXPECT_EQ(read(path), "fine again");
}

TEST_F(FilesWin, WriteNeverCreatesFolders) {
    const auto result = platform::write_file_atomic(dir / "没有 folder\\Game.ini", "x");
    ASSERT_TRUE(result.failed());
    const platform::Error& e = result.error();
    EXPECT_EQ(e.kind(), "PathNotFound");
    EXPECT_FALSE(platform::path_exists(dir / "没有 folder"));
}

// A bare name has no folder part from which to derive the place of a temporary file, so this case
// needs its own test.
TEST_F(FilesWin, WriteToARelativePathLandsInTheCurrentFolder) {
    // Asked with no buffer, the function returns the size including the closing zero; the second
    // call returns the length without it. The resize cuts off that one extra character.
    const DWORD n = GetCurrentDirectoryW(0, nullptr);
    std::wstring old(n, L'\0');
    old.resize(GetCurrentDirectoryW(n, old.data()));
    ASSERT_TRUE(SetCurrentDirectoryW(w(dir.path()).c_str()));
    const auto written = platform::write_file_atomic("相对 relative.txt", "here");
    // The current folder belongs to the whole process, so it is put back before an assertion can
    // end the test. Windows would also refuse to remove a folder that is still current.
    SetCurrentDirectoryW(old.c_str());
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(read(dir / "相对 relative.txt"), "here");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"相对 relative.txt"});
}

TEST_F(FilesWin, CreateDirectoriesMakesEveryMissingParent) {
    const std::string deep = dir / "steamcmd\\steamapps\\common\\ARK Survival Ascended Dedicated Server\\配置";
    ASSERT_TRUE(platform::create_directories(deep).ok());
    EXPECT_TRUE(platform::is_directory(deep));
    EXPECT_TRUE(platform::create_directories(deep).ok()) << "an existing folder is fine";
    EXPECT_TRUE(platform::create_directories(deep + "\\").ok()) << "a trailing separator is fine";
    EXPECT_TRUE(platform::create_directories(dir.path()).ok());

    // A file under the name of a needed parent is an error, and it must stay a file.
    ASSERT_TRUE(platform::write_file_atomic(dir / "文件 file", "x").ok());
    const auto made = platform::create_directories(dir / "文件 file\\sub");
    ASSERT_TRUE(made.failed()) << "a file in the way";
    EXPECT_FALSE(made.error().text.empty());
    EXPECT_FALSE(platform::is_directory(dir / "文件 file"));
}

// The test programs carry the tool's own manifest.
TEST_F(FilesWin, SingleStepsEachDoAllOrNothing) {
    const std::string folder = dir / "晨曦 存档";
    ASSERT_TRUE(platform::create_folder(folder).ok());
    // Unlike create_directories, an existing folder is a failure here, so a success tells the
    // caller that the folder is its own.
    const auto again = platform::create_folder(folder);
    ASSERT_TRUE(again.failed()) << "one found there is never taken for one made";
    EXPECT_EQ(again.error().kind(), "AlreadyExists");
    EXPECT_TRUE(platform::create_folder(dir / "没有\\deeper").failed()) << "no parents made";

    const std::string a = folder + "\\地图.ark", b = folder + "\\b.ark";
    // The content is 3 MiB and 3 bytes, 3145731 in all, so it ends with a short rest after the
    // even megabytes.
    ASSERT_TRUE(platform::write_file_atomic(a, std::string(3 << 20, 'a') + "end").ok());
    std::vector<std::uint64_t> seen;
    ASSERT_TRUE(platform::copy_file_bytes(a, b, [&](std::uint64_t n) { seen.push_back(n); }).ok());
    EXPECT_EQ(read(b), read(a));
    ASSERT_FALSE(seen.empty());
    // The callback gets the running total and not the size of the latest piece: the last value is
    // the whole file and the values never fall.
    EXPECT_EQ(seen.back(), (3u << 20) + 3);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

    struct Case {
        const char* shows;
        std::string second;
        bool same;
    };
    // The second row has the same length and differs in its last byte, so neither the size nor the
    // beginning can settle it. The third is one byte shorter with all its bytes equal, so the
    // length has to count as well.
    const std::vector<Case> cases{
        {"the same bytes", std::string(3 << 20, 'a') + "end", true},
        {"one byte different past the first piece", std::string(3 << 20, 'a') + "enD", false},
        {"one byte shorter", std::string(3 << 20, 'a') + "en", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(platform::write_file_atomic(b, c.second).ok());
        const auto same = platform::same_content(a, b);
        ASSERT_TRUE(same.ok()) << c.shows;
        EXPECT_EQ(same.value(), c.same) << c.shows;
    }
    // A file that cannot be read is an error and not the answer "different".
    EXPECT_TRUE(platform::same_content(a, folder + "\\missing").failed());

    {
        // Renamed over a held file: both stay as they were.
        ASSERT_TRUE(platform::write_file_atomic(b, "old").ok());
        // The holder shares neither writing nor deleting, so the target can be neither replaced
        // nor removed until this block ends.
        Holder holder(b, 0);
        ASSERT_NE(holder.h, INVALID_HANDLE_VALUE);
        const auto moved = platform::move_replacing(a, b);
        ASSERT_TRUE(moved.failed());
        EXPECT_TRUE(moved.error().refused) << moved.error().text;
        EXPECT_TRUE(platform::remove_file(b).failed()) << "a held file does not go";
    }
    EXPECT_EQ(read(b), "old");
    EXPECT_EQ(read(a).size(), (3u << 20) + 3);
    // The same call succeeds once the holder is gone. The source name disappears, and the target
    // has the source's 3145731 bytes instead of "old".
    ASSERT_TRUE(platform::move_replacing(a, b).ok());
    EXPECT_FALSE(platform::path_exists(a));
    EXPECT_EQ(read(b).size(), (3u << 20) + 3);

    // Removing what is not there counts as done; a folder goes only empty.
    EXPECT_TRUE(platform::remove_file(a).ok());
    // The folder still holds b, and removing it must not take the content along.
    EXPECT_TRUE(platform::remove_empty_folder(folder).failed());
    ASSERT_TRUE(platform::remove_file(b).ok());
    EXPECT_FALSE(platform::path_exists(b));
    EXPECT_TRUE(platform::remove_empty_folder(folder).ok());
    EXPECT_FALSE(platform::path_exists(folder));
    // The second removal finds nothing and still succeeds, so a cleanup can be repeated after it
    // was broken off.
    EXPECT_TRUE(platform::remove_empty_folder(folder).ok());
}

// Looks in the running program itself, which the null module stands for. Without this entry
// Windows keeps its old limit on path length for the program, even where the system allows long
// paths.
TEST(Manifest, DeclaresLongPathAware) {
    const HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr);
    const HGLOBAL loaded = LoadResource(nullptr, found);
    ASSERT_NE(loaded, nullptr);
    // A resource has no closing zero, so the text is built with the resource's size.
    const std::string manifest(static_cast<const char*>(LockResource(loaded)), SizeofResource(nullptr, found));
    EXPECT_NE(manifest.find("<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true"
                            "</longPathAware>"),
              std::string::npos);
}

// System messages end with a line break, which would tear a log line apart. A code without a
// message is shown as eight hexadecimal digits, so that it can still be looked up.
TEST(ErrorText, SystemDescriptionWithoutLineBreakOrAHexFallback) {
    const std::string not_found = platform::error_text(2);
    EXPECT_FALSE(not_found.empty());
    EXPECT_NE(not_found.back(), '\n');
    EXPECT_NE(not_found.back(), '\r');
    EXPECT_EQ(not_found.find('\r'), std::string::npos);
    EXPECT_EQ(platform::error_text(0x2BADBEEF), "错误代码 0x2BADBEEF");
    EXPECT_EQ(platform::error_text(0xE0000001), "错误代码 0xE0000001");
}

}  // namespace
