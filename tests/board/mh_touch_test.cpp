// Real taps through the engine's touch dispatch on a running scene: tile images report to the
// board engine, which removes a matching pair.
#include <gtest/gtest.h>

#include "mh_engine_fixture.h"
#include "testkit/World.h"

namespace {

using S = StageSolver_mh;

TEST(MhTouch, TappingTwoMatchingFreeTilesRemovesThem) {
    testkit::World world;
    engine::FileService::getInstance()->addSearchPath("gfx/game/small");
    engine::SpriteFrameCache::getInstance()->addSheet("mh/card/card2/card.plist");
    engine::SpriteFrameCache::getInstance()->addSheet("mh/gameui.plist");
    MhGame g(0, 2);
    engine::Scene* root = engine::Scene::create();
    root->addChild(g.scene);
    world.run(root);

    g.solver->initGame();
    g.solver->resetGame();
    ASSERT_TRUE(g.solver->hasLayout());
    g.solver->changeState(S::kReady);
    ASSERT_TRUE(world.stepUntil(
        [&] {
            g.solver->onTimer(world.frameDt());
            return g.solver->state == S::kPlay;
        },
        10.0f));
    g.solver->checkBlockState();
    ASSERT_FALSE(g.solver->pairList.empty());
    const auto p = g.solver->pairList.front();
    BlockData_mh* a = g.solver->getBlock(p.floor1, p.row1, p.column1);
    BlockData_mh* b = g.solver->getBlock(p.floor2, p.row2, p.column2);
    ASSERT_TRUE(a && b && a->image && b->image);
    const int before = g.solver->remaining;

    ASSERT_TRUE(world.tapNode(a->image));
    EXPECT_EQ(g.solver->selectedTile, a);
    ASSERT_TRUE(world.tapNode(b->image));
    EXPECT_EQ(g.solver->remaining, before - 2);
    EXPECT_EQ(g.solver->removingList.size(), 2u);
    EXPECT_EQ(g.services.countEvent("sound:MH_SND_GAME_BLOCK_REMOVE"), 1);

    // With the screen's touch switch off (a modal popup over it), taps do nothing.
    g.solver->checkBlockState();
    if (!g.solver->pairList.empty()) {
        const auto q = g.solver->pairList.front();
        BlockData_mh* c = g.solver->getBlock(q.floor1, q.row1, q.column1);
        g.scene->m_touchListener->setEnabled(false);
        world.tapNode(c->image);
        EXPECT_EQ(g.solver->selectedTile, nullptr);
        g.scene->m_touchListener->setEnabled(true);
    }
}

}  // namespace
