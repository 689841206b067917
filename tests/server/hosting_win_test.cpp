// World backups, the update check and a scheduled run through the real
// files, threads, timers and the stand-in SteamCMD. The console and the stop
// are handed in as hooks, as start-up does.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "server/hosting.h"
#include "server/hosting_hooks.h"
#include "server/steamcmd_update.h"
#include "server/supervision.h"
#include "server/update_check.h"
#include "server/world_backup.h"
#include "server_test_env.h"

namespace {

using namespace quorvane_test;
using namespace std::chrono_literals;
using platform::DialogKind;

// Gives each test the same server-control objects over a temporary environment, with the console,
// stop and start replaced by hooks that only note their call in steps and flip server_running. A
// test sets the switches (console_answers, save_reply, server_running) before it acts, runs the
// message pump until a callback or a log line arrives, then compares steps, log, dialogs and the
// files on disk. The scheduler itself is not built here: the one test that needs it creates
// hosting with its own clock.
class Hosting : public ServerTestEnv {
protected:
    // The base environment comes first, because paths() and logger are used by everything below.
    // After that the order follows the constructor arguments: supervisor, then steamcmd, which
    // takes the supervisor, then update_check and backups, which both take steamcmd.
    void SetUp() override {
        ServerTestEnv::SetUp();
        server::HostingHooks h;
        // Answers at once, inside the call, so done runs before console_command returns. With
        // console_answers off it reports failure and hands over the reason text that the backup
        // later quotes in its log line.
        h.console_command = [this](const std::string& cmd, server::HostingHooks::ConsoleDone done) {
            steps.push_back("console " + cmd);
            if (console_answers) {
                // As the server answers: SaveWorld once it is done, the rest with nothing to say.
                done(true, cmd == "SaveWorld" ? save_reply : "Server received, But no response!!");
            } else {
                done(false, "连接被拒绝");
            }
        };
        // server_running drops before after_end is called, so whatever runs after the stop already
        // sees a stopped server through h.running.
        h.stop_safely = [this](std::function<void()> after_end) {
            steps.push_back("stop");
            server_running = false;
            after_end();
        };
        h.start = [this] {
            steps.push_back("start");
            server_running = true;
        };
        h.running = [this] { return server_running; };
        // The member is filled before backups is built, since that constructor is handed hooks.
        // The lambdas capture this, so tests can change the switches later and the hooks see the
        // new values.
        hooks = h;
        supervisor = std::make_unique<server::Supervisor>(paths(), server::SupervisorParts{.log = logger});
        steamcmd = std::make_unique<server::SteamCmd>(paths(), logger, *supervisor);
        update_check = std::make_unique<server::UpdateChecker>(paths(), logger, *steamcmd);
        // The lambda returning 20 is the number of dated backups to keep, which the rotation test
        // counts on. The progress callback checks the member first, because calling an empty
        // std::function throws std::bad_function_call and few tests set one.
        backups = std::make_unique<server::WorldBackups>(paths(), logger, hooks, *steamcmd, [] { return 20; },
                                                         [this](const std::string& t) {
                                                             if (progress) progress(t);
                                                         });
    }
    // Undone in the reverse order of construction: hosting was handed backups and update_check,
    // those two were handed steamcmd, and steamcmd was handed the supervisor. The base goes last,
    // after its users are gone.
    void TearDown() override {
        hosting.reset();
        backups.reset();
        update_check.reset();
        steamcmd.reset();
        supervisor.reset();
        ServerTestEnv::TearDown();
    }

    // A file that can't be read is recorded as a test failure and yields an empty string, so the
    // comparison in the caller still runs.
    std::string read(const std::string& path) {
        auto bytes = platform::read_file(path);
        EXPECT_TRUE(bytes.ok()) << path;
        return bytes.ok() ? bytes.value() : std::string();
    }
    // A small world: two files at the top, one in a map's folder.
    void make_world() {
        const std::string saved = server::saved_arks_dir(paths());
        // The sizes matter to the log test: 300000 + 7 + 1 = 300008 bytes, which divided by 1024
        // is 292.98 and is shown as 293.0 KB.
        write(saved + "\\TheIsland_WP\\TheIsland_WP.ark", std::string(300000, 'w'));
        write(saved + "\\TheIsland_WP\\1234.arkprofile", "profile");
        write(saved + "\\Cluster.txt", "c");
    }
    // rfind with position 0 can match only at the start of the line, so this is a prefix test. It
    // serves lines whose end, such as a dated folder name, isn't known in advance.
    bool logged_starting(const std::string& prefix) const {
        return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }
    // The return value says only that the callback came within 20 seconds; whether the backup
    // succeeded is in result. Tests therefore assert the return value first and then check result,
    // which would otherwise hold the value of an earlier run.
    bool back_up(server::BackupReason reason = server::BackupReason::user) {
        bool finished = false;
        backups->back_up_world(reason, [&](bool ok) {
            finished = true;
            result = ok;
        });
        return platform::pump_until([&] { return finished; }, 20s);
    }
    void write_manifest(const std::string& build) {
        // Just the two keys in Steam's nested key-value form. The build number is what the update
        // check compares with the public one.
        write(server::app_manifest_path(paths()),
              "\"AppState\"\n{\n\t\"appid\"\t\t\"2430930\"\n\t\"buildid\"\t\t\"" + build + "\"\n}\n");
    }

    // The server control the hosting works with; the console and the stop
    // are the hooks above.
    server::HostingHooks hooks;
    std::unique_ptr<server::Supervisor> supervisor;
    std::unique_ptr<server::SteamCmd> steamcmd;
    std::unique_ptr<server::UpdateChecker> update_check;
    std::unique_ptr<server::WorldBackups> backups;
    // Stays null except in the schedule test; resetting a null pointer in TearDown does nothing.
    std::unique_ptr<server::Hosting> hosting;
    std::function<void(const std::string&)> progress;  // of a backup

    // Console commands, stops and starts in the order they were asked for, so one comparison
    // checks both the calls and their sequence.
    std::vector<std::string> steps;
    bool console_answers = true;
    // Only the text decides whether a save counts: the hook reports success along with it whatever
    // it says.
    std::string save_reply = "World Saved";
    bool server_running = false;
    bool result = false;
};

TEST_F(Hosting, BackupOfARunningServerSavesFirstAndCopiesTheWholeWorld) {
    make_world();
    server_running = true;
    ASSERT_TRUE(back_up());
    EXPECT_TRUE(result);
    // One entry also proves that the backup neither stopped nor restarted the running server.
    EXPECT_EQ(steps, std::vector<std::string>{"console SaveWorld"});
    const auto names = names_in(server::world_backups_dir(paths()));
    ASSERT_EQ(names.size(), 1u);
    // The name depends on the time of the run, so the test checks its form here and reads the real
    // name from the folder for the paths below.
    EXPECT_TRUE(server::is_backup_folder_name(names[0])) << names[0];
    const std::string copy = server::world_backups_dir(paths()) + "\\" + names[0];
    EXPECT_EQ(server::world_backups_dir(paths()), paths().APP_DIR + "\\backups\\world") << "beside utils";
    EXPECT_EQ(read(copy + "\\TheIsland_WP\\TheIsland_WP.ark"), std::string(300000, 'w'));
    EXPECT_EQ(read(copy + "\\TheIsland_WP\\1234.arkprofile"), "profile");
    EXPECT_EQ(read(copy + "\\Cluster.txt"), "c");
    // The whole log is compared, so an extra or missing line fails the test. The save lines must
    // come before the line that reports the finished copy.
    EXPECT_EQ(log, (std::vector<std::string>{"开始备份存档...", "正在保存世界...", "世界已保存",
                                             "存档已备份到 " + copy + "（293.0 KB）"}));
    EXPECT_TRUE(dialogs.empty());
}

// The console call itself succeeds here and only its reply is bad. The backup must quote that
// reply and go on, since an older autosave is still worth copying.
TEST_F(Hosting, ABackupCountsTheSaveOnlyWhenTheServerSaysWorldSaved) {
    make_world();
    server_running = true;
    save_reply = "Failed to save world: disk full";
    ASSERT_TRUE(back_up());
    EXPECT_TRUE(result) << "the copy of the last autosave is made all the same";
    EXPECT_EQ(count("世界已保存"), 0u);
    EXPECT_EQ(count("无法通过 RCON 保存世界（服务器回复：Failed to save world: disk full），将备份上次自动保存的存档"), 1u);
}

TEST_F(Hosting, ProgressRisesToTheWholeSizeAndClearsAtTheEnd) {
    const std::string saved = server::saved_arks_dir(paths());
    // Four files of 256 KB make exactly 1 MB, so the last progress text can be compared as 1.0 MB
    // of 1.0 MB.
    for (int i = 0; i < 4; ++i) write(saved + "\\part" + std::to_string(i) + ".ark", std::string(256 * 1024, 'p'));
    std::vector<std::string> shown;
    progress = ([&](const std::string& t) { shown.push_back(t); });
    const bool finished = back_up();
    // Cleared before the assertion, because the callback refers to the local vector shown and a
    // failing ASSERT leaves the function at once.
    progress = {};
    ASSERT_TRUE(finished);
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.front(), "正在备份存档… 0%");
    EXPECT_EQ(shown[shown.size() - 2], "正在备份存档… 100%（1.0 MB / 1.0 MB）");
    EXPECT_EQ(shown.back(), "");
    // Starting at -1 lets a first value of 0 pass. The first and last entries were checked above
    // and stay out of the loop.
    int last = -1;
    for (std::size_t i = 1; i + 1 < shown.size(); ++i) {
        // The number follows the first blank, and stoi stops at the percent sign: "… 100%（1.0 MB"
        // gives 100. Each value must be strictly greater than the one before, so a repeated
        // percentage fails too.
        const auto pos = shown[i].find(' ');
        const int p = std::stoi(shown[i].substr(pos + 1));
        EXPECT_GT(p, last) << shown[i];
        last = p;
    }
}

TEST_F(Hosting, BackupWhenTheConsoleDoesNotAnswerStillCopies) {
    make_world();
    server_running = true;
    console_answers = false;
    ASSERT_TRUE(back_up());
    EXPECT_TRUE(result);
    ASSERT_GE(log.size(), 3u);
    // The third line, after the start of the backup and the attempt to save. The reason in
    // brackets is the text the console hook passed on.
    EXPECT_EQ(log[2], "无法通过 RCON 保存世界（连接被拒绝），将备份上次自动保存的存档");
    EXPECT_TRUE(logged_starting("存档已备份到 "));
    EXPECT_EQ(names_in(server::world_backups_dir(paths())).size(), 1u);
}

TEST_F(Hosting, BackupOfAStoppedServerAsksNothing) {
    make_world();
    ASSERT_TRUE(back_up());
    EXPECT_TRUE(result);
    EXPECT_TRUE(steps.empty());
    // Two lines, the start and the finished copy: with the server stopped there is no save to
    // announce or report.
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(Hosting, RotationKeepsTheNewestAndTheUsersOwnFolders) {
    make_world();
    const std::string root = server::world_backups_dir(paths());
    std::vector<std::string> old;
    // Days 1 to 9 get a leading zero, which keeps the names in the dated form and makes their text
    // order the same as their date order.
    for (int d = 1; d <= 21; ++d) {
        old.push_back("2020-01-" + std::string(d < 10 ? "0" : "") + std::to_string(d) + "_04-00-00");
        write(root + "\\" + old.back() + "\\x.ark", "old");
    }
    // Its name isn't in the dated form, so rotation must neither count nor delete it.
    write(root + "\\我的备份\\x.ark", "mine");
    ASSERT_TRUE(back_up());
    EXPECT_TRUE(result);
    const auto names = names_in(root);
    // 21 old backups and the new one make 22. Keeping 20 removes the two oldest, old[0] and
    // old[1], and old[2] is the first to survive. The user's folder brings the total to 21.
    EXPECT_EQ(names.size(), 21u) << "20 backups and the user's folder";
    EXPECT_EQ(std::count(names.begin(), names.end(), old[0]), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), old[1]), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), old[2]), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "我的备份"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "已删除旧备份 " + old[0]), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "已删除旧备份 " + old[1]), 1);
}

TEST_F(Hosting, AFailingCopyLeavesNoHalfFolderAndSaysWhy) {
    make_world();
    const std::string held = server::saved_arks_dir(paths()) + "\\TheIsland_WP\\TheIsland_WP.ark";
    // Keeps the world file open for the whole test, so that the copy fails on it. The assertion
    // below makes sure the file really is held; otherwise the backup would simply succeed.
    Holder holder(held, 0);
    ASSERT_NE(holder.h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(back_up());
    EXPECT_FALSE(result);
    EXPECT_TRUE(names_in(server::world_backups_dir(paths())).empty()) << "the half-made folder is gone";
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, DialogKind::error);
    EXPECT_EQ(dialogs[0].text.rfind("备份存档失败：" + held + "：", 0), 0u) << dialogs[0].text;
    // 32 is the Windows code for a sharing violation. Its text is fetched at run time because it
    // depends on the system language.
    EXPECT_NE(dialogs[0].text.find(platform::error_text(32)), std::string::npos) << "the system's reason";
    EXPECT_NE(dialogs[0].text.find("已删除未完成的备份文件夹 "), std::string::npos);
    EXPECT_EQ(log.back(), dialogs[0].text);
}

TEST_F(Hosting, ABackupWithoutAWorldOrWhileOneRunsIsRefused) {
    ASSERT_TRUE(back_up(server::BackupReason::scheduled));
    EXPECT_FALSE(result);
    EXPECT_EQ(log.back(), "备份存档失败：未找到存档文件夹 " + server::saved_arks_dir(paths()));
    EXPECT_TRUE(dialogs.empty()) << "a scheduled backup only logs";

    make_world();
    // Drops the lines of the first, refused backup so the count below sees only this part.
    log.clear();
    int finished = 0;
    backups->back_up_world(server::BackupReason::user, [&](bool) { ++finished; });
    // Starts as true so that a callback that never comes fails the test. The refusal has to arrive
    // inside the call: nothing pumps messages between it and the check, and the first backup is
    // still unfinished.
    bool second = true;
    backups->back_up_world(server::BackupReason::user, [&](bool ok) { second = ok; });
    EXPECT_FALSE(second);
    EXPECT_EQ(std::count(log.begin(), log.end(), "存档备份正在进行中，请稍候"), 1);
    ASSERT_TRUE(platform::pump_until([&] { return finished == 1; }, 20s));
    // One folder shows that the refused request copied nothing.
    EXPECT_EQ(names_in(server::world_backups_dir(paths())).size(), 1u);
}

TEST_F(Hosting, UpdateCheckBothWays) {
    ASSERT_TRUE(install_helper("steamcmd.exe", paths().steamcmd_exe));
    struct Case {
        std::string installed, available, line;
        bool update;
    };
    const std::vector<Case> cases{
        {"16851023", "16851023", "已是最新版本（build 16851023）", false},
        {"16799130", "16851023", "发现新版本：build 16799130 → 16851023", true},
    };
    for (const auto& c : cases) {
        log.clear();
        write_manifest(c.installed);
        ScopedEnv build("QUORVANE_STEAMCMD_PUBLIC_BUILD", c.available);
        std::optional<server::UpdateCheck> got;
        bool finished = false;
        update_check->check_for_update([&](std::optional<server::UpdateCheck> r) {
            got = r;
            finished = true;
        });
        ASSERT_TRUE(platform::pump_until([&] { return finished; }, 20s));
        // An empty result means the check failed, and the last log line then gives the reason in
        // the test output.
        ASSERT_TRUE(got) << (log.empty() ? "" : log.back());
        EXPECT_EQ(got->update_available, c.update);
        EXPECT_EQ(log, (std::vector<std::string>{"正在检查更新...", c.line}));
    }
    const auto rec = read_records(records.path(), "steamcmd");
    // One record per case: each check starts SteamCMD exactly once and reuses no earlier answer.
    ASSERT_EQ(rec.size(), 2u);
    EXPECT_EQ(rec[0].argv, server::app_info_args(paths().steamcmd_exe));
}

TEST_F(Hosting, UpdateCheckFailuresSayWhy) {
    // The failures are met in the order the check looks for things: first the program, then the
    // installed build's manifest, then the answer from SteamCMD. The first two are known without
    // starting a process, so the log can be read straight after the call.
    update_check->check_for_update_clicked();
    // Where it belongs, in "检查更新" too.
    EXPECT_EQ(log.back(), "检查更新失败：未找到 steamcmd.exe：请把 steamcmd.exe 放进 quorvane.exe 旁边的 steamcmd 文件夹（" +
                              core::parent_path(paths().steamcmd_exe) + "）");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].text, log.back());

    ASSERT_TRUE(install_helper("steamcmd.exe", paths().steamcmd_exe));
    update_check->check_for_update_clicked();
    EXPECT_EQ(log.back(), "检查更新失败：未找到已安装版本的记录 " + server::app_manifest_path(paths()) +
                              "，请先点击“下载/更新”下载服务器");

    write_manifest("1");
    ScopedEnv build("QUORVANE_STEAMCMD_PUBLIC_BUILD", "not a build");
    bool finished = false;
    update_check->check_for_update([&](std::optional<server::UpdateCheck> r) {
        // A failed check still calls back, with no value, so a caller waiting for it isn't left
        // hanging.
        EXPECT_FALSE(r);
        finished = true;
    });
    ASSERT_TRUE(platform::pump_until([&] { return finished; }, 20s));
    EXPECT_EQ(log.back(), "检查更新失败：SteamCMD 没有给出公开版本号（退出代码 0）");
}

// The schedule on its own clock: each timer moves the clock by its delay, so
// a restart one minute ahead takes no real minute.
TEST_F(Hosting, ARestartSetOneMinuteAheadRunsEveryStepInOrder) {
    make_world();
    write_manifest("16799130");
    ASSERT_TRUE(install_helper("steamcmd.exe", paths().steamcmd_exe));
    ScopedEnv build("QUORVANE_STEAMCMD_PUBLIC_BUILD", "16851023");
    // One minute before the planned 04:00, so just the one-minute warning is still ahead.
    server::WallClock now = server::wall_clock({2026, 12, 21, 3, 59, 0});
    server_running = true;
    std::string shown;
    hosting = std::make_unique<server::Hosting>(
        server::HostingParts{hooks, *backups, *update_check, [&](const std::string& t) { shown = t; },
                             [&] { return now; },
                             [&](unsigned ms, std::function<void()> fn) {
                                 // Captures now by reference and the delay by value. The cast
                                 // drops parts of a second: a delay of 60000 ms moves the clock by
                                 // 60 s, one of 1500 ms by 1 s.
                                 platform::after(0, [&now, ms, fn] {
                                     now += std::chrono::duration_cast<std::chrono::seconds>(
                                         std::chrono::milliseconds(ms));
                                     fn();
                                 });
                             },
                             logger},
        settings::HostingSettings{4 * 60, true, 20});
    EXPECT_EQ(shown, "下次计划：2026-12-21 04:00 重启服务器");
    ASSERT_TRUE(pump_until_logged("计划任务完成", 1, 30s));

    // No SaveWorld appears, because the backup runs after the stop and finds the server no longer
    // running.
    EXPECT_EQ(steps, (std::vector<std::string>{"console ServerChat Server restarts in 1 min / 服务器将在 1 分钟后重启", "stop", "start"}));
    const std::vector<std::string> in_order{"下次计划任务：2026-12-21 04:00 重启服务器",
                                            "向玩家广播：Server restarts in 1 min / 服务器将在 1 分钟后重启",
                                            "开始计划重启",
                                            "正在停止服务器...",
                                            "正在备份存档...",
                                            "开始备份存档...",
                                            "正在检查更新...",
                                            "发现新版本：build 16799130 → 16851023",
                                            "正在更新服务器...",
                                            "服务器更新完成",
                                            "正在启动服务器...",
                                            "计划任务完成"};
    // Walks the log once and moves on when the next expected line turns up. Other lines in between
    // are allowed, such as the one naming the finished backup; at then points to the first line
    // that is missing.
    std::size_t at = 0;
    for (const auto& line : log)
        if (at < in_order.size() && line == in_order[at]) ++at;
    EXPECT_EQ(at, in_order.size()) << "missing or out of order: " << (at < in_order.size() ? in_order[at] : "");
    EXPECT_TRUE(logged_starting("存档已备份到 "));
    EXPECT_EQ(names_in(server::world_backups_dir(paths())).size(), 1u);
    // The manifest started with 16799130, so the new number shows that the update really ran
    // between the stop and the start.
    EXPECT_EQ(read(server::app_manifest_path(paths())).find("16851023") != std::string::npos, true) << "updated";
    // Once the run is over, the schedule has moved on by one day by itself.
    EXPECT_EQ(shown, "下次计划：2026-12-22 04:00 重启服务器");
    EXPECT_TRUE(dialogs.empty()) << "nothing waits for the user";
}

}  // namespace
