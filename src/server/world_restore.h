// Putting a world backup back: what each backup holds, for the list, and
// the steps that restore one, planned from listings alone, without touching
// the disk. Below them, for Windows, the listings read and the steps run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/log.h"
#include "core/paths.h"
#include "platform/local_time.h"
#include "platform/result.h"
#include "server/hosting_hooks.h"

namespace server {

// One entry of a folder's listing: its path inside the listed folder
// ("TheIsland_WP\TheIsland_WP.ark", backslashes as Windows writes them).
// Folders need not be listed, a file's parents are implied; an empty folder
// is there only as an entry of its own.
struct ListedEntry {
    std::string path;
    std::uint64_t size = 0;  // bytes; 0 for a folder
    bool folder = false;
    bool operator==(const ListedEntry&) const = default;
};
using Listing = std::vector<ListedEntry>;

// A folder of backups\world and what it holds.
struct ListedBackup {
    std::string name;  // "2026-12-21_04-30-05"
    Listing entries;
    // Why its listing could not be read (the system's text); empty when read.
    std::string unreadable = {};
};

// A backup as the list shows it.
struct BackupSummary {
    std::string name;
    platform::LocalTime time;  // from the name
    std::string time_text;     // "2026-12-21 04:30:05"
    // The folders at the top of the backup: one a map, named as the server
    // named it ("TheIsland_WP", a mod map's own name), sorted.
    std::vector<std::string> maps;
    std::uint64_t bytes = 0;
    std::string size;  // size_text(bytes)
    // Why this backup cannot be restored (restore_plan's refusal); empty
    // when it can.
    std::string problem;
};

// The backups among the folders, newest first; folders whose names are not
// backup names are the user's and left out.
std::vector<BackupSummary> describe_backups(const std::vector<ListedBackup>& folders);

// The reason the backup taken just before a restore is made for.
inline constexpr std::string_view PRE_RESTORE_REASON = "恢复前";

enum class RestoreAction {
    // A world backup of SavedArks as it is now. Its rotation must spare the
    // chosen backup, which may be the oldest one kept.
    back_up_current,
    create_folder,    // path in SavedArks
    copy_file,        // from the source's path to the same path in SavedArks
    // A file or folder already not there counts as removed: an undo removes
    // what the failed step may or may not have made.
    remove_file,      // path in SavedArks
    remove_folder,    // path in SavedArks, emptied by the steps before it
    verify_file,      // path in SavedArks the same, byte for byte, as in the source
};

// Where a copy or a check reads: the backup chosen, or the backup made by
// the first step (whose folder is known only once it is made).
enum class RestoreSource { chosen_backup, pre_restore_backup };

struct RestoreStep {
    RestoreAction action = RestoreAction::copy_file;
    std::string path;  // relative, backslashes; empty for back_up_current
    RestoreSource from = RestoreSource::chosen_backup;
    std::uint64_t size = 0;  // of the file copied, checked or removed
    // A copy from the chosen backup over a file there now, and that file's
    // size: the undo puts it back rather than removing the copy.
    bool replaces = false;
    std::uint64_t replaced_size = 0;
    std::string reason;  // PRE_RESTORE_REASON for back_up_current only
    bool operator==(const RestoreStep&) const = default;
};

// The steps, run in order; step 0 is always the pre-restore backup.
struct RestorePlan {
    std::vector<RestoreStep> steps;
    // The map folders the backup holds; only their contents are replaced.
    std::vector<std::string> maps;
};

// The plan that puts the chosen backup back over SavedArks as it is now:
// the backup of the current world, the missing folders (parents first),
// every file of the backup, the files and folders of the restored maps that
// the backup does not hold, then a check of every file copied. Refused,
// with a text for the host, when an entry of either listing is not a plain
// path inside its folder (a backup folder changed by hand must not make the
// restore write elsewhere) or when a file stands where the other holds a
// folder.
platform::Result<RestorePlan> restore_plan(const Listing& backup, const Listing& current);

// When step `failed` of the plan failed (and may have done part of its
// work), the steps that put back the world of the pre-restore backup over
// what the steps until then did, the failed one included, then check the
// files put back. Empty when the pre-restore backup itself failed: nothing
// was touched. A failed step beyond the plan counts as its last.
std::vector<RestoreStep> undo_plan(const RestorePlan& plan, std::size_t failed);

// Where a restore has got to: the copies, the check of what was copied, or
// the undo after a failure (its steps counted as files).
enum class RestorePhase { copying, checking, undoing };
struct RestoreProgress {
    RestorePhase phase = RestorePhase::copying;
    std::size_t files_done = 0;
    std::size_t files_total = 0;
    std::uint64_t bytes_done = 0;
    std::uint64_t bytes_total = 0;
    bool operator==(const RestoreProgress&) const = default;
};
// "正在恢复存档… 35%（12 / 40 个文件，1.2 MB / 3.4 MB）" and the like.
std::string restore_progress_text(const RestoreProgress& p);

// How a restore ended.
enum class RestoreEnd {
    restored,     // the backup is in place, every file of it checked byte for byte
    refused,      // nothing was changed: the server runs, the backup cannot be restored, the pre-restore backup failed
    undone,       // a step failed and the world is back as it was before
    undo_failed,  // a step failed and so did putting the world back: the pre-restore backup holds it
};
struct RestoreOutcome {
    RestoreEnd end = RestoreEnd::refused;
    std::string text;                // as logged, for the dialog
    std::string pre_restore_backup;  // its folder, once made
};

// The text of a restore that failed at `why` ("<path>：<the system's text>").
// undo_problem: what the undo could not do, empty when it put everything
// back; nothing_changed: the failure came before any change.
std::string restore_failed_text(std::string_view why, std::string_view undo_problem, bool nothing_changed,
                                std::string_view pre_restore_backup, std::string_view saved_arks);

// The question a restore asks while the server runs (是: the safe stop, then the restore).
inline constexpr const char* RESTORE_WHILE_RUNNING_QUESTION =
    "服务器正在运行。恢复存档前必须先停止服务器。\n\n"
    "是：先保存世界并停止服务器，然后恢复存档\n否：不恢复";
// A restore's refusal while the server runs.
inline constexpr const char* RESTORE_REFUSED_WHILE_RUNNING = "服务器正在运行，无法恢复存档：请先停止服务器";
// "存档已恢复：<backup>", the line of a restore that worked.
std::string restored_text(std::string_view backup);
// The question after a restore that worked.
std::string start_after_restore_question(std::string_view backup);

#ifdef _WIN32
// What a folder holds, every file and folder below it by its path inside,
// sorted; an absent folder holds nothing. Safe on a worker thread.
platform::Result<Listing> list_tree(const std::string& dir);
// The backups in backups\world as describe_backups takes them: each folder
// named as a backup, with its listing (or why it could not be read); the
// user's own folders are not read. No backups\world is no backups.
platform::Result<std::vector<ListedBackup>> read_world_backups(const core::AppPaths& paths);

class WorldBackups;

// utils\world-restore-unfinished.txt: written before a restore's first change
// and removed once the world is whole again, so that a tool that ended
// part-way (a crash, a power cut) or an undo that failed leaves it behind. It
// holds the pre-restore backup's folder.
std::string unfinished_restore_path(const core::AppPaths& paths);
// The start's refusal while that file is there; none when it is not.
std::optional<std::string> unfinished_restore_refusal(const core::AppPaths& paths);

// Both run on the interface thread.
struct RestoreListener {
    std::function<void(const RestoreProgress&)> progress;
    std::function<void(const RestoreOutcome&)> done;  // once
};

struct RestoreSeams {
    // On the worker, after each step of the restore itself (not of its
    // undo) has done its work, with the file or folder in SavedArks.
    std::function<void(const RestoreStep&, const std::string& path)> after_step;
};

// Putting a world backup back, one at a time. Never under a running server:
// restore() refuses then, and the view asks RESTORE_WHILE_RUNNING_QUESTION
// and on 是 calls stop_then_restore(). The steps: the pre-restore backup
// ("恢复前", its rotation sparing the chosen backup), the plan from both
// listings, the copies and their check on a worker; on any failure the undo.
// While one runs, no server starts and no other backup runs.
class WorldRestore {
public:
    WorldRestore(const core::AppPaths& paths, core::Log log, HostingHooks hooks, WorldBackups& backups,
                 RestoreSeams seams = {});
    ~WorldRestore();
    WorldRestore(const WorldRestore&) = delete;
    WorldRestore& operator=(const WorldRestore&) = delete;

    // Restores the backup of that name in backups\world; listener.done gets
    // how it ended, also at once for a refusal.
    void restore(const std::string& backup, RestoreListener listener);
    // Stops the server safely first (when it runs), then restore().
    void stop_then_restore(const std::string& backup, RestoreListener listener);
    // From the press until the end, the safe stop before it included.
    bool running() const { return running_; }

private:
    struct Run;
    void refuse(const std::string& text, const RestoreListener& listener);
    void back_up_then_copy(std::shared_ptr<Run> run);
    void copy(std::shared_ptr<Run> run);
    void finish(const std::shared_ptr<Run>& run, RestoreOutcome outcome);

    const core::AppPaths& paths_;
    core::Log log_;
    HostingHooks hooks_;
    WorldBackups& backups_;
    RestoreSeams seams_;
    bool running_ = false;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
#endif

}  // namespace server
