// Pausing the Mahjong game, the app going away and coming back, the back key's rules, the pause
// popup with its switches, retry, give-up and versus watchdog, and the ways out to the menu.
#include <functional>
#include <string>
#include <vector>

#include "core/MessageJson.h"
#include "core/PlayerDataInfo.h"
#include "foundation/PopLayer.h"
#include "foundation/ProgressTimerProc.h"
#include "foundation/TNZoomScrollView.h"
#include "mh_scene_fixture.h"
#include "scenes/menu/MenuScene.h"

namespace {

// Helpers for pausing by button, key or app event. Popups are found through the layer they stand
// on and their buttons by picture, since both are made only when needed.
class MhPause : public mhtest::MhSceneTest {
public:
    // A scene of the mode in play; the computer opponent stands still.
    PlayScene_mh* playing(int mode = 0) {
        // Stage games open index 2, which is stage 3; the other modes open index 0. Mode 0 is
        // stage, 1 versus and 2 arcade.
        if (open(mode, mode == 0 ? 2 : 0, mode == 1) == nullptr) return nullptr;
        if (!untilState(StageSolver_mh::kPlay)) return nullptr;
        // Held still so that the computer cannot finish its board during the long waits of the
        // versus tests.
        if (mode == 1) solver()->aiActive = false;
        javabridge::JavaSide::instance().clearCalls();
        return play;
    }

    // The button of a frame under root (popups place theirs by frame).
    TouchSprite* button(engine::Node* root, const char* frame) const {
        // Only a visible button counts. With no match the result is null, which tap answers with
        // false, so a missing button fails the ASSERT_TRUE around the tap.
        for (engine::Node* n : world->findAll([](engine::Node* n) { return dynamic_cast<TouchSprite*>(n); }, root)) {
            auto* b = static_cast<TouchSprite*>(n);
            if (b->getNormalImage() && testkit::World::frameName(b->getNormalImage()) == frame && world->isShown(b))
                return b;
        }
        return nullptr;
    }
    bool tap(engine::Node* n) {
        // Takes null as a miss. Two frames run in either case, so the effects of the tap are there
        // when the caller looks.
        const bool hit = n != nullptr && world->tapNode(n);
        world->step(2);
        return hit;
    }
    PopLayer* popOn(TnLayer* layer) const {
        // Searches only the layers put on top of the given one: the confirm of retry or give-up is
        // found from m_pauseLayer, the versus notice from play.
        for (const _LayerData* d : layer->m_upperLayers)
            if (auto* pop = dynamic_cast<PopLayer*>(d->layer)) return pop;
        return nullptr;
    }
    // The pause layer exists while it is not shown, so being attached to the scene is what tells
    // whether it is up.
    bool pauseShown() const { return play->m_pauseLayer->getParent() == play; }
    bool watchdogArmed() const {
        // Asks for the timer and not for the popup, because in versus the watchdog can run on a
        // pause layer that is not attached.
        return play->m_pauseLayer->isScheduled(ENGINE_TIMER(PauseLayer_mh::pauseCheckTimer));
    }
    // Goes through the main layer and not the play scene, so the way from the app event to the
    // running scene is tested too.
    void goAway() { manager->getMainLayer()->onPause(); }
    void comeBack() { manager->getMainLayer()->onResume(); }
    bool untilMenu(float seconds = 10.f) {
        return world->stepUntil([this] { return world->runningLayer<MenuScene>() != nullptr; }, seconds);
    }
};

// The three places are the engine's state, the manager's m_bGamePaused and the paused node tree.
// Continue must undo them together, or the game would be left half paused.
TEST_F(MhPause, PauseButtonRecordsThePauseInThreePlacesAndContinueUndoesIt) {
    ASSERT_NE(playing(), nullptr);
    engine::Node* spinner = node("spinner");
    world->step(10);
    const float elapsed = solver()->elapsed;

    ASSERT_TRUE(tap(play->m_pauseButton));
    EXPECT_EQ(solver()->state, StageSolver_mh::kPause);
    // The state to return to is kept apart from kPause; continue brings back this saved state.
    EXPECT_EQ(solver()->savedState, StageSolver_mh::kPlay);
    EXPECT_TRUE(manager->m_bGamePaused);
    EXPECT_TRUE(pauseShown());
    EXPECT_TRUE(play->isPaused());
    EXPECT_TRUE(spinner->isPaused()) << "the whole tree stands still";
    // The count animator has a pause flag of its own, so the paused node tree does not vouch for
    // it.
    EXPECT_TRUE(play->m_countAnimator->m_bPaused);
    EXPECT_FALSE(play->isTouchSwitchOn()) << "the modal popup takes the input";
    EXPECT_TRUE(play->isKeySwitchOn()) << "the back key still reaches the scene";
    EXPECT_EQ(javaCalls("showMidAd"), 1u);
    world->advance(1.f);
    // Compared exactly after a whole second: not even one tick may have added to the play time.
    EXPECT_EQ(solver()->elapsed, elapsed) << "the tick stands still";
    EXPECT_FALSE(watchdogArmed()) << "the watchdog is for versus only";

    ASSERT_TRUE(tap(button(play->m_pauseLayer, "common/option_continue.webp")));
    EXPECT_EQ(solver()->state, StageSolver_mh::kPlay);
    EXPECT_FALSE(manager->m_bGamePaused);
    EXPECT_FALSE(pauseShown());
    EXPECT_FALSE(play->isPaused());
    EXPECT_FALSE(spinner->isPaused());
    EXPECT_FALSE(play->m_countAnimator->m_bPaused);
    EXPECT_TRUE(play->isTouchSwitchOn());
    world->advance(0.5f);
    EXPECT_GT(solver()->elapsed, elapsed);
}

TEST_F(MhPause, PauseButtonAndBackKeyDoNothingDuringTheCountDown) {
    ASSERT_NE(open(0, 2), nullptr);
    ASSERT_TRUE(untilCountDown());
    // The tap may hit or miss; only a tap that hits and pauses the game counts as a failure.
    EXPECT_FALSE(world->tapNode(play->m_pauseButton) && solver()->state == StageSolver_mh::kPause);
    world->back();
    world->step(2);
    EXPECT_EQ(solver()->state, StageSolver_mh::kReady);
    EXPECT_FALSE(pauseShown());
}

// The back key's rules, in their order: each situation and what one press does there.
TEST_F(MhPause, BackKeyRulesInTheirOrder) {
    // arrange brings a fresh game into the situation, then the back key is pressed once, and check
    // looks at the outcome. Both get the fixture as an argument, so the table's functions need no
    // captures.
    struct Case {
        const char* situation;
        int mode;
        std::function<void(MhPause&)> arrange;
        std::function<void(MhPause&)> check;
    };
    const std::vector<Case> cases = {
        {"playing: pause", 0, [](MhPause&) {},
         [](MhPause& t) {
             EXPECT_EQ(t.solver()->state, StageSolver_mh::kPause);
             EXPECT_TRUE(t.pauseShown());
         }},
        {"paused: resume", 0, [](MhPause& t) { t.play->setPaues(true); },
         [](MhPause& t) {
             EXPECT_EQ(t.solver()->state, StageSolver_mh::kPlay);
             EXPECT_FALSE(t.pauseShown());
         }},
        {"item-buy popup: closed, no pause", 2, [](MhPause& t) { t.play->m_itemBuyLayer->setVisible(true); },
         [](MhPause& t) {
             // The popup uses up the press: it closes and the game stays in play.
             EXPECT_FALSE(t.play->m_itemBuyLayer->isVisible());
             EXPECT_EQ(t.solver()->state, StageSolver_mh::kPlay);
         }},
        {"no-moves offer: declined, the game ends lost", 0,
         [](MhPause& t) { t.solver()->changeState(StageSolver_mh::kNoMoves); },
         [](MhPause& t) {
             EXPECT_FALSE(t.play->m_continueLayer->isVisible());
             EXPECT_TRUE(t.untilState(StageSolver_mh::kFinal));
             EXPECT_FALSE(t.solver()->isWin);
         }},
        {"final state: to the menu", 0, [](MhPause& t) { t.solver()->stopGame(); },
         [](MhPause& t) { EXPECT_TRUE(t.untilMenu()); }},
        {"versus in play: asked to give up, the game runs on", 1, [](MhPause&) {},
         [](MhPause& t) {
             // Versus has no pause on the back key: a question is put over the scene while the
             // engine runs on.
             PopLayer* pop = t.popOn(t.play);
             ASSERT_NE(pop, nullptr);
             EXPECT_EQ(testkit::World::labelText(pop->getMessageLabel()), t.keyText("gamegiveup"));
             EXPECT_EQ(t.solver()->state, StageSolver_mh::kPlay);
             EXPECT_TRUE(t.solver()->isRunning);
         }},
        {"versus paused: nothing", 1, [](MhPause& t) { t.play->setPaues(true); },
         [](MhPause& t) { EXPECT_EQ(t.solver()->state, StageSolver_mh::kPause); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        // Each row has a new game, so nothing arranged for one situation reaches the next.
        ASSERT_NE(playing(c.mode), nullptr);
        c.arrange(*this);
        // One frame lets the arranged state take effect before the key is pressed; the one after
        // the key does the same for its result.
        world->step(1);
        world->back();
        world->step(1);
        c.check(*this);
    }
}

// Two presses in one game show the precedence: the first is spent on the popup, and only the
// second reaches the pause.
TEST_F(MhPause, BackKeyWithTheItemBuyPopupClosesItAndTheNextPauses) {
    ASSERT_NE(playing(), nullptr);
    play->m_itemBuyLayer->setVisible(true);
    world->back();
    EXPECT_FALSE(play->m_itemBuyLayer->isVisible());
    EXPECT_EQ(solver()->state, StageSolver_mh::kPlay);
    world->back();
    EXPECT_EQ(solver()->state, StageSolver_mh::kPause);
}

TEST_F(MhPause, BackgroundInStagePlayPausesWithThePopupAndStaysPausedAfterTheReturn) {
    ASSERT_NE(playing(), nullptr);
    goAway();
    EXPECT_EQ(solver()->state, StageSolver_mh::kPause);
    EXPECT_TRUE(pauseShown());
    // Coming back must not resume a stage game by itself; after another second the popup is still
    // waiting for the player.
    comeBack();
    world->advance(1.f);
    EXPECT_EQ(solver()->state, StageSolver_mh::kPause);
    EXPECT_TRUE(pauseShown());
    EXPECT_FALSE(watchdogArmed());
}

// Versus: going away during a game loses it at once; the watchdog runs on the popup, which is
// not even shown, and coming back within 20 s cancels it.
TEST_F(MhPause, BackgroundInVersusLosesTheGameAndTheWatchdogEndsOnlyAnAbsenceOfTwentySeconds) {
    ASSERT_NE(playing(1), nullptr);
    const int losses = manager->m_saveData_mh->getLose();
    goAway();
    EXPECT_TRUE(play->m_bMyLeft);
    EXPECT_FALSE(pauseShown()) << "versus never shows the popup on going away";
    EXPECT_TRUE(watchdogArmed());
    // 10 s away and 12 s after the return make 22 s, past the limit of 20. A watchdog that was
    // only held up and not cancelled would show its toast by then.
    world->advance(10.f);
    comeBack();
    EXPECT_FALSE(watchdogArmed());
    world->advance(12.f);
    EXPECT_EQ(javaCalls("makeToast"), 0u);
    EXPECT_TRUE(solver()->isGameEndPorcess());
    EXPECT_EQ(manager->m_saveData_mh->getLose(), losses + 1) << "the engine's bookkeeping books the loss once";

    // Away for good: after 20 s the toast and the menu.
    ASSERT_NE(playing(1), nullptr);
    goAway();
    // Just over the 20 s limit, so the toast has come and the way to the menu has begun.
    world->advance(20.5f);
    EXPECT_EQ(javaCalls("makeToast"), 1u);
    EXPECT_TRUE(untilMenu());
}

TEST_F(MhPause, VersusPauseWatchdogLeavesAfterTwentySecondsAndContinueCancelsIt) {
    ASSERT_NE(playing(1), nullptr);
    play->setPaues(true);
    EXPECT_TRUE(pauseShown());
    EXPECT_TRUE(watchdogArmed());
    world->advance(15.f);
    ASSERT_TRUE(tap(button(play->m_pauseLayer, "common/option_continue.webp")));
    EXPECT_FALSE(watchdogArmed());
    EXPECT_EQ(solver()->state, StageSolver_mh::kPlay);
    // 15 s paused and 6 s of play make 21 s since the pause began, so a watchdog that had survived
    // continue would have struck.
    world->advance(6.f);
    EXPECT_EQ(javaCalls("makeToast"), 0u);

    play->setPaues(true);
    // The second pause is timed from its own start; 20.2 s takes it just past the limit.
    world->advance(20.2f);
    EXPECT_EQ(javaCalls("makeToast"), 1u);
    const auto toasts = javabridge::JavaSide::instance().callsTo("makeToast");
    // Asserted before the first call is indexed and its text compared with the string table.
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(*std::get<std::optional<std::string>>(toasts[0].args[0]), manager->getstringDataStr("pausegametimeerror"));
    EXPECT_TRUE(untilMenu());
}

TEST_F(MhPause, EffectSwitchClicksOnlyWhenTurnedOnAndMusicRestartsTheScenesOwnTrack) {
    ASSERT_NE(playing(), nullptr);
    play->setPaues(true);
    world->step(2);
    // Taken after the popup is up, so that only clicks made by the switches count against it.
    const int clicks = played("MH_BTN_CLICK");
    ASSERT_TRUE(manager->getSoundOn());
    ASSERT_TRUE(tap(button(play->m_pauseLayer, "common/mh/pause_btn_effect_on.webp")));
    EXPECT_FALSE(manager->getSoundOn());
    // The buttons are named for the state they show: with effects off, the off button is visible,
    // and tapping it turns them on again.
    EXPECT_TRUE(play->m_pauseLayer->m_soundOffButton->isVisible());
    EXPECT_FALSE(play->m_pauseLayer->m_soundOnButton->isVisible());
    EXPECT_EQ(played("MH_BTN_CLICK"), clicks);
    ASSERT_TRUE(tap(button(play->m_pauseLayer, "common/mh/pause_btn_effect_off.webp")));
    EXPECT_TRUE(manager->getSoundOn());
    EXPECT_EQ(played("MH_BTN_CLICK"), clicks + 1);

    // Indexed by the scene's m_bgmIndex, so the track that returns must be the one this scene had
    // chosen. The path is searched for the name and not compared whole, because it may carry a
    // folder in front.
    const char* tracks[5] = {"mh/snd02.wav", "mh/snd26.wav", "mh/snd27.wav", "mh/snd28.wav", "mh/snd29.wav"};
    ASSERT_TRUE(tap(button(play->m_pauseLayer, "common/mh/pause_btn_bgm_on.webp")));
    EXPECT_FALSE(manager->getMusicOn());
    EXPECT_FALSE(world->audio().isMusicPlaying());
    ASSERT_TRUE(tap(button(play->m_pauseLayer, "common/mh/pause_btn_bgm_off.webp")));
    EXPECT_TRUE(manager->getMusicOn());
    EXPECT_NE(world->audio().musicPath().find(tracks[play->m_bgmIndex]), std::string::npos)
        << world->audio().musicPath();
}

TEST_F(MhPause, RetryConfirmedStartsTheSameStageAfreshAndTheBackKeyOnTheConfirmOnlyClosesIt) {
    ASSERT_NE(playing(), nullptr);
    play->setPaues(true);
    world->step(2);
    ASSERT_TRUE(tap(button(play->m_pauseLayer, "common/option_retry.webp")));
    PopLayer* confirm = popOn(play->m_pauseLayer);
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(testkit::World::labelText(confirm->getMessageLabel()), keyText("gameretry"));
    // If this press reached the scene, the back key's rule for a paused game would resume it; the
    // checks below show that it did not.
    world->back();  // closes the confirm only
    world->step(3);
    EXPECT_EQ(popOn(play->m_pauseLayer), nullptr);
    EXPECT_TRUE(pauseShown());
    EXPECT_EQ(solver()->state, StageSolver_mh::kPause);

    ASSERT_TRUE(tap(button(play->m_pauseLayer, "common/option_retry.webp")));
    ASSERT_TRUE(tap(button(popOn(play->m_pauseLayer), "common/mh/btn_yes.webp")));
    EXPECT_FALSE(pauseShown());
    EXPECT_FALSE(manager->m_bGamePaused);
    EXPECT_EQ(solver()->state, StageSolver_mh::kReady) << "a new deal and count-down";
    EXPECT_EQ(PlayScene_mh::m_stageIdx, 2);
    ASSERT_TRUE(untilState(StageSolver_mh::kPlay));
    // The play time starts again with the new deal, so just after the count-down it is still under
    // a second.
    EXPECT_LT(solver()->elapsed, 1.f);
}

// Paused by going away during the count-down, then retried: the old count-down's end must not
// start the new game early.
TEST_F(MhPause, RetryAfterAPausedCountDownPlaysTheWholeNewCountDown) {
    ASSERT_NE(open(0, 2), nullptr);
    ASSERT_TRUE(untilCountDown());
    world->advance(1.f);
    goAway();
    ASSERT_EQ(solver()->state, StageSolver_mh::kPause);
    // Time goes by while the first count-down is paused, before the retry replaces it.
    world->advance(3.f);
    // Called directly, without the confirm popup, because only the restart itself matters here.
    play->m_pauseLayer->gameRetry();
    ASSERT_TRUE(untilCountDown());
    // untilCountDown may return some time into the state; taking off stateTime gives the moment
    // the new count-down began.
    const double start = world->simTime() - solver()->stateTime;
    ASSERT_TRUE(untilState(StageSolver_mh::kPlay, 5.f));
    // The wait must match the animation's full length to within 2.5 frames. An end left over from
    // the old count-down, which was already a second in, would make it clearly too short.
    EXPECT_NEAR(world->simTime() - start, play->m_countdownAnim->getCurrent(0)->getEndTime(),
                2.5 * world->frameDt());
}

TEST_F(MhPause, VersusRetryGivesTheGameUpAndGiveUpLeavesForTheMenu) {
    ASSERT_NE(playing(1), nullptr);
    const int losses = manager->m_saveData_mh->getLose();
    play->setPaues(true);
    world->step(2);
    ASSERT_TRUE(tap(button(play->m_pauseLayer, "common/option_retry.webp")));
    // In versus the confirmed retry deals no new game: the running one is given up and counted as
    // a loss.
    ASSERT_TRUE(tap(button(popOn(play->m_pauseLayer), "common/mh/btn_yes.webp")));
    EXPECT_FALSE(watchdogArmed());
    EXPECT_FALSE(pauseShown());
    // Gives the engine time to end the game and book the loss before the count is read.
    world->advance(3.f);
    EXPECT_TRUE(solver()->isGameEndPorcess());
    EXPECT_EQ(manager->m_saveData_mh->getLose(), losses + 1);

    ASSERT_NE(playing(0), nullptr);
    play->setPaues(true);
    world->step(2);
    ASSERT_TRUE(tap(button(play->m_pauseLayer, "common/option_menu.webp")));
    PopLayer* confirm = popOn(play->m_pauseLayer);
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(testkit::World::labelText(confirm->getMessageLabel()), keyText("gamegiveup"));
    ASSERT_TRUE(tap(button(confirm, "common/mh/btn_yes.webp")));
    // Touch goes off as soon as the way out begins, so no further tap can act on the scene before
    // the menu is there.
    EXPECT_FALSE(play->isTouchSwitchOn());
    EXPECT_TRUE(untilMenu());
}

// Leaving a running versus game without stopping it counts the loss when the scene goes.
TEST_F(MhPause, VersusGiveUpByTheBackKeyCountsTheLossAtDestruction) {
    ASSERT_NE(playing(1), nullptr);
    const int losses = manager->m_saveData_mh->getLose();
    // The loss is kept in two records, the Mahjong save data and the player's own info, and each
    // must go up by exactly one.
    const int recordLosses = manager->m_myInfo->m_lose;
    world->back();
    world->step(1);
    PopLayer* pop = popOn(play);
    ASSERT_NE(pop, nullptr);
    ASSERT_TRUE(tap(button(pop, "common/mh/btn_yes.webp")));
    EXPECT_TRUE(solver()->isRunning) << "the engine is not stopped";
    ASSERT_TRUE(untilMenu());
    // The menu can be running before the old scene is gone; these frames let it be destroyed,
    // which is when the loss is booked.
    world->step(3);
    EXPECT_EQ(manager->m_saveData_mh->getLose(), losses + 1);
    EXPECT_EQ(manager->m_myInfo->m_lose, recordLosses + 1);
}

TEST_F(MhPause, EffectFollowLayerTakesTheBoardZoomAndPlaceOnAMovedBoard) {
    ASSERT_NE(playing(), nullptr);
    play->m_boardScroll->setZoom(1.5f);
    // Event 9 makes the effect layer copy the board's zoom and place; event 4 below must leave
    // both alone.
    play->scrollEvent(play->m_boardScroll, 9);
    EXPECT_FLOAT_EQ(play->m_effectFollowLayer->getScale(), 1.5f);
    // The two layers have different parents, so the tile layer's position is taken to world space
    // and from there into the scene's space before they are compared.
    const engine::Vec2 tiles =
        play->m_tileLayer->getParent()->convertToWorldSpace(play->m_tileLayer->getPosition());
    EXPECT_EQ(play->m_effectFollowLayer->getPosition(), play->convertToNodeSpace(tiles));
    play->scrollEvent(play->m_boardScroll, 4);  // other events leave it
    play->setPaues(true);
    play->setPaues(false);
    EXPECT_FLOAT_EQ(play->m_effectFollowLayer->getScale(), 1.5f);
}

// The ways out: stage and arcade stop the engine; versus leaves the match and lets the engine
// run, so that the destruction books the loss; the quit of a running versus game stays.
TEST_F(MhPause, WaysOutByModeTheirEngineAndTheMenu) {
    // out is the handler called on the scene. stopped says whether the engine must be in kFinal
    // right after it, leaves whether touch goes off and the menu follows.
    struct Case {
        const char* way;
        int mode;
        void (PlayScene_mh::*out)();
        bool stopped;
        bool leaves;
    };
    const Case cases[] = {
        {"stage end", 0, &PlayScene_mh::OnClick_Stage_End, true, true},
        {"game end", 2, &PlayScene_mh::OnClick_Game_End, true, true},
        {"menu end, versus", 1, &PlayScene_mh::OnClick_Menu_End, false, true},
        {"pause, to the stage", 0, &PlayScene_mh::OnClick_Pause_GoStage, true, true},
        {"quit, versus in play", 1, &PlayScene_mh::OnClick_Quit_End, true, false},
        {"quit, stage", 0, &PlayScene_mh::OnClick_Quit_End, true, true},
        {"quit cancelled", 0, &PlayScene_mh::OnClick_Quit_Cancel, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        ASSERT_NE(playing(c.mode), nullptr);
        // Only this way out starts from a paused game, so its row shows that leaving also clears
        // m_bGamePaused.
        if (c.out == &PlayScene_mh::OnClick_Pause_GoStage) play->setPaues(true);
        (play->*c.out)();
        // Compares two truth values, so a row with stopped false also fails if the engine was
        // stopped.
        EXPECT_EQ(solver()->state == StageSolver_mh::kFinal, c.stopped);
        EXPECT_EQ(play->isTouchSwitchOn(), !c.leaves);
        EXPECT_FALSE(manager->m_bGamePaused);
        if (c.leaves) {
            EXPECT_TRUE(untilMenu());
        } else {
            // A second of waiting would bring out a scene change that had been started with a
            // delay.
            world->advance(1.f);
            EXPECT_EQ(world->runningLayer<PlayScene_mh>(), play);
        }
    }
}

}  // namespace
