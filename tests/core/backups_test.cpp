/*
 * Checks how backup folders are named, recognised, ordered and pruned, and how a whole save
 * behaves when files are missing, held or cannot be copied. The naming and ordering tests call
 * pure functions on lists of names. The saving tests hand make_backup a set of callbacks over a
 * file system in memory, then look at the maps behind it. Those maps and the clock are shared by
 * successive saves within a test, so the order of the saves decides which folders count as old.
 */
#include "core/backups.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using core::BackupTime;

// The plain stamp is the first name tried; after that the lowest free number from 2 up is taken.
// With the plain name and -3 present, the result is -2, so a number says nothing certain about the
// order of making.
TEST(BackupNames, StampAndSuffixes) {
    const BackupTime t{2026, 3, 4, 5, 6, 7};
    struct Case {
        const char* what;
        std::vector<std::string> existing;
        const char* name;
    } cases[] = {
        {"first of its second", {}, "2026-03-04_05-06-07"},
        {"second in one second", {"2026-03-04_05-06-07"}, "2026-03-04_05-06-07-2"},
        {"third", {"2026-03-04_05-06-07", "2026-03-04_05-06-07-2"}, "2026-03-04_05-06-07-3"},
        {"a gap is filled", {"2026-03-04_05-06-07", "2026-03-04_05-06-07-3"}, "2026-03-04_05-06-07-2"},
        {"other seconds do not count", {"2026-03-04_05-06-06", "2026-03-04_05-06-08"}, "2026-03-04_05-06-07"},
    };
    for (const auto& c : cases) EXPECT_EQ(core::backup_folder_name(t, c.existing), c.name) << c.what;
    EXPECT_EQ(core::backup_stamp({2031, 12, 31, 23, 59, 59}), "2031-12-31_23-59-59");
}

// A suffix counts from 2 up and without a leading zero, the same forms that naming produces.
// Whatever fails this check is left out of the ordering and is never pruned, so loosening it would
// put a user's own folders at risk.
TEST(BackupNames, OnlyOurShapeCounts) {
    struct Case {
        const char* name;
        bool ours;
    } cases[] = {
        {"2026-03-04_05-06-07", true},  {"2026-03-04_05-06-07-2", true}, {"2026-03-04_05-06-07-12", true},
        {"2026-03-04_05-06-07-1", false}, {"2026-03-04_05-06-07-0", false}, {"2026-03-04_05-06-07-02", false},
        {"2026-03-04_05-06-07-", false}, {"2026-03-04_05-06-07x", false}, {"2026-03-04 05-06-07", false},
        {"2026-3-04_05-06-07", false},  {"新建文件夹", false},            {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(core::is_backup_folder_name(c.name), c.ours) << c.name;
}

// Compared as text, -10 would come before -2; as numbers, 10 is the newer. The plain name ranks as
// the oldest of its second, and the folder with a foreign name drops out of the result.
TEST(BackupNames, NewestFirstSortsSuffixesAsNumbers) {
    const std::vector<std::string> names = {
        "2026-03-04_05-06-07",    "2026-03-04_05-06-07-10", "2026-03-04_05-06-07-2",
        "2025-12-31_23-59-59",    "其他",                   "2026-03-04_05-06-08",
    };
    EXPECT_EQ(core::backups_newest_first(names),
              (std::vector<std::string>{"2026-03-04_05-06-08", "2026-03-04_05-06-07-10", "2026-03-04_05-06-07-2",
                                        "2026-03-04_05-06-07", "2025-12-31_23-59-59"}));
    // Made at the same moment: the names decide.
    std::vector<core::BackupFolder> same_time;
    // An equal time of 7 for each folder leaves the decision to the names, so the order is the one
    // above.
    for (const auto& n : names) same_time.push_back({n, 7});
    // Five of the six names are backups. Keeping three leaves the last two of the newest-first
    // order to go.
    EXPECT_EQ(core::backups_beyond(same_time, 3),
              (std::vector<std::string>{"2026-03-04_05-06-07", "2025-12-31_23-59-59"}));
    // The limit equals the number of backups; the sixth folder is not counted towards it.
    EXPECT_TRUE(core::backups_beyond(same_time, 5).empty());
}

TEST(BackupOrder, TheTimeAFolderWasMadeDecidesNotItsName) {
    // Made in this order while the clock jumped about.
    const std::vector<core::BackupFolder> folders = {
        {"2099-01-01_00-00-00", 10}, {"2026-03-04_05-06-07", 20}, {"2001-01-01_00-00-00", 30},
        {"2026-03-04_05-06-07-2", 20}, {"其他", 40},
    };
    // Times run 30, 20, 20, 10. The two made at 20 are told apart by suffix, -2 first, and the
    // folder made at 40 is missing because its name is not a backup's.
    EXPECT_EQ(core::backups_newest_first(folders),
              (std::vector<std::string>{"2001-01-01_00-00-00", "2026-03-04_05-06-07-2", "2026-03-04_05-06-07",
                                        "2099-01-01_00-00-00"}));
    // The folder stamped 2099 goes although its name is the latest, as its time of 10 is the
    // lowest.
    EXPECT_EQ(core::backups_beyond(folders, 2), (std::vector<std::string>{"2026-03-04_05-06-07", "2099-01-01_00-00-00"}));
    // The folder just made stays even when everything says it is the oldest.
    EXPECT_EQ(core::backups_beyond(folders, 1, "2099-01-01_00-00-00"),
              (std::vector<std::string>{"2001-01-01_00-00-00", "2026-03-04_05-06-07-2", "2026-03-04_05-06-07"}));
}

// A small file system in memory: files by full path, folders with the order
// they were made in.
struct FakeFs {
    std::map<std::string, std::string> files;
    // The value is a rising number that stands for the time of making; a higher one is newer.
    std::map<std::string, std::uint64_t> folders;
    // The last number given out. Tests that place folders by hand raise it themselves, so that
    // later saves count as newer.
    std::uint64_t made = 0;
    std::set<std::string> failing_copies;  // sources whose copy fails
    std::set<std::string> held;            // sources another program holds
    // Tests change this between saves; it sets the stamp in the name and has no part in the order
    // of making.
    BackupTime clock{2026, 1, 1, 0, 0, 0};

    // The callbacks keep a pointer to this object, so it must outlive the returned operations and
    // must not be moved meanwhile.
    core::BackupOps ops() {
        core::BackupOps o;
        // Looks among files only; a folder's path gives false.
        o.exists = [this](std::string_view p) { return files.count(std::string(p)) > 0; };
        o.list_folders = [this](std::string_view d) {
            std::vector<core::BackupFolder> out;
            // The closing separator keeps a sibling whose name merely begins with the same text
            // from being listed.
            const std::string prefix = std::string(d) + "\\";
            // A further separator after the prefix means a deeper folder. For backups, backups\a
            // is listed and backups\a\WindowsServer is not.
            for (const auto& [f, when] : folders)
                if (f.rfind(prefix, 0) == 0 && f.find('\\', prefix.size()) == std::string::npos)
                    out.push_back({f.substr(prefix.size()), when});
            return platform::Result<std::vector<core::BackupFolder>>(out);
        };
        o.create_directories = [this](std::string_view d) {
            // A folder that is already there keeps its first number, since try_emplace does not
            // overwrite. The counter still rises, which leaves gaps but keeps the order.
            folders.try_emplace(std::string(d), ++made);
            return platform::Result<void>();
        };
        o.copy = [this](std::string_view from, std::string_view to) -> platform::Result<void> {
            // 112 is the Windows code for a full disk and 32 the one for a sharing violation. The
            // last value is true just for the held file, the kind of failure that an item may
            // allow.
            if (failing_copies.count(std::string(from))) return platform::Error{112, "磁盘空间不足。", false};
            if (held.count(std::string(from))) return platform::Error{32, "另一个程序正在使用此文件。", true};
            // at() throws when the source is missing, so a save that copies without asking exists
            // first fails its test.
            files[std::string(to)] = files.at(std::string(from));
            return {};
        };
        o.remove_tree = [this](std::string_view d) {
            const std::string prefix = std::string(d);
            // The separator in the comparison matters: removing the folder ending in -07 must
            // leave its neighbour ending in -07-2 alone.
            std::erase_if(files, [&](const auto& kv) { return kv.first.rfind(prefix + "\\", 0) == 0; });
            std::erase_if(folders, [&](const auto& kv) {
                return kv.first == prefix || kv.first.rfind(prefix + "\\", 0) == 0;
            });
            return platform::Result<void>();
        };
        // The clock is read at each call, so operations taken earlier still see a later change.
        o.now = [this] { return clock; };
        return o;
    }
};

const std::string DIR = R"(C:\工具\utils\backups)";

TEST(MakeBackup, CopiesWhatExistsUnderItsName) {
    FakeFs fs;
    fs.files[R"(C:\工具\utils\Game.ini)"] = "A=1\r\n";
    // The second source does not exist here; it is passed over without an error and the save still
    // succeeds.
    const std::vector<core::BackupItem> items = {{R"(C:\工具\utils\Game.ini)", "Game.ini"},
                                                {R"(C:\srv\WindowsServer\Game.ini)", R"(WindowsServer\Game.ini)"}};
    const auto made = core::make_backup(DIR, items, fs.ops());
    ASSERT_TRUE(made.ok());
    const core::Backup& r = made.value();
    EXPECT_EQ(r.folder, DIR + R"(\2026-01-01_00-00-00)");
    // The log line shows the path from utils on, without the folder the tool is installed in.
    EXPECT_EQ(core::backup_log_line(r), R"(已备份到 utils\backups\2026-01-01_00-00-00)");
    EXPECT_EQ(fs.files.at(r.folder + R"(\Game.ini)"), "A=1\r\n");
    EXPECT_FALSE(fs.files.count(r.folder + R"(\WindowsServer\Game.ini)"));

    // Neither file there: no folder at all.
    FakeFs empty;
    const auto none = core::make_backup(DIR, items, empty.ops());
    ASSERT_TRUE(none.ok());
    // Success with an empty folder name means there was nothing to back up. Callers have to tell
    // this apart from a failure.
    EXPECT_TRUE(none.value().folder.empty());
    EXPECT_TRUE(empty.folders.empty());
}

TEST(MakeBackup, KeepsTheNewestThirtyAndLeavesOtherFolders) {
    FakeFs fs;
    fs.files[R"(C:\w\Game.ini)"] = "x";
    // Number 0 makes this the oldest folder of all, so it would be the first to go if foreign
    // names were pruned.
    fs.folders.emplace(DIR + R"(\我的东西)", 0);
    const std::vector<core::BackupItem> items = {{R"(C:\w\Game.ini)", "Game.ini"}};
    std::vector<std::string> made;
    for (int i = 0; i < 33; ++i) {
        // Integer division gives 0, 0, 1, 1 and so on up to 16, so each odd save gets the suffix
        // -2.
        fs.clock.second = i / 2;  // two saves in each second
        made.push_back(core::make_backup(DIR, items, fs.ops()).value().folder);
    }
    EXPECT_EQ(made[1], DIR + R"(\2026-01-01_00-00-00-2)");
    std::vector<std::string> left;
    const auto listed = fs.ops().list_folders(DIR);
    for (const auto& f : listed.value()) left.push_back(f.name);
    // The one extra is the user's own folder, which neither counts towards the limit nor is
    // removed.
    EXPECT_EQ(left.size(), core::BACKUPS_KEPT + 1);
    EXPECT_TRUE(std::count(left.begin(), left.end(), "我的东西"));
    // 33 saves less the 30 kept leave the first three to go; the names in the listing lack the
    // path, hence the substr.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(std::count(left.begin(), left.end(), made[i].substr(DIR.size() + 1))) << made[i];
    for (int i = 3; i < 33; ++i)
        EXPECT_TRUE(fs.files.count(made[i] + R"(\Game.ini)")) << made[i];
}

TEST(MakeBackup, TheNewFolderSurvivesThirtyStampedInTheFuture) {
    FakeFs fs;
    fs.files[R"(C:\w\Game.ini)"] = "x";
    // The folders get the numbers 1 to 30, older than the coming save though their names lie far
    // ahead of it. Pruning by name would delete the backup just made.
    for (int i = 0; i < 30; ++i) fs.folders.emplace(DIR + R"(\2099-01-01_00-00-)" + (i < 10 ? "0" : "") + std::to_string(i), ++fs.made);
    const auto made = core::make_backup(DIR, {{R"(C:\w\Game.ini)", "Game.ini"}}, fs.ops());
    ASSERT_TRUE(made.ok());
    EXPECT_EQ(made.value().folder, DIR + R"(\2026-01-01_00-00-00)");
    EXPECT_EQ(fs.files.at(made.value().folder + R"(\Game.ini)"), "x");
    EXPECT_EQ(fs.folders.size(), 30u + 1);  // the backups folder itself
    // The folder made first went, whatever its name.
    EXPECT_FALSE(fs.folders.count(DIR + R"(\2099-01-01_00-00-00)"));
    // The last of the thirty is still there, so just the one over the limit was removed.
    EXPECT_TRUE(fs.folders.count(DIR + R"(\2099-01-01_00-00-29)"));

    // The next save, still in 2026, keeps both of its own and drops another
    // of the early ones.
    fs.clock.second = 1;
    const auto next = core::make_backup(DIR, {{R"(C:\w\Game.ini)", "Game.ini"}}, fs.ops());
    ASSERT_TRUE(next.ok());
    EXPECT_TRUE(fs.folders.count(made.value().folder));
    EXPECT_TRUE(fs.folders.count(next.value().folder));
    // Number 2 is now the oldest, so the folder ending in -01 makes room.
    EXPECT_FALSE(fs.folders.count(DIR + R"(\2099-01-01_00-00-01)"));
}

TEST(MakeBackup, AFailedCopyLeavesNoFolderAndRemovesNothingOld) {
    FakeFs fs;
    fs.files[R"(C:\w\Game.ini)"] = "x";
    fs.files[R"(C:\s\Game.ini)"] = "y";
    const std::vector<core::BackupItem> items = {{R"(C:\w\Game.ini)", "Game.ini"},
                                                {R"(C:\s\Game.ini)", R"(WindowsServer\Game.ini)"}};
    // Thirty good saves fill the limit exactly, so one more success would prune the oldest.
    for (int i = 0; i < 30; ++i) {
        fs.clock.minute = i;
        ASSERT_TRUE(core::make_backup(DIR, items, fs.ops()).ok());
    }
    // The second item fails, after the first has already been copied; the half-filled folder has
    // to be removed again.
    fs.failing_copies.insert(R"(C:\s\Game.ini)");
    fs.clock.hour = 1;
    const auto r = core::make_backup(DIR, items, fs.ops());
    ASSERT_TRUE(r.failed());
    EXPECT_EQ(r.error().text, "磁盘空间不足。");
    // Still thirty: the new folder is gone, and pruning did not happen, so a failed save costs no
    // old backup.
    EXPECT_EQ(fs.ops().list_folders(DIR).value().size(), 30u);
    EXPECT_FALSE(fs.files.count(DIR + R"(\2026-01-01_01-00-00\Game.ini)"));
}

TEST(MakeBackup, AHeldServerCopyIsLeftOutOnlyWhenAllowed) {
    // The third value of the item decides. When it is true, a held source is skipped and the rest
    // is kept; when false, the save fails and the copy already made goes with its folder.
    for (const bool allowed : {true, false}) {
        FakeFs fs;
        fs.files[R"(C:\w\Game.ini)"] = "x";
        fs.files[R"(C:\s\Game.ini)"] = "y";
        fs.held.insert(R"(C:\s\Game.ini)");
        const auto r = core::make_backup(
            DIR, {{R"(C:\w\Game.ini)", "Game.ini"}, {R"(C:\s\Game.ini)", R"(WindowsServer\Game.ini)", allowed}},
            fs.ops());
        EXPECT_EQ(r.failed(), !allowed);
        EXPECT_EQ(fs.files.count(DIR + R"(\2026-01-01_00-00-00\Game.ini)"), allowed ? 1u : 0u);
    }
}

}  // namespace
