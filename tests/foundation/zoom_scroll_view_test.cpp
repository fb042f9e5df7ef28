/*
 * Drives the zooming scroll view through simulated touches and direct calls, with a 720 x 1000
 * view over a 1440 x 2000 container. The inner position is the container's offset, so at zoom 1 it
 * runs from (-720, -1000) to (0, 0). A pinch needs a first move, which records the finger
 * distance, before a second one can change the zoom.
 */
#include "foundation/TNZoomScrollView.h"
#include "node_fixture.h"

namespace {

class ZoomView : public NodeTest {
protected:
    void SetUp() override {
        NodeTest::SetUp();
        view = TNZoomScrollView::create();
        ASSERT_NE(view, nullptr);
        view->setContentSize(engine::Size(720, 1000));
        view->setDirection(engine::ui::ScrollView::Direction::BOTH);
        view->setInnerContainerSize(engine::Size(1440, 2000));
        view->setAnchorPoint(engine::Vec2(0, 0));
        view->setPosition(0, 0);  // covers (0, 0) to (720, 1000)
        screen->addChild(view);
        world.step();
    }
    engine::Vec2 inner() { return view->getInnerContainerPosition(); }
    // Puts the fingers evenly about x = 360, so they are twice halfDistance apart: pinch(60) means
    // 120 points, the same as startPinch.
    void pinch(float halfDistance) {
        world.touches(engine::TouchPhase::MOVED, {{1, {360 - halfDistance, 500}}, {2, {360 + halfDistance, 500}}});
    }
    void startPinch() {
        world.touches(engine::TouchPhase::BEGAN, {{1, {300, 500}}, {2, {420, 500}}});
    }
    TNZoomScrollView* view = nullptr;
};

TEST_F(ZoomView, DefaultsAfterInitialisation) {
    EXPECT_FLOAT_EQ(view->m_zoom, 1.0f);
    EXPECT_FLOAT_EQ(view->m_minZoom, 1.0f);
    EXPECT_FLOAT_EQ(view->m_maxZoom, 1.0f);
    EXPECT_FLOAT_EQ(view->m_zoomSensitivity, 0.005f);
    EXPECT_FALSE(view->m_bZoomOn);
    EXPECT_TRUE(view->m_bOriginSizeSet);
    view->setInnerContainerSize(engine::Size(100, 100));
    EXPECT_EQ(view->m_originSize.width, 1440);  // the first size stays the origin
}

TEST_F(ZoomView, CheckBoardPositionClampsEachAxis) {
    struct Case {
        engine::Vec2 in, out;
    } cases[] = {
        {{10, -5}, {0, -5}},
        {{-900, -5}, {-720, -5}},
        {{-100, -1500}, {-100, -1000}},
        {{-720, -1000}, {-720, -1000}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(view->checkBoardPosition(c.in));
        EXPECT_FLOAT_EQ(inner().x, c.out.x);
        EXPECT_FLOAT_EQ(inner().y, c.out.y);
    }

    view->setInnerContainerSize(engine::Size(300, 400));  // smaller than the view
    // The lower limits are now positive: 720 - 300 = 420 and 1000 - 400 = 600. -10 is below 420
    // and is raised to it, while 20 is above 0 and becomes 0 instead of 600, so the upper limit
    // wins.
    view->checkBoardPosition({-10, 20});
    EXPECT_FLOAT_EQ(inner().x, 420);
    EXPECT_FLOAT_EQ(inner().y, 0);
}

TEST_F(ZoomView, PinchWithinTheBounds) {
    // Both limits default to 1, so the range has to be widened before a pinch can change anything.
    view->setMinZoom(0.5f);
    view->setMaxZoom(2.0f);
    startPinch();
    pinch(60);  // first step: records the distance only
    EXPECT_FLOAT_EQ(view->m_zoom, 1.0f);
    EXPECT_FLOAT_EQ(view->m_lastPinchDistance, 120);
    pinch(60);  // fingers still: nothing changes
    EXPECT_FLOAT_EQ(view->m_zoom, 1.0f);
    // Going from 120 to 220 apart at a sensitivity of 0.005 adds 0.5, and the container size
    // follows: 1440 * 1.5 = 2160.
    pinch(110);  // 100 points wider
    EXPECT_FLOAT_EQ(view->m_zoom, 1.5f);
    EXPECT_FLOAT_EQ(view->getInnerContainer()->getScale(), 1.5f);
    EXPECT_FLOAT_EQ(view->getInnerContainerSize().width, 2160);
    EXPECT_FLOAT_EQ(view->getInnerContainerSize().height, 3000);
    // 2000 apart would add 1780 * 0.005 = 8.9.
    pinch(1000);
    EXPECT_FLOAT_EQ(view->m_zoom, 2.0f);  // capped

    world.touches(engine::TouchPhase::ENDED, {{1, {0, 500}}, {2, {720, 500}}});
    EXPECT_FLOAT_EQ(view->m_lastPinchDistance, 0);
}

TEST_F(ZoomView, DefaultBoundsKeepZoomOne) {
    startPinch();
    pinch(60);
    pinch(200);
    EXPECT_FLOAT_EQ(view->m_zoom, 1.0f);
    EXPECT_FLOAT_EQ(view->getInnerContainerSize().width, 1440);
}

TEST_F(ZoomView, ThreeFingersEndThePinchAndMoveNothing) {
    view->setMinZoom(0.5f);
    view->setMaxZoom(2.0f);
    // An offset away from the limits, so that an unwanted move would show.
    view->checkBoardPosition({-100, -100});
    startPinch();
    pinch(60);
    world.touches(engine::TouchPhase::BEGAN, {{3, {300, 300}}});
    world.touches(engine::TouchPhase::MOVED, {{1, {100, 100}}, {2, {200, 200}}, {3, {300, 300}}});
    EXPECT_FLOAT_EQ(view->m_lastPinchDistance, 0);
    EXPECT_FLOAT_EQ(view->m_zoom, 1.0f);
    EXPECT_FLOAT_EQ(inner().x, -100);
    view->initTouchesZoom();
    EXPECT_FLOAT_EQ(view->m_lastPinchDistance, 0);
}

TEST_F(ZoomView, OneFingerDragsAndStaysOverTheView) {
    world.touchDown(1, {400, 500});
    world.touchMove(1, {300, 400});
    EXPECT_FLOAT_EQ(inner().x, -100);
    EXPECT_FLOAT_EQ(inner().y, -100);
    // 300 further on from -100 would give 200, past the upper limit of 0.
    world.touchMove(1, {600, 700});  // would open a margin: clamped
    EXPECT_FLOAT_EQ(inner().x, 0);
    EXPECT_FLOAT_EQ(inner().y, 0);
    world.touchUp(1, {600, 700});

    view->setZoomScrollTouchEnabled(false);
    world.drag({400, 500}, {300, 400});
    EXPECT_FLOAT_EQ(inner().x, 0);
}

TEST_F(ZoomView, SetZoomGrowsAboutTheCentre) {
    // Puts the middle of the container, (720, 1000), at the middle of the view, (360, 500).
    view->checkBoardPosition({-360, -500});
    view->setZoom(1.5f);
    // (1440, 2000) -> (2160, 3000): half the growth is taken off each coordinate.
    EXPECT_FLOAT_EQ(inner().x, -720);
    EXPECT_FLOAT_EQ(inner().y, -1000);
    // Adds an offset to the current position: -720 - 50 = -770, inside the limit, now 720 - 2160 =
    // -1440.
    view->moveInnerPosition({-50, 0});
    EXPECT_FLOAT_EQ(inner().x, -770);
}

}  // namespace
