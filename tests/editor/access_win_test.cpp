// What a screen reader and a keyboard user meet on every tab: a name for each
// tab stop, the tabs switched from anywhere, the access keys of the buttons,
// the reset question's default and the notices reachable.
#include <algorithm>
#include <functional>
#include <set>
#include <sstream>

#include "editor_fixture_win.h"
#include "server_tab/server_tab.h"

namespace editor_test {
namespace {

std::wstring class_of(HWND h) {
    wchar_t cls[64] = {};
    GetClassNameW(h, cls, 64);
    return cls;
}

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
            PostMessageW(to, WM_SYSKEYDOWN, vk, 0x20000001);
            PostMessageW(to, WM_SYSCHAR, static_cast<WPARAM>(std::tolower(static_cast<int>(vk))), 0x20000001);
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
                HWND before = GetWindow(f, GW_HWNDPREV);
                while (before && class_of(before) == WC_BUTTONW) before = GetWindow(before, GW_HWNDPREV);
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
        if (index == 1) expand_all(editor::game_tab());
        if (index == 2) expand_all(editor::usersettings_tab());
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

}  // namespace
}  // namespace editor_test
