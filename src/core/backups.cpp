/*
 * Makes a dated copy of the files about to be overwritten, then prunes old copies. make_backup
 * drives the flow: it picks the items that exist, lists the folders already there, derives a free
 * name from the clock, copies, and hands the same listing plus the new folder to the rotation.
 * Recognising and ordering names both rest on one strict parser, so a folder whose name it refuses
 * is neither sorted nor removed. Disk and clock are reached only through the ops passed in, and no
 * state is kept between calls.
 */
#include "core/backups.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <set>

#include "core/paths.h"

namespace core {
namespace {

// Pads on the left with zeros up to width; a longer number is written whole, so 7 at width 2 gives
// 07 and 123 gives 123.
void put_number(std::string& out, int v, int width) {
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    const auto n = static_cast<int>(r.ptr - buf);
    for (int i = n; i < width; ++i) out += '0';
    out.append(buf, r.ptr);
}

bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The suffix number of one of our names: 1 for a bare stamp.
struct Parsed {
    std::string_view stamp;
    unsigned long long suffix = 1;
};

// Checks the shape only, not the ranges: a month of 13 still parses. The stamp returned is a view
// into name, so the caller's string must outlive it.
std::optional<Parsed> parse(std::string_view name) {
    // yyyy-MM-dd_HH-mm-ss is 19 characters.
    if (name.size() < 19) return std::nullopt;
    const std::string_view stamp = name.substr(0, 19);
    static constexpr std::string_view shape = "dddd-dd-dd_dd-dd-dd";
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool digit = stamp[i] >= '0' && stamp[i] <= '9';
        if (shape[i] == 'd' ? !digit : stamp[i] != shape[i]) return std::nullopt;
    }
    Parsed p{stamp, 1};
    const std::string_view rest = name.substr(19);
    if (rest.empty()) return p;
    // all_digits refuses an empty text, so a name ending in a bare '-' stops there and rest[1] is
    // read only when it exists. A leading zero is refused so that each number has one spelling: -2
    // parses, -02 does not.
    if (rest[0] != '-' || !all_digits(rest.substr(1)) || rest[1] == '0') return std::nullopt;
    const auto r = std::from_chars(rest.data() + 1, rest.data() + rest.size(), p.suffix);
    // A suffix too large for the type fails here, and so does -1, because the bare stamp already
    // stands for 1.
    if (r.ec != std::errc() || p.suffix < 2) return std::nullopt;
    return p;
}

}  // namespace

std::string backups_dir(const AppPaths& paths) { return join_path(parent_path(paths.CONFIG_FILE), "backups"); }

std::string backup_stamp(const BackupTime& t) {
    std::string s;
    put_number(s, t.year, 4);
    s += '-';
    put_number(s, t.month, 2);
    s += '-';
    put_number(s, t.day, 2);
    s += '_';
    put_number(s, t.hour, 2);
    s += '-';
    put_number(s, t.minute, 2);
    s += '-';
    put_number(s, t.second, 2);
    return s;
}

// Gives the lowest free number: with the stamp and stamp-2 taken, the result is stamp-3. The set
// holds views into existing, which stays alive for the whole call.
std::string backup_folder_name(const BackupTime& t, const std::vector<std::string>& existing) {
    const std::string stamp = backup_stamp(t);
    // Folder names compare without letter case on Windows; ours have none.
    const std::set<std::string_view> taken(existing.begin(), existing.end());
    if (!taken.count(stamp)) return stamp;
    for (unsigned long long n = 2;; ++n) {
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, n);
        std::string name = stamp + '-' + std::string(buf, r.ptr);
        if (!taken.count(name)) return name;
    }
}

bool is_backup_folder_name(std::string_view name) { return parse(name).has_value(); }

// Each entry keeps views and a pointer into folders instead of copies; names are copied only once
// the order is settled.
std::vector<std::string> backups_newest_first(const std::vector<BackupFolder>& folders) {
    struct Ours {
        Parsed parsed;
        std::uint64_t made;
        const std::string* name;
    };
    std::vector<Ours> ours;
    for (const auto& f : folders)
        if (auto p = parse(f.name)) ours.push_back({*p, f.created, &f.name});
    // A stamp's digits sort by time; within one second, by suffix.
    std::sort(ours.begin(), ours.end(), [](const Ours& a, const Ours& b) {
        if (a.made != b.made) return a.made > b.made;
        if (a.parsed.stamp != b.parsed.stamp) return a.parsed.stamp > b.parsed.stamp;
        // Suffixes compare as numbers, so -10 counts as newer than -9, which a comparison of text
        // would reverse.
        return a.parsed.suffix > b.parsed.suffix;
    });
    std::vector<std::string> out;
    out.reserve(ours.size());
    for (const auto& o : ours) out.push_back(*o.name);
    return out;
}

std::vector<std::string> backups_newest_first(const std::vector<std::string>& names) {
    std::vector<BackupFolder> folders;
    folders.reserve(names.size());
    // Equal times make the sort fall through to stamp and suffix.
    for (const auto& n : names) folders.push_back({n, 0});
    return backups_newest_first(folders);
}

std::vector<std::string> backups_beyond(const std::vector<BackupFolder>& folders, std::size_t keep,
                                        std::string_view just_made) {
    std::vector<std::string> sorted = backups_newest_first(folders);
    // The new folder counts as the newest, so the rotation can never take
    // the copy the save is about to rely on.
    if (const auto it = std::find(sorted.begin(), sorted.end(), just_made); !just_made.empty() && it != sorted.end())
        std::rotate(sorted.begin(), it, it + 1);
    if (sorted.size() <= keep) return {};
    return {sorted.begin() + static_cast<std::ptrdiff_t>(keep), sorted.end()};
}

BackupResult make_backup(std::string_view backups_dir, const std::vector<BackupItem>& items, const BackupOps& ops) {
    std::vector<const BackupItem*> present;
    for (const auto& item : items)
        if (ops.exists(item.source)) present.push_back(&item);
    // Returns before anything is created, so a save with nothing to copy leaves no empty folder
    // behind.
    if (present.empty()) return Backup{};

    if (auto made = ops.create_directories(backups_dir); made.failed()) return made.error();
    // A listing that fails counts as an empty one; the rotation below then sees just the new
    // folder and removes nothing.
    const std::vector<BackupFolder> before = ops.list_folders(backups_dir).value_or(std::vector<BackupFolder>{});
    std::vector<std::string> taken;
    taken.reserve(before.size());
    for (const auto& f : before) taken.push_back(f.name);
    const std::string name = backup_folder_name(ops.now(), taken);
    const std::string folder = join_path(backups_dir, name);
    for (const BackupItem* item : present) {
        const std::string to = join_path(folder, item->name);
        // An item name may hold a subfolder, so the parent of the target is created for each item;
        // this also creates the backup folder itself with the first one.
        platform::Result<void> copied = ops.create_directories(parent_path(to));
        if (copied.ok()) copied = ops.copy(item->source, to);
        // copied holds the result of whichever step ran last, so a refusal while creating the
        // folder is passed over as well as one while copying. Other errors still end the backup,
        // even for an item that may be skipped.
        if (copied.failed() && copied.error().refused && item->skip_if_held) continue;
        if (copied.failed()) {
            // Half a backup is no backup: it would be offered for a restore.
            (void)ops.remove_tree(folder);
            return copied.error();
        }
    }

    std::vector<BackupFolder> now = before;
    // The listing was taken before the folder existed, so it is added by hand, with the largest
    // time to sort it as the newest.
    now.push_back({name, std::numeric_limits<std::uint64_t>::max()});
    for (const auto& old : backups_beyond(now, BACKUPS_KEPT, name)) (void)ops.remove_tree(join_path(backups_dir, old));
    return Backup{folder, "utils\\backups\\" + name};
}

std::string backup_log_line(const Backup& b) { return "已备份到 " + b.shown; }

}  // namespace core
