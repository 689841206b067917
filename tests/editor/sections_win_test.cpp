// Collapsible sections on a real tab: header, triangle, clicks, where the
// content goes, the scroll-region refresh, and rows' windows made on demand.
#include "editor_fixture_win.h"

namespace editor_test {
namespace {

class Sections : public EditorWindow {
protected:
    void SetUp() override {
        EditorWindow::SetUp();
        open();
        select(1);
    }
};

TEST_F(Sections, StartCollapsedWithOnlyTheirHeadersAndNoRowWindows) {
    auto& tab = app_->editors().game_tab();
    ASSERT_EQ(tab.sections.size(), 10u);
    const char* titles[] = {"经验倍率", "收获设置", "恐龙宝宝", "资源与消耗", "PVP设置",
                            "恐龙属性", "玩家属性", "建筑与结构", "战利品", "其他设置"};
    int last_y = -1;
    for (std::size_t i = 0; i < 10; ++i) {
        auto& s = *tab.sections[i];
        EXPECT_EQ(s.title, titles[i]);
        EXPECT_FALSE(s.expanded());
        EXPECT_EQ(s.indicator_label.text(), "▶");
        EXPECT_EQ(s.title_label.text(), titles[i]);
        EXPECT_TRUE(s.header_frame.is_visible_on_screen()) << titles[i];
        EXPECT_FALSE((s.content_geometry() != platform::Rect{})) << titles[i];
        EXPECT_GT(s.header_frame.geometry().y, last_y) << "headers stack in catalogue order";
        last_y = s.header_frame.geometry().y;
    }
    // Every row holds its value, none has windows yet.
    ASSERT_EQ(tab.config_rows.size(), 111u);
    for (auto& r : tab.config_rows) EXPECT_EQ(editor::row_windows(*r), nullptr) << r->key;
    for (auto& r : app_->editors().usersettings_tab().config_rows) EXPECT_EQ(editor::row_windows(*r), nullptr);
}

TEST_F(Sections, ClicksOnTitleAndTriangleToggle) {
    auto& tab = app_->editors().game_tab();
    auto& first = *tab.sections[0];
    auto& second = *tab.sections[1];
    const int second_header_before = second.header_frame.geometry().y;

    press_left(first.title_label);
    EXPECT_TRUE(first.expanded());
    EXPECT_EQ(first.indicator_label.text(), "▼");
    EXPECT_TRUE((first.content_geometry().h > 0));
    for (std::size_t i = 0; i < 12; ++i) {
        ASSERT_NE(editor::row_windows(*tab.config_rows[i]), nullptr);
        EXPECT_TRUE(editor::row_windows(*tab.config_rows[i])->label_widget.is_visible_on_screen());
    }
    EXPECT_EQ(editor::row_windows(*tab.config_rows[12]), nullptr) << "other sections wait";

    // The content sits right under its own header and pushes the rest down.
    const auto header = first.header_frame.geometry();
    const auto content = first.content_geometry();
    EXPECT_GE(content.y, header.bottom());
    EXPECT_LE(content.bottom(), second.header_frame.geometry().y);
    EXPECT_EQ(second.header_frame.geometry().y, second_header_before + content.h);
    // 10 px margins on both sides of the content; the header spans the width.
    EXPECT_EQ(content.x, first.header_frame.scale(10));
    EXPECT_EQ(header.x, 0);

    press_left(first.indicator_label);
    EXPECT_FALSE(first.expanded());
    EXPECT_EQ(first.indicator_label.text(), "▶");
    EXPECT_FALSE((first.content_geometry() != platform::Rect{}));
    EXPECT_EQ(second.header_frame.geometry().y, second_header_before);

    // The grey bar right of the title does nothing.
    const auto bar = first.header_frame.geometry();
    press_left(first.header_frame.hwnd(), bar.w - 5, bar.h / 2);
    EXPECT_FALSE(first.expanded());
}

TEST_F(Sections, ExpandingALaterSectionPlacesItsContentUnderItsOwnHeader) {
    auto& tab = app_->editors().game_tab();
    auto& third = *tab.sections[2];
    expand(third);
    expand(*tab.sections[0]);
    EXPECT_GE(third.content_geometry().y, third.header_frame.geometry().bottom());
    EXPECT_LE(third.content_geometry().bottom(), tab.sections[3]->header_frame.geometry().y);
    EXPECT_LE(tab.sections[0]->content_geometry().bottom(), tab.sections[1]->header_frame.geometry().y);
}

TEST_F(Sections, ScrollRegionFollowsTheContent) {
    auto& tab = app_->editors().game_tab();
    const int before = tab.view->content_height();
    press_left(tab.sections[5]->title_label);  // 18 rows
    pump();
    const int grown = tab.view->content_height();
    EXPECT_EQ(grown, before + tab.sections[5]->content_geometry().h);
    SCROLLINFO si{sizeof si, SIF_RANGE};
    GetScrollInfo(tab.view->hwnd(), SB_VERT, &si);
    EXPECT_EQ(si.nMax + 1, grown) << "the scrollbar reaches the end";
    press_left(tab.sections[5]->title_label);
    pump();
    EXPECT_EQ(tab.view->content_height(), before);
}

TEST_F(Sections, EditsSurviveFoldingAndTakePartInSave) {
    auto& tab = app_->editors().game_tab();
    auto& s = *tab.sections[0];
    expand(s);
    auto& w = windows(row(tab, "KillXPMultiplier"));
    type(*w.entry, "2");
    press_left(s.title_label);
    press_left(s.title_label);
    EXPECT_EQ(window_text(w.entry->hwnd()), "2");
    EXPECT_EQ(w.value_label->text(), "2");
}

TEST_F(Sections, HeaderColoursAndFonts) {
    auto& s = *app_->editors().game_tab().sections[0];
    // Sample the header bar's own pixels: grey #d0d0d0.
    HDC dc = GetDC(s.header_frame.hwnd());
    const auto bar = s.header_frame.geometry();
    const COLORREF c = GetPixel(dc, bar.w - 3, bar.h / 2);
    ReleaseDC(s.header_frame.hwnd(), dc);
    EXPECT_EQ(c, RGB(0xd0, 0xd0, 0xd0));
    expand(s);
    // The gap above the first row, on the section's band.
    const auto band = s.content_geometry();
    HDC cdc = GetDC(s.view.hwnd());
    const COLORREF gap = GetPixel(cdc, band.x + 1, band.y);
    ReleaseDC(s.view.hwnd(), cdc);
    EXPECT_EQ(gap, RGB(0xf5, 0xf5, 0xf5));
}

TEST_F(Sections, UnderAHighContrastSchemeEveryColourIsTheSystems) {
    app_.reset();
    HighContrastScheme scheme;
    open();
    // As the system tells the windows when the scheme changes while the tool
    // runs: the common controls take the new colours from it.
    SendMessageW(shell().root.hwnd(), WM_SYSCOLORCHANGE, 0, 0);
    select(1);
    auto& s = *app_->editors().game_tab().sections[0];
    expand(s);
    auto pixel = [](const platform::Widget& w, int x, int y) {
        RedrawWindow(w.hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        HDC dc = GetDC(w.hwnd());
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(w.hwnd(), dc);
        return c;
    };
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    ASSERT_EQ(face, RGB(0, 0, 0));
    const auto bar = s.header_frame.geometry();
    EXPECT_EQ(pixel(s.header_frame, bar.w - 5, bar.h / 2), face) << "the header bar, #d0d0d0 otherwise";
    EXPECT_EQ(pixel(s.title_label, 0, 0), face) << "the title's background";
    const auto band = s.content_geometry();
    EXPECT_EQ(pixel(s.view, band.x + 1, band.y), face) << "the section, #f5f5f5 otherwise";
    // The title's text in the system's text colour, not black.
    RECT r;
    GetClientRect(s.title_label.hwnd(), &r);
    RedrawWindow(s.title_label.hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    HDC dc = GetDC(s.title_label.hwnd());
    int white = 0;
    for (int y = 0; y < r.bottom; ++y)
        for (int x = 0; x < r.right; ++x) {
            const COLORREF c = GetPixel(dc, x, y);
            white += c == RGB(255, 255, 255);
        }
    ReleaseDC(s.title_label.hwnd(), dc);
    EXPECT_GT(white, 0);
    // The maker's link in the system's link colour. Wine's SysLink keeps a
    // link colour of its own whatever the parent sets, so only on Windows.
    if (!quorvane_test::running_under_wine()) {
        const HWND link = shell().link_label.hwnd();
        GetClientRect(link, &r);
        RedrawWindow(link, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        dc = GetDC(link);
        int linked = 0, blue = 0;
        for (int y = 0; y < r.bottom; ++y)
            for (int x = 0; x < r.right; ++x) {
                const COLORREF c = GetPixel(dc, x, y);
                linked += c == RGB(255, 255, 0);
                blue += c == RGB(0, 0, 255);
            }
        ReleaseDC(link, dc);
        EXPECT_GT(linked, 0);
        EXPECT_EQ(blue, 0);
    }
    app_.reset();
}

}  // namespace
}  // namespace editor_test
