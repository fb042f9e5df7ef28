// The Shisen-sho engine driven under stepped time through a stand-in scene: whole games in
// stage, arcade and versus mode, taps, removal with its line, items, the automatic hint, the
// simulated opponent and the end bookkeeping.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "foundation/TiledSprite.h"
#include "ss_engine_fixture.h"

namespace {

using S = StageSolver;

const SsLayout kRow8{8, 1, 1, 1, "11111111"};
// With a single kind, two tiles picked from this board match whatever the shuffle did, so tests
// can name cells directly.
const SsLayout kTwoRows{4, 2, 1, 1, "11111111"};
// Two kinds over four tiles give two pairs, and a tile that does not match the first one.
const SsLayout kFour{4, 1, 2, 1, "1111"};
// The 2 cells are barricades, so each tile is open only towards the border. Going round the border
// ring takes four bends, while a connecting line has at most two.
const SsLayout kSealed{3, 3, 1, 1, "222121222"};  // two tiles no path joins

// Each test gets its own asset root, made before SetUp and removed after the test, so layouts do
// not carry over.
class SsEngine : public ::testing::Test {
protected:
    SsAssets assets;
    // A fixed seed makes shuffles, random partners and arcade draws the same on each run.
    void SetUp() override { tnutils::srand(4242); }
};

// Plays stage index 1 of three for the first time, so the bookkeeping has a result to store and a
// next stage, index 2, to open.
TEST_F(SsEngine, StageGameFromResetToCleared) {
    assets.writeFile("stage_all.dat", {kTwoRows, kTwoRows, kTwoRows});
    SsGame g(0, 1);
    g.services.stageFileCount = 3;
    g.services.stageCount = 3;
    g.startToPlay();
    ASSERT_EQ(g.solver->state, S::kPlay);
    // 40 s for eight tiles is 5 s a tile, the ratio that TimeLimitsByStageBand also finds for low
    // stages. The two star times below are 0.3 and 0.7 of it.
    EXPECT_FLOAT_EQ(g.solver->timeLimit, 40.0f);
    EXPECT_FLOAT_EQ(g.solver->starTimes[1], 12.0f);
    EXPECT_FLOAT_EQ(g.solver->starTimes[2], 28.0f);
    EXPECT_TRUE(g.scene->has("resetStarPos_Stage", {}));
    EXPECT_TRUE(g.scene->has("showEffectLayer", {1, 0}));
    EXPECT_TRUE(g.scene->has("showEffectLayer", {0, 0}));
    EXPECT_EQ(g.solver->stars, 3);
    while (g.solver->remaining > 0) {
        ASSERT_TRUE(g.tapAPair());
        // Checked right after the second tap: both counts drop with the tap, not when the removal
        // animation ends.
        EXPECT_EQ(g.solver->myRemaining, g.solver->remaining);
        g.frames(2);
    }
    EXPECT_EQ(g.solver->removedCount, 8);
    // One history entry for each pair, so eight tiles give four.
    EXPECT_EQ(g.solver->undoList.size(), 4u);
    ASSERT_TRUE(g.until([&] { return g.solver->state == S::kFinal; }));
    const auto& sv = g.services;
    // Stage index 1 is marked cleared, the quest index moves to 2 and stage 2 is opened. The store
    // began empty, so the clear count and the review count both go from 0 to 1.
    EXPECT_EQ(sv.get(SsFakeServices::key("cleared", 0, 0, 1)), 1);
    EXPECT_EQ(sv.get(SsFakeServices::key("quest", 0, 0)), 2);
    EXPECT_EQ(sv.get(SsFakeServices::key("open", 0, 0, 2)), 1);
    EXPECT_EQ(sv.get(SsFakeServices::key("stars", 0, 0, 1)), 3);
    EXPECT_EQ(sv.get(SsFakeServices::key("app", 3, 0)), 1);
    EXPECT_EQ(sv.get("reviewplay"), 1);
    // Holds because "cleared" was still 0 when the game ended;
    // StageBookkeepingKeepsBestResultsAndCapsTheClearCount covers the repeated clear.
    EXPECT_TRUE(g.scene->m_bFirstClear);
    EXPECT_TRUE(g.scene->has("showEffectLayer", {3, 0}));
    EXPECT_TRUE(g.scene->has("showEffectLayer", {4, 0}));
    EXPECT_EQ(sv.countEvent("sound:SND_GAME_RESULT_SUCCESS"), 1);
    EXPECT_GE(sv.saves, 1);
    EXPECT_TRUE(g.solver->removingList.empty());
}

// A tap depends on what is already selected: the same tile deselects, a tile of another kind takes
// the selection over, and a paused game refuses the tap.
TEST_F(SsEngine, TapsSelectDeselectMoveAndRefuse) {
    assets.writeFile("stage_all.dat", {kFour, kFour});
    SsGame g(0, 1);
    g.startToPlay();
    std::vector<BlockData*> tiles = g.solver->tileList;
    ASSERT_EQ(tiles.size(), 4u);
    BlockData* a = tiles[0];
    // The deal decides which tile has which kind, so the non-matching tile is searched for instead
    // of being named by cell.
    BlockData* other = nullptr;
    for (BlockData* t : tiles)
        if (t->kind != a->kind) other = t;
    ASSERT_NE(other, nullptr);

    EXPECT_TRUE(g.tap(a));
    EXPECT_TRUE(g.solver->hasSelection);
    EXPECT_EQ(g.solver->selectedTile, a);
    EXPECT_EQ(a->look, BlockData::kSelected);
    EXPECT_TRUE(g.tap(a));  // the second tap deselects
    EXPECT_FALSE(g.solver->hasSelection);
    EXPECT_EQ(a->look, BlockData::kNormal);
    g.tap(a);
    g.tap(other);  // another kind: the selection moves
    EXPECT_EQ(g.solver->selectedTile, other);
    EXPECT_EQ(a->look, BlockData::kNormal);

    g.solver->pauseGame();
    EXPECT_FALSE(g.tap(a));
    // The refused tap must leave the earlier selection as it was.
    EXPECT_EQ(g.solver->selectedTile, other);
    g.solver->resumeGame();
    EXPECT_FALSE(g.solver->changeState(S::kPlay));  // already there
}

TEST_F(SsEngine, NoMoveLeftOffersAContinueAndALossIsBooked) {
    assets.writeFile("stage_all.dat", {kSealed, kSealed});
    SsGame g(0, 1);
    // startToPlay is not used because it would wait for play and run on past kNoMoves, the state
    // to be caught here.
    g.solver->initGame();
    g.solver->resetGame();
    g.solver->changeState(S::kReady);
    ASSERT_TRUE(g.until([&] { return g.solver->state == S::kNoMoves; }, 400));
    EXPECT_TRUE(g.scene->has("showEffectLayer", {3, 2}));
    // 61 frames are just enough for the one-second wait; framesToReach below shows why 60 are not.
    ASSERT_TRUE(g.until([&] { return g.solver->state == S::kNoMovesOffer; }, 61));
    EXPECT_TRUE(g.scene->has("showEffectLayer", {3, 3}));
    EXPECT_TRUE(g.solver->isGameEndPorcess());
    // Turns the continue down. endGame enters kBookkeeping at once, and the remaining states up to
    // kFinal need stepped time.
    g.solver->endGame(false, false);
    EXPECT_EQ(g.solver->state, S::kBookkeeping);
    ASSERT_TRUE(g.until([&] { return g.solver->state == S::kFinal; }, 200));
    EXPECT_TRUE(g.scene->has("showEffectLayer", {3, 1}));
    EXPECT_TRUE(g.scene->has("showEffectLayer", {5, 0}));
    // A loss raises the play count and leaves the stage uncleared; a win sets that count back to
    // 0, as the bookkeeping table further down shows.
    EXPECT_EQ(g.services.get(SsFakeServices::key("plays", 0, 0, 1)), 1);
    EXPECT_EQ(g.services.get(SsFakeServices::key("cleared", 0, 0, 1)), 0);
    EXPECT_EQ(g.services.countEvent("sound:SND_GAME_RESULT_FAIL"), 1);
}

// Frames of 1/60 s until their float sum reaches the wait: 61 for 1 s and 91 for 1.5 s, since
// sixty such frames sum to a hair under one second.
int framesToReach(float wait) {
    // The step and the sum must stay float and be added one by one, because the rounding of that
    // very sum decides the frame on which a wait ends.
    const float dt = 1.0f / 60.0f;
    float t = 0;
    int n = 0;
    while (t < wait) {
        t += dt;
        ++n;
    }
    return n;
}

TEST_F(SsEngine, WaitsEndOnTheFrameTheirTimeSumReachesThem) {
    // Pins the helper to a known number first, so that a different rounding shows up here and not
    // as a puzzling mismatch below.
    ASSERT_EQ(framesToReach(1.0f), 61);
    assets.writeFile("stage_all.dat", {kSealed, kSealed});
    const SsLayout ten{10, 1, 1, 1, "1111111111"};
    // An arcade level draws one of five records, so a file of 25 equal ones makes the draw
    // irrelevant.
    assets.writeFile("stage_a_all.dat", std::vector<SsLayout>(25, ten));
    // Counts the frames that begin in state s, including the one that leaves it. The cap of 1000
    // turns a state that does not end into a failed comparison.
    auto framesIn = [](SsGame& g, int s) {
        int n = 0;
        while (g.solver->state == s && n < 1000) {
            g.frame();
            ++n;
        }
        return n;
    };
    {
        // Each game lives in its own block: the destructor clears the global services pointer,
        // which would take the services away from a second game still running.
        SsGame g(0, 1);
        g.solver->initGame();
        g.solver->resetGame();
        g.solver->changeState(S::kReady);
        ASSERT_TRUE(g.until([&] { return g.solver->state == S::kNoMoves; }, 400));
        // The state was entered at the end of the frame just run, so the whole wait is still ahead
        // and the count is not corrected.
        EXPECT_EQ(framesIn(g, S::kNoMoves), framesToReach(1.0f));
        EXPECT_EQ(g.solver->state, S::kNoMovesOffer);
        g.solver->endGame(false, false);
        // endGame was called between two frames, so the full 1.5 s are counted here, giving 91
        // frames.
        EXPECT_EQ(framesIn(g, S::kBookkeeping), framesToReach(1.5f));
        EXPECT_EQ(g.solver->state, S::kLost);
    }
    {
        SsGame g(2, 0);
        g.startToPlay();
        ASSERT_EQ(g.solver->state, S::kPlay);
        // One frame takes 59.99 to about 60.007, past the 60 s limit, without playing the minute
        // through.
        g.solver->elapsed = 59.99f;
        ASSERT_TRUE(g.until([&] { return g.solver->state == S::kTimeOver; }, 5));
        // Time over is entered before the frame's state step, which already counts that frame.
        EXPECT_EQ(framesIn(g, S::kTimeOver) + 1, framesToReach(1.0f));
        EXPECT_EQ(g.solver->state, S::kArcadeTimeOver);
    }
}

// A shuffle's flips: 0.25 s face down, a 0.1 s pause counted down from its start, 0.25 s back
// to the face, each phase ending on the frame its float time reaches it.
TEST_F(SsEngine, ShuffleFlipsEndOnTheFrameTheirPhasesAreReached) {
    const float dt = 1.0f / 60.0f;
    // Repeats the engine's float arithmetic instead of writing 37 down, so the expectation follows
    // the rounding of each phase.
    int expected = 0;
    for (float t = 0; t < 0.25f; t += dt) ++expected;  // first flip; its last frame turns to the second
    // Six steps of 1/60 s leave a sliver of the 0.1 s, so the pause takes a seventh. Its
    // overshoot, nearly one frame, is credited to the second flip, which still falls a hair short
    // after fourteen more frames and ends on the fifteenth.
    float pause = 0.1f, t = 0;
    for (;;) {  // the pause, then the second flip from the pause's overshoot
        ++expected;
        t += dt;
        if (pause > 0) {
            pause -= dt;
            if (pause > 0) continue;
            t = -pause;
        }
        if (t >= 0.25f) break;
    }
    ASSERT_EQ(expected, 15 + 7 + 15);

    assets.writeFile("stage_all.dat", {kTwoRows, kTwoRows});
    SsGame g(0, 1);
    g.startToPlay();
    ASSERT_EQ(g.solver->state, S::kPlay);
    // Called between frames, so the first frame counted below is also the first frame of the flip.
    g.solver->shuffle();
    ASSERT_EQ(g.solver->state, S::kShuffle);
    int frames = 0;
    // The cap keeps a shuffle that does not finish from hanging the test; the comparison then
    // fails with 200.
    while (g.solver->state == S::kShuffle && frames < 200) {
        g.frame();
        ++frames;
    }
    EXPECT_EQ(frames, expected);
}

TEST_F(SsEngine, ArcadePointsItemsNextBoardAndTimeOver) {
    const SsLayout ten{10, 1, 1, 1, "1111111111"};
    assets.writeFile("stage_a_all.dat", std::vector<SsLayout>(25, ten));
    SsGame g(2, 0);
    // Presets two bombs: the key app 0/4 holds their stock, and 0/5 and 0/6 that of the row and
    // column missiles.
    g.services.store[SsFakeServices::key("app", 0, 4)] = 2;
    g.startToPlay();
    ASSERT_EQ(g.solver->state, S::kPlay);
    EXPECT_FLOAT_EQ(g.solver->timeLimit, 60.0f);
    // Gaps 1.0, 1.5, 2.0 and 2.5 s: both band edges belong to the faster band.
    const float times[] = {1.0f, 2.5f, 4.5f, 7.0f};
    const long long gains[] = {3000, 3000, 500, 100};
    for (int i = 0; i < 4; ++i) {
        // Setting the clock just before the pair fixes the gap to the previous removal; the frame
        // run after each pair does not matter, since the next round overwrites the clock.
        g.solver->elapsed = times[i];
        const long long before = g.solver->score;
        ASSERT_TRUE(g.tapAPair());
        EXPECT_EQ(g.solver->score - before, gains[i]) << i;
        g.frames(1);
    }
    // The one-tile bomb always earns the top bonus and spends one unit.
    g.solver->elapsed = 30.0f;
    g.solver->setRemoveOne(true);
    EXPECT_TRUE(g.scene->m_itemUseLayer->isVisible());
    EXPECT_TRUE(g.scene->m_itemIndicator[0]->isVisible());
    // Four pairs took eight of the ten tiles. The bomb removes the tapped tile together with a
    // matching partner, which empties the board.
    ASSERT_TRUE(g.tap(g.solver->tileList.front()));
    // The pairs earned 3000 + 3000 + 500 + 100 = 6600 and the bomb adds 3000, although 23 s have
    // passed since the last pair.
    EXPECT_EQ(g.solver->score, 9600);
    EXPECT_FALSE(g.solver->isRemoveOne());
    EXPECT_FALSE(g.scene->m_itemUseLayer->isVisible());
    // One of the two presets is spent by the tap itself; arming alone costs nothing, as
    // BombBeforeMissileAndNoPartnerSpendsNothing confirms.
    EXPECT_EQ(g.services.get(SsFakeServices::key("app", 0, 4)), 1);
    EXPECT_EQ(g.solver->remaining, 0);
    // The cleared board brings the next level's board; time and score carry on.
    ASSERT_TRUE(g.until([&] { return g.solver->state == S::kArcadeNext; }, 200));
    // Levels count from 0, so the second board is level 1.
    EXPECT_EQ(g.solver->arcadeLevel, 1);
    ASSERT_TRUE(g.until([&] { return g.solver->state == S::kPlay; }, 200));
    EXPECT_EQ(g.solver->remaining, 10);
    EXPECT_EQ(g.solver->score, 9600);
    EXPECT_GE(g.solver->elapsed, 30.0f);
    g.solver->elapsed = 59.99f;
    ASSERT_TRUE(g.until([&] { return g.solver->state == S::kTimeOver; }, 5));
    ASSERT_TRUE(g.until([&] { return g.solver->state == S::kArcadeTimeOver; }, 61));
    EXPECT_TRUE(g.scene->has("showEffectLayer", {3, 5}));
    g.solver->endGame(false, false);
    ASSERT_TRUE(g.until([&] { return g.solver->state == S::kFinal; }, 200));
    // No score was stored, so 9600 beats 0 and is saved under mode 2, level 0, stage 0.
    EXPECT_TRUE(g.solver->newBest);
    EXPECT_EQ(g.services.get(SsFakeServices::key("score", 2, 0, 0)), 9600);
    // Sent once for the whole run, not once for each board cleared.
    EXPECT_EQ(g.scene->count("lbArcade"), 1);
    EXPECT_EQ(g.services.countEvent("sound:SND_GAME_ARCADE_RESULT"), 1);
}

TEST_F(SsEngine, ArcadeBoardWithoutMovesShufflesOncePerAnimation) {
    // Two tiles that cannot be joined stay stuck however they are shuffled, so the board keeps
    // asking for another shuffle.
    assets.writeFile("stage_a_all.dat", std::vector<SsLayout>(25, kSealed));
    SsGame g(2, 0);
    g.solver->initGame();
    g.solver->resetGame();
    g.solver->changeState(S::kReady);
    ASSERT_TRUE(g.until([&] { return g.solver->state == S::kShuffle; }, 400));
    // The first shuffle has already begun and may have made sounds, so the count is taken relative
    // to this point.
    const int before = g.services.countEvent("sound:SND_GAME_ITEM_SHUFFLE");
    for (int i = 0; i < 360; ++i) {
        g.frame();
        // The board has two tiles; a longer list would mean that a new shuffle was started on top
        // of one still running.
        ASSERT_LE(g.solver->shuffleList.size(), 2u);
    }
    // Each shuffle flips both tiles twice over 36 frames: ten shuffles in 360 frames, not one
    // per frame.
    const int flips = g.services.countEvent("sound:SND_GAME_ITEM_SHUFFLE") - before;
    // Two tiles with two flips make four sounds a shuffle. The bounds of 36 and 44 allow for one
    // shuffle cut off or added at the ends of the window.
    EXPECT_GE(flips, 4 * 9);
    EXPECT_LE(flips, 4 * 11);
}

TEST_F(SsEngine, RowAndColumnMissilesAndArmingOrder) {
    assets.writeFile("stage_all.dat", {kTwoRows, kTwoRows});
    SsGame g(0, 1);
    g.services.store[SsFakeServices::key("app", 0, 5)] = 1;
    g.startToPlay();
    g.solver->setremoveHLine(true);
    // Cells are counted from 1 here because row 0 and column 0 belong to the border ring around
    // the layout.
    BlockData* x = g.tile(1, 2);
    ASSERT_NE(x, nullptr);
    ASSERT_TRUE(g.tap(x));
    // Every tile of row 1 leaves with a partner from row 2 (outside the row first).
    EXPECT_EQ(g.solver->remaining, 0);
    // removingList still holds the eight tiles after remaining has dropped to 0, since their
    // bursts are yet to come.
    EXPECT_EQ(g.solver->removingList.size(), 8u);
    std::vector<float> delays;
    for (BlockData* t : g.solver->removingList) delays.push_back(t->delay1);
    std::sort(delays.begin(), delays.end());
    // The bursts run along the row 0.08 s apart: four pairs span 0.55 to 0.55 + 3 * 0.08 = 0.79.
    EXPECT_NEAR(delays.front(), 0.55f, 1e-5);
    EXPECT_NEAR(delays.back(), 0.79f, 1e-5);
    EXPECT_EQ(g.services.get(SsFakeServices::key("app", 0, 5)), 0);
    EXPECT_FALSE(g.solver->isremoveHLine());
}

// The armed item has to be looked at before the test for a selectable tile; otherwise the missile
// could not fire on a blocked cell.
TEST_F(SsEngine, ArmedMissileFiresOnATileThatCannotBeSelected) {
    assets.writeFile("stage_all.dat", {kTwoRows, kTwoRows});
    SsGame g(0, 1);
    g.services.store[SsFakeServices::key("app", 0, 5)] = 1;
    g.startToPlay();
    BlockData* x = g.tile(1, 2);
    ASSERT_NE(x, nullptr);
    // cellTypes is stored row by row with NC columns to a row, so this is row 1, column 2.
    g.solver->cellTypes[1 * g.solver->NC + 2] = 2;  // the tile's cell reads as a barricade
    ASSERT_FALSE(g.solver->canSelect(0, 1, 2));
    EXPECT_TRUE(g.tap(x));
    EXPECT_FALSE(g.solver->hasSelection);  // unarmed: nothing happens
    EXPECT_EQ(g.solver->remaining, 8);
    g.solver->setremoveHLine(true);
    EXPECT_TRUE(g.tap(x));
    EXPECT_EQ(g.solver->remaining, 0);
    EXPECT_EQ(g.services.get(SsFakeServices::key("app", 0, 5)), 0);
    // One sound for the whole row, not one for each tile or pair.
    EXPECT_EQ(g.services.countEvent("sound:SND_GAME_ITEM_BOMB"), 1);
}

TEST_F(SsEngine, ColumnMissileRunsFromTheBottomUp) {
    assets.writeFile("stage_all.dat", {SsLayout{2, 3, 1, 1, "111111"}, SsLayout{2, 3, 1, 1, "111111"}});
    SsGame g(0, 1);
    // Two missiles are stocked and one must be left at the end: the price is one unit for the
    // shot, not one for each of the three pairs.
    g.services.store[SsFakeServices::key("app", 0, 6)] = 2;
    g.startToPlay();
    g.solver->setremoveVLine(true);
    ASSERT_TRUE(g.tap(g.tile(1, 1)));
    // Column 1 holds three tiles; each leaves with a partner from column 2, the bottom one first.
    EXPECT_EQ(g.solver->remaining, 0);
    ASSERT_EQ(g.solver->removingList.size(), 6u);
    const float bursts[] = {0.55f, 0.63f, 0.71f};
    for (int i = 0; i < 3; ++i) {
        // The list alternates between the tile of the column and its partner, so pair i sits at 2
        // * i and 2 * i + 1.
        const BlockData* y = g.solver->removingList[2 * i];
        const BlockData* z = g.solver->removingList[2 * i + 1];
        EXPECT_EQ(y->col, 1);
        // Rows grow downwards, so the order 3, 2, 1 runs from the bottom to the top.
        EXPECT_EQ(y->row, 3 - i);
        EXPECT_EQ(z->col, 2);
        // Both tiles of a pair share one delay, and each next pair follows 0.08 s later.
        EXPECT_NEAR(y->delay1, bursts[i], 1e-5);
        EXPECT_NEAR(z->delay1, bursts[i], 1e-5);
    }
    EXPECT_EQ(g.services.get(SsFakeServices::key("app", 0, 6)), 1);
    EXPECT_FALSE(g.solver->isremoveVLine());
}

TEST_F(SsEngine, BombBeforeMissileAndNoPartnerSpendsNothing) {
    assets.writeFile("stage_all.dat", {kTwoRows, kTwoRows});
    SsGame g(0, 1);
    g.services.store[SsFakeServices::key("app", 0, 4)] = 3;
    g.services.store[SsFakeServices::key("app", 0, 5)] = 3;
    g.startToPlay();
    // Armed in this order on purpose: the bomb is armed last and must not switch the missile off,
    // so both are live when the tap comes.
    g.solver->setremoveHLine(true);
    g.solver->setRemoveOne(true);
    EXPECT_TRUE(g.solver->isremoveHLine() && g.solver->isRemoveOne());
    ASSERT_TRUE(g.tap(g.solver->tileList.front()));
    // The bomb took two tiles; the missile would have cleared the whole eight.
    EXPECT_EQ(g.solver->remaining, 6);
    EXPECT_FALSE(g.solver->isremoveHLine() || g.solver->isRemoveOne());
    EXPECT_EQ(g.services.get(SsFakeServices::key("app", 0, 4)), 2);
    // The missile is disarmed along with the bomb but not paid for, so its stock stays at 3.
    EXPECT_EQ(g.services.get(SsFakeServices::key("app", 0, 5)), 3);
    // The bomb's history entry holds the random partner first and the tapped tile second.
    ASSERT_EQ(g.solver->undoList.size(), 1u);

    // A tile whose kind has no partner left: nothing removed, nothing spent.
    BlockData* lone = g.solver->tileList.front();
    // The board has one kind, so moving this tile to the next leaves it without a partner. The
    // remainder by 36 keeps the kind between 0 and 35.
    lone->kind = (lone->kind + 1) % 36;
    g.solver->setRemoveOne(true);
    g.tap(lone);
    EXPECT_EQ(g.solver->remaining, 6);
    EXPECT_EQ(g.services.get(SsFakeServices::key("app", 0, 4)), 2);
}

TEST_F(SsEngine, IdleHintAfterTenSeconds) {
    assets.writeFile("stage_all.dat", {kTwoRows, kTwoRows});
    SsGame g(0, 1);
    g.startToPlay();
    // 599 frames are just under 10 s; the two after them carry the idle time over the limit
    // despite float rounding.
    g.frames(599);
    EXPECT_FALSE(g.solver->hintOn);
    g.frames(2);
    ASSERT_TRUE(g.solver->hintOn);
    EXPECT_EQ(g.services.countEvent("sound:SND_GAME_HINT"), 1);
    ASSERT_NE(g.solver->hintTile1, nullptr);
    ASSERT_NE(g.solver->hintTile2, nullptr);
    EXPECT_EQ(g.solver->hintTile1->look, BlockData::kHinted);
    EXPECT_EQ(g.solver->hintTile1->kind, g.solver->hintTile2->kind);
    // With no tap in between, another ten seconds bring a second hint: about 20 s in total and two
    // sounds.
    g.frames(600);
    EXPECT_EQ(g.services.countEvent("sound:SND_GAME_HINT"), 2);
}

TEST_F(SsEngine, VersusComputerClearsFirstAndThePlayerLoses) {
    // Stage index 0 takes the first record, whose two tiles let the computer finish with a single
    // pair.
    assets.writeFile("stage_m_all.dat", {SsLayout{2, 1, 1, 1, "11"}, kTwoRows});
    SsGame g(1, 0, true);
    g.startToPlay();
    // Set by hand once play has begun, so the computer makes no use of the time before that.
    g.solver->aiActive = true;
    // The end message is answered inside the scene's own call, so the game gets to kFinal without
    // help from the test.
    ASSERT_TRUE(g.until([&] { return g.solver->state == S::kFinal; }, 400));
    EXPECT_EQ(g.scene->count("removeOppBlockSprite"), 2);
    EXPECT_EQ(g.solver->oppRemaining, 0);
    // The result sent is 1 when the opponent cleared first; the next test sees 0 when the player
    // did.
    EXPECT_TRUE(g.scene->has("sendMsg_GameEnd_Wait", {1}));
    EXPECT_EQ(g.services.get("lose"), 1);
    EXPECT_EQ(g.services.get("myinfo.lose"), 1);
    EXPECT_EQ(g.services.countEvent("sendMyWinLose"), 1);
    EXPECT_TRUE(g.scene->has("showEffectLayer", {6, 2}));
}

TEST_F(SsEngine, VersusPlayerClearsFirstAndSendsTurns) {
    assets.writeFile("stage_m_all.dat", {kFour, kFour});
    // The computer flag stays off, so the scene only logs the end message and the game waits for
    // the other side.
    SsGame g(1, 1);
    g.startToPlay();
    ASSERT_TRUE(g.tapAPair());
    // The turn messages are not checked straight after the tap; 40 frames, about 0.67 s, give them
    // time to go out. There are two for the pair, one for each tile.
    g.frames(40);
    EXPECT_EQ(g.scene->count("sendMsg_TurnEnd"), 2);
    ASSERT_TRUE(g.tapAPair());
    ASSERT_TRUE(g.until([&] { return g.solver->state == S::kVersusEndWait; }, 100));
    EXPECT_EQ(g.scene->count("sendMsg_TurnEnd"), 4);
    EXPECT_TRUE(g.scene->has("showEffectLayer", {0, 1}));
    EXPECT_TRUE(g.scene->has("sendMsg_GameEnd_Wait", {0}));
    EXPECT_EQ(g.scene->count("removeMultiMyBlockSprite"), 4);
    // Stands for the other side's confirmation; without it the state would remain kVersusEndWait.
    g.solver->endGameBattleForced(true, false);
    ASSERT_TRUE(g.until([&] { return g.solver->state == S::kFinal; }, 200));
    EXPECT_EQ(g.services.get("win"), 1);
    EXPECT_EQ(g.services.get("myinfo.win"), 1);
    EXPECT_EQ(g.scene->count("lbMultiWin"), 1);
}

TEST_F(SsEngine, VersusTimeOverComparesRemainingTiles) {
    assets.writeFile("stage_m_all.dat", {kTwoRows, kTwoRows});
    struct Case {
        // The tile counts are set directly and may exceed the eight on the board, because time
        // over merely compares the two numbers.
        int mine, opp;
        bool win, draw;
        int check;
    };
    // Fewer tiles left wins: 10 against 12 is a win with code 1, equal counts are a draw with code
    // 2, and 12 against 10 is a loss with code 0.
    for (const Case& k : {Case{10, 12, true, false, 1}, Case{12, 12, false, true, 2}, Case{12, 10, false, false, 0}}) {
        SsGame g(1, 1);
        g.startToPlay();
        g.solver->myRemaining = k.mine;
        g.solver->oppRemaining = k.opp;
        // Starts at -1 so that an output left unwritten cannot pass for the loss code 0.
        int out = -1;
        g.solver->multiTimeOverResultCheck(&out);
        EXPECT_EQ(out, k.check);
        g.solver->elapsed = 59.99f;
        ASSERT_TRUE(g.until([&] { return g.solver->state == S::kVersusEndWait; }, 100));
        EXPECT_EQ(g.solver->win, k.win);
        EXPECT_EQ(g.solver->draw, k.draw);
    }
}

TEST_F(SsEngine, NoLayoutNeverStartsOrBooks) {
    assets.writeFile("stage_all.dat", {kTwoRows, kTwoRows, kTwoRows});
    SsGame g(0, 10);  // past the three records, even after the wrap-around
    g.services.stageFileCount = 3;
    // Runs through its full 600 frames here, because play is not reached.
    g.startToPlay();
    EXPECT_FALSE(g.solver->hasLayout());
    // Index 10 is stage number 11. By the wrap tested in StageRecordByModeWrapAndArcadeDraw it
    // becomes record 500 + (11 - 3 - 1) = 507 in the first loop, far beyond the three written.
    EXPECT_EQ(g.services.stageLoop, 1);
    g.frames(600);
    EXPECT_NE(g.solver->state, S::kBookkeeping);
    EXPECT_NE(g.solver->state, S::kNoMoves);
    EXPECT_EQ(g.services.saves, 0);
    EXPECT_EQ(g.services.get(SsFakeServices::key("cleared", 0, 0, 10)), 0);
}

TEST_F(SsEngine, StageRecordByModeWrapAndArcadeDraw) {
    assets.writeFile("stage_all.dat", std::vector<SsLayout>(1200, kFour));
    assets.writeFile("stage_a_all.dat", std::vector<SsLayout>(25, kFour));
    struct Case {
        int stageNumber, record, loop;
    };
    {
        SsGame g(0, 0);
        g.services.stageFileCount = 1200;
        // Stage numbers count from 1. Up to the file count, number n takes record n - 1; beyond
        // it, records 500 to 999 repeat. With 1200 records, 1201 starts at 500, 1700 reaches 999,
        // and 1701 is back at 500 in loop 2.
        for (const Case& k : {Case{1, 0, 0}, Case{1200, 1199, 0}, Case{1201, 500, 1}, Case{1202, 501, 1},
                              Case{1700, 999, 1}, Case{1701, 500, 2}}) {
            ASSERT_TRUE(g.solver->loadStageDataFromAll(k.stageNumber));
            EXPECT_EQ(g.solver->stageData->stageId, k.record) << k.stageNumber;
            EXPECT_EQ(g.services.stageLoop, k.loop) << k.stageNumber;
        }
    }
    {
        SsGame g(2, 0);  // arcade level 2: one of the five records 10 to 14 each time
        std::set<int> seen;
        // Sixty draws from five records make a missing one very unlikely, and the seed from SetUp
        // makes the outcome repeatable.
        for (int i = 0; i < 60; ++i) {
            ASSERT_TRUE(g.solver->loadStageDataFromAll(3));
            seen.insert(g.solver->stageData->stageId);
        }
        EXPECT_EQ(seen, (std::set<int>{10, 11, 12, 13, 14}));
    }
    {
        SsGame g(3, 0);  // a mode without a file: nothing read, the record stays empty
        EXPECT_FALSE(g.solver->loadStageDataFromAll(1));
        EXPECT_EQ(g.solver->stageData->tileCount, 0);
    }
}

// Scores and stars are kept at the better of the stored and the new value, while the other fields
// change with a win. Each row presets the store, ends a game with a given result and reads the
// store again.
TEST_F(SsEngine, StageBookkeepingKeepsBestResultsAndCapsTheClearCount) {
    assets.writeFile("stage_all.dat", {kFour, kFour, kFour});
    struct Case {
        const char* name;
        int stageIdx;
        bool win;
        long long storedScore, score;
        int storedStars, stars;
        long long clears;
        // expected afterwards
        long long savedScore;
        bool newBest;
        int savedStars;
        long long savedClears;
        // The quest index after the game: the stage index plus one on a win, still 0 on a loss.
        int quest;
        int openedNext;
        // Starts from 3 in each row; a win resets it to 0 and a loss makes it 4.
        int plays;
    };
    // In the first row 500 beats the stored 100 and is a new best, while two stars do not replace
    // three, and the clears go from 5 to 6. An equal score, 0 against 0 in the fourth row, is not
    // a new best.
    const Case cases[] = {
        {"again: higher score, fewer stars", 1, true, 100, 500, 3, 2, 5, 500, true, 3, 6, 2, 1, 0},
        {"again: lower score", 1, true, 900, 500, 1, 2, 5, 900, false, 2, 6, 2, 1, 0},
        {"last stage opens nothing further", 2, true, 0, 10, 0, 3, 0, 10, true, 3, 1, 3, 0, 0},
        {"clear count stops at 32767", 1, true, 0, 0, 0, 1, 32766, 0, false, 1, 32767, 2, 1, 0},
        {"clear count already at the top", 1, true, 0, 0, 0, 1, 32767, 0, false, 1, 32767, 2, 1, 0},
        {"a loss changes no stored result", 1, false, 700, 900, 2, 3, 5, 700, false, 2, 5, 0, 0, 4},
    };
    for (const Case& k : cases) {
        SsGame g(0, k.stageIdx);
        g.services.stageFileCount = 3;
        g.services.stageCount = 3;
        auto& st = g.services.store;
        // Marked as cleared beforehand, so a win counts as a repeat: m_bFirstClear and the review
        // count must not react.
        st[SsFakeServices::key("cleared", 0, 0, k.stageIdx)] = 1;
        st[SsFakeServices::key("score", 0, 0, k.stageIdx)] = k.storedScore;
        st[SsFakeServices::key("stars", 0, 0, k.stageIdx)] = k.storedStars;
        st[SsFakeServices::key("plays", 0, 0, k.stageIdx)] = 3;
        st[SsFakeServices::key("app", 3, 0)] = k.clears;
        g.startToPlay();
        // Set after the start, because the game's own reset gives these fields their starting
        // values.
        g.solver->score = k.score;
        g.solver->stars = k.stars;
        g.solver->endGame(k.win, false);
        // No frame runs after endGame, so the values read below were all written by that call.
        ASSERT_EQ(g.solver->state, S::kBookkeeping) << k.name;
        EXPECT_EQ(g.services.get(SsFakeServices::key("score", 0, 0, k.stageIdx)), k.savedScore) << k.name;
        EXPECT_EQ(g.solver->newBest, k.newBest) << k.name;
        EXPECT_EQ(g.services.get(SsFakeServices::key("stars", 0, 0, k.stageIdx)), k.savedStars) << k.name;
        EXPECT_EQ(g.services.get(SsFakeServices::key("app", 3, 0)), k.savedClears) << k.name;
        EXPECT_EQ(g.services.get(SsFakeServices::key("quest", 0, 0)), k.quest) << k.name;
        // For the last stage, index 2 of three, this asks for stage 3, which must not be opened.
        EXPECT_EQ(g.services.get(SsFakeServices::key("open", 0, 0, k.stageIdx + 1)), k.openedNext) << k.name;
        EXPECT_EQ(g.services.get(SsFakeServices::key("plays", 0, 0, k.stageIdx)), k.plays) << k.name;
        EXPECT_FALSE(g.scene->m_bFirstClear) << k.name;  // cleared before
        EXPECT_EQ(g.services.get("reviewplay"), 0) << k.name;
    }
}

TEST_F(SsEngine, VersusDrawIsBookedAsALoss) {
    assets.writeFile("stage_m_all.dat", {kFour, kFour});
    SsGame g(1, 1);
    g.startToPlay();
    // Neither side won. The draw raises both loss counters and leaves both win counters alone, and
    // the result is still sent once.
    g.solver->endGameBattleForced(false, true);
    ASSERT_EQ(g.solver->state, S::kBookkeeping);
    EXPECT_EQ(g.services.get("win"), 0);
    EXPECT_EQ(g.services.get("lose"), 1);
    EXPECT_EQ(g.services.get("myinfo.lose"), 1);
    EXPECT_EQ(g.services.get("myinfo.win"), 0);
    EXPECT_EQ(g.services.countEvent("sendMyWinLose"), 1);
}

TEST_F(SsEngine, ResultOverlaysAndSoundsByMode) {
    assets.writeFile("stage_all.dat", {kFour});
    struct Case {
        int mode, state;
        bool newBest;
        // The two arguments expected for showEffectLayer.
        int type, kind;
        const char* sound;
    };
    // Stage and arcade games use overlay 4 for a win and 5 otherwise; versus games use 6 with kind
    // 0, 1 or 2 for win, draw and loss. In arcade mode a new best picks the sound for a win or a
    // loss, but not for a draw.
    const Case cases[] = {
        {0, S::kWon, false, 4, 0, "SND_GAME_RESULT_SUCCESS"}, {0, S::kLost, false, 5, 0, "SND_GAME_RESULT_FAIL"},
        {0, S::kDraw, false, 5, 0, "SND_GAME_RESULT_FAIL"},   {1, S::kWon, false, 6, 0, "SND_GAME_RESULT_SUCCESS"},
        {1, S::kLost, false, 6, 2, "SND_GAME_RESULT_FAIL"},   {1, S::kDraw, false, 6, 1, "SND_GAME_RESULT_FAIL"},
        {2, S::kWon, true, 4, 0, "SND_GAME_ARCADE_RESULT"},   {2, S::kWon, false, 4, 0, "SND_GAME_RESULT_SUCCESS"},
        {2, S::kLost, true, 5, 0, "SND_GAME_ARCADE_RESULT"},  {2, S::kLost, false, 5, 0, "SND_GAME_RESULT_SUCCESS"},
        {2, S::kDraw, true, 5, 0, "SND_GAME_RESULT_SUCCESS"},
    };
    for (const Case& k : cases) {
        SsGame g(k.mode, 0);
        g.solver->newBest = k.newBest;
        // Both logs are emptied so that the counts below cover the state change alone, not what
        // building the game may have logged.
        g.scene->calls.clear();
        g.services.events.clear();
        ASSERT_TRUE(g.solver->changeState(k.state));
        EXPECT_EQ(g.scene->count("showEffectLayer"), 1) << k.mode << "/" << k.state;
        EXPECT_TRUE(g.scene->has("showEffectLayer", {k.type, k.kind})) << k.mode << "/" << k.state;
        // Compares the whole event list, so an additional sound or a save on entering the state
        // would fail as well.
        EXPECT_EQ(g.services.events, std::vector<std::string>{std::string("sound:") + k.sound})
            << k.mode << "/" << k.state;
    }
}

TEST_F(SsEngine, ListOperations) {
    assets.writeFile("stage_all.dat", {kTwoRows, kTwoRows});
    SsGame g(0, 1);
    g.startToPlay();
    S& s = *g.solver;
    // The running game may have listed pairs of its own, so the list is emptied before entries are
    // counted.
    s.removeAllRemovePairList();
    s.addRemovePairList(0, 1, 2, 0, 2, 3, 5);
    s.addRemovePairList(0, 1, 1, 0, 1, 4, 6);
    s.removeRemovePairList(0, 2, 3, 0, 1, 2);  // the two positions swapped
    ASSERT_EQ(s.pairList.size(), 1u);
    // The value 6 shows that it was the first entry, value 5, that the swapped positions removed.
    EXPECT_EQ(s.pairList[0].value, 6);
    s.removeRemovePairList(0, 1, 1, 0, 1, 4);
    EXPECT_TRUE(s.pairList.empty());

    // a and b differ in their first two numbers and still count as the same; c differs from a in
    // the last number alone.
    const _Block3 a{1, 1, 0, 7}, b{4, 2, 0, 7}, c{1, 1, 0, 8};
    EXPECT_TRUE(S::isSameBlock(&a, &b));  // positions are not compared
    EXPECT_FALSE(S::isSameBlock(&a, &c));

    // An empty list answers without drawing: the generator's sequence is untouched.
    s.removeAllSelList();
    tnutils::srand(99);
    const unsigned first = tnutils::rand();
    // Seeding again puts the generator back to its start: if the call below drew a number, the
    // next one would no longer equal first.
    tnutils::srand(99);
    EXPECT_EQ(s.getRandomSelPoint(), nullptr);
    EXPECT_EQ(tnutils::rand(), first);

    // A tile handed to removePair twice is listed once.
    BlockData* t1 = g.tile(1, 1);
    BlockData* t2 = g.tile(2, 1);
    ASSERT_TRUE(t1 && t2);
    s.removePair(t1, t2, 1, 0, 0, 0, 0, 0);
    s.removePair(t1, t2, 1, 0, 0, 0, 0, 0);
    EXPECT_EQ(std::count(s.removingList.begin(), s.removingList.end(), t1), 1);
    EXPECT_EQ(s.removingList.size(), 2u);
}

TEST_F(SsEngine, WorkerRunsAndIsJoinedOnRestartAndWithTheEngine) {
    assets.writeFile("stage_all.dat", {kTwoRows});
    SsGame g(0, 0);
    // The second round starts the worker anew on a solver whose earlier run has finished.
    for (int run = 0; run < 2; ++run) {
        g.solver->startSolveThread();
        // Polls a limited number of times, so a worker that hangs fails the check below instead of
        // blocking the test run.
        for (int i = 0; i < 100000 && !g.solver->solveThread.done; ++i) UThread::ThreadSleep(1);
        EXPECT_TRUE(g.solver->solveThread.done);
    }
    g.solver->startSolveThread();  // may still run when the engine goes
}

TEST_F(SsEngine, ReusedEngineDealsItsPreviousLayoutWhenNothingLoads) {
    assets.writeFile("stage_all.dat", {kFour, kTwoRows});
    SsGame g(0, 1);
    g.services.stageFileCount = 2;
    g.startToPlay();
    ASSERT_EQ(g.solver->remaining, 8);
    // Index 600 is stage number 601. With two records it wraps to 500 + (601 - 2 - 1) % 500 = 598,
    // which the file does not hold.
    PlayScene::m_stageIdx = 600;  // past the file even after the wrap-around
    // No initGame here: the reset alone has to fall back on the layout of the game before.
    g.solver->resetGame();
    g.solver->changeState(S::kReady);
    ASSERT_TRUE(g.until([&] { return g.solver->state == S::kPlay; }, 600));
    EXPECT_TRUE(g.solver->hasLayout());
    EXPECT_EQ(g.solver->remaining, 8);
    EXPECT_EQ(g.solver->tileList.size(), 8u);
}

// A record without tiles leaves the engine without a layout, fresh, reused after a cleared
// board or reset while the previous board was still being created: no game on an empty board,
// no tile of the earlier deal, nothing booked or saved.
TEST_F(SsEngine, RecordWithoutTilesLeavesFreshAndReusedEnginesWithoutALayout) {
    const SsLayout empty{4, 2, 1, 1, "00000000"};
    // Twenty tiles need three frames at nine a frame, so one frame is sure to leave the deal
    // unfinished.
    const SsLayout twenty{10, 2, 10, 1, std::string(20, '1')};
    assets.writeFile("stage_all.dat", {kTwoRows, empty, kTwoRows, twenty});
    enum Before { kFresh, kAfterClear, kMidDeal };
    for (Before before : {kFresh, kAfterClear, kMidDeal}) {
        // A fresh engine starts on the empty record itself, the cleared case on record 0 and the
        // interrupted deal on record 3, the board of twenty.
        SsGame g(0, before == kFresh ? 1 : (before == kAfterClear ? 0 : 3));
        g.services.stageFileCount = 4;
        g.services.stageCount = 4;
        if (before == kAfterClear) {
            g.startToPlay();
            while (g.solver->remaining > 0) {
                ASSERT_TRUE(g.tapAPair());
                g.frames(2);
            }
            ASSERT_TRUE(g.until([&] { return g.solver->state == S::kFinal; }));
            ASSERT_EQ(g.services.get(SsFakeServices::key("cleared", 0, 0, 0)), 1);
        } else if (before == kMidDeal) {
            g.solver->initGame();
            g.solver->resetGame();
            g.solver->changeState(S::kReady);
            g.frame();  // nine of the twenty tiles made
            // Makes sure the next reset really interrupts a deal; with an empty queue this case
            // would prove nothing.
            ASSERT_FALSE(g.solver->createQueue.empty());
        }
        // From here the three cases run alike on record 1, the one without tiles.
        PlayScene::m_stageIdx = 1;
        // The cleared case has already saved, so the check below compares with this number and not
        // with 0.
        const int saves = g.services.saves;
        g.scene->calls.clear();
        g.solver->initGame();
        g.solver->resetGame();
        EXPECT_FALSE(g.solver->hasLayout()) << before;
        EXPECT_EQ(g.solver->stageData->tileCount, 0);
        g.solver->changeState(S::kReady);
        g.frames(400);
        // Also proves that the tiles still queued from the interrupted deal were not created later
        // on.
        EXPECT_TRUE(g.solver->tileList.empty()) << before;
        EXPECT_NE(g.solver->state, S::kBookkeeping) << before;
        EXPECT_NE(g.solver->state, S::kFinal) << before;
        EXPECT_EQ(g.services.saves, saves) << before;
        EXPECT_EQ(g.services.get(SsFakeServices::key("cleared", 0, 0, 1)), 0) << before;
        EXPECT_EQ(g.services.get(SsFakeServices::key("open", 0, 0, 2)), 0) << before;
        EXPECT_EQ(g.scene->count("showEffectLayer"), 1) << before;  // only the start overlay
    }
}

TEST_F(SsEngine, TutorialStagesAndTheirMark) {
    assets.writeFile("stage_all.dat", {kTwoRows});
    SsGame g(0, 4);
    EXPECT_TRUE(g.solver->isTutorialStage());
    // Entering the intro both shows the overlay and stores the mark, after which the same stage no
    // longer counts as a tutorial.
    g.solver->changeState(S::kIntro);
    EXPECT_TRUE(g.scene->has("showEffectLayer", {2, 5}));
    EXPECT_EQ(g.services.get(SsFakeServices::key("tutor", 1)), 1);
    EXPECT_FALSE(g.solver->isTutorialStage());
    PlayScene::m_stageIdx = 1;
    EXPECT_FALSE(g.solver->isTutorialStage());
    // Stage 0 has a mark of its own, not set here, so it is still a tutorial stage although stage
    // 4 is done.
    PlayScene::m_stageIdx = 0;
    EXPECT_TRUE(g.solver->isTutorialStage());
    // The stage index is unchanged, so the mode alone decides: arcade has no tutorial.
    PlayScene::m_gamemode = 2;
    EXPECT_FALSE(g.solver->isTutorialStage());
}

TEST_F(SsEngine, TimeLimitsByStageBand) {
    const SsLayout forty{10, 4, 5, 1, std::string(40, '1')};
    const SsLayout thirty{10, 3, 5, 1, std::string(30, '1')};
    // Indices 0 to 230; the last is replaced by a board of thirty tiles, so the limit is seen to
    // follow the tile count as well as the stage.
    std::vector<SsLayout> recs(231, forty);
    recs[230] = thirty;
    assets.writeFile("stage_all.dat", recs);
    struct Case {
        int idx;
        float limit;
    };
    // The limit is the tile count times a rate that falls with the stage: 40 * 5 = 200 at index
    // 19, 40 * 3.5 = 140 at 20 and 30 * 2 = 60 at 230.
    for (const Case& k : {Case{19, 200.0f}, Case{20, 140.0f}, Case{230, 60.0f}}) {
        SsGame g(0, k.idx);
        // The limit is set by the reset itself, so no frames are needed.
        g.solver->resetGame();
        EXPECT_FLOAT_EQ(g.solver->timeLimit, k.limit) << k.idx;
    }
    SsGame g(0, 19);
    g.startToPlay();
    // Ten frames go past the 200 s limit, which would end an arcade or versus game.
    g.solver->elapsed = 199.99f;
    g.frames(10);
    EXPECT_EQ(g.solver->state, S::kPlay);  // stage mode: the clock only counts
}

TEST_F(SsEngine, ConnectingLineGeometry) {
    assets.writeFile("stage_all.dat", {SsLayout{6, 3, 1, 1, std::string(18, '1')}});
    SsGame g(0, 0);
    g.startToPlay();
    ASSERT_FALSE(g.solver->tileList.empty());
    BlockData* t = g.solver->tileList.front();
    using V = engine::Vec2;
    // Three columns apart in one row: one segment of 15 dots 11.6 apart.
    EXPECT_FLOAT_EQ(t->setRemoveLine(V(1, 1), V(4, 1), V(4, 1), V(4, 1), 4), 0.15f);
    // Four points go in but the last three are equal; repeated points are dropped, which leaves
    // the two ends of one segment.
    ASSERT_EQ(t->pointCount, 2);
    // 15 dots at 11.6 make 174, which is 58 for each of the three columns.
    EXPECT_EQ(t->lineInfos[0]->dotCount, 15);
    EXPECT_NEAR(t->lineInfos[0]->step, 11.6f, 1e-4);
    EXPECT_EQ(t->lineInfos[0]->direction, 3);
    // Side by side: no line at all.
    EXPECT_FLOAT_EQ(t->setRemoveLine(V(2, 1), V(3, 1), V(3, 1), V(3, 1), 4), 0.0f);
    // The call must also clear the segments left by the line before it.
    EXPECT_TRUE(t->lineInfos.empty());
    EXPECT_FALSE(t->lineOn);
    // Along the top border ring: both corners a quarter cell down.
    EXPECT_FLOAT_EQ(t->setRemoveLine(V(1, 1), V(1, 0), V(4, 0), V(4, 1), 4), 0.15f);
    ASSERT_EQ(t->pointCount, 4);
    EXPECT_FLOAT_EQ(t->lineInfos[1]->y, 0.25f);
    // The quarter cell is 19.5 units, so a cell is 78 high; it is subtracted because y grows
    // upwards here. The result is cut to a whole number.
    EXPECT_FLOAT_EQ(t->lineInfos[1]->py, std::trunc(g.solver->tileY(0) - 19.5f));
    // A corner at column 0 and row 0 moves only in x.
    t->setRemoveLine(V(1, 1), V(0, 1), V(0, 0), V(2, 0), 4);
    EXPECT_FLOAT_EQ(t->lineInfos[2]->x, 0.25f);
    EXPECT_FLOAT_EQ(t->lineInfos[2]->y, 0.0f);
    // Not axis-parallel: no line.
    EXPECT_FLOAT_EQ(t->setRemoveLine(V(1, 1), V(2, 2), V(3, 3), V(4, 4), 4), 0.0f);
}

// With the skeleton effects built, a whole game runs its glows, bursts, hint marks, missile
// animation and guide lines on stepped time, and the effect nodes that remove themselves do.
TEST_F(SsEngine, EffectsThroughAWholeGameAndTheMissileGuides) {
    assets.writeFile("stage_all.dat", {kTwoRows, kTwoRows});
    SsGame g(0, 1, false, true);
    // The guides are built with the solver, so a null here means that the effect files were not
    // found or not read.
    ASSERT_NE(g.solver->guideH, nullptr);
    engine::Scheduler* sch = engine::Director::getInstance()->getScheduler();
    // Skeleton animations advance on the scheduler and the game on onTimer. Both get the same 1/60
    // s, so that effects and game stay in step.
    auto step = [&](int n) {
        for (int i = 0; i < n; ++i) {
            sch->update(1.0f / 60.0f);
            g.frame();
        }
    };
    g.startToPlay();
    ASSERT_EQ(g.solver->state, S::kPlay);

    struct Case {
        bool rowArmed, columnArmed;
        bool hShown, vShown;
    };
    for (const Case& k : {Case{true, false, true, false}, Case{false, true, false, true}, Case{false, false, false, false}}) {
        // Disarms what the previous case armed; otherwise its guide would show up again.
        g.solver->setNotUseItemState();
        if (k.rowArmed) g.solver->setremoveHLine(true);
        if (k.columnArmed) g.solver->setremoveVLine(true);
        g.solver->showSelectingCard(3, 200.0f, 539.0f);
        EXPECT_TRUE(g.solver->selCard->isVisible());
        EXPECT_EQ(g.solver->guideH->isVisible(), k.hShown);
        EXPECT_EQ(g.solver->guideV->isVisible(), k.vShown);
        if (k.hShown) {
            // The row guide lies 39 below the given y: 539 - 39 = 500. The column guide checked
            // below takes the given x of 200 unchanged.
            EXPECT_EQ(g.solver->guideH->getPosition(), engine::Vec2(360.0f, 500.0f));
        }
        if (k.vShown) {
            EXPECT_EQ(g.solver->guideV->getPosition(), engine::Vec2(200.0f, 601.0f));
        }
        g.solver->hideSelectingCard();
        EXPECT_FALSE(g.solver->guideH->isVisible() || g.solver->guideV->isVisible());
    }
    g.solver->setNotUseItemState();

    step(601);  // the idle hint marks its two tiles
    ASSERT_TRUE(g.solver->hintOn);
    // The mark hangs on the tile's image, so it moves and disappears together with it.
    EXPECT_EQ(g.solver->hintEffect1->getParent(), g.solver->hintTile1->image);

    engine::Node* fx = g.scene->m_effectFollowLayer;
    // Taken before the missile, as the number of children to which the layer must return once the
    // effects have ended.
    const size_t before = fx->getChildren().size();
    g.services.store[SsFakeServices::key("app", 0, 5)] = 1;
    g.solver->setremoveHLine(true);
    ASSERT_TRUE(g.tap(g.tile(1, 1)));
    EXPECT_GT(fx->getChildren().size(), before);  // the missile and the bursts to come
    EXPECT_FALSE(g.solver->hintOn);
    // The predicate does a full step and until() adds a frame of its own, so each round is two
    // engine frames to one scheduler update.
    ASSERT_TRUE(g.until([&] {
        step(1);
        return g.solver->state == S::kFinal;
    }, 600));
    // Two more seconds let the last bursts play out and remove themselves before the children are
    // counted again.
    step(120);
    EXPECT_EQ(fx->getChildren().size(), before);  // every one-shot effect has gone
    EXPECT_EQ(g.services.get(SsFakeServices::key("cleared", 0, 0, 1)), 1);
}

// The skeleton effects on the effect layer that play the named animation, by position.
using XY = std::pair<float, float>;
std::vector<XY> effectsPlaying(engine::Node* layer, const std::string& name) {
    std::vector<XY> at;
    for (engine::Node* n : layer->getChildren()) {
        // Other kinds of node on the layer give null here and are passed over, as is a skeleton
        // with nothing playing on track 0.
        auto* sk = dynamic_cast<engine::skel::SkeletonNode*>(n);
        engine::skel::TrackEntry* e = sk ? sk->getCurrent(0) : nullptr;
        if (e && e->getAnimation() && e->getAnimation()->getName() == name)
            at.push_back({sk->getPositionX(), sk->getPositionY()});
    }
    // Sorted, so that callers can compare positions without depending on the order in which the
    // effects were added.
    std::sort(at.begin(), at.end());
    return at;
}

XY imageAt(const BlockData* t) { return {t->image->getPositionX(), t->image->getPositionY()}; }

TEST_F(SsEngine, SelectionFlashAndRemovalBurstsSitOnTheirTiles) {
    assets.writeFile("stage_all.dat", {kTwoRows, kTwoRows});
    SsGame g(0, 1, false, true);
    g.startToPlay();
    ASSERT_EQ(g.solver->state, S::kPlay);
    engine::Node* fx = g.scene->m_effectFollowLayer;
    g.solver->checkBlockState();
    ASSERT_FALSE(g.solver->pairList.empty());
    const auto p = g.solver->pairList.front();
    BlockData* a = g.tile(p.y1, p.x1);
    BlockData* b = g.tile(p.y2, p.x2);
    std::vector<XY> pair = {imageAt(a), imageAt(b)};
    // Brought into the order that effectsPlaying returns, which makes the comparison below
    // independent of which tile bursts first.
    std::sort(pair.begin(), pair.end());
    // The image stands at the tile's placement, the point its connecting line starts from.
    EXPECT_EQ(imageAt(a), XY(g.solver->tileX(p.x1), g.solver->tileY(p.y1)));

    ASSERT_TRUE(g.tap(a));
    // Compared exactly, without a tolerance: the flash must take over the image's coordinates
    // unchanged.
    EXPECT_EQ(effectsPlaying(fx, "tile_light1"), std::vector<XY>{imageAt(a)});
    ASSERT_TRUE(g.tap(b));
    ASSERT_TRUE(g.until([&] { return !effectsPlaying(fx, "ingame_boom").empty(); }, 60));
    EXPECT_EQ(effectsPlaying(fx, "ingame_boom"), pair);

    // The item burst of a one-tile bomb sits on its tiles too.
    g.frames(30);
    g.services.store[SsFakeServices::key("app", 0, 4)] = 1;
    g.solver->setRemoveOne(true);
    BlockData* c = g.solver->tileList.front();
    // Read before the tap, because the tile is on its way off the board afterwards.
    const XY atC = imageAt(c);
    ASSERT_TRUE(g.tap(c));
    ASSERT_TRUE(g.until([&] { return !effectsPlaying(fx, "tile_boomlight").empty(); }, 60));
    const std::vector<XY> items = effectsPlaying(fx, "tile_boomlight");
    // The partner is picked at random, so the test looks for the tapped tile's burst alone and
    // expects it exactly once.
    EXPECT_EQ(std::count(items.begin(), items.end(), atC), 1);
}

TEST_F(SsEngine, DealCreatesNineTilesAFrameAndFinishesInTheLast) {
    assets.writeFile("stage_all.dat", {SsLayout{10, 6, 6, 1, std::string(60, '1')}});
    SsGame g(0, 0);
    // Calls the reset and makeBlocks directly, without frames, so that each step of the deal can
    // be checked by itself.
    g.solver->resetGame();
    ASSERT_EQ(g.solver->createQueue.size(), 60u);
    // Six steps of nine make 54 tiles and the seventh makes the last six; only that step reports
    // the deal as finished.
    const size_t made[] = {9, 18, 27, 36, 45, 54, 60};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(g.solver->makeBlocks(), i == 6) << i;
        EXPECT_EQ(g.solver->tileList.size(), made[i]) << i;
    }
    // The finishing step gave every cell a type: no cell is left without an entry.
    EXPECT_EQ(std::count(g.solver->cellTypes.begin(), g.solver->cellTypes.end(), static_cast<signed char>(-1)), 0);
}

TEST_F(SsEngine, BoardGeometry) {
    assets.writeFile("stage_all.dat", {SsLayout{8, 2, 4, 1, std::string(16, '1')}});
    SsGame g(0, 0);
    g.solver->resetGame();
    // The border ring adds a cell on each side, turning 8 by 2 into 10 columns by 4 rows, and the
    // scale is worked out for that larger grid.
    EXPECT_NEAR(g.solver->boardScale, 1.4831f, 1e-4);  // 4 rows by 10 columns
    EXPECT_FLOAT_EQ(g.scene->m_tileLayer->getScale(), g.solver->boardScale);
}

}  // namespace
