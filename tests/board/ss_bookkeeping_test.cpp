// End bookkeeping of the Shisen-sho engine's versus games: the counters in the save.
#include <gtest/gtest.h>

#include <limits>

#include "ss_engine_fixture.h"

namespace {

using S = StageSolver;

// Counters at the 32-bit maximum (a save or a cloud copy can carry them): a won and a lost
// versus game keep them there instead of wrapping.
TEST(SsBooks, VersusCountersStopAtTheInt32Maximum) {
    SsAssets assets;
    assets.writeFile("stage_m_all.dat", {{4, 1, 2, 1, "1111"}, {4, 1, 2, 1, "1111"}});
    const long long max = std::numeric_limits<int>::max();
    for (bool win : {true, false}) {
        SsGame g(1, 1);
        g.startToPlay();
        g.services.store["win"] = g.services.store["lose"] = max;
        g.solver->endGameBattleForced(win, false);
        ASSERT_EQ(g.solver->state, S::kBookkeeping) << win;
        EXPECT_EQ(g.services.get("win"), max) << win;
        EXPECT_EQ(g.services.get("lose"), max) << win;
    }
}

}  // namespace
