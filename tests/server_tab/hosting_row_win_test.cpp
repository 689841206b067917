// The hosting row of the server settings tab in the real main window: its
// settings to and from utils\quorvane.json, and its buttons.
#include "server_tab/hosting_row.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../helpers/app_window.h"
#include "../helpers/test_support.h"
#include "core/log.h"
#include "core/paths.h"
#include "app/app.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/timer.h"
#include "server/hosting_hooks.h"
#include "server/world_backup.h"
#include "server_tab/server_tab.h"

namespace {

using namespace quorvane_test;
using namespace std::chrono_literals;

// GetComboBoxInfo fails unless cbSize is set beforehand. The struct starts zeroed, so a failed
// call gives back a null handle rather than a stray one.
HWND combo_edit(HWND combo) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    GetComboBoxInfo(combo, &info);
    return info.hwndItem;
}

// Selects everything, clears it and sends one WM_CHAR for each character, so the field passes
// through every partial text on the way: "5:30" is seen as "", "5", "5:", "5:3" and then whole.
// Code that reacts to changes must bear with the unfinished ones.
void replace_text(HWND edit, const std::string& text) {
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, WM_CLEAR, 0, 0);
    for (const wchar_t c : w(text)) SendMessageW(edit, WM_CHAR, static_cast<WPARAM>(c), 1);
}

class HostingRow : public ::testing::Test {
protected:
    void SetUp() override {
        // Every dialog is kept by its text alone and answered with true, so no modal box waits for
        // a user in the middle of a test.
        old_handler_ = platform::set_dialog_handler(
            [this](platform::DialogKind, const std::string&, const std::string& text) {
                dialogs.push_back(text);
                return true;
            });
        // Only the folder is made here. The settings file stays absent until a test or the app
        // writes it.
        ASSERT_TRUE(platform::create_directories(tmp->path() + "\\utils").ok());
    }
    void TearDown() override {
        // The app goes while the handler is still in place, so a box raised during shutdown lands
        // in dialogs and not on the screen. The handler captures this and must be replaced before
        // the fixture dies.
        app_.reset();
        platform::set_dialog_handler(old_handler_);
    }

    // The reference belongs to app_ and dangles after a reset. Reset app_ before calling this a
    // second time, because the new app is opened before the assignment destroys the old one.
    server_tab::HostingRow& open() {
        app_ = open_app(tmp->path(), log);
        return app_->hosting_row();
    }
    std::string json_path() const { return tmp->path() + "\\utils\\quorvane.json"; }
    // A missing or unreadable file reads as an empty string, which the JSON parser then rejects by
    // throwing.
    std::string file() const {
        auto bytes = platform::read_file(json_path());
        return bytes.ok() ? bytes.value() : std::string();
    }
    // rfind with position 0 can match only at the very start, which makes it a starts-with test.
    bool logged_starting(const std::string& prefix) const {
        return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }

    // Members are destroyed in reverse order, so without the reset in TearDown the temporary
    // folder would go before the app that uses it.
    std::unique_ptr<app::App> app_;
    std::unique_ptr<TempDir> tmp = std::make_unique<TempDir>();
    std::vector<std::string> dialogs;
    std::vector<std::string> log;

private:
    platform::DialogHandler old_handler_;
};

TEST_F(HostingRow, OffByDefaultAndNothingWrittenOrLogged) {
    server_tab::HostingRow& r = open();
    EXPECT_EQ(window_text(r.restart_time->hwnd()), "关闭");
    EXPECT_FALSE(r.auto_update->checked());
    EXPECT_EQ(window_text(r.auto_update->hwnd()), "有更新时自动更新");
    EXPECT_EQ(window_text(r.backup_btn->hwnd()), "备份存档(&B)");
    EXPECT_EQ(window_text(r.check_btn->hwnd()), "检查更新(&K)");
    EXPECT_EQ(r.status->text(), "下次计划：无");
    EXPECT_FALSE(platform::path_exists(json_path()));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(r.restart_time->is_visible_on_screen());
    EXPECT_TRUE(r.auto_update->is_visible_on_screen());
    // The time field is named for screen readers by the static just before it.
    const HWND before = GetWindow(r.restart_time->hwnd(), GW_HWNDPREV);
    ASSERT_NE(before, nullptr);
    wchar_t cls[32] = {};
    GetClassNameW(before, cls, 32);
    EXPECT_EQ(std::wstring(cls), L"Static");
    EXPECT_EQ(window_text(before), "每日重启");
}

TEST_F(HostingRow, TypedTimeAndTheCheckBoxGoToTheFileKeepingItsOtherMembers) {
    // The seeded member lies outside "hosting", so a save that rewrote the whole file from the
    // row's own settings would lose it.
    ASSERT_TRUE(platform::write_file_atomic(json_path(), "{\"auto_restart\": true}").ok());
    server_tab::HostingRow& r = open();
    // Typed without the leading zero; the file must hold "05:30". It is read straight after the
    // last character, so the save has to happen while the typing is handled, without a change of
    // focus.
    replace_text(combo_edit(r.restart_time->hwnd()), "5:30");
    auto doc = nlohmann::json::parse(file());
    EXPECT_EQ(doc["hosting"]["daily_restart"], "05:30");
    EXPECT_EQ(doc["auto_restart"], true) << "another part's member stays";
    EXPECT_TRUE(logged_starting("下次计划任务："));
    EXPECT_NE(log.back().find(" 05:30 重启服务器"), std::string::npos) << log.back();
    EXPECT_EQ(r.status->text().rfind("下次计划：", 0), 0u);
    EXPECT_NE(r.status->text().find("05:30 重启服务器"), std::string::npos);

    SendMessageW(r.auto_update->hwnd(), BM_CLICK, 0, 0);
    EXPECT_TRUE(r.auto_update->checked());
    doc = nlohmann::json::parse(file());
    EXPECT_EQ(doc["hosting"]["auto_update"], true);

    // Opened again, the tab shows what the file holds.
    app_.reset();
    server_tab::HostingRow& again = open();
    EXPECT_EQ(window_text(again.restart_time->hwnd()), "05:30");
    EXPECT_TRUE(again.auto_update->checked());

    replace_text(combo_edit(again.restart_time->hwnd()), "关闭");
    // operator[] on a non-const json also yields null for a member that is absent, so this holds
    // whether the time is stored as null or left out.
    EXPECT_TRUE(nlohmann::json::parse(file())["hosting"]["daily_restart"].is_null());
    EXPECT_EQ(log.back(), "已取消计划任务");
    EXPECT_EQ(again.status->text(), "下次计划：无");
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(HostingRow, AnInvalidTimeIsSaidAndPutBack) {
    server_tab::HostingRow& r = open();
    HWND edit = combo_edit(r.restart_time->hwnd());
    // The field needs the focus first, since the check below depends on the focus leaving it.
    SetFocus(edit);
    replace_text(edit, "25:00");
    EXPECT_FALSE(platform::path_exists(json_path())) << "nothing saved while it is no time";
    // Leaving the field is what ends the entry: the bad text is then logged and the last valid
    // setting, here off, is shown again.
    SetFocus(app_->server_tab().form().action_buttons[0]->hwnd());
    EXPECT_EQ(log.back(), "每日重启时间无效：25:00（请填写如 04:30 的时间，或选择“关闭”）");
    EXPECT_EQ(window_text(r.restart_time->hwnd()), "关闭");
}

TEST_F(HostingRow, ABrokenFileIsNeitherOverwrittenNorLost) {
    // Cut off inside "true", so the text cannot be parsed even though the part that is there looks
    // like a setting switched on.
    const std::string broken = "{\"hosting\": {\"auto_update\": tru";
    ASSERT_TRUE(platform::write_file_atomic(json_path(), broken).ok());
    server_tab::HostingRow& r = open();
    EXPECT_FALSE(r.auto_update->checked()) << "read as the defaults";
    SendMessageW(r.auto_update->hwnd(), BM_CLICK, 0, 0);
    EXPECT_EQ(file(), broken);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0], "保存设置失败：" + json_path() + " 不是有效的 JSON，未覆盖它；请修正或删除该文件");
}

TEST_F(HostingRow, TheBackupButtonCopiesTheWorld) {
    server_tab::HostingRow& r = open();
    const std::string saved = server::saved_arks_dir(app_->paths) + "\\TheIsland_WP";
    ASSERT_TRUE(platform::create_directories(saved).ok());
    ASSERT_TRUE(platform::write_file_atomic(saved + "\\TheIsland_WP.ark", std::string(5000, 'a')).ok());
    SendMessageW(r.backup_btn->hwnd(), BM_CLICK, 0, 0);
    // The copy finishes while messages are pumped, so the test waits for its closing log line
    // instead of looking right after the click.
    ASSERT_TRUE(platform::pump_until([&] { return logged_starting("存档已备份到 "); }, 20s));
    EXPECT_EQ(names_in(tmp->path() + "\\backups\\world").size(), 1u);
    EXPECT_EQ(r.status->text(), "下次计划：无") << "the progress goes when the copy ends";
}

TEST_F(HostingRow, DownloadOrUpdateBacksTheWorldUpFirst) {
    server_tab::HostingRow& r = open();
    (void)r;
    // The app must be open by now, because the world's folder is worked out from its paths.
    const std::string saved = server::saved_arks_dir(app_->paths);
    ASSERT_TRUE(platform::create_directories(saved).ok());
    ASSERT_TRUE(platform::write_file_atomic(saved + "\\x.ark", "x").ok());
    // No SteamCMD: the update ends at its own error, after the backup.
    SendMessageW(app_->server_tab().form().action_buttons[1]->hwnd(), BM_CLICK, 0, 0);
    // The box is the last sign of the update, so once it is there the log lines before it are
    // complete.
    ASSERT_TRUE(platform::pump_until([&] { return !dialogs.empty(); }, 20s));
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log.front(), "开始备份存档...");
    // Counted from the end, so further lines between the start and the end of the backup do no
    // harm. The size check above keeps the subtraction from going below zero.
    EXPECT_EQ(log[log.size() - 2].rfind("存档已备份到 ", 0), 0u);
    EXPECT_EQ(log.back(), "开始下载/更新服务器...");
    EXPECT_EQ(dialogs[0], "未找到 steamcmd.exe：请把 steamcmd.exe 放进 quorvane.exe 旁边的 steamcmd 文件夹（" +
                              core::parent_path(app_->paths.steamcmd_exe) + "）");
}

}  // namespace
