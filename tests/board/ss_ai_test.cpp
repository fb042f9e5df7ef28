// The simulated Shisen-sho opponent: its pace, its pairs of any kinds, its end flags.
#include <gtest/gtest.h>

#include "board/StageData.h"
#include "board/StageSolverAI.h"
#include "foundation/tnutils.h"
#include "ss_board_fixture.h"

namespace {

struct Step {
    bool acted;
    int flags;
    int cells[6];
};

Step step(StageSolverAI& ai, float dt) {
    Step s{};
    s.acted = ai.doAi(dt, 0, &s.cells[0], &s.cells[1], &s.cells[2], &s.cells[3], &s.cells[4], &s.cells[5], &s.flags);
    return s;
}

TEST(SsAi, FirstRemovalAfterTheStartIntervalAndFasterNearTheEnd) {
    tnutils::srand(99);
    StageData rec;
    ASSERT_TRUE(ssRecord(rec, 10, 4, 5, 1, std::string(40, '1')));
    StageSolverAI ai;
    ai.init();
    ai.setBoard(&rec);
    ASSERT_EQ(ai.aiTotal, 40);
    const float dt = 1.0f / 60.0f;
    int frames = 1;
    while (!step(ai, dt).acted) ++frames;
    // The frame on which the float sum of the frame times reaches 1.9 s: the 115th.
    float sum = 0;
    int expected = 0;
    while (sum < 1.9f) {
        sum += dt;
        ++expected;
    }
    EXPECT_EQ(expected, 115);
    EXPECT_EQ(frames, expected);
    EXPECT_EQ(ai.aiRemoved, 2);
    EXPECT_LE(ai.aiInterval, 3.15f);
    EXPECT_GE(ai.aiInterval, 0.65f);
    // Once 12 or fewer tiles remain, each interval is cut by 2 s (never below 0.65 s).
    while (ai.remainingTiles() > 12) step(ai, dt);
    step(ai, ai.aiInterval);
    EXPECT_LE(ai.aiInterval, 3.15f - 2.0f + 1e-4f);
}

TEST(SsAi, AnyTwoJoinedTilesArePairsAndTheFlagsTellTheEnd) {
    tnutils::srand(5);
    StageData rec;
    ASSERT_TRUE(ssRecord(rec, 2, 1, 2, 1, "11"));
    StageSolverAI ai;
    ai.setBoard(&rec);
    Step s = step(ai, 2.0f);
    ASSERT_TRUE(s.acted);
    EXPECT_EQ(s.flags, 1 + 2);
    EXPECT_TRUE(ai.isClear());
    EXPECT_FALSE(step(ai, 5.0f).acted);

    // Two tiles no path joins: it stalls, and flag 4 comes only with exactly one tile left.
    StageData walled;
    ASSERT_TRUE(walled.setDataStr("1|3|3|1|1|0|0|2|2|2|1|2|1|2|2|2"));
    StageSolverAI stuck;
    stuck.setBoard(&walled);
    for (int i = 0; i < 5; ++i) {
        Step t = step(stuck, 3.2f);
        EXPECT_TRUE(t.acted);
        EXPECT_EQ(t.flags, 0);
    }
    EXPECT_EQ(stuck.aiRemoved, 0);
    EXPECT_EQ(stuck.getCanSelectCnt(), 2);
}

TEST(SsAi, PathsRunOnItsOwnBoard) {
    StageData rec;
    ASSERT_TRUE(rec.setDataStr("1|3|1|1|1|0|0|1|1|1"));
    StageSolverAI ai;
    ai.setBoard(&rec);
    EXPECT_TRUE(ai.canRemove(1, 1, 1, 3));  // around the middle tile through the border ring
    EXPECT_TRUE(ai.canSelect(0, 1, 2));
    EXPECT_FALSE(ai.canSelect(0, 0, 0));
    EXPECT_TRUE(ai.chkBoardIn(0, 2, 4));
    EXPECT_FALSE(ai.chkBoardIn(0, 3, 0));
}

}  // namespace
