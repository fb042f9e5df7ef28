// Both shops as a player sees them over a menu stand-in and a play-scene stand-in: opening
// and closing with the owner paused and resumed, gold packs bought through the scripted store
// by poll and by its result callback, item bundles and tile sets sold for gold, equipping.
#include "foundation/PopLayer.h"
#include "shop_fixture.h"

namespace shoptest {
namespace {

using javabridge::JavaSide;

struct OwnerCase {
    int kind;
    bool shisen;
    const char* name;
};
const OwnerCase kOwners[] = {
    {0, false, "Mahjong shop over the menu"},
    {1, false, "Mahjong shop over the play scene"},
    {0, true, "Shisen-sho shop over the menu"},
    {1, true, "Shisen-sho shop over the play scene"},
};

TEST_F(ShopTest, OpensOverEitherOwnerAndClosesWithTheOwnerResumed) {
    for (const OwnerCase& c : kOwners) {
        SCOPED_TRACE(c.name);
        StandInOwner* owner = runOwner(c.kind, c.shisen);
        owner->openShop();
        world->step(3);
        ShopBase* shop = owner->m_shop;
        ASSERT_TRUE(owner->shopShown());
        EXPECT_TRUE(shop->m_bEntered);
        EXPECT_EQ(shop->m_tapIndex, 0);
        EXPECT_TRUE(world->isShown(shop->m_goldLayer));
        EXPECT_FALSE(world->isShown(shop->m_itemLayer));
        EXPECT_FALSE(world->isShown(shop->m_tileLayer));
        // The owner's subtree stands still and its input is off under the modal shop.
        const int ticks = owner->m_ticker->ticks;
        world->step(10);
        EXPECT_EQ(owner->m_ticker->ticks, ticks);
        EXPECT_FALSE(owner->m_touchListener->isEnabled());

        // Back key through the owner: the shop goes 0.05 s later, once.
        world->back();
        EXPECT_TRUE(owner->shopShown());
        world->advance(0.1f);
        EXPECT_FALSE(owner->shopShown());
        EXPECT_EQ(owner->m_closes, 1);
        EXPECT_TRUE(owner->m_tickerResumedAtClose);
        EXPECT_TRUE(owner->m_touchListener->isEnabled());
        world->step(5);
        EXPECT_GT(owner->m_ticker->ticks, ticks);
        EXPECT_EQ(manager->m_purchasedListener, nullptr);

        // A second showing starts on the tab shown last; the close button and the back key
        // in quick succession remove it once.
        owner->openShop();
        world->step(2);
        ASSERT_TRUE(tap(shop->m_tabButtons[2][1]));
        EXPECT_EQ(shop->m_tapIndex, 2);
        ASSERT_TRUE(world->tapNode(world->find(shop, "**/close")));
        int frames = 0;
        for (int i = 0; i < 2; ++i) {
            world->step();
            ++frames;
            world->back();
        }
        while (owner->shopShown() && frames < 30) {
            world->step();
            ++frames;
        }
        EXPECT_LE(frames, 4);  // 0.05 s after the first request, not after the last
        EXPECT_EQ(owner->m_closes, 2);
        owner->openShop();
        world->step(2);
        EXPECT_EQ(shop->m_tapIndex, 2);
        EXPECT_TRUE(world->isShown(shop->m_tileLayer));
        shop->OnClick_Quit_End();
        EXPECT_EQ(owner->m_closes, 3);
    }
}

// Each pack, tapped in turn, credited once by whichever poll runs first (the shop's and the
// owner's both run), saved, uploaded, the labels rewritten; then nothing more is pending.
TEST_F(ShopTest, EveryGoldPackBoughtByPollIsCreditedOnce) {
    JavaSide::instance().applyOverrides("{\"store\": true}");
    for (const OwnerCase& c : kOwners) {
        SCOPED_TRACE(c.name);
        StandInOwner* owner = runOwner(c.kind, c.shisen);
        owner->openShop();
        world->step(2);
        ShopBase* shop = owner->m_shop;
        for (int k = 0; k < goldpacks::kCount; ++k) {
            SCOPED_TRACE(k);
            setGold(1000);
            const size_t uploads = commands("changejavadata").size();
            const size_t tracked = JavaSide::instance().callsTo("sendTrackerInfo").size();
            ASSERT_TRUE(tap(buttonOn(shop->m_goldLayer, k)));
            EXPECT_EQ(manager->m_purchasedListener, shop);
            world->advance(3.f);
            const int granted = goldpacks::goldCount(
                c.shisen ? goldpacks::GoldCounts::ShisenSho : goldpacks::GoldCounts::Mahjong, k);
            EXPECT_FLOAT_EQ(gold(), 1000 + granted);
            EXPECT_EQ(commands("changejavadata").size(), uploads + 1);
            EXPECT_EQ(JavaSide::instance().callsTo("sendTrackerInfo").size(), tracked + 1);
            EXPECT_EQ(text(shop->m_goldLabel), std::to_string(1000 + granted));
        }
        const auto purchases = JavaSide::instance().callsTo("purchase");
        ASSERT_GE(purchases.size(), 6u);
        const auto& last = purchases.back();
        EXPECT_EQ(*std::get<std::optional<std::string>>(last.args[0]), "");
        EXPECT_EQ(*std::get<std::optional<std::string>>(last.args[1]), "lorentavium2_golds_100000");
        EXPECT_EQ(std::get<int32_t>(last.args[2]), 100000);
        EXPECT_FALSE(owner->isScheduled(ENGINE_TIMER(StandInOwner::purchaseBuyTimer)));
        EXPECT_GT(owner->m_refreshes, 0);
        owner->m_shop->OnClick_Quit_End();
        JavaSide::instance().clearCalls();
    }
}

// The store reports through its result callback instead: the callback credits (with the
// Mahjong store's counts), the polls only confirm the flagged payment.
TEST_F(ShopTest, EveryGoldPackBoughtByCallbackIsCreditedOnce) {
    JavaSide::instance().applyOverrides("{\"storeCallback\": true}");
    for (const OwnerCase& c : kOwners) {
        SCOPED_TRACE(c.name);
        StandInOwner* owner = runOwner(c.kind, c.shisen);
        owner->openShop();
        world->step(2);
        ShopBase* shop = owner->m_shop;
        for (int k = 0; k < goldpacks::kCount; ++k) {
            SCOPED_TRACE(k);
            setGold(250);
            const size_t uploads = commands("changejavadata").size();
            ASSERT_TRUE(tap(buttonOn(shop->m_goldLayer, k)));
            // The result comes on the Java side's own thread; then the polls confirm.
            EXPECT_TRUE(world->stepUntil([this] { return gold() != 250; }, 3.f));
            world->advance(2.f);
            const int granted = goldpacks::goldCount(goldpacks::GoldCounts::Mahjong, k);
            EXPECT_FLOAT_EQ(gold(), 250 + granted);
            EXPECT_EQ(commands("changejavadata").size(), uploads + 1);
            EXPECT_EQ(text(shop->m_goldLabel), std::to_string(250 + granted));
            EXPECT_TRUE(JavaSide::instance().callsTo("sendTrackerInfo").empty());  // the poll credited nothing
        }
        EXPECT_EQ(JavaSide::instance().callsTo("confirmPayment").size(), 6u);
        owner->m_shop->OnClick_Quit_End();
        JavaSide::instance().clearCalls();
    }
}

TEST_F(ShopTest, PackPricesShowTheStoreTexts) {
    StandInOwner* owner = runOwner(0, false);
    VarList_mh::getInstance()->setShop_ItemPriceString(2, "$9.99");
    owner->openShop();
    world->step(2);
    for (int k = 0; k < goldpacks::kCount; ++k)
        EXPECT_EQ(text(owner->m_shop->m_packPriceLabels[k]), k == 2 ? "$9.99" : "BUY") << k;
}

// The gold-pack handler of each shop, called by its own name as the buttons call it: a click
// asks the store for that pack with an empty payload.
TEST_F(ShopTest, GoldPackHandlerOfEachShopStartsThePurchase) {
    using Handler = bool (ShopBase::*)(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID, int, bool);
    const struct {
        bool shisen;
        Handler handler;
    } shops[] = {{false, &ShopScene_mh::onClick_gold}, {true, &ShopScene::onClick_gold}};
    for (const auto& s : shops) {
        SCOPED_TRACE(s.shisen ? "Shisen-sho shop" : "Mahjong shop");
        StandInOwner* owner = runOwner(0, s.shisen);
        owner->openShop();
        world->step(2);
        ShopBase* shop = owner->m_shop;
        JavaSide::instance().clearCalls();
        (shop->*s.handler)(shop, nullptr, CLICK_EVENT_ENDED, 1, true);
        const auto purchases = JavaSide::instance().callsTo("purchase");
        ASSERT_EQ(purchases.size(), 1u);
        EXPECT_EQ(*std::get<std::optional<std::string>>(purchases[0].args[0]), "");
        EXPECT_EQ(*std::get<std::optional<std::string>>(purchases[0].args[1]), goldpacks::kPacks[1].productId);
        EXPECT_EQ(manager->m_purchasedListener, shop);
        shop->OnClick_Quit_End();
    }
}

// ---------------------------------------------------------------- Mahjong goods

TEST_F(ShopTest, MahjongItemsAreSoldForGold) {
    StandInOwner* owner = runOwner(1, false);
    owner->openShop();
    world->step(2);
    ShopBase* shop = owner->m_shop;
    ASSERT_TRUE(tap(shop->m_tabButtons[1][1]));
    ASSERT_TRUE(world->isShown(shop->m_itemLayer));

    // The bundle with default values, gold exactly its price.
    setGold(20000);
    int before[5];
    for (int s = 0; s < 5; ++s) before[s] = mh(0, 3 + s);
    JavaSide::instance().clearCalls();
    ASSERT_TRUE(tap(buttonOn(shop->m_itemLayer, 5)));
    EXPECT_FLOAT_EQ(gold(), 0);
    for (int s = 0; s < 5; ++s) EXPECT_EQ(mh(0, 3 + s), before[s] + 5) << s;
    const auto spent = JavaSide::instance().callsTo("sendAnalytics");
    ASSERT_EQ(spent.size(), 1u);
    EXPECT_EQ(*std::get<std::optional<std::string>>(spent[0].args[0]), "spend_virtual_currency");
    Json::Value params = parse(*std::get<std::optional<std::string>>(spent[0].args[1]))["params"];
    EXPECT_EQ(params[0]["value"].asString(), "iitem_all");
    EXPECT_EQ(params[1]["value"].asString(), "gold");
    EXPECT_EQ(params[2]["value"].asInt(), 20000);
    EXPECT_EQ(text(shop->m_goldLabel), "0");
    EXPECT_NE(text(shop->m_holdLabels[0]).find(": " + std::to_string(before[0] + 5)), std::string::npos);

    // One hint pack; then short of gold: nothing changes, the popup's OK shows the gold tab.
    setGold(1300);
    ASSERT_TRUE(tap(buttonOn(shop->m_itemLayer, 1)));
    EXPECT_FLOAT_EQ(gold(), 100);
    EXPECT_EQ(mh(0, 4), before[1] + 8);
    const long long saved = saves();
    ASSERT_TRUE(tap(buttonOn(shop->m_itemLayer, 4)));
    EXPECT_FLOAT_EQ(gold(), 100);
    EXPECT_EQ(mh(0, 7), before[4] + 5);
    EXPECT_EQ(saves(), saved);
    PopLayer* pop = dynamic_cast<PopLayer*>(world->find("**/[PopLayer]"));
    ASSERT_NE(pop, nullptr);
    EXPECT_FALSE(shop->m_touchListener->isEnabled());  // the popup is modal
    TouchSprite* ok = popupOk();
    ASSERT_NE(ok, nullptr);
    ASSERT_TRUE(tap(ok));
    world->advance(0.1f);
    EXPECT_EQ(shop->m_tapIndex, 0);
    EXPECT_EQ(world->find("**/[PopLayer]"), nullptr);
}

TEST_F(ShopTest, MahjongTileSetsAreBoughtAndEquipped) {
    StandInOwner* owner = runOwner(0, false);
    owner->openShop();
    world->step(2);
    ShopBase* shop = owner->m_shop;
    ASSERT_TRUE(tap(shop->m_tabButtons[2][1]));
    ASSERT_EQ(mh(2, 6), 1);  // set 0 comes with a fresh progress, equipped
    ASSERT_EQ(mh(0, 2), 0);

    // Tapping the set that is owned and equipped changes nothing and saves nothing.
    long long saved = saves();
    ASSERT_TRUE(tap(buttonOn(shop->m_tileLayer, 0)));
    EXPECT_EQ(saves(), saved);

    setGold(2000);
    ASSERT_TRUE(tap(buttonOn(shop->m_tileLayer, 3)));
    EXPECT_FLOAT_EQ(gold(), 500);
    EXPECT_EQ(mh(2, 9), 1);
    EXPECT_EQ(mh(0, 2), 3);
    EXPECT_FALSE(shop->m_tilePriceLabels[3]->isVisible());
    EXPECT_TRUE(world->isShown(shop->m_equippedMarks[3]));
    EXPECT_FALSE(world->isShown(shop->m_ownedMarks[3]));
    EXPECT_TRUE(world->isShown(shop->m_ownedMarks[0]));
    EXPECT_FALSE(world->isShown(shop->m_equippedMarks[0]));
    EXPECT_TRUE(shop->m_tilePriceLabels[5]->isVisible());
    EXPECT_FALSE(world->isShown(shop->m_ownedMarks[5]));

    // Equipping an owned set costs nothing.
    saved = saves();
    ASSERT_TRUE(tap(buttonOn(shop->m_tileLayer, 0)));
    EXPECT_EQ(mh(0, 2), 0);
    EXPECT_FLOAT_EQ(gold(), 500);
    EXPECT_GT(saves(), saved);

    // Short of gold for a set: nothing changes.
    ASSERT_TRUE(tap(buttonOn(shop->m_tileLayer, 5)));
    EXPECT_EQ(mh(2, 11), 0);
    EXPECT_FLOAT_EQ(gold(), 500);
    ASSERT_TRUE(tap(popupOk()));
    world->advance(0.1f);
    EXPECT_EQ(shop->m_tapIndex, 0);
    ASSERT_TRUE(tap(shop->m_tabButtons[2][1]));

    // The all-sets bundle: every set owned, the equipped one stays, the bundle disabled.
    setGold(9000);
    ASSERT_TRUE(tap(buttonOn(shop->m_tileLayer, 8)));
    EXPECT_FLOAT_EQ(gold(), 600);
    for (int j = 0; j < 8; ++j) EXPECT_EQ(mh(2, 6 + j), 1) << j;
    EXPECT_EQ(mh(0, 2), 0);
    EXPECT_FALSE(buttonOn(shop->m_tileLayer, 8)->isEnabled());
    EXPECT_FALSE(shop->m_tilePriceLabels[8]->isVisible());
    for (int j = 1; j < 8; ++j) EXPECT_TRUE(world->isShown(shop->m_ownedMarks[j])) << j;
    EXPECT_TRUE(world->isShown(shop->m_equippedMarks[0]));
}

// ---------------------------------------------------------------- Shisen-sho goods

TEST_F(ShopTest, ShisenItemsAndSkins) {
    StandInOwner* owner = runOwner(1, true);
    owner->openShop();
    world->step(2);
    ShopBase* shop = owner->m_shop;

    // Opened for lack of gold: only the gold tab is usable.
    shop->setTapIndex(0);
    shop->setTapShow(true, false, false);
    EXPECT_FALSE(shop->m_tabButtons[1][1]->isEnabled());
    EXPECT_EQ(shop->m_tabButtons[2][1]->getOpacity(), 0);
    tap(shop->m_tabButtons[1][1]);
    EXPECT_EQ(shop->m_tapIndex, 0);
    shop->setTapShow(true, true, true);

    ASSERT_TRUE(tap(shop->m_tabButtons[1][1]));
    setGold(32000);
    int before[4];
    for (int s = 0; s < 4; ++s) before[s] = ss(0, 3 + s);
    JavaSide::instance().clearCalls();
    ASSERT_TRUE(tap(buttonOn(shop->m_itemLayer, 4)));
    EXPECT_FLOAT_EQ(gold(), 0);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(ss(0, 3 + s), before[s] + 5) << s;
    EXPECT_TRUE(JavaSide::instance().callsTo("sendAnalytics").empty());

    ASSERT_TRUE(tap(shop->m_tabButtons[2][1]));
    setGold(1500);
    ASSERT_TRUE(tap(buttonOn(shop->m_tileLayer, 5)));
    EXPECT_FLOAT_EQ(gold(), 0);
    EXPECT_EQ(ss(2, 10), 1);
    EXPECT_EQ(ss(0, 2), 5);
    EXPECT_TRUE(world->isShown(shop->m_equippedMarks[5]));
    EXPECT_TRUE(world->isShown(shop->m_ownedMarks[0]));
    // Short of gold for the bundle: nothing changes.
    ASSERT_TRUE(tap(buttonOn(shop->m_tileLayer, 6)));
    EXPECT_EQ(ss(2, 6), 0);
    EXPECT_NE(world->find("**/[PopLayer]"), nullptr);
}

TEST_F(ShopTest, ShisenShopBuiltWithEverySkinOwnedStartsWithTheBundleDisabled) {
    for (int j = 0; j < 6; ++j) manager->m_saveData->setAppDataInt(2, 5 + j, 1);
    StandInOwner* owner = runOwner(0, true);
    ShopBase* shop = owner->shop();
    EXPECT_FALSE(buttonOn(shop->m_tileLayer, 6)->isEnabled());
    EXPECT_FALSE(shop->m_tilePriceLabels[6]->isVisible());
    // The shared gold: bought in the Mahjong shop, seen here at the next refresh.
    setGold(100);
    StandInOwner* other = StandInOwner::create(0, false);
    owner->addChild(other);
    other->shop()->purchaseSuccess(0);
    EXPECT_EQ(text(other->shop()->m_goldLabel), "2100");
    shop->onChangeData();
    EXPECT_EQ(text(shop->m_goldLabel), "2100");
}

}  // namespace
}  // namespace shoptest
