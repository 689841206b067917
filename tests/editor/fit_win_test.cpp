// The main window at every scaling on every screen size hosts use: each tab
// with every section open, the status line with a schedule, a long value and
// the config.json warning showing. Every shown control lies in its parent's
// client area (a list's content: within its width; its height scrolls), no
// two shown controls of one parent overlap, and no label or button text is
// wider than its control. Each DPI comes as a move to a monitor of that DPI
// would bring it (WM_DPICHANGED with the window as large as it opens there,
// held to the screen).
//
// With QUORVANE_SCREENS_DIR set, each combination is also saved there as
// <dpi>dpi-<w>x<h>-<tab>.bmp (scripts/fit-screens.sh makes the PNGs of
// docs/screens from them).
#include <algorithm>
#include <sstream>

#include "editor_fixture_win.h"
#include "../helpers/screenshot.h"
#include "server/status_line.h"
#include "server_tab/server_tab.h"

namespace editor_test {
namespace {

RECT in_client_of(HWND h, HWND parent) {
    RECT r;
    GetWindowRect(h, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

bool overlap(const RECT& a, const RECT& b) {
    RECT i;
    return IntersectRect(&i, &a, &b) != 0;
}

std::string describe(HWND h) {
    std::ostringstream s;
    s << quorvane_test::u(class_of(h)) << " \"" << quorvane_test::window_text(h) << "\"";
    return s.str();
}

// A list's scrolled content: as wide as the view, as tall as it needs.
bool scrolled_content(HWND h) {
    HWND parent = GetParent(h);
    return parent && class_of(parent) == L"QuorvaneWindow" && (GetWindowLongW(parent, GWL_STYLE) & WS_VSCROLL) &&
           !(GetWindowLongW(parent, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
}

struct Screen {
    int w, h;
};

// How wide and tall the text of a label or button is in its font, against
// the room the control gives it.
struct TextFit {
    bool fits = true;
    std::string why;
};
TextFit text_fit(HWND h, int dpi) {
    const std::wstring cls = class_of(h);
    const LONG style = GetWindowLongW(h, GWL_STYLE);
    const bool is_static = cls == L"Static";
    const bool is_button = cls == L"Button";
    if (!is_static && !is_button) return {};
    const LONG kind = style & BS_TYPEMASK;
    if (is_button && (kind == BS_OWNERDRAW || kind == BS_GROUPBOX)) return {};
    const std::wstring text = quorvane_test::w(quorvane_test::window_text(h));
    if (text.empty()) return {};
    RECT client;
    GetClientRect(h, &client);
    int room_w = client.right;
    const int room_h = client.bottom;
    if (is_button) {
        const bool check = kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_RADIOBUTTON ||
                           kind == BS_AUTORADIOBUTTON || kind == BS_3STATE || kind == BS_AUTO3STATE;
        // The box and its gap, or the push button's edges.
        room_w -= (check && !(style & BS_PUSHLIKE)) ? MulDiv(16, dpi, 96) : MulDiv(4, dpi, 96);
    }
    HDC dc = GetDC(h);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0)));
    const bool wraps = is_static && !(style & SS_CENTERIMAGE) && (style & SS_TYPEMASK) <= SS_RIGHT;
    UINT flags = DT_CALCRECT | ((is_static && (style & SS_NOPREFIX)) ? DT_NOPREFIX : 0);
    RECT r{0, 0, wraps ? room_w : 0, 0};
    if (wraps) flags |= DT_WORDBREAK;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, flags);
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    TextFit f;
    if (r.right > room_w || r.bottom > room_h) {
        f.fits = false;
        std::ostringstream s;
        s << describe(h) << ": text " << r.right << "x" << r.bottom << " in " << room_w << "x" << room_h;
        f.why = s.str();
    }
    return f;
}

// The work area of the screen the window is on: the system holds a window's
// least size to it (the test display is larger than most of the screens).
Screen g_screen{0, 0};
WNDPROC g_root_proc = nullptr;
LRESULT CALLBACK held_to_screen(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    const LRESULT r = CallWindowProcW(g_root_proc, h, msg, wp, lp);
    if (msg == WM_GETMINMAXINFO && g_screen.w > 0) {
        auto* mmi = reinterpret_cast<MINMAXINFO*>(lp);
        mmi->ptMinTrackSize.x = std::min<LONG>(mmi->ptMinTrackSize.x, g_screen.w);
        mmi->ptMinTrackSize.y = std::min<LONG>(mmi->ptMinTrackSize.y, g_screen.h);
    }
    return r;
}

class Fit : public EditorWindow {
protected:
    void TearDown() override {
        if ((app_ != nullptr) && g_root_proc)
            SetWindowLongPtrW(shell().root.hwnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_root_proc));
        g_root_proc = nullptr;
        g_screen = {0, 0};
        EditorWindow::TearDown();
    }

    // Checks every shown window under `parent` and its children; returns how
    // many controls were looked at.
    int check_tree(HWND parent, const std::string& where, int dpi) {
        std::vector<HWND> kids;
        for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (IsWindowVisible(c)) kids.push_back(c);
        RECT client;
        GetClientRect(parent, &client);
        int count = 0;
        for (std::size_t i = 0; i < kids.size(); ++i) {
            const HWND k = kids[i];
            const RECT r = in_client_of(k, parent);
            ++count;
            if (scrolled_content(k)) {
                EXPECT_TRUE(r.left >= 0 && r.right <= client.right)
                    << where << ": a list's content wider than its view: " << r.right << " > " << client.right;
            } else {
                EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom)
                    << where << ": " << describe(k) << " at " << r.left << "," << r.top << "-" << r.right << ","
                    << r.bottom << " outside " << describe(parent) << " " << client.right << "x" << client.bottom;
            }
            for (std::size_t j = i + 1; j < kids.size(); ++j) {
                const RECT o = in_client_of(kids[j], parent);
                EXPECT_FALSE(overlap(r, o)) << where << ": " << describe(k) << " overlaps " << describe(kids[j]);
            }
            const TextFit t = text_fit(k, dpi);
            EXPECT_TRUE(t.fits) << where << ": " << t.why;
            count += check_tree(k, where, dpi);
        }
        return count;
    }

    void save_screenshot(HWND root, const std::string& name) {
        if (quorvane_test::screens_dir().empty()) return;
        pump();
        quorvane_test::save_window_picture(root, name, false);
    }
};

TEST_F(Fit, EveryTabFitsAtEveryScalingOnEveryScreen) {
    // The form shows the warning of an unusable config.json.
    put(paths.CONFIG_FILE, "{ \"map\": ");
    open();
    app::Shell& s = shell();
    const HWND root = s.root.hwnd();
    g_root_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(root, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&held_to_screen)));
    for (int index : {1, 2}) {
        select(index);
        editor::SettingsTab& tab = index == 1 ? app_->editors().game_tab() : app_->editors().usersettings_tab();
        for (auto& section : tab.sections)
            if (!section->expanded()) section->toggle();
        pump();
    }
    // A long value in the first numeric row of the game tab.
    for (auto& r : app_->editors().game_tab().config_rows) {
        if (r->is_bool) continue;
        type(*windows(*r).entry, "123456789012345.125");
        break;
    }
    ASSERT_TRUE((app_ != nullptr) && app_->server_tab().form().config_warning);
    const std::string running = server::status_text(server::ServerStatus{123456, 27 * 3600 + 59 * 60 + 59, 70, false}) +
                                " · 下次计划：2026-12-22 04:00 检查更新并重启服务器";

    const int dpis[] = {96, 144, 192};
    const Screen screens[] = {{1024, 768}, {1366, 768}, {1280, 1024}, {1920, 1080}};
    const char* tab_names[] = {"server", "game", "user", "console"};
    int combinations = 0, controls = 0;
    for (const int dpi : dpis) {
        for (const Screen screen : screens) {
            g_screen = screen;
            // As large as the window opens at that DPI, held to the screen.
            RECT frame{0, 0, MulDiv(900, dpi, 96), MulDiv(700, dpi, 96)};
            AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(root, GWL_STYLE)), FALSE, 0);
            RECT suggested{0, 0, std::min<int>(frame.right - frame.left, screen.w),
                           std::min<int>(frame.bottom - frame.top, screen.h)};
            SendMessageW(root, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
            pump();
            ASSERT_EQ(s.root.dpi(), dpi);
            RECT win;
            GetWindowRect(root, &win);
            std::ostringstream where;
            where << dpi << " DPI on " << screen.w << "x" << screen.h;
            EXPECT_TRUE(win.left >= 0 && win.top >= 0 && win.right <= screen.w && win.bottom <= screen.h)
                << where.str() << ": the window " << win.right - win.left << "x" << win.bottom - win.top
                << " is larger than the screen";
            for (int index = 0; index < 4; ++index) {
                select(index);
                if (index == 0) {
                    app_->server_tab().form().status_label->set_text(running);
                    pump();
                }
                const std::string at = where.str() + ", tab " + tab_names[index];
                controls += check_tree(root, at, dpi);
                ++combinations;
                std::ostringstream name;
                name << dpi << "dpi-" << screen.w << "x" << screen.h << "-" << tab_names[index];
                save_screenshot(root, name.str());
            }
        }
    }
    std::cout << combinations << " combinations of DPI, screen and tab, " << controls << " controls checked\n";
}

}  // namespace
}  // namespace editor_test
