// One tile: its image on the board node, its looks and its flights.
#include <gtest/gtest.h>

#include "mh_engine_fixture.h"

namespace {

// The assets are a fixture member, so they are set up before the MhGame of a test body and outlive
// it.
class MhBlock : public ::testing::Test {
protected:
    MhAssets assets;
};

TEST_F(MhBlock, PlacedAtItsSlotWithDrawingOrder) {
    MhGame g(0, 0);
    BlockData_mh* a = g.solver->addBlock(5, 0, 0, 0);
    BlockData_mh* b = g.solver->addBlock(5, 2, 4, 6);
    ASSERT_NE(a->image, nullptr);
    EXPECT_EQ(a->image->getParent(), g.scene->m_tileLayer);
    EXPECT_FLOAT_EQ(a->image->getPositionX(), 49.0f);
    EXPECT_FLOAT_EQ(a->image->getPositionY(), 808.0f);
    // Columns run to the right and rows run down the screen: from the first tile to this one x
    // grows from 49 to 277 while y falls from 808 to 638.
    EXPECT_FLOAT_EQ(b->image->getPositionX(), 277.0f);
    EXPECT_FLOAT_EQ(b->image->getPositionY(), 638.0f);
    EXPECT_EQ(b->image->getLocalZOrder(), 302);
    // The static function gives the same order number as the image carries, without needing a
    // tile.
    EXPECT_EQ(BlockData_mh::slotZ(2, 4, 6), 302);
    ASSERT_NE(a->glow, nullptr);
    ASSERT_NE(a->shade, nullptr);
    EXPECT_FALSE(a->glow->isVisible());
    EXPECT_FALSE(a->shade->isVisible());
}

TEST_F(MhBlock, LooksShowTheOverlays) {
    MhGame g(0, 0);
    BlockData_mh* t = g.solver->addBlock(3, 0, 2, 2);
    struct Case {
        int look;
        bool glow, shade;
    };
    // All looks are applied to one tile in turn, so each must also undo the one before: look 2 has
    // to hide the glow that look 1 switched on.
    for (Case c : {Case{1, true, false}, Case{2, false, true}, Case{3, false, false}, Case{0, false, false}}) {
        t->setState(c.look);
        EXPECT_EQ(t->look, c.look);
        EXPECT_EQ(t->glow->isVisible(), c.glow) << c.look;
        EXPECT_EQ(t->shade->isVisible(), c.shade) << c.look;
    }
}

TEST_F(MhBlock, RemovalFlightTimingFadeAndScale) {
    MhGame g(0, 0);
    BlockData_mh* t = g.solver->addBlock(3, 0, 0, 0);  // at (49, 808)
    // From y 808 to y 408 is 400 units, and at 2000 units a second that takes the 0.2 s checked
    // below.
    t->initMove(BlockData_mh::kRemoval, 0, 0, 49.0f, 408.0f, 2000.0f, false, 0, 0, 0.1f);
    EXPECT_EQ(t->image->getParent(), g.scene->m_effectFollowLayer);
    EXPECT_FLOAT_EQ(t->firstDuration, 0.2f);
    // Eleven frames of 1/60 s: just before landing.
    for (int i = 0; i < 11; ++i) ASSERT_TRUE(t->moving(1.0f / 60.0f));
    // After 11/60 s the flight is about 0.917 done. Opacity runs from 255 towards 127, giving 255
    // - 128 * 0.917 = 138, and scale from 1 towards 0.75, giving 0.77.
    EXPECT_NEAR(t->image->getOpacity(), 138, 2);
    EXPECT_NEAR(t->image->getScale(), 0.77f, 0.01f);
    t->moving(1.0f / 60.0f - 0.0001f);  // 0.1999 s
    EXPECT_NEAR(t->image->getOpacity(), 127, 1);
    EXPECT_NEAR(t->image->getScale(), 0.75f, 0.002f);
    // This step carries the time past 0.2 s to about 0.21 s. The tile still ends exactly on its
    // target instead of overshooting, and false tells the caller that the flight is over.
    EXPECT_FALSE(t->moving(0.01f));
    EXPECT_FLOAT_EQ(t->image->getPositionY(), 408.0f);
    EXPECT_EQ(t->moveType, BlockData_mh::kIdle);
}

TEST_F(MhBlock, ShuffleWaitsAtTheOutPointBeforeGoingHome) {
    MhGame g(0, 0);
    BlockData_mh* t = g.solver->addBlock(3, 0, 0, 0);
    t->initShuffle(BlockData_mh::kShuffleOut, 360.0f, 464.0f, 49.0f, 808.0f, 0.2f, 0.15f, 0.0f, 0.25f);
    float time = 0.0f;
    const float dt = 0.01f;
    while (t->moveType == BlockData_mh::kShuffleOut) {
        t->moving(dt);
        time += dt;
    }
    // Time is counted in whole steps of 0.01 s, so a phase may run one step long; the tolerance
    // allows for that.
    EXPECT_NEAR(time, 0.2f, 0.011f);
    EXPECT_FLOAT_EQ(t->image->getPositionX(), 360.0f);
    // The waiting loop ends on the first step that moves the tile off x = 360. That step is not
    // added to waited, which is why home below starts at one dt instead of zero.
    float waited = 0.0f;
    while (t->image->getPositionX() == 360.0f && t->moving(dt)) waited += dt;
    EXPECT_NEAR(waited, 0.25f, 0.011f);
    float home = dt;
    while (t->moving(dt)) home += dt;
    EXPECT_NEAR(home, 0.15f, 0.021f);
    EXPECT_FLOAT_EQ(t->image->getPositionX(), 49.0f);
    EXPECT_FLOAT_EQ(t->image->getPositionY(), 808.0f);
    EXPECT_EQ(t->image->getParent(), g.scene->m_tileLayer);
}

TEST_F(MhBlock, UndoFlightStartsAtTheTargetAndLandsHome) {
    MhGame g(0, 0);
    BlockData_mh* t = g.solver->addBlock(3, 0, 0, 0);
    // The flight runs backwards: the image jumps to the given point first and then covers the 300
    // units home at 3000 a second, in 0.1 s.
    t->initUndo(BlockData_mh::kUndo, 49.0f, 1108.0f, 3000.0f);
    EXPECT_FLOAT_EQ(t->image->getPositionY(), 1108.0f);
    EXPECT_FLOAT_EQ(t->firstDuration, 0.1f);
    int frames = 0;
    while (t->moving(1.0f / 60.0f)) ++frames;
    // Six frames of 1/60 s make 0.1 s; the sixth lands and returns false, so the loop counts five.
    EXPECT_EQ(frames, 5);
    EXPECT_FLOAT_EQ(t->image->getPositionY(), 808.0f);
    EXPECT_EQ(t->image->getParent(), g.scene->m_tileLayer);
}

TEST_F(MhBlock, IdleTileOnlyCountsTime) {
    // The tile has neither board nor image, so the idle path of moving must not touch either.
    BlockData_mh t;
    EXPECT_FALSE(t.moving(0.5f));
    EXPECT_FLOAT_EQ(t.moveTime, 0.5f);
    EXPECT_EQ(t.moveType, 0);
    EXPECT_EQ(t.image, nullptr);
}

}  // namespace
