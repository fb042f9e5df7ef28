// The UI scroll view: dragging within bounds, bounce, inertia that ends with event 12, the
// container-moved event on an unchanged position, hit testing and swallowing, and the press,
// move and release steps driven by a subclass.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/engine.h"
#include "testkit/World.h"

using namespace engine;
using engine::ui::ScrollView;
using testkit::World;

namespace {

using ET = ScrollView::EventType;

// A 720 x 500 vertical view at the bottom left of the scene, content 720 x 2000 at (0, 0)
// (content bottom at the view's bottom): the inner y may go from -1500 to 0.
class ScrollTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = Scene::create();
        w.run(scene);
        view = ScrollView::create();
        view->setAnchorPoint(Vec2(0, 0));
        view->setPosition(0, 100);
        view->setContentSize(Size(720, 500));
        view->setInnerContainerSize(Size(720, 2000));
        view->setInertia(false);
        view->addEventListener([this](Ref* sender, ET t) {
            EXPECT_EQ(sender, view);
            events.push_back(static_cast<int>(t));
        });
        scene->addChild(view);
    }

    int count(ET t) const { return static_cast<int>(std::count(events.begin(), events.end(), static_cast<int>(t))); }
    float innerY() const { return view->getInnerContainerPosition().y; }

    World w;
    Scene* scene = nullptr;
    ScrollView* view = nullptr;
    std::vector<int> events;
};

}  // namespace

TEST_F(ScrollTest, DragMovesTheContentWithinItsBounds) {
    EXPECT_EQ(view->getDirection(), ScrollView::Direction::VERTICAL);
    EXPECT_EQ(view->getInnerContainerSize(), Size(720, 2000));

    // Down by 300 (and sideways, which a vertical view ignores).
    w.drag(Vec2(300, 400), Vec2(360, 100), 3);
    EXPECT_FLOAT_EQ(innerY(), -300.f);
    EXPECT_FLOAT_EQ(view->getInnerContainerPosition().x, 0.f);
    EXPECT_EQ(events, (std::vector<int>{10, 4, 9, 4, 9, 4, 9, 11}));

    // Up past the bottom bound: clamped at 0, the bottom edge reported once.
    events.clear();
    w.drag(Vec2(300, 100), Vec2(300, 600), 2);
    EXPECT_FLOAT_EQ(innerY(), 0.f);
    EXPECT_EQ(count(ET::REACHED_BOTTOM), 1);

    // Far down: clamped at the top bound.
    events.clear();
    w.drag(Vec2(300, 590), Vec2(300, -3000), 4);
    EXPECT_FLOAT_EQ(innerY(), -1500.f);
    EXPECT_EQ(count(ET::REACHED_TOP), 1);
    EXPECT_EQ(count(ET::AUTO_SCROLL_DONE), 0);  // no inertia, no bounce: nothing automatic
    w.step(30);
    EXPECT_FLOAT_EQ(innerY(), -1500.f);
    EXPECT_FALSE(view->isScrolling());
}

TEST_F(ScrollTest, BounceFollowsAtHalfSpeedAndReturnsInAQuarterSecond) {
    view->setBounce(true);
    w.drag(Vec2(300, 300), Vec2(300, 400), 2);  // up by 100 past the bottom bound
    EXPECT_FLOAT_EQ(innerY(), 50.f);
    EXPECT_TRUE(view->isAutoScrolling());
    EXPECT_EQ(events.back(), static_cast<int>(ET::BOUNCED_BOTTOM));

    events.clear();
    w.step(14);
    EXPECT_GT(innerY(), 0.f);
    EXPECT_EQ(count(ET::AUTO_SCROLL_DONE), 0);
    w.step(1);  // 15 frames = 0.25 s
    EXPECT_FLOAT_EQ(innerY(), 0.f);
    EXPECT_EQ(count(ET::INNER_MOVED), 15);
    EXPECT_EQ(events.back(), static_cast<int>(ET::AUTO_SCROLL_DONE));
    EXPECT_FALSE(view->isAutoScrolling());
}

TEST_F(ScrollTest, InertiaDeceleratesAndEndsWithEvent12) {
    view->setInertia(true);
    // 300 points in 6 frames: 3000 points per second; it stops after 0.75 s, 1125 further on.
    w.drag(Vec2(300, 450), Vec2(300, 150), 5);
    EXPECT_TRUE(view->isAutoScrolling());
    EXPECT_FLOAT_EQ(innerY(), -300.f);
    events.clear();
    w.step(60);
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_NEAR(innerY(), -1425.f, 3.f);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), static_cast<int>(ET::AUTO_SCROLL_DONE));
    EXPECT_EQ(count(ET::AUTO_SCROLL_DONE), 1);
    EXPECT_NEAR(count(ET::INNER_MOVED), 45, 1);
    events.clear();
    w.step(5);
    EXPECT_TRUE(events.empty());

    // A slow drag (10 points in a second) does not fling.
    w.drag(Vec2(300, 300), Vec2(300, 290), 5, 10);
    EXPECT_FALSE(view->isAutoScrolling());

    // A press during a fling stops it at once, with event 12.
    w.drag(Vec2(300, 150), Vec2(300, 450), 5);
    ASSERT_TRUE(view->isAutoScrolling());
    w.step(5);
    events.clear();
    w.touchDown(0, Vec2(300, 300));
    EXPECT_EQ(events, (std::vector<int>{12}));
    const float held = innerY();
    w.step(10);
    EXPECT_FLOAT_EQ(innerY(), held);
    w.touchUp(0, Vec2(300, 300));
}

TEST_F(ScrollTest, FlingIntoABoundStopsOrBouncesWithinItsOvershoot) {
    struct Case {
        bool bounce;
    } cases[] = {{false}, {true}};
    for (const Case& c : cases) {
        view->setBounce(c.bounce);
        view->setInertia(true);
        view->setInnerContainerPosition(Vec2(0, -1000));
        events.clear();
        w.drag(Vec2(300, 590), Vec2(300, 140), 5);  // 4500 points per second towards the top bound
        float lowest = innerY();
        for (int i = 0; i < 120 && view->isAutoScrolling(); ++i) {
            w.step();
            lowest = std::min(lowest, innerY());
        }
        EXPECT_FALSE(view->isAutoScrolling()) << c.bounce;
        EXPECT_FLOAT_EQ(innerY(), -1500.f) << c.bounce;
        EXPECT_EQ(events.back(), static_cast<int>(ET::AUTO_SCROLL_DONE)) << c.bounce;
        if (c.bounce) {
            EXPECT_LT(lowest, -1500.f);
            EXPECT_GE(lowest, -1500.f - 0.15f * 500.f - 0.01f);
            EXPECT_EQ(count(ET::BOUNCED_TOP), 1);
        } else {
            EXPECT_FLOAT_EQ(lowest, -1500.f);
            EXPECT_EQ(count(ET::REACHED_TOP), 1);
        }
    }
}

TEST_F(ScrollTest, InnerMovedIsEmittedForEveryPositionSetAlsoAnUnchangedOne) {
    view->setInnerContainerPosition(Vec2(0, -20));
    view->setInnerContainerPosition(Vec2(0, -20));
    EXPECT_EQ(events, (std::vector<int>{9, 9}));
    // Without bounce a size change pulls the position back into its bounds.
    events.clear();
    view->setInnerContainerPosition(Vec2(0, -1400));
    view->setInnerContainerSize(Size(720, 1000));
    EXPECT_FLOAT_EQ(innerY(), -500.f);
    EXPECT_EQ(view->getInnerContainerSize(), Size(720, 1000));
    // Content smaller than the view is pinned at V - I.
    view->setInnerContainerSize(Size(720, 300));
    EXPECT_FLOAT_EQ(innerY(), 200.f);
    view->showTop();
    EXPECT_FLOAT_EQ(innerY(), 200.f);
    // Children go into the inner container.
    Node* child = Node::create();
    view->addChild(child, 3, 7);
    EXPECT_EQ(child->getParent(), view->getInnerContainer());
    view->removeChild(child);
    EXPECT_EQ(child->getParent(), nullptr);
}

TEST_F(ScrollTest, HitTestingEnablingAndSwallowing) {
    // A listener under the view (drawn earlier) sees a touch only when the view lets it pass.
    int below = 0;
    Node* under = Node::create();
    scene->addChild(under, -1);
    auto* l = TouchListenerOneByOne::create();
    l->onTouchBegan = [&](Touch*, Event*) {
        ++below;
        return true;
    };
    Director::getInstance()->getEventDispatcher()->addListenerForNode(l, under);

    w.tap(Vec2(300, 300));
    EXPECT_EQ(below, 0);
    EXPECT_TRUE(view->isTouchHit());
    view->setSwallowTouches(false);
    w.tap(Vec2(300, 300));
    EXPECT_EQ(below, 1);
    w.tap(Vec2(300, 50));  // outside the view
    EXPECT_FALSE(view->isTouchHit());

    // Disabled or hidden: no hit, no drag, no event.
    events.clear();
    view->setEnabled(false);
    w.drag(Vec2(300, 400), Vec2(300, 200), 2);
    EXPECT_FLOAT_EQ(innerY(), 0.f);
    view->setEnabled(true);
    scene->setVisible(false);
    w.drag(Vec2(300, 400), Vec2(300, 200), 2);
    EXPECT_FLOAT_EQ(innerY(), 0.f);
    EXPECT_TRUE(events.empty());
}

namespace {

// Drives the steps itself from an all-at-once listener, as a zooming view does.
class SteppedView : public ScrollView {
public:
    static SteppedView* make() {
        auto* v = new SteppedView();
        v->init();
        v->autorelease();
        return v;
    }
    bool init() override {
        if (!ScrollView::init()) return false;
        setTouchEnabled(false);
        auto* l = TouchListenerAllAtOnce::create();
        l->onTouchesBegan = [this](const std::vector<Touch*>& t, Event* e) {
            if (t.size() == 1 && ScrollView::onTouchBegan(t[0], e) && !isTouchTakenByChild()) pressStep(t[0]);
        };
        l->onTouchesMoved = [this](const std::vector<Touch*>& t, Event* e) {
            ScrollView::onTouchMoved(t[0], e);
            if (isTouchHit() && !isTouchTakenByChild()) moveStep(t[0]);
        };
        l->onTouchesEnded = [this](const std::vector<Touch*>& t, Event* e) {
            ScrollView::onTouchEnded(t[0], e);
            if (isTouchHit() && !isTouchTakenByChild()) releaseStep(t[0]);
            clearTouchTakenByChild();
        };
        Director::getInstance()->getEventDispatcher()->addListenerForNode(l, this);
        return true;
    }
    void update(float dt) override {
        ++updates;
        if (isAutoScrolling()) advanceAutoScroll(dt);
    }
    int updates = 0;
};

}  // namespace

TEST(ScrollSteps, ASubclassDrivesPressMoveAndReleaseItself) {
    World w;
    Scene* scene = Scene::create();
    w.run(scene);
    SteppedView* v = SteppedView::make();
    v->setAnchorPoint(Vec2(0, 0));
    v->setContentSize(Size(720, 500));
    v->setInnerContainerSize(Size(720, 2000));
    v->setDirection(ScrollView::Direction::BOTH);
    scene->addChild(v);

    w.drag(Vec2(300, 400), Vec2(300, 100), 3);  // each move applied once
    EXPECT_FLOAT_EQ(v->getInnerContainerPosition().y, -300.f);
    EXPECT_TRUE(v->isAutoScrolling());  // inertia is on by default
    w.stepUntil([&] { return !v->isAutoScrolling(); }, 2.f);
    EXPECT_FALSE(v->isAutoScrolling());
    EXPECT_GT(v->updates, 0);

    // A touch taken over by a child does not drag the view.
    float y = v->getInnerContainerPosition().y;
    w.touchDown(0, Vec2(300, 300));
    v->setTouchTakenByChild(true);
    w.touchMove(0, Vec2(300, 200));
    w.touchUp(0, Vec2(300, 200));
    EXPECT_FLOAT_EQ(v->getInnerContainerPosition().y, y);
    EXPECT_FALSE(v->isTouchTakenByChild());
}
