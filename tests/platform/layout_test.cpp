/*
 * Checks the layout arithmetic on plain numbers, without any window. The stack functions cut
 * strips from the sides of a container, the grid functions size columns and rows by their items,
 * and the flow function wraps items into rows. Each arranging function returns one rectangle per
 * item in the order of the items, so r[i] belongs to item i. The natural functions give the size
 * the items would like to have, and the scaling functions convert pixel values for a screen's dpi.
 */
#include "platform/layout.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform;
using namespace platform::layout;

namespace {

// The main window's three rows: a notebook that takes the spare height, a
// link row and a log that keep theirs.
std::vector<StackItem> main_window_rows(Size notebook, Size link_row, Size log) {
    // Pads are given as left, top, right, bottom. Filling lets an item use the room of its strip,
    // while expanding makes the strip itself grow, so the log fills the width but keeps its
    // height.
    return {
        {.natural = notebook, .fill = Fill::both, .expand = true, .pad = {10, 5, 10, 5}},
        {.natural = link_row, .fill = Fill::x, .pad = {10, 5, 10, 0}},
        {.natural = log, .fill = Fill::both, .pad = {10, 5, 10, 5}},
    };
}

TEST(StackLayout, OnlyTheExpandingItemFollowsTheContainerHeight) {
    // The rows need 210, 25 and 210 with their pads. At height 700 the notebook gets 700 - 10 - 25
    // - 210 = 455, the link row starts at 470 and the log at 495, ending 5 above the bottom.
    auto rows = main_window_rows({300, 200}, {100, 20}, {700, 200});
    for (int height : {500, 700, 1000}) {
        auto r = stack_arrange(rows, {900, height});
        SCOPED_TRACE(height);
        EXPECT_EQ(r[0], (Rect{10, 5, 880, height - 10 - 25 - 210}));
        EXPECT_EQ(r[1], (Rect{10, height - 230, 880, 20}));
        EXPECT_EQ(r[2], (Rect{10, height - 205, 880, 200}));
    }
}

TEST(StackLayout, NaturalSizeIsTheSumOfTheStackAndTheWidestItem) {
    auto rows = main_window_rows({300, 200}, {100, 20}, {700, 200});
    // The log is the widest with 700 + 20, and the three heights with their pads add up.
    EXPECT_EQ(stack_natural(rows), (Size{720, 210 + 25 + 210}));
    std::vector<StackItem> row{{.natural = {50, 10}, .side = Side::left, .pad = {10, 0, 5, 0}},
                               {.natural = {30, 25}, .side = Side::left, .pad = Pad::all(2)}};
    // For items placed from the left the roles change: the widths add up, 65 + 34, and the height
    // is the larger one, 25 + 4 = 29.
    EXPECT_EQ(stack_natural(row), (Size{65 + 34, 29}));
    EXPECT_EQ(stack_natural({}), (Size{0, 0}));
}

TEST(StackLayout, UnfilledItemsKeepTheirSizeAndSitAtTheirAnchor) {
    struct Case {
        const char* what;
        StackItem item;
        Rect expected;
    };
    // Without further settings an item sits at the top and is centred: (100 - 40) / 2 = 30. At a
    // side it is centred vertically, (100 - 10) / 2 = 45, and pads are taken off before a fill,
    // leaving 100 - 5 - 5 = 90.
    const Case cases[] = {
        {"top, centred horizontally", {.natural = {40, 10}}, {30, 0, 40, 10}},
        {"top, anchored west", {.natural = {40, 10}, .anchor = Anchor::w}, {0, 0, 40, 10}},
        {"right side, at the right end, centred vertically",
         {.natural = {40, 10}, .side = Side::right}, {60, 45, 40, 10}},
        {"left with pads", {.natural = {40, 10}, .side = Side::left, .pad = {10, 0, 5, 0}}, {10, 45, 40, 10}},
        {"bottom, filled x with side pads",
         {.natural = {40, 10}, .side = Side::bottom, .fill = Fill::x, .pad = {5, 5, 5, 0}}, {5, 90, 90, 10}},
        {"fill y on the right", {.natural = {16, 10}, .side = Side::right, .fill = Fill::y}, {84, 0, 16, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<StackItem> one{c.item};
        EXPECT_EQ(stack_arrange(one, {100, 100})[0], c.expected);
    }
}

// The order of the items decides who gets the corners. The bar takes 35 from the bottom over the
// full width, the scrollbar then 16 from the right of the remaining 565, and the canvas what is
// left, 784 by 565.
TEST(StackLayout, ButtonBarFirstAtTheBottomThenScrollbarThenCanvas) {
    std::vector<StackItem> page{
        {.natural = {300, 30}, .side = Side::bottom, .fill = Fill::x, .pad = {5, 5, 5, 0}},
        {.natural = {16, 50}, .side = Side::right, .fill = Fill::y},
        {.natural = {378, 265}, .side = Side::left, .fill = Fill::both, .expand = true},
    };
    auto r = stack_arrange(page, {800, 600});
    EXPECT_EQ(r[0], (Rect{5, 570, 790, 30}));
    EXPECT_EQ(r[1], (Rect{784, 0, 16, 565}));
    EXPECT_EQ(r[2], (Rect{0, 0, 784, 565}));
}

TEST(StackLayout, ExpandingItemsShareTheSpareSpace) {
    std::vector<StackItem> two{{.natural = {10, 10}, .fill = Fill::y, .expand = true},
                               {.natural = {10, 30}, .fill = Fill::y, .expand = true}};
    // The spare 100 - 10 - 30 = 60 is split evenly and not by natural size: 10 + 30 = 40 and 30 +
    // 30 = 60.
    auto r = stack_arrange(two, {10, 100});
    EXPECT_EQ(r[0], (Rect{0, 0, 10, 40}));
    EXPECT_EQ(r[1], (Rect{0, 40, 10, 60}));
}

// Earlier items are served first: 40, then the remaining 20, then 0. A height never becomes
// negative.
TEST(StackLayout, TooSmallAContainerSqueezesTheLastItemsToNothing) {
    std::vector<StackItem> three{{.natural = {10, 40}}, {.natural = {10, 40}}, {.natural = {10, 40}}};
    auto r = stack_arrange(three, {10, 60});
    EXPECT_EQ(r[0].h, 40);
    EXPECT_EQ(r[1].h, 20);
    EXPECT_EQ(r[2].h, 0);
}

TEST(GridLayout, CellsTakeTheWidestAndTallestItemAndCentreTheOthers) {
    std::vector<GridItem> g{
        {.natural = {80, 20}, .row = 0, .column = 0, .pad = {6, 5, 6, 5}},
        {.natural = {200, 24}, .row = 0, .column = 1, .pad = {6, 5, 6, 5}},
        {.natural = {60, 20}, .row = 1, .column = 0, .pad = {6, 5, 6, 5}},
        {.natural = {180, 24}, .row = 1, .column = 1, .pad = {6, 5, 6, 5}},
    };
    // Column 0 is 80 + 12 = 92 wide, column 1 is 200 + 12 = 212, and each row is 24 + 10 = 34
    // high.
    EXPECT_EQ(grid_natural(g), (Size{92 + 212, 34 + 34}));
    auto r = grid_arrange(g);
    // The first item is 4 lower than its row allows, so it moves down by 2 from the pad: 5 + 2 =
    // 7. The third is 20 narrower than the widest in its column and moves right by 10: 6 + 10 =
    // 16.
    EXPECT_EQ(r[0], (Rect{6, 7, 80, 20}));
    EXPECT_EQ(r[1], (Rect{98, 5, 200, 24}));
    EXPECT_EQ(r[2], (Rect{16, 41, 60, 20}));
    EXPECT_EQ(r[3], (Rect{108, 39, 180, 24}));
}

// The first item makes the column 100 wide. An item of 40 then stands at 0 when held west, at 60
// when held east, and is stretched to 100 when held on both sides.
TEST(GridLayout, StickyCellsAlignOrStretch) {
    std::vector<GridItem> g{{.natural = {100, 20}, .row = 0, .column = 0},
                            {.natural = {40, 10}, .row = 1, .column = 0, .sticky = sticky_w},
                            {.natural = {40, 10}, .row = 2, .column = 0, .sticky = sticky_e},
                            {.natural = {40, 10}, .row = 3, .column = 0, .sticky = sticky_ew}};
    auto r = grid_arrange(g);
    EXPECT_EQ(r[1], (Rect{0, 20, 40, 10}));
    EXPECT_EQ(r[2], (Rect{60, 30, 40, 10}));
    EXPECT_EQ(r[3], (Rect{0, 40, 100, 10}));
}

// The span needs 150 where its two columns have 100. The missing 50 all go to column 1, so column
// 0 keeps 50 and column 2 starts at 150.
TEST(GridLayout, ASpanThatNeedsMoreWidensItsLastColumnOnly) {
    std::vector<GridItem> g{{.natural = {50, 10}, .row = 0, .column = 0},
                            {.natural = {50, 10}, .row = 0, .column = 1},
                            {.natural = {10, 10}, .row = 0, .column = 2},
                            {.natural = {150, 20}, .row = 1, .column = 0, .columnspan = 2, .pad = {0, 10, 0, 10}}};
    EXPECT_EQ(grid_natural(g), (Size{160, 50}));
    auto r = grid_arrange(g);
    // The column now runs from 50 to 150, so the item starts at 50 + (100 - 50) / 2.
    EXPECT_EQ(r[1], (Rect{75, 0, 50, 10}));  // centred in the widened column
    EXPECT_EQ(r[2], (Rect{150, 0, 10, 10}));
    EXPECT_EQ(r[3], (Rect{0, 20, 150, 20}));
}

TEST(GridLayout, ASpanThatFitsIsCentredOverItsColumns) {
    std::vector<GridItem> g{{.natural = {100, 10}, .row = 0, .column = 0},
                            {.natural = {100, 10}, .row = 0, .column = 1},
                            {.natural = {120, 10}, .row = 1, .column = 0, .columnspan = 2}};
    // The columns have 200 together and nothing is widened: (200 - 120) / 2 = 40.
    EXPECT_EQ(grid_arrange(g)[2], (Rect{40, 10, 120, 10}));
}

TEST(Scaling, RoundsLikeMulDiv) {
    struct Case { int px, dpi, expected; };
    // Halves are rounded away from zero on both sides: 10 * 120 / 96 = 12.5 gives 13, and -12.5
    // gives -13. Plain integer division would give 12 and -12.
    const Case cases[] = {{10, 96, 10}, {10, 120, 13}, {10, 144, 15}, {5, 144, 8}, {1, 120, 1},
                          {0, 192, 0}, {-10, 120, -13}, {900, 192, 1800}};
    for (auto c : cases) EXPECT_EQ(scale_px(c.px, c.dpi), c.expected) << c.px << " at " << c.dpi;
    EXPECT_EQ(scale_pad({10, 5, 10, 0}, 144), (Pad{15, 8, 15, 0}));
}

}  // namespace

namespace {

TEST(GridLayout, WithinAWidthTheNarrowColumnGivesWayAndSpansEndInside) {
    // Label, entry, two side buttons; a bar spanning label and entry; a row
    // spanning everything.
    const std::vector<GridItem> items{
        {.natural = {100, 20}, .row = 0, .column = 0},
        {.natural = {300, 20}, .row = 0, .column = 1},
        {.natural = {60, 20}, .row = 0, .column = 2},
        {.natural = {20, 20}, .row = 0, .column = 3},
        {.natural = {380, 30}, .row = 1, .column = 0, .columnspan = 2},
        {.natural = {700, 30}, .row = 2, .column = 0, .columnspan = 5},
    };
    struct Case {
        const char* what;
        int width;
        int entry_w;
    };
    for (const Case& c : {Case{"wide enough: as without a width", 1000, 300},
                          Case{"narrower: the entry gives the difference", 600, 300 - (700 - 600)},
                          Case{"never below the least, and cut at the width", 200, 100}}) {
        SCOPED_TRACE(c.what);
        // The last arguments name the column that gives way and its least width. At 600 the
        // entry's column gives up 100 of its 300. At 200 it stops at 120, but starts at 100 behind
        // the label, so the entry is cut to 100 at the right edge.
        const auto r = grid_arrange(items, c.width, 1, 120);
        EXPECT_EQ(r[1].w, c.entry_w);
        EXPECT_LE(r[5].right(), c.width) << "the span over every column";
        if (c.width == 600) EXPECT_EQ(r[2].x, r[1].x + c.entry_w) << "the side buttons follow the narrower entry";
    }
    const auto wide = grid_arrange(items, 1000, 1, 120);
    const auto plain = grid_arrange(items);
    // The span is left out of this loop, since its cell grows with the width; below, just its own
    // width is checked.
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(wide[i], plain[i]) << "wider: the form as it is, item " << i;
    EXPECT_EQ(wide[5].w, 700) << "the span over the last column keeps its width in the larger cell";
}

TEST(FlowLayout, ItemsWrapIntoRowsThatFitTheWidth) {
    // With its pads an item takes 110 in width, and 30 or 40 in height.
    const std::vector<FlowItem> items{{{100, 20}, Pad::all(5)}, {{100, 30}, Pad::all(5)}, {{100, 20}, Pad::all(5)}};
    struct Case {
        const char* what;
        int width;
        std::vector<Rect> rects;
        Size size;
    };
    // At 250 two items take 220 and a third would reach 330, so it starts a new row. The first row
    // is 40 high because of its tallest item, which puts the third at 40 + 5 = 45 and makes the
    // whole 40 + 30 = 70 high.
    for (const Case& c : {
             Case{"one row", 400, {{5, 5, 100, 20}, {115, 5, 100, 30}, {225, 5, 100, 20}}, {330, 40}},
             Case{"two rows, the second below the tallest of the first", 250,
                  {{5, 5, 100, 20}, {115, 5, 100, 30}, {5, 45, 100, 20}}, {220, 70}},
             Case{"one a row", 120, {{5, 5, 100, 20}, {5, 35, 100, 30}, {5, 75, 100, 20}}, {110, 100}},
             Case{"narrower than an item: it is narrowed", 60, {{5, 5, 50, 20}, {5, 35, 50, 30}, {5, 75, 50, 20}}, {60, 100}},
         }) {
        SCOPED_TRACE(c.what);
        const FlowResult r = flow_arrange(items, c.width);
        EXPECT_EQ(r.rects, c.rects);
        EXPECT_EQ(r.size, c.size);
    }
    // A label that wraps at its width is as tall as it says.
    const FlowResult r = flow_arrange(items, 120, {20, 60, 20});
    EXPECT_EQ(r.rects[1], (Rect{5, 35, 100, 60}));
    EXPECT_EQ(r.size.h, 30 + 70 + 30);
}

}  // namespace

namespace {

// Rows are ordered by number and need not start at 0, so something can be put on top without
// renumbering the rest. The row at -1 is 30 high, which puts row 0 at 30 and row 1 at 50.
TEST(GridLayout, ARowNumberedBelowZeroStandsAboveTheOthers) {
    const std::vector<GridItem> items{{.natural = {100, 20}, .row = 0},
                                      {.natural = {300, 30}, .row = -1, .columnspan = 2},
                                      {.natural = {50, 20}, .row = 1, .column = 1}};
    const auto r = grid_arrange(items);
    EXPECT_EQ(r[1].y, 0);
    EXPECT_EQ(r[0].y, 30);
    EXPECT_EQ(r[2].y, 50);
    // The span of 300 finds columns of 100 and 50, and the second is widened to 200. The heights
    // are 30 + 20 + 20.
    EXPECT_EQ(grid_natural(items), (Size{300, 70}));
}

}  // namespace
