// The Shisen-sho item bar and the continue offers as a player meets them: items used from
// stock, bought for gold one at a time, armed and disarmed; short of gold the shop over the
// game; both offers continued by gold (in price order) and by video; a pack bought in play.
#include <json/json.h>

#include <ctime>
#include <string>

#include "core/AppFlags.h"
#include "core/AppManager.h"
#include "core/GoldPacks.h"
#include "core/VarList.h"
#include "foundation/PopLayer.h"
#include "javabridge/JavaSide.h"
#include "javabridge/Natives.h"
#include "scenes/shop/ShopScene.h"
#include "ss_scene_fixture.h"

namespace {

using javabridge::JavaSide;
using sstest::SsPlayTest;

class SsItems : public SsPlayTest {
protected:
    void SetUp() override {
        SsPlayTest::SetUp();
        tutorialsDone();
        g_bAppInitEnd = true;  // the Java side's callbacks are taken only after start-up
    }
    void TearDown() override {
        g_bAppInitEnd = false;
        SsPlayTest::TearDown();
    }

    PlayScene* playing(int mode = 0, int stage = 1) {
        PlayScene* p = open(mode, stage);
        if (p) {
            EXPECT_TRUE(untilPlaying());
        }
        return p;
    }

    int gold() const { return static_cast<int>(manager->m_saveData_mh->getAppData(0, 1)); }
    void setGold(int g) { manager->m_saveData_mh->setAppData(0, 1, static_cast<float>(g)); }
    int stock(int item) const { return manager->m_saveData->getAppDataInt(0, item + 3); }
    void setStock(int item, int n) { manager->m_saveData->setAppDataInt(0, item + 3, n); }
    static int price(int item) { return VarList::getInstance()->getBuy_OneItemPrice(item); }
    static int continuePrice(int n) { return VarList::getInstance()->getBuy_ContinuePrice(n); }

    bool tapItem(int item) { return world->tapNode(play->m_itemBtn[item]); }
    bool shopShown() const { return play->m_shop && play->m_shop->getParent() == play && play->m_bShopOpen; }

    // A button of an offer, by the names of the screen build.
    engine::Node* offerButton(engine::Node* layer, const char* name) const { return world->find(layer, std::string("**/") + name); }

    // The shown offer of state 21 (no moves) or 23 (time over) as the engine asks for it.
    void offer(int state) { engine()->changeState(state); }

    PopLayer* popup() const {
        for (_LayerData* d : play->m_upperLayers)
            if (auto* p = dynamic_cast<PopLayer*>(d->layer)) return p;
        return nullptr;
    }

    static std::string text(engine::Node* label) { return testkit::World::labelText(label); }

    void closeScene() {
        world->run(engine::Scene::create());
        world->step(2);
    }
};

// Shuffle: from stock, else bought and used at once (the stock stays); the board shuffles.
TEST_F(SsItems, TheShuffleComesFromStockOrIsBoughtAndUsedAtOnce) {
    struct Case {
        const char* name;
        int stock, gold;
        int stockAfter, goldAfter;
    };
    const int p = price(0);
    const Case cases[] = {
        {"from stock", 2, 0, 1, 0},
        {"bought with exactly the price", 0, p, 0, 0},
        {"a negative stock counts as empty", -3, p + 5, -3, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(playing(), nullptr);
        setStock(0, c.stock);
        setGold(c.gold);
        ASSERT_TRUE(tapItem(0));
        EXPECT_EQ(state(), StageSolver::kShuffle);
        EXPECT_EQ(stock(0), c.stockAfter);
        EXPECT_EQ(gold(), c.goldAfter);
        EXPECT_FALSE(shopShown());
        EXPECT_TRUE(untilPlaying());  // the shuffle ends back in play
        closeScene();
    }
}

// Bomb and missiles: armed from stock (its mark shows); an empty stock is bought as one item
// (nothing else spent); tapping an armed item disarms all, and what was bought stays.
TEST_F(SsItems, TheTileItemsAreArmedBoughtAndDisarmed) {
    for (int item = 1; item <= 3; ++item) {
        SCOPED_TRACE(item);
        ASSERT_NE(playing(), nullptr);
        setStock(item, 0);
        setGold(price(item) + 10);
        ASSERT_TRUE(tapItem(item));
        EXPECT_EQ(stock(item), 1);
        EXPECT_EQ(gold(), 10);
        EXPECT_TRUE(visible(play->m_itemUseLayer2));
        for (int m = 1; m <= 3; ++m) EXPECT_EQ(visible(play->m_itemIndicator[m - 1]), m == item) << m;
        const bool armed[3] = {engine()->isRemoveOne(), engine()->isremoveHLine(), engine()->isremoveVLine()};
        for (int m = 1; m <= 3; ++m) EXPECT_EQ(armed[m - 1], m == item) << m;
        ASSERT_TRUE(tapItem(item));  // disarm
        EXPECT_FALSE(engine()->isRemoveOne() || engine()->isremoveHLine() || engine()->isremoveVLine());
        EXPECT_FALSE(visible(play->m_itemUseLayer2));
        EXPECT_EQ(stock(item), 1);
        EXPECT_EQ(gold(), 10);
        // From stock now: armed without paying.
        ASSERT_TRUE(tapItem(item));
        EXPECT_EQ(gold(), 10);
        EXPECT_EQ(stock(item), 1);
        closeScene();
    }
}

TEST_F(SsItems, TappingAnArmedMissileDisarmsEveryItem) {
    ASSERT_NE(playing(), nullptr);
    for (int i = 1; i <= 3; ++i) setStock(i, 2);
    engine()->setRemoveOne(true);
    engine()->setremoveHLine(true);
    ASSERT_TRUE(tapItem(2));
    EXPECT_FALSE(engine()->isRemoveOne());
    EXPECT_FALSE(engine()->isremoveHLine());
    EXPECT_FALSE(engine()->isremoveVLine());
    EXPECT_EQ(stock(2), 2);
}

// One gold short of the price: nothing spent or armed; the shop opens on its gold tab only and
// the game clock stands still until the shop closes.
TEST_F(SsItems, ShortOfGoldTheShopOpensOverAStillGame) {
    for (int item = 0; item < 4; ++item) {
        SCOPED_TRACE(item);
        ASSERT_NE(playing(), nullptr);
        setStock(item, 0);
        setGold(price(item) - 1);
        ASSERT_TRUE(tapItem(item));
        EXPECT_EQ(gold(), price(item) - 1);
        EXPECT_EQ(stock(item), 0);
        EXPECT_FALSE(engine()->isRemoveOne() || engine()->isremoveHLine() || engine()->isremoveVLine());
        EXPECT_EQ(state(), StageSolver::kPlay);
        ASSERT_TRUE(shopShown());
        EXPECT_EQ(play->m_shop->m_ownerKind, 1);
        EXPECT_EQ(play->m_shop->m_tapIndex, 0);
        EXPECT_EQ(manager->m_purchasedListener, static_cast<PurchasedListener*>(play));
        const float elapsed = engine()->elapsed;
        world->advance(1.f);
        EXPECT_FLOAT_EQ(engine()->elapsed, elapsed);
        play->m_shop->OnClick_Quit_End();
        world->step(2);
        EXPECT_FALSE(play->m_bShopOpen);
        world->advance(0.5f);
        EXPECT_GT(engine()->elapsed, elapsed);
        closeScene();
    }
}

// Items are refused outside play (ready, shuffling) and for a touch outside the button.
TEST_F(SsItems, ItemsActOnlyWhileTheGameIsPlayed) {
    ASSERT_NE(open(0, 1), nullptr);
    ASSERT_TRUE(world->stepUntil([&] { return state() == StageSolver::kReady; }, 2.f));
    setStock(1, 1);
    setGold(0);
    tapItem(1);
    EXPECT_FALSE(engine()->isRemoveOne());
    ASSERT_TRUE(untilPlaying());
    setStock(0, 3);
    ASSERT_TRUE(tapItem(0));
    ASSERT_EQ(state(), StageSolver::kShuffle);
    tapItem(0);
    EXPECT_EQ(stock(0), 2);  // the second tap during the shuffle bought nothing
    EXPECT_FALSE(play->OnClick_RemoveOne(nullptr, nullptr, CLICK_EVENT_ENDED, 1, false));
}

// An item whose opening stage is the stage played unlocks on that stage and stays unlocked.
TEST_F(SsItems, AnItemUnlocksOnItsOpeningStage) {
    VarList::getInstance()->set_ItemOpenStage(3, 5);
    manager->m_saveData->setAppDataInt(2, 4, 0);
    ASSERT_NE(playing(0, 4), nullptr);
    EXPECT_FALSE(play->m_itemBtn[3]->isEnabled());
    closeScene();
    ASSERT_NE(playing(0, 5), nullptr);
    EXPECT_EQ(manager->m_saveData->getAppDataInt(2, 4), 1);
    EXPECT_TRUE(play->m_itemBtn[3]->isEnabled());
    closeScene();
    ASSERT_NE(playing(0, 2), nullptr);
    EXPECT_TRUE(play->m_itemBtn[3]->isEnabled());
    VarList::getInstance()->set_ItemOpenStage(3, 0);
}

// Gold continues in price order: the first costs the price for 0 continues, the eleventh the
// price for 9; no moves shuffles, time over gives 10 s back (never below 0).
TEST_F(SsItems, GoldContinuesGoInPriceOrder) {
    ASSERT_NE(playing(), nullptr);
    setGold(1000000);
    for (int n = 0; n < 11; ++n) {
        SCOPED_TRACE(n);
        offer(StageSolver::kNoMovesOffer);
        ASSERT_TRUE(visible(play->m_noMoveLayer));
        const int p = continuePrice(std::min(n, 9));
        EXPECT_EQ(text(play->m_noMovePriceLabel), std::to_string(p));
        EXPECT_EQ(text(play->m_noMoveGoldLabel), std::to_string(gold()));
        const int before = gold();
        ASSERT_TRUE(world->tapNode(offerButton(play->m_noMoveLayer, "continueBtn")));
        EXPECT_EQ(gold(), before - p);
        EXPECT_EQ(engine()->m_continueCount, n + 1);
        EXPECT_FALSE(visible(play->m_noMoveLayer));
        EXPECT_EQ(state(), StageSolver::kShuffle);
        ASSERT_TRUE(untilPlaying());
    }
    closeScene();

    ASSERT_NE(playing(2), nullptr);
    struct Case {
        float elapsed, after;
    };
    for (const Case& c : {Case{6.f, 0.f}, Case{25.f, 15.f}}) {
        engine()->elapsed = c.elapsed;
        offer(StageSolver::kArcadeTimeOver);
        ASSERT_TRUE(visible(play->m_noTimeLayer));
        ASSERT_TRUE(world->tapNode(offerButton(play->m_noTimeLayer, "continueBtn")));
        EXPECT_EQ(state(), StageSolver::kPlay);
        EXPECT_FLOAT_EQ(engine()->elapsed, c.after);
        EXPECT_FLOAT_EQ(engine()->lastMatchTime, c.after);
    }
}

// Gold of exactly the price continues and leaves none, on the file too; one gold less takes
// the short-of-gold way (the shop over the offer) and spends nothing.
TEST_F(SsItems, AGoldContinueNeedsExactlyThePrice) {
    struct Case {
        const char* what;
        int mode, offerState;
        engine::Node* PlayScene::*layer;
        int shortBy;
    };
    const Case cases[] = {
        {"no moves, the price", 0, StageSolver::kNoMovesOffer, &PlayScene::m_noMoveLayer, 0},
        {"no moves, one less", 0, StageSolver::kNoMovesOffer, &PlayScene::m_noMoveLayer, 1},
        {"time over, the price", 2, StageSolver::kArcadeTimeOver, &PlayScene::m_noTimeLayer, 0},
        {"time over, one less", 2, StageSolver::kArcadeTimeOver, &PlayScene::m_noTimeLayer, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(playing(c.mode), nullptr);
        engine()->m_continueCount = 2;
        const int p = continuePrice(2);
        setGold(p - c.shortBy);
        offer(c.offerState);
        engine::Node* layer = play->*c.layer;
        ASSERT_TRUE(visible(layer));
        ASSERT_TRUE(world->tapNode(offerButton(layer, "continueBtn")));
        if (c.shortBy == 0) {
            EXPECT_EQ(gold(), 0);
            EXPECT_EQ(engine()->m_continueCount, 3);
            EXPECT_FALSE(visible(layer));
            EXPECT_FALSE(shopShown());
            SaveData_mh onFile;  // as a relaunch reads it
            ASSERT_TRUE(onFile.setData(manager->loadSaveDataIndex(manager->m_userIndex)));
            EXPECT_EQ(onFile.getAppData(0, 1), 0.f);
        } else {
            EXPECT_EQ(gold(), p - 1);
            EXPECT_EQ(engine()->m_continueCount, 2);
            EXPECT_TRUE(layer->isVisible());
            ASSERT_TRUE(shopShown());
            play->m_shop->OnClick_Quit_End();
            world->step(2);
        }
        closeScene();
    }
}

// Short of gold at an offer: the shop opens over it (all tabs from the "+" too), the offer
// stays; giving up ends the game lost.
TEST_F(SsItems, ShortOfGoldAnOfferOpensTheShopAndGivingUpLoses) {
    ASSERT_NE(playing(), nullptr);
    setGold(continuePrice(0) - 1);
    offer(StageSolver::kNoMovesOffer);
    ASSERT_TRUE(world->tapNode(offerButton(play->m_noMoveLayer, "continueBtn")));
    EXPECT_TRUE(shopShown());
    EXPECT_EQ(gold(), continuePrice(0) - 1);
    EXPECT_TRUE(play->m_noMoveLayer->isVisible());
    play->m_shop->OnClick_Quit_End();
    world->step(2);
    ASSERT_TRUE(world->tapNode(offerButton(play->m_noMoveLayer, "shopBtn")));
    EXPECT_TRUE(shopShown());
    EXPECT_EQ(sounds("SND_MENU_STAGE_SHOP_OPEN"), 1);
    play->m_shop->OnClick_Quit_End();
    world->step(2);
    ASSERT_TRUE(world->tapNode(offerButton(play->m_noMoveLayer, "exitBtn")));
    EXPECT_TRUE(engine()->ended);
    EXPECT_FALSE(engine()->win);
    EXPECT_TRUE(world->stepUntil([&] { return state() == StageSolver::kLost; }, 3.f));
}

// Continue by video before the first continue, the gold video after it; the video comes on
// the Java side's thread and is applied on the engine's.
TEST_F(SsItems, TheVideoContinuesOnceThenOffersGold) {
    JavaSide::instance().applyOverrides("{\"rewardedVideo\": true}");
    ASSERT_NE(playing(), nullptr);
    javabridge::natives::videoSet(true);
    world->step(3);
    offer(StageSolver::kNoMovesOffer);
    ASSERT_TRUE(visible(play->m_videoContinueBtn));
    EXPECT_FALSE(visible(play->m_videoGoldContinueBtn));
    ASSERT_TRUE(play->m_videoContinueBtn->isEnabled());
    ASSERT_TRUE(world->tapNode(play->m_videoContinueBtn));
    EXPECT_EQ(JavaSide::instance().callsTo("showVideoAd").size(), 1u);
    EXPECT_FALSE(play->m_videoContinueBtn->isEnabled());  // waits while the video runs
    const int goldBefore = gold();
    ASSERT_TRUE(world->stepUntil([&] { return engine()->m_continueCount == 1; }, 4.f));
    EXPECT_FALSE(visible(play->m_noMoveLayer));
    EXPECT_TRUE(state() == StageSolver::kShuffle || state() == StageSolver::kPlay);
    EXPECT_EQ(gold(), goldBefore);
    ASSERT_TRUE(untilPlaying());
    world->step(3);

    offer(StageSolver::kNoMovesOffer);
    EXPECT_FALSE(visible(play->m_videoContinueBtn));
    ASSERT_TRUE(visible(play->m_videoGoldContinueBtn));
    // The Java side tells a little after the reward that the next video is ready.
    ASSERT_TRUE(world->stepUntil([&] { return play->m_videoGoldContinueBtn->isEnabled(); }, 3.f));
    ASSERT_TRUE(world->tapNode(play->m_videoGoldContinueBtn));
    ASSERT_TRUE(world->stepUntil([&] { return gold() != goldBefore; }, 4.f));
    EXPECT_EQ(gold(), goldBefore + (play->m_videoHotSnapshot ? 600 : 300));
    EXPECT_EQ(engine()->m_continueCount, 1);  // the gold video continues nothing
    EXPECT_EQ(state(), StageSolver::kNoMovesOffer);
    EXPECT_TRUE(visible(play->m_noMoveLayer));
}

// A gold video asked for in hot time pays double even when the reward comes after it ended.
TEST_F(SsItems, AGoldVideoPaysByTheHotTimeOfItsClick) {
    ASSERT_NE(playing(), nullptr);
    std::tm t{};
    t.tm_year = 2025 - 1900, t.tm_mon = 4, t.tm_mday = 10, t.tm_hour = 19;
    manager->m_clockMs = static_cast<long long>(timegm(&t)) * 1000;
    if (!manager->isHotTime()) GTEST_SKIP() << "the clock's zone puts 19:00 UTC outside hot time";
    setGold(100);
    offer(StageSolver::kNoMovesOffer);
    engine()->m_continueCount = 1;
    play->onChangeState(true);
    play->fillContinueVideo();
    EXPECT_TRUE(visible(play->m_videoGoldContinueHot));
    ASSERT_TRUE(world->tapNode(play->m_videoGoldContinueBtn));
    manager->m_clockMs += 4LL * 3600 * 1000;  // hot time over
    ASSERT_FALSE(manager->isHotTime());
    manager->onReward(1);
    EXPECT_EQ(gold(), 700);
}

// A continue reward that arrives after the offer was given up changes nothing but the HUD.
TEST_F(SsItems, ALateContinueRewardLeavesTheResult) {
    ASSERT_NE(playing(), nullptr);
    offer(StageSolver::kNoMovesOffer);
    play->onChangeState(true);
    ASSERT_TRUE(world->tapNode(play->m_videoContinueBtn));
    ASSERT_TRUE(world->tapNode(offerButton(play->m_noMoveLayer, "exitBtn")));
    ASSERT_EQ(state(), StageSolver::kBookkeeping);
    manager->onReward(1);  // during the bookkeeping
    EXPECT_EQ(state(), StageSolver::kBookkeeping);
    ASSERT_TRUE(world->stepUntil([&] { return state() == StageSolver::kLost; }, 3.f));
    manager->onReward(1);  // on the result
    world->step(2);
    EXPECT_NE(state(), StageSolver::kShuffle);
    EXPECT_NE(state(), StageSolver::kPlay);
    EXPECT_TRUE(engine()->ended);
    EXPECT_EQ(engine()->m_continueCount, 0);
    EXPECT_TRUE(world->isShown(play->m_stageFailLayer));
}

// The result's video pays gold and leaves the result.
TEST_F(SsItems, TheResultVideoPaysGold) {
    ASSERT_NE(playing(), nullptr);
    setGold(50);
    engine()->endGame(false, false);
    ASSERT_TRUE(world->stepUntil([&] { return world->isShown(play->m_stageFailLayer); }, 3.f));
    play->onChangeState(true);
    ASSERT_TRUE(world->tapNode(play->m_resultVideoBtn));
    manager->onReward(1);
    EXPECT_EQ(gold(), 50 + (play->m_videoHotSnapshot ? 600 : 300));
    EXPECT_TRUE(world->isShown(play->m_stageFailLayer));
    EXPECT_EQ(text(play->m_resultGoldLabel), std::to_string(gold()));
}

// A pack bought while the shop is open over the game is credited once by the polls; the
// three gold labels of the screen follow.
TEST_F(SsItems, APackBoughtInPlayIsCredited) {
    JavaSide::instance().applyOverrides("{\"store\": true}");
    ASSERT_NE(playing(), nullptr);
    setGold(500);
    offer(StageSolver::kNoMovesOffer);
    ASSERT_TRUE(world->tapNode(offerButton(play->m_noMoveLayer, "shopBtn")));
    ASSERT_TRUE(shopShown());
    ASSERT_TRUE(goldpacks::startPurchase(1));
    world->advance(2.5f);
    const int granted = goldpacks::goldCount(goldpacks::GoldCounts::ShisenSho, 1);
    EXPECT_EQ(gold(), 500 + granted);
    for (engine::Label* l : {play->m_noMoveGoldLabel, play->m_noTimeGoldLabel, play->m_resultGoldLabel})
        EXPECT_EQ(text(l), std::to_string(500 + granted));
    EXPECT_FALSE(play->isScheduled(ENGINE_TIMER(PlayScene::purchaseBuyTimer)));
}

// After a stage: the prompt at play counts 10 and 20, the flag alone at other counts from 10.
TEST_F(SsItems, TheReviewPromptComesAtTenAndTwentyPlays) {
    struct Case {
        int plays;
        bool popup, handled;
    };
    for (const Case& c : {Case{5, false, false}, Case{10, true, true}, Case{15, false, true}, Case{20, true, true}}) {
        SCOPED_TRACE(c.plays);
        ASSERT_NE(playing(), nullptr);
        manager->m_saveData->setReviewClicked(false);
        manager->setReviewOk(false);
        manager->setReviewPlayCnt(c.plays);
        play->checkReview();
        EXPECT_EQ(popup() != nullptr, c.popup);
        EXPECT_EQ(manager->m_saveData->getReviewClicked(), c.handled);
        closeScene();
    }
}

}  // namespace
