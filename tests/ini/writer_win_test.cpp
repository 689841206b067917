// The save and the start-up reading over real files, with other handles
// holding them the way an editor or the running server would.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../helpers/test_support.h"
#include "core/log.h"
#include "core/paths.h"
#include "fixture.h"
#include "ini/reader.h"
#include "ini/writer.h"
#include "platform/files.h"

namespace {

using namespace quorvane_test;
using ini::ConfigDict;
using ini::WholeNumber;
using ini_test::fixture;
using ::testing::ElementsAre;
using ::testing::StartsWith;
using namespace std::string_literals;


// Folders count as well as files, and a failed query of whatever kind reads as absent.
bool exists(const std::string& path) { return GetFileAttributesW(w(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

// EXPECT rather than ASSERT, since ASSERT can only leave a void function: a failed read is
// recorded with its path and the caller's comparison still runs.
std::string read(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(read_whole(w(path), bytes)) << path;
    return bytes;
}

// Puts a starting file in place, making its folders first. The path needs a backslash: without one
// find_last_of gives npos and substr would hand the whole path to make_dirs as a folder. A failing
// ASSERT leaves this helper only, not the calling test.
void write(const std::string& path, const std::string& bytes) {
    const std::wstring p = w(path);
    make_dirs(p.substr(0, p.find_last_of(L'\\')));
    ASSERT_TRUE(platform::write_file_atomic(path, bytes).ok()) << path;
}


// What dict() makes of this text is new_w: one value changed from 1.000000 to 2.0 and each LF
// turned into CR LF, while the comment and the key that dict() does not name stay as they were.
const std::string old_w = "[/Script/ShooterGame.ShooterGameMode]\n; hand-written\nKillXPMultiplier=1.000000\nOther=x\n";
const std::string new_w = "[/Script/ShooterGame.ShooterGameMode]\r\n; hand-written\r\nKillXPMultiplier=2.0\r\nOther=x\r\n";
// Matches neither old_w nor new_w, so a comparison tells an untouched server copy from a mirrored
// one.
const std::string old_s = "old server copy\r\n";

class IniFiles : public ::testing::Test {
protected:
    void SetUp() override {
    }
    void TearDown() override {
        // The fault is held by platform, not by the fixture, so it is cleared here, also after a
        // test that an ASSERT ended early.
        platform::set_write_fault(std::nullopt);
    }
    // Looks at paths_ on each call, so a test that assigns new paths sees them from then on.
    const core::AppPaths& p() const { return paths_; }
    // Only the first key stands in old_w. The other is not added to the file and not counted,
    // which is why a full save of old_w gives 1 and not 2.
    static ConfigDict dict() { return {{"KillXPMultiplier", 2.0}, {"Missing", WholeNumber{"3"}}}; }
    // The four lines a Game.ini save of dict() over old_w logs before the outcome of the write is
    // known. Lines about that outcome therefore start at log_[4].
    std::vector<std::string> game_log_until_write() const {
        return {"开始保存游戏配置...", "Game.ini 路径: " + p().GAME_INI_PATH, "成功读取 Game.ini，准备更新 1 个配置项",
                "尝试写入 Game.ini..."};
    }

    TempDir root_;  // blanks and Chinese in its path
    // Built from root_, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    core::AppPaths paths_ = core::make_paths(root_.path());
    std::vector<std::string> log_;
    // Copies each line into log_, as a string_view does not keep its text alive.
    const core::Log logger{[this](std::string_view line) { log_.emplace_back(line); }};
};

TEST_F(IniFiles, SaveCreatesTheServerFolderTreeAndMirrors) {
    write(p().GAME_INI_PATH, old_w);
    // Without this the test could pass on a tree that was there before the save.
    ASSERT_FALSE(exists(p().steamcmd_base_dir));
    EXPECT_EQ(1, ini::save_count(ini::save_all_game_ini(p(), logger, dict())));
    auto expected = game_log_until_write();
    expected.push_back("已更新 Game.ini：1 个配置项");
    expected.push_back("已同步到服务器配置目录");
    EXPECT_EQ(expected, log_);
    EXPECT_EQ(new_w, read(p().GAME_INI_PATH));
    EXPECT_EQ(new_w, read(p().GAME_INI_SERVER_PATH));
    EXPECT_THAT(names_in(p().target_dir), ElementsAre("Game.ini"));
    EXPECT_THAT(names_in(root_ / "utils"), ElementsAre("Game.ini"));  // nothing left beside it
}

TEST_F(IniFiles, UserSettingsSaveKeepsTheByteOrderMark) {
    // The mark stands directly before the first section, and the second key has a blank in its
    // name: both keys must still be found for the count of 2.
    write(p().GAME_USER_SETTINGS_PATH, "\xEF\xBB\xBF[ServerSettings]\nMaxPlayers=70\nbPreventUpload Survivors=True\n");
    write(p().GAME_USER_SETTINGS_SERVER_PATH, old_s);
    const ConfigDict d{{"MaxPlayers", WholeNumber{"100"}}, {"bPreventUpload Survivors", "false"s}};
    EXPECT_EQ(2, ini::save_count(ini::save_all_game_user_settings(p(), logger, d)));
    EXPECT_THAT(log_, ElementsAre("已更新 GameUserSettings.ini：2 个配置项", "已同步到服务器配置目录"));
    const std::string expected = "\xEF\xBB\xBF[ServerSettings]\r\nMaxPlayers=100\r\nbPreventUpload Survivors=false\r\n";
    EXPECT_EQ(expected, read(p().GAME_USER_SETTINGS_PATH));
    EXPECT_EQ(expected, read(p().GAME_USER_SETTINGS_SERVER_PATH));
}

TEST_F(IniFiles, MissingWorkingCopyCreatesNothing) {
    // 0 and not -1: a missing file is an ordinary failed save, not one blocked by another program.
    EXPECT_EQ(0, ini::save_count(ini::save_all_game_ini(p(), logger, dict())));
    EXPECT_THAT(log_, ElementsAre("开始保存游戏配置...", "Game.ini 路径: " + p().GAME_INI_PATH,
                                  "错误：找不到 Game.ini 文件：" + p().GAME_INI_PATH));
    EXPECT_FALSE(exists(p().GAME_INI_PATH));
    EXPECT_FALSE(exists(p().steamcmd_base_dir));
}

TEST_F(IniFiles, WorkingCopyNotUtf8IsLeftAlone) {
    const std::string bytes = fixture("not_utf8.ini");
    write(p().GAME_INI_PATH, bytes);
    write(p().GAME_INI_SERVER_PATH, old_s);
    EXPECT_EQ(0, ini::save_count(ini::save_all_game_ini(p(), logger, dict())));
    // The two opening lines and the read error; the line announcing the update is not reached.
    ASSERT_EQ(3u, log_.size());
    EXPECT_THAT(log_.back(), StartsWith("读取 Game.ini 失败："));
    EXPECT_EQ(bytes, read(p().GAME_INI_PATH));
    EXPECT_EQ(old_s, read(p().GAME_INI_SERVER_PATH));
}

// An editor or the server holding the working copy: -1 and neither copy
// changes, whether the holder shares nothing (not even reading works) or
// shares reading only (the swap is refused).
TEST_F(IniFiles, WorkingCopyHeldByAnotherProgram) {
    struct Case {
        const char* what;
        DWORD share;
        std::string last_line;
    };
    // System texts as this run's locale gives them.
    const Case cases[] = {
        {"held without sharing", 0, "读取 Game.ini 失败：" + platform::error_text(ERROR_SHARING_VIOLATION)},
        {"held, sharing reading only", FILE_SHARE_READ, "错误类型: "},
    };
    // Each pass writes both files anew and empties the log, so nothing from the case before can
    // satisfy its checks.
    for (const auto& c : cases) {
        write(p().GAME_INI_PATH, old_w);
        write(p().GAME_INI_SERVER_PATH, old_s);
        log_.clear();
        {
            // The handle must be closed before the copies are compared below: with share mode 0
            // the test's own read would be refused too.
            Holder other(p().GAME_INI_PATH, c.share);
            ASSERT_NE(INVALID_HANDLE_VALUE, other.h) << c.what;
            EXPECT_EQ(-1, ini::save_count(ini::save_all_game_ini(p(), logger, dict()))) << c.what;
        }
        ASSERT_FALSE(log_.empty()) << c.what;
        EXPECT_THAT(log_.back(), StartsWith(c.last_line)) << c.what;
        EXPECT_EQ(old_w, read(p().GAME_INI_PATH)) << c.what;
        EXPECT_EQ(old_s, read(p().GAME_INI_SERVER_PATH)) << c.what;
        EXPECT_THAT(names_in(root_ / "utils"), ElementsAre("Game.ini")) << c.what;
    }
    // The write-failure lines of the refused swap.
    EXPECT_EQ(6u, log_.size());
    // log_ still holds the last case only, where reading worked: four lines up to the write
    // attempt, then these two. Either system error is accepted for the refused swap, in the text
    // and in the type.
    EXPECT_THAT(log_[4], ::testing::AnyOf("写入 Game.ini 失败：" + platform::error_text(ERROR_ACCESS_DENIED),
                                          "写入 Game.ini 失败：" + platform::error_text(ERROR_SHARING_VIOLATION)));
    EXPECT_THAT(log_[5], ::testing::AnyOf("错误类型: AccessDenied", "错误类型: SharingViolation"));
}

// Nothing holds a folder: a plain failed save with the read's own line, not
// the dialog that tells the user to close another program.
TEST_F(IniFiles, WorkingCopyThatIsAFolder) {
    make_dirs(w(p().GAME_INI_PATH));
    EXPECT_EQ(0, ini::save_count(ini::save_all_game_ini(p(), logger, dict())));
    ASSERT_EQ(3u, log_.size());
    EXPECT_THAT(log_.back(), StartsWith("读取 Game.ini 失败："));
    // A reason must follow the prefix, whatever its wording.
    EXPECT_GT(log_.back().size(), std::string("读取 Game.ini 失败：").size());
    EXPECT_FALSE(exists(p().target_dir));
}

// A read-only working copy is refused alike on Windows and under Wine (whose
// swap would replace it and drop the attribute): -1, neither copy changes.
TEST_F(IniFiles, ReadOnlyWorkingCopyIsDenied) {
    write(p().GAME_INI_PATH, old_w);
    write(p().GAME_INI_SERVER_PATH, old_s);
    const std::wstring path = w(p().GAME_INI_PATH);
    // Set only after write() has put the content there, since the save's own write to such a file
    // is refused.
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(-1, ini::save_count(ini::save_all_game_ini(p(), logger, dict())));
    ASSERT_EQ(6u, log_.size());
    EXPECT_EQ("写入 Game.ini 失败：" + platform::error_text(ERROR_ACCESS_DENIED), log_[4]);
    EXPECT_EQ("错误类型: AccessDenied", log_[5]);
    EXPECT_EQ(old_w, read(p().GAME_INI_PATH));
    EXPECT_EQ(old_s, read(p().GAME_INI_SERVER_PATH));
    // The refused save must also leave the attribute in place.
    EXPECT_NE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_THAT(names_in(root_ / "utils"), ElementsAre("Game.ini"));
    // Windows does not delete a read-only file, so the attribute comes off before the test ends.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(IniFiles, ServerCopyHeldByTheServer) {
    write(p().GAME_INI_PATH, old_w);
    write(p().GAME_INI_SERVER_PATH, old_s);
    {
        Holder server(p().GAME_INI_SERVER_PATH, 0);
        ASSERT_NE(INVALID_HANDLE_VALUE, server.h);
        // The count speaks for the working copy alone, so it is 1 although the mirror fails; only
        // the log's last line tells of that.
        EXPECT_EQ(1, ini::save_count(ini::save_all_game_ini(p(), logger, dict())));
    }
    EXPECT_EQ("已更新 Game.ini：1 个配置项", log_[log_.size() - 2]);
    EXPECT_THAT(log_.back(),
                ::testing::AnyOf("同步到服务器目录失败：" + platform::error_text(ERROR_ACCESS_DENIED),
                                 "同步到服务器目录失败：" + platform::error_text(ERROR_SHARING_VIOLATION)));
    EXPECT_EQ(new_w, read(p().GAME_INI_PATH));
    EXPECT_EQ(old_s, read(p().GAME_INI_SERVER_PATH));
    EXPECT_THAT(names_in(p().target_dir), ElementsAre("Game.ini"));
}

TEST_F(IniFiles, WriteFailingHalfWayLeavesTheOldContentWhole) {
    write(p().GAME_INI_PATH, old_w);
    write(p().GAME_INI_SERVER_PATH, old_s);
    // Set after both starting files are written, because write() goes through platform's file
    // writing as well.
    platform::set_write_fault(10);
    // A full disk gives 0, where a held or read-only file gives -1.
    EXPECT_EQ(0, ini::save_count(ini::save_all_game_ini(p(), logger, dict())));
    auto expected = game_log_until_write();
    EXPECT_EQ(expected, std::vector<std::string>(log_.begin(), log_.begin() + 4));
    ASSERT_EQ(6u, log_.size());
    EXPECT_EQ("写入 Game.ini 失败：" + platform::error_text(ERROR_DISK_FULL), log_[4]);
    EXPECT_EQ("错误类型: DiskFull", log_[5]);
    EXPECT_EQ(old_w, read(p().GAME_INI_PATH));
    EXPECT_EQ(old_s, read(p().GAME_INI_SERVER_PATH));
    EXPECT_THAT(names_in(root_ / "utils"), ElementsAre("Game.ini"));
}

TEST_F(IniFiles, UserSettingsWriteFailingHalfWay) {
    write(p().GAME_USER_SETTINGS_PATH, "MaxPlayers=1\n");
    write(p().GAME_USER_SETTINGS_SERVER_PATH, old_s);
    platform::set_write_fault(5);
    // WholeNumber takes its digits as text, so a hundred sevens pass although no built-in integer
    // could hold them.
    EXPECT_EQ(0, ini::save_count(ini::save_all_game_user_settings(p(), logger, {{"MaxPlayers", WholeNumber{std::string(100, '7')}}})));
    // One line in all: unlike Game.ini, this save logs no opening lines and no error type.
    EXPECT_THAT(log_, ElementsAre("写入 GameUserSettings.ini 失败：" + platform::error_text(ERROR_DISK_FULL)));
    EXPECT_EQ("MaxPlayers=1\n", read(p().GAME_USER_SETTINGS_PATH));
    EXPECT_EQ(old_s, read(p().GAME_USER_SETTINGS_SERVER_PATH));
}

// A file where a folder of the server's tree should be: the working copy is
// saved, and the reason names the file in the way.
TEST_F(IniFiles, ServerFolderThatCannotBeCreated) {
    const std::string config = p().target_dir.substr(0, p().target_dir.rfind('\\'));
    // The order matters: the outer folder's place is blocked first and freed at the end of the
    // pass, then write() creates that folder on its way to the inner one. The other way round, a
    // folder would already stand where the first file has to go.
    for (const std::string& in_the_way : {p().steamcmd_base_dir, config}) {
        write(p().GAME_INI_PATH, old_w);
        write(in_the_way, "not a folder");
        log_.clear();
        const auto result = ini::save_all_game_ini(p(), logger, dict());
        // The result is ok with a failed server_copy inside it: the mirror's error travels beside
        // the count instead of replacing it.
        ASSERT_TRUE(result.ok()) << in_the_way;
        EXPECT_EQ(1, result.value().count);
        ASSERT_TRUE(result.value().server_copy.failed());
        const std::string why = "“" + in_the_way + "” 是一个文件，这里需要的是文件夹";
        EXPECT_EQ(why, result.value().server_copy.error().text);
        EXPECT_EQ("同步到服务器目录失败：" + why, log_.back());
        EXPECT_EQ(new_w, read(p().GAME_INI_PATH));  // the working copy keeps its new content
        EXPECT_EQ("not a folder", read(in_the_way));
        EXPECT_FALSE(exists(p().GAME_INI_SERVER_PATH));
        DeleteFileW(w(in_the_way).c_str());
    }
}

// Working copy and server copy in folders whose full paths are longer than the
// system's old 260-character limit, the temporary files beside them longer
// still.
TEST_F(IniFiles, SaveInAFolderBeyondTheOldPathLimit) {
    std::string app_dir = root_.path();
    // size() counts bytes, Windows counts UTF-16 units: with a one-digit number each level adds 43
    // bytes in UTF-8 but 37 units. Keep that gap in mind when changing the 300.
    for (int i = 0; app_dir.size() <= 300; ++i) app_dir += "\\长路径 long folder name for the limit " + std::to_string(i);
    paths_ = core::make_paths(app_dir);
    ASSERT_GT(p().GAME_INI_PATH.size(), 300u);
    ASSERT_TRUE(platform::create_directories(app_dir + "\\utils").ok());
    ASSERT_TRUE(platform::write_file_atomic(p().GAME_INI_PATH, old_w).ok());
    EXPECT_TRUE(platform::path_exists(p().GAME_INI_PATH));

    EXPECT_EQ(1, ini::save_count(ini::save_all_game_ini(p(), logger, dict())));
    EXPECT_EQ("已同步到服务器配置目录", log_.back());
    std::string bytes;
    ASSERT_TRUE(read_whole(L"\\\\?\\" + w(p().GAME_INI_PATH), bytes));
    EXPECT_EQ(new_w, bytes);
    ASSERT_TRUE(read_whole(L"\\\\?\\" + w(p().GAME_INI_SERVER_PATH), bytes));
    EXPECT_EQ(new_w, bytes);
    // The start-up reading must cope with the same long path; the exact match also shows that
    // Other=x is left out.
    EXPECT_EQ(ini::IniValues({{"KillXPMultiplier", 2.0}}), ini::parse_game_ini(p()));
}

TEST_F(IniFiles, StartUpReading) {
    EXPECT_EQ(ini::IniValues{}, ini::parse_game_ini(p()));  // no working copy
    EXPECT_EQ(ini::IniValues{}, ini::parse_game_user_settings(p()));

    write(p().GAME_INI_PATH, fixture("game_sections.ini"));
    write(p().GAME_USER_SETTINGS_PATH, fixture("upload_blank.ini"));
    const auto game = ini::parse_game_ini(p());
    EXPECT_EQ(10u, game.size());
    EXPECT_EQ(ini::IniValue{2.5}, game.at("KillXPMultiplier"));
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces.
    EXPECT_EQ((ini::IniValues{{"bPreventUpload Survivors", true}}), ini::parse_game_user_settings(p()));

    {
        // Unreadable: every row starts from its default.
        Holder other(p().GAME_INI_PATH, 0);
        // If the file were not really held, the reading below would find its values.
        ASSERT_NE(INVALID_HANDLE_VALUE, other.h);
        EXPECT_EQ(ini::IniValues{}, ini::parse_game_ini(p()));
    }
    // Has to wait until the holder above is gone, or the file could not be replaced.
    write(p().GAME_INI_PATH, fixture("not_utf8.ini"));
    EXPECT_EQ(ini::IniValues{}, ini::parse_game_ini(p()));
    EXPECT_TRUE(log_.empty());  // reading never logs
}

}  // namespace
