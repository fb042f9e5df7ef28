// Touch and key dispatch: draw order, claiming, swallowing, propagation, removal mid-event.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "testkit/World.h"

using namespace engine;
using testkit::World;

namespace {

// Runs an empty scene in a fresh World and lets each test hang named nodes and logging listeners
// on it. The handlers made here capture `this`, so a Fixture must stay where it was built for as
// long as its listeners can be called. Tests compare the whole log, which checks who was asked, in
// what order, and who was left out.
struct Fixture {
    World w;
    Scene* scene = nullptr;
    std::vector<std::string> log;

    Fixture() {
        scene = Scene::create();
        w.run(scene);
    }
    EventDispatcher* dispatcher() { return Director::getInstance()->getEventDispatcher(); }

    // Without a parent the node goes straight under the scene. The name has to be set here,
    // because the listener helpers copy it into their handlers as the log prefix; a later rename
    // would not show in the log.
    Node* node(const std::string& name, int z, Node* parent = nullptr) {
        Node* n = Node::create();
        n->setName(name);
        n->setContentSize(Size(100, 100));
        (parent ? parent : scene)->addChild(n, z);
        return n;
    }
    // `claim` is what the began handler returns, and it decides whether moved and ended follow for
    // that touch. `swallow` is set on the listener itself and concerns whether listeners further
    // down still get the touch. The two are separate so that tests can claim without swallowing.
    TouchListenerOneByOne* oneByOne(Node* n, bool claim, bool swallow) {
        auto* l = TouchListenerOneByOne::create();
        l->setSwallowTouches(swallow);
        std::string name = n->getName();
        l->onTouchBegan = [this, name, claim](Touch*, Event*) {
            log.push_back(name + ":began");
            return claim;
        };
        l->onTouchMoved = [this, name](Touch*, Event*) { log.push_back(name + ":moved"); };
        l->onTouchEnded = [this, name](Touch*, Event*) { log.push_back(name + ":ended"); };
        dispatcher()->addListenerForNode(l, n);
        return l;
    }
    // Logs one line per call with the number of touches in it, so "high:all-began:2" means one
    // call carrying two touches, not two calls. `stop` acts on the began event only; the ended
    // handler never stops anything.
    TouchListenerAllAtOnce* allAtOnce(Node* n, bool stop) {
        auto* l = TouchListenerAllAtOnce::create();
        std::string name = n->getName();
        l->onTouchesBegan = [this, name, stop](const std::vector<Touch*>& t, Event* e) {
            log.push_back(name + ":all-began:" + std::to_string(t.size()));
            if (stop) e->stopPropagation();
        };
        l->onTouchesEnded = [this, name](const std::vector<Touch*>& t, Event*) {
            log.push_back(name + ":all-ended:" + std::to_string(t.size()));
        };
        dispatcher()->addListenerForNode(l, n);
        return l;
    }
};

using Log = std::vector<std::string>;

}  // namespace

// Asking order is the reverse of drawing order. `front` (z 5) is drawn last and asked first, and
// its child `under` (z -1) is drawn just before it, so it comes second. Then `middle` precedes
// `back`. Only the two that return true get an ended call, and both get one because neither
// swallows.
TEST(Events, LastDrawnIsAskedFirstAndSwallowingStopsTheTouch) {
    Fixture f;
    Node* back = f.node("back", 0);
    Node* front = f.node("front", 5);
    Node* middle = f.node("middle", 0);  // same z as back, arrived later: drawn after it
    Node* under = f.node("under", -1, front);  // drawn before front itself
    f.oneByOne(back, true, false);
    f.oneByOne(middle, true, false);
    f.oneByOne(under, false, false);
    f.oneByOne(front, false, false);
    f.w.tap(Vec2(10, 10));
    EXPECT_EQ(f.log, (Log{"front:began", "under:began", "middle:began", "back:began", "middle:ended", "back:ended"}));

    f.log.clear();
    // Claims and swallows at z 9, ahead of the four older listeners, so none of them even gets a
    // began call for this tap.
    f.oneByOne(f.node("top", 9), true, true);
    f.w.tap(Vec2(10, 10));
    EXPECT_EQ(f.log, (Log{"top:began", "top:ended"}));
}

// Nodes of equal z are ordered by arrival, the latest being asked first. Setting the z a node
// already has must not count as a new arrival, while reorderChild with the same z must.
TEST(Events, ReorderingChangesTheOrder) {
    Fixture f;
    Node* a = f.node("a", 0);
    Node* b = f.node("b", 0);
    f.oneByOne(a, false, false);
    f.oneByOne(b, false, false);
    f.w.tap(Vec2(1, 1));
    EXPECT_EQ(f.log, (Log{"b:began", "a:began"}));
    f.log.clear();
    a->setLocalZOrder(0);  // no change of z: order kept
    f.w.tap(Vec2(1, 1));
    EXPECT_EQ(f.log, (Log{"b:began", "a:began"}));
    f.log.clear();
    f.scene->reorderChild(a, 0);  // same z, new arrival: now after b
    f.w.tap(Vec2(1, 1));
    EXPECT_EQ(f.log, (Log{"a:began", "b:began"}));
}

// `high` stands before `mid` and is heard in full; `mid` stops the event, so `low` is left out of
// the began call.
TEST(Events, AllAtOnceGetsUnswallowedTouchesUntilOneStopsPropagation) {
    Fixture f;
    Node* low = f.node("low", 0);
    Node* mid = f.node("mid", 1);
    Node* high = f.node("high", 2);
    f.allAtOnce(low, false);
    f.allAtOnce(mid, true);
    f.allAtOnce(high, false);
    // Touches 1 and 2 stay down after this; touch 1 is lifted further below, in the same event as
    // touch 3.
    f.w.touches(TouchPhase::BEGAN, {{1, Vec2(5, 5)}, {2, Vec2(50, 50)}});
    EXPECT_EQ(f.log, (Log{"high:all-began:2", "mid:all-began:2"}));

    // A swallowing one-by-one listener keeps its touch from the all-at-once ones.
    f.log.clear();
    f.oneByOne(f.node("button", 3), true, true);
    f.w.touches(TouchPhase::BEGAN, {{3, Vec2(5, 5)}});
    EXPECT_EQ(f.log, (Log{"button:began"}));
    f.log.clear();
    // Touch 3 belongs to `button`, so of the two lifted touches the all-at-once listeners see only
    // touch 1, hence the count of 1. `low` is told of the end although it never heard the
    // beginning: stopping the began event has no effect on later events.
    f.w.touches(TouchPhase::ENDED, {{3, Vec2(5, 5)}, {1, Vec2(5, 5)}});
    EXPECT_EQ(f.log, (Log{"button:ended", "high:all-ended:1", "mid:all-ended:1", "low:all-ended:1"}));
}

// `high` returns false and sets no swallowing, so stopPropagation alone is what silences the rest.
// It reaches across listener kinds: neither the one-by-one listener on `low` nor the all-at-once
// listener on `all` is called.
TEST(Events, StopPropagationInOneByOneEndsTheEvent) {
    Fixture f;
    Node* low = f.node("low", 0);
    Node* high = f.node("high", 1);
    f.oneByOne(low, true, false);
    auto* l = TouchListenerOneByOne::create();
    l->onTouchBegan = [&](Touch*, Event* e) {
        f.log.push_back("high:began");
        e->stopPropagation();
        return false;
    };
    f.dispatcher()->addListenerForNode(l, high);
    f.allAtOnce(f.node("all", -5), false);
    f.w.touchDown(0, Vec2(1, 1));
    EXPECT_EQ(f.log, (Log{"high:began"}));
}

// `b` is asked first but declines, so its part ends with began. `a` claims touch 4 and alone
// receives its move and end.
TEST(Events, ClaimedTouchFollowsItsListener) {
    Fixture f;
    Node* a = f.node("a", 0);
    Node* b = f.node("b", 1);
    f.oneByOne(a, true, false);
    f.oneByOne(b, false, false);
    f.w.touchDown(4, Vec2(1, 1));
    f.w.touchMove(4, Vec2(2, 2));
    f.w.touchUp(4, Vec2(3, 3));
    EXPECT_EQ(f.log, (Log{"b:began", "a:began", "a:moved", "a:ended"}));
    f.log.clear();
    f.w.touchMove(4, Vec2(2, 2));  // the touch is over: nothing
    EXPECT_TRUE(f.log.empty());

    // A claimer whose node left the running scene hears nothing more of the touch.
    a->retain();
    f.w.touchDown(5, Vec2(1, 1));
    // Detaching without cleanup is already enough to cut the claim: the log ends at "a:began",
    // with no ended entry for touch 5.
    a->removeFromParentAndCleanup(false);
    f.w.touchUp(5, Vec2(1, 1));
    EXPECT_EQ(f.log, (Log{"b:began", "a:began"}));
    a->release();
}

// The test kit takes positions in design coordinates, 720 x 1280 here, while the frame has twice
// as many pixels each way. A missed or doubled scale would put the results off by a factor of two.
TEST(Events, TouchLocationsAreDesignCoordinates) {
    testkit::WorldOptions opt;
    opt.frame = Size(1440, 2560);  // twice the design size
    World w(opt);
    Scene* s = Scene::create();
    w.run(s);
    Node* n = Node::create();
    s->addChild(n);
    Vec2 loc, start, delta, inView;
    auto* l = TouchListenerOneByOne::create();
    // The touch must be claimed, or the move handler that fills the four variables would never
    // run.
    l->onTouchBegan = [&](Touch*, Event*) { return true; };
    l->onTouchMoved = [&](Touch* t, Event*) {
        loc = t->getLocation();
        start = t->getStartLocation();
        delta = t->getDelta();
        inView = t->getLocationInView();
    };
    Director::getInstance()->getEventDispatcher()->addListenerForNode(l, n);
    w.touchDown(0, Vec2(100, 200));
    w.touchMove(0, Vec2(110, 230));
    EXPECT_TRUE(loc.fuzzyEquals(Vec2(110, 230), 1e-3));
    EXPECT_TRUE(start.fuzzyEquals(Vec2(100, 200), 1e-3));
    // Delta is the step from the previous position, (110 - 100, 230 - 200), while the start
    // location stays where the touch began.
    EXPECT_TRUE(delta.fuzzyEquals(Vec2(10, 30), 1e-3));
    // The view's y axis points down: 1280 - 230 = 1050. convertToGL turns it back, 1280 - 1050 =
    // 230, which the next check relies on.
    EXPECT_TRUE(inView.fuzzyEquals(Vec2(110, 1280 - 230), 1e-3));  // points, origin top left
    EXPECT_TRUE(Director::getInstance()->convertToGL(inView).fuzzyEquals(loc, 1e-3));
}

// `c` has the highest z and is asked first, so its handler can change the listeners of `b` and `a`
// before their turn in the same event.
TEST(Events, RemovalAndDisablingDuringDispatchAreRespected) {
    Fixture f;
    Node* a = f.node("a", 0);
    Node* b = f.node("b", 1);
    Node* c = f.node("c", 2);
    auto* la = f.oneByOne(a, false, false);
    auto* lb = f.oneByOne(b, false, false);
    auto* lc = TouchListenerOneByOne::create();
    lc->onTouchBegan = [&](Touch*, Event*) {
        f.log.push_back("c:began");
        f.dispatcher()->removeListener(lb);  // removed during the event: skipped
        la->setEnabled(false);               // disabled during the event: skipped
        f.dispatcher()->removeListener(lc);  // itself: safe
        return false;
    };
    f.dispatcher()->addListenerForNode(lc, c);
    f.w.tap(Vec2(1, 1));
    EXPECT_EQ(f.log, (Log{"c:began"}));
    f.log.clear();
    // Disabling keeps a listener registered, so enabling it brings `a` back. The listeners of `b`
    // and `c` were removed and stay silent.
    la->setEnabled(true);
    f.w.tap(Vec2(1, 1));
    EXPECT_EQ(f.log, (Log{"a:began"}));

    // A node removed from the tree mid-event stays alive until the event is over.
    f.log.clear();
    Node* d = f.node("d", 3);
    auto* ld = TouchListenerOneByOne::create();
    // The name is read after the node has left its parent, so this handler itself depends on the
    // node still being alive. Returning false lets the touch go on to `a`.
    ld->onTouchBegan = [&, d](Touch*, Event*) {
        d->removeFromParent();
        f.log.push_back(d->getName());
        return false;
    };
    f.dispatcher()->addListenerForNode(ld, d);
    f.w.tap(Vec2(1, 1));
    EXPECT_EQ(f.log, (Log{"d", "a:began"}));
    // Unregistered removals and double adds do nothing harmful.
    f.dispatcher()->removeListener(lb);
    f.dispatcher()->addListenerForNode(la, a);
    EXPECT_EQ(f.w.diagnostics("events").size(), 1u);
}

// `off` has no parent, so the test must retain it. Its listener would claim the touch, yet it is
// never asked because its node is not in the running scene.
TEST(Events, ListenersOutsideTheRunningSceneAndDisabledDispatcherGetNothing) {
    Fixture f;
    Node* off = Node::create();
    off->retain();
    off->setName("off");
    f.oneByOne(off, true, false);
    f.oneByOne(f.node("on", 0), false, false);
    f.w.tap(Vec2(1, 1));
    EXPECT_EQ(f.log, (Log{"on:began"}));
    f.log.clear();
    f.dispatcher()->setEnabled(false);
    f.w.tap(Vec2(1, 1));
    EXPECT_TRUE(f.log.empty());
    // The dispatcher is reached through the Director singleton, so the flag is switched back on
    // rather than left off.
    f.dispatcher()->setEnabled(true);
    off->release();
}

// Only the release handler is set, so one press of the back key logs at most one entry per
// listener. `mid` stops the event after logging, which keeps `low` out.
TEST(Events, KeysGoToEveryListenerUntilOneStops) {
    Fixture f;
    std::vector<std::string> got;
    auto key = [&](Node* n, bool stop) {
        auto* l = KeyboardListener::create();
        std::string name = n->getName();
        l->onKeyReleased = [&got, name, stop](KeyCode k, Event* e) {
            got.push_back(name + ":" + std::to_string(static_cast<int>(k)));
            if (stop) e->stopPropagation();
        };
        f.dispatcher()->addListenerForNode(l, n);
    };
    key(f.node("low", 0), false);
    key(f.node("mid", 1), true);
    key(f.node("high", 2), false);
    f.w.back();
    EXPECT_EQ(got, (std::vector<std::string>{"high:6", "mid:6"}));
    // Pins the number that the expected strings above spell out as ":6".
    EXPECT_EQ(static_cast<int>(KeyCode::BACK), 6);
}

// Both scenes have a listener ready to claim, so an empty log shows that neither the outgoing nor
// the incoming scene gets input while the fade runs.
TEST(Events, NoInputDuringATransition) {
    Fixture f;
    f.oneByOne(f.node("old", 0), true, false);
    Scene* next = Scene::create();
    Node* n = Node::create();
    n->setName("new");
    next->addChild(n);
    f.oneByOne(n, true, false);
    Director::getInstance()->replaceScene(FadeTransition::create(0.5f, next));
    // One frame runs first, so that the input lands inside the fade and not before it.
    f.w.step();
    f.w.tap(Vec2(1, 1));
    f.w.back();
    EXPECT_TRUE(f.log.empty());
    EXPECT_EQ(Director::getInstance()->droppedInputEvents(), 4u);  // began, ended, pressed, released
    // With the earlier step this takes the clock past the 0.5 s fade. The new scene is then the
    // running one, and its listener, registered before the switch, starts to hear touches.
    f.w.advance(0.5f);
    f.w.tap(Vec2(1, 1));
    EXPECT_EQ(f.log, (Log{"new:began", "new:ended"}));
}
