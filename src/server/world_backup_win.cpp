/*
 * Copies the server's world into a new time-stamped folder, then deletes the oldest copies beyond
 * the number to keep. A request takes the running_ flag, has a running server write its world
 * through the console, and hands a shared Job to a worker that measures, copies and rotates.
 * Percentages and the result come back to the interface thread, where finish frees the flag,
 * clears the progress text and tells the caller. Callbacks of the copy and the save hold a weak
 * pointer to life_ and do nothing once the object is gone. A restore's mark turns ordinary backups
 * away, while the restore's own goes straight to begin().
 */
#include "server/world_backup.h"

#include <atomic>
#include <memory>
#include <optional>
#include <utility>

#include "core/log.h"
#include "core/paths.h"
#include "platform/background.h"
#include "platform/caught.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "server/rcon_packet.h"
#include "server/steamcmd_update.h"
#include "server/world_restore.h"

namespace server {
namespace {

// What the worker is given; it writes only the percentage while it runs.
struct Job {
    std::string source;
    std::string root;
    std::string folder;
    std::string spare;  // the backup a restore is about to read
    int keep = 20;
    std::uint64_t total = 0;
    // Last percentage posted; -1 matches no real percentage, so the first report goes out even at
    // 0%.
    std::atomic<int> percent{-1};
};

// What a finished copy did: its size and the rotation of the older backups.
struct Copied {
    std::uint64_t total = 0;
    std::vector<std::string> removed;
    // Each entry is a folder and the reason it stayed; these are logged and do not turn a finished
    // backup into a failure.
    std::vector<std::string> not_removed;
};

// The worker's part: measure and copy; the progress goes to the interface
// thread through post.
platform::Result<std::uint64_t> copy_world(Job& job, const std::function<void(std::string)>& post) {
    // Measured before the copy, so each report has a total to divide by. The same figure is
    // returned as the backup's size; it is not a count of bytes written.
    const auto total = platform::folder_size(job.source);
    if (total.failed()) {
        platform::Error e = total.error();
        e.path = job.source;
        return e;
    }
    job.total = total.value();
    const auto copied = platform::copy_folder(job.source, job.folder, [&job, &post](std::uint64_t done) {
        const int p = percent_of(done, job.total);
        // The copy may report many times within one percent. exchange stores the new value and
        // returns the old one, so 35 after 35 posts nothing and 36 after 35 posts once.
        if (job.percent.exchange(p) == p) return;
        const std::string text =
            "正在备份存档… " + platform::decimal(p) + "%（" + size_text(done) + " / " + size_text(job.total) + "）";
        post(text);
    });
    if (copied.failed()) return copied.error();
    return job.total;
}

// Then, with the new backup in place, the oldest beyond the number to keep go.
void rotate(const Job& job, Copied& done) {
    // The new backup is already in this listing and counts towards keep: with keep 20 and 21
    // backups on disk one goes, unless it is the spare.
    const auto names = platform::list_folders(job.root);
    if (names.failed()) {
        done.not_removed.push_back(job.root + "：" + names.error().text);
        return;
    }
    for (const auto& old : backups_to_remove(names.value(), job.keep, job.spare)) {
        // A folder that cannot be removed is noted and the loop moves on, so one locked backup
        // does not hold up the others.
        if (const auto removed = platform::remove_folder(core::join_path(job.root, old)); removed.failed()) {
            done.not_removed.push_back(old + "：" + removed.error().text);
        } else {
            done.removed.push_back(old);
        }
    }
}

// The log gets the text whatever the reason; a dialog is added only for a user's own request, so a
// scheduled backup leaves no box waiting for an answer.
void report_failure(const core::Log& log, BackupReason reason, const std::string& text) {
    log(text);
    if (reason == BackupReason::user) platform::show_error("错误", text);
}

}  // namespace

// paths and steamcmd are kept as references, so both must outlive this object.
WorldBackups::WorldBackups(const core::AppPaths& paths, core::Log log, HostingHooks hooks, SteamCmd& steamcmd, std::function<int()> keep,
                           std::function<void(const std::string&)> progress)
    : paths_(paths), log_(std::move(log)), hooks_(filled(std::move(hooks))), steamcmd_(steamcmd), keep_(std::move(keep)), progress_(std::move(progress)) {}
// Dropping life_ is what turns the copy's pending callbacks into no-ops. Nothing here waits for a
// worker still copying; it goes on with its own share of the Job.
WorldBackups::~WorldBackups() = default;

void WorldBackups::show_progress(const std::string& text) {
    if (progress_) progress_(text);
}

// Each early return has to call finish, or running_ would stay set and refuse every later backup.
void WorldBackups::start_copy(BackupReason reason, std::string spare, Finish finish) {
    auto job = std::make_shared<Job>();
    job->spare = std::move(spare);
    job->source = saved_arks_dir(paths_);
    job->root = world_backups_dir(paths_);
    // Asked at each backup, so a changed setting applies to the next one; 20 is used when no
    // callback was given.
    job->keep = keep_ ? keep_() : 20;
    if (!platform::is_directory(job->source)) {
        report_failure(log_, reason, "备份存档失败：未找到存档文件夹 " + job->source);
        finish(false, {});
        return;
    }
    if (const auto made = platform::create_directories(job->root); made.failed()) {
        report_failure(log_, reason, "备份存档失败：无法创建文件夹 " + job->root + "：" + made.error().text);
        finish(false, {});
        return;
    }
    // The folder must not exist before the copy starts: a failed copy removes job->folder whole,
    // which would otherwise take an earlier backup with it.
    const std::string name = backup_folder_name(platform::local_time_now());
    job->folder = core::join_path(job->root, name);
    // Two backups in one second: the later one gets "_2", "_3", ...
    for (int n = 2; platform::path_exists(job->folder); ++n)
        job->folder = core::join_path(job->root, name + "_" + platform::decimal(n));
    show_progress("正在备份存档… 0%");
    // A failed copy's folder is removed on the worker; what that gave is kept
    // for the message.
    auto cleanup = std::make_shared<std::optional<platform::Result<void>>>();
    // Called on the worker, so it reads no member there. On the interface thread life is tested
    // first, because running_ cannot be read on a destroyed object; the running_ test drops a
    // percentage that arrives after finish has cleared the text.
    const std::function<void(std::string)> post = [this, life = std::weak_ptr<int>(life_)](std::string text) {
        platform::post_to_ui_thread([this, life, text = std::move(text)] {
            if (!life.expired() && running_) show_progress(text);
        });
    };
    platform::run_in_background<Copied>(
        [job, cleanup, post]() -> platform::Result<Copied> {
            std::optional<platform::Result<std::uint64_t>> copied;
            // An exception is turned into an error result here, so the partial folder is still
            // removed below.
            try {
                copied.emplace(copy_world(*job, post));
            } catch (...) {
                copied.emplace(platform::caught_error());
            }
            if (copied->failed()) {
                cleanup->emplace(platform::remove_folder(job->folder));
                return copied->error();
            }
            Copied done;
            done.total = copied->value();
            try {
                rotate(*job, done);
            } catch (...) {
                // The backup is made; only the rotation stopped.
                done.not_removed.push_back(platform::caught_text());
            }
            return done;
        },
        [this, job, cleanup, reason, finish, life = std::weak_ptr<int>(life_)](platform::Result<Copied> result) {
            if (life.expired()) return;
            if (result.failed()) {
                const platform::Error& e = result.error();
                std::string text = "备份存档失败：" + (e.path.empty() ? std::string() : e.path + "：") + e.text;
                if (!*cleanup) {
                    // The work ended before it reached the copy's end.
                } else if (cleanup->value().failed()) {
                    text += "\n未完成的备份文件夹未能删除：" + job->folder + "：" + cleanup->value().error().text;
                } else {
                    text += "\n已删除未完成的备份文件夹 " + job->folder;
                }
                report_failure(log_, reason, text);
                finish(false, {});
                return;
            }
            log_("存档已备份到 " + job->folder + "（" + size_text(result.value().total) + "）");
            for (const auto& r : result.value().removed) log_("已删除旧备份 " + r);
            for (const auto& r : result.value().not_removed) log_("未能删除旧备份 " + r);
            finish(true, job->folder);
        });
}

std::string world_backups_dir(const core::AppPaths& paths) {
    return core::join_path(core::join_path(paths.APP_DIR, "backups"), "world");
}

std::string saved_arks_dir(const core::AppPaths& paths) {
    return core::join_path(core::join_path(paths.server_work_dir, "Saved"), "SavedArks");
}

void WorldBackups::back_up_world(BackupReason reason, std::function<void(bool ok)> done) {
    // The caller still gets done(false), so a step waiting on the backup, such as an update, is
    // called off rather than left hanging.
    if (restore_running()) {
        log_("正在恢复存档，请等它完成后再备份");
        if (done) done(false);
        return;
    }
    begin(reason, {}, [done](bool ok, const std::string&) {
        if (done) done(ok);
    });
}

void WorldBackups::back_up_before_restore(const std::string& spare, std::function<void(bool ok, const std::string& folder)> done) {
    // Goes past the restore_running() test of back_up_world: a restore that already holds its mark
    // would otherwise be refused its own first step.
    begin(BackupReason::before_restore, spare, std::move(done));
}

// The returned pointer is null and works through its deleter, which runs when the last copy is
// dropped. Ask restore_running() rather than testing the pointer, which compares equal to null
// even while held. The deleter shares the counter, so a mark may outlive this object.
std::shared_ptr<const void> WorldBackups::mark_restore() {
    ++*restores_;
    return std::shared_ptr<const void>(nullptr, [restores = restores_](const void*) { --*restores; });
}

void WorldBackups::begin(BackupReason reason, std::string spare, Finish done) {
    // A refused call leaves running_ alone, since the flag belongs to the backup that set it.
    if (running_) {
        log_("存档备份正在进行中，请稍候");
        if (done) done(false, {});
        return;
    }
    running_ = true;
    log_(reason == BackupReason::before_restore ? "开始备份存档（" + std::string(PRE_RESTORE_REASON) + "）..." : "开始备份存档...");
    // running_ is cleared before done is called, so done may start another backup at once without
    // being refused.
    auto finish = [this, done](bool ok, const std::string& folder) {
        running_ = false;
        show_progress("");
        if (done) done(ok, folder);
    };
    const HostingHooks& hooks = hooks_;
    if (!hooks.running()) {
        start_copy(reason, std::move(spare), finish);
        return;
    }
    // Let the server write what it holds first; without a console the copy
    // takes what its last autosave left.
    log_("正在保存世界...");
    // why is the server's reply when ok is true and the error otherwise. An unconfirmed save does
    // not stop the backup, and running_ stays set through the wait, so a second request is refused
    // meanwhile.
    hooks.console_command("SaveWorld", [this, life = std::weak_ptr<int>(life_), reason, spare = std::move(spare), finish](bool ok, const std::string& why) {
        if (life.expired()) return;
        // Only the server's own "World Saved" is a save.
        if (ok && rcon::confirms_save(why)) {
            log_("世界已保存");
        } else {
            log_("无法通过 RCON 保存世界（" + (ok ? "服务器回复：" + why : why) + "），将备份上次自动保存的存档");
        }
        start_copy(reason, spare, finish);
    });
}

void WorldBackups::backup_world_clicked() { back_up_world(BackupReason::user); }

void WorldBackups::back_up_then_update_server() {
    // Never under a running server: asked first, stopped, then this again.
    if (steamcmd_.stop_before_update([this] { back_up_then_update_server(); })) return;
    // A first download has no world to keep.
    if (!platform::is_directory(saved_arks_dir(paths_))) {
        steamcmd_.update_server();
        return;
    }
    // A refusal arrives here as false too, when another backup or a restore is under way, so the
    // update does not run without a fresh copy.
    back_up_world(BackupReason::before_update, [this](bool ok) {
        if (ok) {
            steamcmd_.update_server();
        } else {
            log_("存档备份失败，已取消下载/更新");
            steamcmd_.update_called_off();
        }
    });
}

}  // namespace server
