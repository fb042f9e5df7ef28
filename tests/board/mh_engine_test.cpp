// The Mahjong engine driven under stepped time through a stand-in scene: whole games in stage,
// arcade and versus mode, taps, removal, hint, undo, bomb, the free shuffle and the bookkeeping.
#include <gtest/gtest.h>

#include "foundation/TNZoomScrollView.h"
#include "mh_engine_fixture.h"

namespace {

using S = StageSolver_mh;

// A flat row of `n` tiles on floor 0, two columns apart, wrapping every 8 tiles to a new row
// pair: every tile of a row end is free.
std::vector<int> flat(int n) {
    // Row and column both step by 2, so tile 7 sits at row 0, column 14 and tile 8 opens row 2 at
    // column 0.
    std::vector<int> codes;
    for (int i = 0; i < n; ++i) codes.push_back(MhAssets::code(0, (i / 8) * 2, (i % 8) * 2));
    return codes;
}

// GoogleTest builds a fresh fixture for each test, so layout files are written anew every time.
// `assets` also outlives the games, which are locals of the test bodies.
class MhEngine : public ::testing::Test {
protected:
    MhAssets assets;
    // Deals, shuffles and the computer's play draw on random numbers; a fixed seed makes each test
    // see the same sequence on every run, whatever ran before it.
    void SetUp() override { tnutils::srand(12345); }
};

// Index 1 picks the second record, the one with four tiles, which proves that the index reaches
// the right record. The game is then driven by hand through reset, ready and play instead of with
// startToPlay, so that each step can be checked.
TEST_F(MhEngine, StageGameFromResetToCleared) {
    assets.writeFile("mh_stage_all.dat", {flat(8), flat(4), flat(6)});
    MhGame g(0, 1);
    g.services.stageFileCount = 3;
    g.services.stageCount = 3;
    g.solver->initGame();
    EXPECT_EQ(g.solver->state, S::kSetUp);
    g.solver->resetGame();
    EXPECT_EQ(g.solver->remaining, 4);
    // Stage time is three seconds a tile: 4 tiles give 12 s. The star times are a quarter and a
    // half of that, 3 s and 6 s.
    EXPECT_FLOAT_EQ(g.solver->timeLimit, 12.0f);
    EXPECT_FLOAT_EQ(g.solver->starTimes[1], 3.0f);
    EXPECT_FLOAT_EQ(g.solver->starTimes[2], 6.0f);
    EXPECT_EQ(g.solver->stars, 3);
    EXPECT_EQ(g.scene->count("resetStarPos_Stage"), 1);
    EXPECT_TRUE(g.solver->isTutorialStage());

    // Entering kReady hides the tile layer while the board is built. A frame creates up to nine
    // tiles, so these four are all there after one frame, which also shows the layer again.
    g.solver->changeState(S::kReady);
    EXPECT_TRUE(g.scene->has("showEffectLayer", {1, 0}));
    EXPECT_FALSE(g.scene->m_tileLayer->isVisible());
    g.frame();
    EXPECT_EQ(g.solver->tileList.size(), 4u);
    EXPECT_TRUE(g.scene->has("showEffectLayer", {0, 0}));
    EXPECT_TRUE(g.scene->m_tileLayer->isVisible());
    // The start sequence takes a number of frames that is not fixed here; `until` steps the game
    // and gives up after 400 frames, so a stuck start fails instead of hanging.
    ASSERT_TRUE(g.until([&] { return g.solver->state == S::kPlay; }, 400));
    EXPECT_TRUE(g.solver->isRunning);
    EXPECT_GT(g.solver->pairCount, 0);

    // A removal ends a pinch begun on the tiles.
    TNZoomScrollView* zoom = TNZoomScrollView::create();
    g.scene->addChild(zoom);
    g.scene->m_boardScroll = zoom;
    // A non-zero distance stands for a pinch in progress. If a removal left it in place, the next
    // move of the fingers would be measured against a stale distance.
    zoom->m_lastPinchDistance = 120.0f;
    while (g.solver->remaining > 0) ASSERT_TRUE(g.tapAPair());
    EXPECT_FLOAT_EQ(zoom->m_lastPinchDistance, 0.0f);
    // Both counters change when the pair is tapped, not when its tiles land. That is why the board
    // already counts as empty while the state is still kPlay; the win has to wait for the flights.
    EXPECT_EQ(g.solver->removedCount, 4);
    EXPECT_EQ(g.solver->state, S::kPlay);  // the flights still run
    ASSERT_TRUE(g.until([&] { return g.solver->state == S::kFinal; }, 200));
    EXPECT_TRUE(g.solver->isWin);
    EXPECT_TRUE(g.scene->has("showEffectLayer", {4, 0}));
    // Layer {3, 1} belongs to the lost path, as the give-up test below shows, so a win must not
    // raise it.
    EXPECT_FALSE(g.scene->has("showEffectLayer", {3, 1}));
    EXPECT_EQ(g.services.get(MhFakeServices::key("cleared", 0, 0, 1)), 1);
    EXPECT_EQ(g.services.get(MhFakeServices::key("stars", 0, 0, 1)), 3);
    // Clearing index 1 opens index 2. The indexes in the store start at zero while the reported
    // stage name starts at one, hence `Stage2` further down for the same stage.
    EXPECT_EQ(g.services.get(MhFakeServices::key("open", 0, 0, 2)), 1);
    EXPECT_EQ(g.services.get(MhFakeServices::key("quest", 0, 0)), 2);
    EXPECT_EQ(g.services.get(MhFakeServices::key("app", 3, 0)), 1);
    EXPECT_EQ(g.services.get("reviewplay"), 1);
    EXPECT_TRUE(g.scene->m_bFirstClear);
    EXPECT_EQ(g.services.countEvent("sound:MH_SND_GAME_RESULT_SUCCESS"), 1);
    EXPECT_EQ(g.services.countEvent("play:Play_1:1"), 1);
    EXPECT_EQ(g.services.countEvent("stage:Stage2:2"), 1);
    EXPECT_EQ(g.scene->count("checkReview"), 1);
    // The engine may reach kFinal only after the last flight is over, otherwise finished tiles
    // would linger in the list.
    EXPECT_TRUE(g.solver->removingList.empty());
}

// Giving up books the play at once but delays the result. The state goes straight to kBookkeeping,
// where the play count is raised and the stage stays uncleared, and only after a wait does kFinal
// show the result layer and play the fail sound.
TEST_F(MhEngine, StageGameLostThroughGiveUp) {
    assets.writeFile("mh_stage_all.dat", {flat(8), flat(8), flat(8)});
    MhGame g(0, 2);
    g.services.stageFileCount = 3;
    g.services.stageCount = 3;
    g.startToPlay();
    ASSERT_EQ(g.solver->state, S::kPlay);
    ASSERT_TRUE(g.tapAPair());
    g.solver->endGame(false, false);
    EXPECT_EQ(g.solver->state, S::kBookkeeping);
    EXPECT_TRUE(g.scene->has("showEffectLayer", {3, 1}));
    EXPECT_EQ(g.services.get(MhFakeServices::key("plays", 0, 0, 2)), 1);
    EXPECT_EQ(g.services.get(MhFakeServices::key("cleared", 0, 0, 2)), 0);
    // Together with the 60 frames allowed below, this pins the wait between 2.33 s and 3.33 s at
    // 60 frames a second.
    g.frames(140);  // 2.33 s: still waiting
    EXPECT_EQ(g.solver->state, S::kBookkeeping);
    ASSERT_TRUE(g.until([&] { return g.solver->state == S::kFinal; }, 60));
    EXPECT_TRUE(g.scene->has("showEffectLayer", {6, 0}));
    EXPECT_EQ(g.services.countEvent("sound:MH_SND_GAME_RESULT_FAIL"), 1);
}

// In stage mode a board without pairs earns one automatic shuffle. A shuffle moves tiles but keeps
// their kinds, so with eight different kinds the board is still stuck afterwards, and as the free
// shuffle is spent the engine goes on to kNoMoves.
TEST_F(MhEngine, NoPairLeftShufflesOnceForFreeThenStops) {
    assets.writeFile("mh_stage_all.dat", {flat(8)});
    MhGame g(0, 0);
    g.services.stageFileCount = 1;
    g.services.stageCount = 1;
    g.startToPlay();
    ASSERT_EQ(g.solver->state, S::kPlay);
    // Give every tile its own kind: no pair can ever exist.
    int k = 0;
    for (BlockData_mh* t : g.solver->tileList) t->kind = k++;
    // The kinds were written straight into the tiles, behind the engine's back, so the
    // eliminations are worked out again before the frame that has to notice the dead board.
    g.solver->getEliminations();
    g.frame();
    EXPECT_EQ(g.solver->state, S::kShuffle);
    EXPECT_TRUE(g.solver->freeShuffleUsed);
    EXPECT_TRUE(g.solver->freeShuffleNotice);
    EXPECT_TRUE(g.scene->has("showEffectLayer", {0, 2}));
    EXPECT_TRUE(g.solver->undoList.empty());
    EXPECT_LE(g.solver->shuffleList.size(), g.solver->tileList.size());
    // The predicate waits for any other state instead of kNoMoves, so a wrong follow-up state
    // shows up in the next check and not as a timeout.
    ASSERT_TRUE(g.until([&] { return g.solver->state != S::kShuffle; }, 600));
    EXPECT_EQ(g.solver->state, S::kNoMoves);
    EXPECT_TRUE(g.scene->has("showEffectLayer", {3, 2}));
    EXPECT_EQ(g.services.countEvent("sound:MH_POP_WARN"), 1);
    // The scene's offer is declined: the game ends lost.
    g.solver->endGame(false, false);
    // kNoMoves is not an end in itself: the game stays there until endGame is called, and then
    // runs through the normal lost path to kFinal.
    ASSERT_TRUE(g.until([&] { return g.solver->state == S::kFinal; }, 400));
    EXPECT_FALSE(g.solver->isWin);
}

// Arcade mode gets no free shuffle: the same dead board goes to kNoMoves in one frame, and neither
// the flag nor the notice layer is touched.
TEST_F(MhEngine, NoPairLeftInArcadeStopsAtOnce) {
    assets.writeFile("mh_stage_a_all.dat", {flat(8)});
    MhGame g(2, 0);
    g.startToPlay();
    ASSERT_EQ(g.solver->state, S::kPlay);
    int k = 0;
    for (BlockData_mh* t : g.solver->tileList) t->kind = k++;
    g.solver->getEliminations();
    g.frame();
    EXPECT_EQ(g.solver->state, S::kNoMoves);
    EXPECT_FALSE(g.solver->freeShuffleUsed);
    EXPECT_FALSE(g.scene->has("showEffectLayer", {0, 2}));
    // The continue offer's shuffle: one animation, then back to no moves.
    ASSERT_TRUE(g.solver->shuffle(false));
    EXPECT_FALSE(g.solver->freeShuffleNotice);
    // The list is checked on every frame because it must never hold a tile twice, which would make
    // it longer than the tile list. The loop ends as soon as the shuffle does, 120 frames at the
    // latest.
    for (int i = 0; i < 120 && g.solver->state == S::kShuffle; ++i) {
        g.frame();
        EXPECT_LE(g.solver->shuffleList.size(), g.solver->tileList.size());
    }
    // One more frame lets the engine look at the shuffled board again and find that there is still
    // no pair.
    g.frame();
    EXPECT_EQ(g.solver->state, S::kNoMoves);
}

// Elapsed time is set by hand before each tap, so score and time bonus can be checked at chosen
// moments without waiting for them.
TEST_F(MhEngine, ArcadeTimeOutPointsAndBonus) {
    assets.writeFile("mh_stage_a_all.dat", {flat(16)});
    MhGame g(2, 0);
    g.startToPlay();
    ASSERT_EQ(g.solver->state, S::kPlay);
    EXPECT_FLOAT_EQ(g.solver->timeLimit, 20.0f);

    // A pair gives back 1.5 s, so 5.0 becomes 3.5. With this much time left it is worth 2000
    // points.
    g.solver->elapsed = 5.0f;
    ASSERT_TRUE(g.tapAPair());
    EXPECT_EQ(g.solver->score, 2000);
    EXPECT_FLOAT_EQ(g.solver->elapsed, 3.5f);
    // Late in the game the same pair adds only 2 points, 2000 to 2002, while the time bonus stays
    // at 1.5 s: 16.5 becomes 15.0.
    g.solver->elapsed = 16.5f;
    ASSERT_TRUE(g.tapAPair());
    EXPECT_EQ(g.solver->score, 2002);
    EXPECT_FLOAT_EQ(g.solver->elapsed, 15.0f);
    // The bonus is cut off at zero: 1.0 - 1.5 would be -0.5, which would hand the player more than
    // the full time limit. This early pair is worth 2000 again, which makes the 4002 booked below.
    g.solver->elapsed = 1.0f;
    ASSERT_TRUE(g.tapAPair());
    EXPECT_FLOAT_EQ(g.solver->elapsed, 0.0f);

    // A step of 0.02 s takes the clock to 20.01, just past the limit of 20. Three of the eight
    // pairs are gone, so the game ends on time and not on a cleared board.
    g.solver->elapsed = 19.99f;
    g.frame(0.02f);
    EXPECT_EQ(g.solver->state, S::kBookkeeping);
    EXPECT_FALSE(g.solver->isWin);
    // Nothing was stored before, so 4002 beats the empty record; it is saved and sent to the
    // leaderboard once, even though the game is lost.
    EXPECT_TRUE(g.solver->newBest);
    EXPECT_EQ(g.services.get(MhFakeServices::key("score", 2, 0, 0)), 4002);
    EXPECT_EQ(g.scene->count("lbArcade"), 1);
    ASSERT_TRUE(g.until([&] { return g.solver->state == S::kFinal; }, 400));
    EXPECT_TRUE(g.scene->has("showEffectLayer", {6, 0}));
    EXPECT_EQ(g.services.countEvent("sound:MH_SND_GAME_RESULT"), 1);
}

TEST_F(MhEngine, ArcadeClearedGivesSuccess) {
    assets.writeFile("mh_stage_a_all.dat", {flat(4)});
    MhGame g(2, 0);
    // The stored best is far above what two pairs can bring at 2000 points each, so this win must
    // set no new best and send nothing to the leaderboard.
    g.services.store[MhFakeServices::key("score", 2, 0, 0)] = 999999;
    g.startToPlay();
    while (g.solver->remaining > 0) ASSERT_TRUE(g.tapAPair());
    ASSERT_TRUE(g.until([&] { return g.solver->state == S::kFinal; }, 200));
    EXPECT_TRUE(g.solver->isWin);
    EXPECT_FALSE(g.solver->newBest);
    EXPECT_TRUE(g.scene->has("showEffectLayer", {4, 0}));
    EXPECT_EQ(g.scene->count("lbArcade"), 0);
}

// One pair is the whole board, so the player's first match wins. Everything sent to the other side
// goes tile by tile, hence two turn messages and two removed sprites for a single pair.
TEST_F(MhEngine, VersusPlayerClearsFirstAndSendsTurns) {
    assets.writeFile("mh_stage_m_all.dat", {flat(2)});
    MhGame g(1, 0, true);
    g.startToPlay();
    ASSERT_EQ(g.solver->state, S::kPlay);
    // A limit of zero means that versus has no clock: the game goes on with it instead of ending
    // on the first frame.
    EXPECT_FLOAT_EQ(g.solver->timeLimit, 0.0f);
    // The computer opponent is switched on by the test after the start; the end of the game must
    // switch it off again, or it would go on removing tiles behind the result.
    g.solver->aiActive = true;
    ASSERT_TRUE(g.tapAPair());
    ASSERT_TRUE(g.until([&] { return g.solver->state == S::kFinal; }, 200));
    EXPECT_TRUE(g.solver->isWin);
    EXPECT_EQ(g.scene->count("sendMsg_TurnEnd"), 2);
    EXPECT_EQ(g.scene->count("removeMultiMyBlockSprite"), 2);
    EXPECT_TRUE(g.scene->has("showEffectLayer", {0, 1}));
    EXPECT_TRUE(g.scene->has("showEffectLayer", {7, 0}));
    EXPECT_EQ(g.services.get("win"), 1);
    EXPECT_EQ(g.services.get("myinfo.win"), 1);
    EXPECT_EQ(g.scene->count("lbMultiWin"), 1);
    EXPECT_EQ(g.services.countEvent("sendMyWinLose"), 1);
    EXPECT_FALSE(g.solver->aiActive);
    EXPECT_FLOAT_EQ(g.solver->elapsed, 0.0f);  // versus counts no time
}

TEST_F(MhEngine, VersusAgainstComputerThatPlaysOn) {
    assets.writeFile("mh_stage_m_all.dat", {flat(16)});
    MhGame g(1, 0, true);
    g.startToPlay();
    ASSERT_EQ(g.solver->state, S::kPlay);
    g.solver->aiActive = true;
    const int total = g.solver->ai->total;
    EXPECT_EQ(total, 16);
    // Paused: the opponent stands still.
    g.solver->pauseGame();
    g.frames(600);
    EXPECT_EQ(g.solver->ai->removed, 0);
    g.solver->resumeGame();
    // The first move falls due between 209 frames (3.48 s) and 211 frames (3.52 s). It takes a
    // pair, so `removed` goes from 0 to 2 and the opponent's remaining count from 16 to 14.
    g.frames(209);  // 3.48 s
    EXPECT_EQ(g.solver->ai->removed, 0);
    g.frames(2);
    EXPECT_EQ(g.solver->ai->removed, 2);
    EXPECT_EQ(g.solver->oppRemaining, 14);
    EXPECT_EQ(g.scene->count("removeOppBlockSprite"), 2);
    // Two minutes of stepped time leave room for the slow opponent to finish its board or get
    // stuck; the player does nothing meanwhile.
    ASSERT_TRUE(g.until([&] { return g.solver->state == S::kFinal; }, 60 * 120));
    // Cleared by the opponent: lost; stuck with one free tile: won.
    const bool lost = g.solver->ai->removed == total;
    EXPECT_EQ(g.solver->isWin, !lost);
    EXPECT_TRUE(g.scene->has("showEffectLayer", {7, lost ? 2 : 0}));
    EXPECT_EQ(g.services.get(lost ? "lose" : "win"), 1);
    EXPECT_EQ(g.services.get(lost ? "myinfo.lose" : "myinfo.win"), 1);
    EXPECT_FALSE(g.solver->aiActive);
    EXPECT_EQ(g.scene->count("sendMsg_GameEnd_Wait"), 2);
}

TEST_F(MhEngine, VersusComputerClearsFirstAndPlayerLoses) {
    assets.writeFile("mh_stage_m_all.dat", {flat(2)});
    MhGame g(1, 0, true);
    g.startToPlay();
    g.solver->aiActive = true;
    // The player never taps. With a single pair the opponent's first move clears its board, and
    // the ten seconds allowed are well above the 3.5 s that move needs.
    ASSERT_TRUE(g.until([&] { return g.solver->state == S::kFinal; }, 60 * 10));
    EXPECT_FALSE(g.solver->isWin);
    EXPECT_EQ(g.solver->oppRemaining, 0);
    // The two sides have separate boards: the opponent's removals leave the player's own two tiles
    // in place.
    EXPECT_EQ(g.solver->remaining, 2);
    EXPECT_TRUE(g.scene->has("showEffectLayer", {7, 2}));
    EXPECT_TRUE(g.scene->has("sendMsg_GameEnd_Wait", {1}));
    EXPECT_EQ(g.services.get("lose"), 1);
    EXPECT_EQ(g.services.get("win"), 0);
    EXPECT_FALSE(g.solver->aiActive);
}

TEST_F(MhEngine, TapsSelectDeselectMoveAndRefuse) {
    // Short rows: every tile free except the middle one of the row of three.
    std::vector<int> codes;
    // Three rows of two, one row of three and a single tile make ten, an even number, so no cell
    // is left out. Only the tile at row 6, column 2 has neighbours on both sides.
    for (int r = 0; r <= 4; r += 2)
        for (int c : {0, 2}) codes.push_back(MhAssets::code(0, r, c));
    for (int c : {0, 2, 4}) codes.push_back(MhAssets::code(0, 6, c));
    codes.push_back(MhAssets::code(0, 8, 0));
    assets.writeFile("mh_stage_all.dat", {codes});
    MhGame g(0, 0);
    g.startToPlay();
    ASSERT_EQ(g.solver->state, S::kPlay);
    // Brings freeList up to date before it is read. Its entries hold a kind and a position, not a
    // pointer, which is why getBlock is needed to reach the tile.
    g.solver->checkBlockState();
    ASSERT_GE(g.solver->freeList.size(), 2u);
    // Two free tiles of different kinds, if any; else any two free ones.
    BlockData_mh* a = nullptr;
    BlockData_mh* b = nullptr;
    for (auto& e1 : g.solver->freeList)
        for (auto& e2 : g.solver->freeList)
            if (!a && e1.kind != e2.kind) {
                a = g.solver->getBlock(e1.floor, e1.row, e1.column);
                b = g.solver->getBlock(e2.floor, e2.row, e2.column);
            }
    // Both pointers are set together from the first two entries whose kinds differ. Kinds must
    // differ here, since tapping two equal free tiles would match them instead of moving the
    // selection.
    ASSERT_TRUE(a && b);
    // Tap one selects, tap two moves the selection because the kinds do not match, and tap three
    // on the selected tile drops it. The three taps give two swap sounds.
    EXPECT_TRUE(g.tap(a));
    EXPECT_TRUE(g.solver->hasSelection);
    EXPECT_EQ(g.solver->selectedTile, a);
    EXPECT_EQ(a->look, BlockData_mh::kSelected);
    EXPECT_TRUE(g.tap(b));
    EXPECT_EQ(g.solver->selectedTile, b);
    EXPECT_EQ(a->look, BlockData_mh::kNormal);
    EXPECT_TRUE(g.tap(b));
    EXPECT_FALSE(g.solver->hasSelection);
    EXPECT_EQ(g.solver->selectedTile, nullptr);
    EXPECT_EQ(g.services.countEvent("sound:MH_SND_GAME_BLOCK_SWAP"), 2);

    // A blocked tile shakes and sounds; a tap outside, a switched-off screen or a paused
    // engine is refused.
    BlockData_mh* blocked = nullptr;
    for (BlockData_mh* t : g.solver->tileList)
        if (!g.solver->canSelect(t->floor, t->row, t->column)) blocked = t;
    ASSERT_NE(blocked, nullptr);
    // The tap on a blocked tile still returns true: it was handled, with a shake and a sound. A
    // false return is kept for taps that the engine ignores altogether.
    EXPECT_TRUE(g.tap(blocked));
    EXPECT_EQ(g.services.countEvent("sound:MH_SND_GAME_BLOCK_NO_MATCH"), 1);
    EXPECT_EQ(blocked->look, BlockData_mh::kBlocked);
    EXPECT_FALSE(g.solver->onTileTap(a, 2, false));
    g.scene->m_touchListener->setEnabled(false);
    EXPECT_FALSE(g.tap(a));
    g.scene->m_touchListener->setEnabled(true);
    g.solver->pauseGame();
    EXPECT_FALSE(g.tap(a));
    g.solver->resumeGame();
    // Touch phases 0 and 1 are accepted but select nothing, and phase 3 is refused even on the
    // tile, so none of these calls may leave a selection behind.
    EXPECT_TRUE(g.solver->onTileTap(a, 0, true));
    EXPECT_TRUE(g.solver->onTileTap(a, 1, true));
    EXPECT_FALSE(g.solver->onTileTap(a, 3, true));
    EXPECT_FALSE(g.solver->hasSelection);

    // A matched tile still flying off counts as not free: it only shakes and sounds.
    ASSERT_TRUE(g.tapAPair());
    // The pair has been matched but not yet landed. Tapping it must not count it a second time, so
    // the remaining count is taken before the tap and compared after it.
    ASSERT_FALSE(g.solver->removingList.empty());
    const int left = g.solver->remaining;
    EXPECT_TRUE(g.tap(g.solver->removingList.front()));
    EXPECT_EQ(g.services.countEvent("sound:MH_SND_GAME_BLOCK_NO_MATCH"), 2);
    EXPECT_EQ(g.solver->remaining, left);
    EXPECT_FALSE(g.solver->hasSelection);
}

// Two pairs are removed and brought back one at a time. An undo returns the newest entry first,
// puts its tiles in undoingList for the flight, and changes the counts only when they land.
TEST_F(MhEngine, UndoRestoresNewestFirstAndCountsOnLanding) {
    assets.writeFile("mh_stage_all.dat", {flat(16)});
    MhGame g(0, 0);
    g.startToPlay();
    // With nothing removed yet there is nothing to bring back, so the call reports false and the
    // state is left alone.
    EXPECT_FALSE(g.solver->unDo());
    ASSERT_TRUE(g.tapAPair());
    // A copy of the entry, not a reference: the list changes with the next match and with each
    // undo, while the values are still needed for the comparisons below.
    const auto firstPair = g.solver->undoList.back();
    ASSERT_TRUE(g.tapAPair());
    const auto secondPair = g.solver->undoList.back();
    g.frames(30);
    EXPECT_EQ(g.solver->remaining, 12);
    EXPECT_EQ(g.solver->removedCount, 4);

    // A selection does not survive the undo (the restored tiles may cover it).
    g.solver->checkBlockState();
    BlockData_mh* sel = g.solver->getBlock(g.solver->freeList[0].floor, g.solver->freeList[0].row,
                                           g.solver->freeList[0].column);
    ASSERT_TRUE(g.tap(sel));
    ASSERT_TRUE(g.solver->hasSelection);
    ASSERT_TRUE(g.solver->unDo());
    EXPECT_FALSE(g.solver->hasSelection);
    EXPECT_EQ(g.solver->selectedTile, nullptr);
    EXPECT_EQ(g.solver->state, S::kUndo);
    // The tiles are on their way back but not yet counted. The count goes from 12 to 14 on
    // landing, and only then is the state kPlay again.
    EXPECT_EQ(g.solver->remaining, 12);
    ASSERT_EQ(g.solver->undoingList.size(), 2u);
    BlockData_mh* r1 = g.solver->undoingList[0];
    EXPECT_EQ(r1->kind, secondPair.kind);
    // The first flying tile must be the first tile of the entry, with the slot it was taken from,
    // so that the board is rebuilt exactly as it was.
    EXPECT_EQ(std::make_tuple(r1->floor, r1->row, r1->column),
              std::make_tuple(secondPair.floor1, secondPair.row1, secondPair.column1));
    EXPECT_EQ(r1->look, BlockData_mh::kHinted);
    EXPECT_TRUE(g.solver->hintOn);
    ASSERT_TRUE(g.until([&] { return g.solver->state == S::kPlay; }, 120));
    EXPECT_EQ(g.solver->remaining, 14);
    EXPECT_EQ(g.solver->removedCount, 2);
    // The restored pair keeps its hinted look after landing, which shows the player where the
    // tiles went back.
    EXPECT_EQ(r1->look, BlockData_mh::kHinted);
    EXPECT_GE(g.scene->count("refreshUi"), 1);

    ASSERT_TRUE(g.solver->unDo());
    EXPECT_EQ(g.solver->undoingList[0]->kind, firstPair.kind);
    ASSERT_TRUE(g.until([&] { return g.solver->state == S::kPlay; }, 120));
    EXPECT_EQ(g.solver->remaining, 16);
    EXPECT_FALSE(g.solver->unDo());
}

// While the engine does not run, time stands still but the flights of play go on.
TEST_F(MhEngine, PausedEngineKeepsTimeButFlightsMove) {
    assets.writeFile("mh_stage_all.dat", {flat(16)});
    MhGame g(0, 0);
    g.startToPlay();
    g.frames(30);
    const float t0 = g.solver->elapsed;
    EXPECT_GT(t0, 0.0f);
    ASSERT_TRUE(g.tapAPair());
    // pauseGame stops the clock only: the elapsed time is unchanged after 30 frames, yet the
    // matched pair has finished its flight and left the list.
    g.solver->pauseGame();
    g.frames(30);
    EXPECT_FLOAT_EQ(g.solver->elapsed, t0);
    EXPECT_TRUE(g.solver->removingList.empty());
    // The scene's pause state steps no flight.
    g.solver->resumeGame();
    ASSERT_TRUE(g.tapAPair());
    // kPause is a state of its own, so the one to return to is saved first. During the pause both
    // tiles stay in removingList; once the saved state is back, the flights continue from there
    // and end.
    g.solver->savedState = g.solver->state;
    g.solver->changeState(S::kPause);
    g.frames(30);
    EXPECT_EQ(g.solver->removingList.size(), 2u);
    g.solver->changeState(g.solver->savedState);
    g.frames(30);
    EXPECT_TRUE(g.solver->removingList.empty());
}

TEST_F(MhEngine, HintAndMatchEffects) {
    assets.writeFile("mh_stage_all.dat", {flat(16)});
    // The atlas and the skeleton are checked first, so an unreadable Spine file is reported here
    // and not as a puzzling failure of the effects that depend on it.
    ASSERT_FALSE(engine::FileService::getInstance()->readText("spine/mahjong.atlas").empty());
    ASSERT_FALSE(engine::FileService::getInstance()->readText("spine/mahjong.json").empty());
    MhGame g(0, 0);
    ASSERT_NE(g.solver->hintEffect1, nullptr);
    ASSERT_NE(g.solver->matchEffect, nullptr);
    EXPECT_EQ(g.solver->matchEffect->getParent(), g.scene->m_effectFollowLayer);
    EXPECT_FALSE(g.solver->matchEffect->isVisible());
    g.startToPlay();
    ASSERT_TRUE(g.solver->getHint());
    // getHint chooses the two tiles. The look is set here, and setHintOn then hangs each effect on
    // the image of its tile, so that it moves and draws with that tile.
    g.solver->hintTile1->setState(BlockData_mh::kHinted);
    g.solver->hintTile2->setState(BlockData_mh::kHinted);
    g.solver->setHintOn(g.solver->hintTile1, g.solver->hintTile2);
    EXPECT_EQ(g.solver->hintEffect1->getParent(), g.solver->hintTile1->image);
    EXPECT_EQ(g.solver->hintEffect2->getParent(), g.solver->hintTile2->image);
    EXPECT_TRUE(g.solver->hintEffect1->isVisible());
    ASSERT_NE(g.solver->hintEffect1->getCurrent(0), nullptr);
    EXPECT_EQ(g.solver->hintEffect1->getCurrent(0)->getAnimation()->getName(), "hint");
    // Tapping another free tile drops the hint.
    BlockData_mh* other = nullptr;
    g.solver->checkBlockState();
    // Looks for a free tile that is not part of the hint; tapping a hinted one would not test that
    // another tile drops it. The last one found is used.
    for (auto& e : g.solver->freeList) {
        BlockData_mh* t = g.solver->getBlock(e.floor, e.row, e.column);
        if (t != g.solver->hintTile1 && t != g.solver->hintTile2) other = t;
    }
    ASSERT_NE(other, nullptr);
    // Kept before the tap, because dropping the hint may change the engine's own pointer while the
    // old tile still has to be checked.
    BlockData_mh* h1 = g.solver->hintTile1;
    ASSERT_TRUE(g.tap(other));
    EXPECT_FALSE(g.solver->hintOn);
    EXPECT_EQ(h1->look, BlockData_mh::kNormal);
    // The effect has to leave the tile's image. Tiles come and go during a game, and an effect
    // left attached would share the fate of that tile.
    EXPECT_NE(g.solver->hintEffect1->getParent(), h1->image);
    EXPECT_FALSE(g.solver->hintEffect1->isVisible());
    ASSERT_TRUE(g.tap(other));  // deselect
    // A match shows the match effect on landing, and it hides when its animation completes.
    ASSERT_TRUE(g.tapAPair());
    ASSERT_TRUE(g.until([&] { return g.solver->matchEffect->isVisible(); }, 60));
    EXPECT_EQ(g.solver->matchEffect->getSkinName(), "stage");
    ASSERT_TRUE(g.until([&] { return !g.solver->matchEffect->isVisible(); }, 600));
}

TEST_F(MhEngine, HintBombAndShuffleItems) {
    assets.writeFile("mh_stage_all.dat", {flat(16)});
    MhGame g(0, 0);
    g.startToPlay();
    ASSERT_TRUE(g.solver->getHint());
    ASSERT_TRUE(g.solver->hintTile1 && g.solver->hintTile2);
    EXPECT_NE(g.solver->hintTile1, g.solver->hintTile2);
    EXPECT_EQ(g.solver->hintTile1->kind, g.solver->hintTile2->kind);
    // A hint is only of use if both tiles can be played now, so equal kinds are not enough: each
    // must pass the same test as a tap.
    EXPECT_TRUE(g.solver->canSelect(g.solver->hintTile1->floor, g.solver->hintTile1->row, g.solver->hintTile1->column));
    EXPECT_TRUE(g.solver->canSelect(g.solver->hintTile2->floor, g.solver->hintTile2->row, g.solver->hintTile2->column));

    // Bomb: every pair of the pair list goes at once.
    g.solver->checkBlockState();
    // The size is read before the bomb goes off, since the list describes the board as it was. No
    // tile is in two pairs, so p pairs take exactly 2p of the 16 tiles.
    const size_t pairs = g.solver->pairList.size();
    ASSERT_GT(pairs, 0u);
    ASSERT_TRUE(g.solver->setBomb());
    EXPECT_EQ(g.solver->remaining, 16 - 2 * static_cast<int>(pairs));
    EXPECT_EQ(g.solver->removedCount, 2 * static_cast<int>(pairs));
    EXPECT_FALSE(g.solver->hintOn);
    g.frames(30);

    // Shuffle asked by the scene: no free-shuffle notice; back to play when all are home. A
    // selection does not survive it (the tiles change places).
    const int before = g.solver->remaining;
    g.solver->checkBlockState();
    ASSERT_FALSE(g.solver->freeList.empty());
    BlockData_mh* sel = g.solver->getBlock(g.solver->freeList[0].floor, g.solver->freeList[0].row,
                                           g.solver->freeList[0].column);
    ASSERT_TRUE(g.tap(sel));
    ASSERT_TRUE(g.solver->hasSelection);
    ASSERT_TRUE(g.solver->shuffle(false));
    EXPECT_FALSE(g.solver->hasSelection);
    EXPECT_EQ(g.solver->selectedTile, nullptr);
    EXPECT_NE(sel->look, BlockData_mh::kSelected);
    EXPECT_EQ(g.solver->state, S::kShuffle);
    EXPECT_FALSE(g.solver->freeShuffleNotice);
    g.frames(5);
    // Asked again mid-flight: mixed again, every tile queued once.
    ASSERT_TRUE(g.solver->shuffle(false));
    EXPECT_EQ(g.solver->state, S::kShuffle);
    EXPECT_EQ(g.solver->shuffleList.size(), g.solver->tileList.size());
    // Undo entries name board slots, and after a shuffle those slots hold other tiles, so the old
    // entries can no longer be used.
    EXPECT_TRUE(g.solver->undoList.empty());
    ASSERT_TRUE(g.until([&] { return g.solver->state == S::kPlay; }, 300));
    EXPECT_TRUE(g.solver->shuffleList.empty());
    EXPECT_EQ(g.solver->remaining, before);
    // Each tile knows its own slot and the board finds tiles by slot. Both must agree after the
    // exchange, or taps and free checks would work on the wrong tile.
    for (BlockData_mh* t : g.solver->tileList)
        EXPECT_EQ(g.solver->tileAt(t->floor, t->row, t->column), t);
}

TEST_F(MhEngine, BombTakesOnlyListedPairs) {
    std::vector<int> codes;
    for (int r = 0; r <= 12; r += 2) codes.push_back(MhAssets::code(0, r, 0));
    codes.push_back(MhAssets::code(1, 12, 0));
    assets.writeFile("mh_stage_all.dat", {codes});
    MhGame g(0, 0);
    g.startToPlay();
    ASSERT_EQ(g.solver->tileList.size(), 8u);
    // Free: A, A, A, B, B, C and D on top of a covered D.
    const int kinds[7] = {1, 1, 1, 2, 2, 3, 4};
    for (int i = 0; i < 7; ++i) g.solver->getBlock(0, 2 * i, 0)->kind = kinds[i];
    g.solver->getBlock(1, 12, 0)->kind = 4;
    g.solver->checkBlockState();
    // The pairs are 1-1 and 2-2. The third 1 is left without a partner, and the pair of 4s isn't
    // listed because one of them is covered.
    ASSERT_EQ(g.solver->pairList.size(), 2u);
    ASSERT_TRUE(g.solver->setBomb());
    EXPECT_EQ(g.solver->remaining, 4);
    std::map<int, int> left;
    for (BlockData_mh* t : g.solver->tileList) ++left[t->kind];
    // Eight tiles less two pairs leave four. The bomb works from the list as it stood: it doesn't
    // go on to tiles that become free through its own removals. Each pair gets an undo entry of
    // its own.
    EXPECT_EQ(left, (std::map<int, int>{{1, 1}, {3, 1}, {4, 2}}));
    EXPECT_TRUE(g.solver->undoList.size() == 2u);
}

// Eight tiles burst into a ring of radius 103.1 around (360, 464), four a quarter turn apart,
// the second group turned by 45 degrees; lower floors drop back first.
TEST_F(MhEngine, ShuffleRingGeometry) {
    std::vector<int> codes;
    for (int c : {0, 4, 8, 12, 16}) codes.push_back(MhAssets::code(0, 0, c));
    for (int c : {0, 4, 8}) codes.push_back(MhAssets::code(1, 6, c));
    assets.writeFile("mh_stage_all.dat", {codes});
    MhGame g(0, 0);
    g.startToPlay();
    // Exactly eight tiles are needed: `angles` has eight entries and is read once for each tile
    // found, so a ninth would read past its end.
    ASSERT_EQ(g.solver->remaining, 8);
    ASSERT_TRUE(g.solver->shuffle(false));
    const float radius = 464.0f * 8.0f / 36.0f;
    EXPECT_NEAR(radius, 103.1f, 0.05f);
    const int angles[8] = {0, 90, 180, 270, 45, 135, 225, 315};
    int i = 0;
    // The order has to be the one in which the shuffle hands out ring places: floors upwards, rows
    // upwards, columns from right to left. With another order a tile would be compared with the
    // wrong angle.
    for (int f = 0; f < 8; ++f)
        for (int r = 0; r < 17; ++r)
            for (int c = 16; c >= 0; --c) {
                BlockData_mh* t = g.solver->tileAt(f, r, c);
                if (!t) continue;
                const double a = angles[i] * 3.14159265358979323846 / 180.0;
                // Angle 0 gives (360, 567.1) and 90 degrees gives (256.9, 464), so the angle grows
                // towards smaller x first.
                const float x0 = 360.0f - radius * static_cast<float>(std::sin(a));
                const float y0 = 464.0f + radius * static_cast<float>(std::cos(a));
                // Each ring place gets a random shift of 0 up to 15 in x and y, so a range is
                // checked. The 0.01 allows for rounding between float and double.
                EXPECT_GE(t->targetX, x0 - 0.01f) << i;
                EXPECT_LT(t->targetX, x0 + 15.0f) << i;
                EXPECT_GE(t->targetY, y0 - 0.01f) << i;
                EXPECT_LT(t->targetY, y0 + 15.0f) << i;
                EXPECT_EQ(t->moveType, BlockData_mh::kShuffleOut);
                // The second leg leads home: floor 0 starts it after 0.1 s and floor 1 after 0.25
                // s, so that upper tiles come down on lower ones already under way. Its x is that
                // of the slot the tile now owns.
                EXPECT_FLOAT_EQ(t->secondDelay, f == 0 ? 0.1f : 0.25f) << i;
                EXPECT_FLOAT_EQ(t->secondX, BlockData_mh::slotX(f, c));
                ++i;
            }
    EXPECT_EQ(i, 8);
}

// A reset that deals nothing never starts a game and books nothing.
TEST_F(MhEngine, NoLayoutNeverStartsOrBooks) {
    assets.writeFile("mh_stage_all.dat", {flat(4), flat(4), flat(4)});
    MhGame g(0, 3);  // stage 4 of a 3-record file: wraps to record 500, past the end
    g.services.stageFileCount = 3;
    g.services.stageCount = 4;
    g.solver->initGame();
    g.solver->resetGame();
    // The loop count shows that the wrap was worked out although the record it leads to isn't
    // there.
    EXPECT_EQ(g.services.stageLoop, 1);
    EXPECT_FALSE(g.solver->hasLayout());
    g.solver->changeState(S::kReady);
    g.frames(400);
    EXPECT_EQ(g.scene->count("showStart"), 0);
    // Calling startGame directly must not get round the missing layout either: the state stays
    // kReady, so no win can be booked on an empty board.
    g.solver->startGame();
    EXPECT_EQ(g.solver->state, S::kReady);
    g.frames(10);
    EXPECT_EQ(g.services.saves, 0);
    EXPECT_EQ(g.services.get(MhFakeServices::key("cleared", 0, 0, 3)), 0);

    // A mode without a file reads nothing either.
    MhGame g2(3, 0);
    EXPECT_FALSE(g2.solver->loadStageDataFromAll(1));
    g2.solver->resetGame();
    EXPECT_FALSE(g2.solver->hasLayout());

    // A reused engine whose next record lies past the file deals its previous layout again.
    MhGame g3(0, 0);
    g3.services.stageFileCount = 3;
    g3.solver->resetGame();
    ASSERT_TRUE(g3.solver->hasLayout());
    // The stage index is a static of the scene and is read on reset, so setting it here moves the
    // existing engine to another stage.
    PlayScene_mh::m_stageIdx = 3;
    g3.solver->resetGame();
    EXPECT_TRUE(g3.solver->hasLayout());
    EXPECT_EQ(g3.solver->remaining, 4);
    // The whole layout is queued for creation again: four entries for four tiles, none left over
    // from the first reset.
    EXPECT_EQ(g3.solver->createQueue.size(), 4u);
}

// A record without tiles leaves the engine without a layout, fresh, reused after a cleared
// board or reset while the previous board was still being created: no game on an empty board,
// no tile of the earlier deal, nothing booked or saved.
TEST_F(MhEngine, RecordWithoutTilesLeavesFreshAndReusedEnginesWithoutALayout) {
    assets.writeFile("mh_stage_all.dat", {flat(4), {}, flat(4), flat(20)});
    enum Before { kFresh, kAfterClear, kMidDeal };
    // The starting records differ on purpose: the fresh engine begins on the empty one, the second
    // clears a board of four, and the third is stopped halfway through twenty tiles. All then
    // reset to the empty record 1.
    for (Before before : {kFresh, kAfterClear, kMidDeal}) {
        MhGame g(0, before == kFresh ? 1 : (before == kAfterClear ? 0 : 3));
        g.services.stageFileCount = 4;
        g.services.stageCount = 4;
        if (before == kAfterClear) {
            g.startToPlay();
            while (g.solver->remaining > 0) {
                ASSERT_TRUE(g.tapAPair());
                // Sixty frames let the flights of one pair end before the next is looked for.
                g.frames(60);
            }
            ASSERT_TRUE(g.until([&] { return g.solver->state == S::kFinal; }));
            ASSERT_EQ(g.services.get(MhFakeServices::key("cleared", 0, 0, 0)), 1);
        } else if (before == kMidDeal) {
            g.solver->initGame();
            g.solver->resetGame();
            g.solver->changeState(S::kReady);
            g.frame();  // nine of the twenty tiles made
            ASSERT_FALSE(g.solver->createQueue.empty());
        }
        PlayScene_mh::m_stageIdx = 1;
        // A cleared game has already saved, so the number is noted here and must not grow;
        // comparing with zero would fail for the second case.
        const int saves = g.services.saves;
        g.solver->initGame();
        g.solver->resetGame();
        EXPECT_FALSE(g.solver->hasLayout()) << before;
        g.solver->changeState(S::kReady);
        // The frames before and after startGame give both the ready state and a forced start a
        // chance to create leftover tiles or end a game that never was.
        g.frames(400);
        g.solver->startGame();
        g.frames(200);
        EXPECT_TRUE(g.solver->tileList.empty()) << before;
        EXPECT_EQ(g.services.saves, saves) << before;
        EXPECT_EQ(g.services.get(MhFakeServices::key("cleared", 0, 0, 1)), 0) << before;
    }
}

// Tiles really placed are what counts: a repeated code places one tile, an odd layout loses its
// first cell, and the game stays winnable.
TEST_F(MhEngine, RepeatedCodesDealOnlyPlacedTilesAndCanBeWon) {
    const int a = MhAssets::code(0, 0, 0), b = MhAssets::code(0, 0, 4), c = MhAssets::code(0, 0, 8);
    // The first record has four codes but only three different cells, the second has three cells
    // outright. Both come to an odd three, the first cell is dropped and two tiles remain, so
    // counting codes instead of tiles would leave a game that can't be won.
    assets.writeFile("mh_stage_all.dat", {{a, a, b, c}, {a, b, c}});
    for (int idx : {0, 1}) {
        MhGame g(0, idx);
        g.startToPlay();
        ASSERT_EQ(g.solver->state, S::kPlay) << idx;
        EXPECT_EQ(g.solver->remaining, 2) << idx;
        EXPECT_EQ(g.solver->tileList.size(), 2u);
        EXPECT_EQ(g.solver->getBlock(0, 0, 0), nullptr);  // the first code's cell is left out
        ASSERT_TRUE(g.tapAPair());
        ASSERT_TRUE(g.until([&] { return g.solver->state == S::kFinal; }, 200));
        EXPECT_TRUE(g.solver->isWin);
    }
}

TEST_F(MhEngine, VersusUndoSendsRestoreRecords) {
    assets.writeFile("mh_stage_m_all.dat", {flat(16)});
    MhGame g(1, 0);
    g.startToPlay();
    ASSERT_TRUE(g.tapAPair());
    g.frames(30);
    // One turn message for each removed tile; the undo below adds two more, told apart by their
    // fifth argument.
    EXPECT_EQ(g.scene->count("sendMsg_TurnEnd"), 2);
    ASSERT_TRUE(g.solver->unDo());
    ASSERT_TRUE(g.until([&] { return g.solver->state == S::kPlay; }, 120));
    EXPECT_EQ(g.scene->count("addMultiMyBlockSprite"), 2);
    int restores = 0;
    // A value of 1 in args[4] marks a restored tile. The two messages of the removal carry another
    // value there and are not counted.
    for (auto& call : g.scene->calls)
        if (call.what == "sendMsg_TurnEnd" && call.args[4] == 1) ++restores;
    EXPECT_EQ(restores, 2);
    EXPECT_EQ(g.solver->myRemaining, 16);
    // The last record carries the remaining count after landing and a slot holding a tile.
    MhCall last;
    for (auto& call : g.scene->calls)
        if (call.what == "sendMsg_TurnEnd") last = call;
    EXPECT_EQ(last.args[0], 16);
    // The message puts the column before the row, args[2] and args[3], while getBlock takes the
    // row first; hence the swapped order.
    EXPECT_NE(g.solver->getBlock(last.args[1], last.args[3], last.args[2]), nullptr);
}

TEST_F(MhEngine, StageWrapAroundTable) {
    std::vector<std::vector<int>> records(1200, std::vector<int>{0, 2});
    assets.writeFile("mh_stage_all.dat", records);
    MhGame g(0, 0);
    g.services.stageFileCount = 1200;
    struct Case {
        int stage, loop, id;
    };
    // Stages count from 1 and ids from 0. Past the end, play loops over the 500 records 500 to
    // 999: stage 1700 is 499 after 1201 and gives 999, while 1701 is 500 after it, starts the
    // second loop and gives 500 again. The last case shows that the loop count goes back to 0.
    for (Case c : {Case{1200, 0, 1199}, Case{1201, 1, 500}, Case{1700, 1, 999}, Case{1701, 2, 500}, Case{1, 0, 0}}) {
        // Reset before each load, so an id left from the previous case can't pass for a fresh one.
        g.solver->stageData->stageId = -1;
        ASSERT_TRUE(g.solver->loadStageDataFromAll(c.stage));
        EXPECT_EQ(g.services.stageLoop, c.loop) << c.stage;
        EXPECT_EQ(g.solver->stageData->stageId, c.id) << c.stage;
    }
    // Versus and arcade never wrap.
    assets.writeFile("mh_stage_a_all.dat", records);
    PlayScene_mh::m_gamemode = 2;
    g.solver->stageData->stageId = -1;
    // A record past the end isn't reported as a failure here: the call returns true and leaves the
    // stage data alone, so callers can't tell from the result that nothing was read.
    ASSERT_TRUE(g.solver->loadStageDataFromAll(1201));
    EXPECT_EQ(g.solver->stageData->stageId, -1);  // past the end: untouched
    ASSERT_TRUE(g.solver->loadStageDataFromAll(700));
    EXPECT_EQ(g.solver->stageData->stageId, 699);
    EXPECT_EQ(g.services.stageLoop, 0);
}

TEST_F(MhEngine, TimeRulesOfALargeStage) {
    std::vector<int> codes;
    // Each floor takes 8 rows of 9 columns, 72 tiles, so the two floors make 144.
    for (int f = 0; f < 2; ++f)
        for (int r = 0; r < 16; r += 2)
            for (int c = 0; c < 18 && codes.size() < static_cast<size_t>(72 * (f + 1)); c += 2)
                if (c <= 16) codes.push_back(MhAssets::code(f, r, c));
    ASSERT_EQ(codes.size(), 144u);
    assets.writeFile("mh_stage_all.dat", {codes});
    MhGame g(0, 0);
    g.services.stageFileCount = 1;
    g.solver->resetGame();
    // 144 tiles at three seconds each give 432 s, with star times at a quarter, 108 s, and a half,
    // 216 s.
    EXPECT_FLOAT_EQ(g.solver->timeLimit, 432.0f);
    EXPECT_FLOAT_EQ(g.solver->starTimes[0], 0.0f);
    EXPECT_FLOAT_EQ(g.solver->starTimes[1], 108.0f);
    EXPECT_FLOAT_EQ(g.solver->starTimes[2], 216.0f);
    // Creation: nine tiles a frame, 16 frames.
    g.solver->changeState(S::kReady);
    g.scene->autoStart = false;
    // Fifteen frames of nine make 135 tiles; the sixteenth brings the last nine and, with the
    // board complete, the layer {0, 0}.
    g.frames(15);
    EXPECT_EQ(g.solver->tileList.size(), 135u);
    g.frame();
    EXPECT_EQ(g.solver->tileList.size(), 144u);
    EXPECT_TRUE(g.scene->has("showEffectLayer", {0, 0}));
}

TEST_F(MhEngine, StateTableAndTutorials) {
    MhGame g(0, 0);
    EXPECT_EQ(g.solver->state, S::kInitial);
    // A change to the state already held is refused and must have no side effect, so the scene
    // gets no call.
    EXPECT_FALSE(g.solver->changeState(S::kInitial));
    EXPECT_TRUE(g.scene->calls.empty());
    EXPECT_TRUE(g.solver->changeState(S::kIntro));
    EXPECT_EQ(g.scene->m_tutorialPage, 0);
    EXPECT_TRUE(g.scene->has("showEffectLayer", {2, 1}));
    g.solver->changeState(S::kPause);
    // Pausing takes down the layer that the intro put up.
    EXPECT_EQ(g.scene->count("hideEffectLayer"), 1);
    // The mode is still 0 in both loops, so the index alone decides. The second list covers the
    // gaps and the index just after the last tutorial.
    for (int i : {0, 1, 4, 7, 9}) {
        PlayScene_mh::m_stageIdx = i;
        EXPECT_TRUE(g.solver->isTutorialStage()) << i;
    }
    for (int i : {2, 3, 5, 6, 8, 10}) {
        PlayScene_mh::m_stageIdx = i;
        EXPECT_FALSE(g.solver->isTutorialStage()) << i;
    }
    PlayScene_mh::m_stageIdx = 0;
    PlayScene_mh::m_gamemode = 1;
    EXPECT_FALSE(g.solver->isTutorialStage());
    PlayScene_mh::m_gamemode = 2;
    EXPECT_FALSE(g.solver->isTutorialStage());
    EXPECT_TRUE(g.solver->isGameEndPorcess() == false);
    // stopGame goes straight to kFinal, and the end-of-game query turns true with that state.
    g.solver->stopGame();
    EXPECT_EQ(g.solver->state, S::kFinal);
    EXPECT_TRUE(g.solver->isGameEndPorcess());
}

}  // namespace

namespace {

// A plain TEST is enough, as the record is built by a static function without engine or files. The
// caller supplies the 16 bytes.
TEST(MhTurnRecord, BigEndianLayout) {
    unsigned char rec[16];
    PlayScene_mh::makeTurnEndRecord(0x0102, 0x0304, 7, 16, 9, 1, rec);
    // Bytes 8 and 9 hold the first argument, high byte first. The last argument, 1, comes next at
    // byte 10, ahead of the second argument in bytes 11 and 12; 7, 16 and 9 fill the rest in
    // order. The distinct bytes of 0x0102 and 0x0304 would expose a swapped order.
    const unsigned char want[16] = {'k', 'w', 'p', 'z', 0, 0, 0x03, 0xEC, 0x01, 0x02, 1, 0x03, 0x04, 7, 16, 9};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(rec[i], want[i]) << i;
}

}  // namespace
