// The simulated opponent: its pair picks, pace and end flags.
#include <gtest/gtest.h>

#include <cstring>

#include "board/StageSolverAI_mh.h"
#include "foundation/tnutils.h"

namespace {

// Keeps total in step with the cells by hand. Placing twice into one cell would raise total
// without adding a tile, so the tests use distinct cells.
void place(StageSolverAI_mh& ai, int f, int r, int c) {
    ai.cells[f][r][c] = 1;
    ++ai.total;
}

TEST(MhAi, NothingLeftReturnsAtOnce) {
    StageSolverAI_mh ai;
    ai.accumulated = 1.25f;
    int a, b, c, d, e, g, flags = 0;
    // Ten seconds is far beyond the 3.5 s interval, yet accumulated stays at 1.25: the check for
    // an empty board comes before any time is added. The position outputs are left unset and are
    // not read here.
    EXPECT_FALSE(ai.doAi(10.0f, 0.0f, &a, &b, &c, &d, &e, &g, &flags));
    EXPECT_EQ(flags, 0);
    EXPECT_FLOAT_EQ(ai.accumulated, 1.25f);
    EXPECT_FLOAT_EQ(ai.interval, 3.5f);
}

TEST(MhAi, WaitsForTheIntervalThenMovesAnyTwoFreeTiles) {
    StageSolverAI_mh ai;
    place(ai, 0, 0, 0);
    place(ai, 0, 0, 4);
    place(ai, 0, 0, 8);
    place(ai, 0, 0, 12);
    tnutils::srand(3);
    int f1, r1, c1, f2, r2, c2, flags = 0;
    EXPECT_FALSE(ai.doAi(3.4f, 0.0f, &f1, &r1, &c1, &f2, &r2, &c2, &flags));
    // 3.4 + 0.2 = 3.6 s passes the 3.5 s starting interval, so this second call makes the move.
    EXPECT_TRUE(ai.doAi(0.2f, 0.0f, &f1, &r1, &c1, &f2, &r2, &c2, &flags));
    EXPECT_EQ(flags & StageSolverAI_mh::kMoved, StageSolverAI_mh::kMoved);
    EXPECT_EQ(ai.removed, 2);
    EXPECT_FALSE(f1 == f2 && r1 == r2 && c1 == c2);
    EXPECT_EQ(ai.cells[f1][r1][c1], 0);
    EXPECT_EQ(ai.cells[f2][r2][c2], 0);
    // 2 tiles left: q = 6, so the interval sinks to the 1.0 s floor.
    EXPECT_FLOAT_EQ(ai.interval, 1.0f);
    flags = 0;
    EXPECT_TRUE(ai.doAi(1.0f, 0.0f, &f1, &r1, &c1, &f2, &r2, &c2, &flags));
    EXPECT_EQ(flags, StageSolverAI_mh::kMoved | StageSolverAI_mh::kCleared);
    EXPECT_TRUE(ai.isClear());
}

TEST(MhAi, OneFreeTileIsStuck) {
    StageSolverAI_mh ai;
    place(ai, 0, 4, 4);
    place(ai, 1, 4, 4);  // covers the first: one free tile
    int f1, r1, c1, f2, r2, c2, flags = 0;
    // A step of exactly 3.5 s already counts as due. The call returns true although no pair was
    // taken, so a caller has to read the flags, not the result, to know whether tiles moved.
    EXPECT_TRUE(ai.doAi(3.5f, 0.0f, &f1, &r1, &c1, &f2, &r2, &c2, &flags));
    EXPECT_EQ(flags, StageSolverAI_mh::kStuck);
    EXPECT_EQ(ai.removed, 0);
    EXPECT_TRUE(ai.isOver());
}

TEST(MhAi, RandomWalkStaysWithinCapAndFloor) {
    StageSolverAI_mh ai;
    for (int c = 0; c <= 16; c += 2)
        for (int r = 0; r <= 16; r += 2) place(ai, 0, r, c);
    // Many steps without moving tiles: refill after each move so the endgame rule stays off.
    tnutils::srand(17);
    for (int i = 0; i < 200; ++i) {
        int f1, r1, c1, f2, r2, c2, flags = 0;
        // Passing the current interval as the step makes each call due, whatever pace the walk has
        // reached.
        ai.doAi(ai.interval, 0.0f, &f1, &r1, &c1, &f2, &r2, &c2, &flags);
        if (flags & StageSolverAI_mh::kMoved) {
            // Both tiles go back and removed drops by the same two, so each round starts again
            // from all 81 tiles (9 rows of 9).
            ai.cells[f1][r1][c1] = 1;
            ai.cells[f2][r2][c2] = 1;
            ai.removed -= 2;
        }
        // The starting interval of 3.5 lies above this cap; the check holds from the first round
        // because it follows the call.
        EXPECT_LE(ai.interval, 3.15f);
        EXPECT_GE(ai.interval, 1.0f);
    }
}

TEST(MhAi, FourLeftSetsOneSecond) {
    StageSolverAI_mh ai;
    place(ai, 0, 0, 0);
    place(ai, 0, 0, 4);
    place(ai, 0, 0, 8);
    place(ai, 0, 0, 12);
    // Set by hand so that the drop to 1.0 has to come from this one move, which takes the board
    // from four tiles to two.
    ai.interval = 3.0f;
    int f1, r1, c1, f2, r2, c2, flags = 0;
    tnutils::srand(5);
    ASSERT_TRUE(ai.doAi(3.0f, 0.0f, &f1, &r1, &c1, &f2, &r2, &c2, &flags));
    EXPECT_FLOAT_EQ(ai.interval, 1.0f);
}

TEST(MhAi, PaceInputMovesTowardsPaceAndRaisesCeiling) {
    StageSolverAI_mh ai;
    for (int c = 0; c <= 16; c += 2)
        for (int r = 0; r <= 16; r += 2) place(ai, 0, r, c);
    int f1, r1, c1, f2, r2, c2, flags = 0;
    tnutils::srand(8);
    // The 81 tiles keep the endgame rule out of play, so the result shows the pace rule and its
    // cap alone.
    ASSERT_TRUE(ai.doAi(3.5f, 8.0f, &f1, &r1, &c1, &f2, &r2, &c2, &flags));
    EXPECT_FLOAT_EQ(ai.lastPace, 8.0f);
    EXPECT_FLOAT_EQ(ai.highestPace, 8.0f);
    // Moved up towards 8, then capped at 3.15 (the ceiling of 6 for h > 6 does not bite).
    EXPECT_FLOAT_EQ(ai.interval, 3.15f);
}

}  // namespace
