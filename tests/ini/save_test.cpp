// The save's steps, log lines and results over stand-in files; the real
// files are exercised under Wine (writer_win_test.cpp).
#include "ini/save.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/log.h"

namespace {

using ini::ConfigDict;
using ini::SaveTarget;
using ini::WholeNumber;
using FileError = platform::Error;
using ::testing::ElementsAre;
using namespace std::string_literals;

// W is the working copy and S the server copy that mirrors it. S_DIR is the folder holding S,
// which the save has to create before it can mirror, so the three must stay in step.
constexpr const char* W = R"(D:\srv\utils\Game.ini)";
constexpr const char* S = R"(D:\srv\steamcmd\WindowsServer\Game.ini)";
constexpr const char* S_DIR = R"(D:\srv\steamcmd\WindowsServer)";

// These are Windows error codes with their texts. The same error can lead to different results: 5
// gives -1 when a write is refused but 0 when a read is, while 32 gives -1 for both. The flag at
// the end cannot decide a read's result alone, since 5 and 32 both carry it.
const FileError sharing{32, "The process cannot access the file because it is being used by another process.", true};
const FileError denied{5, "Access is denied.", true};
const FileError disk_full{112, "There is not enough space on the disk.", false};
const FileError no_path{3, "The system cannot find the path specified.", false};
const FileError locked{33, "The process cannot access the file because another process has locked a portion of the file.", true};

// Files in memory, with a failure to give for chosen operations.
struct FakeDisk {
    std::map<std::string, std::string> files;
    std::set<std::string> folders;
    // Each map is keyed by the exact path. An entry makes that one operation fail on that path
    // until the entry is removed, and leaves the other operations alone.
    std::map<std::string, FileError> read_fails, write_fails, mkdir_fails;
    // Paths in call order, noted before a failure is looked up, so refused reads and writes are
    // listed as well.
    std::vector<std::string> reads, writes;
    bool throw_on_mirror = false;
    core::Log log;

    // The callbacks hold a pointer to this disk, so they must not outlive it, and they see changes
    // made after ops() returns. The log is copied in at this moment, so it has to be set
    // beforehand.
    ini::SaveFiles ops() {
        ini::SaveFiles f;
        f.log = log;
        // Looks only at the stored files, so a file with an entry in read_fails still exists and
        // fails only when it is read.
        f.exists = [this](std::string_view p) { return files.count(std::string(p)) > 0; };
        f.read = [this](std::string_view p) -> platform::Result<std::string> {
            reads.emplace_back(p);
            if (auto it = read_fails.find(std::string(p)); it != read_fails.end()) return it->second;
            // at() throws for a path that has no file, so a read without a check for existence
            // does not pass as an empty file.
            return files.at(std::string(p));
        };
        f.write = [this](std::string_view p, std::string_view bytes) -> platform::Result<void> {
            writes.emplace_back(p);
            // Stands for a failure that arrives as an exception instead of a returned error. Only
            // the server copy's path triggers it, so the write of the working copy still succeeds.
            if (throw_on_mirror && p == S) throw std::bad_alloc();
            if (auto it = write_fails.find(std::string(p)); it != write_fails.end()) return it->second;
            files[std::string(p)] = std::string(bytes);
            return {};
        };
        f.create_directories = [this](std::string_view p) -> platform::Result<void> {
            if (auto it = mkdir_fails.find(std::string(p)); it != mkdir_fails.end()) return it->second;
            folders.emplace(p);
            return {};
        };
        return f;
    }
};

// Each test starts with a working copy and no server copy. The fixture collects log lines in log_
// so that tests can compare them whole and in order. A test that resets disk_ must set its log and
// its working copy again, as SetUp does.
class Save : public ::testing::Test {
protected:
    void SetUp() override {
        disk_.log = logger_;
        // LF breaks and the long form 1.000000 are deliberate: a save changes both, so the
        // rewritten text can't be mistaken for the untouched input.
        disk_.files[W] = "[/Script/ShooterGame.ShooterGameMode]\nKillXPMultiplier=1.000000\nOther=x\n";
    }

    // The last target member turns the step-by-step log lines on. save_user passes false and gets
    // only the result lines; otherwise both run the same save.
    long long save_game(const ConfigDict& d = dict()) {
        return ini::save_count(ini::save_all({"Game.ini", W, S, true}, d, disk_.ops()));
    }
    long long save_user(const ConfigDict& d = dict()) {
        return ini::save_count(ini::save_all({"GameUserSettings.ini", W, S, false}, d, disk_.ops()));
    }
    // Missing has no line in the working copy. With nothing allowed to be added it is skipped, so
    // this map of two entries gives a count of 1.
    static ConfigDict dict() { return {{"KillXPMultiplier", 1.0}, {"Missing", WholeNumber{"2"}}}; }

    // What a save with dict() leaves in both copies: CR LF breaks, and 1.000000 replaced by 1.0,
    // the written form of the double. Other is not in the map and keeps its value.
    static constexpr const char* rewritten = "[/Script/ShooterGame.ShooterGameMode]\r\nKillXPMultiplier=1.0\r\nOther=x\r\n";
    FakeDisk disk_;
    std::vector<std::string> log_;
    const core::Log logger_{[this](std::string_view line) { log_.emplace_back(line); }};
};

TEST_F(Save, GameIniLogsEveryStep) {
    const auto result = ini::save_all({"Game.ini", W, S, true}, dict(), disk_.ops());
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(1, result.value().count);
    EXPECT_TRUE(result.value().server_copy.ok());
    // The line before the write already says 1 item, not 2: it counts the keys found in the file,
    // not the entries of the map.
    EXPECT_THAT(log_, ElementsAre("开始保存游戏配置...", "Game.ini 路径: "s + W, "成功读取 Game.ini，准备更新 1 个配置项",
                                  "尝试写入 Game.ini...", "已更新 Game.ini：1 个配置项", "已同步到服务器配置目录"));
    EXPECT_EQ(rewritten, disk_.files[W]);
    EXPECT_EQ(rewritten, disk_.files[S]);
    EXPECT_EQ(std::set<std::string>{S_DIR}, disk_.folders);
    // The working copy must be written first. If the mirror then fails, the user's changes are
    // already stored.
    EXPECT_THAT(disk_.writes, ElementsAre(W, S));
}

TEST_F(Save, GameUserSettingsLogsOnlyTheResults) {
    EXPECT_EQ(1, save_user());
    EXPECT_THAT(log_, ElementsAre("已更新 GameUserSettings.ini：1 个配置项", "已同步到服务器配置目录"));
    EXPECT_EQ(rewritten, disk_.files[S]);
}

TEST_F(Save, NoKeyOfTheMapStillWritesAndMirrors) {
    // A count of 0 here is still a successful save: the breaks become CR LF and the server copy is
    // brought up to date. The number alone therefore does not tell it from the failures that also
    // give 0.
    EXPECT_EQ(0, save_user({{"Missing", 1.0}}));
    EXPECT_THAT(log_, ElementsAre("已更新 GameUserSettings.ini：0 个配置项", "已同步到服务器配置目录"));
    EXPECT_EQ("[/Script/ShooterGame.ShooterGameMode]\r\nKillXPMultiplier=1.000000\r\nOther=x\r\n", disk_.files[S]);
}

TEST_F(Save, KeysAllowedToBeAddedGoToTheTargetsSectionAndCount) {
    // The target's fifth member names the section for new keys and the last argument lists the
    // keys that may be added. KillXPMultiplier is replaced and Missing is added, so save_count
    // gives 1 + 1 = 2. The later save without that list also gives 2, because Missing now stands
    // in the file and both keys are replaced.
    const auto r = ini::save_all({"Game.ini", W, S, false, ini::GAME_INI_SECTION}, dict(), disk_.ops(), {"Missing"});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value().count, 1);
    EXPECT_EQ(r.value().added, 1);
    EXPECT_EQ(ini::save_count(r), 2);
    EXPECT_EQ(disk_.files.at(W), "[/Script/ShooterGame.ShooterGameMode]\r\nKillXPMultiplier=1.0\r\nOther=x\r\nMissing=2\r\n");
    EXPECT_EQ(disk_.files.at(S), disk_.files.at(W));
    EXPECT_THAT(log_, ElementsAre("已更新 Game.ini：1 个配置项，新增 1 个", "已同步到服务器配置目录"));
    // Not allowed, or no section to put it in: nothing added.
    EXPECT_EQ(ini::save_count(ini::save_all({"Game.ini", W, S, false, ini::GAME_INI_SECTION}, dict(), disk_.ops())), 2);
    // Neither key of the map is in this text and the target names no section, so Missing stays out
    // although it is allowed, and the count is 0.
    disk_.files[W] = "A=1\r\n";
    EXPECT_EQ(ini::save_count(ini::save_all({"Game.ini", W, S, false}, dict(), disk_.ops(), {"Missing"})), 0);
    EXPECT_EQ(disk_.files.at(W), "A=1\r\n");
}

TEST_F(Save, MissingWorkingCopy) {
    // Without a working copy the save ends before it creates the server folder or writes anything,
    // so it never makes a file from nothing.
    disk_.files.clear();
    EXPECT_EQ(0, save_game());
    EXPECT_THAT(log_, ElementsAre("开始保存游戏配置...", "Game.ini 路径: "s + W, "错误：找不到 Game.ini 文件："s + W));
    log_.clear();
    EXPECT_EQ(0, save_user());
    EXPECT_THAT(log_, ElementsAre("错误：找不到 GameUserSettings.ini 文件："s + W));
    EXPECT_TRUE(disk_.writes.empty());
    EXPECT_TRUE(disk_.folders.empty());
}

TEST_F(Save, ReadFailures) {
    struct Case {
        const char* what;
        std::optional<FileError> read_fail;
        std::string content;
        long long result;
        std::string text;
    };
    // Only a hold by another program, code 32 or 33, gives -1 on reading. Other failures give 0,
    // and so does text that was read but is not valid UTF-8, which is refused before it could be
    // rewritten and damaged.
    const Case cases[] = {
        {"held by another program: told apart like a refused write", sharing, "", -1, sharing.text},
        {"a part locked by another program", locked, "", -1, locked.text},
        {"access denied (a folder, or no right to read) is no hold by another program", denied, "", 0,
         denied.text},
        {"any other read failure", disk_full, "", 0, disk_full.text},
        {"not UTF-8", std::nullopt, "KillXPMultiplier=1\n; \xB7\xFE\xCE\xF1\n", 0, "文件不是有效的 UTF-8 文本"},
    };
    for (const auto& c : cases) {
        for (bool game : {true, false}) {
            // Drops the failures and recorded paths of the previous round. The log goes with them
            // and has to be set again before the next ops().
            disk_ = {};
            disk_.log = logger_;
            disk_.files[W] = c.content;
            if (c.read_fail) disk_.read_fails[W] = *c.read_fail;
            log_.clear();
            EXPECT_EQ(c.result, game ? save_game() : save_user()) << c.what;
            const std::string line = (game ? "读取 Game.ini 失败：" : "读取 GameUserSettings.ini 失败：") + c.text;
            ASSERT_FALSE(log_.empty()) << c.what;
            EXPECT_EQ(line, log_.back()) << c.what;
            // With step lines on, the start and the path come before the failure, making 3 lines.
            // Without them the failure stands alone.
            EXPECT_EQ(game ? 3u : 1u, log_.size()) << c.what;
            EXPECT_TRUE(disk_.writes.empty()) << c.what;
            EXPECT_EQ(c.content, disk_.files[W]) << c.what;
        }
    }
}

TEST_F(Save, WriteRefusedGivesMinusOne) {
    for (const FileError& e : {sharing, denied}) {
        // Each round replaces the error stored for W, and the last one, denied, stays in place for
        // the save_user call after the loop.
        disk_.write_fails[W] = e;
        log_.clear();
        disk_.writes.clear();
        EXPECT_EQ(-1, save_game());
        // The line with the error's kind appears only when step lines are on; the save_user call
        // below logs just the failure itself.
        EXPECT_THAT(log_, ElementsAre("开始保存游戏配置...", "Game.ini 路径: "s + W, "成功读取 Game.ini，准备更新 1 个配置项",
                                      "尝试写入 Game.ini...", "写入 Game.ini 失败："s + e.text,
                                      "错误类型: "s + e.kind()));
        EXPECT_THAT(disk_.writes, ElementsAre(W));  // no mirror
        EXPECT_EQ(0u, disk_.files.count(S));
        EXPECT_TRUE(disk_.folders.empty());
    }
    log_.clear();
    EXPECT_EQ(-1, save_user());
    EXPECT_THAT(log_, ElementsAre("写入 GameUserSettings.ini 失败："s + denied.text));
}

TEST_F(Save, OtherWriteFailureGivesZero) {
    disk_.write_fails[W] = disk_full;
    // A full disk is not a refusal, so the result is 0 where a held or denied file gives -1. The
    // first four lines are the usual steps and are left unchecked here.
    EXPECT_EQ(0, save_game());
    EXPECT_THAT(log_, ::testing::ElementsAre(::testing::_, ::testing::_, ::testing::_, ::testing::_,
                                             "写入 Game.ini 失败："s + disk_full.text, "错误类型: DiskFull"));
    EXPECT_EQ(0u, disk_.files.count(S));
}

// The working copy is saved either way; the result says why the server copy
// is not.
TEST_F(Save, ServerFolderCannotBeCreated) {
    // Keyed by the folder, not the file. No write failure is set for S, so its absence at the end
    // shows that the mirror gave up before trying to write.
    disk_.mkdir_fails[S_DIR] = no_path;
    const auto result = ini::save_all({"GameUserSettings.ini", W, S, false}, dict(), disk_.ops());
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(1, result.value().count);
    ASSERT_TRUE(result.value().server_copy.failed());
    EXPECT_EQ(no_path.text, result.value().server_copy.error().text);
    EXPECT_EQ(1, ini::save_count(result));
    EXPECT_THAT(log_, ElementsAre("已更新 GameUserSettings.ini：1 个配置项", "同步到服务器目录失败："s + no_path.text));
    EXPECT_EQ(rewritten, disk_.files[W]);  // the working copy keeps its new content
    EXPECT_EQ(0u, disk_.files.count(S));
}

TEST_F(Save, MirrorFailureStillCounts) {
    // The save as a whole is still ok: the failed mirror is reported only in server_copy and in
    // the log, and the count of 1 stays.
    disk_.write_fails[S] = sharing;
    const auto result = ini::save_all({"Game.ini", W, S, true}, dict(), disk_.ops());
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(1, result.value().count);
    ASSERT_TRUE(result.value().server_copy.failed());
    EXPECT_EQ(sharing.code, result.value().server_copy.error().code);
    EXPECT_EQ("同步到服务器目录失败："s + sharing.text, log_.back());
    EXPECT_EQ(rewritten, disk_.files[W]);

    log_.clear();
    disk_ = {};
    disk_.log = logger_;
    disk_.files[W] = "KillXPMultiplier=3\n";
    // The second half repeats the mirror failure as an exception. It must be caught around the
    // mirror, so that the count for the stored working copy survives.
    disk_.throw_on_mirror = true;
    EXPECT_EQ(1, save_user());
    ASSERT_EQ(2u, log_.size());
    // Only the start is compared, because the text of std::bad_alloc differs between standard
    // libraries.
    EXPECT_THAT(log_[1], ::testing::StartsWith("同步到服务器目录失败："));
}

TEST_F(Save, UnexpectedFailureElsewhere) {
    auto ops = disk_.ops();
    // Replaces a single callback; the others still work on disk_. An exception from creating the
    // folder, unlike one from the mirror's write, ends the whole save with the general failure
    // line and a result of 0.
    ops.create_directories = [](std::string_view) -> platform::Result<void> { throw std::runtime_error("boom"); };
    EXPECT_EQ(0, ini::save_count(ini::save_all({"Game.ini", W, S, true}, dict(), ops)));
    EXPECT_EQ("保存 Game.ini 失败：boom", log_.back());
}

// The guards: the question for a server copy changed outside the tool and
// the backup, both before anything is written.
class GuardedSave : public Save {
protected:
    int asked = 0;
    // What the question returns: true lets the save replace the changed server copy, false cancels
    // it.
    bool answer = true;
    int backups = 0;
    std::optional<FileError> backup_fails;
    // What the backup was handed, as copies of the bytes.
    std::optional<std::string> kept_working, kept_server;

    // Runs a guarded save with dict() and counts the calls of both guards. The counters keep
    // adding up over several saves in one test unless the test resets them.
    ini::SaveReport save(bool game = true) {
        ini::SaveGuards g;
        g.overwrite_changed_server_copy = [this] {
            ++asked;
            return answer;
        };
        g.backup = [this](const ini::ReadCopies& read) {
            ++backups;
            kept_working = std::string(read.working_copy);
            // Clears what an earlier save left, so an empty value means that this save handed over
            // no server copy.
            kept_server.reset();
            if (read.server_copy) kept_server = std::string(*read.server_copy);
            if (backup_fails) return core::BackupResult(*backup_fails);
            // The backup's two paths differ, and the log line shows the second, shorter one.
            return core::BackupResult(core::Backup{R"(D:\srv\utils\backups\2026-01-01_00-00-00)",
                                                   R"(utils\backups\2026-01-01_00-00-00)"});
        };
        return ini::save_all_guarded({game ? "Game.ini" : "GameUserSettings.ini", W, S, game}, dict(),
                                     disk_.ops(), g);
    }
};

TEST_F(GuardedSave, ServerCopyAsTheWorkingCopyWasIsReplacedWithoutAQuestion) {
    const std::string before = disk_.files[W];
    for (const bool server_copy_there : {false, true}) {
        // The previous round rewrote the working copy, so it is put back before the server copy is
        // made equal to it again.
        disk_.files[W] = before;
        if (server_copy_there) disk_.files[S] = before;
        else disk_.files.erase(S);
        log_.clear();
        const auto r = save();
        EXPECT_EQ(1, ini::save_count(r.result));
        EXPECT_EQ(0, asked);
        EXPECT_TRUE(r.result.value().server_copy.ok());
        // The backup line falls between reading and the attempt to write, so the old bytes are
        // kept before either file changes.
        EXPECT_THAT(log_, ElementsAre("开始保存游戏配置...", "Game.ini 路径: "s + W,
                                      "成功读取 Game.ini，准备更新 1 个配置项",
                                      R"(已备份到 utils\backups\2026-01-01_00-00-00)", "尝试写入 Game.ini...",
                                      "已更新 Game.ini：1 个配置项", "已同步到服务器配置目录"));
        EXPECT_EQ(rewritten, disk_.files[S]);
    }
}

// The server copy is compared byte for byte with the working copy as it was read, before the
// rewrite. A difference in line breaks alone is enough to ask, even though every value is the
// same.
TEST_F(GuardedSave, ServerCopyChangedOutsideAsksAndNoWritesNothing) {
    struct Case {
        const char* what;
        std::string server_copy;
    } cases[] = {
        {"a value typed in Notepad", "[/Script/ShooterGame.ShooterGameMode]\nKillXPMultiplier=4\nOther=x\n"},
        {"only the line breaks differ",
         "[/Script/ShooterGame.ShooterGameMode]\r\nKillXPMultiplier=1.000000\r\nOther=x\r\n"},
    };
    for (const auto& c : cases) {
        disk_.files[S] = c.server_copy;
        disk_.writes.clear();
        log_.clear();
        asked = backups = 0;
        answer = false;
        const auto no = save();
        EXPECT_EQ(1, asked) << c.what;
        EXPECT_EQ(ini::SaveReport::Stopped::cancelled, no.stopped) << c.what;
        // After a no the save stops before the backup too, so a cancelled save leaves no backup
        // folder behind.
        EXPECT_EQ(0, backups) << c.what;
        EXPECT_TRUE(disk_.writes.empty()) << c.what;
        EXPECT_EQ("已取消保存 Game.ini：服务器目录中的文件保持不变", log_.back()) << c.what;

        answer = true;
        const auto yes = save();
        // The counters were not reset after the no, so asked is 2 for the two saves, while the
        // single backup belongs to the yes.
        EXPECT_EQ(2, asked) << c.what;
        EXPECT_EQ(1, backups) << c.what;
        EXPECT_EQ(1, ini::save_count(yes.result)) << c.what;
        EXPECT_EQ(rewritten, disk_.files[S]) << c.what;
        // The accepted save rewrote the working copy; the next case needs the original bytes again
        // for its comparison.
        disk_.files[W] = "[/Script/ShooterGame.ShooterGameMode]\nKillXPMultiplier=1.000000\nOther=x\n";
    }
}

TEST_F(GuardedSave, UnreadableServerCopyIsLeftToTheMirror) {
    disk_.files[S] = "held";
    // A server copy that can't be read can't be compared, so no question is asked. The save goes
    // on, and the mirror's own write reports the hold.
    disk_.read_fails[S] = sharing;
    disk_.write_fails[S] = sharing;
    const auto r = save(false);
    EXPECT_EQ(0, asked);
    EXPECT_EQ(1, ini::save_count(r.result));
    ASSERT_TRUE(r.result.ok());
    ASSERT_TRUE(r.result.value().server_copy.failed());
    EXPECT_EQ(sharing.text, r.result.value().server_copy.error().text);
    EXPECT_EQ(rewritten, disk_.files[W]);
}

TEST_F(GuardedSave, TheBackupKeepsTheBytesTheSaveReadEachFileReadOnce) {
    const std::string working = disk_.files[W];
    struct Case {
        const char* what;
        std::optional<std::string> server_copy;
        bool held = false;
    } cases[] = {
        {"server copy as the working copy was", working},
        {"server copy changed outside, kept as it is", "KillXPMultiplier=9\n"},
        {"no server copy yet", std::nullopt},
        {"server copy held by the server: left to the backup's own read", "held", true},
    };
    for (const auto& c : cases) {
        disk_ = {};
        disk_.log = logger_;
        disk_.files[W] = working;
        if (c.server_copy) disk_.files[S] = *c.server_copy;
        if (c.held) disk_.read_fails[S] = sharing;
        // Emptied for each case, so bytes left from the previous round cannot hide a backup that
        // was never called.
        kept_working.reset();
        kept_server.reset();
        const auto r = save();
        EXPECT_EQ(1, ini::save_count(r.result)) << c.what;
        EXPECT_EQ(kept_working, working) << c.what;
        // For a held file the backup gets no server bytes, just as when there is no server copy.
        EXPECT_EQ(kept_server, c.held ? std::nullopt : c.server_copy) << c.what;
        // One read of W and then at most one of S. The bytes compared, backed up and rewritten
        // thus come from the same read, and a change between two reads cannot slip in. The failed
        // read of a held file is listed too.
        const std::vector<std::string> reads = c.server_copy ? std::vector<std::string>{W, S} : std::vector<std::string>{W};
        EXPECT_EQ(disk_.reads, reads) << c.what;
    }
}

TEST_F(GuardedSave, AFailedBackupStopsBeforeAnyWrite) {
    backup_fails = disk_full;
    const std::string before = disk_.files[W];
    const auto r = save(false);
    // The report names the stage that stopped the save, and its result carries the backup's own
    // error, so a caller can show the cause.
    EXPECT_EQ(ini::SaveReport::Stopped::backup_failed, r.stopped);
    EXPECT_EQ(disk_full.text, r.result.error().text);
    EXPECT_EQ(0, ini::save_count(r.result));
    EXPECT_TRUE(disk_.writes.empty());
    EXPECT_EQ(before, disk_.files[W]);
    EXPECT_THAT(log_, ElementsAre("备份 GameUserSettings.ini 失败，未保存："s + disk_full.text));
}

}  // namespace
