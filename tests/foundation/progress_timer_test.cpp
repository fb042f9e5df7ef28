/*
 * Runs number counts over time and records what their callbacks report. Each count goes from one
 * value to another in a given duration; the step callback receives changed values on the way, and
 * the end callback receives the final value once, after which the count leaves the list. The
 * animator keeps itself alive until destroy is called, so the fixture ends it in tear-down, and a
 * test that destroyed it clears the pointer first.
 */
#include <string>
#include <vector>

#include "foundation/ProgressTimerProc.h"
#include "node_fixture.h"

namespace {

class Counter : public engine::Ref {
public:
    // The value arrives as an untyped pointer to a long long and is copied out at once.
    void onStep(engine::Node*, void* value) { steps.push_back(*static_cast<long long*>(value)); }
    void onEnd(engine::Node* node, void* value) {
        ends.push_back(*static_cast<long long*>(value));
        nodes.push_back(node);
        if (addOnEnd != nullptr) {
            ProgressTimerProc* p = addOnEnd;
            // Cleared before the call, so the follow-up happens once even though the added count
            // ends in this same callback.
            addOnEnd = nullptr;
            p->addProgressTimer(1.0f, 0, 60, nullptr, this, progress_selector(Counter::onEnd), this,
                                progress_selector(Counter::onStep));
        }
        if (destroyOnEnd != nullptr) {
            ProgressTimerProc* p = destroyOnEnd;
            destroyOnEnd = nullptr;
            p->destroy();
        }
    }
    std::vector<long long> steps;
    std::vector<long long> ends;
    std::vector<engine::Node*> nodes;
    ProgressTimerProc* addOnEnd = nullptr;
    ProgressTimerProc* destroyOnEnd = nullptr;
};

class ProgressTimerTest : public NodeTest {
protected:
    void SetUp() override {
        NodeTest::SetUp();
        timer = ProgressTimerProc::create();
        ASSERT_NE(timer, nullptr);
        world.step();  // the creating reference is drained; the animator keeps itself
    }
    void TearDown() override {
        if (timer != nullptr) timer->destroy();
    }
    void add(float d, long long from, long long to, Counter* c, engine::Node* node = nullptr) {
        timer->addProgressTimer(d, from, to, node, c, progress_selector(Counter::onEnd), c,
                                progress_selector(Counter::onStep));
    }
    ProgressTimerProc* timer = nullptr;
};

TEST_F(ProgressTimerTest, CountsUpWithTruncatedDistinctValues) {
    Counter c;
    add(1.0f, 0, 100, &c);
    world.step(70);
    ASSERT_GE(c.steps.size(), 4u);
    // Each step is a sixtieth of a second, so the count moves 100 / 60 = 1.67 per step: 1.67,
    // 3.33, 5 and 6.67 are cut to 1, 3, 5 and 6.
    EXPECT_EQ(std::vector<long long>(c.steps.begin(), c.steps.begin() + 4), (std::vector<long long>{1, 3, 5, 6}));
    for (size_t i = 1; i < c.steps.size(); ++i) EXPECT_GT(c.steps[i], c.steps[i - 1]);
    // The final 100 comes through the end callback only, never as a step.
    EXPECT_LT(c.steps.back(), 100);
    EXPECT_EQ(c.ends, std::vector<long long>{100});
    EXPECT_TRUE(timer->m_list->empty());
}

TEST_F(ProgressTimerTest, CountsDown) {
    Counter c;
    add(1.0f, 100, 0, &c);
    world.step(70);
    ASSERT_FALSE(c.steps.empty());
    // The distance covered is truncated, not the value: 1.67 becomes 1, so the first report is 99
    // and not 98.
    EXPECT_EQ(c.steps.front(), 99);
    for (size_t i = 1; i < c.steps.size(); ++i) EXPECT_LT(c.steps[i], c.steps[i - 1]);
    EXPECT_EQ(c.ends, std::vector<long long>{0});
}

TEST_F(ProgressTimerTest, ZeroDurationAndEqualEnds) {
    Counter zero, same;
    engine::Node* node = engine::Node::create();
    // A count without duration finishes in its first step, jumping straight to 500 with no step
    // report. The node is passed through to the callback.
    add(0.0f, 5, 500, &zero, node);
    add(0.5f, 42, 42, &same);
    world.step();
    EXPECT_TRUE(zero.steps.empty());
    EXPECT_EQ(zero.ends, std::vector<long long>{500});
    EXPECT_EQ(zero.nodes, std::vector<engine::Node*>{node});
    // Thirty steps make up the half second and one is to spare. The value never changes, so only
    // the end is reported.
    world.step(31);
    EXPECT_TRUE(same.steps.empty());
    EXPECT_EQ(same.ends, std::vector<long long>{42});
}

TEST_F(ProgressTimerTest, CountsRunIndependentlyAndTheShorterLeavesFirst) {
    Counter slow, fast;
    add(1.0f, 0, 1000, &slow);
    add(0.25f, 0, 1000, &fast);
    // 16 steps are about 0.27 s, past the fast count's 0.25 s but far from the slow one's full
    // second. The 50 steps after that bring the total to 1.1 s.
    world.step(16);
    EXPECT_EQ(fast.ends.size(), 1u);
    EXPECT_TRUE(slow.ends.empty());
    EXPECT_EQ(timer->m_list->size(), 1u);
    world.step(50);
    EXPECT_EQ(slow.ends, std::vector<long long>{1000});
}

TEST_F(ProgressTimerTest, PausedFlagHoldsEveryCount) {
    Counter c;
    add(0.1f, 0, 10, &c);
    timer->m_bPaused = true;
    // Twenty steps would be enough to finish a 0.1 s count three times over. The elapsed time must
    // stay 0, so that the pause costs the count nothing.
    world.step(20);
    EXPECT_TRUE(c.ends.empty());
    EXPECT_FLOAT_EQ((*timer->m_list)[0]->elapsed, 0.0f);
    timer->m_bPaused = false;
    world.step(7);
    EXPECT_EQ(c.ends.size(), 1u);
}

TEST_F(ProgressTimerTest, CountAddedByAnEndCallbackStartsOnTheNextStep) {
    Counter c;
    c.addOnEnd = timer;
    add(0.0f, 0, 1, &c);
    world.step();
    ASSERT_EQ(timer->m_list->size(), 1u);
    EXPECT_FLOAT_EQ((*timer->m_list)[0]->elapsed, 0.0f);  // not advanced in the step that added it
    world.step();
    EXPECT_GT((*timer->m_list)[0]->elapsed, 0.0f);
    world.step(70);
    // The 1 comes from the first count and the 60 from the one added inside its end callback.
    EXPECT_EQ(c.ends, (std::vector<long long>{1, 60}));
}

TEST_F(ProgressTimerTest, DestroyStopsEveryCallback) {
    Counter c;
    add(1.0f, 0, 100, &c);
    world.step(10);
    // Steps may already have been reported, so the test freezes their number here and expects no
    // growth after destroy.
    size_t seen = c.steps.size();
    timer->destroy();
    timer = nullptr;
    world.step(100);
    EXPECT_EQ(c.steps.size(), seen);
    EXPECT_TRUE(c.ends.empty());
}

TEST_F(ProgressTimerTest, DestroyFromInsideACallbackTakesEffectAfterTheStep) {
    Counter first, second;
    // The destroy call arrives while the animator is still working through its counts, so it has
    // to wait until that step is over.
    first.destroyOnEnd = timer;
    add(0.0f, 0, 1, &first);
    add(1.0f, 0, 100, &second);
    world.step();
    // Clearing the pointer also keeps tear-down from destroying the animator a second time.
    timer = nullptr;  // gone after that step
    EXPECT_EQ(first.ends.size(), 1u);
    world.step(100);
    EXPECT_TRUE(second.ends.empty());
}

}  // namespace
