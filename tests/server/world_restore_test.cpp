/*
 * Tests the planning of a world restore, its undo, the list of backups and the texts shown to the
 * user, all in memory. Listings go into restore_plan, and the resulting steps are either compared
 * as short strings or run by Copier on FakeFolder objects. For a failure, undo_plan gets the same
 * plan and the index of the step that failed, and its steps run on the same folders. The undo
 * reads from the pre-restore copy, so the plan's first step has to fill that before anything is
 * changed.
 */
#include "server/world_restore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

using server::RestoreAction;
using server::RestoreSource;
using server::RestoreStep;

// A file or an empty folder ("/" at the end) and what a file holds.
struct Item {
    std::string path;
    // Its length becomes the listed size, so the size in a planned copy matches the bytes
    // FakeFolder later hands out.
    std::string content;
};
using Items = std::vector<Item>;

// Lists just what the items name: "A\\a" gives one file entry and none for the folder A. The
// planner therefore has to work out parent folders from the paths.
server::Listing listing_of(const Items& items) {
    server::Listing l;
    for (const Item& i : items) {
        // The test for empty comes first because back() on an empty string is undefined.
        if (!i.path.empty() && i.path.back() == '/') {
            l.push_back({i.path.substr(0, i.path.size() - 1), 0, true});
        } else {
            l.push_back({i.path, i.content.size(), false});
        }
    }
    return l;
}

// Gives a step as one short line, so an expected plan can be written as a list of strings. " over"
// marks a copy onto an existing file, " from pre" a step that reads the pre-restore backup. The
// size is left out; Copier compares it when it runs the copy.
std::string text_of(const RestoreStep& s) {
    const std::string pre = s.from == RestoreSource::pre_restore_backup ? " from pre" : "";
    switch (s.action) {
    case RestoreAction::back_up_current: return "backup " + s.reason;
    case RestoreAction::create_folder: return "mkdir " + s.path;
    case RestoreAction::copy_file: return "copy " + s.path + (s.replaces ? " over" : "") + pre;
    case RestoreAction::remove_file: return "rm " + s.path;
    case RestoreAction::remove_folder: return "rmdir " + s.path;
    case RestoreAction::verify_file: return "verify " + s.path + pre;
    }
    return "?";
}

std::vector<std::string> texts_of(const std::vector<RestoreStep>& steps) {
    std::vector<std::string> out;
    for (const auto& s : steps) out.push_back(text_of(s));
    return out;
}

// A folder as Windows keeps it: names without case, a file only inside a
// folder that is there, a folder removed only when empty.
class FakeFolder {
public:
    FakeFolder() = default;
    explicit FakeFolder(const Items& items) {
        for (const Item& i : items) {
            const bool folder = i.path.back() == '/';
            const std::string path = folder ? i.path.substr(0, i.path.size() - 1) : i.path;
            // Adds each ancestor before the entry itself: "M\\N\\c" stores M, then M\N. An
            // ancestor named again takes the later spelling, so kNow ends up with the folder
            // "TheIsland_WP" although its first item writes it in lower case.
            for (std::size_t at = path.find('\\'); at != std::string::npos; at = path.find('\\', at + 1))
                nodes_[key(path.substr(0, at))] = {path.substr(0, at), "", true};
            nodes_[key(path)] = {path, i.content, folder};
        }
    }

    // The empty path is the root and is there even when nothing is stored, which lets entries
    // without a parent folder be made.
    bool folder_there(const std::string& path) const {
        const auto it = nodes_.find(key(path));
        return path.empty() || (it != nodes_.end() && it->second.folder);
    }
    // Null for a folder as well as for a missing entry. The pointer leads into nodes_ and must not
    // be used after that entry is erased.
    const std::string* file(const std::string& path) const {
        const auto it = nodes_.find(key(path));
        return it != nodes_.end() && !it->second.folder ? &it->second.content : nullptr;
    }
    // Making a folder that is already there succeeds and leaves its contents alone, since they are
    // entries of their own; just its spelling may change.
    bool make_folder(const std::string& path) {
        if (!folder_there(parent(path)) || file(path)) return false;
        nodes_[key(path)] = {path, "", true};
        return true;
    }
    // Fails without the parent folder, so a plan that copies before its mkdir steps is caught
    // here.
    bool write(const std::string& path, const std::string& content) {
        if (!folder_there(parent(path)) || (folder_there(path))) return false;
        const auto it = nodes_.find(key(path));
        // Written over, a file keeps the name it had.
        nodes_[key(path)] = {it != nodes_.end() ? it->second.path : path, content, false};
        return true;
    }
    bool remove_file(const std::string& path) {
        if (folder_there(path)) return false;
        nodes_.erase(key(path));  // one not there counts as removed
        return true;
    }
    bool remove_folder(const std::string& path) {
        if (file(path)) return false;
        // An absent folder counts as removed, so an undo may name a folder whose creation failed
        // without failing itself.
        if (!folder_there(path)) return true;
        // Looking for direct children is enough, because anything deeper has its own parent folder
        // stored too. Both sides go through key(), so a child spelled in other case still blocks
        // the removal.
        for (const auto& [k, n] : nodes_) {
            if (key(parent(n.path)) == key(path)) return false;
        }
        nodes_.erase(key(path));
        return true;
    }
    // Every entry with its spelling, content and kind.
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> out;
        // Keyed by the stored spelling, not the lower-case key, so comparing two snapshots also
        // shows a name whose case has changed.
        for (const auto& [k, n] : nodes_) out[n.path] = n.folder ? "<folder>" : n.content;
        return out;
    }

private:
    struct Node {
        // The spelling to show; lookups go by the lower-case key in nodes_.
        std::string path;
        std::string content;
        bool folder = false;
    };
    // Folds ASCII letters alone: "TheIsland_WP\\A" becomes "theisland_wp\\a". The bytes of Chinese
    // names in UTF-8 lie outside A to Z and pass unchanged.
    static std::string key(std::string p) {
        for (char& c : p) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        return p;
    }
    // A name without a backslash gives "", which folder_there takes as the root.
    static std::string parent(const std::string& p) {
        const auto at = p.rfind('\\');
        return at == std::string::npos ? "" : p.substr(0, at);
    }
    // One flat map for the whole tree. The ancestors of an entry are always entries too: the
    // constructor adds them, make_folder and write insist on the parent, and remove_folder refuses
    // while a child is left.
    std::map<std::string, Node> nodes_;
};

// Runs the steps over SavedArks as a copier would; false at the first step
// the folder does not allow. With fail_at, that step does only part of its
// work (a copy half its bytes) and the run stops there.
struct Copier {
    // The folders are references, so the test can look at them after the run. The chosen backup is
    // const: no step can write to it.
    FakeFolder& saved_arks;
    const FakeFolder& chosen;
    // Filled by the back_up_current step; a step that reads from it before then finds no file and
    // fails.
    FakeFolder& pre_restore;

    // Does one step and tells whether it was done in full. With partly set it returns false in
    // every case; a copy leaves half a file behind, while the other actions change nothing.
    bool step(const RestoreStep& s, bool partly = false) {
        const FakeFolder& from = s.from == RestoreSource::chosen_backup ? chosen : pre_restore;
        switch (s.action) {
        case RestoreAction::back_up_current:
            // Assignment copies the whole tree, so later changes to saved_arks do not reach the
            // backup.
            if (!partly) pre_restore = saved_arks;
            return !partly;
        case RestoreAction::create_folder: return !partly && saved_arks.make_folder(s.path);
        case RestoreAction::copy_file: {
            const std::string* content = from.file(s.path);
            // A size in the plan that differs from the source's fails the copy, which the string
            // comparisons of plans would not notice.
            if (!content || content->size() != s.size) return false;
            if (partly) {
                // "island then" has 11 bytes, so "islan" is written. An undo has to deal with such
                // a stump, not just with files that were never begun.
                saved_arks.write(s.path, content->substr(0, content->size() / 2));
                return false;
            }
            return saved_arks.write(s.path, *content);
        }
        case RestoreAction::remove_file: return !partly && saved_arks.remove_file(s.path);
        case RestoreAction::remove_folder: return !partly && saved_arks.remove_folder(s.path);
        // Compares with the source the step names: the chosen backup during a restore, the
        // pre-restore backup when an undo checks what it brought back.
        case RestoreAction::verify_file: {
            const std::string* want = from.file(s.path);
            const std::string* got = saved_arks.file(s.path);
            return !partly && want && got && *want == *got;
        }
        }
        return false;
    }
    // Runs the steps in order and stops at the first failure. The default fail_at equals no index,
    // so the run goes to the end; an empty list succeeds, as an undo with nothing to do must.
    bool all(const std::vector<RestoreStep>& steps, std::size_t fail_at = SIZE_MAX) {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            if (i == fail_at) {
                step(steps[i], true);
                return false;
            }
            if (!step(steps[i])) {
                // Recorded as a test failure because the caller may expect false: without it, a
                // step refused before fail_at would pass for the planned failure.
                ADD_FAILURE() << "step " << i << " not possible: " << text_of(steps[i]);
                return false;
            }
        }
        return true;
    }
};

// What a host keeps: two maps, one of them a mod map, a profile added
// since the backup, a folder of old files, a map the backup was made
// without and a file beside the maps.
const Items kBackup{
    {"TheIsland_WP\\TheIsland_WP.ark", "island then"},
    {"TheIsland_WP\\76561198000000001.arkprofile", "player then"},
    {"TheIsland_WP\\SaveGames\\Cluster\\tribe.arktribe", "tribe then"},
    {"Amissa\\Amissa.ark", "mod map then"},
};
// The first two items spell the map's folder in different case and still mean one folder. This
// makes the planner match names without case when it decides between a new file, one written over
// and one to remove.
const Items kNow{
    {"theisland_wp\\theisland_wp.ark", "island now, longer"},
    {"TheIsland_WP\\76561198000000002.arkprofile", "joined since"},
    {"TheIsland_WP\\Old\\TheIsland_WP.bak", "an old copy"},
    {"TheIsland_WP\\Empty/", ""},
    {"Ragnarok_WP\\Ragnarok_WP.ark", "another map"},
    {"notes.txt", "the host's"},
};

TEST(WorldRestorePlan, StepsForEachShapeOfBackup) {
    struct Case {
        const char* shows;
        Items backup;
        Items now;
        std::vector<std::string> maps;
        std::vector<std::string> steps;
    };
    // The expected order is the same throughout: backup, new folders, copies, file removals,
    // folder removals, checks. Old files thus go after the new ones are in place. A separator
    // sorts before any other character: by plain bytes the blank in "SaveGames b" would come
    // before the backslash in "SaveGames\\Cluster" and split a folder from its contents. In the
    // case with kNow, Ragnarok_WP and notes.txt appear in no step because the backup holds
    // neither.
    const std::vector<Case> cases{
        {"an empty backup replaces nothing and removes nothing",
         {},
         {{"TheIsland_WP\\TheIsland_WP.ark", "x"}},
         {},
         {"backup 恢复前"}},
        {"one map into an empty SavedArks",
         {{"TheIsland_WP\\TheIsland_WP.ark", "ark"}, {"TheIsland_WP\\1.arkprofile", "p"}},
         {},
         {"TheIsland_WP"},
         {"backup 恢复前", "mkdir TheIsland_WP", "copy TheIsland_WP\\1.arkprofile", "copy TheIsland_WP\\TheIsland_WP.ark",
          "verify TheIsland_WP\\1.arkprofile", "verify TheIsland_WP\\TheIsland_WP.ark"}},
        {"several maps, a mod map by its own name, the one there now written over",
         {{"TheIsland_WP\\TheIsland_WP.ark", "a"}, {"MyModMap\\MyModMap.ark", "b"}, {"Amissa\\Amissa.ark", "c"}},
         {{"TheIsland_WP\\TheIsland_WP.ark", "older"}},
         {"Amissa", "MyModMap", "TheIsland_WP"},
         {"backup 恢复前", "mkdir Amissa", "mkdir MyModMap", "copy Amissa\\Amissa.ark", "copy MyModMap\\MyModMap.ark",
          "copy TheIsland_WP\\TheIsland_WP.ark over", "verify Amissa\\Amissa.ark", "verify MyModMap\\MyModMap.ark",
          "verify TheIsland_WP\\TheIsland_WP.ark"}},
        {"nested folders made parents first, an empty one kept, a folder before its look-alike",
         {{"TheIsland_WP\\SaveGames\\Cluster\\t.arktribe", "t"}, {"TheIsland_WP\\SaveGames b\\x", "x"}, {"TheIsland_WP\\Logs/", ""}},
         {{"TheIsland_WP\\TheIsland_WP.ark", "gone"}},
         {"TheIsland_WP"},
         {"backup 恢复前", "mkdir TheIsland_WP\\Logs", "mkdir TheIsland_WP\\SaveGames", "mkdir TheIsland_WP\\SaveGames\\Cluster",
          "mkdir TheIsland_WP\\SaveGames b", "copy TheIsland_WP\\SaveGames\\Cluster\\t.arktribe", "copy TheIsland_WP\\SaveGames b\\x",
          "rm TheIsland_WP\\TheIsland_WP.ark", "verify TheIsland_WP\\SaveGames\\Cluster\\t.arktribe",
          "verify TheIsland_WP\\SaveGames b\\x"}},
        {"removes only inside the maps restored; a name in other case is the same file",
         kBackup,
         kNow,
         {"Amissa", "TheIsland_WP"},
         {"backup 恢复前", "mkdir Amissa", "mkdir TheIsland_WP\\SaveGames", "mkdir TheIsland_WP\\SaveGames\\Cluster",
          "copy Amissa\\Amissa.ark", "copy TheIsland_WP\\76561198000000001.arkprofile",
          "copy TheIsland_WP\\SaveGames\\Cluster\\tribe.arktribe", "copy TheIsland_WP\\TheIsland_WP.ark over",
          "rm TheIsland_WP\\76561198000000002.arkprofile", "rm TheIsland_WP\\Old\\TheIsland_WP.bak", "rmdir TheIsland_WP\\Empty",
          "rmdir TheIsland_WP\\Old", "verify Amissa\\Amissa.ark", "verify TheIsland_WP\\76561198000000001.arkprofile",
          "verify TheIsland_WP\\SaveGames\\Cluster\\tribe.arktribe", "verify TheIsland_WP\\TheIsland_WP.ark"}},
        {"a folder removed after what it holds, deepest first",
         {{"A\\a", "a"}},
         {{"A\\x\\y\\z", "z"}, {"A\\x\\w", "w"}},
         {"A"},
         {"backup 恢复前", "copy A\\a", "rm A\\x\\w", "rm A\\x\\y\\z", "rmdir A\\x\\y", "rmdir A\\x", "verify A\\a"}},
    };
    for (const auto& c : cases) {
        const auto plan = server::restore_plan(listing_of(c.backup), listing_of(c.now));
        // Ends the test here on a refused plan, before value() is asked for.
        ASSERT_TRUE(plan.ok()) << c.shows << ": " << plan.error().text;
        EXPECT_EQ(plan.value().maps, c.maps) << c.shows;
        EXPECT_EQ(texts_of(plan.value().steps), c.steps) << c.shows;
    }
}

TEST(WorldRestorePlan, RunToTheEndPutsTheBackupBackAndLeavesTheRest) {
    FakeFolder saved_arks(kNow), pre;
    const FakeFolder chosen(kBackup);
    const auto plan = server::restore_plan(listing_of(kBackup), listing_of(kNow));
    ASSERT_TRUE(plan.ok()) << plan.error().text;
    // The extra parentheses keep the macro from taking the commas inside the braces as separators
    // between its arguments.
    ASSERT_TRUE((Copier{saved_arks, chosen, pre}.all(plan.value().steps)));
    EXPECT_EQ(pre.snapshot(), FakeFolder(kNow).snapshot()) << "the pre-restore backup is the world before";
    // The .ark written over has the backup's bytes under the lower-case name it had in kNow. The
    // later player, Old and Empty are gone, while Ragnarok_WP and notes.txt are as they were.
    const std::map<std::string, std::string> want{
        {"Amissa", "<folder>"},
        {"Amissa\\Amissa.ark", "mod map then"},
        {"Ragnarok_WP", "<folder>"},
        {"Ragnarok_WP\\Ragnarok_WP.ark", "another map"},
        {"TheIsland_WP", "<folder>"},
        {"TheIsland_WP\\76561198000000001.arkprofile", "player then"},
        {"TheIsland_WP\\SaveGames", "<folder>"},
        {"TheIsland_WP\\SaveGames\\Cluster", "<folder>"},
        {"TheIsland_WP\\SaveGames\\Cluster\\tribe.arktribe", "tribe then"},
        {"notes.txt", "the host's"},
        {"theisland_wp\\theisland_wp.ark", "island then"},
    };
    EXPECT_EQ(saved_arks.snapshot(), want);
}

// Breaks the same plan once at each of its steps, the backup and the checks included, and wants
// the undo to end in the same snapshot each time.
TEST(WorldRestoreUndo, AFailureAtAnyStepLeavesTheWorldAsBefore) {
    const auto plan = server::restore_plan(listing_of(kBackup), listing_of(kNow));
    ASSERT_TRUE(plan.ok()) << plan.error().text;
    const FakeFolder chosen(kBackup);
    const auto before = FakeFolder(kNow).snapshot();
    for (std::size_t k = 0; k < plan.value().steps.size(); ++k) {
        SCOPED_TRACE("failed at " + text_of(plan.value().steps[k]));
        // New folders for each round, so nothing left by one failure can hide or cause another.
        FakeFolder saved_arks(kNow), pre;
        Copier run{saved_arks, chosen, pre};
        ASSERT_FALSE(run.all(plan.value().steps, k));
        // k is the step that failed, not the last one done: its own half-finished work has to be
        // undone as well.
        const auto undo = server::undo_plan(plan.value(), k);
        EXPECT_TRUE(run.all(undo));
        // The snapshot holds spelling and empty folders too, so bringing back the files' bytes
        // alone would not pass.
        EXPECT_EQ(saved_arks.snapshot(), before);
    }
}

TEST(WorldRestoreUndo, StepsAfterTheFirstMiddleAndLastCopy) {
    // Chosen so that each kind of change occurs: a is new, b is written over, N is a new folder
    // and z is removed. M is there already and needs no mkdir.
    const Items backup{{"M\\a", "a"}, {"M\\b", "b"}, {"M\\N\\c", "c"}};
    const Items now{{"M\\b", "old b"}, {"M\\z", "z"}};
    const auto plan = server::restore_plan(listing_of(backup), listing_of(now));
    ASSERT_TRUE(plan.ok()) << plan.error().text;
    const auto& steps = plan.value().steps;
    ASSERT_EQ(texts_of(steps), (std::vector<std::string>{"backup 恢复前", "mkdir M\\N", "copy M\\a", "copy M\\b over", "copy M\\N\\c",
                                                         "rm M\\z", "verify M\\a", "verify M\\b", "verify M\\N\\c"}));
    struct Case {
        const char* shows;
        std::size_t failed;
        std::vector<std::string> undo;
    };
    // The undo goes backwards from the failed step. At 3, the copy over b: b comes back from the
    // pre-restore backup, a is removed, then N, and the check of b comes last. Files that are
    // merely removed get no check. The plan has nine steps, 0 to 8, so 99 gives the same list as
    // 8; the checks of a restore change nothing and have no counterpart in its undo.
    const std::vector<Case> cases{
        {"the pre-restore backup itself: nothing was touched", 0, {}},
        {"the first copy: its part goes, the new folder too", 2, {"rm M\\a", "rmdir M\\N"}},
        {"the middle copy, over a file: that file comes back and is checked", 3,
         {"copy M\\b from pre", "rm M\\a", "rmdir M\\N", "verify M\\b from pre"}},
        {"the last copy", 4, {"rm M\\N\\c", "copy M\\b from pre", "rm M\\a", "rmdir M\\N", "verify M\\b from pre"}},
        {"a check after the removals: the removed file comes back as well", 8,
         {"copy M\\z from pre", "rm M\\N\\c", "copy M\\b from pre", "rm M\\a", "rmdir M\\N", "verify M\\b from pre",
          "verify M\\z from pre"}},
        {"a step beyond the plan counts as its last", 99,
         {"copy M\\z from pre", "rm M\\N\\c", "copy M\\b from pre", "rm M\\a", "rmdir M\\N", "verify M\\b from pre",
          "verify M\\z from pre"}},
    };
    for (const auto& c : cases) EXPECT_EQ(texts_of(server::undo_plan(plan.value(), c.failed)), c.undo) << c.shows;
}

TEST(WorldRestorePlan, EntriesThatWouldWriteOutsideSavedArksAreRefused) {
    struct Case {
        std::string path;
        const char* why;
    };
    // Windows drops blanks and dots at the end of a name, so ".. " could turn into "..". CON and
    // nul are devices even with an extension, a colon inside a name opens an alternate stream, and
    // "/" separates folders just as a backslash does. A doubled backslash leaves an empty name
    // between the two.
    const std::vector<Case> cases{
        {"C:\\Windows\\win.ini", "含有盘符"},
        {"d:TheIsland_WP\\x.ark", "含有盘符"},
        {"\\\\server\\share\\x.ark", "是绝对路径"},
        {"\\\\?\\C:\\x.ark", "是绝对路径"},
        {"\\TheIsland_WP\\x.ark", "是绝对路径"},
        {"/TheIsland_WP/x.ark", "是绝对路径"},
        {"..\\x.ark", "含有“..”"},
        {"TheIsland_WP\\..\\..\\x.ark", "含有“..”"},
        {"TheIsland_WP/../../x.ark", "含有“..”"},
        {"TheIsland_WP\\.. \\x.ark", "名称无效"},
        {"TheIsland_WP\\x.ark.", "名称无效"},
        {"TheIsland_WP\\x.ark:hidden", "名称无效"},
        {"TheIsland_WP\\CON", "名称无效"},
        {"TheIsland_WP\\nul.ark", "名称无效"},
        {"TheIsland_WP\\\\x.ark", "名称无效"},
        {"TheIsland_WP\\x?.ark", "名称无效"},
        {"", "名称为空"},
    };
    for (const auto& c : cases) {
        // A good entry stands before the bad one: a single bad path refuses the whole plan, and no
        // partial plan is returned.
        const server::Listing bad{{"TheIsland_WP\\TheIsland_WP.ark", 1, false}, {c.path, 1, false}};
        const auto from_backup = server::restore_plan(bad, {});
        ASSERT_TRUE(from_backup.failed()) << c.path;
        EXPECT_EQ(from_backup.error().text, "无法恢复此备份：备份中的“" + c.path + "”" + c.why +
                                                "。恢复只会写入 SavedArks 文件夹之内，此备份文件夹可能被改动过。");
        EXPECT_EQ(from_backup.error().path, c.path);
        // The same paths on the other side, since the current listing decides what gets removed.
        // The text names the current world as the place and leaves out the hint that the backup
        // may have been altered.
        const auto from_now = server::restore_plan({{"TheIsland_WP\\TheIsland_WP.ark", 1, false}}, bad);
        ASSERT_TRUE(from_now.failed()) << c.path;
        EXPECT_EQ(from_now.error().text, "无法恢复此备份：当前存档中的“" + c.path + "”" + c.why + "。恢复只会写入 SavedArks 文件夹之内。");
    }
    // Names that only look odd are fine.
    for (const char* fine : {"TheIsland_WP\\.hidden", "TheIsland_WP\\a..b.ark", "TheIsland_WP\\CONSOLE.ark", "地图\\存档.ark",
                             "TheIsland_WP\\COM0", "TheIsland_WP\\"}) {
        // CONSOLE.ark merely begins like a device name, and "a..b.ark" has its dots within a name,
        // not as a part of their own. A backslash at the end is accepted.
        const auto plan = server::restore_plan({{fine, 1, false}}, {});
        EXPECT_TRUE(plan.ok()) << fine << ": " << plan.error().text;
    }
}

TEST(WorldRestorePlan, ListingsThatDoNotFitTogetherAreRefused) {
    struct Case {
        const char* shows;
        Items backup;
        Items now;
        std::string text;
    };
    // Neither clash of file and folder needs a folder entry: "TheIsland_WP\\A\\b" implies the
    // folder A, which meets the backup's file a despite the case. The message quotes the spelling
    // of the listing it blames, and for a duplicate that of the second entry. When the current
    // world is in the way, the user is asked to move the item; the plan does not remove it.
    const std::vector<Case> cases{
        {"one file twice in other case",
         {{"TheIsland_WP\\a.ark", "1"}, {"theisland_wp\\A.ARK", "2"}},
         {},
         "无法恢复此备份：备份中的“theisland_wp\\A.ARK”重复出现。恢复只会写入 SavedArks 文件夹之内，此备份文件夹可能被改动过。"},
        {"a file and a folder of one name in the backup",
         {{"TheIsland_WP\\a", "1"}, {"TheIsland_WP\\a\\b", "2"}},
         {},
         "无法恢复此备份：备份中的“TheIsland_WP\\a”既是文件又是文件夹。恢复只会写入 SavedArks 文件夹之内，此备份文件夹可能被改动过。"},
        {"a folder now where the backup has a file",
         {{"TheIsland_WP\\a", "1"}},
         {{"TheIsland_WP\\A\\b", "2"}},
         "无法恢复此备份：当前存档中的“TheIsland_WP\\A”是文件夹，备份中却是同名文件，请先移走它。恢复只会写入 SavedArks 文件夹之内。"},
        {"a file now where the backup has a folder",
         {{"TheIsland_WP\\a\\b", "1"}},
         {{"TheIsland_WP\\a", "2"}},
         "无法恢复此备份：当前存档中的“TheIsland_WP\\a”是文件，备份中却是同名文件夹，请先移走它。恢复只会写入 SavedArks 文件夹之内。"},
    };
    for (const auto& c : cases) {
        const auto plan = server::restore_plan(listing_of(c.backup), listing_of(c.now));
        ASSERT_TRUE(plan.failed()) << c.shows;
        EXPECT_EQ(plan.error().text, c.text) << c.shows;
    }
}

TEST(WorldRestoreList, NewestFirstWithMapsAndSize) {
    // Five folders go in and three come out, because "my old worlds" and the one ending in " copy"
    // do not have the form of a backup name.
    const std::vector<server::ListedBackup> folders{
        {"2026-12-20_04-00-00", listing_of({{"TheIsland_WP\\TheIsland_WP.ark", std::string(1536, 'x')}})},
        {"my old worlds", listing_of({{"TheIsland_WP\\TheIsland_WP.ark", "x"}})},
        {"2026-12-21_04-00-00_2", listing_of({{"..\\evil.ark", "x"}, {"TheIsland_WP\\a", "1"}})},
        {"2026-12-21_04-00-00",
         listing_of({{"TheIsland_WP\\TheIsland_WP.ark", std::string(1000, 'a')},
                     {"Amissa\\Amissa.ark", std::string(24, 'b')},
                     {"amissa\\SaveGames/", ""},
                     {"Empty_WP/", ""},
                     {"top.txt", "1"}})},
        {"2026-12-21_04-00-00 copy", {}},
    };
    const auto list = server::describe_backups(folders);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, "2026-12-21_04-00-00_2");
    // A backup that cannot be restored stays in the list with the text restore_plan would give, so
    // the user sees why.
    EXPECT_EQ(list[0].problem,
              "无法恢复此备份：备份中的“..\\evil.ark”含有“..”。恢复只会写入 SavedArks 文件夹之内，此备份文件夹可能被改动过。");
    EXPECT_EQ(list[1].name, "2026-12-21_04-00-00");
    EXPECT_EQ(list[1].time_text, "2026-12-21 04:00:00");
    // "Amissa" and "amissa" are one map, and an empty folder counts as a map as well. top.txt lies
    // in no map, yet its byte is in the total: 1000 + 24 + 1 = 1025.
    EXPECT_EQ(list[1].maps, (std::vector<std::string>{"Amissa", "Empty_WP", "TheIsland_WP"}));
    EXPECT_EQ(list[1].bytes, 1025u);
    EXPECT_EQ(list[1].size, "1.0 KB");
    EXPECT_EQ(list[1].problem, "");
    EXPECT_EQ(list[2].name, "2026-12-20_04-00-00");
    // The time is read back out of the folder name, the one place this input holds it.
    const platform::LocalTime t = list[2].time;
    EXPECT_EQ((std::vector<int>{t.year, t.month, t.day, t.hour, t.minute, t.second}), (std::vector<int>{2026, 12, 20, 4, 0, 0}));
    EXPECT_EQ(list[2].maps, std::vector<std::string>{"TheIsland_WP"});
    EXPECT_EQ(list[2].size, "1.5 KB");
}

TEST(WorldRestoreList, ABackupThatCouldNotBeReadIsListedWithWhy) {
    server::ListedBackup unreadable{"2026-12-21_04-00-00", {}};
    // The reason for the failed read is passed in beside an empty listing; without it the backup
    // would look like one that holds no maps.
    unreadable.unreadable = "D:\\backups\\world\\2026-12-21_04-00-00：拒绝访问。";
    const auto list = server::describe_backups({unreadable});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].problem, "无法读取此备份：D:\\backups\\world\\2026-12-21_04-00-00：拒绝访问。");
    EXPECT_TRUE(list[0].maps.empty());
}

TEST(WorldRestoreTexts, ProgressOfEachPhase) {
    using server::RestorePhase;
    struct Case {
        server::RestoreProgress p;
        const char* text;
    };
    // The percentage follows bytes, not files: 12 of 40 files would be 30%, but 1258291 of 3565158
    // bytes is 35%. With nothing to copy it is 100%, so an empty backup does not seem stuck at
    // zero. The undo counts steps and shows no percentage.
    const std::vector<Case> cases{
        {{RestorePhase::copying, 0, 40, 0, 3565158}, "正在恢复存档… 0%（0 / 40 个文件，0 B / 3.4 MB）"},
        {{RestorePhase::copying, 12, 40, 1258291, 3565158}, "正在恢复存档… 35%（12 / 40 个文件，1.2 MB / 3.4 MB）"},
        {{RestorePhase::copying, 0, 0, 0, 0}, "正在恢复存档… 100%（0 / 0 个文件，0 B / 0 B）"},
        {{RestorePhase::checking, 20, 40, 1782579, 3565158}, "正在逐字节核对恢复的文件… 50%（20 / 40 个文件）"},
        {{RestorePhase::undoing, 3, 5, 0, 0}, "恢复失败，正在撤销…（3 / 5 步）"},
    };
    for (const auto& c : cases) EXPECT_EQ(server::restore_progress_text(c.p), c.text);
}

TEST(WorldRestoreTexts, OutcomesSayWhatIsOnTheDiskNow) {
    EXPECT_EQ(server::restored_text("2026-12-21_04-30-05"), "存档已恢复：2026-12-21_04-30-05");
    EXPECT_EQ(server::start_after_restore_question("2026-12-21_04-30-05"), "存档已恢复：2026-12-21_04-30-05\n\n是否现在启动服务器？");
    struct Case {
        const char* shows;
        const char* undo_problem;
        bool nothing_changed;
        std::string text;
    };
    const std::string why = "C:\\S\\a.ark：拒绝访问。";
    // The flag and the undo's own problem choose between three endings. With nothing changed, no
    // backup is mentioned. After a good undo its path is given for information. After a failed one
    // the text also warns against starting the server and names both folders for copying the world
    // back by hand.
    const std::vector<Case> cases{
        {"before any change", "", true, "恢复存档失败：" + why + "\n存档未做任何改动。"},
        {"undone", "", false,
         "恢复存档失败：" + why + "\n已撤销恢复：存档已复原为恢复前的样子，复原的文件已逐字节核对。恢复前的备份：C:\\B\\pre"},
        {"the undo failed too", "C:\\S\\b.ark：拒绝访问。", false,
         "恢复存档失败：" + why + "\n撤销也未能完成：C:\\S\\b.ark：拒绝访问。\n存档现在不完整，请先不要启动服务器。恢复前的存档完整保存在 "
                                 "C:\\B\\pre，请把其中的内容复制回 C:\\S。"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(server::restore_failed_text(why, c.undo_problem, c.nothing_changed, "C:\\B\\pre", "C:\\S"), c.text) << c.shows;
}

}  // namespace
