// What the core and the board engine rely on in the Shisen-sho play scene: its place among
// the game-message listeners, the pause switch, the gold labels after a purchase and the
// computer opponent's end exchange.
#include "../scene_fixture.h"
#include "board/StageSolver.h"
#include "core/SaveData_mh.h"
#include "scenes/menu/MenuScene.h"

namespace {

using scenetest::SceneTest;

class SsScene : public SceneTest {
protected:
    PlayScene* runPlay(int s) {
        world->run(PlayScene::scene());
        PlayScene* play = world->runningLayer<PlayScene>();
        play->m_solver = new StageSolver(play);
        play->m_solver->state = s;
        play->m_solver->running = true;
        return play;
    }
    static TnPlayGameListener* asListener(PlayScene* p) { return p; }
};

TEST_F(SsScene, LoadingSwitchRegistersTheSceneAndItsLeavingTransitionRemovesIt) {
    PlayScene* play = switchTo<PlayScene>(runScreen(), LOADING_PLAY);
    ASSERT_NE(play, nullptr);
    const void* listener = asListener(play);
    EXPECT_EQ(listed(listener), 1);
    EXPECT_TRUE(manager->m_bPlayActive);
    EXPECT_EQ(manager->getMainLayer(), play);

    MenuScene* menu = switchTo<MenuScene>(play, LOADING_MENU);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(listed(listener), 0);
    EXPECT_FALSE(manager->m_bPlayActive);
    EXPECT_EQ(manager->getMainLayer(), menu);
}

TEST_F(SsScene, PauseKeepsTheStateAndTheDestructorClearsTheFlag) {
    PlayScene* play = runPlay(StageSolver::kPlay);
    StageSolver* engine = play->m_solver;
    play->setPaues(true);
    EXPECT_EQ(engine->state, StageSolver::kPause);
    EXPECT_EQ(engine->savedState, StageSolver::kPlay);
    EXPECT_FALSE(engine->running);
    EXPECT_TRUE(manager->m_bGamePaused);
    EXPECT_TRUE(play->isPaused());
    play->setPaues(true);
    EXPECT_EQ(engine->savedState, StageSolver::kPlay);

    play->setPaues(false);
    EXPECT_EQ(engine->state, StageSolver::kPlay);
    EXPECT_TRUE(engine->running);
    EXPECT_FALSE(manager->m_bGamePaused);
    EXPECT_FALSE(play->isPaused());
    EXPECT_EQ(javaCalls("hideAd"), 1u);
    EXPECT_EQ(javaCalls("showMidAd"), 1u);
    EXPECT_EQ(javaCalls("showAd"), 1u);
    EXPECT_EQ(javaCalls("hideMidAd"), 1u);

    play->setPaues(true);
    world->run(engine::Scene::create());  // the paused scene goes
    world->step(2);
    EXPECT_FALSE(manager->m_bGamePaused);
}

TEST_F(SsScene, PurchaseResultShowsTheSharedGold) {
    PlayScene* play = runPlay(StageSolver::kPlay);
    engine::Label* labels[3];
    for (engine::Label*& l : labels) {
        l = engine::Label::createWithSystemFont("", "Arial", 20);
        play->addChild(l);
    }
    play->m_noMoveGoldLabel = labels[0];
    play->m_noTimeGoldLabel = labels[1];
    play->m_resultGoldLabel = labels[2];
    manager->m_saveData_mh->setAppData(0, 1, 42.9f);
    play->onPurchasedEnd("not even JSON");
    for (engine::Label* l : labels) EXPECT_EQ(l->getString(), "42");
}

TEST_F(SsScene, EndWaitAgainstTheComputerEntersTheBookkeeping) {
    PlayScene::m_gamemode = 1;
    PlayScene::m_bMultiAiPlayer = true;
    PlayScene* play = runPlay(StageSolver::kVersusEndWait);
    play->m_solver->running = false;
    play->sendMsg_GameEnd_Wait(2);
    EXPECT_NE(play->m_solver->state, StageSolver::kVersusEndWait);
    EXPECT_TRUE(commands.empty());
}

TEST_F(SsScene, LeaderboardsAndAchievementsSendNothing) {
    PlayScene* play = runPlay(StageSolver::kPlay);
    play->sendLeaderBoardScore_SingleClear();
    play->sendLeaderBoardScore_SingleStar();
    play->sendLeaderBoardScore_MultiWin();
    play->sendLeaderBoardScore_ArcadeScore();
    play->sendMultiAchievement();
    play->sendSingleAchievement();
    play->sendSingleAchievement2();
    play->sendProgressAchievement();
    play->sendMultiWinProgressAchievement();
    EXPECT_TRUE(commands.empty());
}

}  // namespace
