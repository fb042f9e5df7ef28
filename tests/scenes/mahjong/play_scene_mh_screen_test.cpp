// The Mahjong play screen as a player meets it: opened through the loading layer, the deal under
// the spinner, the count-down, and the HUD following the engine frame by frame.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/PlayerDataInfo.h"
#include "core/VarList_mh.h"
#include "foundation/TNZoomScrollView.h"
#include "foundation/tnutils.h"
#include "foundation/TiledSprite.h"
#include "mh_scene_fixture.h"
#include "scenes/PlayScreen.h"
#include "scenes/mahjong/HudMath_mh.h"
#include "scenes/menu/MenuScene.h"

namespace {

using mhtest::MhSceneTest;

// Adds nothing to MhSceneTest; it gives the scene tests here one suite name. They share one path:
// open(mode, stage, computer) brings up a new PlayScene_mh as play, untilCountDown() or
// untilState() runs frames up to a known point, then a test changes solver() or manager and reads
// nodes by name. Mode 0 is stage play, 1 versus and 2 arcade, and the stage counts from 0. A later
// open() in the same test makes play a different scene, so node pointers must not be kept across
// it.
class MhScreen : public MhSceneTest {};

TEST_F(MhScreen, SceneLayersStandInTheirDrawingOrderWithEveryOverlayHidden) {
    ASSERT_NE(open(0, 2), nullptr);
    std::vector<std::string> names;
    // Children are read in the order the scene holds them. Plain nodes among them are skipped, so
    // adding one does not upset the list, while a new Layer between these thirteen does.
    for (engine::Node* child : play->getChildren())
        if (dynamic_cast<engine::Layer*>(child)) names.push_back(child->getName());
    const std::vector<std::string> expected = {
        "rootLayer",     "hudLayer",   "emptyLayer",        "effectFollowLayer", "itemBuyLayer",
        "messageLayer",  "continueLayer", "resultLayer",    "stageClearGiftPop", "effectLayer",
        "tutorialLayer", "oppWaitLayer", "spinnerLayer"};
    // The loading layer may still sit on the stack above the thirteen.
    ASSERT_GE(names.size(), expected.size());
    // Comparing just the first thirteen lets an extra layer on top pass. The size check before it
    // must stay an ASSERT: with fewer names, begin() + 13 would run past the end of the vector.
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 13), expected);
    for (const char* overlay : {"itemBuyLayer", "messageLayer", "continueLayer", "resultLayer", "stageClearGiftPop",
                                "tutorialLayer", "oppWaitLayer"})
        EXPECT_FALSE(shown(overlay)) << overlay;
    // The pause layer is built together with the scene but stays outside the node tree, so it is
    // reached through the member and not by a search for its name. Its owner is already set at
    // this point.
    EXPECT_EQ(play->m_pauseLayer->getParent(), nullptr) << "the pause popup waits for a pause";
    EXPECT_EQ(play->m_pauseLayer->m_owner, play);
}

TEST_F(MhScreen, StageScreenNodesStandWhereTheTableSaysWithTheirPictures) {
    ASSERT_NE(open(0, 2), nullptr);
    struct Place {
        const char* name;
        const char* frame;
        float x, y;
    };
    // Positions are relative to the node's own parent, not to the screen. That is why a tile
    // inside the goal panel stands at 36, 39 while the panel itself is at 76, 1100.
    const Place places[] = {
        {"background", "bg/mh/bg.webp", 360, 640},
        {"stageTitle", "game/mh/stage_txt.webp", 332, 1129},
        {"stageGoalPanel", "game/mh/goal_panel.webp", 76, 1100},
        {"stageGoalTile", "game/mh/result_arcade_tile.webp", 36, 39},
        {"stageGauge", "game/mh/gauge0.webp", 360, 1100},
        {"stageGaugeFill", "nopolygon/mh/gauge1.webp", 0, 13},
        {"star1", "game/mh/gauge_star0.webp", 11, 11},
        {"versusRail", "game/mh/multi_rail.webp", 360, 1100},
        {"spinner", "common/mh/loading.webp", 360, 790},
        {"freeShuffleText", "common/mh/ingame_txt_freeshuffle.webp", 360, 640},
        {"tutorialPanel", "game/mh/tutorial_panel.webp", 360, 524},
        {"messagePanel", "common/mh/txt_panel.webp", 360, 524},
        {"stageResultLayer", "nopolygon/mh/popup_panel.webp", 360, 554},
        {"resultGoldLayer", "menu/mh/menu_coin_star_panel.webp", 540, 875},
    };
    for (const Place& p : places) {
        engine::Node* n = node(p.name);
        // A missing node has to end the test here, because the next lines read through the
        // pointer.
        ASSERT_NE(n, nullptr) << p.name;
        EXPECT_EQ(testkit::World::frameName(n), p.frame) << p.name;
        EXPECT_FLOAT_EQ(n->getPositionX(), p.x) << p.name;
        EXPECT_FLOAT_EQ(n->getPositionY(), p.y) << p.name;
    }
    struct Button {
        const char* name;
        const char* frame;
        float x, y;
    };
    const Button buttons[] = {
        {"pauseButton", "game/mh/btn_pause.webp", 684, 1106}, {"itemShuffle", "game/mh/btn_item.webp", 120, 54},
        {"itemHint", "game/mh/btn_item.webp", 280, 54},       {"itemUndo", "game/mh/btn_item.webp", 440, 54},
        {"itemBomb", "game/mh/btn_item.webp", 600, 54},
    };
    for (const Button& b : buttons) {
        auto* button = dynamic_cast<TouchSprite*>(node(b.name));
        ASSERT_NE(button, nullptr) << b.name;
        // The picture of a TouchSprite belongs to its normal image, so the frame name is asked of
        // that image and not of the button node.
        EXPECT_EQ(testkit::World::frameName(button->getNormalImage()), b.frame) << b.name;
        EXPECT_NE(button->getSelectedImage(), nullptr) << b.name << ": pressed image made automatically";
        EXPECT_EQ(button->getPosition(), engine::Vec2(b.x, b.y)) << b.name;
    }
    // Only the panel of the mode shows; the board scroll view sits over the board area.
    EXPECT_TRUE(shown("stageHud"));
    EXPECT_FALSE(shown("arcadeHud"));
    EXPECT_FALSE(shown("versusHud"));
    EXPECT_TRUE(shown("pauseButton"));
    EXPECT_EQ(play->m_boardScroll->getPosition(), engine::Vec2(360, 580));
    EXPECT_EQ(play->m_boardScroll->getContentSize(), engine::Size(721, 928));
    EXPECT_EQ(play->m_tileLayer->getParent(), play->m_boardContent);
    // The tile layer's position counts inside m_boardContent, while the effect-follow layer is a
    // child of the scene. Going through world space and back into the scene's space makes the two
    // comparable, whatever offset the scroll view adds in between.
    const engine::Vec2 tiles = play->m_tileLayer->getParent()->convertToWorldSpace(play->m_tileLayer->getPosition());
    EXPECT_EQ(play->m_effectFollowLayer->getPosition(), play->convertToNodeSpace(tiles))
        << "the effect-follow layer stands over the tiles from the start";
    // Texts of string keys.
    for (const char* key : {"tutor_item_1", "mh_message_failed"}) {
        std::string expected = manager->getstringDataStr(key);
        // The string data marks a line break with "|" and the label holds a real one, so the
        // expected text needs the same replacement before the comparison.
        tnutils::ReplaceString(expected, "|", "\n");
        EXPECT_EQ(text(std::string(key) == "tutor_item_1" ? "itemBuyText" : "continueText"), expected);
    }
}

// The deal runs under the spinner; then the count-down animation plays, its start sound 0.7 s
// before its end, and play starts when it ends (2.5 s for the asset's "count").
TEST_F(MhScreen, DealUnderTheSpinnerThenTheCountDownStartsPlayAtTheAnimationsEnd) {
    ASSERT_NE(open(0, 2), nullptr);
    // Opening returns before the deal: the solver is ready, and the tiles arrive in the frames
    // stepped next.
    EXPECT_EQ(solver()->state, StageSolver_mh::kReady);
    ASSERT_TRUE(world->stepUntil([this] { return solver()->tileList.size() > 0; }, 2.f));
    ASSERT_TRUE(untilCountDown());
    EXPECT_FALSE(shown("spinnerLayer"));
    EXPECT_TRUE(shown("countdownLayer"));
    EXPECT_TRUE(play->m_tileLayer->isVisible());
    auto* anim = play->m_countdownAnim;
    ASSERT_NE(anim, nullptr);
    ASSERT_NE(anim->getCurrent(0), nullptr);
    EXPECT_EQ(anim->getCurrent(0)->getAnimation()->getName(), "count");
    const float length = anim->getCurrent(0)->getEndTime();
    // Both bounds matter to the timing below. Under 0.7 s the start sound would have no positive
    // moment to play at, and from 3 s on the cap on state time, not the end of the animation,
    // would start play.
    ASSERT_GT(length, 0.7f);
    ASSERT_LT(length, 3.0f);

    // The deal may end during the enter transition: count from the frame of state time 0.
    const double start = world->simTime() - solver()->stateTime;
    ASSERT_TRUE(world->stepUntil([this] { return played("MH_SND_GAME_READYGO") > 0; }, 4.f));
    // With a 2.5 s animation the sound is due 1.8 s after start. The scene acts on whole frames,
    // so two and a half frames of slack cover the rounding at both ends.
    EXPECT_NEAR(world->simTime() - start, length - 0.7, 2.5 * world->frameDt());
    // The sound comes while the solver is still ready; play must not begin together with it.
    EXPECT_EQ(solver()->state, StageSolver_mh::kReady);

    ASSERT_TRUE(untilState(StageSolver_mh::kPlay, 4.f));
    EXPECT_NEAR(world->simTime() - start, length, 2.5 * world->frameDt());
    EXPECT_FALSE(shown("effectLayer"));
    EXPECT_TRUE(solver()->isRunning);
    // Counted again after play has begun, so a second sound at the end of the animation would fail
    // here.
    EXPECT_EQ(played("MH_SND_GAME_READYGO"), 1);
}

TEST_F(MhScreen, PlayStartsAtThreeSecondsOfStateTimeWhenTheAnimationRunsLonger) {
    ASSERT_NE(open(0, 2), nullptr);
    ASSERT_TRUE(untilCountDown());
    // Subtracting the state time gives the moment the state began, even if some frames have passed
    // since. At 5.3 s of simulated time with 0.1 s of state time, the start is 5.2 s.
    const double start = world->simTime() - solver()->stateTime;
    // As if the animation outlasted the cap: its end never comes before 3 s.
    play->unschedule(ENGINE_TIMER(PlayScene_mh::showStartEnd));
    // With the callback for the animation's end removed, just the cap on state time is left to
    // start play. The 5 s limit leaves room past the expected 3 s.
    ASSERT_TRUE(untilState(StageSolver_mh::kPlay, 5.f));
    EXPECT_NEAR(world->simTime() - start, 3.0, 2.5 * world->frameDt());
}

TEST_F(MhScreen, FullAdPointsGrowPerStartOnlyOnceTheReviewWasHandled) {
    struct Case {
        int mode;
        bool reviewed;
        int gain;
    };
    // A stage start is worth one point, an arcade or versus start two, and without a handled
    // review the gain is 0 in the three modes. The first two rows differ in the review flag alone.
    for (const Case c : {Case{0, false, 0}, Case{0, true, 1}, Case{2, true, 2}, Case{1, true, 2}, Case{1, false, 0},
                         Case{2, false, 0}}) {
        // The points live in the manager and outlast a scene, so they go back to 0 before each
        // opening; otherwise the gain of the case before would be counted too.
        manager->setFullAdPoint(0);
        manager->m_saveData_mh->setReviewClicked(c.reviewed);
        // Versus against the computer: this device makes the board and play starts at once.
        ASSERT_NE(open(c.mode, c.mode == 0 ? 2 : 0, c.mode == 1), nullptr);
        // The points are read once play runs, since it is the start of play that adds them.
        ASSERT_TRUE(untilState(StageSolver_mh::kPlay));
        EXPECT_EQ(manager->getFullAdPoint(), c.gain) << c.mode << " " << c.reviewed;
    }
}

// A restart during the count-down drops its pending one-shots: the new deal gets its own full
// count-down, and the old end does not cut it short.
TEST_F(MhScreen, RestartDuringTheCountDownPlaysTheNewCountDownInFull) {
    ASSERT_NE(open(0, 2), nullptr);
    ASSERT_TRUE(untilCountDown());
    // One second in, both one-shots are still waiting: for a 2.5 s animation the sound is due at
    // 1.8 s and the end at 2.5 s. A leftover end would start play about 1.5 s after the reset.
    world->advance(1.0f);
    play->resetGame();
    // Asked right after the reset with no frame in between, because the new count-down schedules
    // the same two selectors again and would hide a leftover.
    EXPECT_FALSE(play->isScheduled(ENGINE_TIMER(PlayScene_mh::showStartEnd)));
    EXPECT_FALSE(play->isScheduled(ENGINE_TIMER(PlayScene_mh::showStartSound)));
    ASSERT_TRUE(untilCountDown());
    // Measured anew from the second count-down's state time; the first start would make the result
    // about a second too long.
    const double start = world->simTime() - solver()->stateTime;
    const float length = play->m_countdownAnim->getCurrent(0)->getEndTime();
    ASSERT_TRUE(untilState(StageSolver_mh::kPlay, 5.f));
    EXPECT_NEAR(world->simTime() - start, length, 2.5 * world->frameDt());
    // After a restart the board has to stand at its plain scale.
    EXPECT_EQ(play->m_boardScroll->getZoom(), 1.0f);
}

TEST_F(MhScreen, TutorialStageOpensWithTheTutorialInsteadOfTheDeal) {
    // These are stage indexes from 0, so index 0 is the stage a player sees as number 1. Index 2,
    // opened last, is the counter-check without a tutorial; the other stage tests use it for the
    // same reason.
    for (int stage : {0, 1, 4, 7, 9}) {
        ASSERT_NE(open(0, stage), nullptr);
        EXPECT_EQ(solver()->state, StageSolver_mh::kIntro) << stage;
        EXPECT_TRUE(shown("tutorialLayer")) << stage;
    }
    ASSERT_NE(open(0, 2), nullptr);
    EXPECT_FALSE(shown("tutorialLayer"));
}

// Every overlay group carries the pictures its table names.
TEST_F(MhScreen, OverlayGroupsCarryTheirPictures) {
    ASSERT_NE(open(0, 2), nullptr);
    struct Group {
        const char* root;
        std::vector<const char*> frames;
    };
    const Group groups[] = {
        {"itemBuyLayer",
         {"nopolygon/mh/popup_panel.webp", "common/mh/btn_close.webp", "game/mh/popup_img_shuffle0.webp",
          "common/mh/popup_price_btn.webp", "common/mh/coin.webp", "common/mh/coin_panel.webp"}},
        {"continueLayer",
         {"nopolygon/mh/popup_continue.webp", "game/mh/popup_img_shuffle1.webp", "game/mh/item_num_panel.webp",
          "common/mh/btn_ok.webp", "common/mh/button_ad_ok.webp", "common/mh/btn_close.webp",
          "menu/mh/ingame_img_hottime_x2.webp", "common/mh/main_img_hottime.webp"}},
        {"treasureLayer",
         {"common/mh/popup_txt_treasurebox.webp", "common/mh/coin.webp", "common/mh/item_hint.webp",
          "common/mh/item_shuffle.webp", "common/mh/item_bomb.webp", "common/mh/btn_yes.webp", "common/mh/btn_ok.webp"}},
        {"stageResultLayer",
         {"game/mh/result_text.webp", "common/mh/btn_close.webp", "common/mh/result_btn_menu.webp",
          "common/mh/result_btn_retry.webp", "common/mh/result_btn_next.webp", "game/mh/btn_share.webp",
          "game/mh/result_coin_line.webp", "game/mh/result_star1.webp"}},
        {"multiResultLayer", {"gameui/mh/result_multi_txt_win.webp", "gameui/mh/result_multi_txt_lose.webp"}},
        {"arcadeResultLayer", {"game/mh/result_arcade_new.webp", "common/mh/result_btn_retry.webp"}},
        {"tutorialLayer", {"game/mh/tutorial_panel.webp", "common/mh/result_btn_next.webp"}},
        {"oppWaitLayer", {"common/mh/loading.webp"}},
    };
    for (const Group& g : groups) {
        engine::Node* root = node(g.root);
        ASSERT_NE(root, nullptr) << g.root;
        std::vector<std::string> seen;
        // The search starts at the group's root and accepts any node, so a picture counts at any
        // depth. Only its presence is tested: order, repeats and further pictures in the group do
        // not matter.
        for (engine::Node* n : world->findAll([](engine::Node*) { return true; }, root))
            seen.push_back(testkit::World::frameName(n));
        for (const char* frame : g.frames)
            EXPECT_NE(std::find(seen.begin(), seen.end(), frame), seen.end()) << g.root << ": " << frame;
    }
    // The item-buy picture is one strip of the five kinds' pictures (kind 3 repeats the undo one).
    auto* strip = dynamic_cast<TiledSprite*>(node("itemBuyPicture"));
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->getCount(), 5);
    // The video buttons are pictures of files; the skeletons of the results are there.
    EXPECT_NE(play->m_continueVideoBtn, nullptr);
    // The result's video button exists from the start but is disabled, and its animation is
    // hidden.
    EXPECT_NE(play->m_resultVideoBtn, nullptr);
    EXPECT_FALSE(play->m_resultVideoBtn->isEnabled());
    EXPECT_FALSE(play->m_resultVideoAni->isVisible());
    for (const char* skeleton : {"resultStar1", "resultStar2", "resultStar3", "treasureIdleAni", "treasureOpenAni", "countdownAnim", "tutorialAni"})
        EXPECT_NE(dynamic_cast<engine::skel::SkeletonNode*>(node(skeleton)), nullptr) << skeleton;
    // The pulsing and turning nodes run their actions.
    EXPECT_EQ(play->m_tutorialNextBtn->getNumberOfRunningActions(), 1u);
    EXPECT_EQ(node("spinner")->getNumberOfRunningActions(), 1u);
    EXPECT_EQ(node("spinner")->getOpacity(), 128);
}

// One overlay at a time: every show hides the others (and the item-buy popup) first.
TEST_F(MhScreen, OverlaySwitchShowsOneOverlayByTypeAndKind) {
    // Type and kind are the two arguments of showEffectLayer. The layer list names whatever must
    // be visible afterwards, including a parent such as effectLayer along with the panel inside
    // it.
    struct Case {
        int mode, type, kind;
        std::vector<std::string> shownLayers;
        const char* messageKey;  // the message text, or null
    };
    // Type 0 is an effect, 1 the spinner, 2 the tutorial and 3 a message. Under type 3, kind 0 is
    // a win, 1 a loss and 2 the offer to continue. The mode picks the wording: 3/1 reads as failed
    // in stage play, time over in arcade and lost in versus.
    const std::vector<Case> cases = {
        {0, 0, 0, {"effectLayer", "countdownLayer"}, nullptr},
        {0, 0, 2, {"effectLayer", "freeShuffleLayer"}, nullptr},
        {0, 0, 1, {"effectLayer", "oppWaitLayer"}, nullptr},
        {0, 1, 0, {"spinnerLayer"}, nullptr},
        {0, 2, 3, {"tutorialLayer"}, nullptr},
        {0, 3, 0, {"messageLayer"}, "message_clear"},
        {0, 3, 1, {"messageLayer"}, "mh_message_failed"},
        {0, 3, 2, {"continueLayer"}, nullptr},
        {2, 3, 1, {"messageLayer"}, "message_timeover"},
        {1, 3, 0, {"messageLayer"}, "multi_result_win"},
        {1, 3, 1, {"messageLayer"}, "multi_result_lose"},
    };
    const std::vector<std::string> overlays = {"effectLayer",  "countdownLayer", "freeShuffleLayer",
                                               "tutorialLayer", "oppWaitLayer",  "spinnerLayer",
                                               "resultLayer",   "continueLayer", "messageLayer"};
    int mode = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + ": " + std::to_string(c.type) + "/" + std::to_string(c.kind));
        // A scene is opened just when the mode changes, so rows of one mode must stay together.
        // Within a mode the overlay of the row before is still up, which is what puts the hiding
        // to the test. Starting from -1 makes the first row open one.
        if (c.mode != mode) {
            ASSERT_NE(open(c.mode, c.mode == 0 ? 2 : 0, c.mode == 1), nullptr);
            ASSERT_TRUE(untilState(StageSolver_mh::kPlay));
            mode = c.mode;
        }
        // The time-over text depends on the elapsed time having reached the limit. No frame runs
        // between here and the line that sets it back to 0, so the solver never gets a tick with
        // the time used up.
        if (c.mode == 2) solver()->elapsed = solver()->timeLimit;  // arcade: the time is over
        // Turned on by hand for each row, so that finding it hidden afterwards proves the call hid
        // it.
        play->m_itemBuyLayer->setVisible(true);
        play->showEffectLayer(c.type, c.kind);
        EXPECT_FALSE(play->m_itemBuyLayer->isVisible());
        for (const std::string& o : overlays) {
            // The check goes both ways: a listed overlay must be visible and an unlisted one
            // hidden, so a leftover from the previous row is caught.
            const bool expected = std::find(c.shownLayers.begin(), c.shownLayers.end(), o) != c.shownLayers.end();
            EXPECT_EQ(node(o)->isVisible(), expected) << o;
        }
        if (c.messageKey) {
            EXPECT_EQ(text("messageText"), manager->getstringDataStr(c.messageKey));
        }
        if (c.mode == 2) solver()->elapsed = 0.f;
    }
    // The opponent-wait overlay goes by itself after 5 s.
    play->showEffectLayer(0, 1);
    // The two steps bracket the 5 s: still there after 4.9 s, gone after 5.1 s. The last check
    // makes sure the timer fires once and does not repeat.
    world->advance(4.9f);
    EXPECT_TRUE(play->m_oppWaitLayer->isVisible());
    world->advance(0.2f);
    EXPECT_FALSE(play->m_oppWaitLayer->isVisible());
    EXPECT_FALSE(play->isScheduled(ENGINE_TIMER(PlayScene_mh::hideOppWaitEffect)));
}

// Each kind of play opens through the loading layer on its own screen, deals under the spinner,
// counts down and plays.
TEST_F(MhScreen, StageTutorialArcadeAndComputerVersusEachDealCountDownAndPlay) {
    struct Case {
        const char* kind;
        int mode, stage;
        bool computer;
        const char* hud;
    };
    for (const Case c : {Case{"stage", 0, 2, false, "stageHud"}, Case{"tutorial", 0, 1, false, "stageHud"},
                         Case{"arcade", 2, 0, false, "arcadeHud"}, Case{"versus", 1, 0, true, "versusHud"}}) {
        SCOPED_TRACE(c.kind);
        ASSERT_NE(open(c.mode, c.stage, c.computer), nullptr);
        EXPECT_EQ(play->getScene(), world->runningScene());
        EXPECT_TRUE(shown(c.hud));
        if (std::string(c.kind) == "tutorial") {
            ASSERT_EQ(solver()->state, StageSolver_mh::kIntro);
            // The tutorial waits in the intro state until its next button is tapped; the frame
            // after the tap takes the solver on to the deal. From there this row follows the same
            // path as the other three.
            ASSERT_TRUE(world->tapNode(play->m_tutorialNextBtn));
            world->step(1);
            // The deal runs under the spinner with the board hidden.
            ASSERT_EQ(solver()->state, StageSolver_mh::kReady);
            EXPECT_TRUE(shown("spinnerLayer"));
            EXPECT_FALSE(play->m_tileLayer->isVisible());
        }
        ASSERT_TRUE(untilCountDown());
        EXPECT_FALSE(shown("spinnerLayer"));
        EXPECT_TRUE(shown("countdownLayer"));
        ASSERT_TRUE(untilState(StageSolver_mh::kPlay, 4.f));
        // Reaching the play state is not enough: input must be open too and tiles must lie on the
        // board.
        EXPECT_TRUE(solver()->canUserInput());
        EXPECT_GT(solver()->remaining, 0);
        if (c.mode != 1) {
            EXPECT_EQ(text(c.mode == 2 ? "arcadeRemainLabel" : "stageRemainLabel"), std::to_string(solver()->remaining));
        }
        if (c.mode == 1) {
            // Nothing has been cleared when play starts, so the total that the rail's percentages
            // are measured against must equal the tiles left. The computer player must be running
            // by then as well.
            EXPECT_EQ(solver()->multiTileTotal, solver()->remaining);
            EXPECT_TRUE(solver()->aiActive);
        }
        world->advance(1.f);
        if (c.mode == 0) {
            // Slightly under the full second, to allow for the frame on which counting begins.
            EXPECT_GT(solver()->elapsed, 0.9f);
        }
    }
}

// ---- the stage HUD ----

TEST_F(MhScreen, StageHudShowsStageNumberTilesLeftAndTheGauge) {
    ASSERT_NE(open(0, 2), nullptr);
    ASSERT_TRUE(untilState(StageSolver_mh::kPlay));
    // Stage index 2 is shown to the player as number 3.
    EXPECT_EQ(text("stageLabel"), "3");
    EXPECT_EQ(text("stageRemainLabel"), std::to_string(solver()->remaining));
    // The star markers stand at the star times: 0, a quarter and half of the gauge.
    EXPECT_FLOAT_EQ(node("starMark1")->getPositionX(), 0.f);
    // The gauge is 352 wide: a quarter of it is 88 and half is 176.
    EXPECT_FLOAT_EQ(node("starMark2")->getPositionX(), 88.f);
    EXPECT_FLOAT_EQ(node("starMark3")->getPositionX(), 176.f);

    // With a quarter of the time used, three quarters of the gauge remain: 0.75 * 352 = 264. The
    // frame stepped next adds a little more time, hence the tolerance of one unit.
    solver()->elapsed = solver()->timeLimit * 0.25f;
    world->step(1);
    EXPECT_NEAR(play->m_gaugeFill->getTextureRect().size.width, 0.75f * 352.f, 1.f);
}

TEST_F(MhScreen, StarsGoAtHalfAndAQuarterOfTheTimeOnePerTick) {
    ASSERT_NE(open(0, 2), nullptr);
    ASSERT_TRUE(untilState(StageSolver_mh::kPlay));
    const float limit = solver()->timeLimit;
    // The sound is counted from this value on, so plays before this point do not matter.
    const int lost = played("MH_SND_GAME_STARLOST");

    // With 49 % used, 51 % is left, still above half after two more frames, so no star may go yet.
    solver()->elapsed = limit * 0.49f;
    world->step(2);
    EXPECT_EQ(solver()->stars, 3);
    // Crossing both thresholds at once: the third star in this tick, the second in the next.
    solver()->elapsed = limit * 0.8f;
    // From here the ticks are called by hand with a frame time of 0, so a single star step can be
    // seen. With 80 % used, 20 % is left, below both thresholds, yet each refreshUiTick takes one
    // star: 3 to 2, then 2 to 1.
    solver()->onTimer(0.f);
    play->refreshUiTick(0.f);
    EXPECT_EQ(solver()->stars, 2);
    EXPECT_FALSE(play->m_stars[2]->isVisible());
    EXPECT_TRUE(play->m_stars[1]->isVisible());
    play->refreshUiTick(0.f);
    EXPECT_EQ(solver()->stars, 1);
    EXPECT_FALSE(play->m_stars[1]->isVisible());
    EXPECT_TRUE(play->m_stars[0]->isVisible());
    // One sound for each star lost, even though both thresholds were passed together.
    EXPECT_EQ(played("MH_SND_GAME_STARLOST"), lost + 2);
    solver()->elapsed = limit;
    play->refreshUiTick(0.f);
    EXPECT_EQ(solver()->stars, 1) << "the first star is never lost by time";

    // A retry shows all three again.
    play->resetGame();
    // By now stars two and three were hidden, so finding them visible shows that the reset
    // restores them.
    for (engine::Node* star : play->m_stars) EXPECT_TRUE(star->isVisible());
}

// ---- arcade ----

TEST(MhHudMath, ArcadeGaugeColourAndStarLossByTimeLeft) {
    struct Fill {
        float r;
        int index;
    };
    // The upper edge belongs to the lower band: up to 0.2 is index 0, up to 0.4 index 1, up to 0.7
    // index 2, and anything above is index 3.
    for (const Fill f : {Fill{0.f, 0}, Fill{0.2f, 0}, Fill{0.21f, 1}, Fill{0.4f, 1}, Fill{0.7f, 2}, Fill{0.7001f, 3},
                         Fill{1.f, 3}})
        EXPECT_EQ(hud_mh::arcadeFillIndex(f.r), f.index) << f.r;
    // The fraction is the time left over the limit, (120 - 60) / 120 = 0.5, held between 0 and 1.
    // Elapsed time past the limit gives 0 and a negative one gives 1.
    EXPECT_FLOAT_EQ(hud_mh::remainingFraction(60.f, 120.f), 0.5f);
    EXPECT_FLOAT_EQ(hud_mh::remainingFraction(500.f, 120.f), 0.f);
    EXPECT_FLOAT_EQ(hud_mh::remainingFraction(-3.f, 120.f), 1.f);
    EXPECT_FLOAT_EQ(hud_mh::remainingFraction(5.f, 0.f), 1.f) << "no limit: a full gauge, no NaN";
    // 40 tiles, limit 120 s: the third star after 60 s, the second after 90 s.
    EXPECT_EQ(hud_mh::starsAfterTick(3, hud_mh::remainingFraction(60.f, 120.f)), 3);
    // A star goes once the fraction is below its threshold, not on it. At 60 s exactly 0.5 is left
    // and the third star stays; at 60.1 s it is 59.9 / 120, about 0.499, and it goes. The second
    // star does the same at 0.25, between 90 s and 90.1 s.
    EXPECT_EQ(hud_mh::starsAfterTick(3, hud_mh::remainingFraction(60.1f, 120.f)), 2);
    EXPECT_EQ(hud_mh::starsAfterTick(2, hud_mh::remainingFraction(90.f, 120.f)), 2);
    EXPECT_EQ(hud_mh::starsAfterTick(2, hud_mh::remainingFraction(90.1f, 120.f)), 1);
    EXPECT_EQ(hud_mh::starsAfterTick(1, 0.f), 1);
}

TEST_F(MhScreen, ArcadeHudShowsScoreAndTheGaugeInTheColourOfTheTimeLeft) {
    ASSERT_NE(open(2, 0), nullptr);
    EXPECT_TRUE(shown("arcadeHud"));
    EXPECT_FALSE(shown("stageHud"));
    ASSERT_TRUE(untilState(StageSolver_mh::kPlay));
    // The file numbers run against the index: index 0, for the least time left, is gauge5, and
    // index 3, for a full gauge, is gauge2.
    const char* fills[4] = {"nopolygon/mh/gauge5.webp", "nopolygon/mh/gauge4.webp", "nopolygon/mh/gauge3.webp",
                            "nopolygon/mh/gauge2.webp"};
    struct Case {
        float r;
        int fill;
    };
    for (const Case c : {Case{1.f, 3}, Case{0.7f, 2}, Case{0.3f, 1}, Case{0.f, 0}}) {
        // The elapsed time is worked back from the fraction wanted: for 0.3 it is 0.7 of the
        // limit, and the fill must be 0.3 * 352 = 105.6 wide. The refresh is called directly, so
        // no frame moves the time and the solver never ticks at the limit.
        solver()->elapsed = solver()->timeLimit * (1.f - c.r);
        play->refreshUiTick(0.f);
        int visible = 0;
        for (engine::Sprite* f : play->m_arcadeFills) visible += f->isVisible();
        // The four fills share one place, so just one may show at a time.
        EXPECT_EQ(visible, 1) << c.r;
        EXPECT_TRUE(play->m_arcadeFills[c.fill]->isVisible()) << c.r;
        EXPECT_EQ(testkit::World::frameName(play->m_arcadeFills[c.fill]), fills[c.fill]);
        EXPECT_NEAR(play->m_arcadeFills[c.fill]->getTextureRect().size.width, c.r * 352.f, 0.5f) << c.r;
        EXPECT_FALSE(play->m_gaugeFill->isVisible());
    }
    solver()->elapsed = 0.f;
    // Far beyond 32 bits, so a score cut down to an int on its way to the label would show up as a
    // different number.
    solver()->score = 1234567890123LL;
    play->refreshUi();
    EXPECT_EQ(text("scoreLabel"), "1234567890123");
    EXPECT_EQ(text("arcadeRemainLabel"), std::to_string(solver()->remaining));
}

// ---- versus against the computer ----

TEST_F(MhScreen, VersusRailMovesBothFlagsAndTheOpponentsBoardBlinksPastEightyPercent) {
    // One country with a picture and one value that is no country code at all: the scene must
    // still open, and the opponent's flag must move along the rail like any other.
    manager->m_myInfo->m_country = "KR";
    manager->m_oppInfo->m_country = "../../x";
    manager->m_oppInfo->m_name = "a-rather-long-name";
    ASSERT_NE(open(1, 0, true), nullptr);
    EXPECT_TRUE(shown("versusHud"));
    EXPECT_FALSE(shown("pauseButton")) << "no pause in versus";
    ASSERT_TRUE(untilState(StageSolver_mh::kPlay));
    solver()->aiActive = false;  // the computer stands still for the check
    EXPECT_EQ(play->m_myFlag->getPositionX(), 33.f);
    EXPECT_EQ(play->m_oppFlag->getPositionX(), 597.f);
    // The opponent's name is cut by getShortName(12) to fit under the flag, while the player's own
    // flag carries a fixed text from the string data.
    EXPECT_EQ(text("oppFlagName"), manager->m_oppInfo->getShortName(12));
    EXPECT_EQ(text("myFlagName"), manager->getstringDataStr("playerme"));
    // The mini board hangs on the flag, so moving the flag carries it along.
    EXPECT_EQ(play->m_myMiniBoard->getParent(), play->m_myFlag);

    solver()->multiTileTotal = 100;
    solver()->myRemaining = 60;
    solver()->oppRemaining = 20;  // 80 %: not yet
    play->refreshUi();
    // One percent cleared moves a flag by 2.25. With 60 of 100 tiles left the player has cleared
    // 40 %: 33 + 90 = 123. The opponent comes from the other side with 80 % cleared: 597 - 180 =
    // 417.
    EXPECT_FLOAT_EQ(play->m_myFlag->getPositionX(), 33.f + 40.f * 225.f / 100.f);
    EXPECT_FLOAT_EQ(play->m_oppFlag->getPositionX(), 597.f - 80.f * 225.f / 100.f);
    EXPECT_EQ(play->m_oppMiniBoard->getNumberOfRunningActions(), 0u);
    // 19 tiles left is 81 % cleared, the first whole step past the limit; exactly 80 % must not
    // start the blinking.
    solver()->oppRemaining = 19;
    play->refreshUi();
    EXPECT_TRUE(solver()->m_bOppBoardTinted);
    EXPECT_EQ(play->m_oppMiniBoard->getNumberOfRunningActions(), 1u);
    // A quarter of a second into the blinking the board has reached full red.
    world->advance(0.25f);
    EXPECT_EQ(play->m_oppMiniBoard->getColor(), engine::Color3B(255, 0, 0));
    solver()->oppRemaining = 90;  // the blinking stays once started
    play->refreshUi();
    // Still one action: the opponent is back at 10 % cleared, yet the blinking is neither stopped
    // nor started a second time.
    EXPECT_EQ(play->m_oppMiniBoard->getNumberOfRunningActions(), 1u);

    solver()->multiTileTotal = 0;  // no board yet: both flags at their start
    play->refreshUi();
    EXPECT_EQ(play->m_myFlag->getPositionX(), 33.f);
    EXPECT_EQ(play->m_oppFlag->getPositionX(), 597.f);
}

TEST(MhHudMath, VersusPercentagesAreRealAndZeroWithoutABoard) {
    EXPECT_FLOAT_EQ(hud_mh::clearedPercent(100, 19), 81.f);
    EXPECT_FLOAT_EQ(hud_mh::clearedPercent(0, 0), 0.f);
    // One of three tiles cleared is 33.33 %; whole-number division would give 33 and make the
    // flags move in jumps.
    EXPECT_FLOAT_EQ(hud_mh::clearedPercent(3, 2), 100.f / 3.f) << "a real percentage, not an integer one";
}

TEST_F(MhScreen, VersusFlagsFallBackToNoneWhenTheCountryHasNoPicture) {
    manager->m_myInfo->m_country = "KR";
    manager->m_oppInfo->m_country = "zz";
    ASSERT_NE(open(1, 0, true), nullptr);
    // The saved code is in capitals while the picture's file name is in small letters, so the
    // lookup has to bridge the two.
    EXPECT_EQ(play->m_myFlag->getContentSize(), engine::Sprite::createFromFile("country/kr.webp")->getContentSize());
    auto* none = engine::Sprite::createFromFile("country/none.webp");
    auto* opp = dynamic_cast<engine::Sprite*>(play->m_oppFlag);
    ASSERT_NE(opp, nullptr);
    // The same file yields the same texture object, so comparing pointers shows which picture the
    // flag carries.
    EXPECT_EQ(opp->getTexture(), none->getTexture());
}

// ---- item bar, gold and hot time ----

TEST_F(MhScreen, ItemBarShowsStocksLocksAndInVersusDisablesAnEmptyStock) {
    SaveData_mh* save = manager->m_saveData_mh;
    // The hint's opening stage comes from the game's own table, so the test still holds if that
    // stage is moved. Item indexes here are 0 for shuffle, 1 for hint and 3 for bomb.
    const int hintOpens = VarList_mh::getInstance()->get_ItemOpenStage(1);
    // Group 2 holds the unlock marks and group 0 the stocks. The hint starts locked and with none
    // in stock, and there are five shuffles; opening the stage has to change the lock but not the
    // stock.
    save->setAppData(2, 2, 0);
    save->setAppData(0, 4, 0);
    save->setAppData(0, 3, 5);
    ASSERT_NE(open(0, hintOpens), nullptr);
    EXPECT_EQ(save->getAppData(2, 2), 1.f) << "reaching its stage unlocks the hint";
    EXPECT_TRUE(play->m_itemBtn[1]->isEnabled());
    EXPECT_TRUE(play->m_itemPic[1]->isVisible());
    EXPECT_FALSE(play->m_itemLock[1]->isVisible());
    EXPECT_EQ(text("itemHintCount"), "0") << "an empty stock still shows its count in stage play";
    EXPECT_EQ(text("itemShuffleCount"), "5");

    save->setAppData(2, 5, 0);  // the bomb still locked
    ASSERT_NE(open(1, 0, true), nullptr);
    EXPECT_FALSE(play->m_itemBtn[3]->isEnabled());
    EXPECT_TRUE(play->m_itemLock[3]->isVisible());
    EXPECT_FALSE(play->m_itemPic[3]->isVisible());
    // The hint was unlocked by the stage opened before and the save is the same, so here the empty
    // stock alone is what disables it. The bomb is disabled by its lock, and the shuffle, with
    // five left, stays usable.
    EXPECT_FALSE(play->m_itemBtn[1]->isEnabled()) << "versus: no hint left, no hint for this game";
    EXPECT_TRUE(play->m_itemLock[1]->isVisible());
    EXPECT_TRUE(play->m_itemBtn[0]->isEnabled());
}

TEST_F(MhScreen, GoldLabelsAndHotTimeMarksFollowWithinASecond) {
    manager->m_saveData_mh->setAppData(0, 1, 321.f);
    // Moves the test clock on by an hour at a time (3600000 ms) until hot time is over. The limit
    // of 24 steps, one day, keeps the loop from running forever; the assertion after it catches a
    // clock that never got there.
    for (int i = 0; i < 24 && manager->isHotTime(); ++i) manager->m_clockMs += 3600000;
    ASSERT_FALSE(manager->isHotTime());
    ASSERT_NE(open(0, 2), nullptr);
    for (const char* label : {"continueGoldLabel", "resultGoldLabel", "itemBuyGoldLabel"})
        EXPECT_EQ(text(label), "321") << label;
    for (engine::Node* mark : {play->m_resultVideoHot, play->m_resultHotBanner, play->m_continueVideoHot,
                               play->m_continueHotBanner})
        EXPECT_FALSE(mark->isVisible());
    for (int i = 0; i < 24 && !manager->isHotTime(); ++i) manager->m_clockMs += 3600000;
    ASSERT_TRUE(manager->isHotTime());
    // The scene is already open when hot time begins, so the marks must follow by themselves. A
    // little over one second lets a once-a-second refresh come round.
    world->advance(1.05f);
    for (engine::Node* mark : {play->m_resultVideoHot, play->m_resultHotBanner, play->m_continueVideoHot,
                               play->m_continueHotBanner})
        EXPECT_TRUE(mark->isVisible());
}

// ---- entering and leaving ----

TEST_F(MhScreen, EnteringPlaysTheScenesTrackShowsTheBannerAndReportsTheScreen) {
    struct Case {
        int mode;
        const char* screen;
        bool banner;
    };
    const char* tracks[5] = {"mh/snd02.wav", "mh/snd26.wav", "mh/snd27.wav", "mh/snd28.wav", "mh/snd29.wav"};
    for (const Case c : {Case{0, "PLAY_STAGE", true}, Case{2, "PLAY_ARCADE", true}, Case{1, "PLAY_MULTI", false}}) {
        SCOPED_TRACE(c.screen);
        // Calls made for the previous row would spoil the counts, so the record is emptied before
        // the scene opens, not after.
        javabridge::JavaSide::instance().clearCalls();
        ASSERT_NE(open(c.mode, c.mode == 0 ? 2 : 0, c.mode == 1), nullptr);
        // The scene chooses one of five tracks, so the test reads the chosen index and checks that
        // the matching file is the one playing.
        EXPECT_NE(world->audio().musicPath().find(tracks[play->m_bgmIndex]), std::string::npos);
        EXPECT_EQ(javaCalls("showAd"), c.banner ? 1u : 0u);
        if (!c.banner) {
            EXPECT_GT(javaCalls("hideAd"), 0u);
        }
        const auto named = javabridge::JavaSide::instance().callsTo("sendScreenname");
        // The count is asserted before the first entry is read. Exactly one report per opening
        // also rules out a second one during the transition.
        ASSERT_EQ(named.size(), 1u);
        EXPECT_EQ(*std::get<std::optional<std::string>>(named[0].args[0]), c.screen);
        EXPECT_EQ(javaCalls("sendTrackerScreenInfo"), 1u);
        // The cast turns the scene into its listener base, so that both sides of the comparison
        // have the same pointer type.
        EXPECT_EQ(manager->m_rewardListener, static_cast<RewardListener*>(play));
        EXPECT_EQ(manager->getMainLayer(), play);
        if (c.mode != 1) {
            // Without a real opponent the opponent's data is filled with the computer's name and
            // country. Versus is left out of this check.
            EXPECT_EQ(manager->m_oppInfo->m_name, "Computer");
            EXPECT_EQ(manager->m_oppInfo->m_country, "com");
        }
    }
}

// The equipped tile set's sheet is loaded for the scene's life.
TEST_F(MhScreen, EquippedTileSetSheetComesAndGoesWithTheScene) {
    // The saved number counts from 0 and the folders from 1, so 7 selects card8.
    manager->m_saveData_mh->setAppData(0, 2, 7);
    engine::SpriteFrameCache* cache = engine::SpriteFrameCache::getInstance();
    // Removed first, so that finding the sheet loaded afterwards can only come from opening the
    // scene.
    cache->removeSheet("mh/card/card8/card.plist");
    ASSERT_NE(open(0, 2), nullptr);
    EXPECT_TRUE(cache->isSheetLoaded("mh/card/card8/card.plist"));
    play->OnClick_Stage_End();
    ASSERT_TRUE(world->stepUntil([this] { return world->runningLayer<MenuScene>() != nullptr; }, 10.f));
    // The menu is already running when the wait ends; a few more frames let the old scene go, and
    // its sheet with it.
    world->step(3);
    EXPECT_FALSE(cache->isSheetLoaded("mh/card/card8/card.plist"));
}

// The full-screen ad on the way out: only after the review was handled, with 2 or more points,
// and without an invitation or a search-again waiting.
TEST_F(MhScreen, LeavingShowsTheFullScreenAdOnlyWhenItsRuleHolds) {
    struct Case {
        const char* what;
        bool reviewed;
        int points;
        bool invited;
        bool research;
        bool ad;
    };
    // The first row meets the whole rule. Each of the others breaks one condition and keeps the
    // rest, so a failing row names the condition at fault.
    const Case cases[] = {
        {"two points", true, 2, false, false, true},   {"one point", true, 1, false, false, false},
        {"no review", false, 5, false, false, false},  {"invitation", true, 3, true, false, false},
        {"search again", true, 3, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(open(0, 2), nullptr);
        // Set after opening and used before play starts, so the start of play cannot add to the
        // points and the count at the end is exact.
        manager->m_saveData_mh->setReviewClicked(c.reviewed);
        manager->setFullAdPoint(c.points);
        manager->m_bInvited = c.invited;
        manager->m_bResearchMatch = c.research;
        javabridge::JavaSide::instance().clearCalls();
        play->OnClick_Stage_End();
        ASSERT_TRUE(world->stepUntil([this] { return world->runningLayer<MenuScene>() != nullptr; }, 10.f));
        EXPECT_EQ(javaCalls("showFullAd"), c.ad ? 1u : 0u);
        // Showing the ad uses up the points; when it is not shown they are kept for the next time.
        EXPECT_EQ(manager->getFullAdPoint(), c.ad ? 0 : c.points);
        EXPECT_FALSE(manager->m_bPlayActive);
        // Both flags live in the manager and outlast the scene, so they are cleared before the
        // next row opens one.
        manager->m_bInvited = false;
        manager->m_bResearchMatch = false;
    }
}

// ---- leaving ----

TEST_F(MhScreen, LeavingCancelsWhatTheSceneScheduledAndSavesOnTheWayOut) {
    ASSERT_NE(open(1, 0, true), nullptr);
    ASSERT_TRUE(untilCountDown());
    // A pointer of its own, since the test goes on asking about this scene after the menu has
    // replaced it.
    PlayScene_mh* leaving = play;
    engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
    EXPECT_TRUE(scheduler->isScheduled(ENGINE_TIMER(PlayScene_mh::tick), leaving));
    EXPECT_TRUE(scheduler->isScheduled(ENGINE_TIMER(PlayScene_mh::showStartEnd), leaving));
    // The extra reference keeps the scene alive through the change to the menu, so that the moment
    // of its destruction is chosen by the release further down.
    leaving->retain();
    leaving->OnClick_Stage_End();
    // Touches are off as soon as leaving begins, before the menu is there, so a second tap cannot
    // start another exit.
    EXPECT_FALSE(leaving->isTouchSwitchOn());
    ASSERT_TRUE(world->stepUntil([this] { return world->runningLayer<MenuScene>() != nullptr; }, 10.f));
    world->step(2);
    EXPECT_NE(manager->getMainLayer(), leaving);
    leaving->release();  // the last reference: the destructor runs
    world->step(1);
    // After the release the pointer no longer refers to a living object; it is handed to the
    // scheduler as an address to look up and must not be read through.
    for (auto sel : {ENGINE_TIMER(PlayScene_mh::tick), ENGINE_TIMER(PlayScene_mh::showStartEnd),
                     ENGINE_TIMER(PlayScene_mh::showStartSound), ENGINE_TIMER(PlayScene_mh::hideOppWaitEffect)})
        EXPECT_FALSE(scheduler->isScheduled(sel, leaving));
    EXPECT_FALSE(manager->m_bGamePaused);
}

// A stage file that holds nothing deals nothing: back to the menu, nothing booked.
TEST_F(MhScreen, StageWithoutALayoutLeavesForTheMenuWithoutBooking) {
    // An empty stage file in a temporary folder, put at the front of the search path, is found
    // before the real one. This has to be in place before the scene opens and reads its stage.
    const std::string dir = world->tempDir() + "/nostages";
    engine::FileService* files = engine::FileService::getInstance();
    files->createDirectory(dir);
    files->createDirectory(dir + "/raw");
    ASSERT_TRUE(files->writeBytes(dir + "/raw/mh_stage_all.dat", {}));
    files->addSearchPath(dir, true);
    const int before = manager->m_saveData_mh->getQuestIndex(0, 0);
    ASSERT_NE(open(0, 5), nullptr);
    bool booked = false;
    ASSERT_TRUE(world->stepUntil(
        [&] {
            // Runs after each step and remembers whether the solver was ever seen in one of the
            // two states, since either could be over by the time the menu appears. The scene can
            // be gone already, so it is looked up anew and checked for null.
            if (PlayScene_mh* p = world->runningLayer<PlayScene_mh>())
                booked = booked || p->m_solver->state == StageSolver_mh::kBookkeeping ||
                         p->m_solver->state == StageSolver_mh::kSuccess;
            return world->runningLayer<MenuScene>() != nullptr;
        },
        10.f));
    EXPECT_FALSE(booked);
    // The visit must leave the saved progress as it was.
    EXPECT_EQ(manager->m_saveData_mh->getQuestIndex(0, 0), before);
}

// No versus maps at all: the computer's map is 0, nothing is dealt, and the scene goes back to
// the menu instead of dividing by the map count.
TEST_F(MhScreen, ComputerVersusWithoutVersusMapsGoesBackToTheMenu) {
    const std::string dir = world->tempDir() + "/nomaps";
    engine::FileService* files = engine::FileService::getInstance();
    files->createDirectory(dir);
    files->createDirectory(dir + "/raw");
    ASSERT_TRUE(files->writeBytes(dir + "/raw/mh_stage_m_all.dat", {}));
    files->addSearchPath(dir, true);
    // The number of versus maps is held in the manager apart from the file, so emptying the file
    // alone would leave the old count in use.
    manager->m_multiStageCount_mh = 0;
    ASSERT_NE(open(1, 0, true), nullptr);
    EXPECT_EQ(solver()->multiMapIndex, 0);
    EXPECT_TRUE(world->stepUntil([this] { return world->runningLayer<MenuScene>() != nullptr; }, 10.f));
}

}  // namespace
