// What a screen reader and a keyboard user meet on every tab: a name for each
// tab stop, the tabs switched from anywhere, the access keys of the buttons,
// the reset question's default and the notices reachable.
#include <algorithm>
#include <functional>
#include <set>
#include <sstream>
#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

#include "editor_fixture_win.h"
#include "server_tab/hosting_row.h"
#include "server_tab/server_tab.h"

namespace editor_test {
namespace {

// The caption without its access-key marker.
std::string without_ampersand(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '&'), s.end());
    return s;
}

class Access : public EditorWindow {
protected:
    void activate() { quorvane_test::activate(shell().root.hwnd()); }
    // A key pressed and released on the focused window, with Ctrl, Shift or
    // Alt held as asked; Alt keys go as the system sends them.
    void key(WPARAM vk, bool ctrl = false, bool shift = false, bool alt = false) {
        activate();
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[VK_CONTROL] = ctrl ? 0x80 : 0;
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        keys[VK_MENU] = alt ? 0x80 : 0;
        SetKeyboardState(keys);
        HWND to = GetFocus() ? GetFocus() : shell().root.hwnd();
        if (alt) {
            // The character message comes from TranslateMessage, as for a real key.
            PostMessageW(to, WM_SYSKEYDOWN, vk, 0x20000001);
            PostMessageW(to, WM_SYSKEYUP, vk, static_cast<LPARAM>(0xE0000001u));
        } else {
            PostMessageW(to, WM_KEYDOWN, vk, 1);
            PostMessageW(to, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
        }
        pump();
        keys[VK_CONTROL] = keys[VK_SHIFT] = keys[VK_MENU] = 0;
        SetKeyboardState(keys);
    }

    // What a screen reader names the control by: an input by the STATIC just
    // before it, anything else by its own text (a tab strip by its tabs).
    static std::string name_of(HWND h) {
        // The edit part of a drop-down list: the list is the named control.
        if (HWND p = GetParent(h); p && class_of(h) == L"Edit" && class_of(p) == L"ComboBox") h = p;
        const std::wstring cls = class_of(h);
        const bool input = cls == L"Edit" || cls == L"ComboBox" || cls == TRACKBAR_CLASSW ||
                           (cls == L"QuorvaneWindow" && (GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_CLIENTEDGE));
        if (cls == WC_TABCONTROLW) {
            wchar_t buf[128] = {};
            TCITEMW item{};
            item.mask = TCIF_TEXT;
            item.pszText = buf;
            item.cchTextMax = 127;
            SendMessageW(h, TCM_GETITEMW, static_cast<WPARAM>(SendMessageW(h, TCM_GETCURSEL, 0, 0)),
                         reinterpret_cast<LPARAM>(&item));
            return quorvane_test::u(buf);
        }
        if (!input) return without_ampersand(window_text(h));
        HWND before = GetWindow(h, GW_HWNDPREV);
        if (before && class_of(before) == L"Static") return window_text(before);
        return {};
    }

    struct Walk {
        int stops = 0;
        std::vector<std::string> unnamed;  // class and place of each
        int true_false_only = 0;           // named only "True - 启用" / "False - 禁用"
    };
    // Tab from the tab strip round to it again, through real key messages.
    Walk walk_tab() {
        Walk w;
        const HWND strip = shell().notebook.tabs_hwnd();
        SetFocus(strip);
        pump();
        std::set<HWND> seen;
        for (int i = 0; i < 2000; ++i) {
            HWND f = GetFocus();
            if (!f || !seen.insert(f).second) break;
            ++w.stops;
            const std::string name = name_of(f);
            if (name.empty()) {
                std::ostringstream where;
                where << quorvane_test::u(class_of(f)) << " after \""
                      << window_text(GetWindow(f, GW_HWNDPREV)) << "\"";
                w.unnamed.push_back(where.str());
            } else if (name == "True - 启用" || name == "False - 禁用") {
                // A pair is named by the label before its first button; a
                // pair with two tab stops has a second one with only its own
                // "True"/"False".
                HWND before = GetWindow(f, GW_HWNDPREV);
                const bool partner = before && class_of(before) == L"Button";
                if (partner && (GetWindowLongW(before, GWL_STYLE) & WS_TABSTOP)) ++w.true_false_only;
                if (partner) before = GetWindow(before, GW_HWNDPREV);
                if (!before || class_of(before) != L"Static" || window_text(before).empty()) ++w.true_false_only;
            }
            activate();
            PostMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 1);
            pump();
        }
        return w;
    }
    void expand_all(editor::SettingsTab& tab) {
        for (auto& s : tab.sections)
            if (!s->expanded()) s->toggle();
        pump();
    }
};

TEST_F(Access, EveryTabStopOfEveryTabHasANameWithAllSectionsOpen) {
    open();
    const char* names[] = {"服务器配置", "游戏配置", "用户设置"};
    int all_stops = 0, all_unnamed = 0, all_true_false = 0;
    std::ostringstream report;
    for (int index = 0; index < 3; ++index) {
        select(index);
        if (index == 1) expand_all(app_->editors().game_tab());
        if (index == 2) expand_all(app_->editors().usersettings_tab());
        const Walk w = walk_tab();
        all_stops += w.stops;
        all_unnamed += static_cast<int>(w.unnamed.size());
        all_true_false += w.true_false_only;
        report << names[index] << ": " << w.stops << " tab stops, " << w.unnamed.size() << " unnamed, "
               << w.true_false_only << " named only True/False; ";
        for (std::size_t i = 0; i < w.unnamed.size() && i < 5; ++i) report << "[" << w.unnamed[i] << "] ";
        EXPECT_GT(w.stops, 10) << names[index];
    }
    std::cout << "tab-stop names: " << report.str() << "\n";
    EXPECT_EQ(all_unnamed, 0) << report.str();
    EXPECT_EQ(all_true_false, 0) << report.str();
    RecordProperty("tab_stops", all_stops);
}


TEST_F(Access, HeadersSayTheirSectionAndWhetherItIsOpen) {
    open();
    select(1);
    editor::CollapsibleFrame& s = section(app_->editors().game_tab(), "经验倍率");
    EXPECT_EQ(window_text(s.header_frame.hwnd()), "经验倍率（已折叠）");
    SetFocus(s.header_frame.hwnd());
    key(VK_SPACE);
    EXPECT_TRUE(s.expanded());
    EXPECT_EQ(window_text(s.header_frame.hwnd()), "经验倍率（已展开）");
    key(VK_SPACE);
    EXPECT_EQ(window_text(s.header_frame.hwnd()), "经验倍率（已折叠）");
}

TEST_F(Access, AnOnOffRowIsOneTabStopThatArrowsMoveInAndSpaceChooses) {
    open();
    select(1);
    editor::SettingsTab& tab = app_->editors().game_tab();
    expand_all(tab);
    editor::GameConfigRow* on_off = nullptr;
    editor::GameConfigRow* numeric = nullptr;
    for (auto& r : tab.config_rows) {
        if (r->is_bool && !on_off) on_off = r.get();
        if (!r->is_bool && !numeric) numeric = r.get();
    }
    ASSERT_TRUE(on_off && numeric);
    editor::RowWindows& w = windows(*on_off);
    const HWND t = w.true_button->hwnd(), f = w.false_button->hwnd();
    const auto tab_stop = [](HWND h) { return (GetWindowLongW(h, GWL_STYLE) & WS_TABSTOP) != 0; };
    // Named by the row's label, the STATIC just before the first button.
    const HWND before = GetWindow(t, GW_HWNDPREV);
    EXPECT_EQ(class_of(before), L"Static");
    EXPECT_EQ(window_text(before), on_off->label);
    EXPECT_EQ(GetWindow(t, GW_HWNDNEXT), f);

    const bool was_true = w.true_button->pressed();
    const HWND pressed = was_true ? t : f, other = was_true ? f : t;
    EXPECT_TRUE(tab_stop(pressed)) << "Tab lands on the pressed one";
    EXPECT_FALSE(tab_stop(other));
    const std::string value = on_off->get_value();
    SetFocus(pressed);
    pump();
    for (WPARAM arrow : {VK_RIGHT, VK_LEFT, VK_DOWN, VK_UP}) {
        const HWND from = GetFocus();
        key(arrow);
        EXPECT_EQ(GetFocus(), from == t ? f : t) << "arrow " << arrow;
        EXPECT_EQ(on_off->get_value(), value) << "an arrow only moves";
    }
    key(VK_RIGHT);
    ASSERT_EQ(GetFocus(), other);
    key(VK_SPACE);
    EXPECT_EQ(on_off->get_value(), was_true ? "false" : "true") << "Space chooses";
    EXPECT_TRUE(tab_stop(other));
    EXPECT_FALSE(tab_stop(pressed));
    // Tab leaves the pair at once.
    key(VK_TAB);
    EXPECT_NE(GetFocus(), t);
    EXPECT_NE(GetFocus(), f);

    // The slider beside an entry is for the mouse; the entry is the tab stop.
    editor::RowWindows& n = windows(*numeric);
    EXPECT_FALSE(tab_stop(n.scale->hwnd()));
    EXPECT_TRUE(tab_stop(n.entry->hwnd()));
}

TEST_F(Access, CtrlTabAndCtrlPageKeysSwitchTabsFromAnywhere) {
    open();
    platform::Notebook& nb = shell().notebook;
    struct Case {
        const char* what;
        WPARAM vk;
        bool shift;
        int to;
    };
    SetFocus(app_->server_tab().form().fields[0].entry->hwnd());
    pump();
    for (const Case& c : {Case{"Ctrl+Tab from a field", VK_TAB, false, 1},
                          Case{"Ctrl+PgDn", VK_NEXT, false, 2},
                          Case{"Ctrl+Tab to the console", VK_TAB, false, 3},
                          Case{"Ctrl+Tab past the last", VK_TAB, false, 0},
                          Case{"Ctrl+Shift+Tab before the first", VK_TAB, true, 3},
                          Case{"Ctrl+PgUp", VK_PRIOR, false, 2},
                          Case{"Ctrl+PgUp again", VK_PRIOR, false, 1}}) {
        key(c.vk, true, c.shift);
        EXPECT_EQ(nb.selected(), c.to) << c.what;
    }
    // From the log below the tabs too.
    SetFocus(shell().log_box.hwnd());
    pump();
    key(VK_NEXT, true);
    EXPECT_EQ(nb.selected(), 2);
    EXPECT_TRUE(app_->editors().usersettings_tab().view && app_->editors().usersettings_tab().page.layout() != nullptr)
        << "the tab is laid out as after a click";
}

TEST_F(Access, AccessKeysAreUniqueOnEachTabAndAltPressesThem) {
    open();
    for (int index = 0; index < 4; ++index) {
        select(index);
        std::set<wchar_t> keys;
        int with_key = 0;
        EnumChildWindows(
            shell().root.hwnd(),
            [](HWND h, LPARAM lp) -> BOOL {
                if (class_of(h) != L"Button" || !IsWindowVisible(h)) return TRUE;
                const std::wstring text = quorvane_test::w(quorvane_test::window_text(h));
                const auto at = text.find(L'&');
                if (at == std::wstring::npos || at + 1 >= text.size()) return TRUE;
                auto* seen = reinterpret_cast<std::pair<std::set<wchar_t>*, int*>*>(lp);
                ++*seen->second;
                EXPECT_TRUE(seen->first->insert(static_cast<wchar_t>(towupper(text[at + 1]))).second)
                    << "a second button with the key of " << quorvane_test::u(text);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(new std::pair<std::set<wchar_t>*, int*>(&keys, &with_key)));
        EXPECT_GE(with_key, 5) << "tab " << index;
    }

    // Alt+C is "保存配置(&C)" on the server tab; Alt+S saves the game tab there.
    select(0);
    SetFocus(app_->server_tab().form().fields[0].entry->hwnd());
    key('C', false, false, true);
    EXPECT_TRUE(platform::path_exists(paths.CONFIG_FILE)) << "saved by Alt+C";
    select(1);
    dialogs.clear();
    key('S', false, false, true);
    ASSERT_EQ(dialogs.size(), 1u) << "saved by Alt+S, once";
    EXPECT_EQ(dialogs[0].text, "游戏配置保存失败！") << "no working copy to save into";
    // Alt+C here is no key of this tab: nothing, and never the hidden tab's button.
    dialogs.clear();
    put(paths.CONFIG_FILE, "{}");
    key('C', false, false, true);
    EXPECT_EQ(read(paths.CONFIG_FILE), "{}") << "the server tab's 保存配置 stayed unpressed";
    EXPECT_TRUE(dialogs.empty());
    // A letter without Alt on a button presses nothing.
    SetFocus(app_->editors().game_tab().open_button->hwnd());
    pump();
    activate();
    PostMessageW(GetFocus(), WM_CHAR, L's', 1);
    pump();
    EXPECT_TRUE(dialogs.empty()) << "no save by a bare S";
    // Alt+D asks before it resets.
    answer = false;
    dialogs.clear();
    key('D', false, false, true);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, std::string(editor::RESET_TITLE));
}

// The real message box, answered with Enter from another thread as the
// keyboard would: its default button decides.
TEST_F(Access, TheResetQuestionHasNoAsItsDefault) {
    open();
    select(1);
    editor::SettingsTab& tab = app_->editors().game_tab();
    editor::GameConfigRow* numeric = nullptr;
    for (auto& r : tab.config_rows)
        if (!r->is_bool) {
            numeric = r.get();
            break;
        }
    ASSERT_NE(numeric, nullptr);
    numeric->set_var("4242");
    platform::set_dialog_handler({});
    const DWORD ui = GetCurrentThreadId();
    std::atomic<bool> closed{false};
    std::atomic<bool> gave_up{false};
    LRESULT default_id = 0;
    std::string title;
    // Found among the thread's windows and answered with Enter sent to the box
    // itself, whichever window has the focus; Enter is sent again until the
    // box has gone, and after a minute the box is closed with 否 so that a
    // failure cannot hang the run.
    std::thread answerer([&] {
        const auto give_up_at = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!closed) {
            HWND box = quorvane_test::shown_dialog(ui);
            if (box) {
                if (title.empty()) {
                    title = quorvane_test::window_text(box);
                    // The default button is the one drawn as the default.
                    for (HWND b = GetWindow(box, GW_CHILD); b; b = GetWindow(b, GW_HWNDNEXT))
                        if ((GetWindowLongW(b, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) default_id = GetDlgCtrlID(b);
                }
                if (std::chrono::steady_clock::now() >= give_up_at) {
                    gave_up = true;
                    PostMessageW(box, WM_COMMAND, IDNO, 0);
                } else {
                    PostMessageW(box, WM_KEYDOWN, VK_RETURN, 1);
                    PostMessageW(box, WM_KEYUP, VK_RETURN, static_cast<LPARAM>(0xC0000001u));
                }
            }
            Sleep(200);
        }
    });
    app_->editors().reset_game_config();
    closed = true;
    answerer.join();
    EXPECT_FALSE(gave_up) << "Enter did not close the box";
    EXPECT_EQ(title, std::string(editor::RESET_TITLE));
    EXPECT_EQ(default_id, IDNO);
    EXPECT_EQ(numeric->get_value(), "4242") << "Enter reset nothing";
}

TEST_F(Access, TheNoticeAboveTheSectionsComesIntoViewWithTheFirstHeader) {
    // A server copy that differs from the working copy: the notice shows.
    put(paths.GAME_INI_PATH, "[/script/shootergame.shootergamemode]\nKillXPMultiplier=2\n");
    put(paths.GAME_INI_SERVER_PATH, "[/script/shootergame.shootergamemode]\nKillXPMultiplier=3\n");
    open();
    select(1);
    editor::SettingsTab& tab = app_->editors().game_tab();
    ASSERT_FALSE(tab.notice_text.empty());
    expand_all(tab);
    const HWND first = tab.sections.front()->header_frame.hwnd();
    const HWND second = tab.sections[1]->header_frame.hwnd();
    SetFocus(second);
    pump();
    tab.view->scroll_to(tab.view->content_height());
    pump();
    ASSERT_GT(tab.view->view_top(), 0);
    // Shift+Tab back from the second header, through the rows, to the first.
    for (int i = 0; i < 400 && GetFocus() != first; ++i) key(VK_TAB, false, true);
    ASSERT_EQ(GetFocus(), first);
    EXPECT_EQ(tab.view->view_top(), 0) << "the notice at the top is in view";
    EXPECT_TRUE(tab.notice->is_visible_on_screen());
}

TEST_F(Access, UnderHighContrastNoticesKeepAMarkerAndTheModsHintIsGreyText) {
    put(paths.CONFIG_FILE, "{ \"map\": ");
    put(paths.GAME_INI_PATH, "[/script/shootergame.shootergamemode]\nKillXPMultiplier=2\n");
    put(paths.GAME_INI_SERVER_PATH, "[/script/shootergame.shootergamemode]\nKillXPMultiplier=3\n");
    open();
    select(1);
    auto& f = app_->server_tab().form();
    ASSERT_TRUE(f.config_warning);
    const std::string warning = window_text(f.config_warning->hwnd());
    const std::string notice = window_text(app_->editors().game_tab().notice->hwnd());
    EXPECT_NE(warning.rfind("⚠ ", 0), 0u) << "no marker while colour shows it";
    {
        HighContrastScheme scheme;
        SendMessageW(shell().root.hwnd(), WM_SYSCOLORCHANGE, 0, 0);
        pump();
        EXPECT_EQ(window_text(f.config_warning->hwnd()), "⚠ " + warning);
        EXPECT_EQ(window_text(app_->editors().game_tab().notice->hwnd()), "⚠ " + notice);
        EXPECT_EQ(f.config_warning->text(), warning) << "the text itself is unchanged";
        const platform::Color grey = f.mods_entry->text_color();
        const COLORREF system_grey = GetSysColor(COLOR_GRAYTEXT);
        EXPECT_EQ(RGB(grey.r, grey.g, grey.b), system_grey) << "the hint, not a value";
        EXPECT_EQ(window_text(f.mods_entry->hwnd()), window_text(f.mods_entry->hwnd()));
    }
    SendMessageW(shell().root.hwnd(), WM_SYSCOLORCHANGE, 0, 0);
    pump();
    EXPECT_EQ(window_text(f.config_warning->hwnd()), warning);
}

TEST_F(Access, TheLogIsNamedAndAnswersWithItsWholeText) {
    open();
    app_->log("第一行");
    app_->log("second line");
    const HWND log = shell().log_box.hwnd();
    const HWND before = GetWindow(log, GW_HWNDPREV);
    EXPECT_EQ(class_of(before), L"Static");
    EXPECT_EQ(window_text(before), "活动日志");
    const std::wstring expected = L"第一行\r\nsecond line\r\n";
    EXPECT_EQ(SendMessageW(log, WM_GETTEXTLENGTH, 0, 0), static_cast<LRESULT>(expected.size()));
    wchar_t buf[64] = {};
    EXPECT_EQ(SendMessageW(log, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(buf)), static_cast<LRESULT>(expected.size()));
    EXPECT_EQ(std::wstring(buf), expected);
    // A buffer too small gets what fits, ended.
    wchar_t small[4] = {L'x', L'x', L'x', L'x'};
    EXPECT_EQ(SendMessageW(log, WM_GETTEXT, 4, reinterpret_cast<LPARAM>(small)), 3);
    EXPECT_EQ(std::wstring(small), L"第一行");
}

// On a window too short for the form, Tab still reaches the hosting row and
// the page scrolls to it, as the editor lists do; back up, to the map.
TEST_F(Access, TheServerTabScrollsToWhatTheKeyboardReaches) {
    open();
    app::Shell& s = shell();
    RECT want{0, 0, s.root.scale(700), s.root.scale(420)};
    AdjustWindowRectEx(&want, static_cast<DWORD>(GetWindowLongW(s.root.hwnd(), GWL_STYLE)), FALSE, 0);
    SetWindowPos(s.root.hwnd(), nullptr, 0, 0, want.right - want.left, want.bottom - want.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    pump();
    platform::ScrollView& view = s.server_view;
    ASSERT_GT(view.content_height(), view.geometry().h) << "the form is taller than its view";
    const auto in_view = [&](HWND h) {
        const RECT r = quorvane_test::window_rect(h, view.hwnd());
        RECT client;
        GetClientRect(view.hwnd(), &client);
        return r.top >= 0 && r.bottom <= client.bottom;
    };
    const HWND backup = app_->hosting_row().backup_btn->hwnd();
    ASSERT_FALSE(in_view(backup)) << "below the view at first";
    SetFocus(app_->server_tab().form().mods_entry->hwnd());
    pump();
    for (int i = 0; i < 30 && GetFocus() != backup; ++i) key(VK_TAB);
    ASSERT_EQ(GetFocus(), backup);
    EXPECT_GT(view.view_top(), 0);
    EXPECT_TRUE(in_view(backup)) << "the view followed the focus";
    HWND map = app_->server_tab().form().map_combobox->hwnd();
    for (int i = 0; i < 40 && !(GetFocus() == map || IsChild(map, GetFocus())); ++i) key(VK_TAB, false, true);
    EXPECT_EQ(view.view_top(), 0);
}
}  // namespace
}  // namespace editor_test
