// "恢复存档…" on the server tab in the real main window: the list of world
// backups, the question while the server runs, the restore, what it says at
// the end and the offer to start the server. The list dialog and the message
// boxes are answered through their seams; the server is the stand-in.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../helpers/app_window.h"
#include "../helpers/port_holder_client.h"
#include "../helpers/screenshot.h"
#include "../helpers/test_support.h"
#include "app/app.h"
#include "platform/dialogs.h"
#include "platform/event_loop.h"
#include "platform/files.h"
#include "platform/list_dialog.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/timer.h"
#include "server/launch_command.h"
#include "server/world_backup.h"
#include "server/world_restore.h"
#include "server_tab/hosting_row.h"
#include "settings/config_file.h"

namespace {

using namespace quorvane_test;
using namespace std::chrono_literals;
using Lines = std::vector<std::string>;
using Tree = std::map<std::string, std::string>;  // path inside -> bytes

class RestoreButton : public ::testing::Test {
protected:
    void SetUp() override {
        // Makes a single level and its result is not checked; without the folder the asserted
        // write of the config file below would fail.
        CreateDirectoryW(w(dir / "utils").c_str(), nullptr);
        config.admin_password = "ad min";
        // A free port is picked for each test, so its server does not meet another one that is
        // already listening.
        config.rcon_port = platform::decimal(static_cast<long long>(free_loopback_port()));
        ASSERT_TRUE(platform::write_file_atomic(paths.CONFIG_FILE, settings::config_file_text(config)).ok());
        ASSERT_TRUE(install_helper("ArkAscendedServer.exe", paths.server_exe));
        old_dialogs_ = platform::set_dialog_handler(
            [this](platform::DialogKind kind, const std::string& title, const std::string& text) {
                // Title and text are joined with "：", so the expected strings in the tests begin
                // with "恢复存档：". A title that changes breaks them as much as a text that does.
                dialogs.push_back(title + "：" + text);
                return kind == platform::DialogKind::yes_no ? yes : true;
            });
        // Keeps the prompt and the lines it was given, then answers for the user with the line
        // whose start matches pick.
        old_list_ = platform::set_list_choice_handler(
            [this](const std::string& title, const std::string& prompt, const Lines& items) {
                listed.push_back(title + "：" + prompt);
                offered = items;
                std::optional<std::size_t> chosen;
                // With no pick the loop never runs, and the empty result means 取消. A pick that
                // matches no line has the same effect, and if several lines match, the last one
                // wins.
                for (std::size_t i = 0; pick && i < items.size(); ++i)
                    if (items[i].starts_with(*pick)) chosen = i;
                return chosen;
            });
        // Short waits keep a stop quick. They must be set before open() hands the seams to the
        // app.
        seams.times.save_reply_ms = 2000;
        seams.times.exit_wait_ms = 5000;
        seams.times.stop_poll_ms = 50;
    }
    void TearDown() override {
        // The tool is closed first, then the servers noted in the records folder are ended so that
        // none outlives its test. Both handlers capture this and are put back before the fixture
        // is destroyed.
        app_.reset();
        end_recorded_servers(records.path());
        platform::set_list_choice_handler(old_list_);
        platform::set_dialog_handler(old_dialogs_);
    }

    server_tab::HostingRow& open() {
        app_ = app::open_main_window(paths, seams);
        // Lets the work queued at start-up run before the test touches a control.
        EXPECT_TRUE(pump_until_next_idle());
        return app_->hosting_row();
    }
    // Keys are paths relative to root. The parent folders are made for each file, so a tree needs
    // no entries for its folders.
    void make(const std::string& root, const Tree& tree) {
        for (const auto& [path, bytes] : tree) {
            const std::string full = root + "\\" + path;
            make_dirs(w(core::parent_path(full)));
            ASSERT_TRUE(platform::write_file_atomic(full, bytes).ok()) << full;
        }
    }
    std::string world_file(const std::string& path) {
        auto bytes = platform::read_file(saved + "\\" + path);
        return bytes.ok() ? bytes.value() : std::string("<none>");
    }
    // A server of this installation started before the tool; the tool takes it over.
    unsigned long start_outside() { return start_server_outside(paths, config, records.path()); }
    void click(const platform::Widget& b) { SendMessageW(b.hwnd(), BM_CLICK, 0, 0); }
    // The restore has ended when its last message box has come.
    bool ended(std::size_t boxes) { return platform::pump_until([&] { return dialogs.size() >= boxes; }, 60000ms); }

    std::unique_ptr<app::App> app_;
    TempDir dir;
    TempDir records;
    // Members are initialised in the order they are declared: this needs records, paths needs dir,
    // and saved and backups need paths. Moving one above what it uses would read an object not yet
    // constructed.
    ScopedEnv record_env{"QUORVANE_RECORD_DIR", records.path()};
    core::AppPaths paths = core::make_paths(dir.path());
    const std::string saved = server::saved_arks_dir(paths);
    const std::string backups = server::world_backups_dir(paths);
    core::LauncherConfig config = core::DEFAULT_CONFIG;
    app::AppSeams seams;
    std::vector<std::string> dialogs;
    bool yes = true;
    Lines listed;
    Lines offered;
    std::optional<std::string> pick;  // the backup chosen, by its time; none: 取消

private:
    platform::DialogHandler old_dialogs_;
    platform::ListChoiceHandler old_list_;
};

// Title and prompt as the list handler joins them, to be compared with listed.
const std::string kPrompt = "恢复存档：选择要恢复的存档备份（最新的在最上面）。\n恢复前会先把当前的存档备份一份。";

TEST_F(RestoreButton, TheListIsNewestFirstAndTheChosenBackupIsPutBackThenTheStartIsOffered) {
    make(backups + "\\2026-12-20_04-00-00", {{"TheIsland_WP\\TheIsland_WP.ark", "older"}});
    // The two files hold 5 and 1 bytes, which gives the 6 B in the expected line; the older backup
    // has 5.
    make(backups + "\\2026-12-21_04-00-00",
         {{"TheIsland_WP\\TheIsland_WP.ark", "newer"}, {"晨曦 存档\\晨曦 存档.ark", "m"}});
    // A folder whose name is not a time. It must not be offered, yet it still counts among the
    // entries of the backups folder.
    make(backups + "\\我的备份", {{"TheIsland_WP\\TheIsland_WP.ark", "the host's own"}});
    make(saved, {{"TheIsland_WP\\TheIsland_WP.ark", "now"}});
    server_tab::HostingRow& r = open();
    EXPECT_EQ(window_text(r.restore_btn->hwnd()), "恢复存档(&W)…");
    EXPECT_EQ(GetWindow(r.restore_btn->hwnd(), GW_HWNDPREV), r.backup_btn->hwnd()) << "beside 备份存档";

    // The time as the list shows it; the folder's name has an underscore and hyphens instead.
    pick = "2026-12-20 04:00:00";
    yes = false;
    click(*r.restore_btn);
    EXPECT_EQ(listed, Lines{kPrompt});
    EXPECT_EQ(offered, (Lines{"2026-12-21 04:00:00    TheIsland_WP、晨曦 存档    6 B",
                              "2026-12-20 04:00:00    TheIsland_WP    5 B"}));
    ASSERT_TRUE(ended(1));
    EXPECT_EQ(dialogs, Lines{"恢复存档：存档已恢复：2026-12-20_04-00-00\n\n是否现在启动服务器？"});
    EXPECT_EQ(world_file("TheIsland_WP\\TheIsland_WP.ark"), "older");
    EXPECT_FALSE(app_->supervisor.server_running()) << "否: not started";
    EXPECT_EQ(r.status->text(), "下次计划：无") << "the progress goes when the restore ends";
    // Three folders were made above and the restore added one of its own, which makes four.
    EXPECT_EQ(names_in(backups).size(), 4u) << "the pre-restore backup beside the others";

    // Again, the newer one, and 是: the server starts.
    pick = "2026-12-21 04:00:00";
    yes = true;
    dialogs.clear();
    click(*r.restore_btn);
    ASSERT_TRUE(ended(1));
    EXPECT_EQ(dialogs, Lines{"恢复存档：存档已恢复：2026-12-21_04-00-00\n\n是否现在启动服务器？"});
    // This map is only in the newer backup, so finding it shows which of the two was put back.
    EXPECT_EQ(world_file("晨曦 存档\\晨曦 存档.ark"), "m");
    // Exactly one record: the no to the first offer started nothing, and the yes started one
    // server.
    EXPECT_TRUE(platform::pump_until([&] { return read_records(records.path(), "server").size() == 1; }, 20000ms))
        << "started through the supervisor";
}

TEST_F(RestoreButton, WhileTheServerRunsItAsksAndOnYesStopsItSafelyFirst) {
    make(backups + "\\2026-12-20_04-00-00", {{"TheIsland_WP\\TheIsland_WP.ark", "older"}});
    make(saved, {{"TheIsland_WP\\TheIsland_WP.ark", "now"}});
    // The server must be up before the window opens, so that the tool finds it at start-up and
    // takes it over.
    const unsigned long pid = start_outside();
    server_tab::HostingRow& r = open();
    ASSERT_TRUE(app_->supervisor.server_running());
    pick = "2026-12-20 04:00:00";

    // 否: nothing stops, nothing is restored.
    yes = false;
    click(*r.restore_btn);
    // A single box: after a no there is neither a restore nor an offer to start.
    EXPECT_EQ(dialogs, Lines{std::string("恢复存档：") + server::RESTORE_WHILE_RUNNING_QUESTION});
    EXPECT_TRUE(app_->supervisor.server_running());
    EXPECT_EQ(world_file("TheIsland_WP\\TheIsland_WP.ark"), "now");

    // 是: the safe stop, the restore, then the offer to start (declined).
    dialogs.clear();
    yes = true;
    click(*r.restore_btn);
    // Only the question has been asked so far. The stop and the restore go on while messages are
    // pumped.
    EXPECT_EQ(dialogs.size(), 1u);
    // Changed between the two questions: the yes has already been given to the stop, and the offer
    // to start, still to come, gets a no.
    yes = false;
    ASSERT_TRUE(ended(2));
    EXPECT_EQ(dialogs[1], "恢复存档：存档已恢复：2026-12-20_04-00-00\n\n是否现在启动服务器？");
    EXPECT_TRUE(wait_for_exit(pid));
    EXPECT_EQ(world_file("TheIsland_WP\\TheIsland_WP.ark"), "older");
    std::string commands;
    // The console log is found by process id, so it belongs to the server started above. If it
    // cannot be read, commands stays empty and the checks below fail.
    read_whole(w(records.path() + "\\console-" + std::to_string(pid) + ".log"), commands);
    EXPECT_NE(commands.find("SaveWorld\n"), std::string::npos) << "stopped safely: " << commands;
    EXPECT_NE(commands.find("DoExit\n"), std::string::npos) << commands;
}

TEST_F(RestoreButton, NoBackupsCancelAndAFailureSayWhatHappened) {
    server_tab::HostingRow& r = open();
    click(*r.restore_btn);
    // The list handler was never called, so the message comes instead of an empty list, not after
    // one.
    EXPECT_TRUE(listed.empty()) << "no list without backups";
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0], "恢复存档：还没有存档备份。“备份存档”会把当前的存档复制到 " + backups + "。");

    make(backups + "\\2026-12-20_04-00-00", {{"TheIsland_WP\\TheIsland_WP.ark", "older"}});
    make(saved, {{"TheIsland_WP\\TheIsland_WP.ark", "now"}});
    dialogs.clear();
    pick.reset();  // 取消
    click(*r.restore_btn);
    EXPECT_EQ(listed, Lines{kPrompt});
    EXPECT_TRUE(dialogs.empty());
    // Only the backup made above is there, so cancelling happens before the pre-restore copy is
    // taken.
    EXPECT_EQ(names_in(backups).size(), 1u) << "nothing backed up, nothing restored";

    // The world's file held without sharing, as the server or a scanner might:
    // the pre-restore backup cannot read it, and nothing is claimed.
    pick = "2026-12-20 04:00:00";
    {
        // A share mode of 0 makes every other attempt to open the file fail. The inner block
        // closes the handle again, without which world_file could not read the file below.
        Holder held(saved + "\\TheIsland_WP\\TheIsland_WP.ark", 0);
        ASSERT_NE(held.h, INVALID_HANDLE_VALUE);
        click(*r.restore_btn);
        ASSERT_TRUE(ended(1));
    }
    // One box only: after a failure the start of the server is not offered.
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].find("恢复存档：恢复存档失败："), 0u) << dialogs[0];
    EXPECT_EQ(dialogs[0].find("存档已恢复"), std::string::npos) << dialogs[0];
    EXPECT_EQ(world_file("TheIsland_WP\\TheIsland_WP.ark"), "now");
    EXPECT_EQ(r.status->text(), "下次计划：无");
}

// The real list dialog, not its seam: each backup a line, the newest at the
// top and chosen, a line wider than the list scrolling sideways rather than
// cut; 取消 restores nothing. With QUORVANE_SCREENS_DIR set, the dialog is
// saved as restore-dialog-<dpi>dpi.bmp.
TEST_F(RestoreButton, TheRealListShowsEachBackupWhole) {
    // Sizes are shown in units of 1024 bytes: 1536 gives 1.5 KB, 300000 + 70000 gives 361.3 KB,
    // and 310000 + 2000 + 72000 = 384000 gives exactly 375.0 KB.
    make(backups + "\\2026-12-19_04-00-00", {{"TheIsland_WP\\TheIsland_WP.ark", std::string(1536, 'a')}});
    make(backups + "\\2026-12-20_04-00-00",
         {{"TheIsland_WP\\TheIsland_WP.ark", std::string(300000, 'b')}, {"晨曦 存档\\晨曦 存档.ark", std::string(70000, 'c')}});
    make(backups + "\\2026-12-21_04-30-05",
         {{"TheIsland_WP\\TheIsland_WP.ark", std::string(310000, 'd')}, {"Amissa\\Amissa.ark", std::string(2000, 'e')},
          {"晨曦 存档\\晨曦 存档.ark", std::string(72000, 'f')}});
    make(saved, {{"TheIsland_WP\\TheIsland_WP.ark", "now"}});
    server_tab::HostingRow& r = open();
    // An empty handler lets the real dialog come up. TearDown restores the one from before the
    // fixture.
    platform::set_list_choice_handler({});
    Lines lines;
    std::optional<LRESULT> chosen;
    bool wide_enough = false;
    std::string caption;
    // Declared apart from its body so that the lambda can name itself when it tries again. It
    // captures locals by reference, which holds because the click below does not return until the
    // dialog is closed.
    std::function<void()> look;
    look = [&] {
        const HWND dlg = shown_dialog();
        if (!dlg) {
            platform::after(20, look);  // the dialog is still on its way
            return;
        }
        caption = window_text(dlg);
        const HWND list = FindWindowExW(dlg, nullptr, L"ListBox", nullptr);
        const int n = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
        int widest = 0;
        HDC dc = GetDC(list);
        // The text is measured with the list's own font; a fresh device context has another one
        // selected and would give other widths.
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0)));
        for (int i = 0; i < n; ++i) {
            // LB_GETTEXTLEN leaves out the terminating null, while LB_GETTEXT writes it. It lands
            // on the terminator the string already keeps after its last character.
            std::wstring text(static_cast<std::size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0)), L'\0');
            SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
            lines.push_back(u(text));
            SIZE ext{};
            GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &ext);
            widest = std::max<int>(widest, ext.cx);
        }
        // The earlier font is selected back before the context is released, since the list still
        // owns the one measured with.
        SelectObject(dc, old);
        ReleaseDC(list, dc);
        RECT client;
        GetClientRect(list, &client);
        // Either the widest line fits into the client area, or the list can scroll sideways at
        // least as far as that line reaches.
        wide_enough = widest <= client.right ||
                      static_cast<int>(SendMessageW(list, LB_GETHORIZONTALEXTENT, 0, 0)) >= widest;
        chosen = SendMessageW(list, LB_GETCURSEL, 0, 0);
        save_window_bmp(dlg, "restore-dialog-" + std::to_string(app_->shell.root.dpi()) + "dpi");
        // Posted, not sent, so this function finishes before the dialog handles the message and
        // closes.
        PostMessageW(dlg, WM_COMMAND, IDCANCEL, 0);
    };
    // Must be scheduled before the click, which blocks in the dialog's modal loop; that loop then
    // runs the timer.
    platform::after(0, look);
    click(*r.restore_btn);
    // Stays empty if the dialog was never inspected, so this also shows that look got as far as
    // reading it.
    EXPECT_EQ(caption, "恢复存档");
    EXPECT_EQ(lines, (Lines{"2026-12-21 04:30:05    Amissa、TheIsland_WP、晨曦 存档    375.0 KB",
                            "2026-12-20 04:00:00    TheIsland_WP、晨曦 存档    361.3 KB",
                            "2026-12-19 04:00:00    TheIsland_WP    1.5 KB"}));
    // LB_GETCURSEL counts from 0 and gives -1 when nothing is selected, so 0 is the top line.
    EXPECT_EQ(chosen, 0) << "the newest chosen at the start";
    EXPECT_TRUE(wide_enough);
    EXPECT_TRUE(dialogs.empty()) << ::testing::PrintToString(dialogs);
    EXPECT_EQ(world_file("TheIsland_WP\\TheIsland_WP.ark"), "now") << "取消 restores nothing";
    EXPECT_EQ(names_in(backups).size(), 3u);
}

// Needs no window or files, as the line is built from a summary filled in by hand. Its parts are
// separated by four spaces and the maps by "、".
TEST(RestoreListLine, SaysWhenWhatHowLargeAndWhyNot) {
    server::BackupSummary b;
    b.time_text = "2026-12-21 04:30:05";
    b.maps = {"TheIsland_WP", "晨曦 存档"};
    b.size = "340.2 MB";
    EXPECT_EQ(server_tab::restore_list_line(b), "2026-12-21 04:30:05    TheIsland_WP、晨曦 存档    340.2 MB");
    // With no maps a note in brackets takes their place, and a problem is added at the end behind
    // the warning sign. The time stays first in both cases, which is what the prefix match in the
    // fixture relies on.
    b.maps.clear();
    b.size = "0 B";
    b.problem = "无法读取此备份：拒绝访问。";
    EXPECT_EQ(server_tab::restore_list_line(b),
              "2026-12-21 04:30:05    （没有地图）    0 B    ⚠ 不能恢复：无法读取此备份：拒绝访问。");
}

}  // namespace
