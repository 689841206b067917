// Saves that keep what the user made elsewhere: backups before every write,
// the question before a server copy changed outside the tool is replaced,
// adopting it, a working copy unreadable at start-up, the running server,
// and a mirror that failed. Through the real window.
#include <algorithm>
#include <memory>

#include "../helpers/understood.h"
#include "editor_fixture_win.h"
#include "core/backups.h"
#include "platform/folders.h"
#include "platform/list_dialog.h"
#include "server/supervision.h"

namespace editor_test {
namespace {

constexpr const char* GAME_INI = "[/script/shootergame.shootergamemode]\r\nKillXPMultiplier=2.0\r\n";
// What a save without edits makes of GAME_INI: 2.0 is written back as 2. The one-character
// difference lets a test tell a file the save rewrote from one it left alone.
constexpr const char* SAVED = "[/script/shootergame.shootergamemode]\r\nKillXPMultiplier=2\r\n";
// What Notepad left in the server copy.
constexpr const char* NOTEPAD = "[/script/shootergame.shootergamemode]\r\nKillXPMultiplier=7.5\r\n";

// Shared helpers for both fixtures in use here; everything works on the temporary folder and paths
// set up by the base class.
class OutsideEdits : public EditorWindow {
protected:
    std::string backups() const { return dir / "utils\\backups"; }
    // Thirty backups of Game.ini holding "old", stamped prefix + 00 to 29.
    void put_thirty_backups(const std::string& prefix) {
        for (int i = 0; i < 30; ++i) {
            // Two digits and the terminating zero fit in four bytes. Zero padding matters: 00 to
            // 29 then sort as text in the same order as they do in time.
            char seconds[4];
            std::snprintf(seconds, sizeof seconds, "%02d", i);
            put(backups() + "\\" + prefix + seconds + "\\Game.ini", "old");
        }
    }
    // A backups folder that does not exist gives an empty list rather than a failure, so a test
    // can assert that nothing was backed up. The rotation test also relies on folders not named
    // like a backup being left out.
    std::vector<std::string> backup_folders() const {
        return core::backups_newest_first(platform::list_folders(backups()).value_or(std::vector<std::string>{}));
    }
    // Picks the yes/no dialogs out of all those seen, for tests where other messages come before
    // or after the question.
    std::vector<SeenDialog> questions() const {
        std::vector<SeenDialog> q;
        for (const auto& d : dialogs)
            if (d.kind == platform::DialogKind::yes_no) q.push_back(d);
        return q;
    }
    // Clears the recorded dialogs first, so the counts and indexes a test checks afterwards belong
    // to this save alone. Tests that click a save button directly have to clear the list
    // themselves.
    void save_game() {
        dialogs.clear();
        click(*app_->editors().game_tab().save_button);
    }
};

TEST_F(OutsideEdits, EverySaveFirstKeepsBothCopies) {
    put(paths.GAME_INI_PATH, GAME_INI);
    put(paths.GAME_INI_SERVER_PATH, GAME_INI);
    open();
    // Index 1 goes with game_tab() and index 2 with usersettings_tab() throughout these tests.
    select(1);
    save_game();
    // Both copies were identical at the start, so there is no question and the success message
    // stands alone.
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].text, "游戏配置已保存！\n更新了 1 个配置项");
    const auto folders = backup_folders();
    ASSERT_EQ(folders.size(), 1u);
    // The backup must hold 2.0, the bytes from before the save; finding 2 here would mean the copy
    // was taken after the write.
    EXPECT_EQ(read(backups() + "\\" + folders[0] + "\\Game.ini"), GAME_INI);
    EXPECT_EQ(read(backups() + "\\" + folders[0] + "\\WindowsServer\\Game.ini"), GAME_INI);
    const auto lines = log_lines();
    // Searched for in the whole log instead of taken from its end, because the save logs more
    // lines after the backup.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "已备份到 utils\\backups\\" + folders[0]), lines.end());

    // A second save in the same second gets its own folder.
    save_game();
    const auto two = backup_folders();
    ASSERT_EQ(two.size(), 2u);
    // The newest backup holds what the first save wrote, which shows two things: a save that
    // changes nothing still makes a backup, and folders made within one second still sort in the
    // order they were made.
    EXPECT_EQ(read(backups() + "\\" + two[0] + "\\Game.ini"), SAVED);
}

// Thirty old backups plus the one this save makes is 31, so exactly one has to go: 00 is removed
// and 01 becomes the oldest.
TEST_F(OutsideEdits, BackupsRotateAtThirty) {
    put(paths.GAME_INI_PATH, GAME_INI);
    put_thirty_backups("2020-01-01_00-00-");
    // A folder the user made among the backups must neither count towards the thirty nor be
    // deleted by the rotation.
    put(backups() + "\\我的笔记\\a.txt", "mine");
    open();
    select(1);
    save_game();
    const auto folders = backup_folders();
    ASSERT_EQ(folders.size(), 30u);
    // rfind with position 0 matches only at the start of the string, so a result other than 0
    // means the name does not begin with 2020.
    EXPECT_NE(folders[0].rfind("2020", 0), 0u) << "the new one is the newest";
    EXPECT_EQ(folders.back(), "2020-01-01_00-00-01") << "the oldest went";
    EXPECT_EQ(read(backups() + "\\我的笔记\\a.txt"), "mine");
}

// The backup comes before either write, so when it fails both copies must still be byte for byte
// what they were.
TEST_F(OutsideEdits, AFailingBackupWritesNothing) {
    put(paths.GAME_INI_PATH, GAME_INI);
    put(paths.GAME_INI_SERVER_PATH, GAME_INI);
    // A file where the backups folder should be.
    put(backups(), "not a folder");
    open();
    select(1);
    save_game();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, platform::DialogKind::error);
    EXPECT_EQ(dialogs[0].title, "保存失败");
    // Only the fixed beginning is compared, since the reason after it depends on the error met.
    EXPECT_EQ(dialogs[0].text.rfind("无法备份 Game.ini，本次保存没有写入任何文件。\n原因：", 0), 0u) << dialogs[0].text;
    EXPECT_EQ(read(paths.GAME_INI_PATH), GAME_INI);
    EXPECT_EQ(read(paths.GAME_INI_SERVER_PATH), GAME_INI);
}

// Follows one difference through its three stages: the notice at start-up, a save answered with
// no, and a save answered with yes.
TEST_F(OutsideEdits, NotepadEditsToTheServerCopySurviveUnlessTheUserChoosesOtherwise) {
    put(paths.GAME_INI_PATH, GAME_INI);
    put(paths.GAME_INI_SERVER_PATH, NOTEPAD);
    open();
    select(1);
    auto& tab = app_->editors().game_tab();
    EXPECT_EQ(tab.notice_text,
              "服务器目录中的 Game.ini 与工具中的不同（可能在工具外被修改过）。按“从服务器目录导入”可改用它。");
    ASSERT_TRUE(tab.notice);
    EXPECT_TRUE(tab.notice->is_visible_on_screen());
    // Above the first section.
    EXPECT_LE(tab.notice->geometry().bottom(), tab.sections.front()->header_frame.geometry().y);

    // Answering no cancels the whole save, not just the write to the server copy, so the working
    // copy must stay untouched too.
    answer = false;
    save_game();
    ASSERT_EQ(dialogs.size(), 1u) << "only the question";
    EXPECT_EQ(dialogs[0].title, "文件已在工具外被修改");
    EXPECT_EQ(dialogs[0].text,
              "服务器目录中的 Game.ini 已在工具外被修改（可能是记事本或服务器写入的）。\n"
              "是：以当前设置覆盖（原文件已备份）\n否：取消本次保存");
    EXPECT_EQ(read(paths.GAME_INI_PATH), GAME_INI);
    EXPECT_EQ(read(paths.GAME_INI_SERVER_PATH), NOTEPAD);
    // The question is asked before the backup is made, so a cancelled save leaves no folder
    // behind.
    EXPECT_TRUE(backup_folders().empty());

    answer = true;
    save_game();
    // The question is dialogs[0] again and the success message follows it. The difference is still
    // there after the cancelled save, so it has to be asked about a second time.
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[1].text, "游戏配置已保存！\n更新了 1 个配置项");
    EXPECT_EQ(read(paths.GAME_INI_SERVER_PATH), SAVED);
    const auto folders = backup_folders();
    ASSERT_EQ(folders.size(), 1u);
    // Choosing to overwrite does not lose the outside edit: 7.5 is still in the backup's server
    // copy.
    EXPECT_EQ(read(backups() + "\\" + folders[0] + "\\WindowsServer\\Game.ini"), NOTEPAD);
    EXPECT_TRUE(tab.notice_text.empty()) << "the copies agree again";
}

TEST_F(OutsideEdits, ImportMakesTheServerCopyTheWorkingCopy) {
    put(paths.GAME_INI_PATH, GAME_INI);
    put(paths.GAME_INI_SERVER_PATH, NOTEPAD);
    open();
    select(1);
    auto& tab = app_->editors().game_tab();
    EXPECT_EQ(row(tab, "KillXPMultiplier").get_value(), "2");
    EXPECT_EQ(window_text(tab.import_button->hwnd()), "从服务器目录导入(&I)");
    // Opened before the import so that a live entry control is on show; the import then has to
    // refresh that control as well as the row's stored value, and both are checked below.
    expand(section(tab, "经验倍率"));
    click(*tab.import_button);
    // Importing asks nothing, because the working copy it replaces is kept in a backup first.
    EXPECT_TRUE(dialogs.empty());
    EXPECT_EQ(read(paths.GAME_INI_PATH), NOTEPAD);
    EXPECT_EQ(row(tab, "KillXPMultiplier").get_value(), "7.5");
    EXPECT_EQ(window_text(windows(row(tab, "KillXPMultiplier")).entry->hwnd()), "7.5");
    EXPECT_TRUE(tab.notice_text.empty());
    const auto folders = backup_folders();
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(read(backups() + "\\" + folders[0] + "\\Game.ini"), GAME_INI);
    // Now a save asks nothing and keeps the imported value.
    save_game();
    ASSERT_EQ(dialogs.size(), 1u);
    // The import made the two copies equal, so no outside edit is left to ask about and only the
    // success message appears.
    EXPECT_EQ(dialogs[0].kind, platform::DialogKind::info);
    EXPECT_EQ(read(paths.GAME_INI_SERVER_PATH), "[/script/shootergame.shootergamemode]\r\nKillXPMultiplier=7.5\r\n");
}

// The file says 2.0 but could not be read, so the row shows the default 1. Saving at that point
// would replace the user's 2 with 1, which is the loss the question guards against.
TEST_F(OutsideEdits, AWorkingCopyHeldAtStartUpIsNeverOverwrittenWithDefaultsUnasked) {
    put(paths.GAME_INI_PATH, GAME_INI);
    // Kept in a unique_ptr so the test can let go of the file halfway through, while the window
    // stays open.
    auto held = std::make_unique<quorvane_test::Holder>(paths.GAME_INI_PATH, 0);
    ASSERT_NE(held->h, INVALID_HANDLE_VALUE);
    open();
    select(1);
    auto& tab = app_->editors().game_tab();
    EXPECT_EQ(row(tab, "KillXPMultiplier").get_value(), "1") << "the default";
    ASSERT_TRUE(tab.unread_reason);
    EXPECT_EQ(tab.notice_text.rfind("无法读取 Game.ini：", 0), 0u) << tab.notice_text;
    EXPECT_TRUE(tab.notice && tab.notice->is_visible_on_screen());
    // Released before the save, so the file could be written again. If it survives, that is due to
    // the answer no and not to the lock.
    held.reset();

    answer = false;
    save_game();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, platform::DialogKind::yes_no);
    EXPECT_EQ(dialogs[0].text.rfind("启动时未能读取 Game.ini：", 0), 0u) << dialogs[0].text;
    EXPECT_EQ(read(paths.GAME_INI_PATH), GAME_INI);

    dialogs.clear();
    // A reload that succeeds clears the reason and hides the notice, which is why the next save
    // goes through without a question.
    click(*tab.reload_button);
    EXPECT_TRUE(dialogs.empty());
    EXPECT_EQ(row(tab, "KillXPMultiplier").get_value(), "2");
    EXPECT_FALSE(tab.unread_reason);
    EXPECT_TRUE(tab.notice_text.empty());
    EXPECT_FALSE(tab.notice->visible());
    save_game();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].text, "游戏配置已保存！\n更新了 1 个配置项");
    EXPECT_EQ(read(paths.GAME_INI_PATH), SAVED);
}

TEST_F(OutsideEdits, DefaultsAreWrittenOverAnUnreadCopyOnlyWithConsent) {
    // The byte 0xFF cannot occur in UTF-8 at all, so the file opens normally and fails only when
    // its text is checked.
    put(paths.GAME_INI_PATH, "KillXPMultiplier=\xff\r\n");  // not UTF-8
    open();
    select(1);
    auto& tab = app_->editors().game_tab();
    EXPECT_EQ(*tab.unread_reason, "文件不是有效的 UTF-8 文本");
    // "重新读取" of a file still unreadable says so and changes nothing.
    click(*tab.reload_button);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].text, "仍无法读取 Game.ini：文件不是有效的 UTF-8 文本");
    answer = true;
    save_game();
    // Counted by kind because the failure message follows the question. Saying yes gets past the
    // question, but the save still ends in that failure.
    ASSERT_EQ(questions().size(), 1u);
    // The writer itself still refuses a working copy that is not UTF-8.
    EXPECT_EQ(dialogs.back().text, "游戏配置保存失败！");
}

TEST_F(OutsideEdits, SavingWhileTheServerRunsAsksFirst) {
    put(paths.GAME_USER_SETTINGS_PATH, "[ServerSettings]\r\nServerPVE=False\r\n");
    bool running = true;
    // Captures `running` by reference, so setting it to false further down changes what the editor
    // sees without opening the window again.
    seams.editors_see_server_running = [&] { return running; };
    open();
    select(2);
    auto& tab = app_->editors().usersettings_tab();
    answer = false;
    click(*tab.save_button);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, "服务器正在运行");
    EXPECT_EQ(dialogs[0].text,
              "服务器正在运行。服务器只在启动时读取配置，并可能在退出时覆盖 GameUserSettings.ini。\n是否仍要保存？");
    // The server copy did not exist before, so its absence shows that the refused save wrote
    // nothing there.
    EXPECT_FALSE(platform::path_exists(paths.GAME_USER_SETTINGS_SERVER_PATH));

    answer = true;
    dialogs.clear();
    click(*tab.save_button);
    // First the question about the running server, then the success message; the log adds that the
    // change waits for the next start.
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[1].text, "用户设置已保存！\n更新了 1 个配置项");
    EXPECT_EQ(log_lines().back(), "服务器正在运行：本次保存的更改将在服务器下次启动时生效");

    running = false;
    dialogs.clear();
    click(*tab.save_button);
    ASSERT_EQ(dialogs.size(), 1u) << "no question once it has stopped";
}

// The stand-in writes its GameUserSettings.ini when it exits, as the real
// server may: a save made while it ran asked first, and the next save asks
// before replacing what the server wrote, which can be imported instead.
TEST_F(OutsideEdits, WhatTheServerWroteOnExitIsNotLostUnasked) {
    const std::string ours = "[ServerSettings]\r\nServerPVE=False\r\n";
    const std::string from_server = "[ServerSettings]\r\nServerPVE=True\r\nWrittenByServer=1\r\n";
    put(paths.GAME_USER_SETTINGS_PATH, ours);
    put(paths.GAME_USER_SETTINGS_SERVER_PATH, ours);
    ASSERT_TRUE(quorvane_test::install_helper("ArkAscendedServer.exe", paths.server_exe));
    // The stand-in exits by itself once this event is set.
    const std::string end_name = "quorvane-server-end-" + std::to_string(GetCurrentProcessId());
    const std::unique_ptr<void, decltype(&CloseHandle)> end(
        CreateEventW(nullptr, TRUE, FALSE, quorvane_test::w(end_name).c_str()), &CloseHandle);
    ASSERT_TRUE(end);
    // These variables have to be in place before start_server(), since a child process gets its
    // environment when it is created.
    quorvane_test::ScopedEnv ends("QUORVANE_SERVER_END_EVENT", end_name);
    quorvane_test::ScopedEnv writes("QUORVANE_SERVER_WRITES_ON_EXIT", from_server);
    quorvane_test::TempDir records;
    quorvane_test::ScopedEnv record_env("QUORVANE_RECORD_DIR", records.path());
    open();
    select(2);
    auto& tab = app_->editors().usersettings_tab();
    app_->supervisor.start_server();
    ASSERT_TRUE(app_->supervisor.process_handle());
    const auto up = quorvane_test::wait_for_records(records.path(), "server", 1);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(quorvane_test::read_understood(records.path(), up[0].pid).lines(),
              quorvane_test::understanding_of(app_->launch));

    answer = true;
    dialogs.clear();
    click(*tab.save_button);
    // Just the running question and the success message: both copies still hold the same text, so
    // there is no outside edit to ask about yet.
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].title, "服务器正在运行");
    EXPECT_EQ(log_lines().back(), "服务器正在运行：本次保存的更改将在服务器下次启动时生效");

    SetEvent(end.get());
    ASSERT_TRUE(platform::pump_until([&] { return app_->supervisor.process_handle()->has_exited(); }, 20000ms));
    ASSERT_EQ(read(paths.GAME_USER_SETTINGS_SERVER_PATH), from_server);

    answer = false;
    dialogs.clear();
    click(*tab.save_button);
    // The server has stopped, so the running question no longer applies; the single dialog is now
    // the one about the outside change.
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, "文件已在工具外被修改");
    EXPECT_NE(dialogs[0].text.find("GameUserSettings.ini"), std::string::npos);
    EXPECT_EQ(read(paths.GAME_USER_SETTINGS_SERVER_PATH), from_server);

    click(*tab.import_button);
    EXPECT_EQ(read(paths.GAME_USER_SETTINGS_PATH), from_server);
    EXPECT_EQ(row(tab, "ServerPVE").get_value(), "True");  // as the server spelt it
    // The file's capitalised True must press the true button as well, although the value keeps its
    // spelling.
    EXPECT_TRUE(row(tab, "ServerPVE").true_pressed());
    app_->supervisor.process_handle().reset();
}

TEST_F(OutsideEdits, AMirrorThatFailedIsAWarningNotSaved) {
    put(paths.GAME_USER_SETTINGS_PATH, "[ServerSettings]\r\nServerPVE=False\r\n");
    put(paths.GAME_USER_SETTINGS_SERVER_PATH, "[ServerSettings]\r\nServerPVE=False\r\n");
    open();
    select(2);
    // Taken after open(), so the tab has loaded normally and only the save runs into the held
    // server copy.
    quorvane_test::Holder held(paths.GAME_USER_SETTINGS_SERVER_PATH, 0);
    ASSERT_NE(held.h, INVALID_HANDLE_VALUE);
    dialogs.clear();
    click(*app_->editors().usersettings_tab().save_button);
    // The working copy was saved and the mirror was not, so a single warning reports both in place
    // of the usual success message.
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, platform::DialogKind::warning);
    EXPECT_EQ(dialogs[0].title, "警告");
    // Wine refuses the swap onto a held file with access denied, Windows with
    // a sharing violation.
    const std::string why = "（更新了 1 个配置项），但服务器配置目录中的 GameUserSettings.ini 未能保存：\n";
    // The system's own text for the error code is looked up when the test runs, so the comparison
    // holds in whatever language that text is.
    EXPECT_TRUE(dialogs[0].text.find(why + platform::error_text(ERROR_SHARING_VIOLATION)) != std::string::npos ||
                dialogs[0].text.find(why + platform::error_text(ERROR_ACCESS_DENIED)) != std::string::npos)
        << dialogs[0].text;
    EXPECT_NE(dialogs[0].text.find("服务器读取的仍是旧的配置"), std::string::npos) << dialogs[0].text;
}

TEST_F(OutsideEdits, RestorePutsACopyBackByteForByte) {
    // A byte-order mark, LF breaks and a Chinese comment: all must come back.
    const std::string original = "\xEF\xBB\xBF[/script/shootergame.shootergamemode]\nKillXPMultiplier=3.25\n; 注释\n";
    put(paths.GAME_INI_PATH, original);
    put(paths.GAME_INI_SERVER_PATH, original);
    open();
    select(1);
    auto& tab = app_->editors().game_tab();
    save_game();  // keeps the original, rewrites both copies
    // Guards the rest of the test: if the save had left the bytes alone, a restore that did
    // nothing would pass.
    ASSERT_NE(read(paths.GAME_INI_PATH), original);
    const auto kept = backup_folders();
    ASSERT_EQ(kept.size(), 1u);

    std::vector<std::string> offered;
    std::optional<std::size_t> pick = 0;
    // The handler refers to this test's local variables, so it has to be removed before they go
    // out of scope. Changing `pick` between clicks changes what the next picker returns.
    platform::set_list_choice_handler([&](const std::string&, const std::string&, const std::vector<std::string>& items) {
        offered = items;
        return pick;
    });
    // Cancelled: nothing changes.
    pick = std::nullopt;
    click(*tab.restore_button);
    // The text after the folder name tells the user which copies that backup holds.
    EXPECT_EQ(offered, std::vector<std::string>{kept[0] + "（工作副本和服务器副本）"});
    // Cancelling the picker must not make a backup either; the count stays at the one from the
    // save.
    EXPECT_EQ(backup_folders().size(), 1u);

    pick = 0;
    dialogs.clear();
    click(*tab.restore_button);
    platform::set_list_choice_handler({});
    EXPECT_TRUE(dialogs.empty());
    EXPECT_EQ(read(paths.GAME_INI_PATH), original);
    EXPECT_EQ(read(paths.GAME_INI_SERVER_PATH), original);
    EXPECT_EQ(row(tab, "KillXPMultiplier").get_value(), "3.25");
    // The copies it replaced were kept first, and are offered newest first.
    const auto now = backup_folders();
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[1], kept[0]);
    // This backup holds the form the save had written: the byte-order mark, 3.25 and the comment
    // are kept, but the LF breaks have become CRLF.
    EXPECT_EQ(read(backups() + "\\" + now[0] + "\\Game.ini"),
              "\xEF\xBB\xBF[/script/shootergame.shootergamemode]\r\nKillXPMultiplier=3.25\r\n; 注释\r\n");
    // The restore ends by loading the file into the tab again, which is how the row above came to
    // show 3.25.
    EXPECT_EQ(log_lines().back(), "已重新读取 " + paths.GAME_INI_PATH);
    EXPECT_TRUE(tab.notice_text.empty());
}

// With thirty folders stamped 2099, the new backup sorts as the oldest of 31, and removing purely
// by age would delete the very copy this save had just made. It must be spared, and
// 2099-01-01_00-00-00 goes instead.
TEST_F(OutsideEdits, TheSavesOwnBackupSurvivesThirtyStampedInTheFuture) {
    put(paths.GAME_INI_PATH, GAME_INI);
    put_thirty_backups("2099-01-01_00-00-");
    open();
    select(1);
    save_game();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].text, "游戏配置已保存！\n更新了 1 个配置项");
    const auto folders = platform::list_folders(backups()).value_or(std::vector<std::string>{});
    EXPECT_EQ(folders.size(), 30u);
    // Found by not starting with 2099, as its real time stamp cannot be known beforehand. It stays
    // empty if the rotation removed it.
    std::string ours;
    for (const auto& f : folders)
        if (f.rfind("2099", 0) != 0) ours = f;
    ASSERT_FALSE(ours.empty()) << "the save's own backup was removed";
    EXPECT_EQ(read(backups() + "\\" + ours + "\\Game.ini"), GAME_INI);
    const auto lines = log_lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "已备份到 utils\\backups\\" + ours), lines.end());
    EXPECT_FALSE(platform::path_exists(backups() + "\\2099-01-01_00-00-00")) << "the first made went";
}

// Adds a picker that always takes the first, and so the newest, backup and notes what was offered.
class Restore : public OutsideEdits {
protected:
    std::vector<std::string> offered;
    void SetUp() override {
        OutsideEdits::SetUp();
        platform::set_list_choice_handler([this](const std::string&, const std::string&,
                                                 const std::vector<std::string>& items) {
            offered = items;
            return std::optional<std::size_t>(0);
        });
    }
    // The handler captures this object, so it is removed before the fixture goes away; otherwise a
    // later picker would call into a destroyed test.
    void TearDown() override {
        platform::set_list_choice_handler({});
        OutsideEdits::TearDown();
    }
    void restore_game() {
        dialogs.clear();
        click(*app_->editors().game_tab().restore_button);
    }
};

// The backup has no server copy, so the restored working copy is written to both places. Restoring
// just the one would leave them different and bring up the outside-edit notice.
TEST_F(Restore, ABackupOfOnlyTheWorkingCopyRestoresTheServerCopyToo) {
    put(backups() + "\\2026-01-01_00-00-00\\Game.ini", NOTEPAD);
    put(paths.GAME_INI_PATH, GAME_INI);
    put(paths.GAME_INI_SERVER_PATH, GAME_INI);
    open();
    select(1);
    restore_game();
    EXPECT_EQ(offered, std::vector<std::string>{"2026-01-01_00-00-00（只有工作副本）"});
    EXPECT_TRUE(dialogs.empty());
    EXPECT_EQ(read(paths.GAME_INI_PATH), NOTEPAD);
    EXPECT_EQ(read(paths.GAME_INI_SERVER_PATH), NOTEPAD);
    EXPECT_EQ(row(app_->editors().game_tab(), "KillXPMultiplier").get_value(), "7.5");
    // The two agree: no blame for an outside edit.
    EXPECT_TRUE(app_->editors().game_tab().notice_text.empty()) << app_->editors().game_tab().notice_text;
}

TEST_F(Restore, ACopyThatCannotBeReplacedStopsItBeforeEitherIsTouched) {
    put(backups() + "\\2026-01-01_00-00-00\\Game.ini", NOTEPAD);
    put(backups() + "\\2026-01-01_00-00-00\\WindowsServer\\Game.ini", NOTEPAD);
    put(paths.GAME_INI_PATH, GAME_INI);
    put(paths.GAME_INI_SERVER_PATH, GAME_INI);
    open();
    select(1);
    // The server holds its copy and lets nobody replace it.
    HANDLE h = CreateFileW(quorvane_test::w(paths.GAME_INI_SERVER_PATH).c_str(), GENERIC_READ, FILE_SHARE_READ,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The handle shares reading only: the server copy can still be read, but replacing it is
    // refused. That has to be found out before the working copy is written.
    restore_game();
    CloseHandle(h);
    EXPECT_EQ(offered, std::vector<std::string>{"2026-01-01_00-00-00（工作副本和服务器副本）"});
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, platform::DialogKind::error);
    EXPECT_EQ(dialogs[0].text.rfind("无法恢复 Game.ini，两个文件都没有改动。\n" + paths.GAME_INI_SERVER_PATH + "：", 0), 0u)
        << dialogs[0].text;
    EXPECT_EQ(read(paths.GAME_INI_PATH), GAME_INI);
    EXPECT_EQ(read(paths.GAME_INI_SERVER_PATH), GAME_INI);
    // The check comes before the backup too, so only the backup laid out by the test is there.
    EXPECT_EQ(backup_folders().size(), 1u) << "nothing done, nothing kept";
}

TEST_F(Restore, AFileWhereTheServerFolderShouldBeStopsItBeforeEitherIsTouched) {
    put(backups() + "\\2026-01-01_00-00-00\\Game.ini", NOTEPAD);
    put(paths.GAME_INI_PATH, GAME_INI);
    // Cuts the last part off the target path, as a\b\c becomes a\b, and puts a file there. The
    // server's folder can then not be created, and the restore has to notice before it writes.
    put(paths.target_dir.substr(0, paths.target_dir.rfind('\\')), "not a folder");
    open();
    select(1);
    restore_game();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].text.rfind("无法恢复 Game.ini，两个文件都没有改动。\n" + paths.GAME_INI_SERVER_PATH + "：", 0), 0u)
        << dialogs[0].text;
    EXPECT_EQ(read(paths.GAME_INI_PATH), GAME_INI);
}

// Wine refuses to swap onto a file held open even when the holder shares
// everything (Windows lets it through): the check passes and the server copy
// still fails, after the working copy was restored.
TEST_F(Restore, AServerCopyThatStillFailsIsNamedBesideTheOneRestored) {
    put(backups() + "\\2026-01-01_00-00-00\\Game.ini", NOTEPAD);
    put(paths.GAME_INI_PATH, GAME_INI);
    put(paths.GAME_INI_SERVER_PATH, GAME_INI);
    open();
    select(1);
    HANDLE h = CreateFileW(quorvane_test::w(paths.GAME_INI_SERVER_PATH).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    restore_game();
    CloseHandle(h);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, platform::DialogKind::warning);
    // Both full paths are named, so the user can see which copy now holds the old settings and
    // which does not.
    EXPECT_EQ(dialogs[0].text.rfind("Game.ini 只恢复了一部分：\n已恢复：" + paths.GAME_INI_PATH + "\n未能恢复：" +
                                        paths.GAME_INI_SERVER_PATH + "：",
                                    0),
              0u)
        << dialogs[0].text;
    // The working copy is not rolled back when the server copy fails: one holds 7.5 and the other
    // still 2.0.
    EXPECT_EQ(read(paths.GAME_INI_PATH), NOTEPAD);
    EXPECT_EQ(read(paths.GAME_INI_SERVER_PATH), GAME_INI);
}

TEST_F(Restore, WhileTheServerRunsItAsksFirst) {
    put(backups() + "\\2026-01-01_00-00-00\\Game.ini", NOTEPAD);
    put(paths.GAME_INI_PATH, GAME_INI);
    // Set before open(), as in the save test above; the server counts as running for the whole
    // test.
    seams.editors_see_server_running = [] { return true; };
    open();
    select(1);
    answer = false;
    restore_game();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, "服务器正在运行");
    EXPECT_EQ(read(paths.GAME_INI_PATH), GAME_INI);
    answer = true;
    restore_game();
    // Only the file is checked here: answering yes lets the restore go on while the server still
    // counts as running.
    EXPECT_EQ(read(paths.GAME_INI_PATH), NOTEPAD);
}

// Uses the fixture without a picker handler, since with nothing to offer the click must end in a
// message and not in a list.
TEST_F(OutsideEdits, RestoreWithoutBackupsSaysSo) {
    put(paths.GAME_USER_SETTINGS_PATH, "[ServerSettings]\r\n");
    open();
    select(2);
    click(*app_->editors().usersettings_tab().restore_button);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].text, "还没有 GameUserSettings.ini 的备份。");
}

}  // namespace
}  // namespace editor_test
