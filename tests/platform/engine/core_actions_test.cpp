// Actions on simulated time: start values, leftover time, composites, safety of self-removal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "testkit/World.h"

using namespace engine;
using testkit::World;

TEST(Actions, DelayMoveCallFiresOnTheRightFrameAtTheRightPlace) {
    World w;
    Scene* s = Scene::create();
    Node* n = Node::create();
    s->addChild(n);
    w.run(s);  // frame 1
    n->setPosition(10, 20);
    uint64_t calledAt = 0;
    Vec2 posAtCall;
    n->runAction(Sequence::create(DelayTime::create(0.25f), MoveTo::create(0.5f, Vec2(110, 20)), Call::create([&] {
                                      calledAt = w.frames();
                                      posAtCall = n->getPosition();
                                  }),
                                  nullptr));
    w.step(15);  // end of the delay: still at the start
    EXPECT_TRUE(n->getPosition().fuzzyEquals(Vec2(10, 20), 1e-3));
    w.step(15);  // half of the move
    EXPECT_NEAR(n->getPositionX(), 60.f, 1e-3);
    w.step(14);
    EXPECT_EQ(calledAt, 0u);
    w.step();  // 45 frames = 0.75 s after the start: move ends and the call fires in that frame
    EXPECT_EQ(calledAt, 46u);
    EXPECT_EQ(posAtCall, Vec2(110, 20));
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST(Actions, LeftoverTimeCarriesIntoTheNextAction) {
    World w;
    Node* n = Node::create();
    n->retain();
    // 0.01 s then a 0.1 s move of 100: after one frame of 1/60 s, 0.00667 s of the move is done.
    n->runAction(Sequence::create(DelayTime::create(0.01f), MoveBy::create(0.1f, Vec2(100, 0)), nullptr));
    w.step();
    // One frame is 0.016667 s, so 0.006667 s is left for the move, which puts x near 6.67.
    // Dropping the leftover would leave x at 0 after this frame.
    const float leftover = 1.f / 60.f - 0.01f;
    EXPECT_NEAR(n->getPositionX(), 100.f * leftover / 0.1f, 1e-3);

    // A repeat hands the leftover to its next round: four rounds of 0.025 s in 0.1 s.
    Node* m = Node::create();
    m->retain();
    int rounds = 0;
    // The total of 0.1 s is six frames. If each round started afresh on a frame boundary, a 0.025
    // s delay would take two frames and only three rounds would fit.
    m->runAction(Repeat::create(Sequence::create(DelayTime::create(0.025f), Call::create([&] { ++rounds; }), nullptr), 4));
    w.step(6);
    EXPECT_EQ(rounds, 4);
    EXPECT_EQ(m->getNumberOfRunningActions(), 0u);

    // RepeatForever of a 0.25 s rotation of 90: after 1 s, four rounds, 360 degrees.
    Node* r = Node::create();
    r->retain();
    r->runAction(RepeatForever::create(RotateBy::create(0.25f, 90.f)));
    w.step(60);
    // The angle is not wrapped at 360, so four turns of 90 add up to 360 and not to 0.
    EXPECT_NEAR(r->getRotation(), 360.f, 1e-2);
    // A RepeatForever has no end of its own; it counts as running until it is stopped explicitly.
    EXPECT_EQ(r->getNumberOfRunningActions(), 1u);
    r->stopAllActions();
    n->release();
    m->release();
    r->release();
}

TEST(Actions, StartValuesAreTakenWhenTheActionStarts) {
    World w;
    Node* n = Node::create();
    n->retain();
    n->setOpacity(0);
    // The fade goes from 0 to 255, so half of its 0.5 s gives 127.5. A start value read at the
    // first step would be 100 and give about 178 instead.
    n->runAction(FadeTo::create(0.5f, 255));
    n->setOpacity(100);  // too late: the start value was captured at runAction
    w.step(15);
    EXPECT_NEAR(n->getOpacity(), 128, 1);

    // A sequence captures each child's start when that child begins.
    Node* m = Node::create();
    m->retain();
    // The MoveBy must start from (50, 0), where the MoveTo ends. Had it captured its start along
    // with the whole sequence at (0, 0), x would fall back to 0 during the second half.
    m->runAction(Sequence::create(MoveTo::create(0.1f, Vec2(50, 0)), MoveBy::create(0.1f, Vec2(0, 10)), nullptr));
    w.step(12);
    EXPECT_NEAR(m->getPositionX(), 50.f, 1e-3);
    EXPECT_NEAR(m->getPositionY(), 10.f, 1e-3);
    n->release();
    m->release();
}

TEST(Actions, KindsReachTheirTargets) {
    World w;
    Node* n = Node::create();
    n->retain();
    n->setRotation(170.f);
    n->runAction(Parallel::create(ScaleTo::create(0.2f, 2.f, 3.f), RotateTo::create(0.2f, -170.f),
                                  TintTo::create(0.2f, 255, 0, 0), FadeTo::create(0.1f, 25),
                                  EaseSineOut::create(MoveTo::create(0.2f, Vec2(30, 40))), nullptr));
    w.step(6);
    // RotateTo takes the short way: 170 -> 190 (= -170), through 180.
    EXPECT_GT(n->getRotation(), 170.f);
    // Twelve frames make 0.2 s, the length of the longest children. The fade ended at 0.1 s and
    // its 25 has to hold while the others finish; the Parallel counts as running until the last
    // child is done.
    w.step(6);
    EXPECT_FLOAT_EQ(n->getScaleX(), 2.f);
    EXPECT_FLOAT_EQ(n->getScaleY(), 3.f);
    // The rotation keeps the value it travelled to, 170 + 20 = 190, and is not normalised to the
    // -170 that was asked for.
    EXPECT_NEAR(n->getRotation(), 190.f, 1e-3);
    EXPECT_EQ(n->getColor(), Color3B(255, 0, 0));
    EXPECT_EQ(n->getOpacity(), 25);
    EXPECT_EQ(n->getPosition(), Vec2(30, 40));
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);

    // Hide takes no time, so one frame both hides the node and begins the delay. The delay needs
    // three frames, and the second check comes after four in all.
    n->runAction(Sequence::create(Hide::create(), DelayTime::create(0.05f), Show::create(), nullptr));
    w.step();
    EXPECT_FALSE(n->isVisible());
    w.step(3);
    EXPECT_TRUE(n->isVisible());
    n->release();
}

TEST(Actions, EaseSineOutShapesProgress) {
    World w;
    Node* n = Node::create();
    n->retain();
    n->runAction(EaseSineOut::create(MoveBy::create(1.f, Vec2(100, 0))));
    w.step(30);
    // At half time the eased progress is sin(pi / 4), about 0.707, so x is near 70.7 where a
    // linear move would be at 50.
    EXPECT_NEAR(n->getPositionX(), 100.f * std::sin(0.5f * 3.14159265f / 2.f), 1e-2);
    n->release();
}

TEST(Actions, RemoveSelfAndStopInsideACallAreSafe) {
    World w;
    Scene* s = Scene::create();
    w.run(s);
    Node* a = Node::create();
    s->addChild(a);
    // Counted after the node exists but before its actions do, so a lower count later means that
    // the node itself was destroyed and its actions left nothing behind. The pointer a must not be
    // used after the step.
    const long before = Ref::liveCount();
    bool after = false;
    a->runAction(Sequence::create(DelayTime::create(0.05f), RemoveSelf::create(), Call::create([&] { after = true; }),
                                  nullptr));
    w.step(4);
    EXPECT_EQ(s->getChildrenCount(), 0u);
    EXPECT_FALSE(after);  // cleanup stopped the rest of the sequence
    EXPECT_LT(Ref::liveCount(), before);  // the node is gone after the drain

    Node* b = Node::create();
    s->addChild(b);
    int calls = 0;
    b->runAction(Sequence::create(Call::create([&] {
                                      ++calls;
                                      // Stops the very sequence whose callback is executing, along
                                      // with the move added below. The sequence has to survive
                                      // until the callback returns and must then not go on to its
                                      // second call.
                                      b->stopAllActions();
                                  }),
                                  Call::create([&] { ++calls; }), nullptr));
    b->runAction(MoveBy::create(1.f, Vec2(10, 0)));
    w.step(3);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(b->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(b->getPositionX(), 0.f);  // stopped before its first step
}

TEST(Actions, ActionsAddedDuringTheUpdateStartNextFrame) {
    World w;
    Node* n = Node::create();
    n->retain();
    // The inner move lasts two frames for 20 units. It is added while actions are being updated,
    // so it gets no time in that frame and covers its first 10 units in the next.
    n->runAction(Call::create([&] { n->runAction(MoveBy::create(1.f / 60.f * 2, Vec2(20, 0))); }));
    w.step();
    EXPECT_EQ(n->getPositionX(), 0.f);
    w.step();
    EXPECT_NEAR(n->getPositionX(), 10.f, 1e-3);
    n->release();
}

TEST(Actions, TagsAndCounts) {
    World w;
    Node* n = Node::create();
    n->retain();
    Action* a = DelayTime::create(1.f);
    a->setTag(7);
    n->runAction(a);
    n->runAction(DelayTime::create(1.f));
    // No frame is stepped in this test: adding, finding and stopping actions take effect at once,
    // and the counts change with the call.
    EXPECT_EQ(n->getActionByTag(7), a);
    EXPECT_EQ(n->getNumberOfRunningActions(), 2u);
    n->stopActionByTag(7);
    EXPECT_EQ(n->getActionByTag(7), nullptr);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    n->stopAllActions();
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    n->release();
}

TEST(Actions, NodePauseFreezesItsActionsAndTimersOnly) {
    World w;
    Scene* s = Scene::create();
    w.run(s);
    Node* parent = Node::create();
    Node* child = Node::create();
    s->addChild(parent);
    parent->addChild(child);
    int timerRuns = 0;
    // Sixty units in one second is one unit per frame, so positions below read directly as the
    // number of frames in which the node was not paused.
    parent->runAction(MoveBy::create(1.f, Vec2(60, 0)));
    child->runAction(MoveBy::create(1.f, Vec2(60, 0)));
    // An interval of 0 fires on each frame, which makes timerRuns a count of the parent's unpaused
    // frames.
    parent->schedule([&](float) { ++timerRuns; }, 0.f, "t");
    auto* l = TouchListenerOneByOne::create();
    int touches = 0;
    // There is no hit test here, so a touch counts wherever it lands and only the delivery to a
    // paused node is checked.
    l->onTouchBegan = [&](Touch*, Event*) {
        ++touches;
        return true;
    };
    Director::getInstance()->getEventDispatcher()->addListenerForNode(l, parent);

    w.step(10);
    parent->pause();
    w.step(20);
    EXPECT_NEAR(parent->getPositionX(), 10.f, 1e-3);
    // The child's position is relative to its parent, so 30 is the child's own movement over 10 +
    // 20 frames and owes nothing to the parent's.
    EXPECT_NEAR(child->getPositionX(), 30.f, 1e-3);  // children run on
    EXPECT_EQ(timerRuns, 10);
    w.tap(Vec2(1, 1));
    EXPECT_EQ(touches, 1);  // listeners stay live

    // Actions run while paused start paused.
    parent->runAction(ScaleTo::create(0.1f, 3.f));
    w.step(10);
    EXPECT_EQ(parent->getScale(), 1.f);
    // The move picks up at 10 and reaches 20, with no catching up for the paused frames. The scale
    // needs six of these ten frames.
    parent->resume();
    w.step(10);
    EXPECT_NEAR(parent->getPositionX(), 20.f, 1e-3);
    EXPECT_FLOAT_EQ(parent->getScale(), 3.f);
    EXPECT_EQ(timerRuns, 20);
}

TEST(Actions, OffStageNodesKeepRunning) {
    World w;
    Node* n = Node::create();
    n->retain();
    int fired = 0;
    // The node has no parent and no scene. Its action and its timer are both due after six frames,
    // and each adds one to fired.
    n->runAction(Sequence::create(DelayTime::create(0.1f), Call::create([&] { ++fired; }), nullptr));
    n->scheduleOnce([&](float) { ++fired; }, 0.1f, "once");
    w.step(6);
    EXPECT_EQ(fired, 2);
    EXPECT_FALSE(n->isRunning());
    n->release();
}

TEST(Actions, CloneRunsIndependently) {
    World w;
    Node* a = Node::create();
    Node* b = Node::create();
    a->retain();
    b->retain();
    auto* seq = Sequence::create(MoveBy::create(0.1f, Vec2(10, 0)), ScaleTo::create(0.1f, 2.f), nullptr);
    a->runAction(seq);
    // An action carries the progress and start values of one target, so the second node needs its
    // own copy. Both last 12 frames in all.
    b->runAction(seq->clone());
    w.step(12);
    EXPECT_EQ(a->getPosition(), b->getPosition());
    EXPECT_FLOAT_EQ(b->getScale(), 2.f);
    a->release();
    b->release();
}
