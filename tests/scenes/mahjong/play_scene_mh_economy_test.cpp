// The Mahjong economy in play: the four items used from their buttons, the item-buy popup
// short of and with enough gold, the no-moves continue offers in price order with the
// continue video and the gold video, a late continue reward, the in-play shop (the board
// paused, a new tile set on closing) and a gold pack bought in play.
#include <algorithm>
#include <string>
#include <vector>

#include "board/BlockData_mh.h"
#include "foundation/TiledSprite.h"
#include "mh_economy_fixture.h"
#include "scenes/shop/ShopScene_mh.h"

namespace {

// Helpers for games whose gold and stocks the tests set by hand. They work on the inherited play,
// world and solver(), and on the recorded commands and Java calls, which pile up until a test
// clears them.
class MhEconomy : public mhtest::MhEconomyTest {
public:
    // Stage 11: every item is unlocked there.
    PlayScene_mh* stagePlay() {
        // The second argument is a 0-based stage index, so 10 is stage 11. The Java calls made
        // while the scene opened are dropped, so a later count sees the game in play only; a null
        // goes on to the caller's ASSERT_NE.
        PlayScene_mh* p = playing(0, 10);
        if (p) javabridge::JavaSide::instance().clearCalls();
        return p;
    }
    // Counts the whole commands list, so a test that expects exactly one upload must clear the
    // list just before the step it measures.
    int uploads() const {
        return static_cast<int>(std::count_if(commands.begin(), commands.end(),
                                              [](const Json::Value& c) { return c["cmd"].asString() == "changejavadata"; }));
    }
    // Looks at the parent as well as the pointer: a shop object still held but detached from the
    // scene counts as closed.
    bool shopShown() const { return play->m_shop != nullptr && play->m_shop->getParent() == play; }
    // The engine's own no-moves stop: the offer shows.
    void noMoves() {
        // Forces the state, so no board without moves has to be built. One frame then runs before
        // the caller looks at the offer's nodes.
        solver()->changeState(StageSolver_mh::kNoMoves);
        world->step(1);
    }
    // The shop's close, 0.05 s after the back key.
    void closeShopByBackKey() {
        // 0.2 s is well past the 0.05 s delay, so the shop has gone when this returns.
        world->back();
        world->advance(0.2f);
    }
};

// Stock sub codes by item bar slot: shuffle, hint, undo, bomb.
const int kStock[4] = {3, 4, 5, 7};
// Same slot order as kStock, so one index gives a button and the stock behind it; slot 3 is
// itemBomb with sub code 7, not 6.
const char* const kButtons[4] = {"itemShuffle", "itemHint", "itemUndo", "itemBomb"};

// The steps share one game and need their order: the hint names a pair, taking that pair gives
// undo something to bring back, and the bomb is measured against the count the undo restored.
TEST_F(MhEconomy, EachItemIsUsedFromItsButtonAndTakesOneFromItsStock) {
    ASSERT_NE(stagePlay(), nullptr);
    // Two of each, so that one use leaves 1 and a double charge would show as 0.
    for (int sub : kStock) setStock(sub, 2);
    play->refreshUi();

    // Undo with nothing to undo uses nothing.
    ASSERT_TRUE(tap("itemUndo"));
    EXPECT_EQ(stock(5), 2);

    ASSERT_TRUE(tap("itemHint"));
    EXPECT_EQ(stock(4), 1);
    EXPECT_TRUE(solver()->hintOn);
    ASSERT_NE(solver()->hintTile1, nullptr);
    EXPECT_EQ(solver()->hintTile1->look, BlockData_mh::kHinted);
    EXPECT_EQ(solver()->hintTile2->look, BlockData_mh::kHinted);
    EXPECT_EQ(played("MH_SND_GAME_ITEM_HINT"), 1);
    EXPECT_EQ(text("itemHintCount"), "1");

    // The hinted pair taken by taps, then undone.
    const int before = solver()->remaining;
    // Both pointers are copied before the first tap, so the second tap does not depend on the hint
    // fields still naming the pair.
    BlockData_mh* a = solver()->hintTile1;
    BlockData_mh* b = solver()->hintTile2;
    ASSERT_TRUE(world->tapNode(a->image));
    ASSERT_TRUE(world->tapNode(b->image));
    // Waits for both signs of a finished match: the count down by the pair's two tiles, and the
    // engine back in kPlay. The 5.f is only a limit; the wait ends as soon as both hold.
    ASSERT_TRUE(world->stepUntil([this, before] { return solver()->remaining == before - 2 && solver()->state == StageSolver_mh::kPlay; }, 5.f));
    // The removal list empties separately from the count, so undo is tapped only once no tile is
    // still listed as being removed.
    ASSERT_TRUE(world->stepUntil([this] { return solver()->removingList.empty(); }, 5.f));
    ASSERT_TRUE(tap("itemUndo"));
    EXPECT_EQ(stock(5), 1);
    EXPECT_EQ(solver()->state, StageSolver_mh::kUndo);
    EXPECT_EQ(played("MH_SND_GAME_ITEM_UNDO"), 1);
    ASSERT_TRUE(untilState(StageSolver_mh::kPlay, 5.f));
    EXPECT_EQ(solver()->remaining, before);

    ASSERT_TRUE(tap("itemShuffle"));
    EXPECT_EQ(stock(3), 1);
    EXPECT_EQ(solver()->state, StageSolver_mh::kShuffle);
    EXPECT_FALSE(solver()->hintOn);
    EXPECT_FALSE(shown("freeShuffleLayer")) << "no free-shuffle notice for an item";
    ASSERT_TRUE(untilState(StageSolver_mh::kPlay, 5.f));

    // Read before the bomb is used, so the last check compares the disk with its own earlier value
    // while the stock in memory goes from 2 to 1.
    const float bombsOnDisk = onDisk()->getAppData(0, 7);
    ASSERT_TRUE(tap("itemBomb"));
    EXPECT_EQ(stock(7), 1);
    EXPECT_EQ(played("MH_SND_GAME_ITEM_BOMB"), 1);
    // Only a fall in the count is required; how many tiles one bomb takes is left open here.
    EXPECT_LT(solver()->remaining, before);
    // Item use is written by the next save, not at once.
    EXPECT_EQ(onDisk()->getAppData(0, 7), bombsOnDisk);
}

// Uses open instead of playing to catch the game in its count-down, where an item must neither be
// used up nor take effect.
TEST_F(MhEconomy, ItemButtonsWaitForPlay) {
    ASSERT_NE(open(0, 10), nullptr);
    ASSERT_TRUE(untilCountDown());
    setStock(4, 2);
    // The tap's result is ignored on purpose: whether the button takes the touch does not matter,
    // only that stock and hint stay as they were.
    tap("itemHint");
    EXPECT_EQ(stock(4), 2);
    EXPECT_FALSE(solver()->hintOn);
}

// Each round starts a new game, is refused with one gold too few, then buys with the exact price.
// For the hint, 1199 gold leads to the shop and 1200 buys three and leaves 0.
TEST_F(MhEconomy, EmptyStockOpensThePopupWhichSellsForGoldOrOpensTheShop) {
    struct Case {
        // slot indexes kStock and kButtons, while kind is the popup's own number; they part at the
        // bomb, which is slot 3 but kind 4. price is for the whole lot of count items, not for
        // each.
        int slot, kind, price, count;
        const char* tracked;
    };
    const Case cases[] = {{0, 0, 3000, 3, "item_shuffle_mh"},
                          {1, 1, 1200, 3, "item_hint_mh"},
                          {2, 2, 1800, 3, "item_undo_mh"},
                          {3, 4, 9000, 3, "iitem_bomb_mh"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_NE(stagePlay(), nullptr);
        setStock(kStock[c.slot], 0);
        // One below the price is the closest refusal, so a comparison that is off by one would
        // show up here.
        setGold(c.price - 1);
        ASSERT_TRUE(tap(kButtons[c.slot]));
        EXPECT_TRUE(shown("itemBuyLayer"));
        EXPECT_EQ(play->m_itemBuyKind, c.kind);
        // The picture's tile index is the kind and not the slot, so the bomb must show tile 4.
        EXPECT_EQ(dynamic_cast<TiledSprite*>(node("itemBuyPicture"))->getTileIndex(), c.kind);
        EXPECT_EQ(text("itemBuyPrice"), std::to_string(c.price));
        EXPECT_EQ(text("itemBuyCount"), std::to_string(c.count));
        EXPECT_EQ(text("itemBuyGoldLabel"), std::to_string(c.price - 1));

        // Short of gold: the shop opens over the popup and the board stands still.
        ASSERT_TRUE(tap("itemBuyPriceBtn"));
        EXPECT_TRUE(shopShown());
        EXPECT_TRUE(play->m_bShopShown);
        EXPECT_FALSE(solver()->isRunning);
        // A refused purchase must leave both sides alone: no gold taken and no item given.
        EXPECT_EQ(gold(), c.price - 1);
        EXPECT_EQ(stock(kStock[c.slot]), 0);
        closeShopByBackKey();
        EXPECT_FALSE(shopShown());
        EXPECT_FALSE(play->m_bShopShown);
        EXPECT_TRUE(solver()->isRunning);
        EXPECT_TRUE(shown("itemBuyLayer")) << "the popup is still there";

        // With enough gold: bought, tracked, saved and uploaded.
        setGold(c.price);
        // Both records are emptied here so that the tracker and upload checks see this purchase
        // alone, not the visit to the shop before it.
        javabridge::JavaSide::instance().clearCalls();
        commands.clear();
        ASSERT_TRUE(tap("itemBuyPriceBtn"));
        EXPECT_FALSE(shown("itemBuyLayer"));
        EXPECT_EQ(gold(), 0);
        EXPECT_EQ(stock(kStock[c.slot]), c.count);
        EXPECT_EQ(static_cast<int>(onDisk()->getAppData(0, kStock[c.slot])), c.count);
        EXPECT_EQ(goldOnDisk(), 0);
        // For the hint the expected text is PLAYSCENE|ITEM|BUY|item_hint_mh|3|. Comparing the
        // whole vector also proves that the purchase was tracked just once.
        EXPECT_EQ(callTexts("sendTrackerInfo"),
                  std::vector<std::string>{"PLAYSCENE|ITEM|BUY|" + std::string(c.tracked) + "|" + std::to_string(c.count) + "|"});
        EXPECT_EQ(uploads(), 1) << "uploaded";
    }
}

// One game taken through successive offers. The price follows continueCount: 0 asks 1000, 1 asks
// 2000, 2 asks 3000. The gold runs 5000, 4000, 4600 after the video, then 2600.
TEST_F(MhEconomy, ContinueOffersRunInPriceOrderWithVideoThenGoldVideo) {
    javabridge::JavaSide::instance().applyOverrides("{\"rewardedVideo\": true}");
    ASSERT_NE(stagePlay(), nullptr);
    // A shuffle in stock would turn the offer into continueByItem, so the stock is emptied to
    // reach the gold offer.
    setStock(3, 0);
    setGold(5000);
    noMoves();
    EXPECT_TRUE(shown("continueLayer"));
    EXPECT_FALSE(shown("continueByItem"));
    EXPECT_TRUE(shown("continueByGold"));
    EXPECT_EQ(text("continuePrice"), "1000");
    EXPECT_EQ(text("continueGoldLabel"), "5000");
    EXPECT_EQ(text("continueCount"), "0");
    EXPECT_TRUE(shown("continueVideoBtn"));
    EXPECT_FALSE(shown("continueGoldVideoBtn"));
    EXPECT_FALSE(enabled("continueVideoBtn")) << "until a video is reported ready";

    // 1. gold: 1000.
    ASSERT_TRUE(tap("continueByGold"));
    EXPECT_FALSE(shown("continueLayer"));
    EXPECT_EQ(gold(), 4000);
    EXPECT_EQ(goldOnDisk(), 4000);
    EXPECT_EQ(solver()->continueCount, 1);
    // A continue is carried out as a shuffle, so the game passes through kShuffle before it is in
    // play again.
    EXPECT_EQ(solver()->state, StageSolver_mh::kShuffle);
    ASSERT_TRUE(untilState(StageSolver_mh::kPlay, 5.f));

    // 2. the next offer costs 2000 and offers the gold video instead.
    noMoves();
    EXPECT_EQ(text("continuePrice"), "2000");
    EXPECT_FALSE(shown("continueVideoBtn"));
    EXPECT_TRUE(shown("continueGoldVideoBtn"));
    javabridge::natives::videoSet(true);
    world->step(2);
    EXPECT_TRUE(enabled("continueGoldVideoBtn"));
    // Hot time doubles the video's 300 gold, so 4000 becomes 4600. It is on for the tap and off
    // before the reward comes; a reward reckoned at payment time would give 4300 and the wait
    // below would run out.
    hotTime(true);
    ASSERT_TRUE(tap("continueGoldVideoBtn"));
    EXPECT_EQ(calls("showVideoAd"), 1u);
    EXPECT_FALSE(enabled("continueGoldVideoBtn")) << "until the next video is ready";
    hotTime(false);  // the tap's hour counts
    ASSERT_TRUE(world->stepUntil([this] { return gold() == 4600; }, 5.f));
    EXPECT_EQ(goldOnDisk(), 4600);
    EXPECT_EQ(text("continueGoldLabel"), "4600");
    EXPECT_TRUE(shown("continueLayer")) << "a gold video pays gold; the offer stays";
    EXPECT_EQ(solver()->continueCount, 1);
    ASSERT_TRUE(world->stepUntil([this] { return enabled("continueGoldVideoBtn"); }, 5.f));

    ASSERT_TRUE(tap("continueByGold"));
    // 4600 - 2000: the gold video left continueCount at 1, so the offer still has its second
    // price.
    EXPECT_EQ(gold(), 2600);
    EXPECT_EQ(solver()->continueCount, 2);
    ASSERT_TRUE(untilState(StageSolver_mh::kPlay, 5.f));

    // 3. a shuffle from the stock does not raise the price.
    setStock(3, 1);
    noMoves();
    EXPECT_TRUE(shown("continueByItem"));
    EXPECT_FALSE(shown("continueByGold"));
    EXPECT_FALSE(shown("continueGoldVideoBtn"));
    ASSERT_TRUE(tap("continueByItem"));
    EXPECT_EQ(stock(3), 0);
    // The count stays at 2, which is why the next offer asks 3000 and not 4000.
    EXPECT_EQ(solver()->continueCount, 2);
    ASSERT_TRUE(untilState(StageSolver_mh::kPlay, 5.f));
    noMoves();
    EXPECT_EQ(text("continuePrice"), "3000");

    // The price index stops at the tenth price.
    solver()->continueCount = 11;
    // Brings the offer up directly with a count beyond the price list; the price must stay at
    // 10000 instead of being read past the end.
    play->showEffectLayer(3, 2);
    EXPECT_EQ(text("continuePrice"), "10000");
}

TEST_F(MhEconomy, ContinueVideoContinuesTheFirstOfferAndALateRewardChangesNothing) {
    javabridge::JavaSide::instance().applyOverrides("{\"rewardedVideo\": true}");
    ASSERT_NE(stagePlay(), nullptr);
    setStock(3, 0);
    setGold(0);
    // Reported ready before the offer opens, so the button has to be enabled from the start and
    // not only by a change while the offer is up.
    javabridge::natives::videoSet(true);
    world->step(2);
    noMoves();
    ASSERT_TRUE(enabled("continueVideoBtn"));
    ASSERT_TRUE(tap("continueVideoBtn"));
    // Purpose 1 marks the continue video: its reward becomes a continue, which is why the gold is
    // still 0 afterwards.
    EXPECT_EQ(play->m_videoPurpose, 1);
    ASSERT_TRUE(world->stepUntil([this] { return solver()->continueCount == 1; }, 5.f));
    EXPECT_FALSE(shown("continueLayer"));
    EXPECT_EQ(gold(), 0);
    ASSERT_TRUE(untilState(StageSolver_mh::kPlay, 5.f));

    // A new game: the continue video asked for, the offer given up before the reward arrives.
    ASSERT_NE(stagePlay(), nullptr);
    setStock(3, 0);
    javabridge::natives::videoSet(true);
    world->step(2);
    noMoves();
    // The order matters: the video is started first and the offer declined while it runs, so the
    // reward meets a game that has already ended.
    ASSERT_TRUE(tap("continueVideoBtn"));
    ASSERT_TRUE(tap("continueGiveUp"));
    ASSERT_TRUE(untilState(StageSolver_mh::kFinal, 5.f));
    world->advance(2.f);  // the scripted video pays 120 frames after it started
    EXPECT_EQ(solver()->state, StageSolver_mh::kFinal);
    // The first game ended with a count of 1, so 0 shows that the new game began afresh and that
    // the late reward added no continue.
    EXPECT_EQ(solver()->continueCount, 0);
    EXPECT_FALSE(solver()->isWin);
    EXPECT_TRUE(shown("stageFailLayer")) << "the result stays";
}

// The Java side reports a finished video on a thread of its own; the gold is paid on the
// engine's thread with the next frame, and the result's video button waits for the next video.
TEST_F(MhEconomy, ResultGoldVideoFromTheJavaThreadPaysOnTheEngineThread) {
    ASSERT_NE(stagePlay(), nullptr);
    solver()->endGame(false, false);
    ASSERT_TRUE(untilState(StageSolver_mh::kFinal, 5.f));
    javabridge::natives::videoSet(true);
    world->step(2);
    ASSERT_TRUE(enabled("resultVideoBtn"));
    EXPECT_TRUE(shown("resultVideoAni"));
    setGold(0);
    ASSERT_TRUE(tap("resultVideoBtn"));
    EXPECT_FALSE(enabled("resultVideoBtn"));
    EXPECT_FALSE(shown("resultVideoAni"));
    // The reward call has returned before the next check, so gold still at 0 shows that the
    // payment waits for a frame.
    testkit::World::runOnOtherThread([] { javabridge::natives::videoReward(5); });
    EXPECT_EQ(gold(), 0) << "nothing changes off the engine's thread";
    world->step(2);
    // The plain amount, half of the 600 that the continue offer's video paid in hot time.
    EXPECT_EQ(gold(), 300);
    EXPECT_EQ(text("resultGoldLabel"), "300");
    EXPECT_EQ(goldOnDisk(), 300);
}

TEST_F(MhEconomy, NoGoldForAContinueOpensTheShopAndAVersusNoticeEndsTheGame) {
    ASSERT_NE(stagePlay(), nullptr);
    setStock(3, 0);
    // One below the first continue price of 1000.
    setGold(999);
    noMoves();
    ASSERT_TRUE(tap("continueByGold"));
    EXPECT_TRUE(shopShown());
    EXPECT_EQ(solver()->continueCount, 0);
    closeShopByBackKey();
    EXPECT_TRUE(shown("continueLayer"));

    ASSERT_NE(playing(1, 0), nullptr);
    setStock(3, 0);
    setGold(0);
    solver()->isRunning = true;
    noMoves();
    ASSERT_TRUE(tap("continueByGold"));
    // In versus the same shortage must not open the shop; a notice comes instead, and its OK ends
    // the game as lost.
    EXPECT_FALSE(shopShown());
    PopLayer* pop = popOn(play);
    ASSERT_NE(pop, nullptr);
    EXPECT_EQ(testkit::World::labelText(pop->getMessageLabel()), keyText("nogold"));
    TouchSprite* ok = nullptr;
    // The popup's buttons have no names to look up, so the OK button is found by its picture among
    // the visible touch sprites under the popup.
    for (engine::Node* n : world->findAll([](engine::Node* n) { return dynamic_cast<TouchSprite*>(n); }, pop))
        if (world->isShown(n) && testkit::World::frameName(static_cast<TouchSprite*>(n)->getNormalImage()) == "common/mh/btn_ok.webp")
            ok = static_cast<TouchSprite*>(n);
    ASSERT_NE(ok, nullptr);
    ASSERT_TRUE(tap(ok));
    EXPECT_TRUE(solver()->isEnded);
    EXPECT_FALSE(solver()->isWin);
}

TEST_F(MhEconomy, ShopInPlayPausesTheBoardAndANewTileSetRedrawsEveryTile) {
    ASSERT_NE(stagePlay(), nullptr);
    setStock(0 + 3, 0);
    setGold(0);
    // With no shuffle and no gold, the item button leads to the buy popup and its price button on
    // to the shop.
    ASSERT_TRUE(tap("itemShuffle"));
    ASSERT_TRUE(tap("itemBuyPriceBtn"));
    ASSERT_TRUE(shopShown());
    const float elapsed = solver()->elapsed;
    engine::Node* spinner = node("spinner");
    world->advance(1.f);
    EXPECT_EQ(solver()->elapsed, elapsed) << "the play time stands still";
    EXPECT_TRUE(spinner->isPaused()) << "the descendants stand still";
    // The pause must spare the scene itself: its own timers, among them the purchase timer that
    // the pack test checks, have to run while the shop is open.
    EXPECT_TRUE(play->isScheduled(ENGINE_TIMER(PlayScene_mh::tick))) << "the scene's own timers run";

    // The shop equips another set; closing it swaps the sheet and reloads every tile.
    mh()->setAppData(2, 6 + 4, 1);
    // Stores set 4 as the chosen one. Sheet folders count from 1, so after closing card5 must be
    // loaded and card1, the sheet used until then, released.
    mh()->setAppData(0, 2, 4);
    BlockData_mh* tile = solver()->tileList.front();
    // Kept only to be compared after the reload, which gives the tile a new image node.
    engine::Node* before = tile->image->getNormalImage();
    closeShopByBackKey();
    EXPECT_EQ(solver()->tileSet, 4);
    EXPECT_NE(tile->image->getNormalImage(), before);
    EXPECT_TRUE(engine::SpriteFrameCache::getInstance()->isSheetLoaded("mh/card/card5/card.plist"));
    EXPECT_FALSE(engine::SpriteFrameCache::getInstance()->isSheetLoaded("mh/card/card1/card.plist"));
    EXPECT_FALSE(spinner->isPaused());
    EXPECT_TRUE(solver()->isRunning);
    world->advance(0.5f);
    EXPECT_GT(solver()->elapsed, elapsed);
    EXPECT_EQ(static_cast<int>(onDisk()->getAppData(0, 2)), 4);
}

TEST_F(MhEconomy, PackBoughtInPlayIsCreditedWithTheLabelsUpdated) {
    javabridge::JavaSide::instance().applyOverrides("{\"store\": true}");
    ASSERT_NE(stagePlay(), nullptr);
    setStock(4, 0);
    setGold(100);
    ASSERT_TRUE(tap("itemHint"));
    ASSERT_TRUE(tap("itemBuyPriceBtn"));
    ASSERT_TRUE(shopShown());
    EXPECT_TRUE(play->isScheduled(ENGINE_TIMER(PlayScene_mh::purchaseBuyTimer)));
    // Pack 2 (11000 gold) from the shop's gold page.
    engine::Node* page = world->find(play->m_shop, "**/goldPage");
    ASSERT_NE(page, nullptr);
    // The shop's pack buttons are tagged with the pack number. 100 gold plus the 11000 of pack 2
    // gives the 11100 awaited below.
    ASSERT_TRUE(tap(page->getChildByTag(2)));
    ASSERT_TRUE(world->stepUntil([this] { return gold() == 11100; }, 3.f));
    world->step(2);
    EXPECT_EQ(goldOnDisk(), 11100);
    EXPECT_EQ(calls("confirmPayment"), 1u);
    // All three labels must follow the purchase, also those whose layers are not on show, since
    // they may be opened later without another purchase.
    for (const char* label : {"continueGoldLabel", "itemBuyGoldLabel", "resultGoldLabel"})
        EXPECT_EQ(text(label), "11100") << label;
    // Three more seconds give the purchase timer the chance to credit the same pack again.
    world->advance(3.f);
    EXPECT_EQ(gold(), 11100) << "credited once";
    closeShopByBackKey();
    EXPECT_TRUE(shown("itemBuyLayer"));
    EXPECT_EQ(text("itemBuyGoldLabel"), "11100");
}

}  // namespace
