// Director frames, scene switches, the fade transition's lifecycle, autorelease and
// engine-thread hand-off; the node tree and its transforms.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "testkit/World.h"

using namespace engine;
using testkit::World;

namespace {

// Probe layers write their lifecycle calls to one shared list, and the tests compare that list
// with the order expected of scene switches, fades, removal and shutdown. Requests such as
// replaceScene are only queued; stepping the World carries them out, so the log is read after a
// step. Other tests count live references to check ownership, or look at threads, transforms,
// cascades, drawing and notifications. The list pointer is null outside an EventsScope, and probes
// then stay silent.
std::vector<std::string>* g_events = nullptr;

// A layer that writes its lifecycle calls to the shared list.
class Probe : public Layer {
public:
    // The probe is handed out autoreleased, so the caller must add it to a parent or retain it
    // before the frame ends.
    static Probe* make(const std::string& name) {
        auto* p = new Probe();
        p->init();
        p->_label = name;
        p->autorelease();
        return p;
    }
    void onEnter() override {
        // The base class runs first in each hook, so an entry is written once the engine's own
        // part of that step is done.
        Layer::onEnter();
        note("enter");
    }
    void onEnterTransitionDone() override {
        Layer::onEnterTransitionDone();
        note("done");
    }
    void onExitTransitionStart() override {
        Layer::onExitTransitionStart();
        note("exitStart");
    }
    void onExit() override {
        Layer::onExit();
        note("exit");
    }
    void cleanup() override {
        Layer::cleanup();
        note("cleanup");
    }
    // Logging from the destructor shows when the last reference went, which the hooks alone cannot
    // tell. The label is still alive in the destructor's body.
    ~Probe() override { note("destroyed"); }

private:
    void note(const char* what) {
        // Entries read as name, colon, event, for example "a:enter". The null check matters for
        // probes that outlive the scope of the log.
        if (g_events) g_events->push_back(_label + ":" + what);
    }
    std::string _label;
};

// The scene holds the probe and is itself autoreleased, so it has to be passed to the director, or
// to a transition, within the same frame.
Scene* sceneWith(const std::string& name) {
    Scene* s = Scene::create();
    s->addChild(Probe::make(name));
    return s;
}

using Log = std::vector<std::string>;

// Declare it after the World. Locals are destroyed in reverse order, so the pointer is cleared and
// the log freed before the World goes, and probes destroyed during that teardown do not write to a
// dead list.
struct EventsScope {
    Log log;
    EventsScope() { g_events = &log; }
    ~EventsScope() { g_events = nullptr; }
};

}  // namespace

TEST(Director, FirstSceneEntersAtTheNextSwitchStep) {
    World w;
    EventsScope ev;
    Director::getInstance()->runWithScene(sceneWith("a"));
    EXPECT_EQ(Director::getInstance()->getRunningScene(), nullptr);
    EXPECT_TRUE(ev.log.empty());
    w.step();
    // Without a transition, entering and the end of the transition are reported in the same frame.
    EXPECT_EQ(ev.log, (Log{"a:enter", "a:done"}));
    ASSERT_EQ(w.transitions().size(), 1u);
    EXPECT_EQ(w.transitions()[0].kind, "none");
    // The recorded type is that of the layer inside the scene, not Scene itself.
    EXPECT_EQ(w.transitions()[0].incomingType, "Probe");
}

TEST(Director, PlainReplaceRunsTheHooksInOrder) {
    World w;
    EventsScope ev;
    w.run(sceneWith("a"));
    ev.log.clear();
    Director::getInstance()->replaceScene(sceneWith("b"));
    w.step();
    // The old scene is completely torn down, destructor included, before the new one enters. That
    // also proves that nothing else still holds a reference to it.
    EXPECT_EQ(ev.log, (Log{"a:exitStart", "a:exit", "a:cleanup", "a:destroyed", "b:enter", "b:done"}));
}

TEST(Director, FadeTransitionLifecycleAndTiming) {
    World w;
    EventsScope ev;
    Scene* a = sceneWith("a");
    w.run(a);
    ev.log.clear();
    Scene* b = sceneWith("b");
    auto* fade = FadeTransition::create(0.5f, b, Color3B::WHITE);
    Director::getInstance()->replaceScene(fade);
    w.step();  // frame 2: the transition starts
    // The two scenes overlap: the old one has only begun to leave and the new one has entered, but
    // neither "a:exit" nor "b:done" comes before the fade is over.
    EXPECT_EQ(ev.log, (Log{"a:exitStart", "b:enter"}));
    // The transition is a scene of its own, and it is the running one until it hands over to b.
    EXPECT_EQ(Director::getInstance()->getRunningScene(), fade);
    EXPECT_TRUE(Director::getInstance()->isInTransition());
    ASSERT_EQ(w.transitions().size(), 2u);
    EXPECT_EQ(w.transitions()[1].kind, "fade");
    EXPECT_FLOAT_EQ(w.transitions()[1].duration, 0.5f);
    EXPECT_EQ(w.transitions()[1].incomingType, "Probe");

    // The starting frame adds no time to the fade, so 15 further frames are 0.25 s of its 0.5 s.
    // The scenes swap visibility here, where the colour hides the change.
    w.step(15);  // half time: colour fully up, the incoming scene shown
    EXPECT_EQ(fade->getFadeLayer()->getOpacity(), 255);
    EXPECT_EQ(fade->getFadeLayer()->getColor(), Color3B::WHITE);
    EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(a->isVisible());
    EXPECT_TRUE(w.isShown(b->getChildren().at(0)));
    // This brings the fade to 29 of its 30 frames, the last at which it must still be running.
    w.step(14);
    EXPECT_EQ(Director::getInstance()->getRunningScene(), fade);
    ev.log.clear();
    w.step();  // 0.5 s of steps: the switch to b in this frame
    // The old scene leaves the stage before b is told that the transition is done, but is cleaned
    // up and destroyed only after that. The pointer a is dead from here on.
    EXPECT_EQ(ev.log, (Log{"a:exit", "b:done", "a:cleanup", "a:destroyed"}));
    EXPECT_EQ(Director::getInstance()->getRunningScene(), b);
    EXPECT_FALSE(Director::getInstance()->isInTransition());
}

TEST(Director, ReplaceDuringATransitionWaitsAndTheLastRequestWins) {
    World w;
    EventsScope ev;
    w.run(sceneWith("a"));
    Scene* b = sceneWith("b");
    Director::getInstance()->replaceScene(FadeTransition::create(0.1f, b));
    w.step();
    Director::getInstance()->replaceScene(sceneWith("c"));
    Scene* d = sceneWith("d");
    // The pending slot holds one request, so d replaces c, which never enters. The director has to
    // keep d alive through the remaining frames of the fade, since the test does not retain it.
    Director::getInstance()->replaceScene(d);
    w.step(6);  // the fade's 0.1 s: b is running, d still pending
    EXPECT_EQ(Director::getInstance()->getRunningScene(), b);
    ev.log.clear();
    w.step();
    // The pending switch is a plain replacement one frame after the fade ended, so b gets its full
    // exit before d enters.
    EXPECT_EQ(ev.log, (Log{"b:exitStart", "b:exit", "b:cleanup", "b:destroyed", "d:enter", "d:done"}));
    EXPECT_EQ(Director::getInstance()->getRunningScene(), d);
}

TEST(Director, AutoreleasedObjectsDieAtTheEndOfTheFrameUnlessRetained) {
    World w;
    // Empties the pool first, so that the base count and the pending count below start from a
    // known state.
    w.step();
    const long base = Ref::liveCount();
    Node* kept = Node::create();
    kept->retain();
    Node::create();
    Node::create();
    // Creation gives each node one reference, which the pool will drop at the end of the frame;
    // until then the two unretained nodes are alive as well.
    EXPECT_EQ(Ref::liveCount(), base + 3);
    EXPECT_EQ(AutoreleasePool::pendingCount(), 3u);
    w.step();
    EXPECT_EQ(Ref::liveCount(), base + 1);
    EXPECT_EQ(kept->getReferenceCount(), 1u);  // retain once + autorelease once = one left
    kept->release();
    EXPECT_EQ(Ref::liveCount(), base);

    // Retaining containers.
    Node* a = Node::create();
    {
        Vector<Node*> v;
        v.pushBack(a);
        Vector<Node*> copy = v;
        // One reference from creation, one from v and one from its copy: copying the container
        // retains its elements again. The map adds a fourth, and erase gives it back.
        EXPECT_EQ(a->getReferenceCount(), 3u);
        Map<std::string, Node*> m;
        m.insert("a", a);
        EXPECT_EQ(a->getReferenceCount(), 4u);
        m.erase("a");
    }
    // Both vectors have released the node on leaving the block; what remains is the reference the
    // pool has yet to drop.
    EXPECT_EQ(a->getReferenceCount(), 1u);
}

TEST(Director, EngineThreadTasksRunAtTheStartOfTheNextFrame) {
    World w;
    // These are atomic because other threads read or queue work on them while the engine thread
    // runs the tasks.
    std::atomic<bool> onEngine{false};
    std::atomic<int> ran{0};
    EXPECT_TRUE(Director::getInstance()->isEngineThread());
    World::runOnOtherThread([&] {
        EXPECT_FALSE(Director::getInstance()->isEngineThread());
        Director::getInstance()->runOnEngineThread([&] {
            onEngine = Director::getInstance()->isEngineThread();
            ++ran;
            // Queued by a task: waits for the frame after.
            Director::getInstance()->runOnEngineThread([&] { ran += 10; });
        });
    });
    EXPECT_EQ(ran.load(), 0);
    w.step();
    EXPECT_EQ(ran.load(), 1);
    EXPECT_TRUE(onEngine.load());
    w.step();
    // The outer task added 1 and the inner one 10, a frame later. A queue drained until empty
    // would have reached 11 in the first frame, and a task that requeues itself could then hold up
    // the frame for good.
    EXPECT_EQ(ran.load(), 11);

    // Many producers at once.
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < 100; ++k) Director::getInstance()->runOnEngineThread([&] { ++ran; });
        });
    // Four threads with 100 tasks each add 400 to the 11 from before. The frames run while the
    // threads are still queueing, so adding and draining overlap. EXPECT is used because an ASSERT
    // would return here and destroy threads that are not joined, which ends the process.
    EXPECT_TRUE(w.stepUntil([&] { return ran.load() == 411; }, 10.f));
    for (auto& t : threads) t.join();
    // A further frame shows that no task is run twice.
    w.step();
    EXPECT_EQ(ran.load(), 411);
}

TEST(Director, EndPurgesTheSceneAndStopsTheLoop) {
    World w;
    EventsScope ev;
    w.run(sceneWith("a"));
    ev.log.clear();
    Director::getInstance()->end();
    // A second request before the frame must not purge the scene twice, so each event appears once
    // in the log below.
    Director::getInstance()->end();
    w.step();
    EXPECT_TRUE(Director::getInstance()->isEnded());
    // There is no "a:exitStart", because ending the director does not go through a scene switch.
    EXPECT_EQ(ev.log, (Log{"a:exit", "a:cleanup", "a:destroyed"}));
    // Once ended, stepping the World no longer advances its frame counter.
    const uint64_t frames = w.frames();
    w.step(3);
    EXPECT_EQ(w.frames(), frames);
}

TEST(Director, ResetForTestsLeavesNothingAlive) {
    // Taken before the World exists and compared after its destructor has run. The endless action,
    // the repeating timer, the touch listener and the running scene would each keep objects alive
    // if the teardown missed them.
    const long before = Ref::liveCount();
    {
        World w;
        Scene* s = Scene::create();
        Node* n = Node::create();
        s->addChild(n);
        n->runAction(RepeatForever::create(RotateBy::create(1.f, 90)));
        n->schedule([](float) {}, 0.1f, "t");
        auto* l = TouchListenerOneByOne::create();
        l->onTouchBegan = [](Touch*, Event*) { return true; };
        Director::getInstance()->getEventDispatcher()->addListenerForNode(l, n);
        w.run(s);
        w.step(5);
    }
    EXPECT_EQ(Ref::liveCount(), before);
}

TEST(Node, TreeOperationsAndDrawOrder) {
    World w;
    EventsScope ev;
    Scene* s = Scene::create();
    w.run(s);
    Node* p = Node::create();
    s->addChild(p);
    Node* c1 = Node::create();
    Node* c2 = Node::create();
    Node* c3 = Node::create();
    p->addChild(c1, 2, 11);
    p->addChild(c2, -1, "two");
    p->addChild(c3, 2);
    EXPECT_EQ(p->getChildByTag(11), c1);
    EXPECT_EQ(p->getChildByName("two"), c2);
    EXPECT_TRUE(c1->isRunning());
    // Sorted by hand so the order can be checked without a frame. Lower z comes first, and c1
    // precedes c3 at z 2 because it was added earlier.
    p->sortAllChildren();
    EXPECT_EQ(p->getChildren().at(0), c2);
    EXPECT_EQ(p->getChildren().at(1), c1);
    EXPECT_EQ(p->getChildren().at(2), c3);
    p->reorderChild(c1, 2);  // same z, new arrival: after c3
    p->sortAllChildren();
    EXPECT_EQ(p->getChildren().at(2), c1);

    // A child with a parent is refused.
    s->addChild(c1);
    EXPECT_EQ(c1->getParent(), p);
    // The refusal is reported as one "node" diagnostic, and the child stays where it was.
    EXPECT_EQ(w.diagnostics("node").size(), 1u);

    // Removal runs the exit hooks of running children.
    Probe* probe = Probe::make("x");
    p->addChild(probe);
    // The parent is already on stage, so both enter hooks run inside addChild, without waiting for
    // a frame.
    EXPECT_EQ(ev.log, (Log{"x:enter", "x:done"}));
    ev.log.clear();
    probe->retain();
    // The false leaves out cleanup, so the log holds only the two exit events. The extra reference
    // keeps the probe usable after its parent lets go.
    p->removeChild(probe, false);
    EXPECT_EQ(ev.log, (Log{"x:exitStart", "x:exit"}));
    EXPECT_EQ(probe->getParent(), nullptr);
    probe->release();
    p->removeChildByTag(11);
    EXPECT_EQ(p->getChildrenCount(), 2u);
    p->removeAllChildren();
    EXPECT_EQ(p->getChildrenCount(), 0u);
    // No frame has ended since c3 was created, so the pool still holds it and it can be queried
    // after its removal.
    EXPECT_EQ(c3->getScene(), nullptr);
}

TEST(Node, TransformsFollowAnchorScaleAndRotation) {
    World w;
    Node* parent = Node::create();
    parent->retain();
    parent->setPosition(100, 200);
    parent->setScale(2.f);
    Node* child = Node::create();
    parent->addChild(child);
    child->setContentSize(Size(10, 20));
    child->setAnchorPoint(Vec2(0.5f, 0.5f));
    child->setPosition(5, 5);
    // P + S (L - A): the anchor (5, 10) sits on the position.
    EXPECT_TRUE(child->convertToWorldSpace(Vec2(5, 10)).fuzzyEquals(Vec2(110, 210), 1e-4));
    EXPECT_TRUE(child->convertToNodeSpace(Vec2(110, 210)).fuzzyEquals(Vec2(5, 10), 1e-4));
    EXPECT_TRUE(child->convertToAnchorSpace(Vec2(110, 210)).fuzzyEquals(Vec2(0, 0), 1e-4));
    // The box is in the parent's space, so the parent's scale of 2 plays no part: x runs from 5 -
    // 5 = 0, and y goes up to 5 + 10 = 15.
    Rect bb = child->getBoundingBox();
    EXPECT_FLOAT_EQ(bb.getMinX(), 0.f);
    EXPECT_FLOAT_EQ(bb.getMaxY(), 15.f);
    // Rotation is clockwise: a point to the right ends up below.
    child->setRotation(90.f);
    Vec2 right = child->convertToWorldSpace(Vec2(15, 10));  // 10 right of the anchor
    // The 10 units to the right become 10 down, and the parent's scale doubles them: 210 - 20 =
    // 190.
    EXPECT_TRUE(right.fuzzyEquals(Vec2(110, 190), 1e-3));
    // Layers and scenes ignore the anchor for position: origin at the position, scale about the centre.
    Layer* l = Layer::create();
    l->setContentSize(Size(720, 1280));
    l->setScale(0.5f);
    // The centre stays put under the scale. The corner moves halfway towards it, from (0, 0) to
    // (180, 320).
    EXPECT_TRUE(l->convertToWorldSpace(Vec2(360, 640)).fuzzyEquals(Vec2(360, 640), 1e-3));
    EXPECT_TRUE(l->convertToWorldSpace(Vec2(0, 0)).fuzzyEquals(Vec2(180, 320), 1e-3));
    parent->release();
}

TEST(Node, CascadedOpacityAndColour) {
    World w;
    Node* p = Node::create();
    p->retain();
    Node* c = Node::create();
    p->addChild(c);
    p->setOpacity(128);
    c->setOpacity(128);
    p->setColor(Color3B(255, 0, 0));
    EXPECT_EQ(c->getDisplayedOpacity(), 128);  // off by default
    p->setCascadeOpacityEnabled(true);
    p->setCascadeColorEnabled(true);
    // The opacities multiply: 128 * 128 / 255 is about 64. The flag is set on the parent and
    // decides what its children inherit.
    EXPECT_EQ(c->getDisplayedOpacity(), 64);
    EXPECT_EQ(c->getDisplayedColor(), Color3B(255, 0, 0));
    p->release();
}

TEST(Renderer, DrawHooksRunInDrawOrderOfVisibleNodes) {
    struct Drawn : Node {
        std::vector<std::string>* out = nullptr;
        // The renderer is given a pointer and runs the function later, so the command is a member
        // that outlives the draw call.
        CustomDrawCommand cmd;
        void draw(Renderer* r, const AffineTransform&) override {
            cmd.func = [this] { out->push_back(getName()); };
            r->addCommand(&cmd);
        }
    };
    World w;
    std::vector<std::string> drawn;
    Scene* s = Scene::create();
    auto make = [&](const char* name, int z, Node* parent) {
        auto* d = new Drawn();
        d->autorelease();
        d->out = &drawn;
        d->setName(name);
        parent->addChild(d, z);
        return d;
    };
    Drawn* a = make("a", 1, s);
    make("b", -1, a);
    make("c", 0, s);
    make("hidden", 5, s)->setVisible(false);
    w.run(s);
    // A child with negative z is drawn before its own parent but still within the parent's turn,
    // so b follows c although its z is lower. The hidden node is skipped.
    EXPECT_EQ(drawn, (std::vector<std::string>{"c", "b", "a"}));
}

TEST(Notifications, PostCallsMatchingObserversAndToleratesRemoval) {
    World w;
    auto* nc = NotificationCenter::getInstance();
    Node* t1 = Node::create();
    Node* t2 = Node::create();
    Node* sender = Node::create();
    std::vector<std::string> got;
    nc->addObserver(t1, [&](Ref*) {
        got.push_back("t1");
        // Removes an observer while "ev" is still being delivered. t2 must not be called for this
        // post, but its "ev2" registration has another name and stays.
        nc->removeObserver(t2, "ev");
    }, "ev");
    nc->addObserver(t2, [&](Ref*) { got.push_back("t2"); }, "ev");
    // With a sender given, only posts from that object match, so the later post from t1 adds
    // nothing to the list.
    nc->addObserver(t2, [&](Ref* o) { got.push_back(o == sender ? "t2-sender" : "t2-other"); }, "ev2", sender);
    nc->postNotification("ev");
    nc->postNotification("ev2", sender);
    nc->postNotification("ev2", t1);
    EXPECT_EQ(got, (std::vector<std::string>{"t1", "t2-sender"}));
    EXPECT_EQ(nc->removeAllObservers(t1), 1);
}
