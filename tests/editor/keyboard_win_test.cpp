// The editor tabs without a mouse: headers as tab stops, the view following
// the focus, the wheel kept from the inputs of a list, Ctrl+S.
#include <algorithm>
#include <cctype>
#include <functional>
#include <variant>

#include "editor_fixture_win.h"

namespace editor_test {
namespace {

class Keyboard : public EditorWindow {
protected:
    // See quorvane_test::activate.
    void activate() {
        const HWND root = shell().root.hwnd();
        quorvane_test::activate(root);
        EXPECT_EQ(GetActiveWindow(), root);
    }
    // The focused window of the main window, brought back as above.
    HWND focus() {
        activate();
        return GetFocus();
    }
    // A key pressed and released on the focused window (on the main window
    // while nothing has the focus), with Ctrl held or not.
    void key(WPARAM vk, bool ctrl = false, bool shift = false) {
        activate();
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[VK_CONTROL] = ctrl ? 0x80 : 0;
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        SetKeyboardState(keys);
        HWND to = GetFocus() ? GetFocus() : shell().root.hwnd();
        PostMessageW(to, WM_KEYDOWN, vk, 1);
        PostMessageW(to, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
        pump();
        keys[VK_CONTROL] = 0;
        keys[VK_SHIFT] = 0;
        SetKeyboardState(keys);
    }
    void type_text(const std::wstring& text) {
        activate();
        for (wchar_t c : text) PostMessageW(GetFocus(), WM_CHAR, c, 1);
        pump();
    }
    // Tab (or Shift+Tab) until the focus is where the predicate says; false
    // after a bounded number of presses.
    bool tab_until(const std::function<bool(HWND)>& there, bool back = false, int limit = 400) {
        for (int i = 0; i < limit; ++i) {
            if (there(focus())) return true;
            key(VK_TAB, false, back);
        }
        return there(focus());
    }
    static bool in(const platform::Widget& w, HWND h) { return h && (h == w.hwnd() || IsChild(w.hwnd(), h)); }

    // The title of the first section holding an on/off row and a numeric
    // row whose keys stand in no other section (of two rows of one key, the
    // later one decides what is saved).
    static std::string mixed_section_title(const ini::Catalogue& c) {
        auto once = [&](std::string_view key) {
            int n = 0;
            for (const auto& section : c)
                for (const auto& o : section.options) n += o.key == key;
            return n == 1;
        };
        for (const auto& section : c) {
            bool on_off = false, numeric = false;
            for (const auto& o : section.options) {
                if (!once(o.key)) continue;
                const bool b = std::holds_alternative<bool>(o.default_val);
                on_off = on_off || b;
                numeric = numeric || !b;
            }
            if (on_off && numeric) return std::string(section.title);
        }
        return {};
    }
    static editor::CollapsibleFrame& mixed_section(editor::SettingsTab& tab) {
        return section(tab, mixed_section_title(tab.catalogue));
    }
    static int rows_of_key(const editor::SettingsTab& tab, const std::string& key) {
        return static_cast<int>(std::count_if(tab.config_rows.begin(), tab.config_rows.end(),
                                              [&](const auto& r) { return r->key == key; }));
    }
    // The row (with windows) whose input has the focus, of a key only one row has.
    editor::GameConfigRow* focused_row(editor::SettingsTab& tab, bool on_off) {
        HWND f = focus();
        for (auto& r : tab.config_rows) {
            editor::RowWindows* w = editor::row_windows(*r);
            if (!w || r->is_bool != on_off || rows_of_key(tab, r->key) != 1) continue;
            if (on_off ? (f == w->true_button->hwnd() || f == w->false_button->hwnd()) : f == w->entry->hwnd())
                return r.get();
        }
        return nullptr;
    }
    static std::string lower(std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return s;
    }
    // On the tab (selected from the strip with the arrow key), opens the
    // mixed section with Space, types 7 into a numeric row, switches an
    // on/off row with Space and saves with Ctrl+S. Returns the keys and values.
    std::vector<std::pair<std::string, std::string>> walk(editor::SettingsTab& tab) {
        const HWND strip = shell().notebook.tabs_hwnd();
        EXPECT_TRUE(tab_until([&](HWND h) { return h == strip; }, true)) << "back to the tab strip";
        key(VK_RIGHT);
        EXPECT_EQ(shell().notebook.selected(), tab.index);
        EXPECT_TRUE(laid_out(tab));
        pump();
        editor::CollapsibleFrame& s = mixed_section(tab);
        EXPECT_TRUE(tab_until([&](HWND h) { return h == s.header_frame.hwnd(); })) << s.title;
        key(VK_SPACE);
        EXPECT_TRUE(s.expanded());
        pump();

        std::vector<std::pair<std::string, std::string>> changed;
        EXPECT_TRUE(tab_until([&](HWND) { return focused_row(tab, false) != nullptr; }));
        if (editor::GameConfigRow* r = focused_row(tab, false)) {
            type_text(L"7");  // tabbing in selected the whole text
            EXPECT_EQ(r->get_value(), "7");
            changed.emplace_back(r->key, "7");
        }
        EXPECT_TRUE(tab_until([&](HWND) { return focused_row(tab, true) != nullptr; }));
        if (editor::GameConfigRow* r = focused_row(tab, true)) {
            editor::RowWindows& w = *editor::row_windows(*r);
            // Tab landed on the pressed one; an arrow moves onto the other.
            if (focus() == (w.true_button->pressed() ? w.true_button : w.false_button)->hwnd()) key(VK_RIGHT);
            const bool to_true = focus() == w.true_button->hwnd();
            key(VK_SPACE);
            EXPECT_EQ(r->get_value(), to_true ? "true" : "false");
            changed.emplace_back(r->key, r->get_value());
        }
        dialogs.clear();
        key('S', true);
        EXPECT_EQ(dialogs.size(), 1u);
        if (!dialogs.empty()) {
            EXPECT_EQ(dialogs[0].title, "提示") << dialogs[0].text;
        }
        return changed;
    }
};

TEST_F(Keyboard, AWalkWithKeysOnlyEditsBothTabsAndCtrlSSavesEach) {
    // The working copies hold every key of the section that the walk opens.
    auto put_keys = [&](const std::string& path, const char* header, const ini::Catalogue& c) {
        std::string text = std::string(header) + "\r\n";
        const std::string title = mixed_section_title(c);
        for (const auto& section : c)
            if (section.title == title)
                for (const auto& o : section.options) text += std::string(o.key) + "=1\r\n";
        put(path, text);
    };
    put_keys(paths.GAME_INI_PATH, "[/script/shootergame.shootergamemode]", ini::GAME_CONFIG_OPTIONS);
    put_keys(paths.GAME_USER_SETTINGS_PATH, "[ServerSettings]", ini::GAME_USER_SETTINGS_OPTIONS);
    open();

    // From start-up on, only keys.
    dialogs.clear();
    key('S', true);
    ASSERT_EQ(dialogs.size(), 1u) << "Ctrl+S on the server tab saves the form";
    EXPECT_EQ(dialogs[0].text, "配置已保存");
    EXPECT_NE(read(paths.CONFIG_FILE), "<unreadable>");

    for (auto* tab : {&app_->editors().game_tab(), &app_->editors().usersettings_tab()}) {
        SCOPED_TRACE(tab->index);
        const auto changed = walk(*tab);
        ASSERT_EQ(changed.size(), 2u);
        const bool is_game = tab == &app_->editors().game_tab();
        for (const std::string& path : {is_game ? paths.GAME_INI_PATH : paths.GAME_USER_SETTINGS_PATH,
                                        is_game ? paths.GAME_INI_SERVER_PATH : paths.GAME_USER_SETTINGS_SERVER_PATH}) {
            const std::string file = lower(read(path));
            for (const auto& [k, v] : changed)
                EXPECT_NE(file.find(lower(k + "=" + v)), std::string::npos) << path << ": " << k << "=" << v;
        }
    }
}

TEST_F(Keyboard, HeadersAreTabStopsInOrderThatSpaceAndEnterToggle) {
    open();
    select(1);
    auto& tab = app_->editors().game_tab();
    ASSERT_GE(tab.sections.size(), 2u);
    auto& first = *tab.sections[0];
    auto& second = *tab.sections[1];
    const HWND h0 = first.header_frame.hwnd(), h1 = second.header_frame.hwnd();
    EXPECT_TRUE(GetWindowLongW(h0, GWL_STYLE) & WS_TABSTOP);

    // The focus rectangle shows on the focused header only.
    auto marked = [](HWND h) {
        RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        HDC dc = GetDC(h);
        RECT rc;
        GetClientRect(h, &rc);
        int odd = 0;
        const COLORREF bg = GetPixel(dc, rc.right - 1, 0);
        for (int x = 1; x < rc.right - 1; ++x) odd += GetPixel(dc, x, 1) != bg;
        ReleaseDC(h, dc);
        return odd > 0;
    };
    ASSERT_TRUE(tab_until([&](HWND f) { return f == h0; }));
    EXPECT_TRUE(marked(h0));
    EXPECT_FALSE(marked(h1));
    // Collapsed: Tab goes on to the next header.
    key(VK_TAB);
    EXPECT_EQ(focus(), h1);
    key(VK_TAB, false, true);
    EXPECT_EQ(focus(), h0);
    // Enter opens it; Tab then goes into its rows, Shift+Tab back to it.
    key(VK_RETURN);
    EXPECT_TRUE(first.expanded());
    EXPECT_EQ(first.indicator_label.text(), "▼");
    pump();
    key(VK_TAB);
    EXPECT_TRUE(in_rows_of(tab, first, focus()));
    key(VK_TAB, false, true);
    EXPECT_EQ(focus(), h0);
    // The last row leads on to the next header.
    key(VK_TAB);
    ASSERT_TRUE(tab_until([&](HWND f) { return !in_rows_of(tab, first, f); }, false, 200));
    EXPECT_EQ(focus(), h1);
    // Space closes it again.
    key(VK_TAB, false, true);
    ASSERT_TRUE(tab_until([&](HWND f) { return f == h0; }, true));
    key(VK_SPACE);
    EXPECT_FALSE(first.expanded());
    EXPECT_EQ(first.indicator_label.text(), "▶");
}

TEST_F(Keyboard, FocusOnARowOutOfViewScrollsItIntoView) {
    open();
    select(1);
    auto& tab = app_->editors().game_tab();
    // Rows enough for two views, and the last section, with the last row.
    expand_until_taller(tab, 2);
    expand(*tab.sections.back());
    tab.view->scroll_to(0);
    pump();
    const HWND view = tab.view->hwnd();
    auto in_view = [&](HWND h) {
        RECT c, r;
        GetWindowRect(view, &c);
        GetWindowRect(h, &r);
        return r.top >= c.top && r.bottom <= c.bottom;
    };
    // Far below the view, then back at the top.
    editor::RowWindows& last = windows(*tab.config_rows.back());
    const HWND below = last.entry ? last.entry->hwnd() : last.true_button->hwnd();
    ASSERT_FALSE(in_view(below));
    SetFocus(below);
    pump();
    EXPECT_TRUE(in_view(below)) << tab.view->view_top();
    EXPECT_GT(tab.view->view_top(), 0);
    const HWND top_header = tab.sections[0]->header_frame.hwnd();
    ASSERT_FALSE(in_view(top_header));
    SetFocus(top_header);
    pump();
    EXPECT_TRUE(in_view(top_header));
    EXPECT_GE(tab.sections[0]->header_frame.geometry().y, 0) << "no further than needed";
}

// Counts the wheel turns that reach a window.
WNDPROC g_slider_proc = nullptr;
int g_slider_wheels = 0;
LRESULT CALLBACK counting_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_MOUSEWHEEL) ++g_slider_wheels;
    return CallWindowProcW(g_slider_proc, h, msg, wp, lp);
}

TEST_F(Keyboard, TheWheelOverASliderInAListScrollsTheListNotTheSlider) {
    open();
    select(1);
    auto& tab = app_->editors().game_tab();
    expand(section(tab, "经验倍率"));
    expand_until_taller(tab, 2);  // something to scroll
    tab.view->scroll_to(0);
    pump();
    editor::GameConfigRow& r = row(tab, "KillXPMultiplier");
    editor::RowWindows& w = windows(r);
    const HWND slider = w.scale->hwnd();
    g_slider_wheels = 0;
    g_slider_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(slider, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&counting_proc)));
    SetFocus(slider);
    pump();
    const double before = w.scale->position();
    const std::string value = r.get_value();
    const int top = tab.view->view_top();
    wheel(slider, -120);
    EXPECT_EQ(g_slider_wheels, 0) << "the slider never got the wheel";
    EXPECT_EQ(w.scale->position(), before);
    EXPECT_EQ(r.get_value(), value);
    EXPECT_GT(tab.view->view_top(), top) << "the list scrolled";
    SetWindowLongPtrW(slider, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_slider_proc));
}

}  // namespace
}  // namespace editor_test
