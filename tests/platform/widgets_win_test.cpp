// The widgets driven through their real windows and messages.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../helpers/test_support.h"
#include "platform/caught.h"
#include "platform/dialogs.h"
#include "platform/event_loop.h"
#include "platform/log_view.h"
#include "platform/text.h"
#include "platform/timer.h"
#include "platform/widgets.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {


// SendMessage returns after the control has handled the character, so the callbacks have run by
// the time this returns. The characters go straight to the window, which needs no focus for it.
void type(HWND h, std::wstring_view text) {
    for (wchar_t c : text) SendMessageW(h, WM_CHAR, c, 1);
}



// A shown top-level window with a frame filling it, for the widgets under test.
class Widgets : public ::testing::Test {
protected:
    std::unique_ptr<TopLevel> top;
    std::unique_ptr<Frame> frame;
    StackLayout* stack = nullptr;  // the frame's

    // The frame fills the window through the top level's own layout, and the widgets under test go
    // into the frame's layout. The flush gives the frame its size before a test adds anything.
    void SetUp() override {
        top = std::make_unique<TopLevel>("widgets under test", 600, 400);
        frame = std::make_unique<Frame>(*top);
        top->set_layout<StackLayout>().add(*frame, {.fill = Fill::both, .expand = true});
        stack = &frame->set_layout<StackLayout>();
        top->show();
        SetForegroundWindow(top->hwnd());
        flush_layout();
    }
    // The child goes before its parent. Pumping afterwards takes out messages left in the queue,
    // so they can't reach the next test.
    void TearDown() override {
        frame.reset();
        top.reset();
        quorvane_test::pump_until_idle();
    }
    // Changes to widgets are laid out later, so a test calls this before it reads positions or
    // sizes. Messages that the layout leads to are handled as well.
    void settle() {
        flush_layout();
        quorvane_test::pump_until_idle();
    }
};

TEST_F(Widgets, EntryNotifiesAfterEveryKindOfChange) {
    Entry e(*frame);
    stack->add(e);
    settle();
    std::vector<std::string> seen;
    // The text is read inside the callback, so a notification sent before the change would record
    // the old text and fail.
    e.on_change = [&] { seen.push_back(e.text()); };
    HWND h = e.hwnd();

    type(h, L"ab");
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "ab"})) << "typing";

    seen.clear();
    // VK_BACK has the value 8, which is also the backspace character that WM_CHAR carries.
    SendMessageW(h, WM_CHAR, VK_BACK, 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"a"})) << "deleting";

    seen.clear();
    ASSERT_TRUE(quorvane_test::put_on_clipboard(top->hwnd(), L"粘贴"));
    // Puts the caret behind the "a" left by the deletion, so the paste is added to it.
    SendMessageW(h, EM_SETSEL, 1, 1);
    SendMessageW(h, WM_PASTE, 0, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"a粘贴"})) << "pasting";

    seen.clear();
    e.set_text("从代码");
    EXPECT_EQ(seen, (std::vector<std::string>{"从代码"})) << "set_text notifies once";

    seen.clear();
    SendMessageW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"外部"));
    EXPECT_EQ(seen, (std::vector<std::string>{"外部"})) << "WM_SETTEXT from outside";

    seen.clear();
    // 0 to -1 selects the whole text; WM_CLEAR deletes just the selection.
    SendMessageW(h, EM_SETSEL, 0, -1);
    SendMessageW(h, WM_CLEAR, 0, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{""})) << "clearing";
}

TEST_F(Widgets, EntryTypingAfterTheEndGoesAtTheEnd) {
    Entry e(*frame);
    e.set_width_chars(45);
    e.set_text("27020");
    stack->add(e);
    settle();
    int n = GetWindowTextLengthW(e.hwnd());
    // Equal start and end set the caret without selecting, so the typed character is added and
    // replaces nothing.
    SendMessageW(e.hwnd(), EM_SETSEL, n, n);
    type(e.hwnd(), L"x");
    EXPECT_EQ(e.text(), "27020x");
}

TEST_F(Widgets, MaskedEntryShowsMaskCharactersButHoldsTheText) {
    Entry e(*frame);
    stack->add(e);
    e.set_masked(true);
    type(e.hwnd(), L"pw密码");
    // A password character other than zero means the control draws the mask. The text itself is
    // read back unmasked, and zero later means plain display again.
    EXPECT_NE(SendMessageW(e.hwnd(), EM_GETPASSWORDCHAR, 0, 0), 0);
    EXPECT_EQ(e.text(), "pw密码");
    e.set_masked(false);
    EXPECT_EQ(SendMessageW(e.hwnd(), EM_GETPASSWORDCHAR, 0, 0), 0);
}

TEST_F(Widgets, EntryTextColourIsWhatTheControlIsPaintedWith) {
    Entry e(*frame);
    stack->add(e);
    settle();
    e.set_text_color(Color::hex(0xBEBEBE));
    HDC dc = GetDC(e.hwnd());
    // Starts from a colour that is neither the default nor the expected one, so the later reading
    // proves that the handler set it. The message goes to the frame because an edit control asks
    // its parent for its colours.
    SetTextColor(dc, RGB(1, 2, 3));
    SendMessageW(frame->hwnd(), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(e.hwnd()));
    EXPECT_EQ(GetTextColor(dc), RGB(0xBE, 0xBE, 0xBE));
    ReleaseDC(e.hwnd(), dc);
    EXPECT_EQ(e.text_color(), Color::hex(0xBEBEBE));
}

TEST_F(Widgets, FocusInAndOutReachTheEntryAndTheDropDownList) {
    Entry a(*frame);
    Combobox c(*frame);
    stack->add(a);
    stack->add(c);
    settle();
    std::vector<std::string> events;
    a.on_focus_in = [&] { events.push_back("entry in"); };
    a.on_focus_out = [&] { events.push_back("entry out"); };
    c.on_focus_in = [&] { events.push_back("combo in"); };
    c.on_focus_out = [&] { events.push_back("combo out"); };
    // Moving on must report the loss on the old widget before the gain on the new one. The first
    // call gives one event, as neither widget had the focus before it.
    a.set_focus();
    c.set_focus();
    a.set_focus();
    EXPECT_EQ(events, (std::vector<std::string>{"entry in", "entry out", "combo in", "combo out", "entry in"}));
}

TEST_F(Widgets, ComboboxPickAndTypeBothChangeTheTextAndNotify) {
    Combobox c(*frame);
    c.set_items({"孤岛 (TheIsland_WP)", "焦土 (ScorchedEarth_WP)"});
    c.set_width_chars(43);
    stack->add(c);
    settle();
    EXPECT_EQ(c.items(), (std::vector<std::string>{"孤岛 (TheIsland_WP)", "焦土 (ScorchedEarth_WP)"}));
    std::vector<std::string> seen;
    c.on_change = [&] { seen.push_back(c.text()); };

    // A pick as the list reports it: the text is already the item's.
    SendMessageW(c.hwnd(), CB_SETCURSEL, 1, 0);
    // CB_SETCURSEL sends no notification of its own, so the message that a user's pick would cause
    // is sent to the parent by hand.
    SendMessageW(frame->hwnd(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(c.hwnd()), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(c.hwnd()));
    EXPECT_EQ(seen, (std::vector<std::string>{"焦土 (ScorchedEarth_WP)"}));

    seen.clear();
    COMBOBOXINFO info{sizeof info};
    ASSERT_TRUE(GetComboBoxInfo(c.hwnd(), &info));
    // The edit field is a child window of the combo box. With all its text selected, the first
    // letter replaces the picked item and the second is added to it, which gives "A" and then
    // "Ab".
    SendMessageW(info.hwndItem, EM_SETSEL, 0, -1);
    type(info.hwndItem, L"Ab");
    EXPECT_EQ(seen, (std::vector<std::string>{"A", "Ab"}));
    EXPECT_EQ(c.text(), "Ab");

    seen.clear();
    // The text is not one of the items, and it is taken and reported all the same.
    c.set_text("Svartalfheim_WP");
    EXPECT_EQ(seen, (std::vector<std::string>{"Svartalfheim_WP"}));
}

TEST_F(Widgets, SliderCallsBackOnlyForTheUsersMoves) {
    Slider s(*frame, 0, 100);
    s.set_width_px(150);
    stack->add(s);
    settle();
    std::vector<double> seen;
    s.on_user_change = [&](double v) { seen.push_back(v); };

    // From code: positions, clamps, never calls back.
    s.set_position(2.5);
    EXPECT_EQ(s.position(), 2.5);
    s.set_position(150);
    EXPECT_EQ(s.position(), 100);
    s.set_position(-5);
    EXPECT_EQ(s.position(), 0);
    // After the range changes, 300 of 600 is the middle, so the native control must stand at half
    // its steps whatever the range is.
    s.set_range(0, 600);
    s.set_position(300);
    EXPECT_EQ(s.position(), 300);
    EXPECT_EQ(SendMessageW(s.hwnd(), TBM_GETPOS, 0, 0), Slider::steps / 2);
    EXPECT_TRUE(seen.empty());

    // Dragging: the trackbar moves and tells its parent, continuously.
    s.set_range(0, 100);
    s.set_position(0);
    // The native position is turned into the slider's range: at 0 to 100, position 1250 reads 12.5
    // and 3753 reads 37.53, so one step is a hundredth. TBM_SETPOS doesn't tell the parent, hence
    // the WM_HSCROLL after it.
    for (int pos : {1250, 3753}) {
        SendMessageW(s.hwnd(), TBM_SETPOS, TRUE, pos);
        SendMessageW(frame->hwnd(), WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, pos), reinterpret_cast<LPARAM>(s.hwnd()));
    }
    // The end of the drag brings no new value, so the list must keep its two entries.
    SendMessageW(frame->hwnd(), WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(s.hwnd()));
    EXPECT_EQ(seen, (std::vector<double>{12.5, 37.53}));
    EXPECT_EQ(s.position(), 37.53);

    // The keyboard, through the control itself.
    seen.clear();
    s.set_focus();
    // The control handles End by itself and tells its parent, so this goes through the whole path,
    // with one callback at the top of the range.
    SendMessageW(s.hwnd(), WM_KEYDOWN, VK_END, 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.back(), 100.0);
}

TEST_F(Widgets, ToggleButtonsShowTheStateSetFromCode) {
    Frame pair(*frame);
    stack->add(pair);
    ToggleButton yes(pair, "True - 启用"), no(pair, "False - 禁用");
    yes.set_width_chars(12);
    no.set_width_chars(12);
    auto& row = pair.set_layout<StackLayout>();
    row.add(yes, {.side = Side::left, .pad = Pad::xy(2, 0)});
    row.add(no, {.side = Side::left, .pad = Pad::xy(2, 0)});
    settle();
    int clicks = 0;
    // Neither button clears the other by itself; keeping one of the two pressed is the work of
    // this handler.
    yes.on_click = [&] {
        ++clicks;
        yes.set_pressed(true);
        no.set_pressed(false);
    };
    no.set_pressed(true);
    EXPECT_FALSE(yes.pressed());
    // BM_GETCHECK asks the native control, so the state must have reached the window as well as
    // the object.
    EXPECT_EQ(SendMessageW(no.hwnd(), BM_GETCHECK, 0, 0), BST_CHECKED);
    SendMessageW(yes.hwnd(), BM_CLICK, 0, 0);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(yes.pressed());
    EXPECT_FALSE(no.pressed());
    // A click alone does not change the look: the handler decides.
    SendMessageW(no.hwnd(), BM_CLICK, 0, 0);
    EXPECT_FALSE(no.pressed());
}

TEST_F(Widgets, LabelIsAStaticControlWithItsClicksHandCursorAndColours) {
    Label l(*frame, "Made by Velmaris");
    Label other(*frame, "other");
    stack->add(l, {.side = Side::left});
    stack->add(other, {.side = Side::left, .pad = {20, 0, 0, 0}});
    settle();
    // A STATIC of its own, first child of the parent, showing its text.
    ASSERT_NE(l.hwnd(), nullptr);
    wchar_t cls[32] = {};
    GetClassNameW(l.hwnd(), cls, 32);
    EXPECT_EQ(std::wstring(cls), L"Static");
    EXPECT_EQ(GetWindow(frame->hwnd(), GW_CHILD), l.hwnd());
    EXPECT_EQ(quorvane_test::window_text(l.hwnd()), "Made by Velmaris");
    EXPECT_TRUE(l.is_visible_on_screen());
    // The geometry is in the frame's client coordinates, which are those of the mouse messages and
    // pixels below.
    const Rect g = l.geometry();
    ASSERT_GT(g.w, 0);
    ASSERT_GT(g.h, 0);
    l.set_text("Made by Velmaris!");
    EXPECT_EQ(quorvane_test::window_text(l.hwnd()), "Made by Velmaris!");
    // The first text is put back so that the rectangle taken above still fits the label.
    l.set_text("Made by Velmaris");

    int clicks = 0;
    l.on_click = [&] { ++clicks; };
    quorvane_test::click_label(l);
    EXPECT_EQ(clicks, 1);
    // Beside it (the gap before the next label) and on the other label: not its click.
    SendMessageW(frame->hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(g.right() + 5, g.y + g.h / 2));
    quorvane_test::click_label(other);
    EXPECT_EQ(clicks, 1);

    // The hand over the label only, and only once it is asked for.
    auto cursor_at = [&](int x, int y) { return quorvane_test::cursor_at(frame->hwnd(), x, y); };
    const HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
    const int mid_x = g.x + g.w / 2, mid_y = g.y + g.h / 2;
    EXPECT_NE(cursor_at(mid_x, mid_y), hand);
    l.set_hand_cursor(true);
    EXPECT_EQ(cursor_at(mid_x, mid_y), hand);
    EXPECT_NE(cursor_at(g.right() + 5, mid_y), hand);

    // Drawn in its own colours.
    auto pixel_at = [&](int x, int y) {
        RedrawWindow(frame->hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        HDC dc = GetDC(frame->hwnd());
        COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(frame->hwnd(), dc);
        return c;
    };
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    l.set_background(Color::hex(0xFF00FF));
    EXPECT_EQ(pixel_at(mid_x, g.y + 1), RGB(0xFF, 0x00, 0xFF));
    // The same row in the gap keeps the normal face colour, so the background doesn't spill out of
    // the label.
    EXPECT_EQ(pixel_at(g.right() + 5, g.y + 1), face);

    // Hidden: neither shown, drawn nor clickable.
    l.set_visible(false);
    settle();
    EXPECT_FALSE(l.is_visible_on_screen());
    EXPECT_EQ(pixel_at(mid_x, g.y + 1), face);
}

TEST_F(Widgets, AnExceptionInAHandlerIsLoggedOnceWithWhatWasBeingDone) {
    Button button(*frame, "按钮");
    stack->add(button);
    settle();
    // Each handler throws its own text, so a line shows which handler it came from.
    button.on_click = [] { throw std::runtime_error("click"); };
    set_ctrl_shortcut('S', [] { throw std::runtime_error("save"); });
    // The wheel handler is shared by the application. The one found here is put back at the end,
    // and the Ctrl+S shortcut is cleared there too.
    auto old_wheel = set_wheel_handler([](int) { throw std::runtime_error("wheel"); });
    struct Case {
        const char* what;
        std::function<void()> act;
        std::string line;
    };
    const HWND b = button.hwnd();
    const Case cases[] = {
        {"a click", [b] { SendMessageW(b, BM_CLICK, 0, 0); }, "处理窗口消息时出错：click"},
        {"Ctrl+S",
         [b] {
             // A posted WM_KEYDOWN doesn't press Ctrl, so the thread's key state is set by hand;
             // 0x80 is the bit for a key held down. It has to stay set until the message has been
             // pumped, and be cleared before the next case.
             BYTE keys[256];
             GetKeyboardState(keys);
             keys[VK_CONTROL] = 0x80;
             SetKeyboardState(keys);
             PostMessageW(b, WM_KEYDOWN, 'S', 0);
             quorvane_test::pump_until_idle();
             keys[VK_CONTROL] = 0;
             SetKeyboardState(keys);
         },
         "执行快捷键 Ctrl+S 时出错：save"},
        {"the wheel", [b] { PostMessageW(b, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0); },
         "滚动鼠标滚轮时出错：wheel"},
        {"a timer", [] { after(0, [] { throw std::runtime_error("timer"); }); }, "运行定时任务时出错：timer"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines;
        // The sink holds a reference to this round's lines, so the old one is put back before they
        // go out of scope.
        auto old = set_caught_sink([&](std::string_view l) { lines.emplace_back(l); });
        c.act();
        // The click has thrown by now, while the posted wheel turn and the timer need the loop to
        // run. The second pump gives a repeated report the time to show up, which the comparison
        // would catch.
        platform::pump_until([&] { return !lines.empty(); }, 10s);
        quorvane_test::pump_until_idle();
        set_caught_sink(old);
        EXPECT_EQ(lines, std::vector<std::string>{c.line}) << c.what;
    }
    set_ctrl_shortcut('S', {});
    set_wheel_handler(old_wheel);
}

TEST_F(Widgets, LinkTakesTheFocusAndOpensOnClickEnterAndSpace) {
    Entry before(*frame);
    Link link(*frame, "Made by Velmaris");
    stack->add(before, {.side = Side::left});
    stack->add(link, {.side = Side::left});
    settle();
    wchar_t cls[32] = {};
    GetClassNameW(link.hwnd(), cls, 32);
    EXPECT_EQ(std::wstring(cls), std::wstring(WC_LINK));
    EXPECT_EQ(link.text(), "Made by Velmaris");
    EXPECT_TRUE(GetWindowLongW(link.hwnd(), GWL_STYLE) & WS_TABSTOP);

    int opened = 0;
    link.on_click = [&] { ++opened; };
    // Tab goes to whatever has the focus, so the window is made the active one first.
    quorvane_test::activate(top->hwnd());
    before.set_focus();
    quorvane_test::press_tab(false);
    ASSERT_TRUE(link.has_focus()) << "Tab reaches the link";
    // Each key is sent down and up and must open the link once, so a link acting on both messages
    // would give four instead of two.
    for (WPARAM key : {VK_RETURN, VK_SPACE}) {
        PostMessageW(link.hwnd(), WM_KEYDOWN, key, 0);
        PostMessageW(link.hwnd(), WM_KEYUP, key, 0);
        quorvane_test::pump_until_idle();
    }
    EXPECT_EQ(opened, 2) << "Enter and Space";
    quorvane_test::click_label(link);
    EXPECT_EQ(opened, 3) << "a click";
}

// Pads are given as left, top, right, bottom. A hidden item must take up neither its height nor
// its pad, so the second header stands directly below the first.
TEST_F(Widgets, StackLeavesOutAHiddenItemAndPlacesItAgainWhenShown) {
    Frame header1(*frame), header2(*frame), content1(*frame), outside(*frame);
    for (Frame* f : {&header1, &header2, &content1}) f->set_height_px(20);
    content1.set_visible(false);
    stack->add(header1, {.fill = Fill::x, .pad = {0, 10, 0, 0}});
    stack->add(content1, {.fill = Fill::x, .pad = {10, 0, 10, 0}});
    stack->add(header2, {.fill = Fill::x, .pad = {0, 10, 0, 0}});
    settle();
    // Measured while the content is hidden; both later positions are compared with it.
    int h2_top = quorvane_test::window_rect(header2.hwnd(), frame->hwnd()).top;
    EXPECT_FALSE(IsWindowVisible(content1.hwnd())) << "hidden: not shown";
    EXPECT_FALSE(IsWindowVisible(outside.hwnd())) << "in no layout: not shown";

    // Shown, directly after the first header, it pushes the second one down.
    content1.set_visible(true);
    settle();
    EXPECT_TRUE(content1.is_visible_on_screen());
    RECT c = quorvane_test::window_rect(content1.hwnd(), frame->hwnd());
    EXPECT_EQ(c.top, quorvane_test::window_rect(header1.hwnd(), frame->hwnd()).bottom);
    EXPECT_EQ(c.left, top->scale(10));
    // The content is 20 high with no pad above or below, so the second header moves down by
    // exactly that.
    EXPECT_EQ(quorvane_test::window_rect(header2.hwnd(), frame->hwnd()).top, h2_top + top->scale(20));

    content1.set_visible(false);
    settle();
    EXPECT_FALSE(content1.is_visible_on_screen());
    EXPECT_EQ(quorvane_test::window_rect(header2.hwnd(), frame->hwnd()).top, h2_top);
}

TEST_F(Widgets, FramesAskForTheSizeOfTheirChildren) {
    Frame outer(*frame);
    // Anchored without a fill, the frame keeps the size it asks for instead of being stretched,
    // and that size is what this test measures.
    stack->add(outer, {.anchor = Anchor::nw});
    Frame inner(outer);
    outer.set_layout<StackLayout>().add(inner, {.pad = Pad::all(5)});
    Label a(inner, "a"), b(inner, "b");
    a.set_width_px(100);
    a.set_height_px(20);
    b.set_width_px(30);
    b.set_height_px(40);
    auto& grid = inner.set_layout<GridLayout>();
    grid.add(a, {.row = 0, .column = 0});
    grid.add(b, {.row = 1, .column = 1, .pad = {0, 0, 10, 0}});
    settle();
    // The columns add up to 100 + 30 + 10 of right pad = 140, and the rows to 20 + 40 = 60. The
    // pad of 5 on each side makes the outer frame 150 by 70.
    EXPECT_EQ(inner.geometry().w, top->scale(140));
    EXPECT_EQ(inner.geometry().h, top->scale(60));
    EXPECT_EQ(outer.geometry().w, top->scale(150));
    EXPECT_EQ(outer.geometry().h, top->scale(70));
    // A child growing makes its frames grow on the next layout.
    b.set_height_px(80);
    settle();
    EXPECT_EQ(outer.geometry().h, top->scale(110));
}

TEST_F(Widgets, AScrollViewScrollsByTenthsWithinItsContentAndItsScrollbarFollows) {
    ScrollView view(*frame);
    stack->add(view, {.side = Side::left, .fill = Fill::both, .expand = true});
    Label tall(view, "tall");
    tall.set_height_px(2000);
    tall.set_width_px(100);
    view.set_layout<StackLayout>().add(tall, {.anchor = Anchor::nw});
    settle();
    EXPECT_EQ(view.content_height(), top->scale(2000)) << "it follows the content";
    int view_h = view.geometry().h;

    view.scroll_units(1);
    // One unit is a tenth of the visible height, cut to whole pixels: 400 high gives 40.
    EXPECT_EQ(view.view_top(), static_cast<int>(0.1 * view_h));
    EXPECT_EQ(quorvane_test::window_rect(tall.hwnd(), view.hwnd()).top, -view.view_top()) << "the child moved";
    // Three units up from one unit down would end above the content, so the position stops at 0.
    view.scroll_units(-3);
    EXPECT_EQ(view.view_top(), 0) << "clamped at the top";
    view.scroll_units(1000);
    EXPECT_EQ(view.view_top(), top->scale(2000) - view_h) << "clamped at the end";

    // The scrollbar's range includes its last position, so its maximum is one less than the
    // content height. The page is the visible height, from which Windows takes the size of the
    // thumb.
    SCROLLINFO si{sizeof si, SIF_ALL};
    GetScrollInfo(view.hwnd(), SB_VERT, &si);
    EXPECT_EQ(si.nPos, view.view_top());
    EXPECT_EQ(static_cast<int>(si.nPage), view_h);
    EXPECT_EQ(si.nMax + 1, view.content_height());

    // Its scrollbar scrolls it.
    SendMessageW(view.hwnd(), WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(view.view_top(), 0);
    // One line on the scrollbar is the same step as scroll_units(1).
    SendMessageW(view.hwnd(), WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(view.view_top(), static_cast<int>(0.1 * view_h));
    SendMessageW(view.hwnd(), WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(view.view_top(), top->scale(2000) - view_h);

    // The content shrinking pulls the view back within it.
    tall.set_height_px(100);
    settle();
    EXPECT_EQ(view.content_height(), top->scale(100));
    EXPECT_EQ(view.view_top(), 0);
}

// A scroll moves what comes into view to where the layout puts it, whatever
// stood out of view before; the keyboard focus on a row far below brings it in.
TEST_F(Widgets, AfterEveryScrollWhatIsInViewIsWhereTheLayoutPutsIt) {
    ScrollView view(*frame);
    stack->add(view, {.fill = Fill::both, .expand = true});
    auto& rows = view.set_layout<StackLayout>();
    std::vector<std::unique_ptr<Entry>> entries;
    for (int i = 0; i < 40; ++i) {
        entries.push_back(std::make_unique<Entry>(view));
        entries.back()->set_height_px(50);
        rows.add(*entries.back(), {.fill = Fill::x});
    }
    settle();
    const int row_h = top->scale(50);
    const int view_h = view.geometry().h;
    // Row i belongs at i * row_h in the content, less the scroll position. Rows wholly outside the
    // view are skipped, since they may stand elsewhere until they come into view.
    auto check = [&](const char* what) {
        for (int i = 0; i < 40; ++i) {
            const int y = i * row_h - view.view_top();
            if (y + row_h <= 0 || y >= view_h) continue;
            EXPECT_EQ(quorvane_test::window_rect(entries[i]->hwnd(), view.hwnd()).top, y) << what << ", row " << i;
        }
    };
    struct Case {
        const char* what;
        std::function<void()> scroll;
    };
    // Each case starts where the one before ended, so the order counts. The last one leaves the
    // view at the top, from where the focus step below has a long way to go.
    const Case cases[] = {
        {"a unit down", [&] { view.scroll_units(1); }},
        {"pages down", [&] { view.scroll_pages(3); }},
        {"to the end", [&] { SendMessageW(view.hwnd(), WM_VSCROLL, SB_BOTTOM, 0); }},
        {"units up", [&] { view.scroll_units(-7); }},
        {"to a place", [&] { view.scroll_to(row_h * 13 + 7); }},
        {"to the top", [&] { view.scroll_to(0); }},
    };
    for (const Case& c : cases) {
        c.scroll();
        check(c.what);
    }
    // The bottom of row 35 is at 36 * row_h, and the view scrolls until that meets its lower edge.
    // With rows of 50 and a view of 400 that is 1800 - 400 = 1400.
    entries[35]->set_focus();
    EXPECT_EQ(view.view_top(), 36 * row_h - view_h) << "no further than needed";
    check("the focus far below");
    EXPECT_EQ(quorvane_test::window_rect(entries[35]->hwnd(), view.hwnd()).bottom, view_h);
}

TEST_F(Widgets, NotebookReportsEveryChangeOnceWhateverCausedIt) {
    Notebook nb(*frame);
    stack->add(nb, {.fill = Fill::both, .expand = true});
    Frame p0(nb), p1(nb), p2(nb);
    nb.add(p0, "服务器配置");
    nb.add(p1, "游戏配置");
    nb.add(p2, "用户设置");
    settle();
    std::vector<int> seen;
    // Set after the pages are added, so the first page becoming selected is not part of the list.
    nb.on_selection_changed = [&](int i) { seen.push_back(i); };
    HWND tabs = nb.tabs_hwnd();
    EXPECT_EQ(nb.selected(), 0);
    EXPECT_EQ(nb.caption(1), "游戏配置");
    EXPECT_TRUE(p0.is_visible_on_screen());
    EXPECT_FALSE(p1.is_visible_on_screen());

    // TCM_SETCURFOCUS sends the selection notifications, which TCM_SETCURSEL does not.
    SendMessageW(tabs, TCM_SETCURFOCUS, 1, 0);  // as the user would: with notifications
    EXPECT_EQ(seen, (std::vector<int>{1}));
    EXPECT_TRUE(p1.is_visible_on_screen());
    EXPECT_FALSE(p0.is_visible_on_screen());

    // A bare TCM_SETCURSEL followed by its notification counts once.
    SendMessageW(tabs, TCM_SETCURSEL, 2, 0);
    // Built by hand and sent to the notebook, as the tab control would do it. The notebook must
    // then read the new selection from the control and show the page.
    NMHDR hdr{tabs, static_cast<UINT_PTR>(GetDlgCtrlID(tabs)), static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageW(nb.hwnd(), WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_TRUE(p2.is_visible_on_screen());

    // The mouse on the first tab.
    RECT r;
    // The rectangle is in the strip's client coordinates, as the mouse messages need it, and its
    // middle is well inside the tab.
    SendMessageW(tabs, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageW(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(tabs, WM_LBUTTONUP, 0, at);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 0}));

    // The keyboard on the strip (after the click: Wine's tab control takes no
    // click once the keyboard has moved its focus item).
    SetFocus(tabs);
    SendMessageW(tabs, WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 0, 1}));

    // From code; selecting the selected tab again is no change.
    nb.select(2);
    nb.select(2);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 0, 1, 2}));
    EXPECT_EQ(nb.selected(), 2);
}

TEST_F(Widgets, TabAndShiftTabMoveTheFocusThroughTheControls) {
    Entry a(*frame), b(*frame);
    Button c(*frame, "c");
    Label not_a_stop(*frame, "label");
    // The label is laid out between the two entries, so Tab has to pass over it in both
    // directions.
    for (Widget* w : std::initializer_list<Widget*>{&a, &not_a_stop, &b, &c}) stack->add(*w);
    settle();
    a.set_focus();
    quorvane_test::press_tab(false);
    EXPECT_TRUE(b.has_focus());
    quorvane_test::press_tab(false);
    EXPECT_TRUE(c.has_focus());
    quorvane_test::press_tab(true);
    EXPECT_TRUE(b.has_focus());
    quorvane_test::press_tab(true);
    EXPECT_TRUE(a.has_focus());
}

TEST_F(Widgets, TheWheelHookSeesEveryTurnOverTheApplicationAndTheControlStillScrolls) {
    LogView log(*frame);
    log.set_height_lines(3);
    stack->add(log, {.fill = Fill::x});
    settle();
    for (int i = 0; i < 40; ++i) log.append("line\n");
    SendMessageW(log.hwnd(), WM_VSCROLL, SB_TOP, 0);
    ASSERT_EQ(log.first_visible_line(), 0u);
    std::vector<int> deltas;
    // The handler refers to a local list, so the old one must be put back before the test ends.
    auto old = set_wheel_handler([&](int d) { deltas.push_back(d); });
    // The turns are posted, not sent, so they pass through the message loop. The high word carries
    // the signed distance: -120 is stored as 0xFF88 and must come out negative again. The second
    // turn is over another window and still has to be seen.
    PostMessageW(log.hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    PostMessageW(frame->hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, 240), 0);
    quorvane_test::pump_until_idle();
    EXPECT_EQ(deltas, (std::vector<int>{-120, 240}));
    EXPECT_GT(log.first_visible_line(), 0u) << "the log scrolled itself too";
    set_wheel_handler(old);
}

TEST(TopLevelWindow, OpensWithinTheWorkAreaAndKeepsWhatItsWidgetsNeed) {
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    struct Case {
        const char* what;
        int w, h;  // 96-DPI px
        bool as_asked;
    };
    // Both cases must open inside the work area, which leaves out the taskbar. The size asked for
    // is that of the client area, and it is compared only where it fits.
    for (const Case c : {Case{"fits", 400, 300, true}, Case{"larger than the screen", 6000, 5000, false}}) {
        SCOPED_TRACE(c.what);
        TopLevel t("size under test", c.w, c.h);
        RECT r, client;
        GetWindowRect(t.hwnd(), &r);
        GetClientRect(t.hwnd(), &client);
        EXPECT_GE(r.left, work.left);
        EXPECT_GE(r.top, work.top);
        EXPECT_LE(r.right, work.right);
        EXPECT_LE(r.bottom, work.bottom);
        if (c.as_asked) {
            EXPECT_EQ(client.right, t.scale(c.w));
            EXPECT_EQ(client.bottom, t.scale(c.h));
        }
    }
    // The least size the user can drag it to holds what the widgets ask for.
    TopLevel t("minimum under test", 400, 300);
    Frame f(t);
    f.set_width_px(250);
    f.set_height_px(200);
    t.set_layout<StackLayout>().add(f);
    flush_layout();
    MINMAXINFO mmi{};
    SendMessageW(t.hwnd(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    // The smallest size Windows lets the user drag to is that of the whole window, so the caption
    // and borders are added to the 250 by 200 that the frame asks for.
    RECT outer{0, 0, t.scale(250), t.scale(200)};
    AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongW(t.hwnd(), GWL_STYLE)), FALSE, 0);
    EXPECT_EQ(mmi.ptMinTrackSize.x, outer.right - outer.left);
    EXPECT_EQ(mmi.ptMinTrackSize.y, outer.bottom - outer.top);
}

TEST_F(Widgets, ADpiChangeRescalesSizesAndFonts) {
    Label fixed(*frame, "fixed");
    fixed.set_width_px(100);
    fixed.set_height_px(20);
    stack->add(fixed, {.anchor = Anchor::nw, .pad = {10, 5, 0, 0}});
    Entry e(*frame);
    stack->add(e, {.anchor = Anchor::nw});
    settle();
    const int dpi = top->dpi();
    // lfHeight is negative when it gives the character height, so the sizes are compared without
    // the sign. The font is asked from the control, which shows that the new one has reached it.
    auto font_height = [&] {
        LOGFONTW lf{};
        GetObjectW(reinterpret_cast<HGDIOBJ>(SendMessageW(e.hwnd(), WM_GETFONT, 0, 0)), sizeof lf, &lf);
        return std::abs(lf.lfHeight);
    };
    const int font_before = font_height();
    const Rect entry_before = e.geometry();

    // As the system sends it when the window moves to a monitor of twice the DPI.
    RECT outer;
    GetWindowRect(top->hwnd(), &outer);
    // Windows passes a suggested window rectangle with this message; here it is twice as wide and
    // high from the same corner.
    RECT suggested{outer.left, outer.top, outer.left + 2 * (outer.right - outer.left),
                   outer.top + 2 * (outer.bottom - outer.top)};
    SendMessageW(top->hwnd(), WM_DPICHANGED, MAKEWPARAM(2 * dpi, 2 * dpi), reinterpret_cast<LPARAM>(&suggested));
    settle();
    EXPECT_EQ(top->dpi(), 2 * dpi);
    // scale() already uses the new DPI here. Starting from 96, the label at 10, 5 sized 100 by 20
    // must now be at 20, 10 sized 200 by 40.
    EXPECT_EQ(fixed.geometry(), (Rect{top->scale(10), top->scale(5), top->scale(100), top->scale(20)}));
    EXPECT_NEAR(font_height(), 2 * font_before, 1);
    // The entry's size comes from its font and need not double exactly, so more than one and a
    // half times is enough.
    EXPECT_GT(e.geometry().w, entry_before.w * 3 / 2);
    EXPECT_GT(e.geometry().h, entry_before.h * 3 / 2);
}

TEST(Timers, RunOnceInTheOrderOfTheirDueTimes) {
    std::vector<std::string> ran;
    after(60, [&] { ran.push_back("60 first"); });
    after(20, [&] { ran.push_back("20"); });
    after(60, [&] { ran.push_back("60 second"); });
    after(0, [&] {
        ran.push_back("0");
        after(100, [&] { ran.push_back("started from a timer"); });
    });
    // It throws between the timers at 20 and 60, which must run regardless. As it adds nothing
    // itself, five entries are the full count.
    after(30, [] { throw std::runtime_error("a failing callback"); });
    EXPECT_TRUE(ran.empty()) << "nothing runs before the loop turns";
    EXPECT_TRUE(pump_until([&] { return ran.size() == 5; }, 2000ms));
    EXPECT_EQ(ran, (std::vector<std::string>{"0", "20", "60 first", "60 second", "started from a timer"}));
    // Time for a timer that fires again to show up.
    pump_for(100ms);
    EXPECT_EQ(ran.size(), 5u) << "each runs once";
}

TEST(Dialogs, TheSeamAnswersInPlaceOfTheRealBoxes) {
    struct Seen {
        DialogKind kind;
        std::string title, text;
    };
    std::vector<Seen> seen;
    // Captured by reference, so changing it later changes what the same handler answers.
    bool answer = false;
    auto old = set_dialog_handler([&](DialogKind k, const std::string& t, const std::string& x) {
        seen.push_back({k, t, x});
        return answer;
    });
    show_info("提示", "第一行\n第二行");
    show_error("错误", "x");
    EXPECT_FALSE(ask_yes_no("确认重置", "确定要重置所有配置为默认值吗？"));
    answer = true;
    EXPECT_TRUE(ask_yes_no("确认重置", "?"));
    // The four calls came through in order, the notices as well as the questions, and no real box
    // stopped the test.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].kind, DialogKind::info);
    EXPECT_EQ(seen[0].text, "第一行\n第二行");
    EXPECT_EQ(seen[1].kind, DialogKind::error);
    EXPECT_EQ(seen[2].kind, DialogKind::yes_no);
    EXPECT_EQ(seen[2].title, "确认重置");
    // Setting a handler gives back the one it replaces, so this both restores the old one and
    // shows that the test's own was still in place.
    auto mine = set_dialog_handler(old);
    EXPECT_TRUE(static_cast<bool>(mine));
}

TEST(Widgets_, ObjectsAndWindowsMayEndInEitherOrder) {
    auto top = std::make_unique<TopLevel>("order", 200, 100);
    auto frame = std::make_unique<Frame>(*top);
    auto entry = std::make_unique<Entry>(*frame);
    top->set_layout<StackLayout>().add(*frame);
    frame->set_layout<StackLayout>().add(*entry);
    int changes = 0;
    entry->on_change = [&] { ++changes; };
    // The frame goes first: the entry's window goes with it, its object stays harmless.
    frame.reset();
    EXPECT_EQ(entry->hwnd(), nullptr);
    EXPECT_EQ(entry->parent(), nullptr);
    // With the window gone there is nothing to hold the text, so the call must do nothing and the
    // text reads as empty.
    entry->set_text("nothing happens");
    EXPECT_EQ(entry->text(), "");
    entry.reset();
    // The top level's layout once held the frame, which is gone; laying out must not reach for it.
    flush_layout();
    top.reset();
}

// Someone else's procedure put in front of a control after ours.
WNDPROC g_before_ours = nullptr;
// A window procedure gets no pointer to the test, so what it saw is kept in globals and reset for
// each case.
int g_seen_by_other = 0;
bool g_other_saw_ncdestroy = false;
LRESULT CALLBACK other_subclass(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    ++g_seen_by_other;
    if (msg == WM_NCDESTROY) g_other_saw_ncdestroy = true;
    // Everything is handed on to the procedure that stood there before, so the widget still gets
    // its messages.
    return CallWindowProcW(g_before_ours, h, msg, wp, lp);
}

// Two procedures are stacked on one window, and the widget may be destroyed while its own is not
// the front one. If it then put back the procedure it had saved, it would cut the other out of the
// chain.
TEST_F(Widgets, AControlSubclassedAfterOursKeepsItsWidgetAndEndsCleanlyInEitherOrder) {
    struct Case {
        const char* what;
        bool other_leaves_first;  // it puts our procedure back before the widget goes
    };
    for (const Case& c : {Case{"the other procedure leaves first", true},
                          Case{"the widget goes while the other is in front", false}}) {
        auto e = std::make_unique<Entry>(*frame);
        stack->add(*e);
        settle();
        const HWND h = e->hwnd();
        int changes = 0;
        e->on_change = [&] { ++changes; };
        g_seen_by_other = 0;
        g_other_saw_ncdestroy = false;
        // SetWindowLongPtrW returns the procedure it replaces. It is stored before the next
        // message is sent, because other_subclass calls through it.
        g_before_ours = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&other_subclass)));
        type(h, L"ab");
        EXPECT_EQ(changes, 2) << c.what << ": the notifications still reach the entry";
        EXPECT_EQ(e->text(), "ab") << c.what;
        EXPECT_GT(g_seen_by_other, 0) << c.what;
        if (c.other_leaves_first) {
            SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_before_ours));
            type(h, L"c");
            EXPECT_EQ(changes, 3) << c.what;
            e.reset();
            // The other procedure had left before the window ended, so it must not see the end of
            // it.
            EXPECT_FALSE(g_other_saw_ncdestroy) << c.what;
        } else {
            e.reset();
            // WM_NCDESTROY is the last message a window gets, so seeing it means the other
            // procedure stayed in the chain to the end.
            EXPECT_TRUE(g_other_saw_ncdestroy) << c.what << ": the window went through the whole chain";
        }
        EXPECT_FALSE(IsWindow(h)) << c.what;
        // The counts are those from typing, three with the extra "c" and two without, so the
        // destruction caused no further notification.
        EXPECT_EQ(changes, c.other_leaves_first ? 3 : 2) << c.what << ": nothing reached the gone widget";
    }
}

TEST_F(Widgets, ANewSizeIsLaidOutInItsWmSizeAndAChangeWithoutPostingAnything) {
    Label l(*frame, "short");
    stack->add(l, {.side = Side::top, .anchor = Anchor::w});
    Frame filler(*frame);
    stack->add(filler, {.fill = Fill::both, .expand = true});
    settle();
    // The high word tells what is in the queue now. It has to be empty here, or the later look for
    // a posted message would prove nothing.
    ASSERT_EQ(HIWORD(GetQueueStatus(QS_POSTMESSAGE)), 0);

    // A change waits for the end of what made it, and posts nothing to get there.
    const int before = l.geometry().w;
    l.set_text("a text a good deal longer than the one before");
    // The new text is set but the label keeps its old width until the flush, so several changes
    // can share one layout.
    EXPECT_EQ(l.geometry().w, before);
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_POSTMESSAGE)) << "nothing posted";
    flush_layout();
    EXPECT_GT(l.geometry().w, before);

    // A new size of the window is laid out before SetWindowPos returns.
    RECT rc;
    GetWindowRect(top->hwnd(), &rc);
    // No flush or pump follows, so the sizes read below are right only if the layout ran inside
    // this call.
    SetWindowPos(top->hwnd(), nullptr, 0, 0, rc.right - rc.left + 80, rc.bottom - rc.top + 60,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client;
    GetClientRect(top->hwnd(), &client);
    EXPECT_EQ(frame->geometry().w, client.right);
    EXPECT_EQ(frame->geometry().h, client.bottom);
    EXPECT_EQ(filler.geometry().bottom(), client.bottom);
}

}  // namespace

namespace {

// A flow of buttons on a list as wide as its view: narrower, the buttons go
// on in more rows and the content grows taller, so the view can scroll to
// them; wider again, they come back into fewer rows.
TEST_F(Widgets, AFlowWrapsToTheWidthItIsGivenAndItsParentMakesRoomForTheRows) {
    ScrollView view(*frame);
    stack->add(view, {.fill = Fill::both, .expand = true});
    Frame flow(view);
    view.set_layout<StackLayout>().add(flow, {.fill = Fill::x});
    auto& buttons_flow = flow.set_layout<FlowLayout>();
    std::vector<std::unique_ptr<Button>> buttons;
    for (int i = 0; i < 6; ++i) {
        buttons.push_back(std::make_unique<Button>(flow, "按钮 " + std::to_string(i)));
        buttons.back()->set_width_px(90);
        buttons_flow.add(*buttons.back(), Pad::all(5));
    }
    // Buttons in one row share their y, so the number of different y values is the number of rows.
    const auto rows = [&] {
        std::vector<int> tops;
        for (auto& b : buttons)
            if (std::find(tops.begin(), tops.end(), b->geometry().y) == tops.end()) tops.push_back(b->geometry().y);
        return static_cast<int>(tops.size());
    };
    for (const int client_w : {600, 330, 230, 150, 700}) {
        SCOPED_TRACE(client_w);
        // The widths are meant for the client area, so the caption and borders are added before
        // the window is resized.
        RECT want{0, 0, top->scale(client_w), top->scale(400)};
        AdjustWindowRectEx(&want, static_cast<DWORD>(GetWindowLongW(top->hwnd(), GWL_STYLE)), FALSE, 0);
        SetWindowPos(top->hwnd(), nullptr, 0, 0, want.right - want.left, want.bottom - want.top,
                     SWP_NOMOVE | SWP_NOZORDER);
        settle();
        RECT client;
        GetClientRect(view.hwnd(), &client);
        // A button takes 90 plus 5 on each side, which is 100. At a width of 330 three fit, and
        // six buttons need (6 + 3 - 1) / 3 = 2 rows; at 150 one fits, which gives six. The width
        // is read from the view, so a scrollbar that takes some of it is counted in.
        const int per_row = std::max(1, static_cast<int>(client.right) / top->scale(100));
        const int expected = (6 + per_row - 1) / per_row;
        EXPECT_EQ(flow.geometry().w, client.right) << "as wide as the view";
        EXPECT_EQ(rows(), expected);
        for (auto& b : buttons) EXPECT_LE(b->geometry().right(), flow.geometry().w);
        // The pad of 5 above and below belongs to each row, so rows are counted with it.
        const int row_h = buttons[0]->geometry().h + top->scale(10);
        EXPECT_EQ(flow.geometry().h, expected * row_h) << "the flow is as tall as its rows";
        EXPECT_EQ(view.content_height(), flow.geometry().h) << "and what the view scrolls over too";
    }
}

// A long label in a flow breaks at its blanks instead of being cut.
TEST_F(Widgets, AWrappingLabelInAFlowGetsTheLinesItNeeds) {
    Frame flow(*frame);
    stack->add(flow, {.fill = Fill::x});
    const std::string line_text = "服务器状态：运行中 · PID 123456 · 已运行 27:59:59 · 在线玩家 70 · 下次计划：2026-12-22 04:00";
    Label l(flow, line_text + " · " + line_text);
    l.set_wraps(true);
    flow.set_layout<FlowLayout>().add(l);
    settle();
    // The natural size is that of the text on a single line, which gives the height to compare
    // with.
    const int line = l.natural_size().h;
    ASSERT_GT(l.natural_size().w, top->scale(600)) << "longer than the window is wide";
    EXPECT_LE(l.geometry().w, flow.geometry().w);
    EXPECT_GE(l.geometry().h, 2 * line - top->scale(8)) << "two lines or more";
    // The height the label reports for its width must be the one the layout gave it, and the flow
    // adds nothing to it.
    EXPECT_EQ(l.height_for_width(l.geometry().w), l.geometry().h);
    EXPECT_EQ(flow.geometry().h, l.geometry().h);
}

// "?" for the eye, its name for a screen reader; a click runs it as any button.
TEST_F(Widgets, ASymbolButtonIsNamedByItsWindowText) {
    SymbolButton b(*frame, "证书说明", "?");
    int clicks = 0;
    b.on_click = [&] { ++clicks; };
    stack->add(b);
    settle();
    EXPECT_EQ(quorvane_test::window_text(b.hwnd()), "证书说明");
    // The button type is a number in the low bits, not a flag of its own, so the mask is needed
    // before comparing.
    EXPECT_EQ(GetWindowLongW(b.hwnd(), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
    EXPECT_LT(b.geometry().w, top->scale(60)) << "as narrow as its symbol";
    // BM_CLICK acts as a press and release would, so this shows that an owner-drawn button still
    // reports its click.
    SendMessageW(b.hwnd(), BM_CLICK, 0, 0);
    EXPECT_EQ(clicks, 1);
}

}  // namespace
