// The menu as built from the saves: gold, star totals, both maps with their pictures, numbers,
// lines and boxes, the game tabs, what each build does once, the window of buttons on a long
// map and while scrolling, the treasure boxes and the hot-time marks.
#include "menu_fixture.h"
#include "scenes/menu/StageMapLayout.h"

namespace {

using MenuScreenTest = menutest::MenuTest;

// Takes the month as people write it, 1 to 12, and stores it zero-based as _timeData wants it. The
// zeroed struct leaves the seconds at 0, so each result falls exactly on a minute.
long long msOf(int year, int mon, int mday, int hour, int min = 0) {
    _timeData t = {};
    t.year = year;
    t.mon = mon - 1;
    t.mday = mday;
    t.hour = hour;
    t.min = min;
    return tnutils::_gettimems(&t);
}

// Writes a small progress for both games before the build, since the labels and pictures are read
// from the saves while the menu is built. Game 0 gets stages with 3 stars and 1 star plus an open
// one; game 1 gets a stage with 2 stars and an open one.
TEST_F(MenuScreenTest, BuildShowsGoldStarsAndBothMapsFromTheSaves) {
    mh()->setAppData(0, 1, 1234.56f);
    setStage(0, 0, 1, 1, 3);
    setStage(0, 1, 1, 1, 1);
    setStage(0, 2, 1);
    mh()->setQuestIndex(0, 0, 2);
    setStage(1, 0, 1, 1, 2);
    setStage(1, 1, 1);
    ss()->setQuestIndex(0, 0, 1);
    ASSERT_NE(buildMenu(), nullptr);

    // The label drops the fraction of 1234.56 instead of rounding it up to 1235.
    EXPECT_EQ(testkit::World::labelText(menu->m_goldLabel), "1234");
    // 3 + 1 stars for game 0. The selected and the unselected form of its tab carry separate
    // labels, so both must show the sum.
    EXPECT_EQ(labelIn(menu->m_tabOn_mh, "starTotal"), "4");
    EXPECT_EQ(labelIn(menu->m_tabOffBtn_mh, "starTotal"), "4");
    EXPECT_EQ(labelIn(menu->m_tabOn, "starTotal"), "2");

    struct Expect {
        int game, stage;
        const char* picture;
        bool pulsing;
    };
    // A cleared stage's picture number is its stars minus one: 3 stars give stage_clear2, 1 star
    // gives stage_clear0. An open stage that is not cleared yet pulses, and the stages after it
    // stay locked.
    const Expect expects[] = {
        {0, 0, "menu/mh/stage_clear2.webp", false}, {0, 1, "menu/mh/stage_clear0.webp", false},
        {0, 2, "menu/mh/stage_unlock.webp", true},  {0, 3, "menu/mh/stage_lock.webp", false},
        {0, 11, "menu/mh/stage_lock.webp", false},  {1, 0, "menu/mh/stage_clear1.webp", false},
        {1, 1, "menu/mh/stage_unlock.webp", true},  {1, 2, "menu/mh/stage_lock.webp", false},
    };
    for (const Expect& e : expects) {
        TouchSprite* b = stageButton(e.game, e.stage);
        ASSERT_NE(b, nullptr) << e.game << "/" << e.stage;
        EXPECT_EQ(pictureOf(b), e.picture) << e.game << "/" << e.stage;
        // The pulse is recognised by a running action on the button, so a still button must have
        // none at all.
        EXPECT_EQ(b->getNumberOfRunningActions() > 0, e.pulsing) << e.game << "/" << e.stage;
        EXPECT_EQ(labelIn(b, "stageNumber"), std::to_string(e.stage + 1));
    }
    for (int game : {0, 1}) {
        EXPECT_EQ(builtStages(game).size(), 12u);
        // Stage number 10 gives a gift: its locked button shows the first box; 11 gives none.
        engine::Node* box = stageButton(game, 9)->getChildByName("rewardBox");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(testkit::World::frameName(box), "common/mh/main_img_box_0.webp");
        EXPECT_EQ(stageButton(game, 10)->getChildByName("rewardBox"), nullptr);
        // Lines leave stages 0 to 10; the last of each row goes up.
        EXPECT_NE(lineLayer(game)->getChildByTag(10), nullptr);
        // Stage 11 is the last of the 12, so no line leads on from it.
        EXPECT_EQ(lineLayer(game)->getChildByTag(11), nullptr);
        // Rows hold five stages. Stage 4 ends the first row, so its line is turned by 90 degrees
        // up to stage 5, while the line of stage 3 stays level.
        EXPECT_EQ(lineLayer(game)->getChildByTag(4)->getRotation(), 90.f);
        EXPECT_EQ(lineLayer(game)->getChildByTag(3)->getRotation(), 0.f);
        EXPECT_EQ(testkit::World::worldPos(stageButton(game, 5)).x, 640.f);
    }

    // Mahjong is shown; the frame of controls lies on the screen.
    EXPECT_TRUE(world->isShown(menu->m_stageScroll_mh));
    EXPECT_FALSE(world->isShown(menu->m_stageScroll));
    EXPECT_FALSE(menu->m_tabOffBtn_mh->isVisible());
    EXPECT_TRUE(menu->m_tabOffBtn->isVisible());
    EXPECT_FALSE(menu->m_popBack->isVisible());
    // The reward button is disabled yet still drawn, so the two states are checked separately.
    EXPECT_FALSE(menu->m_rewardBtn->isEnabled());
    EXPECT_TRUE(world->isShown(menu->m_rewardBtn));
    for (TouchSprite* hidden : {menu->m_faceBtn, menu->m_youtubeBtn, menu->m_achieveBtn, menu->m_leaderBtn})
        EXPECT_FALSE(hidden->isVisible());
    const engine::Vec2 option = testkit::World::worldPos(menu->m_optionBtn);
    EXPECT_FLOAT_EQ(option.x, 664.f);
    EXPECT_FLOAT_EQ(option.y, 1126.f - menu->m_topBar->getContentSize().height + 57.f);
    EXPECT_FLOAT_EQ(testkit::World::worldPos(menu->m_arcadeBtn).x, 280.f);
}

// The chosen game is kept in the manager, 0 for Mahjong and 1 for the other. It is set before the
// build because the menu reads it to decide which map to open.
TEST_F(MenuScreenTest, TabsShowOneGameAndRememberIt) {
    manager->setMenuShowKInd(1);
    buildMenu();
    EXPECT_TRUE(world->isShown(menu->m_stageScroll));
    EXPECT_FALSE(world->isShown(menu->m_stageScroll_mh));
    EXPECT_TRUE(world->isShown(menu->m_tabOffBtn_mh));
    EXPECT_TRUE(world->isShown(menu->m_tabOn));

    // The tappable tab is the one of the game not shown. A tap swaps maps and tabs and writes the
    // choice back to the manager, where a later menu finds it.
    ASSERT_TRUE(world->tapNode(menu->m_tabOffBtn_mh));
    EXPECT_TRUE(world->isShown(menu->m_stageScroll_mh));
    EXPECT_FALSE(world->isShown(menu->m_stageScroll));
    EXPECT_TRUE(world->isShown(menu->m_tabOn_mh));
    EXPECT_EQ(manager->getMenuShowKInd(), 0);

    ASSERT_TRUE(world->tapNode(menu->m_tabOffBtn));
    EXPECT_TRUE(world->isShown(menu->m_stageScroll));
    EXPECT_EQ(manager->getMenuShowKInd(), 1);
}

// Builds the menu twice. The first build must pay 100 + 300 and empty the pending amount; the
// second must find nothing left to pay. The social page flag flips on each build, so after two it
// is back at its first value.
TEST_F(MenuScreenTest, EachBuildCreditsAPendingRewardAndAlternatesTheSocialPage) {
    mh()->setAppData(0, 1, 100.f);
    manager->m_pendingReward = 300;
    const bool youtube = manager->getYoutubeShowOn();
    buildMenu();
    EXPECT_EQ(manager->m_pendingReward, 0);
    EXPECT_FLOAT_EQ(mh()->getAppData(0, 1), 400.f);
    EXPECT_EQ(testkit::World::labelText(menu->m_goldLabel), "400");
    // Reloading replaces the values in memory with those of the file, so the next check proves
    // that the credit was saved and not just shown.
    ASSERT_TRUE(manager->loadSaveData());
    EXPECT_FLOAT_EQ(manager->m_saveData_mh->getAppData(0, 1), 400.f);
    EXPECT_NE(manager->getYoutubeShowOn(), youtube);
    EXPECT_EQ(firstArgs("sendAnalytics"), std::vector<std::string>({"firstMainMenu"}));
    EXPECT_TRUE(called("sendScreenname", "MENU"));

    buildMenu();
    EXPECT_FLOAT_EQ(mh()->getAppData(0, 1), 400.f);
    EXPECT_EQ(manager->getYoutubeShowOn(), youtube);
    EXPECT_EQ(firstArgs("sendAnalytics").size(), 1u);  // the first menu only
}

// Video rewards of the Java side's largest amount, while no screen listens: the pending sum
// and the gold it is added to stop at their caps instead of wrapping.
TEST_F(MenuScreenTest, HugePendingRewardsFillTheGoldToItsCap) {
    // One reward already fills the pending sum and a second must leave it there. In the last case
    // the gold starts at INT32_MAX / 100, cut to a whole number, so it is near its cap before
    // anything is added.
    const struct {
        float gold;
        int rewards;
    } cases[] = {{100.f, 1}, {100.f, 2}, {21474836.f, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rewards);
        mh()->setAppData(0, 1, c.gold);
        // Building a menu registers it as the reward listener, so this is cleared on every pass.
        // Otherwise the rewards of the next case would have a listener and not wait as pending.
        manager->m_rewardListener = nullptr;
        for (int i = 0; i < c.rewards; ++i) manager->onReward(INT32_MAX);
        EXPECT_EQ(manager->m_pendingReward, INT32_MAX);
        buildMenu();
        EXPECT_EQ(manager->m_pendingReward, 0);
        EXPECT_EQ(mh()->getAppDataStored(0, 1), INT32_MAX);
        // A sum that wrapped past the cap would come out negative.
        EXPECT_GT(mh()->getAppData(0, 1), 0.f);
    }
}

// The stage count and the quest stage are set before the build, which centres the window on the
// quest stage: 25 stages on either side of 100, thus 75 to 125, or 51 buttons.
TEST_F(MenuScreenTest, LongMapBuildsOneWindowAroundTheQuestStageInTheMiddleOfTheView) {
    manager->m_stageCount_mh = 500;
    mh()->setQuestIndex(0, 0, 100);
    buildMenu();
    std::vector<int> expected;
    for (int i = 75; i <= 125; ++i) expected.push_back(i);
    EXPECT_EQ(builtStages(0), expected);
    // 500 stages in rows of five make 100 rows of 150, plus 228: 15228 in all. The full height is
    // there from the start, although just one window of buttons is built.
    EXPECT_FLOAT_EQ(scroll(0)->getInnerContainerSize().height, 150.f * 100 + 228);
    // The quest stage's row at the middle of the view (260 above its lower edge at 150).
    EXPECT_FLOAT_EQ(testkit::World::worldPos(stageButton(0, 100)).y, 410.f);
}

TEST_F(MenuScreenTest, ScrollingBuildsTheButtonsComingIntoViewAndDropsFarOnesWhenTheFlingEnds) {
    // The window starts at the bottom of the map, where its lower side is cut off at stage 0, so
    // it ends at 25.
    manager->m_stageCount_mh = 500;
    buildMenu();
    EXPECT_EQ(builtStages(0).back(), 25);
    // A fast fling down the screen: later stages come into view from above.
    world->drag(engine::Vec2(360, 660), engine::Vec2(360, 160), 4, 1);
    EXPECT_GT(builtStages(0).back(), 25);
    // Buttons are added during the movement, but the far ones are dropped once it ends, so the
    // exact window can be compared only after the scroll has come to rest.
    ASSERT_TRUE(world->stepUntil([this] { return !scroll(0)->isScrolling(); }, 10));
    // The resting place depends on the fling, so the expected window is worked out from the actual
    // scroll position and not from a fixed stage.
    const int centre = stagemap::centreForInnerY(scroll(0)->getInnerContainerPosition().y);
    const stagemap::Window w = stagemap::windowAround(centre, 500);
    // The fling must carry the window clear of stage 0; if it did not, the checks that early
    // buttons and lines were dropped would prove nothing.
    ASSERT_GT(w.lo, 0);
    const std::vector<int> built = builtStages(0);
    EXPECT_EQ(built.front(), w.lo);
    EXPECT_EQ(built.back(), w.hi);
    // With the first and last stage known, the matching size shows that the window has no gaps.
    EXPECT_EQ(static_cast<int>(built.size()), w.hi - w.lo + 1);
    EXPECT_EQ(lineLayer(0)->getChildByTag(0), nullptr);  // lines go with their buttons
}

TEST_F(MenuScreenTest, TreasureBoxesCountDownAndGoWhenTheEventEnds) {
    manager->m_clockMs = msOf(2026, 1, 15, 12);
    manager->m_bMenuChecked = true;  // no new-day check, which ends a running event
    mh()->setEventOn(true);
    // Event stages lie three apart from the start stage: 2, 5 and 8. Marking index 1 as cleared
    // therefore takes the box from stage 5.
    mh()->setEventStartStage(2);
    mh()->setEventStageCleared(1, 1);
    // 3723 seconds plus half a second. The fraction is dropped in the text, which keeps it at
    // 01:02:03 and away from the edge of a second.
    mh()->setEventEndTime(manager->m_clockMs + ((1 * 60 + 2) * 60 + 3) * 1000LL + 500);
    buildMenu();
    world->advance(0.15f);
    engine::Node* first = stageButton(0, 2)->getChildByTag(999);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(stageButton(0, 5)->getChildByTag(999), nullptr);  // its event stage is cleared
    ASSERT_NE(stageButton(0, 8)->getChildByTag(999), nullptr);
    EXPECT_EQ(stageButton(1, 2)->getChildByTag(999), nullptr);  // the Shisen-sho map has none
    EXPECT_EQ(testkit::World::labelText(first->getChildByTag(66)), "01:02:03");

    // An end time equal to the clock already counts as over. The box is hidden and stays attached
    // to its button, so the pointer taken above can still be asked.
    mh()->setEventEndTime(manager->m_clockMs);
    world->advance(0.15f);
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(mh()->getEventOn());
}

TEST_F(MenuScreenTest, TheBackgroundSavesAndClosesTheBackdropAndTheForegroundRefreshesTheGold) {
    buildMenu();
    EXPECT_EQ(manager->getMainLayer(), menu);
    EXPECT_EQ(manager->m_rewardListener, static_cast<RewardListener*>(menu));
    // Sets up by hand what an open popup leaves behind, a visible backdrop and switched-off input,
    // so that going to the background has something to undo.
    menu->m_popBack->setVisible(true);
    menu->m_touchListener->setEnabled(false);
    mh()->setAppData(0, 1, 4321.f);
    menu->onPause();
    EXPECT_FALSE(menu->m_popBack->isVisible());
    EXPECT_TRUE(touchOn());
    // Read back from the file before resuming, so the saved gold is shown to come from onPause.
    // The label is refreshed afterwards by onResume.
    ASSERT_TRUE(manager->loadSaveData());
    EXPECT_FLOAT_EQ(manager->m_saveData_mh->getAppData(0, 1), 4321.f);
    menu->onResume();
    EXPECT_EQ(testkit::World::labelText(menu->m_goldLabel), "4321");
}

// The clock moves from 17:59 to 18:00 under a menu that is already built. The marks are looked at
// again about once a second, so 1.1 s is enough for them to appear without a rebuild.
TEST_F(MenuScreenTest, HotTimeMarksFollowTheGameClockWithinASecond) {
    manager->m_clockMs = msOf(2026, 1, 15, 17, 59);
    buildMenu();
    EXPECT_FALSE(menu->m_hotTimeBadge->isVisible());
    manager->m_clockMs = msOf(2026, 1, 15, 18, 0);
    world->advance(1.1f);
    EXPECT_TRUE(menu->m_hotTimeBadge->isVisible());
    EXPECT_TRUE(menu->m_hotTimeBanner->isVisible());
}

}  // namespace
