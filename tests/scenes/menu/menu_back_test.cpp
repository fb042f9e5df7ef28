// The menu's back key: its order of rules, the quit popup (from the key and from the exit
// button) with its yes, no and more-games buttons, the cases where the key is ignored, and an
// open shop taking the key.
#include "engine/Director.h"
#include "foundation/PopLayer.h"
#include "menu_fixture.h"

namespace {

using menutest::MenuTest;

class BackKeyTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        buildMenu();
        ASSERT_TRUE(menu->m_bEntered);
        javabridge::JavaSide::instance().clearCalls();
    }
    PopLayer* quitPop() const { return dynamic_cast<PopLayer*>(world->find("**/quitPop")); }
    bool mapsScroll() const {
        return menu->m_stageScroll_mh->m_multiTouchListener->isEnabled() &&
               menu->m_stageScroll->m_multiTouchListener->isEnabled();
    }
    // The backdrop shown with one of its containers.
    void showContainer(TnLayer* shown) {
        menu->m_popBack->setVisible(true);
        for (TnLayer* c : {menu->m_treasurePop, menu->m_dayGiftPop, menu->m_multiPop}) c->setVisible(c == shown);
    }
};

TEST_F(BackKeyTest, RulesApplyInTheirOrder) {
    struct Case {
        const char* what;
        bool gplusOpen, optionOpen;
        int container;  // -1 backdrop hidden; 0 treasure, 1 daily gift, 2 lobby, 3 none shown
        const char* rule;
    };
    const Case cases[] = {
        {"both panels open", true, true, 1, "close game services"},
        {"option panel", false, true, 1, "close options"},
        {"nothing on top", false, false, -1, "quit popup"},
        {"daily gift", false, false, 1, "close daily gift"},
        {"treasure", false, false, 0, "close treasure"},
        {"lobby", false, false, 2, "leave lobby"},
        {"empty backdrop", false, false, 3, "close backdrop"},
    };
    for (const Case& c : cases) {
        menu->m_bGplusOpen = c.gplusOpen;
        menu->m_bOptionOpen = c.optionOpen;
        TnLayer* containers[] = {menu->m_treasurePop, menu->m_dayGiftPop, menu->m_multiPop, nullptr};
        if (c.container < 0)
            menu->m_popBack->setVisible(false);
        else
            showContainer(containers[c.container]);
        EXPECT_STREQ(MenuScene::backKeyRuleName(menu->backKeyRule()), c.rule) << c.what;
    }
}

TEST_F(BackKeyTest, NothingOnTopAsksToQuitAndThePopupTakesTheNextBackKeyAsNo) {
    world->back();
    PopLayer* pop = quitPop();
    ASSERT_NE(pop, nullptr);
    EXPECT_TRUE(menu->m_bQuitPopOpen);
    EXPECT_FALSE(mapsScroll());
    EXPECT_FALSE(touchOn());
    EXPECT_EQ(javabridge::JavaSide::instance().callsTo("showMidAd").size(), 1u);
    EXPECT_EQ(javabridge::JavaSide::instance().callsTo("hideAd").size(), 1u);
    std::string message = manager->getstringDataStr("quitMessage");
    tnutils::ReplaceString(message, "|", "\n");
    EXPECT_EQ(testkit::World::labelText(pop->getMessageLabel()), message);
    EXPECT_NE(world->find("**/quitPop/**/moreQuitBtn"), nullptr);

    world->back();
    world->step(3);
    EXPECT_EQ(quitPop(), nullptr);
    EXPECT_FALSE(menu->m_bQuitPopOpen);
    EXPECT_TRUE(mapsScroll());
    EXPECT_TRUE(touchOn());
    EXPECT_GE(javabridge::JavaSide::instance().callsTo("hideMidAd").size(), 1u);
    EXPECT_FALSE(engine::Director::getInstance()->isEndRequested());
}

TEST_F(BackKeyTest, TheExitButtonAsksTooAndYesEndsTheApplication) {
    ASSERT_TRUE(world->tapNode(menu->m_exitBtn));
    PopLayer* pop = quitPop();
    ASSERT_NE(pop, nullptr);
    EXPECT_TRUE(javabridge::JavaSide::instance().callsTo("hideAd").empty());  // only the key hides the banner

    // More games while the catalogue is not ready: the maker's store page; the popup stays.
    ASSERT_TRUE(world->tapNode(world->find("**/quitPop/**/moreQuitBtn")));
    EXPECT_EQ(javabridge::JavaSide::instance().callsTo("goGoogleTovelan").size(), 1u);
    world->step(3);
    ASSERT_EQ(quitPop(), pop);
    world->back();  // the popup's own no: the menu's rules stay off while it is up
    world->step(3);
    EXPECT_EQ(quitPop(), nullptr);
    EXPECT_FALSE(menu->m_bQuitPopOpen);

    ASSERT_TRUE(world->tapNode(menu->m_exitBtn));
    ASSERT_NE(quitPop(), nullptr);
    ASSERT_TRUE(world->tapNode(world->find("**/quitPop/**/quitYesBtn")));
    EXPECT_FALSE(menu->m_bQuitPopOpen);
    EXPECT_TRUE(mapsScroll());
    EXPECT_TRUE(engine::Director::getInstance()->isEndRequested());
}

TEST_F(BackKeyTest, PanelsAndContainersCloseAsTheirRulesSay) {
    // The daily gift goes without its gold.
    const float gold = manager->m_saveData_mh->getAppData(0, 1);
    showContainer(menu->m_dayGiftPop);
    world->back();
    EXPECT_FALSE(menu->m_popBack->isVisible());
    EXPECT_FLOAT_EQ(manager->m_saveData_mh->getAppData(0, 1), gold);
    EXPECT_EQ(quitPop(), nullptr);

    // The lobby before the realtime service answered: nothing; afterwards it is left.
    showContainer(menu->m_multiPop);
    menu->m_touchListener->setEnabled(false);
    world->back();
    EXPECT_TRUE(menu->m_popBack->isVisible());
    menu->m_bMatchConnected = true;
    world->back();
    EXPECT_FALSE(menu->m_popBack->isVisible());
    EXPECT_TRUE(touchOn());

    showContainer(menu->m_treasurePop);
    world->back();
    EXPECT_FALSE(menu->m_popBack->isVisible());
}

// The back key on the treasure panel runs the popup chain again: the next due popup shows.
TEST_F(BackKeyTest, ClosingTheTreasureByTheKeyShowsTheNextDuePopup) {
    menu->m_bTreasureDue = true;
    menu->m_bDayGiftDue = true;
    ASSERT_TRUE(menu->checkPopUpProcess());
    ASSERT_TRUE(world->isShown(menu->m_treasurePop));
    const float gold = manager->m_saveData_mh->getAppData(0, 1);
    world->back();
    EXPECT_FALSE(menu->m_bDayGiftDue);
    EXPECT_TRUE(world->isShown(menu->m_popBack));
    EXPECT_TRUE(world->isShown(menu->m_dayGiftPop));
    EXPECT_FALSE(world->isShown(menu->m_treasurePop));
    EXPECT_FLOAT_EQ(manager->m_saveData_mh->getAppData(0, 1), gold);  // shown, not yet taken
    EXPECT_EQ(quitPop(), nullptr);
}

TEST_F(BackKeyTest, IgnoredWhileAPanelSlidesBeforeTheEnterTransitionEndsAndWithTheQuitPopupOpen) {
    struct Case {
        const char* what;
        bool gplusMoving, optionMoving, entered, quitOpen;
    };
    const Case cases[] = {
        {"game services sliding", true, false, true, false},
        {"options sliding", false, true, true, false},
        {"entering", false, false, false, false},
        {"quit popup open", false, false, true, true},
    };
    for (const Case& c : cases) {
        menu->m_bGplusMoving = c.gplusMoving;
        menu->m_bOptionMoving = c.optionMoving;
        menu->m_bEntered = c.entered;
        menu->m_bQuitPopOpen = c.quitOpen;
        world->back();
        EXPECT_EQ(quitPop(), nullptr) << c.what;
    }
}

TEST_F(BackKeyTest, AnOpenShopTakesTheKeyAndClosingItGivesTheMenuBack) {
    ASSERT_TRUE(world->tapNode(menu->m_shopBtn));
    world->step(2);
    ASSERT_NE(menu->m_shop_mh, nullptr);
    ASSERT_EQ(menu->m_shop_mh->getParent(), menu);
    EXPECT_EQ(menu->m_shop_mh->m_ownerKind, 0);
    world->advance(1.f);
    ASSERT_TRUE(menu->m_shop_mh->m_bEntered);

    manager->m_saveData_mh->setAppData(0, 1, 4321);  // changed while the shop was up
    world->back();
    EXPECT_EQ(quitPop(), nullptr);
    world->advance(0.2f);
    EXPECT_EQ(menu->m_shop_mh->getParent(), nullptr);
    EXPECT_EQ(testkit::World::labelText(menu->m_goldLabel), "4321");  // closeShop refreshed the menu
    EXPECT_TRUE(touchOn());

    world->back();  // off the stage: the menu's rules again
    EXPECT_NE(quitPop(), nullptr);
}

}  // namespace
