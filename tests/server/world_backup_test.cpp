/*
 * Checks how world backups are named, rotated and measured, and how a share of the total becomes a
 * percentage. Inputs are literals and results are return values, so the tests need no folder and
 * share no state.
 */
#include "server/world_backup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(WorldBackupNames, FolderNameAndWhatCountsAsOne) {
    EXPECT_EQ(server::backup_folder_name({2026, 1, 2, 3, 4, 5}), "2026-01-02_03-04-05");
    EXPECT_EQ(server::backup_folder_name({2026, 12, 31, 23, 59, 59}), "2026-12-31_23-59-59");
    struct Case {
        const char* name;
        bool backup;
    };
    // The last name opens with a full-width 2, several bytes in UTF-8, so a digit test must accept
    // ASCII digits alone.
    const std::vector<Case> cases{
        {"2026-12-21_04-30-05", true},  {"2026-12-21_04-30-05_2", true}, {"2026-12-21_04-30-05_", false},
        {"2026-12-21_04-30-05 copy", false}, {"2026-12-21", false},      {"my world", false},
        {"2026-12-21-04-30-05", false}, {"２026-12-21_04-30-05", false},
    };
    for (const auto& c : cases) EXPECT_EQ(server::is_backup_folder_name(c.name), c.backup) << c.name;
}

TEST(WorldBackupNames, RotationKeepsTheNewestAndLeavesOtherFolders) {
    const std::vector<std::string> names{"2026-12-21_04-00-00",   "keep me",  "2026-12-19_04-00-00",
                                         "2026-12-21_04-00-00_2", "2026-12-20_04-00-00"};
    // Four of the five names are backups; "keep me" neither uses up a place nor is removed.
    // Keeping 2 leaves both of the 21st, and the result runs oldest first although the input is
    // unsorted.
    EXPECT_EQ(server::backups_to_remove(names, 2),
              (std::vector<std::string>{"2026-12-19_04-00-00", "2026-12-20_04-00-00"}));
    EXPECT_EQ(server::backups_to_remove(names, 3), std::vector<std::string>{"2026-12-19_04-00-00"});
    EXPECT_TRUE(server::backups_to_remove(names, 20).empty());
    EXPECT_EQ(server::backups_to_remove(names, 1).back(), "2026-12-21_04-00-00") << "the _2 one is newer";
}

TEST(WorldBackupNames, SizesAndPercent) {
    struct Case {
        std::uint64_t bytes;
        const char* text;
    };
    // The unit is picked before rounding: 1048575 is one byte short of a megabyte, so it stays in
    // KB and rounds up to 1024.0.
    const std::vector<Case> cases{
        {0, "0 B"},           {1023, "1023 B"},          {1024, "1.0 KB"},
        {1536, "1.5 KB"},     {1048575, "1024.0 KB"},    {356725555, "340.2 MB"},
        {1610612736, "1.50 GB"}, {UINT64_MAX, "17179869184.00 GB"},
    };
    for (const auto& c : cases) EXPECT_EQ(server::size_text(c.bytes), c.text) << c.bytes;
    EXPECT_EQ(server::percent_of(0, 0), 100);
    EXPECT_EQ(server::percent_of(1, 3), 33);
    // The product with 100 would not fit in 64 bits. The exact share is a hair below 50, so an
    // exact integer floor would give 49.
    EXPECT_EQ(server::percent_of(UINT64_MAX / 2, UINT64_MAX), 50);
}

TEST(WorldBackupNames, RotationBeforeARestoreSparesTheChosenBackup) {
    const std::vector<std::string> names{"2026-12-19_04-00-00", "2026-12-20_04-00-00", "2026-12-21_04-00-00"};
    struct Case {
        const char* shows;
        const char* spare;
        std::vector<std::string> removed;
    };
    // The spared backup comes on top of the one kept: the 21st stays as newest, the 19th as
    // spared, and the 20th goes.
    const std::vector<Case> cases{
        {"the oldest, due to go, stays", "2026-12-19_04-00-00", {"2026-12-20_04-00-00"}},
        {"one kept anyway changes nothing", "2026-12-21_04-00-00", {"2026-12-19_04-00-00", "2026-12-20_04-00-00"}},
        {"no restore", "", {"2026-12-19_04-00-00", "2026-12-20_04-00-00"}},
    };
    for (const auto& c : cases) EXPECT_EQ(server::backups_to_remove(names, 1, c.spare), c.removed) << c.shows;
}

}  // namespace
