// Skeleton nodes on simulated time: start, event, complete and end in order; loops; queued
// entries and their delays; time scales; listeners that replace animations or remove the
// node; pause; disposal of data that nodes hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "skel_support.h"
#include "testkit/World.h"

using namespace engine;
using namespace engine::skel;
using skeltest::fixture;
using testkit::World;

namespace {

// Fixture animations: "intro" 1.0 s with "hit" at 0.25 and 0.75; "loop" 0.5 s with "tick" at
// 0.1; "blank" 0 s; "star" 0.8 s. Frames are 1/60 s.
class SkelTracks : public ::testing::Test {
protected:
    void SetUp() override {
        data = skeltest::load(fixture("anim.json"), fixture("anim.atlas"));
        ASSERT_NE(data, nullptr);
        node = SkeletonNode::createWithData(data);
        ASSERT_NE(node, nullptr);
        node->retain();
        record(node);
    }
    void TearDown() override {
        if (node) node->release();
        AutoreleasePool::drainAll();
        SkeletonData::dispose(data);
        EXPECT_EQ(SkeletonData::liveCount(), 0);
    }

    // Node listeners write "frame kind:animation[:event]" lines.
    void record(SkeletonNode* n) {
        auto line = [this](const char* kind, TrackEntry* e, const std::string& extra = "") {
            log.push_back(std::to_string(w.frames()) + " " + kind + ":" + e->getAnimation()->getName() + extra);
        };
        n->setStartListener([=](TrackEntry* e) { line("start", e); });
        n->setEndListener([=](TrackEntry* e) { line("end", e); });
        n->setCompleteListener([=](TrackEntry* e) { line("complete", e); });
        n->setEventListener([=](TrackEntry* e, const SkeletonEvent& ev) { line("event", e, ":" + ev.getName()); });
    }

    World w;
    SkeletonData* data = nullptr;
    SkeletonNode* node = nullptr;
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

}  // namespace

TEST_F(SkelTracks, StartEventsCompleteAndEndFireInOrderOnSimulatedTime) {
    TrackEntry* e = node->setAnimation(0, "intro", false);
    ASSERT_NE(e, nullptr);
    EXPECT_FLOAT_EQ(e->getEndTime(), 1.0f);
    EXPECT_EQ(node->getCurrent(0), e);
    w.step(70);  // not on stage: it advances all the same
    EXPECT_EQ(log, (Log{"0 start:intro", "15 event:intro:hit", "45 event:intro:hit", "60 complete:intro"}));
    EXPECT_EQ(node->getCurrent(0), e);  // stays on its last pose
    EXPECT_NEAR(e->getTime(), 70 / 60.0, 1e-4);

    log.clear();
    node->setAnimation(0, "star", false);
    EXPECT_EQ(log, (Log{"70 end:intro", "70 start:star"}));
    log.clear();
    node->clearTracks();
    EXPECT_EQ(log, (Log{"70 end:star"}));
    EXPECT_EQ(node->getCurrent(0), nullptr);

    // Unknown animations give null and change nothing.
    EXPECT_EQ(node->setAnimation(0, "nothing", false), nullptr);
    EXPECT_EQ(node->addAnimation(1, "nothing", false), nullptr);
    EXPECT_EQ(w.diagnostics("skeleton").size(), 2u);
    clearDiagnostics();
}

TEST_F(SkelTracks, LoopsCompleteEveryRoundAndZeroLengthCompletesAtOnce) {
    node->setAnimation(0, "loop", true);
    w.step(96);
    EXPECT_EQ(log, (Log{"0 start:loop", "6 event:loop:tick", "30 complete:loop", "36 event:loop:tick",
                        "60 complete:loop", "66 event:loop:tick", "90 complete:loop", "96 event:loop:tick"}));
    log.clear();
    node->setAnimation(1, "blank", false);
    w.step(3);
    EXPECT_EQ(log, (Log{"96 start:blank", "97 complete:blank"}));

    // A loop far shorter than a frame plays out a bounded number of rounds per frame.
    log.clear();
    node->setAnimation(2, "flicker", true);
    w.step(1);
    const auto completes = std::count(log.begin(), log.end(), "100 complete:flicker");
    EXPECT_GT(completes, 0);
    EXPECT_LE(completes, 1001);
}

TEST_F(SkelTracks, NodeListenersRunBeforeTheEntrysOwn) {
    TrackEntry* e = node->setAnimation(0, "star", false);
    e->setCompleteListener([&](TrackEntry* t) { log.push_back("entry complete:" + t->getAnimation()->getName()); });
    w.step(48);
    EXPECT_EQ(log, (Log{"0 start:star", "48 complete:star", "entry complete:star"}));
}

TEST_F(SkelTracks, QueuedEntriesStartByTheirDelay) {
    struct Case {
        const char* name;
        const char* current;  // null: empty track
        float delay;
        Log want;
    } cases[] = {
        {"empty track, no delay: now", nullptr, 0.f, {"0 start:star"}},
        {"empty track, delay", nullptr, 0.5f, {"30 start:star"}},
        {"behind, no delay: at its end", "intro", 0.f,
         {"0 start:intro", "15 event:intro:hit", "45 event:intro:hit", "60 complete:intro", "60 end:intro",
          "60 start:star"}},
        {"behind, positive delay: from its start", "intro", 0.5f,
         {"0 start:intro", "15 event:intro:hit", "30 end:intro", "30 start:star"}},
        {"behind, negative delay: before its end", "intro", -0.25f,
         {"0 start:intro", "15 event:intro:hit", "45 event:intro:hit", "45 end:intro", "45 start:star"}},
        {"behind a zero-length entry", "blank", 0.8f,
         {"0 start:blank", "1 complete:blank", "48 end:blank", "48 start:star"}},
    };
    for (const Case& c : cases) {
        log.clear();
        node->clearTracks();
        log.clear();
        uint64_t base = w.frames();
        if (c.current) node->setAnimation(0, c.current, false);
        TrackEntry* q = node->addAnimation(0, "star", false, c.delay);
        ASSERT_NE(q, nullptr) << c.name;
        EXPECT_FLOAT_EQ(q->getDelay(), c.delay);
        if (c.current) {
            EXPECT_EQ(node->getCurrent(0)->getNext(), q) << c.name;
        }
        w.step(62);
        // Frame numbers relative to the case's start.
        Log rel;
        for (const std::string& l : log) {
            size_t sp = l.find(' ');
            rel.push_back(std::to_string(std::stoull(l.substr(0, sp)) - base) + l.substr(sp));
        }
        // Only the lines up to the queued entry's start matter here.
        while (!rel.empty() && rel.back().find("start:star") == std::string::npos) rel.pop_back();
        EXPECT_EQ(rel, c.want) << c.name;
        EXPECT_EQ(node->getCurrent(0), q) << c.name;
    }
}

TEST_F(SkelTracks, ChainedQueueAndTimeScales) {
    // intro (1 s) then star behind it, then loop behind star: each waits for the one before.
    node->setAnimation(0, "intro", false);
    node->addAnimation(0, "star", false);
    TrackEntry* last = node->addAnimation(0, "loop", false);
    w.step(120);
    EXPECT_EQ(node->getCurrent(0), last);
    EXPECT_EQ(std::count(log.begin(), log.end(), "108 start:loop"), 1) << ::testing::PrintToString(log);

    // Twice the node speed halves the time; half the entry speed doubles it.
    log.clear();
    node->clearTracks();
    log.clear();
    uint64_t base = w.frames();
    node->setTimeScale(2.f);
    node->setAnimation(0, "star", false);
    TrackEntry* slow = node->setAnimation(1, "star", false);
    slow->setTimeScale(0.25f);
    w.step(100);
    EXPECT_EQ(log, (Log{std::to_string(base) + " start:star", std::to_string(base) + " start:star",
                        std::to_string(base + 24) + " complete:star", std::to_string(base + 96) + " complete:star"}));
}

TEST_F(SkelTracks, ListenersMayReplaceAnimationsOrRemoveTheNode) {
    // A complete listener that starts the next animation: its end and start come in the same drain.
    node->setCompleteListener([&](TrackEntry* e) {
        log.push_back(std::to_string(w.frames()) + " complete:" + e->getAnimation()->getName());
        if (e->getAnimation()->getName() == "star") node->setAnimation(0, "loop", true);
    });
    node->setAnimation(0, "star", false);
    w.step(49);
    EXPECT_EQ(log, (Log{"0 start:star", "48 complete:star", "48 end:star", "48 start:loop"}));

    // A node on stage that removes itself (and makes another node) from a listener.
    Scene* scene = Scene::create();
    w.run(scene);
    SkeletonNode* self = SkeletonNode::createWithData(data);
    scene->addChild(self);
    SkeletonNode* second = nullptr;
    bool afterRemove = false;
    self->setCompleteListener([&](TrackEntry* e) {
        self->removeFromParent();
        second = SkeletonNode::createWithData(data);
        scene->addChild(second);
        second->setAnimation(0, "loop", true);
        afterRemove = e->getAnimation() != nullptr;  // the entry is still readable
    });
    self->setAnimation(0, "blank", false);
    long live = Ref::liveCount();
    w.step(1);
    EXPECT_TRUE(afterRemove);  // (self is gone now: removed in its listener, freed after the frame)
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getParent(), scene);
    EXPECT_LT(Ref::liveCount(), live + 2);  // the removed node is gone after the frame
    EXPECT_EQ(data->holderCount(), 2u);      // the fixture's node and the second one
    second->removeFromParent();
}

TEST_F(SkelTracks, PauseStopsTheClockAndSkinsAndMixesAreKept) {
    node->setAnimation(0, "star", false);
    w.step(20);
    node->pause();
    w.step(60);
    EXPECT_EQ(log, (Log{"0 start:star"}));
    node->resume();
    w.step(28);
    EXPECT_EQ(log.back(), "108 complete:star");

    EXPECT_TRUE(node->setSkin("blue"));
    EXPECT_EQ(node->getSkinName(), "blue");
    EXPECT_FALSE(node->setSkin("green"));
    EXPECT_EQ(node->getSkinName(), "blue");
    clearDiagnostics();
    node->setMix("intro", "star", 0.2f);
    EXPECT_FLOAT_EQ(node->getMix("intro", "star"), 0.2f);
    EXPECT_FLOAT_EQ(node->getMix("star", "intro"), -1.f);
    node->setSetupPose();
    EXPECT_EQ(node->getSetupPoseCount(), 1);
}

TEST_F(SkelTracks, DisposedDataLivesOnForItsNodesAndInUseIsReported) {
    SkeletonData* other = skeltest::load(fixture("anim.json"), fixture("anim.atlas"));
    ASSERT_NE(other, nullptr);

    // Cleaned-up nodes of a scene being torn down: no report; freed with the last node.
    SkeletonNode* a = SkeletonNode::createWithData(other);
    a->retain();
    a->cleanup();
    SkeletonData::dispose(other);
    EXPECT_TRUE(w.diagnostics().empty()) << w.diagnosticsText();
    EXPECT_EQ(SkeletonData::liveCount(), 2);
    EXPECT_FLOAT_EQ(a->findAnimation("intro")->getDuration(), 1.0f);
    a->release();
    AutoreleasePool::drainAll();
    EXPECT_EQ(SkeletonData::liveCount(), 1);

    // A node still updating: the disposal is reported.
    other = skeltest::load(fixture("anim.json"), fixture("anim.atlas"));
    SkeletonNode* b = SkeletonNode::createWithData(other);
    b->retain();
    SkeletonData::dispose(other);
    EXPECT_EQ(w.diagnostics("skeleton").size(), 1u);
    clearDiagnostics();
    b->release();
    AutoreleasePool::drainAll();

    // A node that owns its data disposes it when it goes.
    other = skeltest::load(fixture("anim.json"), fixture("anim.atlas"));
    SkeletonNode* c = SkeletonNode::createWithData(other, true);
    c->retain();
    c->release();
    AutoreleasePool::drainAll();
    EXPECT_EQ(SkeletonData::liveCount(), 1);
    EXPECT_TRUE(w.diagnostics().empty()) << w.diagnosticsText();
}
