/*
 * Plans how a world backup is put back, working from folder listings and returning steps and texts
 * without touching a disk. tree_of turns a listing into maps of files and folders keyed without
 * case, and refuses paths that are not plain names inside the folder. describe_backups uses it to
 * tell which backups can be read as a world, and restore_plan compares the backup's tree with the
 * current one to put the steps in order. undo_plan walks such a plan backwards from the step that
 * failed. The last functions word progress and outcome for the host.
 */
#include "server/world_restore.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "core/unicode_case.h"
#include "platform/text.h"
#include "server/world_backup.h"

namespace server {
namespace {

bool separator(char c) {
    return c == '\\' || c == '/';
}

// Windows compares names without case: the key two spellings of one file share.
// The separator becomes the lowest character, so a folder sorts straight
// before what it holds ("a", "a\b", "a b").
std::string key_of(std::string_view path) {
    // The path must already be in backslash form, since a forward slash is left as it is. \x01
    // cannot clash with a character of an accepted name, because why_not_plain refuses everything
    // below 0x20.
    std::string k = core::to_lower_unicode(path);
    std::replace(k.begin(), k.end(), '\\', '\x01');
    return k;
}

bool tree_order(const std::string& a, const std::string& b) {
    const std::string ka = key_of(a), kb = key_of(b);
    // Two spellings that share a key are told apart by their raw text, so the sort has a definite
    // order.
    return ka != kb ? ka < kb : a < b;
}

std::vector<std::string> split(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Runs one past the end to close the last part. A doubled or trailing separator gives an empty
    // part, which why_not_plain refuses.
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || separator(path[i])) {
            parts.emplace_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

std::string first_part(std::string_view path) {
    // Without a separator find gives npos, and the whole path is the first part.
    return std::string(path.substr(0, path.find('\\')));
}

std::size_t depth(std::string_view path) {
    // Counts separators: "a" is 0 and "a\b\c" is 2.
    return static_cast<std::size_t>(std::count(path.begin(), path.end(), '\\'));
}

// Names the system takes for a device wherever they stand, with any extension.
bool device_name(std::string_view part) {
    // Cut at the first dot and then stripped of trailing spaces: "NUL.tar.gz" becomes "nul" and
    // "con .txt" becomes "con".
    std::string base = core::to_lower_unicode(part.substr(0, part.find('.')));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    if (base == "con" || base == "prn" || base == "aux" || base == "nul") return true;
    // Matches com1 to com9 and lpt1 to lpt9; "com0" and "com10" pass as ordinary names.
    return base.size() == 4 && (base.starts_with("com") || base.starts_with("lpt")) && base[3] >= '1' && base[3] <= '9';
}

// Why the path is not a plain name inside its folder; empty when it is.
std::string why_not_plain(std::string_view path) {
    if (path.empty()) return "名称为空";
    if (separator(path.front())) return "是绝对路径";
    // Refused even with no separator after the colon: "C:x" is relative to that drive's current
    // folder, not to SavedArks.
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
        return "含有盘符";
    // An invalid name is remembered while the loop goes on, so a ".." further along takes
    // precedence: "a.\.." is reported for its "..", not for "a.".
    std::string why;
    for (const std::string& part : split(path)) {
        if (part == "..") return "含有“..”";
        // The system drops a name's trailing dots and spaces, so such a
        // name would be written as another.
        if (part.empty() || part.back() == '.' || part.back() == ' ' || device_name(part)) why = "名称无效";
        // Read as unsigned, so the bytes of non-ASCII UTF-8 names, 0x80 and up, do not come out
        // negative and pass for control characters.
        for (const unsigned char c : part) {
            if (c < 0x20 || std::string_view("<>:\"|?*").find(static_cast<char>(c)) != std::string_view::npos)
                why = "名称无效";
        }
    }
    return why;
}

// The entries of a listing with their paths in the one form, each folder a
// file lies in included; keyed without case.
struct Tree {
    // Once tree_of has succeeded, no key stands in both maps.
    std::map<std::string, ListedEntry> files;
    std::map<std::string, std::string> folders;  // key -> path as listed
};

platform::Error refusal(bool in_backup, const std::string& path, const std::string& why) {
    platform::Error e;
    e.path = path;
    e.text = in_backup ? "无法恢复此备份：备份中的“" + path + "”" + why + "。恢复只会写入 SavedArks 文件夹之内，此备份文件夹可能被改动过。"
                       : "无法恢复此备份：当前存档中的“" + path + "”" + why + "。恢复只会写入 SavedArks 文件夹之内。";
    return e;
}

platform::Result<Tree> tree_of(const Listing& listing, bool in_backup) {
    Tree t;
    // Folders listed in their own right, kept apart from t.folders, which also gains implied
    // parents: "M\a.ark" followed by "M" is no duplicate.
    std::set<std::string> listed_folders;
    for (const ListedEntry& e : listing) {
        std::string path = e.path;
        std::replace(path.begin(), path.end(), '/', '\\');
        // "TheIsland_WP\" names the folder itself.
        while (path.size() > 1 && path.back() == '\\') path.pop_back();
        if (const std::string why = why_not_plain(path); !why.empty()) return refusal(in_backup, e.path, why);
        const std::string k = key_of(path);
        // Catches a file listed twice, a folder listed twice, and a folder that follows a file of
        // the same name. A file that follows its folder is left to the loop at the end.
        if (t.files.contains(k) || (e.folder && !listed_folders.insert(k).second))
            return refusal(in_backup, e.path, "重复出现");
        if (e.folder) {
            t.folders.emplace(k, path);
        } else {
            t.files.emplace(k, ListedEntry{path, e.size, false});
        }
        // Adds the parents from the inside out: "M\a\b.ark" gives "M\a", then "M". emplace keeps
        // the first spelling met. The at > 0 test keeps at - 1 from wrapping round to the largest
        // value.
        for (std::size_t at = path.rfind('\\'); at != std::string::npos && at > 0; at = path.rfind('\\', at - 1)) {
            const std::string parent = path.substr(0, at);
            t.folders.emplace(key_of(parent), parent);
        }
    }
    // Has to wait for the whole listing, since a later entry can make an earlier file a parent:
    // "a" as a file, then "a\b".
    for (const auto& [k, f] : t.files) {
        if (t.folders.contains(k)) return refusal(in_backup, f.path, "既是文件又是文件夹");
    }
    return t;
}

std::vector<std::string> maps_of(const Tree& t) {
    std::vector<std::string> maps;
    for (const auto& [k, path] : t.folders) {
        // A folder without a separator lies at the top and counts as a map; files at the top add
        // none.
        if (path.find('\\') == std::string::npos) maps.push_back(path);
    }
    std::sort(maps.begin(), maps.end(), tree_order);
    return maps;
}

std::string time_text(std::string_view name) {
    // yyyy-MM-dd_HH-mm-ss
    std::string t(name.substr(0, 19));
    t[10] = ' ';
    t[13] = ':';
    t[16] = ':';
    return t;
}

platform::LocalTime time_of(std::string_view name) {
    const auto n = [&](std::size_t at, std::size_t len) {
        int v = 0;
        // Digits are not checked: "04" gives 0 * 10 + 4 = 4, but any other character would give a
        // wrong number, so the name must be a backup name.
        for (std::size_t i = at; i < at + len; ++i) v = v * 10 + (name[i] - '0');
        return v;
    };
    return {n(0, 4), n(5, 2), n(8, 2), n(11, 2), n(14, 2), n(17, 2)};
}

// replaces, replaced_size and reason keep their defaults; restore_plan fills them in where they
// apply.
RestoreStep step(RestoreAction action, std::string path, std::uint64_t size = 0,
                 RestoreSource from = RestoreSource::chosen_backup) {
    RestoreStep s;
    s.action = action;
    s.path = std::move(path);
    s.size = size;
    s.from = from;
    return s;
}

}  // namespace

std::vector<BackupSummary> describe_backups(const std::vector<ListedBackup>& folders) {
    std::vector<std::string> names;
    for (const ListedBackup& f : folders) names.push_back(f.name);
    // With none kept, every backup is listed, oldest first.
    std::vector<std::string> ordered = backups_to_remove(names, 0);
    std::reverse(ordered.begin(), ordered.end());
    std::vector<BackupSummary> out;
    for (const std::string& name : ordered) {
        // Each name was taken from folders, so the search finds it and the result is used without
        // a test for end().
        const auto it = std::find_if(folders.begin(), folders.end(), [&](const ListedBackup& f) { return f.name == name; });
        BackupSummary s;
        s.name = name;
        s.time = time_of(name);
        s.time_text = time_text(name);
        for (const ListedEntry& e : it->entries) {
            // Summed before the listing is judged, so a backup with a problem still shows the size
            // of what was listed.
            if (!e.folder) s.bytes += e.size;
        }
        s.size = size_text(s.bytes);
        // Covers the backup's own side. A clash with the current world cannot be seen from here
        // and comes up when restore_plan is called.
        if (!it->unreadable.empty()) {
            s.problem = "无法读取此备份：" + it->unreadable;
        } else if (const auto tree = tree_of(it->entries, true); tree.ok()) {
            s.maps = maps_of(tree.value());
        } else {
            s.problem = tree.error().text;
        }
        out.push_back(std::move(s));
    }
    return out;
}

platform::Result<RestorePlan> restore_plan(const Listing& backup, const Listing& current) {
    auto b = tree_of(backup, true);
    if (b.failed()) return b.error();
    auto c = tree_of(current, false);
    if (c.failed()) return c.error();
    const Tree& from = b.value();
    const Tree& now = c.value();
    // Clashes are refused before any step exists, so nothing has changed by then. Both trees use
    // the same kind of key, so "Map" and "map" meet here as well.
    for (const auto& [k, f] : from.files) {
        if (now.folders.contains(k)) return refusal(false, now.folders.at(k), "是文件夹，备份中却是同名文件，请先移走它");
    }
    for (const auto& [k, path] : from.folders) {
        if (now.files.contains(k)) return refusal(false, now.files.at(k).path, "是文件，备份中却是同名文件夹，请先移走它");
    }

    RestorePlan plan;
    plan.maps = maps_of(from);
    std::set<std::string> map_keys;
    for (const std::string& m : plan.maps) map_keys.insert(key_of(m));

    RestoreStep first;
    first.action = RestoreAction::back_up_current;
    first.reason = std::string(PRE_RESTORE_REASON);
    // Must stay at index 0: undo_plan takes a failure there to mean that nothing was changed, and
    // leaves that index out when it walks back.
    plan.steps.push_back(first);

    // The keys hold the separator as the lowest character, so the maps'
    // order is the tree's: parents first.
    for (const auto& [k, path] : from.folders) {
        if (!now.folders.contains(k)) plan.steps.push_back(step(RestoreAction::create_folder, path));
    }
    // Every file is copied, also one of equal size, since a listing has no contents to compare,
    // and also one beside the map folders. The replaced size is recorded because undo_plan gets
    // the plan alone, not the current listing.
    for (const auto& [k, f] : from.files) {
        RestoreStep s = step(RestoreAction::copy_file, f.path, f.size);
        if (const auto there = now.files.find(k); there != now.files.end()) {
            s.replaces = true;
            s.replaced_size = there->second.size;
        }
        plan.steps.push_back(s);
    }
    // Only inside the maps the backup holds: the world of another map (one
    // added since, or one this backup was made without) stays as it is, and
    // so do files beside the map folders.
    const auto in_restored_map = [&](const std::string& path) {
        // With a backup that holds just map M, a current M\old.ark missing from it is removed,
        // while N\x.ark and a top-level notes.txt stay.
        return path.find('\\') != std::string::npos && map_keys.contains(key_of(first_part(path)));
    };
    for (const auto& [k, f] : now.files) {
        if (!from.files.contains(k) && in_restored_map(f.path))
            plan.steps.push_back(step(RestoreAction::remove_file, f.path, f.size));
    }
    // The file removals are already in the plan, so these folders are empty when their turn comes.
    // "M\a\b" at depth 2 goes before "M\a" at depth 1.
    std::vector<std::string> gone;
    for (const auto& [k, path] : now.folders) {
        if (!from.folders.contains(k) && in_restored_map(path)) gone.push_back(path);
    }
    // What a folder holds goes before it.
    std::stable_sort(gone.begin(), gone.end(), [](const std::string& x, const std::string& y) { return depth(x) > depth(y); });
    for (const std::string& path : gone) plan.steps.push_back(step(RestoreAction::remove_folder, path));
    // The checks come after the last change, so when one fails undo_plan takes back every change
    // of the plan.
    for (const auto& [k, f] : from.files) plan.steps.push_back(step(RestoreAction::verify_file, f.path, f.size));
    return plan;
}

// Say step 1 creates M\x, step 2 copies a new M\x\a, and step 3 fails while copying M\y over a
// file of 10 bytes. The undo copies M\y back from the pre-restore backup, removes M\x\a, removes
// M\x and then checks M\y for 10 bytes of the same content.
std::vector<RestoreStep> undo_plan(const RestorePlan& plan, std::size_t failed) {
    if (plan.steps.empty() || failed == 0) return {};
    // The test for an empty plan above keeps size() - 1 from wrapping.
    const std::size_t last = std::min(failed, plan.steps.size() - 1);
    std::vector<RestoreStep> undo;
    std::vector<RestoreStep> checks;
    // Copies and checks go to separate lists, so that the checks can follow the undo's last
    // change.
    const auto put_back = [&](const std::string& path, std::uint64_t size) {
        undo.push_back(step(RestoreAction::copy_file, path, size, RestoreSource::pre_restore_backup));
        checks.push_back(step(RestoreAction::verify_file, path, size, RestoreSource::pre_restore_backup));
    };
    // Backwards, so a folder made is removed after what was copied into it,
    // and one removed is made again before its files come back.
    for (std::size_t i = last + 1; i-- > 1;) {
        // The loop compares before it decrements, so with last at 3 it visits 3, 2 and 1 and
        // leaves out 0, the backup itself.
        const RestoreStep& s = plan.steps[i];
        switch (s.action) {
        case RestoreAction::create_folder:
            undo.push_back(step(RestoreAction::remove_folder, s.path));
            break;
        case RestoreAction::copy_file:
            // The failed copy may have left part of a file, or none.
            if (s.replaces) {
                put_back(s.path, s.replaced_size);
            } else {
                undo.push_back(step(RestoreAction::remove_file, s.path, s.size));
            }
            break;
        case RestoreAction::remove_file:
            // Put back even when the removal is the step that failed, because the plan cannot tell
            // whether the file is still there.
            put_back(s.path, s.size);
            break;
        case RestoreAction::remove_folder:
            undo.push_back(step(RestoreAction::create_folder, s.path));
            break;
        // Neither changes SavedArks, so there is nothing to take back.
        case RestoreAction::back_up_current:
        case RestoreAction::verify_file:
            break;
        }
    }
    // The checks were gathered backwards; they are put in tree order and appended after all the
    // changes.
    std::sort(checks.begin(), checks.end(), [](const RestoreStep& x, const RestoreStep& y) { return tree_order(x.path, y.path); });
    undo.insert(undo.end(), checks.begin(), checks.end());
    return undo;
}

std::string restore_progress_text(const RestoreProgress& p) {
    const std::string files = platform::decimal(static_cast<long long>(p.files_done)) + " / " +
                              platform::decimal(static_cast<long long>(p.files_total));
    const std::string percent = platform::decimal(percent_of(p.bytes_done, p.bytes_total)) + "%";
    switch (p.phase) {
    case RestorePhase::copying:
        return "正在恢复存档… " + percent + "（" + files + " 个文件，" + size_text(p.bytes_done) + " / " + size_text(p.bytes_total) + "）";
    case RestorePhase::checking: return "正在逐字节核对恢复的文件… " + percent + "（" + files + " 个文件）";
    // No percentage here: the counts are steps of the undo, which mix removals with copies.
    case RestorePhase::undoing: return "恢复失败，正在撤销…（" + files + " 步）";
    }
    // Each phase returns above; this covers a value outside the enum.
    return {};
}

std::string restore_failed_text(std::string_view why, std::string_view undo_problem, bool nothing_changed,
                                std::string_view pre_restore_backup, std::string_view saved_arks) {
    std::string text = "恢复存档失败：" + std::string(why);
    // Tested before nothing_changed, so a failed undo takes precedence: the host then has to copy
    // the files back by hand and needs both folders named.
    if (!undo_problem.empty()) {
        return text + "\n撤销也未能完成：" + std::string(undo_problem) + "\n存档现在不完整，请先不要启动服务器。恢复前的存档完整保存在 " +
               std::string(pre_restore_backup) + "，请把其中的内容复制回 " + std::string(saved_arks) + "。";
    }
    if (nothing_changed) return text + "\n存档未做任何改动。";
    return text + "\n已撤销恢复：存档已复原为恢复前的样子，复原的文件已逐字节核对。恢复前的备份：" + std::string(pre_restore_backup);
}

std::string restored_text(std::string_view backup) {
    return "存档已恢复：" + std::string(backup);
}

std::string start_after_restore_question(std::string_view backup) {
    // Built on restored_text, so the question opens with the same wording as the line for a
    // restore that worked.
    return restored_text(backup) + "\n\n是否现在启动服务器？";
}

}  // namespace server
