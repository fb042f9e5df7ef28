// Starting a game from the menu: taps on open and locked stages of both maps and on arcade,
// the tap-or-scroll rule, the visible part of the map, the play counter, and the map after a
// game.
#include "menu_fixture.h"
#include "core/PlayCount.h"

namespace {

using MenuStartTest = menutest::MenuTest;

std::string secondArgOf(const char* method, const std::string& first) {
    for (const javabridge::CallRecord& c : javabridge::JavaSide::instance().callsTo(method)) {
        if (c.args.size() < 2) continue;
        auto* a = std::get_if<std::optional<std::string>>(&c.args[0]);
        auto* b = std::get_if<std::optional<std::string>>(&c.args[1]);
        if (a && b && a->value_or("") == first) return b->value_or("");
    }
    return "<none>";
}

TEST_F(MenuStartTest, TapsStartTheChosenGameThroughTheLoadingLayer) {
    struct Case {
        const char* what;
        int game;   // map shown
        int stage;  // -1: the arcade button
        int target;
        int mode;
    };
    const Case cases[] = {
        {"Mahjong stage", 0, 2, LOADING_PLAY_MH, 0},
        {"Shisen-sho stage", 1, 1, LOADING_PLAY, 0},
        {"arcade from the Shisen-sho map", 1, -1, LOADING_PLAY_MH, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetSelection();
        // Wrong values are planted after resetSelection, so the zeros and false checked below must
        // have been written by the start itself.
        PlayScene_mh::m_bMultiAiPlayer = PlayScene::m_bMultiAiPlayer = true;
        PlayScene_mh::m_levelIdx = PlayScene::m_levelIdx = 3;
        setStage(0, 2, 1);
        setStage(1, 1, 1);
        // One start takes the counter from 4 to 5, which is no milestone, so the Shisen-sho case
        // can expect no analytics at all.
        ss()->setAppDataInt(2, 14, 4);
        manager->setMenuShowKInd(c.game);
        buildMenu();
        // Cleared after the menu is built, so that only calls made by the tap are searched.
        javabridge::JavaSide::instance().clearCalls();

        ASSERT_TRUE(world->tapNode(c.stage < 0 ? menu->m_arcadeBtn : stageButton(c.game, c.stage)));
        // The target is read straight after the tap, while the loading layer is still at work; the
        // scene itself is checked two seconds later.
        EXPECT_EQ(manager->m_loadingLayer->m_target, c.target);
        EXPECT_FALSE(touchOn());  // the loading layer is modal over the menu
        EXPECT_EQ(ss()->getAppDataInt(2, 14), 5);
        if (c.target == LOADING_PLAY_MH) {
            EXPECT_EQ(PlayScene_mh::m_gamemode, c.mode);
            EXPECT_EQ(PlayScene_mh::m_stageIdx, c.stage < 0 ? 0 : c.stage);
            EXPECT_EQ(PlayScene_mh::m_levelIdx, 0);
            if (c.stage >= 0) {
                EXPECT_FALSE(PlayScene_mh::m_bMultiAiPlayer);
            }
            // Reported names count from one: stage index 2 is "stage_3", and arcade at index 0 is
            // "arcade_stage_1". The quotes in the first search keep "stage_3" from matching a
            // longer number.
            const std::string item = c.stage < 0 ? "arcade_stage_1" : "stage_3";
            EXPECT_NE(secondArgOf("sendAnalytics", "select_content").find("\"" + item + "\""), std::string::npos);
            EXPECT_NE(secondArgOf("sendAnalytics", c.stage < 0 ? "ArcadeEnter" : "StageEnter").find(item),
                      std::string::npos);
            world->advance(2.f);
            EXPECT_NE(world->runningLayer<PlayScene_mh>(), nullptr);
        } else {
            EXPECT_EQ(PlayScene::m_gamemode, 0);
            EXPECT_EQ(PlayScene::m_stageIdx, c.stage);
            EXPECT_EQ(PlayScene::m_levelIdx, 0);
            EXPECT_FALSE(PlayScene::m_bMultiAiPlayer);
            EXPECT_TRUE(firstArgs("sendAnalytics").empty());
            world->advance(2.f);
            EXPECT_NE(world->runningLayer<PlayScene>(), nullptr);
        }
    }
}

TEST_F(MenuStartTest, LockedStagesDoNotStartAndStageZeroAlwaysDoes) {
    for (int game : {0, 1}) {
        SCOPED_TRACE(game);
        // Both stages are stored as locked, so the only difference between the two taps is the
        // stage number.
        setStage(game, 0, 0);
        setStage(game, 3, 0);
        manager->setMenuShowKInd(game);
        buildMenu();
        ASSERT_TRUE(world->tapNode(stageButton(game, 3)));
        EXPECT_EQ(manager->m_loadingLayer->m_target, LOADING_IDLE);
        EXPECT_TRUE(touchOn());

        ASSERT_TRUE(world->tapNode(stageButton(game, 0)));
        EXPECT_EQ(manager->m_loadingLayer->m_target, game == 0 ? LOADING_PLAY_MH : LOADING_PLAY);
        // Mahjong stores stage 0 as open; Shisen-sho stores nothing.
        EXPECT_EQ(save(game)->getSingleStageLocked(0, 0, 0), game == 0 ? 1 : 0);
        // The started game is let in before the next round builds another menu.
        world->advance(2.f);
    }
}

// The second half presses 5 inside one edge and releases 5 inside the other. On a button 100 wide
// that is a travel of 90 against a limit of 50, so the distance cancels the tap and not leaving
// the button.
TEST_F(MenuStartTest, ATouchThatWanderedHalfAButtonFromItsStartIsAScrollNotATap) {
    setStage(0, 1, 1);
    buildMenu();
    TouchSprite* button = stageButton(0, 1);
    const engine::Vec2 c = centreOf(button);
    const float half = button->getContentSize().width / 2;

    // Out 40 and back: released where it began, a tap.
    world->touchDown(1, c);
    world->touchMove(1, c + engine::Vec2(40, 0));
    world->touchMove(1, c);
    world->touchUp(1, c);
    EXPECT_EQ(manager->m_loadingLayer->m_target, LOADING_PLAY_MH);
    world->advance(2.f);

    buildMenu();
    // The button is fetched again because the first menu was left for the game; the centre still
    // holds, as the same stage sits in the same place.
    button = stageButton(0, 1);
    // From one edge to the other: past half the width, though still on the button.
    world->touchDown(1, c - engine::Vec2(half - 5, 0));
    EXPECT_TRUE(button->isSelected());
    world->touchMove(1, c + engine::Vec2(half - 5, 0));
    // The move itself drops the selection, before the finger is lifted.
    EXPECT_FALSE(button->isSelected());
    world->touchUp(1, c + engine::Vec2(half - 5, 0));
    EXPECT_EQ(manager->m_loadingLayer->m_target, LOADING_IDLE);
    EXPECT_TRUE(touchOn());
}

TEST_F(MenuStartTest, OnlyThePartOfAButtonInsideTheMapViewTakesTouches) {
    // Stage 15 needs a map of at least 16 stages.
    manager->m_stageCount_mh = 20;
    setStage(0, 15, 1);
    buildMenu();
    TouchSprite* button = stageButton(0, 15);  // row 3: its lower edge just inside the view
    ASSERT_NE(button, nullptr);
    const float top = 150.f + 520.f;
    // With the map at its bottom the button's centre is at 150 + 564 = 714 and its lower edge at
    // 664, six below the view's top of 670. Should the map stand elsewhere, the test stops here
    // instead of tapping the wrong place.
    ASSERT_LT(testkit::World::worldPos(button).y - 50.f, top);
    // 690 is on the button but above the view, so nothing starts; 667 below lies in the strip from
    // 664 to 670 and does.
    world->tap(engine::Vec2(centreOf(button).x, top + 20));
    EXPECT_EQ(manager->m_loadingLayer->m_target, LOADING_IDLE);
    world->tap(engine::Vec2(centreOf(button).x, top - 3));
    EXPECT_EQ(manager->m_loadingLayer->m_target, LOADING_PLAY_MH);
    EXPECT_EQ(PlayScene_mh::m_stageIdx, 15);
}

TEST_F(MenuStartTest, AStartWhoseLoadingGivesUpLeavesTheMenuWorking) {
    setStage(0, 1, 1);
    buildMenu();
    ASSERT_TRUE(world->tapNode(stageButton(0, 1)));
    EXPECT_FALSE(touchOn());
    manager->m_loadGeneration += 1000;  // the sheets' completions no longer count: the load never ends
    world->advance(61.f);
    // The same menu object must still be running, not one built anew.
    EXPECT_EQ(world->runningLayer<MenuScene>(), menu);
    EXPECT_EQ(manager->m_loadingLayer->m_target, LOADING_IDLE);
    EXPECT_TRUE(touchOn());  // the loading layer's removal switched the menu back on
}

TEST_F(MenuStartTest, ThePlayCounterReportsItsMilestonesToBothChannels) {
    struct Case {
        int before;
        const char* event;  // "" none
    };
    // The pairs 9 and 10 show that a milestone is reported on reaching it and not on the play
    // after. The closing 0 shows that a first play reports nothing.
    const Case cases[] = {{9, "Play_10"}, {10, ""}, {29, "Play_30"}, {99, "Play_100"}, {249, "Play_250"}, {0, ""}};
    for (const Case& c : cases) {
        javabridge::JavaSide::instance().clearCalls();
        ss()->setAppDataInt(2, 14, c.before);
        countPlay(manager);
        EXPECT_EQ(ss()->getAppDataInt(2, 14), c.before + 1);
        if (*c.event) {
            // Comparing the whole list also rules out a second event for the same play.
            EXPECT_EQ(firstArgs("sendAnalytics"), std::vector<std::string>({c.event})) << c.before;
            EXPECT_EQ(secondArgOf("sendAnalyticsFacebook", c.event), "custom");
            EXPECT_NE(secondArgOf("sendAnalytics", c.event).find(std::to_string(c.before + 1)), std::string::npos);
        } else {
            EXPECT_TRUE(firstArgs("sendAnalytics").empty()) << c.before;
            EXPECT_TRUE(firstArgs("sendAnalyticsFacebook").empty()) << c.before;
        }
    }
}

TEST_F(MenuStartTest, BackFromAGameTheMapShowsTheNewProgress) {
    setStage(0, 2, 1);
    mh()->setQuestIndex(0, 0, 2);
    buildMenu();
    ASSERT_TRUE(world->tapNode(stageButton(0, 2)));
    world->advance(2.f);
    PlayScene_mh* play = world->runningLayer<PlayScene_mh>();
    ASSERT_NE(play, nullptr);

    // The game's bookkeeping: stage 2 cleared with three stars, the next one opened.
    setStage(0, 2, 1, 1, 3);
    setStage(0, 3, 1);
    mh()->setQuestIndex(0, 0, 3);
    // The old menu is gone, so the fixture's pointer must take the new one before the checks below
    // use it.
    menu = switchTo<MenuScene>(play, LOADING_MENU);
    ASSERT_NE(menu, nullptr);
    // Picture numbers start at zero, so three stars show stage_clear2.
    EXPECT_EQ(pictureOf(stageButton(0, 2)), "menu/mh/stage_clear2.webp");
    EXPECT_EQ(pictureOf(stageButton(0, 3)), "menu/mh/stage_unlock.webp");
    // Stage 3 is now both open and the quest index, and its button is expected to be animated.
    EXPECT_GT(stageButton(0, 3)->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(labelIn(menu->m_tabOn_mh, "starTotal"), "3");
    EXPECT_TRUE(touchOn());
}

}  // namespace
