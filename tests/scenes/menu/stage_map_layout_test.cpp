// The stage map's arithmetic: the snake of five to a row, the window of built buttons, the
// content height, the window centre from the scroll position, the pictures and reward boxes.
#include <gtest/gtest.h>

#include "scenes/menu/StageMapLayout.h"

namespace {

using namespace stagemap;

TEST(StageMapLayout, SnakeOfFiveFromTheBottom) {
    struct Case {
        int i, x, y;
    };
    const Case cases[] = {{0, 80, 114}, {4, 640, 114}, {5, 640, 264}, {9, 80, 264}, {10, 80, 414}, {11, 220, 414}};
    for (const Case& c : cases) {
        EXPECT_EQ(buttonX(c.i), c.x) << c.i;
        EXPECT_EQ(buttonY(c.i), c.y) << c.i;
    }
    EXPECT_FLOAT_EQ(contentHeight(12), 678.f);
    EXPECT_FLOAT_EQ(contentHeight(10), 528.f);
    EXPECT_FLOAT_EQ(buttonY(100), 3114.f);
}

TEST(StageMapLayout, LinesRunAlongTheRowAndUpAtItsEnd) {
    const LinePlace right = lineFor(0);  // even row: to the right
    EXPECT_EQ(right.anchorX, 0.f);
    EXPECT_EQ(right.x, 120.f);
    EXPECT_EQ(right.rotation, 0.f);
    const LinePlace up = lineFor(4);
    EXPECT_EQ(up.rotation, 90.f);
    EXPECT_EQ(up.y, 189.f);
    const LinePlace left = lineFor(6);  // odd row: to the left
    EXPECT_EQ(left.anchorX, 1.f);
    EXPECT_EQ(left.x, 460.f);
    EXPECT_EQ(lineFor(9).rotation, 90.f);
}

TEST(StageMapLayout, WindowAroundTheCentreStaysInsideTheMap) {
    struct Case {
        int centre, n, lo, hi;
    };
    const Case cases[] = {
        {0, 12, 0, 11},      // a small map: every stage
        {0, 500, 0, 25},     // not -25 to 25
        {100, 500, 75, 125},
        {490, 500, 465, 499},  // the end of the map ends the window
        {-5, 500, 0, 20},    // a position below the first row
    };
    for (const Case& c : cases) {
        const Window w = windowAround(c.centre, c.n);
        EXPECT_EQ(w.lo, c.lo) << c.centre;
        EXPECT_EQ(w.hi, c.hi) << c.centre;
    }
    // The window centre follows the inner container: 150 per row, five a row, one row down.
    EXPECT_EQ(centreForInnerY(0.f), -5);
    EXPECT_EQ(centreForInnerY(-2854.f), 90);
    EXPECT_EQ(centreForInnerY(-300.f), 5);
    // Centring on stage 100 asks for its row at the view's middle.
    EXPECT_FLOAT_EQ(centreY(100), 260.f - 3114.f);
}

TEST(StageMapLayout, PictureAndRewardBoxFromTheSave) {
    struct Case {
        int i, open, cleared, stars;
        Look look;
    };
    const Case cases[] = {
        {0, 0, 0, 0, Look::Open},     // stage 0 is never drawn locked
        {3, 0, 0, 0, Look::Locked},
        {3, 1, 1, 1, Look::Clear1},
        {3, 1, 1, 2, Look::Clear2},
        {3, 1, 1, 3, Look::Clear3},
        {3, 1, 1, 0, Look::Open},     // cleared with no star
        {3, 1, 0, 3, Look::Open},     // stars without a clear
        {3, 2, 1, 3, Look::Locked},   // only 1 opens
    };
    for (const Case& c : cases) EXPECT_EQ(lookOf(c.i, c.open, c.cleared, c.stars), c.look) << c.i << c.open << c.stars;
    EXPECT_STREQ(frameOf(Look::Clear1), "menu/mh/stage_clear0.webp");
    EXPECT_STREQ(frameOf(Look::Clear3), "menu/mh/stage_clear2.webp");

    EXPECT_TRUE(showsRewardBox(Look::Locked, 0, 1));
    EXPECT_TRUE(showsRewardBox(Look::Open, 0, 3));
    EXPECT_FALSE(showsRewardBox(Look::Clear2, 1, 2));  // cleared: the gift was given
    EXPECT_FALSE(showsRewardBox(Look::Open, 1, 2));    // cleared with no star, not locked
    EXPECT_FALSE(showsRewardBox(Look::Open, 0, 0));
    BoxShine shine;
    ASSERT_TRUE(boxShineOf(3, &shine));
    EXPECT_EQ(shine.count, 27);
    EXPECT_EQ(shine.dy, -5.f);
    ASSERT_TRUE(boxShineOf(2, &shine));
    EXPECT_EQ(shine.count, 20);
    EXPECT_FALSE(boxShineOf(1, &shine));
}

}  // namespace
