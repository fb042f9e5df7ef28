// Gold from the menu besides the gifts: the rewarded video played by the scripted Java side
// (hot time taken at the press), the shop of the game shown over the paused menu, and the
// menu's store poll crediting a pending pack once.
#include "core/AppFlags.h"
#include "core/GoldPacks.h"
#include "core/VarList_mh.h"
#include "engine/Director.h"
#include "foundation/PopLayer.h"
#include "startup/GdprManager.h"
#include "startup/GdprPopLayer.h"
#include "javabridge/Natives.h"
#include "menu_fixture.h"

#include <jni.h>

// The Java side's video callbacks reach the game by their exported names: keep them in the program.
extern "C" JNIEXPORT void JNICALL Java_com_tovelan_util_AdmobReward_NativeVideoSet(JNIEnv*, jclass, jboolean);
extern "C" JNIEXPORT void JNICALL Java_com_tovelan_util_AdmobReward_NativeVideoReward(JNIEnv*, jclass, jint);

// Nothing in this file calls the exported functions by name, so the address taken here is what
// makes the program refer to them.
inline void* const kKeepVideoSet = reinterpret_cast<void*>(&Java_com_tovelan_util_AdmobReward_NativeVideoSet);
inline void* const kKeepVideoReward = reinterpret_cast<void*>(&Java_com_tovelan_util_AdmobReward_NativeVideoReward);

namespace {

using javabridge::JavaSide;
using menutest::MenuTest;

// Builds a clock value on one fixed day, so two values differ only by time of day: msAt(21, 5) is
// six minutes after msAt(20, 59). Fields not set here stay zero.
long long msAt(int hour, int minute) {
    _timeData t = {};
    t.year = 2026;
    t.mon = 0;
    t.mday = 15;
    t.hour = hour;
    t.min = minute;
    return tnutils::_gettimems(&t);
}

class MenuShopTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        g_bAppInitEnd = true;  // the Java side's callbacks are taken only after start-up
        // Calls recorded while the fixture started up must not count in a test's totals.
        JavaSide::instance().clearCalls();
    }
    void TearDown() override {
        // The flag is global and would stay set for the next test; it goes down before the base
        // tear-down, so callbacks arriving meanwhile are no longer taken.
        g_bAppInitEnd = false;
        MenuTest::TearDown();
    }
    float gold() { return mh()->getAppData(0, 1); }
    void setGold(float g) { mh()->setAppData(0, 1, g); }
    // The fixture appends commands for the whole test, so a caller has to compare with a count
    // taken before the step it checks.
    size_t uploads() const {
        return static_cast<size_t>(std::count_if(commands.begin(), commands.end(), [](const Json::Value& c) {
            return c["cmd"].asString() == "changejavadata";
        }));
    }
    bool polling() const { return menu->isScheduled(ENGINE_TIMER(MenuScene::purchaseBuyTimer)); }

    // A Java side holding one payment until it is confirmed.
    void holdPayment(const std::string& answer) {
        // The scripted answers read this member at each call rather than a copy made at
        // definition, so a confirmation changes what the next getPayment returns. They also hold
        // `this` and must not be called once the fixture is gone.
        pending = answer;
        JavaSide::instance().define(javabridge::kJniMethodsClass, "getPayment", "()Ljava/lang/String;",
                                    [this](const javabridge::Args&) -> javabridge::JValue {
                                        return std::optional<std::string>(pending);
                                    });
        JavaSide::instance().define(javabridge::kJniMethodsClass, "confirmPayment", "(I)V",
                                    [this](const javabridge::Args& args) -> javabridge::JValue {
                                        confirmed.push_back(std::get<int32_t>(args[0]));
                                        // std::stoi stops at the first '|', so "7|x|..." gives 7.
                                        // The empty test comes first because std::stoi throws on
                                        // an empty string. Confirming another id leaves the
                                        // payment pending.
                                        if (!pending.empty() && std::stoi(pending) == confirmed.back()) pending.clear();
                                        return javabridge::JValue();
                                    });
    }
    // Counts only tracker calls whose first argument is "MENU", with a null argument read as an
    // empty string.
    size_t menuPurchaseEvents() const {
        size_t n = 0;
        for (const javabridge::CallRecord& c : JavaSide::instance().callsTo("sendTrackerInfo"))
            if (std::get<std::optional<std::string>>(c.args[0]).value_or("") == "MENU") ++n;
        return n;
    }

    std::string pending;
    std::vector<int> confirmed;
};

// Every case crosses an hour between press and finish, so the two times could pay differently. A
// press at 21:59 finishing at 22:01 pays 600, and one at 17:58 finishing at 18:01 pays 300: the
// press decides.
TEST_F(MenuShopTest, TheGoldVideoPaysByTheHotTimeOfThePress) {
    JavaSide::instance().applyOverrides("{\"rewardedVideo\": true}");
    buildMenu();
    EXPECT_FALSE(menu->m_rewardBtn->isEnabled());  // until the Java side reports a video
    javabridge::natives::videoSet(true);
    world->step(2);
    ASSERT_TRUE(menu->m_rewardBtn->isEnabled());

    struct Case {
        const char* what;
        int pressHour, pressMinute, endHour, endMinute;
        int paid;
    };
    const Case cases[] = {
        {"pressed 20:59, finished 21:05", 20, 59, 21, 5, 600},
        {"pressed 21:59, finished 22:01", 21, 59, 22, 1, 600},
        {"pressed 17:58, finished 18:01", 17, 58, 18, 1, 300},
    };
    for (const Case& c : cases) {
        // The half coin shows that a credit drops the fraction: 1000.5 plus 600 ends at 1600. It
        // also gives the wait below a starting value to see change.
        setGold(1000.5f);
        const size_t uploadsBefore = uploads();
        manager->m_clockMs = msAt(c.pressHour, c.pressMinute);
        ASSERT_TRUE(world->tapNode(menu->m_rewardBtn)) << c.what;
        EXPECT_FALSE(menu->m_rewardBtn->isEnabled()) << c.what;
        // Calls are not cleared between cases, so the expected total is the case's position: 1
        // after the first, 3 after the third.
        EXPECT_EQ(JavaSide::instance().callsTo("showVideoAd").size(), static_cast<size_t>(&c - cases + 1));
        // The clock moves on only after the tap has been handled, which keeps the time of the
        // press apart from the time of the finish.
        manager->m_clockMs = msAt(c.endHour, c.endMinute);
        // The video ends on the Java side's thread; the menu pays on the engine's.
        world->stepUntil([this] { return gold() != 1000.5f; }, 5);
        EXPECT_FLOAT_EQ(gold(), 1000.f + c.paid) << c.what;
        EXPECT_EQ(testkit::World::labelText(menu->m_goldLabel), std::to_string(1000 + c.paid)) << c.what;
        EXPECT_EQ(uploads(), uploadsBefore + 1) << c.what;
        // The button has to come back by itself, since the next case taps it again.
        EXPECT_TRUE(world->stepUntil([this] { return menu->m_rewardBtn->isEnabled(); }, 3)) << c.what;
    }
}

// The game shown picks the shop, not the button pressed: the gold panel opens m_shop_mh for game 0
// and m_shop for game 1.
TEST_F(MenuShopTest, TheShopOfTheGameShownOpensOverThePausedMenuAndClosesBackToIt) {
    struct Case {
        const char* what;
        int game;
        // A pointer to member lets the table name a button before any menu exists; it is applied
        // to the menu built for each case.
        TouchSprite* MenuScene::*button;
    };
    const Case cases[] = {
        {"Mahjong, shop button", 0, &MenuScene::m_shopBtn},
        {"Shisen-sho, gold panel", 1, &MenuScene::m_goldPanel},
        {"Mahjong, gold panel", 0, &MenuScene::m_goldPanel},
    };
    for (const Case& c : cases) {
        manager->setMenuShowKInd(c.game);
        buildMenu();
        ASSERT_TRUE(world->tapNode(menu->*c.button)) << c.what;
        world->step(2);
        // The casts give both arms of the conditional the common type ShopBase*. Both shops are
        // objects by now, so the parent tells which of them is on screen.
        ShopBase* open = c.game == 0 ? static_cast<ShopBase*>(menu->m_shop_mh) : menu->m_shop;
        ShopBase* other = c.game == 0 ? static_cast<ShopBase*>(menu->m_shop) : menu->m_shop_mh;
        ASSERT_NE(open, nullptr) << c.what;
        EXPECT_EQ(open->getParent(), menu) << c.what;
        EXPECT_EQ(other->getParent(), nullptr) << c.what;
        EXPECT_EQ(open->m_ownerKind, 0) << c.what;
        EXPECT_TRUE(menu->m_uiLayer->isPaused()) << c.what;
        EXPECT_FALSE(touchOn()) << c.what;
        EXPECT_EQ(manager->m_purchasedListener, menu) << c.what;
        EXPECT_TRUE(polling()) << c.what;

        // Gold changed while the shop is up shows once it has closed.
        setGold(2468);
        world->advance(1.f);
        world->back();
        world->advance(0.2f);
        EXPECT_EQ(open->getParent(), nullptr) << c.what;
        EXPECT_FALSE(menu->m_uiLayer->isPaused()) << c.what;
        EXPECT_TRUE(touchOn()) << c.what;
        // setGold writes only the save, so this text proves that the menu refreshed its label on
        // closing.
        EXPECT_EQ(testkit::World::labelText(menu->m_goldLabel), "2468") << c.what;
    }
    // The same shop again from the same menu: the one kept since the first opening.
    ShopBase* kept = menu->m_shop_mh;
    // The last case showed game 0, so its menu already holds a used m_shop_mh. An equal pointer
    // shows it was reused, and the parent shows it was really opened again.
    ASSERT_TRUE(world->tapNode(menu->m_shopBtn));
    world->step(2);
    EXPECT_EQ(menu->m_shop_mh, kept);
    EXPECT_EQ(kept->getParent(), menu);
}

TEST_F(MenuShopTest, TheMenusPollCreditsAPendingPackOnceAndStopsWhenNothingIsLeft) {
    // Pack 1 is given 5500 although its product id ends in 5000, so the credit can be seen to come
    // from this list and not from the id.
    VarList_mh::getInstance()->setShop_ItemCnt(1, 5500);
    buildMenu();
    holdPayment("");
    ASSERT_TRUE(world->tapNode(menu->m_shopBtn));
    world->advance(1.f);
    world->back();  // the poll outlives the shop
    world->advance(2.f);
    // Empty answers alone do not end the poll: it has had them for about three seconds and still
    // runs.
    ASSERT_TRUE(polling());

    struct Case {
        const char* what;
        std::string answer;
        int confirmedId;  // 0 none
        int credited;
        bool pollingAfter;
    };
    // The first field of an answer is the id to confirm, the third the product id and the fourth
    // the flag. An unmatched product stays unconfirmed and keeps the poll running; a confirmed one
    // ends it, with or without gold.
    const Case cases[] = {
        {"a pack whose product id matches no pack", "5|x|lorentavium2_golds_7|0|0", 0, 0, true},
        {"pack 1 with flag 0", "7|x|lorentavium2_golds_5000|0|0", 7, 5500, false},
        {"pack 2 in capitals with flag 1", "8|x|LORENTAVIUM2_GOLDS_10000|1|0", 8, 0, false},
    };
    for (const Case& c : cases) {
        // The first case leaves the poll running for the second. The second ends it, so the third
        // has to open and close the shop to start it again.
        if (!polling()) {
            ASSERT_TRUE(world->tapNode(menu->m_shopBtn));
            world->step(2);
            world->back();
            world->advance(0.2f);
        }
        setGold(1234.5f);
        // The records are emptied before the new payment is put in place, so whatever is counted
        // below belongs to this case.
        confirmed.clear();
        JavaSide::instance().clearCalls();
        holdPayment(c.answer);
        world->advance(2.5f);
        // A credit gives 1234 + 5500 = 6734 with the fraction dropped. Without one the fraction
        // must survive, which shows the gold was not rewritten.
        EXPECT_FLOAT_EQ(gold(), c.credited ? 1234.f + c.credited : 1234.5f) << c.what;
        EXPECT_EQ(menuPurchaseEvents(), c.credited ? 1u : 0u) << c.what;
        if (c.confirmedId) {
            // Comparing the whole list also catches a second confirmation made by a later poll
            // within the 2.5 seconds.
            EXPECT_EQ(confirmed, std::vector<int>({c.confirmedId})) << c.what;
        } else {
            EXPECT_TRUE(confirmed.empty()) << c.what;
        }
        EXPECT_EQ(polling(), c.pollingAfter) << c.what;
        if (c.credited) {
            EXPECT_EQ(testkit::World::labelText(menu->m_goldLabel), std::to_string(1234 + c.credited)) << c.what;
        }
    }
}

TEST_F(MenuShopTest, APackBoughtInTheShopOverTheMenuIsCreditedOnce) {
    JavaSide::instance().applyOverrides("{\"store\": true}");
    buildMenu();
    setGold(1000);
    ASSERT_TRUE(world->tapNode(menu->m_shopBtn));
    world->advance(1.f);
    ShopBase* shop = menu->m_shop_mh;
    ASSERT_TRUE(world->tapNode(shop->m_goldLayer->getChildByTag(0)));
    // Both polls can meet the same payment, so the gold and the single confirmation together show
    // that only one of them credited it.
    world->advance(3.f);  // the menu's poll and the shop's both run
    EXPECT_FLOAT_EQ(gold(), 1000.f + goldpacks::goldCount(goldpacks::GoldCounts::Mahjong, 0));
    EXPECT_EQ(JavaSide::instance().callsTo("confirmPayment").size(), 1u);
    world->back();
    world->advance(0.2f);
    EXPECT_EQ(testkit::World::labelText(menu->m_goldLabel),
              std::to_string(1000 + goldpacks::goldCount(goldpacks::GoldCounts::Mahjong, 0)));
}

// Offered though nothing opens them: the reward offer popup and the consent-withdrawal notice.
TEST_F(MenuShopTest, TheRewardOfferAndTheConsentNoticeDoWhatTheirButtonsSay) {
    JavaSide::instance().applyOverrides("{\"rewardedVideo\": true}");
    buildMenu();
    // No video has been reported in this test, so the button is enabled by hand; otherwise finding
    // it disabled after the offer would prove nothing.
    menu->m_rewardBtn->setEnabled(true);
    menu->showRewardPop();
    auto* offer = dynamic_cast<PopLayer*>(world->find("**/rewardPop"));
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(testkit::World::labelText(offer->getMessageLabel()), "Watch ad and get reward!");
    menu->m_bRewardDoubled = 1;
    ASSERT_TRUE(world->tapNode(world->find(offer, "**/rewardOkBtn")));
    world->step(3);
    EXPECT_EQ(world->find("**/rewardPop"), nullptr);
    EXPECT_EQ(JavaSide::instance().callsTo("showVideoAd").size(), 1u);
    EXPECT_FALSE(menu->m_rewardBtn->isEnabled());
    EXPECT_EQ(menu->m_bRewardDoubled, 1);  // the offer keeps the last press's hot time

    // True only when both maps take touches, so a false result says that at least one is off.
    auto mapsScroll = [this] {
        return menu->m_stageScroll_mh->m_multiTouchListener->isEnabled() &&
               menu->m_stageScroll->m_multiTouchListener->isEnabled();
    };
    // The notice's no gives the maps back; its yes withdraws the consent and ends the application.
    for (bool yes : {false, true}) {
        // The round answered with no has to come first, because yes takes the menu away and leaves
        // nothing for another round.
        menu->onClick_DisAgree();
        auto* notice = dynamic_cast<GdprPopLayer*>(world->find("**/gdprNotice"));
        ASSERT_NE(notice, nullptr);
        EXPECT_FALSE(mapsScroll());
        ASSERT_TRUE(world->tapNode(world->find(notice, yes ? "**/gdprNoticeYes" : "**/gdprNoticeNo")));
        world->advance(0.1f);
        EXPECT_EQ(world->find("**/gdprNotice"), nullptr);
        if (!yes) {
            EXPECT_TRUE(mapsScroll());
            continue;
        }
        EXPECT_FALSE(touchOn());
        EXPECT_FALSE(menu->m_keyListener->isEnabled());
        EXPECT_FALSE(manager->m_bMenuActive);
        EXPECT_TRUE(GdprManager::getInstance()->getGdprCheckOn());
        // Input is already off 0.1 seconds after the tap, but the end is not yet requested; it
        // must be by 0.5 seconds. After that only the Director is read, not the menu.
        EXPECT_FALSE(engine::Director::getInstance()->isEndRequested());
        world->advance(0.4f);  // the menu goes with the application
        EXPECT_TRUE(engine::Director::getInstance()->isEndRequested());
    }
}

}  // namespace
