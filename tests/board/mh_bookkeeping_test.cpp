// End bookkeeping of finished games: progress, milestones, counters and the treasure event.
#include <gtest/gtest.h>

#include <limits>

#include "mh_engine_fixture.h"

namespace {

using S = StageSolver_mh;
using K = MhFakeServices;

// Each test gets a fresh instance, and the asset root is a member, so the file service is reset
// and the tile sheets are loaded before a test body builds its first game. A game built without it
// would search for its art in whatever paths an earlier test left behind.
class MhBooks : public ::testing::Test {
protected:
    MhAssets assets;

    // Ends a stage game at `idx` with the result and runs the result wait.
    static void finish(MhGame& g, int idx, bool win) {
        // The stage index is a static of the scene, so it is written again here for the game that
        // is about to end.
        PlayScene_mh::m_stageIdx = idx;
        g.solver->changeState(S::kPlay);
        g.solver->endGame(win, false);
        // The predicate is tested before the first frame, so a game that is not in the result wait
        // returns at once. The limit of 400 frames at 1/60 s is about 6.7 s of game time; running
        // out of it is not reported here and shows only in the caller's state checks.
        g.until([&] { return g.solver->state != S::kBookkeeping; }, 400);
    }
};

TEST_F(MhBooks, FirstClearAtTheFrontierSendsMilestones) {
    MhGame g(0, 9);
    g.services.stageCount = 2000;
    // Stored progress equal to the stage index puts this game at the frontier: 9 must become 10.
    g.services.store[K::key("quest", 0, 0)] = 9;
    // Four earlier plays make the reset to 0 visible; from an empty store the check below would
    // pass without any write.
    g.services.store[K::key("plays", 0, 0, 9)] = 4;
    finish(g, 9, true);
    EXPECT_EQ(g.services.get(K::key("quest", 0, 0)), 10);
    EXPECT_EQ(g.services.get(K::key("open", 0, 0, 10)), 1);
    EXPECT_EQ(g.services.get(K::key("cleared", 0, 0, 9)), 1);
    EXPECT_EQ(g.services.get(K::key("plays", 0, 0, 9)), 0);
    // Event names count from one, so index 9 is reported as Stage10 with the number 10.
    EXPECT_EQ(g.services.countEvent("stage:Stage10:10"), 1);
    // Events are compared as whole strings, so this does not also count the "custom" one.
    EXPECT_EQ(g.services.countEvent("fb:Stage10:"), 1);
    EXPECT_EQ(g.services.countEvent("fb:Stage10:custom"), 1);
    EXPECT_TRUE(g.scene->m_bFirstClear);
    EXPECT_EQ(g.solver->state, S::kSuccess);
    bool sawResult = false;
    for (auto& e : g.services.events)
        if (e.rfind("an:StageResult:", 0) == 0) {
            sawResult = true;
            EXPECT_NE(e.find("\"StageSuccess\""), std::string::npos);
            EXPECT_NE(e.find("\"stage_10\""), std::string::npos);
        }
    // Without this flag the loop would pass silently when no result event was sent at all.
    EXPECT_TRUE(sawResult);

    // Won again later, behind the frontier: no milestone, progress kept, the next stage opens again.
    MhGame g2(0, 9);
    g2.services.stageCount = 2000;
    // Progress 12 lies beyond index 9, so a win that simply stored idx + 1 would pull it back to
    // 10.
    g2.services.store[K::key("quest", 0, 0)] = 12;
    g2.services.store[K::key("cleared", 0, 0, 9)] = 1;
    finish(g2, 9, true);
    EXPECT_EQ(g2.services.get(K::key("quest", 0, 0)), 12);
    EXPECT_EQ(g2.services.get(K::key("open", 0, 0, 10)), 1);
    EXPECT_EQ(g2.services.countEvent("fb:Stage10:custom"), 0);
    EXPECT_FALSE(g2.scene->m_bFirstClear);
}

TEST_F(MhBooks, MilestoneTable) {
    struct Case {
        int idx;
        std::vector<std::string> events;
    };
    // Indices count from zero while the event names count from one. Index 30 is an ordinary stage
    // whose empty list proves that nothing is sent between milestones.
    std::vector<Case> cases = {
        {19, {"stage:Stage20:20", "fb:Stage20:custom"}},
        {24, {"fb:Stage25:"}},
        {49, {"stage:Stage50:50", "fb:Stage50:", "fb:Stage50:custom"}},
        {99, {"stage:Stage100:100", "fb:Stage100:custom"}},
        {30, {}},
    };
    for (const Case& c : cases) {
        MhGame g(0, c.idx);
        g.services.stageCount = 2000;
        // Each case starts at the frontier, the position in which the first test gets its
        // milestones.
        g.services.store[K::key("quest", 0, 0)] = c.idx;
        finish(g, c.idx, true);
        std::vector<std::string> got;
        for (auto& e : g.services.events)
            if (e.rfind("stage:", 0) == 0 || e.rfind("fb:", 0) == 0) got.push_back(e);
        // The complete list is compared in call order, so an extra, missing or swapped event fails
        // too.
        EXPECT_EQ(got, c.events) << c.idx;
        EXPECT_EQ(g.services.get(K::key("quest", 0, 0)), c.idx + 1);
    }
}

TEST_F(MhBooks, LastStageStoresProgressAndOpensNothing) {
    MhGame g(0, 4);
    // With five stages, index 4 is the last. No progress is stored, so it reads as 0 and must
    // still become 5: the new value comes from the stage played and is not counted up from the old
    // one.
    g.services.stageCount = 5;
    finish(g, 4, true);
    EXPECT_EQ(g.services.get(K::key("quest", 0, 0)), 5);
    // The lookup goes to the map itself because get() gives 0 for a missing key and could not tell
    // "not written" from "written as 0".
    EXPECT_EQ(g.services.store.count(K::key("open", 0, 0, 5)), 0u);
}

TEST_F(MhBooks, LossCountsAPlayAndShowsTheMessageFirst) {
    MhGame g(0, 3);
    // The steps of finish() are written out here, since the checks below must run before the first
    // frame of the result wait.
    PlayScene_mh::m_stageIdx = 3;
    g.solver->changeState(S::kPlay);
    g.solver->endGame(false, false);
    EXPECT_TRUE(g.scene->has("showEffectLayer", {3, 1}));
    // No frame has run yet, so the result overlay must still be absent; it may appear only once
    // the wait is over.
    EXPECT_FALSE(g.scene->has("showEffectLayer", {6, 0}));
    EXPECT_EQ(g.services.get(K::key("plays", 0, 0, 3)), 1);
    EXPECT_EQ(g.services.get(K::key("cleared", 0, 0, 3)), 0);
    EXPECT_EQ(g.scene->count("achSingle"), 1);
    g.until([&] { return g.solver->state == S::kFinal; }, 400);
    EXPECT_TRUE(g.scene->has("showEffectLayer", {6, 0}));
}

TEST_F(MhBooks, ClearCounterStopsAt32767AndReviewCounter) {
    // The starts give 1, 32767 and 32767: a plain step, the step onto the limit and the step that
    // must be held back.
    for (int start : {0, 32766, 32767}) {
        MhGame g(0, 2);
        g.services.store[K::key("app", 3, 0)] = start;
        finish(g, 2, true);
        EXPECT_EQ(g.services.get(K::key("app", 3, 0)), std::min(start + 1, 32767));
        EXPECT_EQ(g.services.get("reviewplay"), 1);
    }
    MhGame g(0, 2);
    // With the review flag set, the counter must stay at 0.
    g.services.store["reviewok"] = 1;
    finish(g, 2, false);
    EXPECT_EQ(g.services.get("reviewplay"), 0);
}

TEST_F(MhBooks, TreasureEventStages) {
    struct Case {
        int idx;
        int treasure;  // -1: plain success
        bool eventOnAfter;
    };
    // The event starts at stage 40, and offsets 0, 3 and 6 from it hold treasures 0, 1 and 2.
    // Stage 41 lies inside the event but holds none. Clearing the last one, 46, also switches the
    // event off.
    for (Case c : {Case{40, 0, true}, Case{43, 1, true}, Case{46, 2, false}, Case{41, -1, true}}) {
        MhGame g(0, c.idx);
        g.services.store["evon"] = 1;
        g.services.store["evstart"] = 40;
        finish(g, c.idx, true);
        if (c.treasure >= 0) {
            EXPECT_EQ(g.solver->state, S::kEventReward) << c.idx;
            EXPECT_EQ(g.scene->m_treasureIndex, c.treasure);
            EXPECT_TRUE(g.scene->has("showEffectLayer", {5, c.treasure}));
            EXPECT_EQ(g.services.get(K::key("evclr", c.treasure)), 1);
        } else {
            EXPECT_EQ(g.solver->state, S::kSuccess) << c.idx;
            EXPECT_TRUE(g.scene->has("showEffectLayer", {4, 0}));
        }
        EXPECT_EQ(g.services.get("evon") != 0, c.eventOnAfter) << c.idx;
    }
    // An event stage already cleared gives no second treasure.
    MhGame g(0, 43);
    g.services.store["evon"] = 1;
    g.services.store["evstart"] = 40;
    // Stage 43 is offset 3, hence treasure 1, which is marked here as already taken.
    g.services.store[K::key("evclr", 1)] = 1;
    finish(g, 43, true);
    EXPECT_EQ(g.solver->state, S::kSuccess);
}

TEST_F(MhBooks, FirstPlaysCounterSendsNineEventsOnce) {
    MhGame g(2, 0);
    // Twelve games go three past the limit. They share one set of services, so the play counter
    // carries over from pass to pass.
    for (int i = 0; i < 12; ++i) {
        g.solver->changeState(S::kPlay);
        g.solver->endGame(false, false);
        g.until([&] { return g.solver->state == S::kFinal; }, 400);
    }
    // A count of exactly one shows both that the number was sent and that it was not sent twice.
    for (int n = 1; n <= 9; ++n)
        EXPECT_EQ(g.services.countEvent("play:Play_" + std::to_string(n) + ":" + std::to_string(n)), 1) << n;
    EXPECT_EQ(g.services.countEvent("play:Play_10:10"), 0);
    EXPECT_EQ(g.services.get("playcnt"), 9);
}

// A versus game ended from outside the board (give-up, the opponent leaving): the one booking
// of the result, its answer and the result overlay.
TEST_F(MhBooks, VersusEndedFromOutsideBooksOnce) {
    for (bool win : {false, true}) {
        MhGame g(1, 0);
        g.solver->changeState(S::kPlay);
        g.solver->endGameBattleForced(win, false);
        EXPECT_EQ(g.solver->state, S::kBookkeeping) << win;
        EXPECT_EQ(g.services.get(win ? "win" : "lose"), 1) << win;
        EXPECT_EQ(g.services.get(win ? "lose" : "win"), 0) << win;
        EXPECT_EQ(g.services.get(win ? "myinfo.win" : "myinfo.lose"), 1) << win;
        EXPECT_EQ(g.scene->count("lbMultiWin"), win ? 1 : 0) << win;
        // The message carries 0 for a win and 1 for a loss.
        EXPECT_TRUE(g.scene->has("sendMsg_GameEnd_Wait", {win ? 0 : 1})) << win;
        EXPECT_EQ(g.services.countEvent("sendMyWinLose"), 1) << win;
        g.until([&] { return g.solver->state == S::kFinal; }, 400);
        EXPECT_TRUE(g.scene->has("showEffectLayer", {7, win ? 0 : 2})) << win;
        // Read again after the wait: a second booking on the way to the final state would make it
        // 2.
        EXPECT_EQ(g.services.get(win ? "win" : "lose"), 1) << win;
    }
}

// Counters at the 32-bit maximum (a save or a cloud copy can carry them): a won and a lost
// versus game keep them there instead of wrapping.
TEST_F(MhBooks, VersusCountersStopAtTheInt32Maximum) {
    const long long max = std::numeric_limits<int>::max();
    for (bool win : {true, false}) {
        MhGame g(1, 0);
        // Both counters start at the limit, so the one that does not belong to the result is
        // checked for staying put as well.
        g.services.store["win"] = g.services.store["lose"] = max;
        g.solver->changeState(S::kPlay);
        g.solver->endGameBattleForced(win, false);
        // This has to be fatal: if the booking had not run, the untouched counters would still
        // equal the maximum and the checks below would prove nothing.
        ASSERT_EQ(g.solver->state, S::kBookkeeping) << win;
        EXPECT_EQ(g.services.get("win"), max) << win;
        EXPECT_EQ(g.services.get("lose"), max) << win;
    }
}

}  // namespace
