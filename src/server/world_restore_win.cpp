/*
 * Replaces the saved world with a chosen backup, or puts the world back when that fails. A request
 * runs through restore, which tries the plan without changing files, back_up_then_copy, which
 * backs up the current world, and copy, which hands run_restore to a background worker. There the
 * steps of a plan are carried out one by one, and a failure turns into a second list of steps that
 * draws on the backup just made. A note on disk is written before the first change and removed
 * once the world is whole, and unfinished_restore_refusal reads it to hold back a server start.
 * running_ and the mark taken from backups_ cover the whole run, and finish releases both.
 */
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "core/paths.h"
#include "platform/background.h"
#include "platform/caught.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "server/world_backup.h"
#include "server/world_restore.h"

namespace server {
namespace {

// Keeps a path the error already carries, so the innermost place wins: a failure deep in a tree
// passes up through list_into and still names the folder it began in.
platform::Error error_at(platform::Error e, const std::string& path) {
    if (e.path.empty()) e.path = path;
    return e;
}

// "<path>：<text>", as the log names a failure.
std::string why_of(const platform::Error& e) {
    return (e.path.empty() ? std::string() : e.path + "：") + e.text;
}

// Appends a folder before what it holds, with paths relative to the top: a folder "a" holding "b"
// gives "a", then "a\b". The first failure ends the walk and leaves out partly filled, so a caller
// must drop it then, as list_tree does.
platform::Result<void> list_into(const std::string& dir, const std::string& inside, Listing& out) {
    auto entries = platform::list_entries(dir);
    if (entries.failed()) return error_at(entries.error(), dir);
    for (const platform::FolderItem& e : entries.value()) {
        const std::string path = inside.empty() ? e.name : inside + "\\" + e.name;
        if (e.folder) {
            out.push_back({path, 0, true});
            if (auto below = list_into(core::join_path(dir, e.name), path, out); below.failed()) return below;
        } else {
            out.push_back({path, e.size, false});
        }
    }
    return {};
}

// Where a step reads and writes.
struct Places {
    std::string chosen;       // backups\world\<name>
    std::string pre_restore;  // the backup made first
    std::string saved_arks;
};

// What a step did: a failure that may have left part of its work (a copy's
// temporary file that would not go) is undone with it; one that left nothing
// is not.
struct StepDone {
    platform::Result<void> result;
    bool left_something = false;
};

// A name of our own beside the target: the copy goes there, then is renamed
// over the target in one step, so a failed copy never leaves part of a file
// where the world is.
std::string temporary_of(const std::string& target) {
    return target + ".quorvane-restore";
}

// Serves the restore and its undo alike: the step's from field picks the backup that is read, and
// the target always lies under saved_arks. The steps that create or remove something never use
// source.
StepDone run_step(const RestoreStep& s, const Places& at, const std::function<void(std::uint64_t)>& copied) {
    const std::string target = core::join_path(at.saved_arks, s.path);
    const std::string source =
        core::join_path(s.from == RestoreSource::chosen_backup ? at.chosen : at.pre_restore, s.path);
    const auto failed = [](const platform::Error& e, const std::string& path, bool left = false) {
        return StepDone{error_at(e, path), left};
    };
    switch (s.action) {
    // The backup was made by back_up_then_copy before the worker started, so there is nothing left
    // to do here.
    case RestoreAction::back_up_current: return {};
    case RestoreAction::create_folder:
        if (auto made = platform::create_folder(target); made.failed()) return failed(made.error(), target);
        return {};
    case RestoreAction::copy_file: {
        const std::string temp = temporary_of(target);
        const auto abandon = [&](const platform::Error& e, const std::string& path) {
            // Only a temporary file that could not be removed counts as left behind; the target
            // itself has not been replaced when either the copy or the rename reports failure.
            return failed(e, path, platform::remove_file(temp).failed());
        };
        if (auto c = platform::copy_file_bytes(source, temp, copied); c.failed()) return abandon(c.error(), source);
        if (auto m = platform::move_replacing(temp, target); m.failed()) return abandon(m.error(), target);
        return {};
    }
    case RestoreAction::remove_file:
        if (auto r = platform::remove_file(target); r.failed()) return failed(r.error(), target);
        return {};
    case RestoreAction::remove_folder:
        if (auto r = platform::remove_empty_folder(target); r.failed()) return failed(r.error(), target);
        return {};
    case RestoreAction::verify_file: {
        // Two different failures: the comparison could not be made, or it was made and the files
        // differ. Either one ends the restore and starts the undo.
        const auto same = platform::same_content(source, target);
        if (same.failed()) return failed(same.error(), target);
        if (!same.value()) return failed(platform::Error{0, "与备份中的文件不一致（逐字节核对）", false}, target);
        return {};
    }
    }
    return {};
}

// A step's work, an exception in it taken as a failure that may have left
// anything.
StepDone run_step_caught(const RestoreStep& s, const Places& at, const std::function<void(std::uint64_t)>& copied) {
    // An exception gives no sign of how far the step came, so the step is included in the undo.
    // Catching it here also lets the undo loop go on to its remaining steps.
    try {
        return run_step(s, at, copied);
    } catch (...) {
        return {platform::caught_error(), true};
    }
}

// The progress of one phase, posted when its percentage or its count of
// files changes.
class Meter {
public:
    Meter(std::function<void(RestoreProgress)> post) : post_(std::move(post)) {}

    // Starts a phase from zero, with totals over the steps from index from onward that counts
    // accepts. before_ needs no reset, because start_file takes it from the fresh bytes_done.
    void begin(RestorePhase phase, const std::vector<RestoreStep>& steps, std::size_t from,
               const std::function<bool(const RestoreStep&)>& counts) {
        p_ = RestoreProgress{phase};
        for (std::size_t i = from; i < steps.size(); ++i) {
            if (!counts(steps[i])) continue;
            ++p_.files_total;
            p_.bytes_total += steps[i].size;
        }
        send(true);
    }
    void bytes(std::uint64_t within_file) {
        // Capped at the listed size, so a file that yields more bytes than expected cannot push
        // the sum past its share: with before_ 100 and size_ 50, a report of 70 gives 150, not
        // 170.
        p_.bytes_done = before_ + std::min<std::uint64_t>(within_file, size_);
        send(false);
    }
    void start_file(std::uint64_t size) {
        before_ = p_.bytes_done;
        size_ = size;
    }
    // Adds the listed size whatever bytes() reported, so steps that report no bytes, such as the
    // checks, still advance the total. Files of 30 and 70 bring bytes_done to 30, then 100.
    void file_done() {
        ++p_.files_done;
        p_.bytes_done = before_ + size_;
        before_ = p_.bytes_done;
        size_ = 0;
        send(true);
    }

private:
    void send(bool always) {
        const int percent = percent_of(p_.bytes_done, p_.bytes_total);
        // A copy may report many small pieces; only those that move the percentage are posted. The
        // start of a phase and the end of a file pass always, since they change the counts.
        if (!always && percent == last_percent_) return;
        last_percent_ = percent;
        post_(p_);
    }
    std::function<void(RestoreProgress)> post_;
    RestoreProgress p_;
    std::uint64_t before_ = 0, size_ = 0;
    int last_percent_ = -1;
};

// What the worker did.
struct Worked {
    RestoreEnd end = RestoreEnd::refused;
    std::string why;           // the failure
    std::string undo_problem;  // what the undo could not put back
    bool nothing_changed = false;
};

// The first path where two listings part, for the message.
std::string first_difference(const Listing& a, const Listing& b) {
    // Both listings must be sorted, as list_tree leaves them. For [w, x] and [w, y] the answer is
    // x; for [w] and [w, y] the first ends early and the answer is y; equal listings give an empty
    // string.
    const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (ia != a.end()) return ia->path;
    return ib != b.end() ? ib->path : std::string();
}

// Runs on the background worker and touches no member of WorldRestore. It first checks that the
// pre-restore backup matches the world, then carries out the plan, then undoes it if a step
// failed.
Worked run_restore(const Places& at, const RestoreSeams& seams, const std::function<void(RestoreProgress)>& post) {
    Worked w;
    // Refused before the first step: the world is as it was.
    const auto refused = [&w](std::string why) {
        w.why = std::move(why);
        w.nothing_changed = true;
        return w;
    };
    // The undo takes back what it puts back from the pre-restore backup: that
    // backup must hold the world as it is.
    const auto now = list_tree(at.saved_arks);
    if (now.failed()) return refused(why_of(now.error()));
    const auto pre = list_tree(at.pre_restore);
    if (pre.failed()) return refused(why_of(pre.error()));
    if (pre.value() != now.value())
        return refused("恢复前的备份与当前存档不一致（" + first_difference(pre.value(), now.value()) + "）");
    const auto backup = list_tree(at.chosen);
    if (backup.failed()) return refused(why_of(backup.error()));
    // The plan tried in restore is not handed on: this one is built from listings taken now, after
    // the backup was made.
    const auto planned = restore_plan(backup.value(), now.value());
    if (planned.failed()) return refused(planned.error().text);
    const RestorePlan& plan = planned.value();
    const auto& steps = plan.steps;

    Meter meter(post);
    const auto is = [](RestoreAction a) { return [a](const RestoreStep& s) { return s.action == a; }; };
    const auto copied = [&meter](std::uint64_t b) { meter.bytes(b); };
    std::optional<std::size_t> failed;
    StepDone failure;
    meter.begin(RestorePhase::copying, steps, 1, is(RestoreAction::copy_file));
    // Starts at 1, past the backup that already exists. A failed index is therefore at least 1,
    // and the subtraction of one for the undo cannot wrap.
    for (std::size_t i = 1; i < steps.size() && !failed; ++i) {
        const RestoreStep& s = steps[i];
        // The checking phase begins at the first verify step of a row. With copies at 1 and 2 and
        // checks at 3 and 4, the meter restarts at 3 with two files to go, and not again at 4.
        if (s.action == RestoreAction::verify_file && (i == 1 || steps[i - 1].action != RestoreAction::verify_file))
            meter.begin(RestorePhase::checking, steps, i, is(RestoreAction::verify_file));
        const bool counted = s.action == RestoreAction::copy_file || s.action == RestoreAction::verify_file;
        if (counted) meter.start_file(s.size);
        StepDone done = run_step_caught(s, at, copied);
        if (done.result.failed()) {
            failed = i;
            failure = std::move(done);
            break;
        }
        // Called on the worker, after a step that succeeded and before it is counted; the undo
        // does not call it.
        if (seams.after_step) seams.after_step(s, core::join_path(at.saved_arks, s.path));
        if (counted) meter.file_done();
    }
    if (!failed) {
        w.end = RestoreEnd::restored;
        return w;
    }

    w.why = why_of(failure.result.error());
    // A step that failed without leaving anything needs no undo of its own.
    const auto undo = undo_plan(plan, failure.left_something ? *failed : *failed - 1);
    w.nothing_changed = undo.empty();
    Meter undoing(post);
    undoing.begin(RestorePhase::undoing, undo, 0, [](const RestoreStep&) { return true; });
    // Every step is tried: what can be put back is, even after one that
    // could not.
    std::vector<std::string> problems;
    for (const RestoreStep& s : undo) {
        undoing.start_file(s.size);
        // No byte callback is passed, so the undo's progress moves only as each step ends.
        const StepDone done = run_step_caught(s, at, {});
        if (done.result.failed()) problems.push_back(why_of(done.result.error()));
        // Failed steps are counted too, so the undo's progress still reaches its total.
        undoing.file_done();
    }
    w.end = problems.empty() ? RestoreEnd::undone : RestoreEnd::undo_failed;
    // Names at most three problems and counts the rest: with five, three are spelled out and the
    // line after reports 2 more.
    for (std::size_t i = 0; i < problems.size() && i < 3; ++i) w.undo_problem += (i ? "；" : "") + problems[i];
    if (problems.size() > 3)
        w.undo_problem += "；另有 " + platform::decimal(static_cast<long long>(problems.size() - 3)) + " 项";
    return w;
}

}  // namespace

// A folder that does not exist gives an empty listing, not an error, so a world never made counts
// as empty. A caller that needs the folder to exist must check for it first, as restore does for
// the chosen backup. A file in the folder's place is an error.
platform::Result<Listing> list_tree(const std::string& dir) {
    Listing out;
    if (!platform::is_directory(dir)) {
        if (!platform::path_exists(dir)) return out;
        return error_at(platform::Error{0, "不是文件夹", false}, dir);
    }
    if (auto listed = list_into(dir, "", out); listed.failed()) return listed.error();
    // The fixed order lets two listings be compared entry by entry. A folder still comes before
    // its contents, but not always directly: "a", "a.txt", "a\b", as a dot sorts before a
    // backslash.
    std::sort(out.begin(), out.end(), [](const ListedEntry& a, const ListedEntry& b) { return a.path < b.path; });
    return out;
}

// No backup folder yet means an empty list, and folders whose names do not fit are passed over. A
// backup that cannot be listed stays in the result with its reason in unreadable, so one bad
// folder does not hide the others.
platform::Result<std::vector<ListedBackup>> read_world_backups(const core::AppPaths& paths) {
    const std::string root = world_backups_dir(paths);
    std::vector<ListedBackup> out;
    if (!platform::is_directory(root)) return out;
    auto names = platform::list_folders(root);
    if (names.failed()) return error_at(names.error(), root);
    for (const std::string& name : names.value()) {
        if (!is_backup_folder_name(name)) continue;
        auto listed = list_tree(core::join_path(root, name));
        ListedBackup b{name, {}};
        if (listed.ok()) {
            b.entries = std::move(listed).value();
        } else {
            b.unreadable = why_of(listed.error());
        }
        out.push_back(std::move(b));
    }
    return out;
}

std::string unfinished_restore_path(const core::AppPaths& paths) {
    return core::join_path(core::parent_path(paths.CONFIG_FILE), "world-restore-unfinished.txt");
}

// The note's existence alone refuses the start. Its first line, the path of the backup, only adds
// to the message, so an empty or unreadable note still refuses.
std::optional<std::string> unfinished_restore_refusal(const core::AppPaths& paths) {
    const std::string path = unfinished_restore_path(paths);
    if (!platform::path_exists(path)) return std::nullopt;
    std::string before;
    // copy ends the path with a line break, which is cut off here; without one, find_first_of
    // gives npos and the whole text is kept.
    if (const auto text = platform::read_file(path); text.ok()) before = text.value().substr(0, text.value().find_first_of("\r\n"));
    std::string refusal = "无法启动服务器：上次的存档恢复没有完成，存档可能不完整。";
    if (!before.empty()) refusal += "\n恢复前的存档保存在 " + before + "。";
    return refusal + "\n请再次恢复存档（要恢复的备份，或恢复前的备份），恢复完成后即可启动服务器。";
}

// What one restore carries from stage to stage. The callbacks share it through a shared_ptr, so it
// lives until the last of them is gone.
struct WorldRestore::Run {
    std::string name;
    Places at;
    RestoreListener listener;
    std::shared_ptr<const void> mark;  // no other backup meanwhile
    bool unfinished_before = false;    // an earlier restore had not ended
};

WorldRestore::WorldRestore(const core::AppPaths& paths, core::Log log, HostingHooks hooks, WorldBackups& backups,
                           RestoreSeams seams)
    : paths_(paths), log_(std::move(log)), hooks_(filled(std::move(hooks))), backups_(backups), seams_(std::move(seams)) {}
// Callbacks still on their way hold a weak_ptr to life_ and test it before they touch a member, so
// they return early once this object is gone.
WorldRestore::~WorldRestore() = default;

// For a request turned away before it owns anything: it leaves running_ and the mark alone, since
// they may belong to another restore. Once restore has set running_, a run must end through finish
// instead.
void WorldRestore::refuse(const std::string& text, const RestoreListener& listener) {
    log_(text);
    if (listener.done) listener.done(RestoreOutcome{RestoreEnd::refused, text, {}});
}

void WorldRestore::finish(const std::shared_ptr<Run>& run, RestoreOutcome outcome) {
    // Cleared, with the mark, before the listener is told, so that its done handler can start
    // another restore at once.
    running_ = false;
    run->mark.reset();
    // Stays empty when the run ended before its backup was made.
    outcome.pre_restore_backup = run->at.pre_restore;
    log_(outcome.text);
    if (run->listener.done) run->listener.done(outcome);
}

void WorldRestore::stop_then_restore(const std::string& backup, RestoreListener listener) {
    if (running_) {
        refuse("存档恢复正在进行中，请稍候", listener);
        return;
    }
    if (!hooks_.running()) {
        restore(backup, std::move(listener));
        return;
    }
    // Held while the server stops, so a second request is refused meanwhile. The callback must
    // clear it before it calls restore, which would otherwise refuse its own request.
    running_ = true;
    log_("恢复存档前先停止服务器");
    hooks_.stop_safely([this, life = std::weak_ptr<int>(life_), backup, listener = std::move(listener)] {
        if (life.expired()) return;
        running_ = false;
        // The callback brings no result, so whether the server really stopped is asked again here.
        if (hooks_.running()) {
            refuse("服务器未能停止，已取消恢复存档", listener);
            return;
        }
        restore(backup, listener);
    });
}

void WorldRestore::restore(const std::string& backup, RestoreListener listener) {
    if (running_) {
        refuse("存档恢复正在进行中，请稍候", listener);
        return;
    }
    if (backups_.backup_running()) {
        refuse("存档备份正在进行中，请等它完成后再恢复存档", listener);
        return;
    }
    if (hooks_.running()) {
        refuse(RESTORE_REFUSED_WHILE_RUNNING, listener);
        return;
    }
    auto run = std::make_shared<Run>();
    run->name = backup;
    run->at.chosen = core::join_path(world_backups_dir(paths_), backup);
    run->at.saved_arks = saved_arks_dir(paths_);
    run->listener = std::move(listener);
    // Only a backup by its name: never a path that leads elsewhere.
    if (!is_backup_folder_name(backup) || !platform::is_directory(run->at.chosen)) {
        refuse("恢复存档失败：未找到备份 " + run->at.chosen, run->listener);
        return;
    }
    running_ = true;
    // Held in the run until finish, so it spans the trial plan, the backup and the copying.
    run->mark = backups_.mark_restore();
    log_("开始恢复存档 " + backup + "...");
    // A backup that cannot be restored is refused before anything is made.
    platform::run_in_background<RestorePlan>(
        [at = run->at]() -> platform::Result<RestorePlan> {
            // A trial only: nothing is written, and of its result just success or failure is used.
            const auto backup = list_tree(at.chosen);
            if (backup.failed()) return backup.error();
            const auto now = list_tree(at.saved_arks);
            if (now.failed()) return now.error();
            return restore_plan(backup.value(), now.value());
        },
        [this, life = std::weak_ptr<int>(life_), run](platform::Result<RestorePlan> plan) {
            if (life.expired()) return;
            if (plan.failed()) {
                const platform::Error& e = plan.error();
                // The plan's refusal says what it is; a listing's failure gets the frame.
                const std::string why = why_of(e);
                finish(run, {RestoreEnd::refused,
                             e.code == 0 && e.text.starts_with("无法恢复此备份：") ? e.text
                                                                                   : restore_failed_text(why, "", true, "", ""),
                             {}});
                return;
            }
            back_up_then_copy(run);
        });
}

// Reached only after the trial plan succeeded, with running_ and the mark held. Each failure here
// ends through finish and reports the world as unchanged.
void WorldRestore::back_up_then_copy(std::shared_ptr<Run> run) {
    // A world never made (a new installation) is backed up empty.
    if (auto made = platform::create_directories(run->at.saved_arks); made.failed()) {
        finish(run, {RestoreEnd::refused,
                     restore_failed_text("无法创建文件夹 " + run->at.saved_arks + "：" + made.error().text, "", true, "", ""),
                     {}});
        return;
    }
    backups_.back_up_before_restore(run->name, [this, life = std::weak_ptr<int>(life_), run](bool ok, const std::string& folder) {
        if (life.expired()) return;
        if (!ok) {
            finish(run, {RestoreEnd::refused, restore_failed_text("恢复前的备份未能完成", "", true, "", ""), {}});
            return;
        }
        run->at.pre_restore = folder;
        // Started meanwhile from outside the tool: its files are its own now.
        if (hooks_.running()) {
            finish(run, {RestoreEnd::refused, restore_failed_text("服务器在备份期间启动了", "", true, "", ""), {}});
            return;
        }
        copy(run);
    });
}

// Writes the note first and starts the worker only when it is on disk. If it cannot be written,
// the restore ends with the world untouched.
void WorldRestore::copy(std::shared_ptr<Run> run) {
    // Before the first change, so that a tool that ends part-way leaves it
    // for the next run's start. An earlier one's stays as it is: it names the
    // backup of the world before that restore.
    const std::string unfinished = unfinished_restore_path(paths_);
    run->unfinished_before = platform::path_exists(unfinished);
    if (!run->unfinished_before) {
        auto noted = platform::create_directories(core::parent_path(unfinished));
        // Skipped when the folder could not be made, so noted holds whichever failure came first.
        if (noted.ok()) noted = platform::write_file_atomic(unfinished, run->at.pre_restore + "\r\n");
        if (noted.failed()) {
            finish(run, {RestoreEnd::refused,
                         restore_failed_text("无法写入 " + unfinished + "：" + noted.error().text, "", true, "", ""), {}});
            return;
        }
    }
    const std::function<void(RestoreProgress)> post = [this, life = std::weak_ptr<int>(life_), run](RestoreProgress p) {
        platform::post_to_ui_thread([this, life, run, p] {
            // Tested on the UI thread at delivery, life first because running_ is a member. A
            // report that arrives when running_ is clear is dropped.
            if (!life.expired() && running_ && run->listener.progress) run->listener.progress(p);
        });
    };
    platform::run_in_background<Worked>(
        [at = run->at, seams = seams_, post]() -> platform::Result<Worked> { return run_restore(at, seams, post); },
        [this, life = std::weak_ptr<int>(life_), run](platform::Result<Worked> result) {
            if (life.expired()) return;
            const Places& at = run->at;
            // The note on disk is left in place on this path, so the server stays blocked until a
            // later restore completes.
            if (result.failed()) {
                // Ended where its changes are not known: never taken for an undo.
                finish(run, {RestoreEnd::undo_failed,
                             restore_failed_text(why_of(result.error()), "不知道已改动了哪些文件", false, at.pre_restore,
                                                 at.saved_arks),
                             {}});
                return;
            }
            const Worked& w = result.value();
            // Whole again: the backup in place, or the world as this restore
            // found it when that was whole.
            const bool whole = w.end == RestoreEnd::restored ||
                               ((w.end == RestoreEnd::undone || w.nothing_changed) && !run->unfinished_before);
            // If an earlier restore was left unfinished and this one is undone, the world is back
            // in that incomplete state, so the note stays. A completed restore removes it in
            // either case.
            if (whole) {
                const std::string unfinished = unfinished_restore_path(paths_);
                // A failed removal does not change the outcome, but it is logged, because the note
                // that remains still blocks the start.
                if (const auto removed = platform::remove_file(unfinished); removed.failed())
                    log_("无法删除 " + unfinished + "：" + removed.error().text + "；删除它之前服务器不会启动");
            }
            RestoreOutcome outcome{w.end, {}, {}};
            if (w.end == RestoreEnd::restored) {
                outcome.text = restored_text(run->name);
            } else {
                outcome.text = restore_failed_text(w.why, w.undo_problem, w.nothing_changed, at.pre_restore, at.saved_arks);
            }
            finish(run, std::move(outcome));
        });
}

}  // namespace server
