// The real main window on a temporary application folder, with the dialogs
// answered and recorded, and helpers that drive controls by their messages.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "../helpers/test_support.h"
#include "core/log.h"
#include "core/paths.h"
#include "app/app.h"
#include "editor/row_windows.h"
#include "editor/settings_editor.h"
#include "platform/dialogs.h"
#include "platform/event_loop.h"
#include "platform/files.h"
#include "platform/timer.h"

namespace editor_test {

using namespace std::chrono_literals;

struct SeenDialog {
    platform::DialogKind kind;
    std::string title;
    std::string text;
};

inline std::wstring class_of(HWND h) {
    wchar_t cls[64] = {};
    GetClassNameW(h, cls, 64);
    return cls;
}

inline std::string fixture(const std::string& name) {
    auto bytes = platform::read_file(std::string(QUORVANE_FIXTURE_DIR "/editor/") + name);
    if (bytes.failed()) {
        ADD_FAILURE() << "missing fixture " << name;
        return {};
    }
    return std::move(bytes).value();
}

// A high-contrast scheme as the system keeps it: the flag in the user's
// registry and the system colours; both put back afterwards.
class HighContrastScheme {
public:
    HighContrastScheme() {
        for (int i = 0; i < 6; ++i) old_[i] = GetSysColor(kinds_[i]);
        RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Accessibility\\HighContrast", 0, nullptr, 0,
                        KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_, nullptr);
        wchar_t text[16] = {};
        DWORD size = sizeof text;
        had_ = RegQueryValueExW(key_, L"Flags", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS;
        old_flags_ = text;
        set_flags(L"127");
        const COLORREF scheme[6] = {RGB(0, 0, 0),       RGB(255, 255, 255), RGB(0, 0, 0),
                                    RGB(255, 255, 255), RGB(255, 255, 0),   RGB(0, 255, 255)};
        SetSysColors(6, kinds_, scheme);
    }
    ~HighContrastScheme() {
        SetSysColors(6, kinds_, old_);
        if (had_) set_flags(old_flags_.c_str());
        else RegDeleteValueW(key_, L"Flags");
        RegCloseKey(key_);
    }
    HighContrastScheme(const HighContrastScheme&) = delete;
    HighContrastScheme& operator=(const HighContrastScheme&) = delete;

private:
    void set_flags(const wchar_t* v) {
        RegSetValueExW(key_, L"Flags", 0, REG_SZ, reinterpret_cast<const BYTE*>(v),
                       static_cast<DWORD>((wcslen(v) + 1) * sizeof(wchar_t)));
    }
    const int kinds_[6] = {COLOR_BTNFACE, COLOR_BTNTEXT, COLOR_WINDOW, COLOR_WINDOWTEXT, COLOR_HOTLIGHT, COLOR_HIGHLIGHT};
    COLORREF old_[6] = {};
    HKEY key_ = nullptr;
    bool had_ = false;
    std::wstring old_flags_;
};

class EditorWindow : public ::testing::Test {
protected:
    std::unique_ptr<app::App> app_;
    app::AppSeams seams;  // for the next open()
    quorvane_test::TempDir dir;
    core::AppPaths paths;
    std::vector<SeenDialog> dialogs;
    bool answer = true;  // for yes/no questions
    // The tool's timers run on a test clock that the pumps move over.
    std::optional<quorvane_test::IdleClock> clock{std::in_place};

    void SetUp() override {
        CreateDirectoryW(quorvane_test::w(dir / "utils").c_str(), nullptr);
        paths = core::make_paths(dir.path());
        platform::set_dialog_handler([this](platform::DialogKind k, const std::string& t, const std::string& x) {
            dialogs.push_back({k, t, x});
            return k == platform::DialogKind::yes_no ? answer : true;
        });
    }

    void TearDown() override {
        // Hidden first: its hundreds of windows then go without a redraw each.
        if ((app_ != nullptr)) ShowWindow(shell().root.hwnd(), SW_HIDE);
        app_.reset();
        platform::set_dialog_handler({});
        clock.reset();
    }

    void open() {
        app_ = app::open_main_window(paths, seams);
        platform::flush_layout();
    }

    app::Shell& shell() { return app_->shell; }

    static void put(const std::string& path, const std::string& bytes) {
        const std::wstring p = quorvane_test::w(path);
        quorvane_test::make_dirs(p.substr(0, p.find_last_of(L'\\')));
        ASSERT_TRUE(platform::write_file_atomic(path, bytes).ok()) << path;
    }
    static std::string read(const std::string& path) {
        auto bytes = platform::read_file(path);
        if (bytes.failed()) return "<unreadable>";
        return std::move(bytes).value();
    }

    // Waits until every message the last action caused, and the layout it
    // deferred, has been handled.
    static void pump() {
        EXPECT_TRUE(quorvane_test::pump_until_idle()) << "the interface did not come to rest";
        platform::flush_layout();
    }

    // Selects the tab as a click on it would, and waits for its layout.
    void select(int index) {
        SendMessageW(shell().notebook.hwnd(), TCM_SETCURFOCUS, static_cast<WPARAM>(index), 0);
        if (shell().notebook.selected() != index) shell().notebook.select(index);
        if (index == 1 || index == 2) {
            editor::SettingsTab& tab = index == 1 ? app_->editors().game_tab() : app_->editors().usersettings_tab();
            EXPECT_TRUE(laid_out(tab));
        }
        pump();
    }

    // The tab is laid out once its selection has been handled.
    static bool laid_out(editor::SettingsTab& tab) { return tab.view && tab.page.layout() != nullptr; }

    static void press_left(platform::NativeWindow h, int x = 3, int y = 3) {
        SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        SendMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        pump();
    }
    static void press_left(const platform::Label& label) {
        quorvane_test::click_label(label);
        pump();
    }
    static void click(platform::Widget& button) {
        SendMessageW(button.hwnd(), BM_CLICK, 0, 0);
        pump();
    }
    static void type(platform::Entry& entry, const std::string& text) {
        SendMessageW(entry.hwnd(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(quorvane_test::w(text).c_str()));
        pump();
    }
    // A wheel turn with the pointer over the window.
    static void wheel(platform::NativeWindow h, int delta) {
        RECT r;
        GetWindowRect(h, &r);
        PostMessageW(h, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(delta))),
                     MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        pump();
    }

    static editor::CollapsibleFrame& section(editor::SettingsTab& tab, const std::string& title) {
        for (auto& s : tab.sections)
            if (s->title == title) return *s;
        throw std::runtime_error("no section " + title);
    }
    static void expand(editor::CollapsibleFrame& s) {
        if (!s.expanded()) press_left(s.title_label);
        pump();
    }
    // Opens the sections from the first on until the content is at least
    // `views` times as tall as the view: something to scroll through.
    static void expand_until_taller(editor::SettingsTab& tab, int views) {
        for (auto& s : tab.sections) {
            if (tab.view->content_height() >= views * tab.view->geometry().h) break;
            expand(*s);
        }
        pump();
        EXPECT_GE(tab.view->content_height(), views * tab.view->geometry().h) << "not enough to scroll";
    }
    // The window is one of the section's rows' windows.
    static bool in_rows_of(editor::SettingsTab& tab, const editor::CollapsibleFrame& s, HWND h) {
        std::size_t first = 0;
        for (int i = 0; i < s.index; ++i) first += tab.catalogue[static_cast<std::size_t>(i)].options.size();
        const std::size_t end = first + tab.catalogue[static_cast<std::size_t>(s.index)].options.size();
        for (std::size_t i = first; i < end && i < tab.config_rows.size(); ++i) {
            const editor::RowWindows* w = editor::row_windows(*tab.config_rows[i]);
            if (!w) continue;
            for (const platform::Widget* c : std::initializer_list<const platform::Widget*>{
                     &w->label_widget, w->entry.get(), w->scale.get(), w->value_label.get(), w->true_button.get(),
                     w->false_button.get()})
                if (c && h && (c->hwnd() == h || IsChild(c->hwnd(), h))) return true;
        }
        return false;
    }
    // The nth row (0 first) of a key on the tab.
    static editor::GameConfigRow& row(editor::SettingsTab& tab, const std::string& key, int nth = 0) {
        for (auto& r : tab.config_rows)
            if (r->key == key && nth-- == 0) return *r;
        throw std::runtime_error("no row " + key);
    }
    static editor::RowWindows& windows(editor::GameConfigRow& r) {
        editor::RowWindows* w = editor::row_windows(r);
        if (!w) throw std::runtime_error("row " + r.key + " has no windows");
        return *w;
    }
    static std::string window_text(platform::NativeWindow h) { return quorvane_test::window_text(h); }

    std::vector<std::string> log_lines() {
        std::vector<std::string> out;
        std::string text = shell().log_box.text();
        std::size_t start = 0;
        for (std::size_t i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
                if (i > start) out.push_back(text.substr(start, i - start));
                start = i + 1;
            }
        }
        return out;
    }
};

}  // namespace editor_test
