// Putting a world backup back: what each backup holds, for the list, and
// the steps that restore one, planned from listings alone. The copying
// itself comes in beside; nothing here touches the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/local_time.h"
#include "platform/result.h"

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

}  // namespace server
