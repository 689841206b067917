// The log view driven through its window's messages.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "../helpers/test_support.h"
#include "platform/event_loop.h"
#include "platform/log_view.h"
#include "platform/text.h"
#include "platform/widgets.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {

// Copies the clipboard's Unicode text out while the memory is still locked, because the pointer is
// good only until GlobalUnlock and CloseClipboard. A clipboard that can't be opened gives a marker
// text, so a failed comparison shows the cause; one without Unicode text gives an empty string.
std::wstring clipboard_text(HWND owner) {
    std::wstring out;
    if (!OpenClipboard(owner)) return L"<clipboard busy>";
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
        if (auto* p = static_cast<const wchar_t*>(GlobalLock(h))) {
            out = p;
            GlobalUnlock(h);
        }
    }
    CloseClipboard();
    return out;
}

// Each test gets a fresh view inside a frame inside a shown top-level window, and drives it with
// window messages as well as its own methods.
class LogViewTest : public ::testing::Test {
protected:
    std::unique_ptr<TopLevel> top;
    std::unique_ptr<Frame> frame;
    std::unique_ptr<LogView> view;

    void SetUp() override {
        top = std::make_unique<TopLevel>("log view under test", 600, 400);
        frame = std::make_unique<Frame>(*top);
        top->set_layout<StackLayout>().add(*frame, {.fill = Fill::both, .expand = true});
        view = std::make_unique<LogView>(*frame);
        view->set_width_chars(40);
        // Five lines is a number the tests build on: row_height() divides by it, and a page
        // movement is expected to cover four rows.
        view->set_height_lines(5);
        frame->set_layout<StackLayout>().add(*view);
        top->show();
        SetForegroundWindow(top->hwnd());
        settle();
    }
    void TearDown() override {
        // Taken down from the inside out, since the view was built on the frame and the frame on
        // the top-level window.
        view.reset();
        frame.reset();
        top.reset();
        // Messages left over from closing the windows are drained here, so they don't reach the
        // next test.
        quorvane_test::pump_until_idle();
    }
    void settle() {
        // Layout goes first, so that messages caused by the new sizes are handled by the pump that
        // follows.
        flush_layout();
        quorvane_test::pump_until_idle();
    }
    HWND h() const { return view->hwnd(); }
    // Holds while the client area is the five lines asked for in SetUp; the integer division drops
    // any odd pixels.
    int row_height() const {
        RECT rc{};
        GetClientRect(h(), &rc);
        return rc.bottom / 5;
    }
    void numbered(int from, int to) {
        for (int i = from; i < to; ++i) view->append("line " + std::to_string(i) + "\n");
    }
};

TEST_F(LogViewTest, LineBreaksOfEveryKindEndLinesAndTheUserCannotChangeAnything) {
    view->append("one\ntwo\r\nthree\rfour\n");
    // An empty append must add no line and leave the next text at the start of its own line.
    view->append("");
    // Neither piece ends a line here, so the second append has to continue the first.
    view->append("half");
    view->append(" and the rest\n");
    EXPECT_EQ(view->text(), "one\ntwo\nthree\nfour\nhalf and the rest\n");

    // Gives WM_PASTE something it could insert; with an empty clipboard the unchanged text would
    // prove nothing.
    ASSERT_TRUE(quorvane_test::put_on_clipboard(top->hwnd(), L"pasted"));
    SetFocus(h());
    for (wchar_t c : std::wstring(L"typed 输入\r")) SendMessageW(h(), WM_CHAR, c, 1);
    SendMessageW(h(), WM_PASTE, 0, 0);
    // The text is 37 units long, so the end at 100 lies past it. The selection gives clear, cut
    // and delete something they could remove.
    view->select(0, 100);
    SendMessageW(h(), WM_CLEAR, 0, 0);
    SendMessageW(h(), WM_CUT, 0, 0);
    SendMessageW(h(), WM_KEYDOWN, VK_DELETE, 0);
    SendMessageW(h(), WM_CHAR, VK_BACK, 1);
    // Posted rather than sent, so this pair reaches the view through the queue and the pump below,
    // as real typing does.
    PostMessageW(h(), WM_KEYDOWN, 'A', 0);
    PostMessageW(h(), WM_CHAR, 'a', 0);
    quorvane_test::pump_until_idle();
    EXPECT_EQ(view->text(), "one\ntwo\nthree\nfour\nhalf and the rest\n");
}

TEST_F(LogViewTest, ASelectionMadeWithTheMouseSurvivesAppendsAndCopies) {
    numbered(0, 3);
    // Half a row down is the middle of the first row, so adding whole row heights lands in the
    // middle of later rows, away from their borders.
    const int y = row_height() / 2;
    // From the start of the first line to the start of the third.
    SendMessageW(h(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, y));
    // x is 0, left of the first character, so the selection ends at the start of the third line
    // and takes in the second line's break.
    SendMessageW(h(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(0, y + 2 * row_height()));
    SendMessageW(h(), WM_LBUTTONUP, 0, MAKELPARAM(0, y + 2 * row_height()));
    EXPECT_TRUE(view->has_focus());
    ASSERT_EQ(view->selected_text(), "line 0\nline 1\n");

    // Far more lines than the five rows can show, so the selection has to hold by position in the
    // text and not by place on the screen.
    numbered(3, 80);
    EXPECT_EQ(view->selected_text(), "line 0\nline 1\n") << "appending kept the selection";
    SendMessageW(h(), WM_COPY, 0, 0);
    // The clipboard gets CR LF line ends, while selected_text() gives plain LF.
    EXPECT_EQ(clipboard_text(top->hwnd()), L"line 0\r\nline 1\r\n");

    // Shift extends the selection from where it began.
    SendMessageW(h(), WM_VSCROLL, SB_TOP, 0);
    SendMessageW(h(), WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(0, y + row_height()));
    SendMessageW(h(), WM_LBUTTONUP, 0, MAKELPARAM(0, y + row_height()));
    EXPECT_EQ(view->selected_text(), "line 0\n");

    // Within a line, the characters under the pointer.
    view->select(2, 9);
    EXPECT_EQ(view->selected_text(), "ne 0\nli");
}

TEST_F(LogViewTest, CtrlASelectsEverythingAndCtrlCCopiesIt) {
    numbered(0, 3);
    view->set_focus();
    // A sent WM_KEYDOWN doesn't change the thread's key table, so Ctrl is marked down there by its
    // high bit, 0x80. It is cleared again afterwards, or the next plain key would count as a Ctrl
    // combination.
    auto with_ctrl = [&](WPARAM key) {
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[VK_CONTROL] = 0x80;
        SetKeyboardState(keys);
        SendMessageW(h(), WM_KEYDOWN, key, 0);
        keys[VK_CONTROL] = 0;
        SetKeyboardState(keys);
    };
    SendMessageW(h(), WM_KEYDOWN, 'A', 0);
    EXPECT_EQ(view->selected_text(), "") << "A alone selects nothing";
    with_ctrl('A');
    EXPECT_EQ(view->selected_text(), "line 0\nline 1\nline 2\n");
    // Replaces what the clipboard held, so the next check can pass only if Ctrl+C really copied.
    ASSERT_TRUE(quorvane_test::put_on_clipboard(top->hwnd(), L"before"));
    with_ctrl('C');
    EXPECT_EQ(clipboard_text(top->hwnd()), L"line 0\r\nline 1\r\nline 2\r\n");
    // Select all is a fixed range up to the end as it was, not a state that grows with the text.
    view->append("later\n");
    EXPECT_EQ(view->selected_text(), "line 0\nline 1\nline 2\n") << "what arrives later is not selected";
}

TEST_F(LogViewTest, TheEndStaysInViewOnlyWhileTheUserHasNotScrolledUp) {
    numbered(0, 60);
    EXPECT_TRUE(view->end_in_view());
    const std::size_t at_end = view->first_visible_line();
    EXPECT_GT(at_end, 50u);
    view->append("one more\n");
    // The new line takes a single row, so following the end moves the first visible line by
    // exactly one.
    EXPECT_EQ(view->first_visible_line(), at_end + 1) << "at the end, the view follows";

    // The user scrolls up to read: new lines leave the view where it is.
    SendMessageW(h(), WM_VSCROLL, SB_LINEUP, 0);
    SendMessageW(h(), WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_FALSE(view->end_in_view());
    // Taken after scrolling up, so the ten lines that follow are measured against the place where
    // the user is reading.
    const std::size_t reading = view->first_visible_line();
    numbered(60, 70);
    EXPECT_EQ(view->first_visible_line(), reading);
    EXPECT_FALSE(view->end_in_view());

    // The wheel, too, scrolls the view and away from the end.
    SendMessageW(h(), WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_TRUE(view->end_in_view());
    // A positive WHEEL_DELTA in the high word is one notch away from the user, which scrolls up.
    SendMessageW(h(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_FALSE(view->end_in_view());
    const std::size_t wheeled = view->first_visible_line();
    view->append("after the wheel\n");
    EXPECT_EQ(view->first_visible_line(), wheeled);

    // Back at the end (keyboard), it follows again.
    SendMessageW(h(), WM_KEYDOWN, VK_NEXT, 0);
    // Two pages, because the gap to close is the wheel's notch and the line appended since.
    SendMessageW(h(), WM_KEYDOWN, VK_NEXT, 0);
    EXPECT_TRUE(view->end_in_view());
    const std::size_t back = view->first_visible_line();
    view->append("followed\n");
    EXPECT_EQ(view->first_visible_line(), back + 1);

    SendMessageW(h(), WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(view->first_visible_line(), 0u);
}

TEST_F(LogViewTest, ALongLineWrapsWithinTheWidthAndTheWholeSessionIsKept) {
    // Measured in the frame's coordinates before the long line arrives, to compare with the width
    // after layout has run again.
    const RECT before = quorvane_test::window_rect(h(), frame->hwnd());
    view->append(std::string(300, 'x') + " " + std::string(10, 'y') + "\n");
    // The 300 x have no space to break at, so the line must also break inside a word. At about 40
    // characters a row, three rows is a modest lower bound.
    EXPECT_GE(view->rows_of_line(0), 3u) << "one line, several rows";
    settle();
    const RECT after = quorvane_test::window_rect(h(), frame->hwnd());
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    // With wrapping there is nothing to scroll sideways, so the style must be absent.
    EXPECT_FALSE(GetWindowLongW(h(), GWL_STYLE) & WS_HSCROLL);

    // Several megabytes, every line kept and reachable from the top.
    std::string expected = std::string(300, 'x') + " " + std::string(10, 'y') + "\n";
    const std::string chunk = std::string(99, 'z') + "\n";
    // 30,000 chunks of 100 characters make 3,000,000, and the expected text is built alongside to
    // compare the whole.
    for (int i = 0; i < 30000; ++i) {
        view->append(chunk);
        expected += chunk;
    }
    EXPECT_EQ(view->text(), expected);
    SendMessageW(h(), WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(view->first_visible_line(), 0u);
    view->select(0, 10);
    // The first ten characters are still those of the first line, so nothing was dropped from the
    // top to make room.
    EXPECT_EQ(view->selected_text(), std::string(10, 'x'));
}

TEST_F(LogViewTest, AMillionCharacterLineIsShownInPiecesAndTheWindowKeepsAnswering) {
    numbered(0, 3);
    std::string name(1'000'000, 'n');
    // A space at every 97th character gives the wrapping places to break, starting with the first
    // character of the name.
    for (std::size_t i = 0; i < name.size(); i += 97) name[i] = ' ';
    const std::string line = "服务器名称: " + name + " 启动";
    view->append(line + "\n");
    view->append("after it\n");
    // Paints at once, so the cost of showing the long line falls inside the test and not at some
    // later message.
    UpdateWindow(h());
    DWORD_PTR answer = 0;
    EXPECT_TRUE(SendMessageTimeoutW(h(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 10000, &answer));
    EXPECT_TRUE(view->end_in_view());
    EXPECT_EQ(view->text(), "line 0\nline 1\nline 2\n" + line + "\nafter it\n");

    // Every piece of it is laid out when asked for: more rows than pieces.
    EXPECT_GT(view->rows_of_line(3), line.size() / LogView::piece_length);
    // Scrolling through it page by page reaches its start.
    SendMessageW(h(), WM_VSCROLL, SB_TOP, 0);
    for (int i = 0; i < 3; ++i) SendMessageW(h(), WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(view->first_visible_line(), 3u);
    UpdateWindow(h());
    // A selection across it copies it whole.
    const std::size_t start = std::string("line 0\nline 1\nline 2\n").size();
    // Offsets count UTF-16 units and not UTF-8 bytes. The seven Chinese characters take 21 bytes
    // but seven units, so line.size() is 1,000,024 while the length to select is 1,000,010. The
    // start can use a byte count because the lines before it are ASCII.
    view->select(start, start + to_wide(line).size());
    EXPECT_EQ(view->selected_text(), line);
    SendMessageW(h(), WM_COPY, 0, 0);
    // The selection stops before the line's break, so no CR LF is added and the text must match
    // exactly.
    EXPECT_EQ(to_utf8(clipboard_text(top->hwnd())), line);
}

}  // namespace

namespace {

// Shift and a movement key extend the selection from its anchor as in an
// edit control: the other end moves, and the view follows it.
TEST_F(LogViewTest, ShiftAndTheMovementKeysExtendTheSelection) {
    numbered(0, 20);  // "line 0\n" … "line 9\n" seven units a line, then eight
    struct Case {
        const char* what;
        // Offset of the empty selection the keys start from.
        std::size_t from;
        std::vector<WPARAM> keys;
        bool ctrl;
        std::string selected;
    };
    const Case cases[] = {
        {"right", 7, {VK_RIGHT}, false, "l"},
        {"left over a line break", 7, {VK_LEFT}, false, "\n"},
        {"down a row", 7, {VK_DOWN}, false, "line 1\n"},
        {"down twice", 7, {VK_DOWN, VK_DOWN}, false, "line 1\nline 2\n"},
        {"up a row", 7, {VK_UP}, false, "line 0\n"},
        {"to the end of the row", 7, {VK_END}, false, "line 1"},
        {"to the start of the row", 9, {VK_HOME}, false, "li"},
        {"a page down: the rows in view less one", 7, {VK_NEXT}, false, "line 1\nline 2\nline 3\nline 4\n"},
        {"a page up", 70, {VK_PRIOR}, false, "line 6\nline 7\nline 8\nline 9\n"},
        {"to the very end", 70 + 9 * 8, {VK_END}, true, "line 19\n"},
        {"to the very start", 14, {VK_HOME}, true, "line 0\nline 1\n"},
    };
    view->set_focus();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty selection sets both the anchor and the moving end, so no case inherits the one
        // before it.
        view->select(c.from, c.from);
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[VK_SHIFT] = 0x80;
        keys[VK_CONTROL] = c.ctrl ? 0x80 : 0;
        SetKeyboardState(keys);
        for (WPARAM k : c.keys) SendMessageW(h(), WM_KEYDOWN, k, 0);
        // Released before the next case, whose table is read afresh from the thread's state.
        keys[VK_SHIFT] = keys[VK_CONTROL] = 0;
        SetKeyboardState(keys);
        EXPECT_EQ(view->selected_text(), c.selected);
    }
    // The moving end is kept in view: extended to the end, the end shows.
    SendMessageW(h(), WM_VSCROLL, SB_TOP, 0);
    view->select(0, 0);
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    for (int i = 0; i < 12; ++i) SendMessageW(h(), WM_KEYDOWN, VK_DOWN, 0);
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
    EXPECT_GE(view->first_visible_line(), 8u) << "line 12 is in view";
    EXPECT_LE(view->first_visible_line(), 12u);
    // Without Shift the keys still only scroll.
    SendMessageW(h(), WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(view->selected_text().size(), 10u * 7u + 2u * 8u);
}

// The keyboard's place shows: a focus rectangle while the view has the focus.
TEST_F(LogViewTest, AFocusRectangleShowsWhileItHasTheFocus) {
    numbered(0, 3);
    // Repaints the view and reads four neighbouring pixels of its left column at mid height. The
    // focus rectangle is dotted, so a single pixel could fall in a gap and look like plain
    // background.
    const auto left_edge = [&] {
        // RDW_UPDATENOW makes the paint happen before the pixels are read.
        RedrawWindow(h(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        RECT rc;
        GetClientRect(h(), &rc);
        HDC dc = GetDC(h());
        std::vector<COLORREF> px;
        for (int y = rc.bottom / 2; y < rc.bottom / 2 + 4; ++y) px.push_back(GetPixel(dc, 0, y));
        ReleaseDC(h(), dc);
        return px;
    };
    // Moves the focus to the top-level window first, for a reading of the edge without the
    // rectangle.
    SetFocus(top->hwnd());
    const auto without = left_edge();
    for (COLORREF c : without) EXPECT_EQ(c, GetSysColor(COLOR_WINDOW));
    view->set_focus();
    const auto with = left_edge();
    EXPECT_NE(with, without) << "the dotted edge of the focus rectangle";
}

}  // namespace
