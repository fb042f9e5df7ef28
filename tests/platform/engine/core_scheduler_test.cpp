// Scheduler timing and re-entrancy on simulated frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "testkit/World.h"

using namespace engine;
using testkit::World;

namespace {

// A node that notes when its callbacks run. Both callbacks write to the same `lastDt` and `frames`
// and differ only in the counter they raise. `frames` holds the Director's total frame count at
// each run, so tests can check the exact frame and not just the number of runs.
class Counter : public Node {
public:
    // The node is autoreleased and gets no parent, so callers retain it before stepping the World
    // and release it at the end.
    static Counter* make() {
        auto* c = new Counter();
        c->autorelease();
        return c;
    }
    void tick(float dt) {
        ++runs;
        lastDt = dt;
        frames.push_back(Director::getInstance()->getTotalFrames());
    }
    void once(float dt) {
        ++onceRuns;
        lastDt = dt;
        frames.push_back(Director::getInstance()->getTotalFrames());
    }
    int runs = 0;
    int onceRuns = 0;
    float lastDt = 0.f;
    std::vector<uint64_t> frames;
};

}  // namespace

// A run count equals simulated time divided by interval: 6 frames are 0.1 s, which holds five
// intervals of 0.02 s, and 420 frames are 7 s, which holds 14 of 0.5 s. As 0.02 s is not a whole
// number of frames, the remainder must carry over, or the rate would drift. Interval 0 means every
// frame.
TEST(Scheduler, IntervalRatesHoldOverWholeFrames) {
    struct Case {
        float interval;
        int framesToRun;
        int expectedRuns;
    };
    // 0.02 s at 60 fps: five runs in six frames, 50 per simulated second; 0.1 s: every 6th frame.
    const Case cases[] = {{0.02f, 60, 50}, {0.02f, 6, 5}, {0.1f, 60, 10}, {1.f / 60.f, 60, 60},
                          {0.5f, 420, 14}, {0.f, 10, 10}};
    for (const Case& c : cases) {
        World w;
        Counter* n = Counter::make();
        n->retain();
        n->schedule(ENGINE_TIMER(Counter::tick), c.interval);
        w.step(c.framesToRun);
        EXPECT_EQ(n->runs, c.expectedRuns) << "interval " << c.interval;
        if (c.interval > 0.f) {
            EXPECT_FLOAT_EQ(n->lastDt, c.interval);  // each run gets the interval
        }
        n->unscheduleAllCallbacks();
        n->release();
    }
}

// Six steps of 1/60 s reach 0.1 s only up to rounding. Checking exact frames catches a run that
// slips to the 7th frame, which a plain count might miss.
TEST(Scheduler, TenthOfASecondFiresOnEverySixthFrame) {
    World w;
    Counter* n = Counter::make();
    n->retain();
    n->schedule(ENGINE_TIMER(Counter::tick), 0.1f);
    w.step(24);
    EXPECT_EQ(n->frames, (std::vector<uint64_t>{6, 12, 18, 24}));
    n->release();
}

TEST(Scheduler, RepeatAndDelayCountRuns) {
    World w;
    Counter* n = Counter::make();
    n->retain();
    // Once, then 2 repeats: three runs; first at 0.5 s, then every 0.25 s.
    n->schedule(ENGINE_TIMER(Counter::tick), 0.25f, 2, 0.5f);
    // Twice as long as needed, so that a fourth run would show up. The runs fall on frames 30, 30
    // + 15 and 45 + 15, after which the timer removes itself.
    w.step(120);
    EXPECT_EQ(n->frames, (std::vector<uint64_t>{30, 45, 60}));
    EXPECT_FALSE(n->isScheduled(ENGINE_TIMER(Counter::tick)));
    n->release();
}

// A negative delay behaves like zero. Scheduling never calls back on the spot: after three steps
// the count is still 0, and the run comes in frame 4, once only.
TEST(Scheduler, OneShotWithoutPositiveDelayRunsInTheNextUpdate) {
    for (float delay : {0.f, -1.f}) {
        World w;
        Counter* n = Counter::make();
        n->retain();
        w.step(3);
        n->scheduleOnce(ENGINE_TIMER(Counter::once), delay);
        EXPECT_EQ(n->onceRuns, 0);
        w.step();
        EXPECT_EQ(n->onceRuns, 1);
        EXPECT_EQ(n->frames, (std::vector<uint64_t>{4}));
        w.step(5);
        EXPECT_EQ(n->onceRuns, 1);
        n->release();
    }
}

// The callback gets the sum of the six steps, about 0.1 s, and not the 1/60 s of the last frame.
// Its key is free again afterwards.
TEST(Scheduler, OneShotReceivesTheTimeAccumulatedSinceScheduling) {
    World w;
    float got = 0.f;
    Node* n = Node::create();
    n->retain();
    n->scheduleOnce([&](float dt) { got = dt; }, 0.1f, "once");
    w.step(6);
    EXPECT_NEAR(got, 0.1f, 1e-5);
    EXPECT_FALSE(n->isScheduled("once"));
    n->release();
}

TEST(Scheduler, RescheduleOfALiveKeyUpdatesTimingAndKeepsAccumulatedTime) {
    World w;
    Node* n = Node::create();
    n->retain();
    int runs = 0;
    n->schedule([&](float) { ++runs; }, 1.0f, "k");
    w.step(30);  // 0.5 s accumulated
    // The half second already counted stays, so only 0.1 s, or six frames, is left of the new 0.6
    // s. Starting from zero would take 36 frames. A result of exactly 100 also shows that the old
    // callback, which adds 1, never ran.
    n->schedule([&](float) { runs += 100; }, 0.6f, "k");
    EXPECT_EQ(Director::getInstance()->getScheduler()->timerCount(), 1u);
    w.step(6);  // 0.6 s reached: the new callback runs
    EXPECT_EQ(runs, 100);
    n->release();
}

// In the first update `a` runs, `b` is skipped although it was still due, and `c` runs. In the
// second only `c` is left. Removing entries during the walk must neither skip a neighbour nor call
// a removed one.
TEST(Scheduler, CallbacksMayUnscheduleThemselvesAndOthers) {
    World w;
    Node* n = Node::create();
    n->retain();
    Scheduler* s = Director::getInstance()->getScheduler();
    std::vector<std::string> order;
    // a unschedules b (later in the same update) and itself; b must not run again.
    n->schedule([&](float) {
        order.push_back("a");
        n->unschedule("b");
        n->unschedule("a");
    }, 0.f, "a");
    n->schedule([&](float) { order.push_back("b"); }, 0.f, "b");
    n->schedule([&](float) { order.push_back("c"); }, 0.f, "c");
    w.step(2);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "c", "c"}));
    EXPECT_FALSE(s->isScheduled("a", n));
    EXPECT_FALSE(s->isScheduled("b", n));
    n->release();
}

// Removing the key first makes the new entry count from zero, unlike rescheduling a live key,
// which keeps its time. The runs are therefore a full 30 frames apart.
TEST(Scheduler, UnscheduleThenRescheduleInsideTheCallbackStartsAfresh) {
    World w;
    Node* n = Node::create();
    n->retain();
    std::vector<uint64_t> frames;
    // Re-arms itself at 0.5 s (the acknowledgement-wait pattern).
    std::function<void(float)> fn = [&](float) {
        frames.push_back(w.frames());
        n->unschedule("ack");
        n->schedule(fn, 0.5f, "ack");
    };
    n->schedule(fn, 0.5f, "ack");
    w.step(91);
    EXPECT_EQ(frames, (std::vector<uint64_t>{30, 60, 90}));
    n->release();
}

TEST(Scheduler, EntryCreatedDuringAnUpdateWaitsForTheNextOne) {
    World w;
    Node* n = Node::create();
    n->retain();
    std::vector<uint64_t> created;
    n->scheduleOnce([&](float) {
        n->schedule([&](float) { created.push_back(w.frames()); }, 0.f, "new");
    }, 0.f, "maker");
    // `maker` runs in frame 1 and `new` first runs in frame 2. A 1 in the list would mean that the
    // entry ran in the update that created it.
    w.step(3);
    EXPECT_EQ(created, (std::vector<uint64_t>{2, 3}));
    n->release();
}

// Frames go on being counted during a pause, but the paused target's timer gains no time: 20 + 100
// + 10 gives frame 130, with only 30 frames on the timer.
TEST(Scheduler, PausedTargetsKeepTheirTime) {
    World w;
    Counter* n = Counter::make();
    n->retain();
    n->schedule(ENGINE_TIMER(Counter::tick), 0.5f);
    w.step(20);
    n->pause();
    w.step(100);
    EXPECT_EQ(n->runs, 0);
    n->resume();
    w.step(10);  // 20 + 10 frames of accumulated time
    EXPECT_EQ(n->runs, 1);
    EXPECT_EQ(n->frames, (std::vector<uint64_t>{130}));

    // A target scheduled while paused starts paused.
    Counter* m = Counter::make();
    m->retain();
    // The target has no timers yet; the pause is still remembered and applies to the one added
    // next.
    Director::getInstance()->getScheduler()->pauseTarget(m);
    m->schedule(ENGINE_TIMER(Counter::tick), 0.f);
    w.step(5);
    EXPECT_EQ(m->runs, 0);
    m->resume();
    w.step();
    EXPECT_EQ(m->runs, 1);

    // Scheduling paused on a target with running timers leaves those timers running.
    Scheduler* s = Director::getInstance()->getScheduler();
    int poll = 0;
    // The `true` asks for a paused start, but `m` is already running, so the flag has no effect:
    // `poll` runs twice and the tick count goes from 1 to 3.
    s->schedule([&](float) { ++poll; }, m, 0.f, REPEAT_FOREVER, 0.f, true, "poll");
    w.step(2);
    EXPECT_EQ(m->runs, 3);
    EXPECT_EQ(poll, 2);
    // On a fresh target the flag starts it paused.
    int fresh = 0, freshTarget = 0;
    // The address of a plain int serves as target, so a target need not be a node. Nothing
    // unschedules such a target by itself, hence the explicit call below before the int goes out
    // of scope.
    s->schedule([&](float) { ++fresh; }, &freshTarget, 0.f, REPEAT_FOREVER, 0.f, true, "f");
    w.step(2);
    EXPECT_EQ(fresh, 0);
    s->resumeTarget(&freshTarget);
    w.step();
    EXPECT_EQ(fresh, 1);
    s->unscheduleAllForTarget(&freshTarget);
    n->release();
    m->release();
}

// A paused Director stops simulated time as well: after ten more steps the clock still reads 3/60
// s.
TEST(Scheduler, DirectorPauseFreezesTimeAndTimers) {
    World w;
    Counter* n = Counter::make();
    n->retain();
    n->schedule(ENGINE_TIMER(Counter::tick), 0.f);
    w.step(3);
    Director::getInstance()->pause();
    w.step(10);
    EXPECT_EQ(n->runs, 3);
    EXPECT_NEAR(w.simTime(), 3.0 / 60.0, 1e-6);
    Director::getInstance()->resume();
    w.step();
    EXPECT_EQ(n->runs, 4);
    n->release();
}

TEST(Scheduler, UpdatesRunByPriorityBeforeTimers) {
    World w;
    std::vector<std::string> order;
    Scheduler* s = Director::getInstance()->getScheduler();
    int a = 0, b = 0, c = 0, t = 0;
    // Registered first yet run last, because update callbacks go before timers. Among updates the
    // lower number goes first, and equal priorities keep the order of registration.
    s->schedule([&](float) { order.push_back("timer"); }, &t, 0.f, false, "t");
    s->scheduleUpdate([&](float) { order.push_back("p5"); }, &a, 5, false);
    s->scheduleUpdate([&](float) { order.push_back("p-1"); }, &b, -1, false);
    s->scheduleUpdate([&](float) { order.push_back("p5b"); }, &c, 5, false);
    w.step();
    EXPECT_EQ(order, (std::vector<std::string>{"p-1", "p5", "p5b", "timer"}));
    // The callbacks refer to local variables, so they are taken out before those go out of scope.
    s->unscheduleAllForTarget(&a);
    s->unscheduleAllForTarget(&b);
    s->unscheduleAllForTarget(&c);
    s->unscheduleAllForTarget(&t);
}

TEST(Scheduler, NodeUpdateAndCleanup) {
    struct Upd : Node {
        int n = 0;
        void update(float) override { ++n; }
    };
    World w;
    auto* u = new Upd();
    u->scheduleUpdate();
    w.step(4);
    EXPECT_EQ(u->n, 4);
    u->cleanup();  // unschedules the update as well
    w.step(4);
    EXPECT_EQ(u->n, 4);
    u->release();
}

TEST(Scheduler, DestroyedRefTargetIsDroppedAndReported) {
    // A bare Ref and not a Node, to cover targets that have no node cleanup to unschedule them.
    struct Holder : Ref {
        void tick(float) {}
    };
    World w;
    auto* h = new Holder();
    Director::getInstance()->getScheduler()->schedule(ENGINE_TIMER(Holder::tick), h, 0.f, false);
    h->release();  // never unscheduled
    w.step(2);     // must not call into the dead object
    EXPECT_EQ(Director::getInstance()->getScheduler()->timerCount(), 0u);
    // One report for the lost target, even though two updates ran after it died.
    EXPECT_EQ(w.diagnostics("scheduler").size(), 1u);
}
