// The real main window on a temporary application folder, driven through its
// messages: the window and its tabs, resizing, the activity log, tab changes,
// the icon file and keyboard navigation.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "../helpers/test_support.h"
#include "core/log.h"
#include "core/paths.h"
#include "app/app.h"
#include "platform/dialogs.h"
#include "platform/event_loop.h"
#include "platform/files.h"
#include "platform/timer.h"
#include "quorvane_version.h"

using namespace std::chrono_literals;

namespace {

// Opens the real main window on a temporary folder and checks its state, mostly by sending
// messages to its controls. The fixture prepares the folder and paths and swaps in a dialog
// handler that records titles. A test calls open() before it touches the shell or the log, since
// both are reached through app_. A sent message is handled before the call returns, while posted
// messages and layout need pump_until_idle() before anything is compared. Teardown destroys the
// app first and then removes the recording handler.
int height_of(const RECT& r) { return r.bottom - r.top; }


// A 16 by 16, 32-bit icon file, written out byte by byte.
std::string tiny_icon() {
    std::string f;
    // Low byte first, and u32 writes its low half first, so 0xff2060c0 comes out as the bytes c0
    // 60 20 ff: blue, green, red, alpha.
    auto u16 = [&](unsigned v) { f += static_cast<char>(v & 0xff), f += static_cast<char>((v >> 8) & 0xff); };
    auto u32 = [&](unsigned v) { u16(v & 0xffff), u16(v >> 16); };
    // The mask has one bit per pixel, and each 16-pixel row is padded from 2 bytes to 4, which
    // gives 64 bytes. With 1024 bytes of pixels and a 40-byte header the image is 1128 bytes.
    const unsigned pixels = 16 * 16 * 4, mask = 16 * 4, image = 40 + pixels + mask;
    u16(0), u16(1), u16(1);                                   // icon directory, one image
    f += '\x10', f += '\x10', f += '\0', f += '\0';           // 16 x 16, no palette
    // The image starts at offset 22, after the 6-byte directory header and its single 16-byte
    // entry. Adding a second entry would move it.
    u16(1), u16(32), u32(image), u32(22);                     // planes, bits, size, offset
    // The bitmap header gives a height of 32 for a 16-pixel icon, because the icon format counts
    // the colour rows and the mask rows together.
    u32(40), u32(16), u32(32), u16(1), u16(32), u32(0), u32(pixels + mask), u32(0), u32(0), u32(0), u32(0);
    for (unsigned i = 0; i < 16 * 16; ++i) u32(0xff2060c0);   // opaque blue
    f.append(mask, '\0');
    return f;
}

// app_ is the first member, so left alone it would be destroyed last, after the folder and the
// dialog list. The reset in TearDown ends it while both still exist.
class MainWindow : public ::testing::Test {
protected:
    std::unique_ptr<app::App> app_;
    quorvane_test::TempDir dir;
    core::AppPaths paths;
    std::vector<std::string> dialogs;

    void SetUp() override {
        CreateDirectoryW(quorvane_test::w(dir / "utils").c_str(), nullptr);
        paths = core::make_paths(dir.path());
        // Answering true at once keeps a dialog from blocking the test in a modal loop. Only the
        // title is kept, and tests that expect silence check that the list is empty.
        platform::set_dialog_handler([this](platform::DialogKind, const std::string& t, const std::string&) {
            dialogs.push_back(t);
            return true;
        });
    }
    void TearDown() override {
        app_.reset();
        // The recording lambda holds this fixture, so it must not stay installed once the fixture
        // is gone.
        platform::set_dialog_handler({});
    }
    // The new window is built before the assignment destroys an old one, so a test that opens
    // twice resets app_ in between. The returned reference is valid only until that reset. The
    // pump lets start-up work finish before the first check.
    app::Shell& open() {
        app_ = app::open_main_window(paths);
        app::Shell& s = app_->shell;
        SetForegroundWindow(s.root.hwnd());
        quorvane_test::pump_until_idle();
        return s;
    }
    // Valid only after open(), because app_ is null until then. The log helpers below depend on it
    // in the same way.
    app::Shell& shell() { return app_->shell; }
    HWND log_hwnd() { return shell().log_box.hwnd(); }
    std::string log_text() { return shell().log_box.text(); }
    int first_visible_line() { return static_cast<int>(shell().log_box.first_visible_line()); }
};

TEST_F(MainWindow, ComesUpWithItsTitleSizeTabsAndAnEmptyLog) {
    app::Shell& s = open();
    // The two literals are joined at compile time, so QUORVANE_VERSION has to be a string literal
    // itself.
    EXPECT_EQ(s.root.title(), "Quorvane v" QUORVANE_VERSION);
    RECT rc;
    GetClientRect(s.root.hwnd(), &rc);
    // A client rectangle starts at 0,0, so right and bottom are its width and height. The expected
    // sizes go through the window's own scale() instead of being raw pixels.
    EXPECT_EQ(rc.right, s.root.scale(900));
    EXPECT_EQ(rc.bottom, s.root.scale(800));
    EXPECT_TRUE(GetWindowLongW(s.root.hwnd(), GWL_STYLE) & WS_THICKFRAME) << "resizable";

    ASSERT_EQ(s.notebook.count(), 4);
    EXPECT_EQ(s.notebook.caption(0), "服务器配置");
    EXPECT_EQ(s.notebook.caption(1), "游戏配置");
    EXPECT_EQ(s.notebook.caption(2), "用户设置");
    EXPECT_EQ(s.notebook.caption(3), "服务器控制台");
    EXPECT_EQ(s.notebook.selected(), 0);
    EXPECT_TRUE(s.server_frame.is_visible_on_screen());
    EXPECT_FALSE(s.game_scroll_frame.is_visible_on_screen());
    EXPECT_FALSE(s.usersettings_scroll_frame.is_visible_on_screen());
    EXPECT_FALSE(s.console_frame.is_visible_on_screen());

    EXPECT_EQ(log_text(), "") << "nothing is logged during start-up";
    EXPECT_TRUE(dialogs.empty());

    // The link at the right end of its row, 10 points: a SysLink, which
    // gives itself the hand cursor and takes the focus.
    EXPECT_EQ(s.link_label.text(), "Made by Velmaris");
    wchar_t cls[32] = {};
    GetClassNameW(s.link_label.hwnd(), cls, 32);
    // Both sides become std::wstring so that the characters are compared; two wide character
    // pointers would compare by address.
    EXPECT_EQ(std::wstring(cls), std::wstring(WC_LINK));
    EXPECT_TRUE(GetWindowLongW(s.link_label.hwnd(), GWL_STYLE) & WS_TABSTOP);
    RECT link = quorvane_test::label_rect(s.link_label, s.root.hwnd());
    RECT row = quorvane_test::window_rect(s.title_frame.hwnd(), s.root.hwnd());
    EXPECT_EQ(link.right, row.right);
    EXPECT_EQ(row.left, s.root.scale(10));
    EXPECT_EQ(row.right, rc.right - s.root.scale(10));
    EXPECT_EQ(s.link_label.font().points, 10);
}

TEST_F(MainWindow, ResizingChangesOnlyTheNotebooksHeight) {
    app::Shell& s = open();
    HWND root = s.root.hwnd();
    // The order matters: index 0 is the notebook, and the loop below treats everything from index
    // 1 on as a row that keeps its height.
    auto snapshot = [&] {
        return std::vector<RECT>{quorvane_test::window_rect(s.notebook.hwnd(), root), quorvane_test::window_rect(s.title_frame.hwnd(), root),
                                 quorvane_test::window_rect(s.log_frame.hwnd(), root), quorvane_test::window_rect(log_hwnd(), root)};
    };
    const auto before = snapshot();
    RECT outer;
    GetWindowRect(root, &outer);
    // Shorter only as far as the three rows still get what they ask for.
    const int spare = height_of(before[0]) - s.notebook.natural_size().h;
    ASSERT_GT(spare, 10) << "the first tab fits the window with room to spare";
    // Both steps count from the starting size in outer, not from each other. The window first
    // grows by 200, then ends up to 50 pixels below its original height; with a spare of 30 the
    // second delta is -30.
    for (int delta : {200, -std::min(50, spare)}) {
        SCOPED_TRACE(delta);
        SetWindowPos(root, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top + delta,
                     SWP_NOMOVE | SWP_NOZORDER);
        quorvane_test::pump_until_idle();
        const auto after = snapshot();
        EXPECT_EQ(height_of(after[0]), height_of(before[0]) + delta) << "the notebook takes the change";
        ASSERT_GE(height_of(after[0]), s.notebook.natural_size().h) << "still tall enough";
        for (std::size_t i = 1; i < after.size(); ++i) {
            EXPECT_EQ(height_of(after[i]), height_of(before[i])) << i;
            // The rows below the notebook slide by the full change: a row that began at 600 must
            // be at 800 after a delta of 200.
            EXPECT_EQ(after[i].top, before[i].top + delta) << i;
            EXPECT_EQ(after[i].left, before[i].left) << i;
            EXPECT_EQ(after[i].right, before[i].right) << i;
        }
    }
    // The log is twelve lines of its font high, plus its border.
    TEXTMETRICW tm;
    HDC dc = GetDC(log_hwnd());
    // A fresh device context carries the system font, so the log's own font has to be selected
    // before measuring. The old one is put back before the context is released.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(log_hwnd(), WM_GETFONT, 0, 0)));
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(log_hwnd(), dc);
    RECT fmt;
    GetClientRect(log_hwnd(), &fmt);
    // With a line height of 16 pixels the client area must be 192 to 207 high: twelve full lines,
    // and less than one more for padding.
    EXPECT_GE(fmt.bottom - fmt.top, 12 * tm.tmHeight);
    EXPECT_LT(fmt.bottom - fmt.top, 13 * tm.tmHeight);
}

TEST_F(MainWindow, LogAppendsOneLinePerCallAsGiven) {
    open();
    struct Case {
        const char* what;
        std::string message;
        std::string adds;
    };
    const Case cases[] = {
        {"an empty message is an empty line", "", "\n"},
        {"a plain line", "服务器已启动", "服务器已启动\n"},
        {"line breaks inside make several lines", "第一行\n第二行\r\n第三行", "第一行\n第二行\n第三行\n"},
        {"a trailing line break leaves an empty line", "末尾换行\n", "末尾换行\n\n"},
    };
    std::string expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        app_->log(c.message);
        // The expected text accumulates, so each case also proves that earlier lines were left
        // alone. Every message gains one line break at its end, and a CR LF inside it reads back
        // as a plain line feed.
        expected += c.adds;
        EXPECT_EQ(log_text(), expected);
    }
}

TEST_F(MainWindow, TheUserCannotChangeTheLog) {
    app::Shell& s = open();
    app_->log("已有内容");
    const std::string before = log_text();
    // Without text on the clipboard the paste below would change nothing even in an editable box,
    // and the check would prove nothing.
    ASSERT_TRUE(quorvane_test::put_on_clipboard(s.root.hwnd(), L"粘贴的文字"));
    SetFocus(log_hwnd());
    SendMessageW(log_hwnd(), EM_SETSEL, 0, 0);
    for (wchar_t c : std::wstring(L"typed 输入\r")) SendMessageW(log_hwnd(), WM_CHAR, c, 1);
    SendMessageW(log_hwnd(), WM_PASTE, 0, 0);
    // Selecting everything gives clear, cut, Delete and Backspace something to remove if the
    // control let them.
    SendMessageW(log_hwnd(), EM_SETSEL, 0, -1);
    SendMessageW(log_hwnd(), WM_CLEAR, 0, 0);
    SendMessageW(log_hwnd(), WM_CUT, 0, 0);
    SendMessageW(log_hwnd(), WM_KEYDOWN, VK_DELETE, 0);
    SendMessageW(log_hwnd(), WM_CHAR, VK_BACK, 1);
    // Typing through the event loop, as keys arrive.
    PostMessageW(log_hwnd(), WM_KEYDOWN, 'A', 0);
    PostMessageW(log_hwnd(), WM_CHAR, 'a', 0);
    quorvane_test::pump_until_idle();
    EXPECT_EQ(log_text(), before);
    // The box is closed to the user but not to the program, which must still be able to append.
    app_->log("之后");
    EXPECT_EQ(log_text(), before + "之后\n");
}

TEST_F(MainWindow, MessagesFollowTheEndUnlessTheUserScrolledUpAndKeepTheSelection) {
    open();
    // Sixty lines in a box about twelve high put the first visible line near 48 once the end is
    // shown, so a value above 40 means the log has scrolled along.
    for (int i = 0; i < 60; ++i) app_->log("第 " + std::to_string(i) + " 行");
    const int at_end = first_visible_line();
    EXPECT_GT(at_end, 40);
    app_->log("新消息");
    EXPECT_EQ(first_visible_line(), at_end + 1) << "at the end, the log follows";

    // The user scrolls up to read and selects a line to copy it.
    SendMessageW(log_hwnd(), WM_VSCROLL, SB_TOP, 0);
    ASSERT_EQ(first_visible_line(), 0);
    // The length is taken from a wide string because the selection counts UTF-16 units: five here,
    // where the UTF-8 text has nine bytes.
    shell().log_box.select(0, std::wstring(L"第 0 行").size());
    app_->log("又一条");
    EXPECT_EQ(first_visible_line(), 0) << "the reader's place is kept";
    EXPECT_EQ(shell().log_box.selected_text(), "第 0 行") << "and the selection";

    // Back at the end, it follows again.
    SendMessageW(log_hwnd(), WM_VSCROLL, SB_BOTTOM, 0);
    // Read again rather than reusing at_end, since the log has grown since that was measured.
    const int bottom = first_visible_line();
    app_->log("最后");
    EXPECT_EQ(first_visible_line(), bottom + 1);
}

TEST_F(MainWindow, ALongMessageWrapsAndTheWholeSessionIsKept) {
    open();
    const RECT before = quorvane_test::window_rect(log_hwnd(), shell().root.hwnd());
    std::string command = "\"C:\\服务器\\ArkAscendedServer.exe\" TheIsland_WP?listen";
    while (command.size() < 1500) command += "?SessionName=很长的名字";
    // The command is at least 1500 bytes long and has no line break, so more than one row can only
    // come from wrapping.
    app_->log(command);
    quorvane_test::pump_until_idle();
    EXPECT_GE(shell().log_box.rows_of_line(0), 3u) << "one message, several visual lines";
    const RECT after = quorvane_test::window_rect(log_hwnd(), shell().root.hwnd());
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_FALSE(GetWindowLongW(log_hwnd(), GWL_STYLE) & WS_HSCROLL);

    // Well past the 32K characters where a standard edit control stops.
    const std::string line(1000, 'x');
    for (int i = 0; i < 80; ++i) app_->log(line);
    const std::string all = log_text();
    // Sizes are in bytes: the command and its line break, then 80 lines of 1000 characters plus a
    // break, 80,080 in all. A box that cut off at 32K or dropped old lines would fall short.
    EXPECT_EQ(all.size(), command.size() + 1 + 80 * 1001);
    EXPECT_EQ(all.substr(all.size() - 1001), line + "\n");
}

TEST_F(MainWindow, EveryTabChangeReachesTheHandlerInOrder) {
    app::Shell& s = open();
    std::vector<int> seen;
    // A copy of the handler bound at start-up. The recorder that replaces it calls this copy, so
    // the normal work on a tab change still happens.
    auto bound = s.notebook.on_selection_changed;
    ASSERT_TRUE(static_cast<bool>(bound)) << "start-up binds the tab-change handler";
    s.notebook.on_selection_changed = [&](int i) {
        seen.push_back(i);
        bound(i);
    };
    HWND tabs = s.notebook.tabs_hwnd();
    // TCM_SETCURFOCUS sends the selection notifications that a user's change would; TCM_SETCURSEL
    // would switch the tab without telling the parent.
    for (int i : {1, 2, 0}) SendMessageW(tabs, TCM_SETCURFOCUS, static_cast<WPARAM>(i), 0);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 0}));
    EXPECT_TRUE(s.server_frame.is_visible_on_screen());

    // By mouse, then by keyboard on the strip.
    RECT r;
    // The rectangle is in the strip's client coordinates, which is also what the mouse messages
    // expect, so its centre can be passed on unchanged.
    SendMessageW(tabs, TCM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
    LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageW(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(tabs, WM_LBUTTONUP, 0, at);
    SetFocus(tabs);
    SendMessageW(tabs, WM_KEYDOWN, VK_LEFT, 0);
    // The click on tab 2 adds 2, and Left from there adds 1, so the list grows from 1, 2, 0 to 1,
    // 2, 0, 2, 1.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 0, 2, 1}));
    EXPECT_TRUE(s.game_scroll_frame.is_visible_on_screen());
    EXPECT_FALSE(s.usersettings_scroll_frame.is_visible_on_screen());
    quorvane_test::pump_until_idle();  // whatever the handler scheduled runs without harm
}

TEST_F(MainWindow, TabMovesFromTheStripIntoThePageAndShiftTabBack) {
    app::Shell& s = open();
    HWND tabs = s.notebook.tabs_hwnd();
    SetFocus(tabs);
    ASSERT_EQ(GetFocus(), tabs);
    quorvane_test::press_tab(false);
    // Remembered so that the way back can be checked: strip, first control, second control, then
    // first control and strip again with Shift.
    HWND first = GetFocus();
    EXPECT_TRUE(IsChild(s.server_frame.hwnd(), first)) << "into the selected page";
    quorvane_test::press_tab(false);
    EXPECT_NE(GetFocus(), first);
    quorvane_test::press_tab(true);
    EXPECT_EQ(GetFocus(), first);
    quorvane_test::press_tab(true);
    EXPECT_EQ(GetFocus(), tabs);
}

TEST_F(MainWindow, TheIconFileIsUsedWhenItIsAnIcon) {
    struct Case {
        const char* what;
        // No value means that no file is written, which differs from an empty string: that writes
        // a file of zero length.
        std::optional<std::string> file;
        bool icon;
    };
    const Case cases[] = {
        {"no file: the default icon", std::nullopt, false},
        {"a file that is no icon: the default icon", std::string("not an icon at all"), false},
        {"an empty file: the default icon", std::string(), false},
        {"a real icon", tiny_icon(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case left, so the case without a file really has none.
        DeleteFileW(quorvane_test::w(paths.ico_path).c_str());
        if (c.file) {
            ASSERT_TRUE(platform::write_file_atomic(paths.ico_path, *c.file).ok());
        }
        app::Shell& s = open();
        EXPECT_TRUE(IsWindowVisible(s.root.hwnd()));
        // The window answers null when no big icon was set on it, which is how the default icon is
        // recognised here.
        HICON big = reinterpret_cast<HICON>(SendMessageW(s.root.hwnd(), WM_GETICON, ICON_BIG, 0));
        EXPECT_EQ(big != nullptr, c.icon);
        EXPECT_TRUE(dialogs.empty()) << "nothing is reported";
        app_.reset();
    }
}

TEST_F(MainWindow, LogCallsWithoutAWindowAreDropped) {
    // The log as a part of an earlier run holds it: its window has gone.
    open();
    // A copy, so it outlives the app it came from. Opening a second window before using it also
    // shows that the text does not land in the wrong log.
    const core::Log earlier = app_->log;
    app_.reset();
    open();
    earlier("before this window");
    EXPECT_EQ(log_text(), "");
    const core::Log log = app_->log;
    app_.reset();
    log("after the window");  // no crash, nowhere to go
    SUCCEED();
}

TEST_F(MainWindow, ClosingTheWindowEndsTheEventLoop) {
    app::Shell& s = open();
    // The callback runs from inside the event loop started on the next line, so the close arrives
    // while the loop is running. The reference s stays valid because app_ still owns the shell.
    platform::after(50, [&] { s.root.close(); });
    EXPECT_EQ(platform::run_event_loop(s.root), 0);
    EXPECT_FALSE(IsWindow(s.root.hwnd()));
    EXPECT_EQ(s.root.hwnd(), nullptr);
}

}  // namespace
