// The Shisen-sho play screen as an object and a node tree: opened through the loading layer,
// its construction work, the screen table by mode, the HUD's redraw, the board view keeping the
// effect layer over the tiles, and what leaving and destruction record.
#include <cmath>

#include "core/VarList.h"
#include "foundation/TNZoomScrollView.h"
#include "scenes/menu/MenuScene.h"
#include "ss_scene_fixture.h"

namespace {

using sstest::SsPlayTest;

TEST_F(SsPlayTest, OpensThroughTheLoadingLayerAndLeavesTheManagerAsItFoundIt) {
    tutorialsDone();
    PlayScene* p = open(0, 2);
    ASSERT_NE(p, nullptr);
    const TnPlayGameListener* listener = p;
    EXPECT_EQ(listed(listener), 1);
    EXPECT_TRUE(manager->m_bPlayActive);
    EXPECT_EQ(manager->getMainLayer(), p);
    EXPECT_EQ(manager->m_rewardListener, static_cast<RewardListener*>(p));
    EXPECT_EQ(world->audio().musicPath(), "mfx/snd2.wav");
    EXPECT_EQ(javaCalls("showAd"), 1u);
    ASSERT_EQ(javaCalls("sendTrackerScreenInfo"), 1u);
    EXPECT_EQ(manager->m_oppInfo->m_name, "Computer");
    EXPECT_EQ(manager->m_oppInfo->m_country, "com");
    EXPECT_FALSE(manager->m_bResearchMatch);

    MenuScene* menu = switchTo<MenuScene>(p, LOADING_MENU);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(listed(listener), 0);
    EXPECT_FALSE(manager->m_bPlayActive);
    EXPECT_NE(manager->m_rewardListener, static_cast<RewardListener*>(p));
    EXPECT_FALSE(manager->m_bGamePaused);
}

TEST_F(SsPlayTest, ConstructionUnlocksTheItemsReachedAndEnablesTheirButtons) {
    for (int i = 1; i <= 4; ++i) manager->m_saveData->setAppDataInt(2, i, 0);
    tutorialsDone();
    ASSERT_NE(open(0, 3), nullptr);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(manager->m_saveData->getAppDataInt(2, i + 1), 1) << i;
        EXPECT_TRUE(play->m_itemBtn[i]->isEnabled()) << i;
    }
}

// Out-of-range tile sets use the first atlas, in the screen and in its engine (also saved
// values no float holds exactly); the screen's atlas goes with the screen.
TEST_F(SsPlayTest, TheEquippedTileSetIsLoadedAndAnIndexOutsideTheEightUsesTheFirst) {
    tutorialsDone();
    engine::SpriteFrameCache* cache = engine::SpriteFrameCache::getInstance();
    struct Case {
        int stored;
        const char* sheet;
        int engineSet;
    };
    for (const Case& c : {Case{3, "card/card4/card.plist", 3}, Case{9, "card/card1/card.plist", 0},
                          Case{-2, "card/card1/card.plist", 0}, Case{16777217, "card/card1/card.plist", 0},
                          Case{INT32_MAX, "card/card1/card.plist", 0}}) {
        manager->m_saveData->setAppDataInt(0, 2, c.stored);
        ASSERT_NE(open(0, 1), nullptr);
        EXPECT_TRUE(cache->isSheetLoaded(c.sheet)) << c.stored;
        EXPECT_EQ(PlayScene::tileSheet(c.stored), c.sheet);
        ASSERT_NE(engine(), nullptr);
        EXPECT_EQ(engine()->tileSet, c.engineSet) << c.stored;
        switchTo<MenuScene>(play, LOADING_MENU);
        world->step(2);
        EXPECT_FALSE(cache->isSheetLoaded(c.sheet)) << c.stored;
    }
}

TEST_F(SsPlayTest, EveryOverlayIsBuiltOnceAndHidden) {
    tutorialsDone();
    ASSERT_NE(open(0, 1), nullptr);
    struct Row {
        const char* name;
        engine::Node* PlayScene::*member;
    };
    const Row rows[] = {
        {"itemUseLayer", &PlayScene::m_itemUseLayer},   {"itemUseLayer2", &PlayScene::m_itemUseLayer2},
        {"messageLayer", &PlayScene::m_messageLayer},   {"noMoveLayer", &PlayScene::m_noMoveLayer},
        {"noTimeLayer", &PlayScene::m_noTimeLayer},     {"videoContinueLayer", &PlayScene::m_videoContinueLayer},
        {"resultLayer", &PlayScene::m_resultLayer},     {"giftLayer", &PlayScene::m_giftLayer},
        {"tutorialLayer", &PlayScene::m_tutorialLayer}, {"oppWaitLayer", &PlayScene::m_oppWaitLayer},
        {"helpLayer", &PlayScene::m_helpLayer},         {"multiNoGoldLayer", &PlayScene::m_multiNoGoldLayer},
    };
    ASSERT_TRUE(untilPlaying());
    for (const Row& r : rows) {
        engine::Node* n = named(r.name);
        ASSERT_NE(n, nullptr) << r.name;
        EXPECT_EQ(n, play->*r.member) << r.name;
        EXPECT_FALSE(n->isVisible()) << r.name;
        EXPECT_EQ(n->getParent(), play) << r.name;
    }
    // Full-screen dimmers: black at 196 over the design space.
    engine::Node* dim = world->find(play->m_messageLayer, "dimmer");
    ASSERT_NE(dim, nullptr);
    EXPECT_EQ(dim->getOpacity(), 196);
    EXPECT_EQ(dim->getPosition(), engine::Vec2(360, 640));
    EXPECT_EQ(world->frameName(world->find(play->m_messageLayer, "messagePanel")), "nopolygon/popup_03.webp");
    // The item overlay lies under the board, the others above it.
    const auto& kids = play->getChildren();
    auto at = [&](engine::Node* n) { return std::find(kids.begin(), kids.end(), n) - kids.begin(); };
    EXPECT_LT(at(play->m_itemUseLayer), at(play->m_boardArea));
    EXPECT_GT(at(play->m_startLayer), at(play->m_boardArea));
    EXPECT_EQ(play->m_startAni->getParent(), play->m_startAniLayer);
}

// Each mode fills and shows exactly one HUD block; versus has no pause button.
TEST_F(SsPlayTest, TheHudBlockOfTheModeIsTheOneShown) {
    tutorialsDone();
    struct Case {
        int mode;
        bool stage, arcade, versus, pause;
    };
    for (const Case& c :
         {Case{0, true, false, false, true}, Case{2, false, true, false, true}, Case{1, false, false, true, false}}) {
        ASSERT_NE(open(c.mode, 1), nullptr) << c.mode;
        EXPECT_EQ(play->m_stageHud->isVisible(), c.stage) << c.mode;
        EXPECT_EQ(play->m_arcadeHud->isVisible(), c.arcade) << c.mode;
        EXPECT_EQ(play->m_versusHud->isVisible(), c.versus) << c.mode;
        EXPECT_EQ(play->m_pauseButton->isVisible(), c.pause) << c.mode;
        EXPECT_EQ(play->m_pauseButton->getPosition(), engine::Vec2(638, 1088));
        EXPECT_EQ(world->frameName(play->m_topBar), "game/ingame_top.webp");
        world->run(engine::Scene::create());
        world->step(2);
    }
    // Every frame, image, font and skeleton the screen names resolves.
    EXPECT_TRUE(world->diagnostics().empty()) << world->diagnosticsText();
}

TEST_F(SsPlayTest, StageHudShowsTheStageNumberAndTheRemovablePairs) {
    tutorialsDone();
    ASSERT_NE(open(0, 0), nullptr);
    ASSERT_TRUE(untilPlaying());
    EXPECT_EQ(world->labelText(play->m_stageLabel), "1");
    EXPECT_EQ(world->labelText(play->m_pairsLabel), std::to_string(engine()->pairCount));
    EXPECT_EQ(play->m_stageLabel->getPosition(), engine::Vec2(380, 1112));
    EXPECT_EQ(world->frameName(world->find(play->m_stageHud, "tileIcon")), "game/top_bt_tile.webp");
    const float itemX[4] = {132, 286, 440, 594};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(play->m_itemBtn[i]->getPosition(), engine::Vec2(itemX[i], 58)) << i;
    engine()->pairCount = 0;
    play->refreshUi();
    EXPECT_EQ(world->labelText(play->m_pairsLabel), "0");
}

TEST_F(SsPlayTest, ArcadeHudShowsTheWholeScore) {
    ASSERT_NE(open(2, 0), nullptr);
    ASSERT_TRUE(untilPlaying());
    engine()->score = 12345678901LL;
    play->refreshUi();
    EXPECT_EQ(world->labelText(play->m_scoreLabel), "12345678901");
}

// Unlocked items show their stock or, with none, the buy mark and the one-item price; a locked
// item keeps its built look.
TEST_F(SsPlayTest, ItemButtonsShowStockOrPriceAndLockedOnesStayAsBuilt) {
    tutorialsDone();
    ASSERT_NE(open(0, 1), nullptr);
    SaveData* sd = manager->m_saveData;
    sd->setAppDataInt(0, 3, 2);
    sd->setAppDataInt(0, 4, 0);
    sd->setAppDataInt(2, 3, 0);  // row missile locked
    sd->setAppDataInt(0, 5, 0);
    play->refreshUi();
    EXPECT_TRUE(play->m_itemCountLabels[0]->isVisible());
    EXPECT_EQ(world->labelText(play->m_itemCountLabels[0]), "2");
    EXPECT_FALSE(play->m_itemBuyIcons[0]->isVisible());
    EXPECT_FALSE(play->m_itemCountLabels[1]->isVisible());
    EXPECT_TRUE(play->m_itemBuyIcons[1]->isVisible());
    EXPECT_EQ(world->labelText(play->m_itemPriceLabels[1]),
              std::to_string(VarList::getInstance()->getBuy_OneItemPrice(1)));
    EXPECT_FALSE(play->m_itemBuyIcons[2]->isVisible());
    EXPECT_FALSE(play->m_itemPriceLabels[2]->isVisible());
}

// Versus progress: both flags move along the rail by the share of tiles gone; no total keeps
// them at their start; the opponent's board starts blinking red past 80 % and keeps blinking.
TEST_F(SsPlayTest, VersusFlagsShowProgressAndTheOpponentBoardBlinksPastEightyPercent) {
    ASSERT_NE(open(1, 1), nullptr);
    StageSolver* e = engine();
    e->multiTileTotal = 0;
    play->refreshUi();
    EXPECT_EQ(play->m_myFlag->getPosition(), engine::Vec2(33, 24));
    EXPECT_EQ(play->m_oppFlag->getPosition(), engine::Vec2(615, 24));
    EXPECT_FALSE(e->m_bOppBoardTinted);
    e->multiTileTotal = 100;
    e->myRemaining = 50;
    e->oppRemaining = 19;
    play->refreshUi();
    EXPECT_FLOAT_EQ(play->m_myFlag->getPositionX(), 33 + 50 * 239 / 100.0f);
    EXPECT_FLOAT_EQ(play->m_oppFlag->getPositionX(), 615 - 81 * 239 / 100.0f);
    EXPECT_TRUE(e->m_bOppBoardTinted);
    EXPECT_GT(play->m_oppMiniBoard->getNumberOfRunningActions(), 0u);
    e->oppRemaining = 90;  // the blink stays for the rest of the game
    play->refreshUi();
    EXPECT_GT(play->m_oppMiniBoard->getNumberOfRunningActions(), 0u);
    e->myRemaining = -40;  // clamped at 100 %
    play->refreshUi();
    EXPECT_FLOAT_EQ(play->m_myFlag->getPositionX(), 33 + 239);
}

TEST_F(SsPlayTest, GoldLabelsFollowTheSharedGold) {
    tutorialsDone();
    ASSERT_NE(open(0, 1), nullptr);
    manager->m_saveData_mh->setAppData(0, 1, 42.9f);
    play->onPurchasedEnd("not even JSON");
    for (engine::Label* l : {play->m_noMoveGoldLabel, play->m_noTimeGoldLabel, play->m_resultGoldLabel}) {
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->getString(), "42");
    }
}

// Zooming the board moves and scales the effect layer with the tiles; other events leave it.
TEST_F(SsPlayTest, TheEffectLayerFollowsTheTilesWhenTheBoardViewMoves) {
    tutorialsDone();
    ASSERT_NE(open(0, 1), nullptr);
    ASSERT_TRUE(untilPlaying());
    auto overTiles = [&] {
        const engine::Vec2 tiles = play->m_tileLayer->convertToWorldSpace(engine::Vec2(0, 0));
        const engine::Vec2 fx =
            play->m_effectFollowLayer->getParent()->convertToWorldSpace(play->m_effectFollowLayer->getPosition());
        return std::abs(fx.x - tiles.x) < 0.01f && std::abs(fx.y - tiles.y) < 0.01f;
    };
    EXPECT_TRUE(overTiles());  // as play starts
    play->m_boardScroll->setZoom(1.5f);
    play->scrollEvent(play->m_boardScroll, 9);
    const float scale = 1.5f * engine()->boardScale;
    EXPECT_FLOAT_EQ(play->m_effectFollowLayer->getScale(), scale);
    EXPECT_TRUE(overTiles());
    play->m_effectFollowLayer->setScale(0.25f);
    play->scrollEvent(play->m_boardScroll, 12);
    EXPECT_FLOAT_EQ(play->m_effectFollowLayer->getScale(), 0.25f);
}

// Leaving with two ad points and the review handled shows one interstitial; an invitation
// received meanwhile holds it back.
TEST_F(SsPlayTest, LeavingSpendsTheAdPointsUnlessAnInvitationCame) {
    tutorialsDone();
    manager->m_saveData->setReviewClicked(true);
    for (bool invited : {false, true}) {
        manager->setFullAdPoint(2);
        manager->m_bInvited = invited;
        ASSERT_NE(open(0, 1), nullptr);
        javabridge::JavaSide::instance().clearCalls();
        switchTo<MenuScene>(play, LOADING_MENU);
        EXPECT_EQ(javaCalls("showFullAd"), invited ? 0u : 1u) << invited;
        EXPECT_EQ(manager->getFullAdPoint(), invited ? 2 : 0) << invited;
    }
}

// A running versus game that goes with the screen counts as lost; a stage game changes no count.
TEST_F(SsPlayTest, DestroyingTheScreenDuringAVersusGameCountsALoss) {
    tutorialsDone();
    struct Case {
        int mode;
        int losses;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}}) {
        manager->m_saveData->setLose(0);
        manager->m_myInfo->m_lose = 0;
        ASSERT_NE(open(c.mode, 1), nullptr);
        engine()->running = true;
        engine()->remaining = 10;  // a game under way, past its count-down
        play->m_bVersusPlayed = c.mode == 1;
        world->run(engine::Scene::create());
        world->step(2);
        EXPECT_EQ(manager->m_saveData->getLose(), c.losses) << c.mode;
        EXPECT_EQ(manager->m_myInfo->m_lose, c.losses) << c.mode;
        EXPECT_FALSE(manager->m_bGamePaused);
    }
}

TEST_F(SsPlayTest, LeaderboardsAndAchievementsSendNothing) {
    tutorialsDone();
    ASSERT_NE(open(0, 1), nullptr);
    commands.clear();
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

// A bare scene, as the board engine's own tests and the host make it, stays a plain layer,
// with or without a manager, and goes without touching the manager.
TEST(SsBareScene, WithoutAManagerTheSceneStaysBare) {
    testkit::World w;
    ASSERT_EQ(AppManager::peekAppManager(), nullptr);
    PlayScene* s = new PlayScene();
    EXPECT_TRUE(s->init());
    EXPECT_EQ(s->m_solver, nullptr);
    EXPECT_EQ(s->m_tileLayer, nullptr);
    EXPECT_EQ(s->m_pauseLayer, nullptr);
    EXPECT_TRUE(s->isTouchSwitchOn());
    s->release();
}

TEST_F(SsPlayTest, ABareSceneBesideAManagerStaysBareToo) {
    const int unlocked = manager->m_saveData->getAppDataInt(2, 1);
    PlayScene* s = new PlayScene();
    EXPECT_TRUE(s->init());
    EXPECT_EQ(s->m_solver, nullptr);
    EXPECT_EQ(s->m_hudLayer, nullptr);
    EXPECT_EQ(listed(static_cast<TnPlayGameListener*>(s)), 0);
    EXPECT_EQ(manager->m_saveData->getAppDataInt(2, 1), unlocked);
    s->release();
    EXPECT_EQ(manager->getMainLayer(), nullptr);
}

}  // namespace
