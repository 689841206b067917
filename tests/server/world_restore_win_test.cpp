// Putting a world backup back through the real files and threads: the
// backups are made by WorldBackups as "备份存档" makes them; the console and
// the stop are hooks, as start-up hands them in.
#include <algorithm>
#include <atomic>
#include <future>
#include <functional>
#include <optional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "server/hosting_hooks.h"
#include "server/steamcmd_update.h"
#include "server/supervision.h"
#include "server/world_backup.h"
#include "server/world_restore.h"
#include "server_test_env.h"

namespace {

using namespace quorvane_test;
using namespace std::chrono_literals;
using server::RestoreEnd;
using server::RestorePhase;

using Tree = std::map<std::string, std::string>;  // path inside -> bytes, or "<folder>"

// Every file and folder below dir as it is on the disk.
void walk(const std::string& dir, const std::string& inside, Tree& out) {
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW(w(dir + "\\*").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = u(fd.cFileName);
        if (name == "." || name == "..") continue;
        const std::string path = inside.empty() ? name : inside + "\\" + name;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out[path] = "<folder>";
            walk(dir + "\\" + name, path, out);
        } else {
            auto bytes = platform::read_file(dir + "\\" + name);
            EXPECT_TRUE(bytes.ok()) << path;
            out[path] = bytes.ok() ? bytes.value() : "<unreadable>";
        }
    } while (FindNextFileW(find, &fd));
    FindClose(find);
}

Tree tree_of(const std::string& dir) {
    Tree t;
    walk(dir, "", t);
    return t;
}

// The paths whose entry differs between the trees, each with how; empty
// when they are the same byte for byte (and short when not, unlike a dump
// of both).
std::vector<std::string> differences(const Tree& got, const Tree& want) {
    std::vector<std::string> out;
    for (const auto& [path, bytes] : want) {
        const auto it = got.find(path);
        if (it == got.end()) {
            out.push_back("missing " + path);
        } else if (it->second != bytes) {
            out.push_back("differs " + path);
        }
    }
    for (const auto& [path, bytes] : got)
        if (!want.contains(path)) out.push_back("extra " + path);
    return out;
}
#define EXPECT_SAME_TREE(got, want) EXPECT_EQ(differences(got, want), std::vector<std::string>{})

// Bytes that differ along the file, so a copy that slips shows.
std::string pattern(std::size_t n, char seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i * 31 + i / 251);
    return s;
}

// The world at the backup: a map, a mod map by its own name with blanks and
// Chinese, another mod map, empty folders.
const Tree kThen{
    {"TheIsland_WP", "<folder>"},
    {"TheIsland_WP\\TheIsland_WP.ark", pattern(300000, 'a')},
    {"TheIsland_WP\\76561198000000001.arkprofile", "player then"},
    {"TheIsland_WP\\Logs", "<folder>"},
    {"晨曦 存档", "<folder>"},
    {"晨曦 存档\\晨曦 存档.ark", pattern(70000, 'm')},
    {"Amissa", "<folder>"},
    {"Amissa\\Amissa.ark", "mod map then"},
    {"Amissa\\SaveGames", "<folder>"},
};
// And now: each map changed inside, a map and a file added beside them.
const Tree kNow{
    {"TheIsland_WP", "<folder>"},
    {"TheIsland_WP\\TheIsland_WP.ark", pattern(310000, 'b')},
    {"TheIsland_WP\\76561198000000002.arkprofile", "joined since"},
    {"TheIsland_WP\\Old", "<folder>"},
    {"TheIsland_WP\\Old\\TheIsland_WP.bak", "an old copy"},
    {"晨曦 存档", "<folder>"},
    {"晨曦 存档\\晨曦 存档.ark", pattern(70000, 'n')},
    {"Amissa", "<folder>"},
    {"Amissa\\Amissa.ark", "mod map now"},
    {"Ragnarok_WP", "<folder>"},
    {"Ragnarok_WP\\Ragnarok_WP.ark", "another map"},
    {"notes.txt", "the host's"},
};

class WorldRestore : public ServerTestEnv {
protected:
    void SetUp() override {
        ServerTestEnv::SetUp();
        server::HostingHooks h;
        h.stop_safely = [this](std::function<void()> after_end) {
            steps.push_back("stop");
            server_running = !stop_works;
            after_end();
        };
        h.running = [this] { return server_running; };
        supervisor = std::make_unique<server::Supervisor>(
            paths, server::SupervisorParts{.restore_running = [this] { return restore && restore->running(); }, .log = logger});
        steamcmd = std::make_unique<server::SteamCmd>(paths, logger, *supervisor);
        backups = std::make_unique<server::WorldBackups>(paths, logger, h, *steamcmd, [] { return 20; }, nullptr);
        server::RestoreSeams seams;
        seams.after_step = [this](const server::RestoreStep& s, const std::string& path) {
            if (after_step) after_step(s, path);
        };
        restore = std::make_unique<server::WorldRestore>(paths, logger, h, *backups, seams);
    }
    void TearDown() override {
        restore.reset();
        backups.reset();
        steamcmd.reset();
        supervisor.reset();
        ServerTestEnv::TearDown();
    }

    void make(const std::string& dir, const Tree& tree) {
        for (const auto& [path, bytes] : tree) {
            if (bytes == "<folder>") {
                make_dirs(w(dir + "\\" + path));
            } else {
                write(dir + "\\" + path, bytes);
            }
        }
    }
    // The world as it is now, replaced by `tree`.
    void make_world(const Tree& tree) {
        remove_tree(w(saved));
        make_dirs(w(saved));
        make(saved, tree);
        ASSERT_EQ(differences(tree_of(saved), tree), std::vector<std::string>{});
    }
    // A backup as "备份存档" makes it; its name.
    std::string back_up() {
        const auto before = names_in(root);
        bool finished = false, ok = false;
        backups->back_up_world(server::BackupReason::user, [&](bool r) {
            finished = true;
            ok = r;
        });
        EXPECT_TRUE(platform::pump_until([&] { return finished; }, 30s));
        EXPECT_TRUE(ok);
        for (const auto& n : names_in(root))
            if (std::find(before.begin(), before.end(), n) == before.end()) return n;
        ADD_FAILURE() << "no new backup";
        return {};
    }
    // The world of kThen backed up, then kNow made.
    std::string backup_then_change() {
        make_world(kThen);
        const std::string name = back_up();
        make_world(kNow);
        return name;
    }

    server::RestoreOutcome run(const std::string& name, bool stop_first = false) {
        std::optional<server::RestoreOutcome> got;
        server::RestoreListener l;
        l.progress = [this](const server::RestoreProgress& p) { progress.push_back(p); };
        l.done = [&](const server::RestoreOutcome& o) {
            EXPECT_FALSE(got) << "done once";
            got = o;
        };
        if (stop_first) {
            restore->stop_then_restore(name, l);
        } else {
            restore->restore(name, l);
        }
        EXPECT_TRUE(platform::pump_until([&] { return got.has_value(); }, 60s));
        EXPECT_FALSE(restore->running());
        return got.value_or(server::RestoreOutcome{RestoreEnd::refused, "<never ended>", {}});
    }
    bool logged(const std::string& line) const { return count(line) == 1; }
    bool logged_starting(const std::string& prefix) const {
        return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }

    // Blanks and Chinese in the path to the world and to its backups.
    const core::AppPaths paths = core::make_paths(app_dir / "晨曦 存档");
    const std::string saved = server::saved_arks_dir(paths);
    const std::string root = server::world_backups_dir(paths);
    std::unique_ptr<server::Supervisor> supervisor;
    std::unique_ptr<server::SteamCmd> steamcmd;
    std::unique_ptr<server::WorldBackups> backups;
    std::unique_ptr<server::WorldRestore> restore;
    // On the worker, after each step of a restore.
    std::function<void(const server::RestoreStep&, const std::string&)> after_step;
    std::vector<server::RestoreProgress> progress;
    std::vector<std::string> steps;
    bool server_running = false;
    bool stop_works = true;
};

std::uint64_t bytes_of(const Tree& t) {
    std::uint64_t b = 0;
    for (const auto& [p, x] : t)
        if (x != "<folder>") b += x.size();
    return b;
}

// kThen's maps over kNow, the map and file added since left as they are.
Tree restored_world() {
    Tree want = kThen;
    for (const auto& [path, bytes] : kNow) {
        if (path.starts_with("Ragnarok_WP") || path == "notes.txt") want[path] = bytes;
    }
    return want;
}

TEST_F(WorldRestore, RoundTripPutsEveryByteBackAndThePreRestoreBackupBringsTheLaterWorldBack) {
    const std::string name = backup_then_change();
    log.clear();
    const auto outcome = run(name);
    ASSERT_EQ(outcome.end, RestoreEnd::restored) << outcome.text;
    EXPECT_EQ(outcome.text, "存档已恢复：" + name);
    EXPECT_SAME_TREE(tree_of(saved), restored_world());

    // The pre-restore backup is the world as it was, beside the chosen one.
    ASSERT_EQ(outcome.pre_restore_backup.rfind(root + "\\", 0), 0u) << outcome.pre_restore_backup;
    const std::string pre = outcome.pre_restore_backup.substr(root.size() + 1);
    EXPECT_SAME_TREE(tree_of(outcome.pre_restore_backup), kNow);
    EXPECT_SAME_TREE(tree_of(root + "\\" + name), kThen) << "the chosen backup is read, never changed";
    EXPECT_EQ(log, (std::vector<std::string>{"开始恢复存档 " + name + "...", "开始备份存档（恢复前）...",
                                             "存档已备份到 " + outcome.pre_restore_backup + "（" + server::size_text(bytes_of(kNow)) + "）",
                                             "存档已恢复：" + name}));
    EXPECT_TRUE(dialogs.empty());

    // Progress: the copies counted up to every file and byte, then the check.
    ASSERT_FALSE(progress.empty());
    const std::uint64_t bytes = bytes_of(kThen);
    std::size_t files = 0;
    for (const auto& [p, x] : kThen) files += x != "<folder>";
    const auto last_of = [&](RestorePhase phase) {
        std::optional<server::RestoreProgress> last;
        for (const auto& p : progress)
            if (p.phase == phase) last = p;
        return last;
    };
    const auto copied = last_of(RestorePhase::copying);
    ASSERT_TRUE(copied);
    EXPECT_EQ(*copied, (server::RestoreProgress{RestorePhase::copying, files, files, bytes, bytes}));
    EXPECT_EQ(progress.front(), (server::RestoreProgress{RestorePhase::copying, 0, files, 0, bytes}));
    EXPECT_EQ(progress.back(), (server::RestoreProgress{RestorePhase::checking, files, files, bytes, bytes}));
    EXPECT_FALSE(last_of(RestorePhase::undoing));
    for (std::size_t i = 1; i < progress.size(); ++i) {
        if (progress[i].phase != progress[i - 1].phase) continue;
        EXPECT_GE(progress[i].bytes_done, progress[i - 1].bytes_done);
        EXPECT_GE(progress[i].files_done, progress[i - 1].files_done);
    }

    // And back: the pre-restore backup restored gives the later world, whole.
    progress.clear();
    const auto back = run(pre);
    ASSERT_EQ(back.end, RestoreEnd::restored) << back.text;
    EXPECT_SAME_TREE(tree_of(saved), kNow);
}

TEST_F(WorldRestore, WhileTheServerRunsItIsRefusedUntilTheSafeStop) {
    const std::string name = backup_then_change();
    const auto backups_before = names_in(root);
    server_running = true;
    log.clear();
    const auto refused = run(name);
    EXPECT_EQ(refused.end, RestoreEnd::refused);
    EXPECT_EQ(refused.text, "服务器正在运行，无法恢复存档：请先停止服务器");
    EXPECT_EQ(log, std::vector<std::string>{refused.text});
    EXPECT_TRUE(steps.empty()) << "nothing stopped unasked";
    EXPECT_EQ(names_in(root), backups_before) << "no pre-restore backup";
    EXPECT_SAME_TREE(tree_of(saved), kNow);

    // The stop fails: nothing is done either.
    stop_works = false;
    const auto not_stopped = run(name, true);
    EXPECT_EQ(not_stopped.end, RestoreEnd::refused);
    EXPECT_EQ(not_stopped.text, "服务器未能停止，已取消恢复存档");
    EXPECT_EQ(names_in(root), backups_before);
    EXPECT_SAME_TREE(tree_of(saved), kNow);

    // The view's 是: the safe stop, then the restore.
    stop_works = true;
    steps.clear();
    log.clear();
    const auto outcome = run(name, true);
    EXPECT_EQ(outcome.end, RestoreEnd::restored) << outcome.text;
    EXPECT_EQ(steps, std::vector<std::string>{"stop"});
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "恢复存档前先停止服务器");
    EXPECT_EQ(log[1], "开始恢复存档 " + name + "...");
    EXPECT_SAME_TREE(tree_of(saved), restored_world());
}

TEST_F(WorldRestore, AFileHeldPartWayLeavesTheWorldAsItWasAndSaysSo) {
    const std::string name = backup_then_change();
    const std::string held = saved + "\\晨曦 存档\\晨曦 存档.ark";
    // Taken without sharing once the first file is in place, as the server
    // or a virus scanner might.
    std::unique_ptr<Holder> holder;
    int copies = 0;
    after_step = [&](const server::RestoreStep& s, const std::string&) {
        if (s.action == server::RestoreAction::copy_file && ++copies == 1) holder = std::make_unique<Holder>(held, 0);
    };
    log.clear();
    const auto outcome = run(name);
    ASSERT_TRUE(holder);
    ASSERT_NE(holder->h, INVALID_HANDLE_VALUE);
    EXPECT_GT(copies, 1) << "part-way: more than the first file had been copied";
    holder.reset();
    EXPECT_EQ(outcome.end, RestoreEnd::undone) << outcome.text;
    EXPECT_SAME_TREE(tree_of(saved), kNow) << "byte for byte as before, no file of the restore left";
    EXPECT_EQ(outcome.text.rfind("恢复存档失败：" + held + "：", 0), 0u) << outcome.text;
    EXPECT_NE(outcome.text.find("\n已撤销恢复：存档已复原为恢复前的样子，复原的文件已逐字节核对。恢复前的备份：" + outcome.pre_restore_backup),
              std::string::npos)
        << outcome.text;
    EXPECT_EQ(log.back(), outcome.text);
    EXPECT_EQ(count("存档已恢复：" + name), 0u);
    EXPECT_SAME_TREE(tree_of(outcome.pre_restore_backup), kNow);
    bool undone_shown = false;
    for (const auto& p : progress) undone_shown = undone_shown || p.phase == RestorePhase::undoing;
    EXPECT_TRUE(undone_shown);
}

TEST_F(WorldRestore, AFileHeldFromTheStartStopsThePreRestoreBackupAndChangesNothing) {
    const std::string name = backup_then_change();
    const auto backups_before = names_in(root);
    Holder holder(saved + "\\Amissa\\Amissa.ark", 0);
    ASSERT_NE(holder.h, INVALID_HANDLE_VALUE);
    log.clear();
    const auto outcome = run(name);
    EXPECT_EQ(outcome.end, RestoreEnd::refused);
    EXPECT_EQ(outcome.text, "恢复存档失败：恢复前的备份未能完成\n存档未做任何改动。");
    EXPECT_TRUE(logged_starting("备份存档失败：")) << "the backup says why";
    EXPECT_EQ(names_in(root), backups_before);
    EXPECT_TRUE(dialogs.empty()) << "the view shows the outcome";
    CloseHandle(holder.h);
    holder.h = INVALID_HANDLE_VALUE;
    EXPECT_SAME_TREE(tree_of(saved), kNow);
}

TEST_F(WorldRestore, AFileThatDiffersAfterItsCopyIsFoundAndUndone) {
    const std::string name = backup_then_change();
    const std::string changed = saved + "\\TheIsland_WP\\TheIsland_WP.ark";
    after_step = [&](const server::RestoreStep& s, const std::string& path) {
        // The same size, one byte different: only the check of the bytes sees it.
        if (s.action == server::RestoreAction::copy_file && path == changed) {
            std::string bytes = kThen.at("TheIsland_WP\\TheIsland_WP.ark");
            bytes[150000] ^= 1;
            ASSERT_TRUE(platform::write_file_atomic(path, bytes).ok());
        }
    };
    const auto outcome = run(name);
    EXPECT_EQ(outcome.end, RestoreEnd::undone) << outcome.text;
    EXPECT_EQ(outcome.text.rfind("恢复存档失败：" + changed + "：与备份中的文件不一致（逐字节核对）\n已撤销恢复：", 0), 0u)
        << outcome.text;
    EXPECT_SAME_TREE(tree_of(saved), kNow);
}

TEST_F(WorldRestore, AnUndoThatFailsTooIsNeverTakenForSuccess) {
    const std::string name = backup_then_change();
    // A file the restore brings back, held as soon as it is there: its check
    // fails, and so does the undo's removal of it.
    const std::string held = saved + "\\TheIsland_WP\\76561198000000001.arkprofile";
    std::unique_ptr<Holder> holder;
    after_step = [&](const server::RestoreStep& s, const std::string& path) {
        if (s.action == server::RestoreAction::copy_file && path == held) holder = std::make_unique<Holder>(held, 0);
    };
    const auto outcome = run(name);
    ASSERT_TRUE(holder);
    holder.reset();
    EXPECT_EQ(outcome.end, RestoreEnd::undo_failed) << outcome.text;
    EXPECT_EQ(outcome.text.rfind("恢复存档失败：" + held + "：" + platform::error_text(32) + "\n撤销也未能完成：" + held + "：" +
                                     platform::error_text(32) + "\n存档现在不完整，请先不要启动服务器。恢复前的存档完整保存在 " +
                                     outcome.pre_restore_backup + "，请把其中的内容复制回 " + saved + "。",
                                 0),
              0u)
        << outcome.text;
    EXPECT_EQ(count("存档已恢复：" + name), 0u);
    EXPECT_EQ(log.back(), outcome.text);
    // All else went back: only the held file is left over.
    Tree want = kNow;
    want["TheIsland_WP\\76561198000000001.arkprofile"] = "player then";
    EXPECT_SAME_TREE(tree_of(saved), want);
    EXPECT_SAME_TREE(tree_of(outcome.pre_restore_backup), kNow) << "what the text says is there";
}

TEST_F(WorldRestore, WhileOneRunsNoServerStartsAndNoOtherBackupRuns) {
    const std::string name = backup_then_change();
    std::optional<server::RestoreOutcome> got;
    restore->restore(name, {nullptr, [&](const server::RestoreOutcome& o) { got = o; }});
    ASSERT_TRUE(restore->running());
    bool backed_up = true;
    backups->back_up_world(server::BackupReason::user, [&](bool ok) { backed_up = ok; });
    EXPECT_FALSE(backed_up);
    EXPECT_TRUE(logged("正在恢复存档，请等它完成后再备份"));
    supervisor->start_server();
    EXPECT_EQ(dialogs, (std::vector<Dialog>{{platform::DialogKind::warning, "警告", "正在恢复存档，请等它完成后再启动"}}));
    server::RestoreOutcome second;
    restore->restore(name, {nullptr, [&](const server::RestoreOutcome& o) { second = o; }});
    EXPECT_EQ(second.text, "存档恢复正在进行中，请稍候");
    ASSERT_TRUE(platform::pump_until([&] { return got.has_value(); }, 60s));
    EXPECT_EQ(got->end, RestoreEnd::restored) << got->text;
}

TEST_F(WorldRestore, TheChosenBackupOutlivesTheRotationAfterThePreRestoreBackup) {
    make_world(kThen);
    // Twenty kept: the oldest, the one chosen, is due to go with the next.
    std::vector<std::string> old;
    for (int d = 1; d <= 20; ++d) {
        old.push_back("2020-01-" + std::string(d < 10 ? "0" : "") + std::to_string(d) + "_04-00-00");
        make(root + "\\" + old.back(), kThen);
    }
    make_world(kNow);
    const auto outcome = run(old[0]);
    ASSERT_EQ(outcome.end, RestoreEnd::restored) << outcome.text;
    const auto names = names_in(root);
    EXPECT_EQ(names.size(), 21u);
    EXPECT_EQ(std::count(names.begin(), names.end(), old[0]), 1);
    EXPECT_FALSE(logged_starting("已删除旧备份"));
    EXPECT_SAME_TREE(tree_of(saved), restored_world());
}

TEST_F(WorldRestore, BackupsAndPathsThatCannotBeRestoredChangeNothing) {
    backup_then_change();
    struct Case {
        std::string backup;
        std::string text;
    };
    const std::vector<Case> cases{
        {"2020-01-01_04-00-00", "恢复存档失败：未找到备份 " + root + "\\2020-01-01_04-00-00"},
        {"..\\..", "恢复存档失败：未找到备份 " + root + "\\..\\.."},
        {"我的备份", "恢复存档失败：未找到备份 " + root + "\\我的备份"},
    };
    make(root + "\\我的备份", kThen);
    const auto backups_before = names_in(root);
    for (const auto& c : cases) {
        const auto outcome = run(c.backup);
        EXPECT_EQ(outcome.end, RestoreEnd::refused) << c.backup;
        EXPECT_EQ(outcome.text, c.text);
    }
    EXPECT_EQ(names_in(root), backups_before);
    EXPECT_SAME_TREE(tree_of(saved), kNow);
}

TEST_F(WorldRestore, ANewInstallationWithoutAWorldGetsTheBackupWhole) {
    make(root + "\\2026-12-21_04-00-00", kThen);
    ASSERT_FALSE(platform::path_exists(saved));
    const auto outcome = run("2026-12-21_04-00-00");
    ASSERT_EQ(outcome.end, RestoreEnd::restored) << outcome.text;
    EXPECT_SAME_TREE(tree_of(saved), kThen);
    EXPECT_SAME_TREE(tree_of(outcome.pre_restore_backup), Tree{}) << "the world before: none";
    EXPECT_TRUE(logged("存档已备份到 " + outcome.pre_restore_backup + "（0 B）"));
}

TEST_F(WorldRestore, TheListIsReadFromBackupsWorld) {
    EXPECT_TRUE(server::read_world_backups(paths).value().empty()) << "no backups\\world yet";
    make(root + "\\2026-12-20_04-00-00", {{"TheIsland_WP\\TheIsland_WP.ark", std::string(1536, 'x')}});
    make(root + "\\2026-12-21_04-00-00",
         {{"晨曦 存档\\晨曦 存档.ark", std::string(1000, 'a')}, {"Amissa\\Amissa.ark", std::string(24, 'b')}, {"Empty_WP", "<folder>"}});
    make(root + "\\我的备份", {{"TheIsland_WP\\TheIsland_WP.ark", "x"}});
    const auto read = server::read_world_backups(paths);
    ASSERT_TRUE(read.ok()) << read.error().text;
    const auto list = server::describe_backups(read.value());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "2026-12-21_04-00-00");
    EXPECT_EQ(list[0].time_text, "2026-12-21 04:00:00");
    EXPECT_EQ(list[0].maps, (std::vector<std::string>{"Amissa", "Empty_WP", "晨曦 存档"}));
    EXPECT_EQ(list[0].size, "1.0 KB");
    EXPECT_EQ(list[0].problem, "");
    EXPECT_EQ(list[1].name, "2026-12-20_04-00-00");
    EXPECT_EQ(list[1].maps, std::vector<std::string>{"TheIsland_WP"});
    EXPECT_EQ(list[1].size, "1.5 KB");
}

}  // namespace

// The tool may end part-way (a crash, a power cut): the next run of it, its
// auto-start included, must not start the server on a world half put back.
// Only a restore that ends with the backup in place, or with its undo
// checked, lets a server start again.
TEST_F(WorldRestore, AWorldLeftHalfPutBackStartsNoServerUntilARestoreEnds) {
    const std::string name = backup_then_change();
    const std::string refusal_start = "无法启动服务器：上次的存档恢复没有完成，存档可能不完整。";
    // The next run of the tool: a supervisor of its own, without this run's restore.
    const auto start_in_next_run = [&]() -> std::string {
        server::Supervisor next(paths, server::SupervisorParts{.log = logger});
        dialogs.clear();
        next.start_server();
        return dialogs.empty() ? std::string() : dialogs.back().text;
    };
    std::atomic<bool> reached{false};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    int copies = 0;
    after_step = [&](const server::RestoreStep& s, const std::string&) {
        if (s.action != server::RestoreAction::copy_file || ++copies != 2) return;
        reached = true;
        released.wait();
    };
    std::optional<server::RestoreOutcome> got;
    restore->restore(name, {nullptr, [&](const server::RestoreOutcome& o) { got = o; }});
    ASSERT_TRUE(platform::pump_until([&] { return reached.load(); }, 60s));
    // The tool ends here: what the next run finds.
    const std::string mid_way = start_in_next_run();
    release.set_value();
    ASSERT_TRUE(platform::pump_until([&] { return got.has_value(); }, 60s));
    EXPECT_EQ(mid_way.rfind(refusal_start, 0), 0u) << mid_way;
    EXPECT_NE(mid_way.find(got->pre_restore_backup), std::string::npos) << "where the world before is: " << mid_way;
    ASSERT_EQ(got->end, RestoreEnd::restored) << got->text;
    EXPECT_EQ(start_in_next_run().rfind(refusal_start, 0), std::string::npos) << "the restore has ended";

    // An undo that fails too leaves the world incomplete: no start, in this
    // run or the next, until a restore ends.
    const std::string held = saved + "\\TheIsland_WP\\76561198000000001.arkprofile";
    make_world(kNow);
    std::unique_ptr<Holder> holder;
    after_step = [&](const server::RestoreStep& s, const std::string& path) {
        if (s.action == server::RestoreAction::copy_file && path == held) holder = std::make_unique<Holder>(held, 0);
    };
    const auto failed = run(name);
    holder.reset();
    ASSERT_EQ(failed.end, RestoreEnd::undo_failed) << failed.text;
    EXPECT_EQ(start_in_next_run().rfind(refusal_start, 0), 0u);
    dialogs.clear();
    supervisor->start_server();
    ASSERT_FALSE(dialogs.empty());
    EXPECT_EQ(dialogs.back().text.rfind(refusal_start, 0), 0u) << dialogs.back().text;

    // A restore that is undone puts back the world as it found it: still
    // incomplete, so still no start.
    const std::string changed = saved + "\\Amissa\\Amissa.ark";
    after_step = [&](const server::RestoreStep& s, const std::string& path) {
        if (s.action == server::RestoreAction::copy_file && path == changed) {
            ASSERT_TRUE(platform::write_file_atomic(path, "not the backup's").ok());
        }
    };
    const auto undone = run(name);
    ASSERT_EQ(undone.end, RestoreEnd::undone) << undone.text;
    EXPECT_EQ(start_in_next_run().rfind(refusal_start, 0), 0u);

    // Restored whole: the server may start.
    after_step = nullptr;
    ASSERT_EQ(run(name).end, RestoreEnd::restored);
    EXPECT_EQ(start_in_next_run().rfind(refusal_start, 0), std::string::npos);
}

// A restore undone without having found an unfinished one leaves nothing behind.
TEST_F(WorldRestore, AnUndoneRestoreLetsTheServerStartAsBefore) {
    const std::string name = backup_then_change();
    const std::string changed = saved + "\\Amissa\\Amissa.ark";
    after_step = [&](const server::RestoreStep& s, const std::string& path) {
        if (s.action == server::RestoreAction::copy_file && path == changed) {
            ASSERT_TRUE(platform::write_file_atomic(path, "not the backup's").ok());
        }
    };
    ASSERT_EQ(run(name).end, RestoreEnd::undone);
    dialogs.clear();
    supervisor->start_server();
    ASSERT_FALSE(dialogs.empty());
    EXPECT_EQ(dialogs.back().text.rfind("无法启动服务器：上次的存档恢复没有完成", 0), std::string::npos) << dialogs.back().text;
}

// A host may mark a backup read-only to keep it safe. The world put back
// from it must still be the server's to save into (and the next restore's
// to replace): read-only world files would keep every later save out.
TEST_F(WorldRestore, AReadOnlyBackupGivesAWorldTheServerCanWrite) {
    const std::string name = backup_then_change();
    const std::vector<std::string> files{"TheIsland_WP\\TheIsland_WP.ark", "Amissa\\Amissa.ark",
                                         "TheIsland_WP\\76561198000000001.arkprofile"};
    for (const auto& f : files) {
        const std::wstring p = w(root + "\\" + name + "\\" + f);
        ASSERT_TRUE(SetFileAttributesW(p.c_str(), GetFileAttributesW(p.c_str()) | FILE_ATTRIBUTE_READONLY)) << f;
    }
    const auto outcome = run(name);
    ASSERT_EQ(outcome.end, RestoreEnd::restored) << outcome.text;
    EXPECT_SAME_TREE(tree_of(saved), restored_world());
    for (const auto& f : files) {
        EXPECT_EQ(GetFileAttributesW(w(saved + "\\" + f).c_str()) & FILE_ATTRIBUTE_READONLY, 0u) << f;
        EXPECT_NE(GetFileAttributesW(w(root + "\\" + name + "\\" + f).c_str()) & FILE_ATTRIBUTE_READONLY, 0u)
            << f << ": the backup stays as the host left it";
    }
    // And back again from the pre-restore backup, over what the first put back.
    const auto back = run(outcome.pre_restore_backup.substr(root.size() + 1));
    EXPECT_EQ(back.end, RestoreEnd::restored) << back.text;
}
