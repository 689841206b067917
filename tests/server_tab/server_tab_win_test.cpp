// The server settings tab in the real main window, driven through the
// controls' own messages.
#include "server_tab/server_tab.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../helpers/app_window.h"
#include "../helpers/test_support.h"
#include "core/log.h"
#include "core/paths.h"
#include "app/app.h"
#include "platform/dialogs.h"
#include "platform/event_loop.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "server/supervision.h"
#include "server/launch_command.h"
#include "server_tab/map_options.h"
#include "server_tab/server_form.h"
#include "platform/folder_picker.h"
#include "settings/launch_extras.h"
#include <algorithm>

namespace {

using namespace quorvane_test;

const std::string fixture_dir = QUORVANE_FIXTURE_DIR "/config";

struct Dialog {
    platform::DialogKind kind;
    std::string title, text;
};


// As the keyboard would: one WM_CHAR per UTF-16 unit.
void type(HWND h, const std::string& text) {
    for (const wchar_t c : w(text)) SendMessageW(h, WM_CHAR, static_cast<WPARAM>(c), 1);
}

// Typed after what the entry already holds.
void type_at_end(HWND h, const std::string& text) {
    SendMessageW(h, EM_SETSEL, GetWindowTextLengthW(h), GetWindowTextLengthW(h));
    type(h, text);
}

void select_all_and_delete(HWND h) {
    SendMessageW(h, EM_SETSEL, 0, -1);
    SendMessageW(h, WM_CLEAR, 0, 0);
}

// The colour the edit control is painted with, asked of its parent the way
// the control itself asks.
COLORREF painted_text_color(HWND edit) {
    HDC dc = GetDC(edit);
    SetTextColor(dc, RGB(1, 2, 3));
    SendMessageW(GetParent(edit), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                 reinterpret_cast<LPARAM>(edit));
    const COLORREF c = GetTextColor(dc);
    ReleaseDC(edit, dc);
    return c;
}

HWND combo_edit(HWND combo) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    GetComboBoxInfo(combo, &info);
    return info.hwndItem;
}

// The Tab key as the event loop hands it to the dialog manager.
void press_tab(HWND root, bool shift = false) {
    BYTE keys[256];
    GetKeyboardState(keys);
    const BYTE old_shift = keys[VK_SHIFT];
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
    MSG m{};
    m.hwnd = GetFocus();
    m.message = WM_KEYDOWN;
    m.wParam = VK_TAB;
    m.lParam = 1;
    IsDialogMessageW(root, &m);
    m.message = WM_KEYUP;
    m.lParam = static_cast<LPARAM>(0xC0000001u);
    IsDialogMessageW(root, &m);
    keys[VK_SHIFT] = old_shift;
    SetKeyboardState(keys);
}

void click(HWND h) {
    SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    SendMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
}

// The hint is drawn in the system's grey-text colour, not as a value.
const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
const COLORREF black = RGB(0, 0, 0);

class ServerTab : public ::testing::Test {
protected:
    void SetUp() override {
        old_handler_ = platform::set_dialog_handler(
            [this](platform::DialogKind kind, const std::string& title, const std::string& text) {
                dialogs.push_back({kind, title, text});
                return true;
            });
    }
    void TearDown() override {
        app_.reset();
        platform::set_write_fault(std::nullopt);
        platform::set_dialog_handler(old_handler_);
    }

    std::string utils() const { return *tmp / "utils"; }
    std::string config_file() const { return *tmp / "utils\\config.json"; }

    void with_utils() { ASSERT_TRUE(platform::create_directories(utils()).ok()); }
    void with_fixture(const std::string& name) {
        with_utils();
        ASSERT_TRUE(CopyFileW(w(fixture_dir + "/" + name).c_str(), w(config_file()).c_str(), FALSE))
            << name;
    }

    // Builds the whole main window on the temporary application folder.
    server_tab::ServerForm& open() {
        // Log lines from the end of start-up on are the test's.
        app_ = open_app(tmp->path(), log);
        root = app_->shell.root.hwnd();
        return app_->server_tab().form();
    }

    HWND combo() { return app_->server_tab().form().map_combobox->hwnd(); }
    HWND field(int i) { return app_->server_tab().form().fields[static_cast<std::size_t>(i)].entry->hwnd(); }
    HWND mods() { return app_->server_tab().form().mods_entry->hwnd(); }
    HWND action(int i) {
        return app_->server_tab().form().action_buttons[static_cast<std::size_t>(i)]->hwnd();
    }

    // The nine texts as the controls hold them, in record order.
    std::vector<std::string> shown() {
        std::vector<std::string> v{window_text(combo())};
        for (int i = 0; i < 7; ++i) v.push_back(window_text(field(i)));
        v.push_back(window_text(mods()));
        return v;
    }

    std::string saved() {
        auto bytes = platform::read_file(config_file());
        EXPECT_TRUE(bytes.ok()) << (bytes.failed() ? bytes.error().text : "");
        return bytes.ok() ? std::move(bytes).value() : std::string();
    }

    void press_save() {
        dialogs.clear();
        SendMessageW(action(0), BM_CLICK, 0, 0);
    }

    std::unique_ptr<app::App> app_;
    std::unique_ptr<TempDir> tmp = std::make_unique<TempDir>();
    HWND root = nullptr;
    std::vector<Dialog> dialogs;
    std::vector<std::string> log;

private:
    platform::DialogHandler old_handler_;
};

const std::string placeholder(server_tab::mods_placeholder);

TEST_F(ServerTab, FormShowsWhatTheFileHoldsOrTheDefaults) {
    const std::vector<std::string> defaults{
        "孤岛 (TheIsland_WP)", "DBB", "7777", "8888", "9999", "", "", "70", placeholder};
    struct Case {
        const char* what;
        const char* fixture;  // nullptr: no file; "<dir>": a folder named config.json
        std::vector<std::string> expected;
        COLORREF mods_color;
        const char* named = nullptr;  // members the log and the warning name
    };
    const Case cases[] = {
        {"no file", nullptr, defaults, grey},
        {"only port", "only_port.json",
         {"孤岛 (TheIsland_WP)", "DBB", "27015", "8888", "9999", "", "", "70", placeholder}, grey},
        {"invalid JSON", "invalid.json", defaults, grey},
        {"empty file", "empty.json", defaults, grey},
        {"byte-order mark", "bom.json", defaults, grey},
        {"extra member", "extra_member.json",
         {"瓦尔盖罗 (Valguero_WP)", "Extra", "7777", "27015", "27020", "", "", "40", placeholder}, grey},
        {"folder named config.json", "<dir>", defaults, grey},
        {"top level not an object", "non_object.json", defaults, grey},
        {"non-text members", "non_text.json",
         {"孤岛 (TheIsland_WP)", "DBB", "27015", "8888", "27020", "", "", "70", placeholder}, grey,
         "map（null）、session_name（true）、max_players（数组）、mods（对象）"},
        // The form shows the file's values: no word of defaults for the file.
        {"a number beyond range", "beyond_range.json",
         {"孤岛 (TheIsland_WP)", "DBB", "27015", "8888", "9999", "", "", "70", placeholder}, grey,
         "query_port（超出范围的数字）"},
        {"every member", "full.json",
         {"焦土 (ScorchedEarth_WP)", "晨曦部落 PvE 服", "7777", "27015", "27020", "join me",
          "Ch\"ange\\Me", "", "928102,931877"},
         black},
        {"unknown map, empty session, blank mods", "unknown_map.json",
         {"Svartalfheim_WP", "", "7777", "8888", "9999", "", "", "70", "   "}, black},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tmp = std::make_unique<TempDir>();
        if (c.fixture && std::string(c.fixture) == "<dir>") {
            with_utils();
            ASSERT_TRUE(platform::create_directories(config_file()).ok());
        } else if (c.fixture) {
            with_fixture(c.fixture);
        }
        dialogs.clear();
        open();
        EXPECT_EQ(shown(), c.expected);
        EXPECT_EQ(painted_text_color(mods()), c.mods_color);
        EXPECT_EQ(painted_text_color(field(0)), black);
        // No dialog at start-up; a file that is there but gave the defaults
        // is named in the log, with a warning line under the form.
        EXPECT_TRUE(dialogs.empty());
        const bool unusable = c.fixture && c.expected == defaults;
        const std::string logged = app_->shell.log_box.text();
        if (unusable) {
            EXPECT_EQ(logged.rfind("config.json 无法使用，已改用默认设置：" + config_file() + "：", 0), 0u) << logged;
            EXPECT_TRUE(app_->server_tab().form().config_warning);
        } else if (c.named) {
            // Nothing the file held is dropped without a word.
            EXPECT_EQ(logged, "config.json 中有无法使用的值，这些项已改用默认值：" + config_file() + "：" + c.named + "\n");
            ASSERT_TRUE(app_->server_tab().form().config_warning);
            EXPECT_EQ(app_->server_tab().form().config_warning->text(),
                      std::string("config.json 中这些项的值无法使用：") + c.named +
                          "；下面显示的是它们的默认值。“保存配置”会先备份原文件。");
        } else {
            EXPECT_TRUE(logged.empty()) << logged;
            EXPECT_FALSE(app_->server_tab().form().config_warning);
        }
        app_.reset();
    }
}

TEST_F(ServerTab, PasswordsAreMaskedButHoldTheTypedText) {
    with_utils();
    open();
    for (int i = 0; i < 7; ++i) {
        const bool masked = i == 4 || i == 5;
        EXPECT_EQ(SendMessageW(field(i), EM_GETPASSWORDCHAR, 0, 0) != 0, masked) << i;
    }
    EXPECT_EQ(SendMessageW(mods(), EM_GETPASSWORDCHAR, 0, 0), 0);
    type(field(4), "s3cr\"t 密");
    type(field(5), "adm\\in");
    EXPECT_EQ(window_text(field(4)), "s3cr\"t 密");
    const auto config = app_->launch;
    EXPECT_EQ(config.server_password, "s3cr\"t 密");
    EXPECT_EQ(config.admin_password, "adm\\in");
    press_save();
    EXPECT_NE(saved().find("\"server_password\": \"s3cr\\\"t 密\",\r\n"
                           "    \"admin_password\": \"adm\\\\in\","),
              std::string::npos);
}

TEST_F(ServerTab, SavingTheDefaultsWritesTheElevenLines) {
    with_utils();
    open();
    press_save();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, platform::DialogKind::info);
    EXPECT_EQ(dialogs[0].title, "提示");
    EXPECT_EQ(dialogs[0].text, "配置已保存");
    EXPECT_EQ(saved(),
              "{\r\n    \"map\": \"TheIsland_WP\",\r\n    \"session_name\": \"DBB\",\r\n"
              "    \"port\": \"7777\",\r\n    \"query_port\": \"8888\",\r\n"
              "    \"rcon_port\": \"9999\",\r\n    \"server_password\": \"\",\r\n"
              "    \"admin_password\": \"\",\r\n    \"max_players\": \"70\",\r\n"
              "    \"mods\": \"\"\r\n}");
    // Neither outcome goes to the log.
    EXPECT_TRUE(log.empty());
}

TEST_F(ServerTab, TypedTextIsSavedAsTypedAndAnExtraMemberDisappears) {
    with_fixture("extra_member.json");
    open();
    select_all_and_delete(field(0));
    type(field(0), " 晨曦 \"PvE\" \\ ");
    select_all_and_delete(field(1));
    type(field(1), "77a ");
    select_all_and_delete(field(6));
    type_at_end(field(3), "x");
    press_save();
    EXPECT_EQ(saved(),
              "{\r\n    \"map\": \"Valguero_WP\",\r\n"
              "    \"session_name\": \" 晨曦 \\\"PvE\\\" \\\\ \",\r\n"
              "    \"port\": \"77a \",\r\n    \"query_port\": \"27015\",\r\n"
              "    \"rcon_port\": \"27020x\",\r\n    \"server_password\": \"\",\r\n"
              "    \"admin_password\": \"\",\r\n    \"max_players\": \"\",\r\n"
              "    \"mods\": \"\"\r\n}");
    // Saving does not reload the form.
    EXPECT_EQ(window_text(field(0)), " 晨曦 \"PvE\" \\ ");
}

TEST_F(ServerTab, MapChooserTranslatesDisplayNamesOnly) {
    with_fixture("full.json");
    open();
    const HWND cb = combo();
    // The nine display names in order.
    ASSERT_EQ(SendMessageW(cb, CB_GETCOUNT, 0, 0), 9);
    std::vector<std::string> items;
    for (int i = 0; i < 9; ++i) {
        std::wstring s(static_cast<std::size_t>(SendMessageW(cb, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
        s.resize(static_cast<std::size_t>(SendMessageW(cb, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(s.data()))));
        items.push_back(u(s));
    }
    std::vector<std::string> expected;
    for (const auto& o : server_tab::MAP_OPTIONS) expected.emplace_back(o.display_name);
    EXPECT_EQ(items, expected);

    // Untouched: the loaded id goes back.
    EXPECT_EQ(app_->launch.map, "ScorchedEarth_WP");

    // Picked from the list, as the list reports a pick.
    const auto pick = [&](const std::string& name) {
        SendMessageW(cb, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(w(name).c_str()));
        SendMessageW(GetParent(cb), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(cb), CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(cb));
    };
    pick("Astraeos (Astraeos_WP)");
    EXPECT_EQ(window_text(cb), "Astraeos (Astraeos_WP)");
    EXPECT_EQ(app_->launch.map, "Astraeos_WP");
    pick("莱坦尼娅 (LostColony_WP)");
    EXPECT_EQ(app_->launch.map, "LostColony_WP");
    // With the arrow keys, as a user steps through the list.
    const HWND list_edit = combo_edit(cb);
    SetFocus(list_edit);
    SendMessageW(list_edit, WM_KEYDOWN, VK_DOWN, 1);
    SendMessageW(list_edit, WM_KEYUP, VK_DOWN, static_cast<LPARAM>(0xC0000001u));
    EXPECT_EQ(window_text(cb), "瓦尔盖罗 (Valguero_WP)");
    EXPECT_EQ(app_->launch.map, "Valguero_WP");

    // Typed: anything that is not exactly a display name is the id as typed.
    struct Case {
        std::string typed, map;
    };
    const Case typed[] = {
        {"theisland_wp", "theisland_wp"},
        {"孤岛 (TheIsland_WP) ", "孤岛 (TheIsland_WP) "},
        {"孤岛  (TheIsland_WP)", "孤岛  (TheIsland_WP)"},
        {"仙境 (ragnarok_WP)", "仙境 (ragnarok_WP)"},
        {"中心岛 (TheCenter_WP)", "TheCenter_WP"},
        {"", ""},
    };
    const HWND edit = combo_edit(cb);
    ASSERT_NE(edit, nullptr);
    for (const auto& c : typed) {
        select_all_and_delete(edit);
        type(edit, c.typed);
        EXPECT_EQ(app_->launch.map, c.map) << c.typed;
    }
    select_all_and_delete(edit);
    type(edit, "theisland_wp");
    press_save();
    EXPECT_NE(saved().find("\"map\": \"theisland_wp\",\r\n"), std::string::npos);
}

TEST_F(ServerTab, UnknownMapIdIsShownAndSavedUnchanged) {
    with_fixture("unknown_map.json");
    open();
    press_save();
    const auto text = saved();
    EXPECT_NE(text.find("\"map\": \"Svartalfheim_WP\",\r\n"), std::string::npos);
    EXPECT_NE(text.find("\"session_name\": \"\",\r\n"), std::string::npos);
    // Blank mods are trimmed away on the way out.
    EXPECT_NE(text.find("\"mods\": \"\"\r\n}"), std::string::npos);
}

TEST_F(ServerTab, ModsHintLeavesOnFocusInAndComesBackOnFocusOut) {
    with_utils();
    open();
    const HWND m = mods();
    ASSERT_EQ(window_text(m), placeholder);

    // By code.
    SetFocus(m);
    EXPECT_EQ(window_text(m), "");
    EXPECT_EQ(painted_text_color(m), black);
    SetFocus(field(0));
    EXPECT_EQ(window_text(m), placeholder);
    EXPECT_EQ(painted_text_color(m), grey);

    // By mouse.
    click(m);
    EXPECT_EQ(GetFocus(), m);
    EXPECT_EQ(window_text(m), "");
    click(field(2));
    EXPECT_EQ(window_text(m), placeholder);
    EXPECT_EQ(painted_text_color(m), grey);

    // By the Tab key, forward from the player limit and back with Shift+Tab.
    SetFocus(field(6));
    press_tab(root);
    EXPECT_EQ(GetFocus(), m);
    EXPECT_EQ(window_text(m), "");
    press_tab(root);
    EXPECT_EQ(GetFocus(), app_->server_tab().form().cert_btn->hwnd());
    EXPECT_EQ(window_text(m), placeholder);
    press_tab(root, true);
    EXPECT_EQ(GetFocus(), m);
    EXPECT_EQ(window_text(m), "");
    press_tab(root, true);
    EXPECT_EQ(GetFocus(), field(6));
    EXPECT_EQ(window_text(m), placeholder);

    // Typed text stays, blanks included, and stays black.
    SetFocus(m);
    type(m, "  ");
    SetFocus(field(0));
    EXPECT_EQ(window_text(m), "  ");
    EXPECT_EQ(painted_text_color(m), black);
    // The hint is not text for the record.
    select_all_and_delete(m);
    SetFocus(field(0));
    EXPECT_EQ(app_->launch.mods, "");
}

TEST_F(ServerTab, ModsAreTrimmedOfUnicodeSpaceOnly) {
    with_utils();
    open();
    struct Case {
        const char* what;
        std::string typed, saved;
    };
    const Case cases[] = {
        {"blanks around", " 12345,22333 ", "12345,22333"},
        {"blank inside stays", "12345, 22333", "12345, 22333"},
        {"ideographic space and tab", "\u3000\t12345\u3000", "12345"},
        {"only blanks", "   ", ""},
        {"hint plus one character", placeholder + "1", placeholder + "1"},
    };
    for (const auto& c : cases) {
        SetFocus(mods());
        select_all_and_delete(mods());
        type(mods(), c.typed);
        SetFocus(field(0));
        EXPECT_EQ(app_->launch.mods, c.saved) << c.what;
    }
}

TEST_F(ServerTab, KeyboardFocusFollowsTheFormOrder) {
    with_utils();
    open();
    auto& f = app_->server_tab().form();
    std::vector<HWND> order{combo()};
    for (int i = 0; i < 7; ++i) order.push_back(field(i));
    order.push_back(mods());
    order.push_back(f.cert_btn->hwnd());
    order.push_back(f.help_btn->hwnd());
    order.push_back(f.cluster_id.entry->hwnd());
    order.push_back(f.cluster_dir.entry->hwnd());
    order.push_back(f.cluster_dir_btn->hwnd());
    order.push_back(f.extra_args.entry->hwnd());
    for (int i = 0; i < 5; ++i) order.push_back(action(i));

    SetFocus(combo());
    const auto focused_is = [](HWND want) {
        const HWND now = GetFocus();
        return now == want || IsChild(want, now);
    };
    ASSERT_TRUE(focused_is(combo()));
    for (std::size_t i = 1; i < order.size(); ++i) {
        press_tab(root);
        EXPECT_TRUE(focused_is(order[i])) << "step " << i;
    }
    for (std::size_t i = order.size() - 1; i-- > 0;) {
        press_tab(root, true);
        EXPECT_TRUE(focused_is(order[i])) << "back to " << i;
    }
}

TEST_F(ServerTab, ButtonsHaveTheirCaptions) {
    with_utils();
    open();
    auto& f = app_->server_tab().form();
    // Each with its access key (Alt and the letter); "?" is named for what it explains.
    EXPECT_EQ(window_text(f.cert_btn->hwnd()), "安装证书(&I)");
    EXPECT_EQ(window_text(f.help_btn->hwnd()), "证书说明");
    const std::vector<std::string> captions{"保存配置(&C)", "下载/更新(&U)", "启动(&S)", "停止(&T)", "重启(&R)"};
    ASSERT_EQ(f.action_buttons.size(), captions.size());
    for (std::size_t i = 0; i < captions.size(); ++i)
        EXPECT_EQ(window_text(action(static_cast<int>(i))), captions[i]);
    EXPECT_EQ(f.map_label->text(), "地图");
    const char* labels[] = {"服务器名称", "游戏端口Port", "查询QueryPort", "RCONPort",
                            "服务器密码", "管理员密码",   "最大人数"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(f.fields[static_cast<std::size_t>(i)].label->text(), labels[i]);
    EXPECT_EQ(f.mods_label->text(), "Mods");
    EXPECT_EQ(f.cluster_id.label->text(), "集群ID");
    EXPECT_EQ(f.cluster_dir.label->text(), "集群目录");
    EXPECT_EQ(window_text(f.cluster_dir_btn->hwnd()), "选择…");
    EXPECT_EQ(f.extra_args.label->text(), "额外启动参数");
}

// Windows names a field for screen readers from the static text just before
// it among its siblings.
TEST_F(ServerTab, EachFieldFollowsTheStaticThatNamesIt) {
    with_utils();
    open();
    struct Case {
        HWND field;
        const char* label;
    };
    std::vector<Case> cases{{combo(), "地图"}};
    const char* labels[] = {"服务器名称", "游戏端口Port", "查询QueryPort", "RCONPort",
                            "服务器密码", "管理员密码",   "最大人数"};
    for (int i = 0; i < 7; ++i) cases.push_back({field(i), labels[i]});
    cases.push_back({mods(), "Mods"});
    auto& f = app_->server_tab().form();
    cases.push_back({f.cluster_id.entry->hwnd(), "集群ID"});
    cases.push_back({f.cluster_dir.entry->hwnd(), "集群目录"});
    cases.push_back({f.extra_args.entry->hwnd(), "额外启动参数"});
    for (const Case& c : cases) {
        const HWND before = GetWindow(c.field, GW_HWNDPREV);
        ASSERT_NE(before, nullptr) << c.label;
        wchar_t cls[32] = {};
        GetClassNameW(before, cls, 32);
        EXPECT_EQ(std::wstring(cls), L"Static") << c.label;
        EXPECT_EQ(window_text(before), c.label);
    }
}


TEST_F(ServerTab, GridLayout) {
    with_utils();
    open();
    platform::flush_layout();
    auto& f = app_->server_tab().form();
    const int dpi = f.mods_entry->dpi();
    const auto px = [dpi](int v) { return MulDiv(v, dpi, 96); };
    const RECT page = window_rect(app_->shell.server_frame.hwnd());

    std::vector<RECT> labels{quorvane_test::label_rect(*f.map_label)};
    std::vector<HWND> fields{combo()};
    for (int i = 0; i < 7; ++i) {
        labels.push_back(quorvane_test::label_rect(*f.fields[static_cast<std::size_t>(i)].label));
        fields.push_back(field(i));
    }
    labels.push_back(quorvane_test::label_rect(*f.mods_label));
    fields.push_back(mods());
    // The cluster rows and the extra arguments are rows like the others.
    for (const auto* r : {&f.cluster_id, &f.cluster_dir, &f.extra_args}) {
        labels.push_back(quorvane_test::label_rect(*r->label));
        fields.push_back(r->entry->hwnd());
    }

    // Top left of the page: the first label 6 px in and 5 px down.
    EXPECT_EQ(labels[0].left - page.left, px(6));
    // Labels share one width and one left edge; fields sit 12 px to their right.
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const RECT l = labels[i], e = window_rect(fields[i]);
        EXPECT_EQ(l.left, labels[0].left) << i;
        EXPECT_EQ(l.right - l.left, labels[0].right - labels[0].left) << i;
        EXPECT_GE(e.left - l.right, px(12)) << i;
        // Centred in the row: label and field share a vertical centre.
        EXPECT_LE(std::abs((l.top + l.bottom) - (e.top + e.bottom)), 2) << i;
        if (i > 0) {
            EXPECT_GE(e.top, window_rect(fields[i - 1]).bottom + px(10) - 1) << i;
        }
    }
    // The seven entries have one width.
    const int entry_w = window_rect(field(0)).right - window_rect(field(0)).left;
    for (int i = 1; i < 7; ++i) EXPECT_EQ(window_rect(field(i)).right - window_rect(field(i)).left, entry_w);
    EXPECT_EQ(window_rect(mods()).right - window_rect(mods()).left, entry_w);
    for (const auto* r : {&f.cluster_id, &f.cluster_dir, &f.extra_args})
        EXPECT_EQ(window_rect(r->entry->hwnd()).right - window_rect(r->entry->hwnd()).left, entry_w);
    // The folder picker beside its field, like the certificate button.
    const RECT dir = window_rect(f.cluster_dir.entry->hwnd()), pick = window_rect(f.cluster_dir_btn->hwnd());
    EXPECT_LE(std::abs((dir.top + dir.bottom) - (pick.top + pick.bottom)), 2);
    EXPECT_EQ(pick.left, window_rect(f.cert_btn->hwnd()).left);

    // The action bar spans the page from its left edge; at this width
    // its buttons stand in one row, of one width, 5 px around each.
    const RECT bar = window_rect(f.btn_frame->hwnd());
    const RECT m = window_rect(mods());
    EXPECT_EQ(bar.left, page.left);
    EXPECT_GE(bar.top, window_rect(f.extra_args.entry->hwnd()).bottom + px(5) + px(10));
    for (int i = 0; i < 5; ++i) {
        const RECT b = window_rect(action(i));
        EXPECT_EQ(b.right - b.left, window_rect(action(0)).right - window_rect(action(0)).left);
        EXPECT_EQ(b.top, window_rect(action(0)).top);
        EXPECT_EQ(b.top - bar.top, px(5));
        if (i > 0) {
            EXPECT_EQ(b.left - window_rect(action(i - 1)).right, px(10));
        }
    }
    EXPECT_EQ(window_rect(action(0)).left - bar.left, px(5));
    EXPECT_LE(window_rect(action(4)).right + px(5), bar.right);

    // The fields keep their own width in their column, whatever the bar
    // below them needs; the entries share one left edge.
    for (std::size_t i = 1; i < fields.size(); ++i) {
        const RECT e = window_rect(fields[i]);
        EXPECT_EQ(e.left, window_rect(fields[1]).left) << i;
    }

    // Row 8: the two buttons in the next columns, 1 px spacing each side.
    const RECT cert = window_rect(f.cert_btn->hwnd()), help = window_rect(f.help_btn->hwnd());
    EXPECT_GE(cert.left - m.right, px(6) + px(1));
    EXPECT_LE(cert.left - m.right, px(6) + px(1) + px(12));
    EXPECT_EQ(help.left - cert.right, px(1) + px(1));
    EXPECT_LT(help.right - help.left, cert.right - cert.left);
    EXPECT_LE(std::abs((m.top + m.bottom) - (cert.top + cert.bottom)), 2);
    EXPECT_LE(std::abs((m.top + m.bottom) - (help.top + help.bottom)), 2);

    // Making the window larger moves nothing on the form.
    const RECT before = window_rect(mods());
    SetWindowPos(root, nullptr, 0, 0, 1200, 900, SWP_NOMOVE | SWP_NOZORDER);
    platform::flush_layout();
    const RECT after = window_rect(mods());
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(after.top - window_rect(app_->shell.server_frame.hwnd()).top, before.top - page.top);
}

TEST_F(ServerTab, SaveFailsWithoutTheUtilsFolderAndCreatesNothing) {
    open();
    press_save();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, platform::DialogKind::error);
    EXPECT_EQ(dialogs[0].title, "错误");
    EXPECT_EQ(dialogs[0].text, "保存配置失败：" + platform::error_text(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(platform::path_exists(utils()));
    EXPECT_TRUE(log.empty());
}

TEST_F(ServerTab, FailedSaveLeavesTheOldFileWhole) {
    with_fixture("full.json");
    const std::string before = saved();
    open();
    type_at_end(field(0), " changed");

    // A full disk part way through the new content: the copy of the old file
    // is the first to fail, and nothing is written.
    platform::set_write_fault(20);
    press_save();
    platform::set_write_fault(std::nullopt);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, "错误");
    EXPECT_EQ(dialogs[0].text, "保存配置失败：无法备份原来的 config.json：" + platform::error_text(ERROR_DISK_FULL));
    EXPECT_EQ(saved(), before);
    EXPECT_TRUE(names_in(utils() + "\\backups").empty());

    // Another program holds the file open without sharing.
    {
        Holder held(config_file(), 0);
        ASSERT_NE(held.h, INVALID_HANDLE_VALUE);
        press_save();
    }
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, platform::DialogKind::error);
    EXPECT_EQ(dialogs[0].text.rfind("保存配置失败：", 0), 0u);
    EXPECT_GT(dialogs[0].text.size(), std::string("保存配置失败：").size());
    EXPECT_EQ(saved(), before);

    // Nothing left beside it but the backups.
    EXPECT_EQ(names_in(utils()), (std::vector<std::string>{"backups", "config.json"}));

    // And once the file is free again the save goes through.
    press_save();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].text, "配置已保存");
    EXPECT_NE(saved().find("\"session_name\": \"晨曦部落 PvE 服 changed\",\r\n"), std::string::npos);
}

// Windows refuses to swap onto a read-only file and Wine does not; the tool
// refuses on both, with the system's access-denied text, and keeps the file.
TEST_F(ServerTab, SaveOntoAReadOnlyFileIsDeniedAndKeepsIt) {
    with_fixture("full.json");
    const std::string before = saved();
    const std::wstring path = w(config_file());
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    open();
    type_at_end(field(0), " changed");
    press_save();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, platform::DialogKind::error);
    EXPECT_EQ(dialogs[0].text, "保存配置失败：" + platform::error_text(ERROR_ACCESS_DENIED));
    EXPECT_EQ(saved(), before);
    EXPECT_NE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_READONLY, 0u) << "the attribute stays";
    // No temporary file left beside it; the failure's log line is in the day log.
    EXPECT_EQ(names_in(utils()), (std::vector<std::string>{"backups", "config.json", "logs"}));
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(ServerTab, SaveOntoAFolderNamedConfigJsonFails) {
    with_utils();
    ASSERT_TRUE(platform::create_directories(config_file()).ok());
    open();
    press_save();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, platform::DialogKind::error);
    EXPECT_EQ(dialogs[0].text.rfind("保存配置失败：", 0), 0u);
    EXPECT_TRUE(platform::is_directory(config_file()));
}

TEST_F(ServerTab, StartCommandComesFromTheFormAsItIsNow) {
    with_fixture("full.json");
    open();
    const std::string exe = app_->paths.server_exe;
    // The file is not consulted once the form is filled.
    ASSERT_TRUE(DeleteFileW(w(config_file()).c_str()));

    const std::string head = "\"" + exe + "\" ScorchedEarth_WP?listen?SessionName=\"晨曦部落 PvE 服\"?Port=7777"
                             "?QueryPort=27015?RCONEnabled=True?RCONPort=27020";
    EXPECT_EQ(server::start_command_line(app_->launch, app_->extras, exe),
              head + "?ServerPassword=\"join me\"?ServerAdminPassword=Ch\"ange\\Me -NoBattlEye -NoTrust -busycors"
                     " -mods=928102,931877");
    EXPECT_EQ(server::start_command_log_line(app_->launch, app_->extras, exe),
              head + "?ServerPassword=\"********\"?ServerAdminPassword=******** -NoBattlEye -NoTrust -busycors"
                     " -mods=928102,931877");
    // That admin password cannot reach the server intact: "启动" refuses it.
    SendMessageW(action(2), BM_CLICK, 0, 0);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].text, "无法启动服务器：管理员密码中不能有双引号 \"");
    EXPECT_EQ(log, std::vector<std::string>{dialogs[0].text});
    EXPECT_FALSE(app_->supervisor.process_handle().has_value());

    // Unsaved edits count; blank mods give no "-mods", an empty password no
    // option; the cluster rows and the extra arguments as typed.
    select_all_and_delete(field(4));
    SetFocus(mods());
    select_all_and_delete(mods());
    type(mods(), " \u3000 ");
    SetFocus(field(0));
    auto& f = app_->server_tab().form();
    type(f.cluster_id.entry->hwnd(), "晨曦");
    type(f.cluster_dir.entry->hwnd(), "D:\\集群 目录");
    type(f.extra_args.entry->hwnd(), "-exclusivejoin");
    EXPECT_EQ(server::start_command_log_line(app_->launch, app_->extras, exe),
              head + "?ServerAdminPassword=******** -NoBattlEye -NoTrust -busycors -clusterid=晨曦"
                     " -ClusterDirOverride=\"D:\\集群 目录\" -exclusivejoin");
    EXPECT_FALSE(platform::path_exists(config_file()));
}

// The cluster rows and the extra arguments: saved with "保存配置" into
// utils\quorvane.json, config.json keeping its eleven lines, and shown again
// by a later run; the folder picker fills its field.
TEST_F(ServerTab, ClusterAndExtraArgumentsAreKeptInTheToolsOwnFile) {
    with_utils();
    open();
    auto& f = app_->server_tab().form();
    type(f.cluster_id.entry->hwnd(), "晨曦");
    type(f.extra_args.entry->hwnd(), "-exclusivejoin -x=\"a b\"");
    std::string asked_start;
    auto old = platform::set_folder_picker([&](const std::string& title, const std::string& start) {
        asked_start = title + "|" + start;
        return std::optional<std::string>("D:\\ark 集群");
    });
    SendMessageW(f.cluster_dir_btn->hwnd(), BM_CLICK, 0, 0);
    EXPECT_EQ(asked_start, "选择集群目录|");
    EXPECT_EQ(window_text(f.cluster_dir.entry->hwnd()), "D:\\ark 集群");
    // Closed without a choice: the field keeps what it had.
    platform::set_folder_picker([&](const std::string& title, const std::string& start) {
        asked_start = title + "|" + start;
        return std::optional<std::string>();
    });
    SendMessageW(f.cluster_dir_btn->hwnd(), BM_CLICK, 0, 0);
    EXPECT_EQ(asked_start, "选择集群目录|D:\\ark 集群");
    EXPECT_EQ(window_text(f.cluster_dir.entry->hwnd()), "D:\\ark 集群");
    platform::set_folder_picker(old);

    press_save();
    EXPECT_EQ(saved(), settings::config_file_text(core::DEFAULT_CONFIG)) << "config.json keeps its eleven lines";
    const auto options = platform::read_file(utils() + "\\quorvane.json");
    ASSERT_TRUE(options.ok());
    EXPECT_EQ(settings::launch_extras_from_file_text(options.value()),
              (core::LaunchExtras{"晨曦", "D:\\ark 集群", "-exclusivejoin -x=\"a b\""}));

    app_.reset();
    open();
    auto& again = app_->server_tab().form();
    EXPECT_EQ(window_text(again.cluster_id.entry->hwnd()), "晨曦");
    EXPECT_EQ(window_text(again.cluster_dir.entry->hwnd()), "D:\\ark 集群");
    EXPECT_EQ(window_text(again.extra_args.entry->hwnd()), "-exclusivejoin -x=\"a b\"");
}

// A config.json the tool could not use: the warning, the backup before
// "保存配置", the question before "启动".
TEST_F(ServerTab, AnUnusableFileIsKeptBeforeItIsReplacedAndStartingAsks) {
    for (const char* name : {"bom.json", "trailing_comma.json"}) {
        SCOPED_TRACE(name);
        tmp = std::make_unique<TempDir>();
        with_fixture(name);
        const auto read = platform::read_file(config_file());
        ASSERT_TRUE(read.ok());
        const std::string original = read.value();
        bool answer = false;
        int asked = 0;
        platform::set_dialog_handler([&](platform::DialogKind kind, const std::string& title, const std::string& text) {
            dialogs.push_back({kind, title, text});
            if (kind == platform::DialogKind::yes_no) ++asked;
            return kind == platform::DialogKind::yes_no ? answer : true;
        });
        open();
        ASSERT_TRUE(app_->server_tab().form().config_warning);
        EXPECT_TRUE(app_->server_tab().form().config_warning->is_visible_on_screen());
        // A row of its own, above the form, clear of the status line.
        const RECT warning = window_rect(app_->server_tab().form().config_warning_row->hwnd());
        EXPECT_LE(warning.bottom, window_rect(combo()).top);
        const RECT status = window_rect(app_->server_tab().form().status_frame->hwnd());
        RECT both;
        EXPECT_FALSE(IntersectRect(&both, &warning, &status));

        // "启动" with the defaults: asked, and No starts nothing.
        dialogs.clear();
        SendMessageW(action(2), BM_CLICK, 0, 0);
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0].title, "确认启动");
        EXPECT_EQ(dialogs[0].text, std::string(server_tab::START_WITH_DEFAULTS_QUESTION));
        EXPECT_FALSE(app_->supervisor.process_handle().has_value());

        // Once the user typed a password, the form no longer shows the defaults.
        type(field(5), "x");
        const int before = asked;
        EXPECT_NE(app_->launch, core::DEFAULT_CONFIG);
        EXPECT_EQ(asked, before);
        SendMessageW(field(5), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));

        press_save();
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0].kind, platform::DialogKind::info);
        EXPECT_EQ(dialogs[0].text.rfind("配置已保存\n原来无法使用的 config.json 已备份到 utils\\backups\\", 0), 0u)
            << dialogs[0].text;
        const auto folders = platform::list_folders(utils() + "\\backups").value_or(std::vector<std::string>{});
        ASSERT_EQ(folders.size(), 1u);
        const auto kept = platform::read_file(utils() + "\\backups\\" + folders[0] + "\\config.json");
        ASSERT_TRUE(kept.ok());
        EXPECT_EQ(kept.value(), original);
        EXPECT_FALSE(app_->server_tab().form().config_warning);
        EXPECT_FALSE(app_->server_tab().config_problem());
        // A usable file now: the next save keeps it too and says the usual.
        press_save();
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0].text, "配置已保存");
        EXPECT_EQ(platform::list_folders(utils() + "\\backups").value_or(std::vector<std::string>{}).size(), 2u);
        app_.reset();
        platform::set_dialog_handler([this](platform::DialogKind kind, const std::string& title, const std::string& text) {
            dialogs.push_back({kind, title, text});
            return true;
        });
    }
}

// Every save keeps the file it replaces; members the form could not show
// are named, and their copy too.
TEST_F(ServerTab, EverySaveKeepsTheFileItReplaces) {
    with_utils();
    const std::string original = "{\"port\": \"27015\", \"mods\": [\"111\",\"222\"]}";
    ASSERT_TRUE(platform::write_file_atomic(config_file(), original).ok());
    open();
    ASSERT_TRUE(app_->server_tab().form().config_warning);
    EXPECT_EQ(app_->server_tab().form().config_warning->text(),
              "config.json 中这些项的值无法使用：mods（数组）；下面显示的是它们的默认值。“保存配置”会先备份原文件。");
    EXPECT_FALSE(app_->server_tab().config_problem());
    press_save();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].text.rfind("配置已保存\n原来的 config.json（含无法使用的值）已备份到 utils\\backups\\", 0), 0u)
        << dialogs[0].text;
    const auto folders = platform::list_folders(utils() + "\\backups").value_or(std::vector<std::string>{});
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(platform::read_file(utils() + "\\backups\\" + folders[0] + "\\config.json").value_or(""), original);
    EXPECT_NE(std::find(log.begin(), log.end(), "已备份到 utils\\backups\\" + folders[0]), log.end());
    EXPECT_FALSE(app_->server_tab().form().config_warning);
    EXPECT_NE(saved().find("\"port\": \"27015\""), std::string::npos);

    // No file yet: nothing to keep, and the save still happens.
    app_.reset();
    tmp = std::make_unique<TempDir>();
    with_utils();
    open();
    press_save();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].text, "配置已保存");
    EXPECT_FALSE(platform::path_exists(utils() + "\\backups"));
}

}  // namespace
