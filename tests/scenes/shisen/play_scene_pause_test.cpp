// Pause, the back key and the ways out of the Shisen-sho play screen, as a player meets them:
// the pause button, the back key and the background, each keeping the engine's pause state,
// the manager's pause flag and the popup in step; every row of the back-key list; the exits;
// retry and give up through their confirms; the popup's switches; the versus watchdog.
#include <functional>
#include <set>

#include "foundation/PopLayer.h"
#include "foundation/ProgressTimerProc.h"
#include "foundation/TNZoomScrollView.h"
#include "scenes/menu/MenuScene.h"
#include "scenes/shisen/PlaySceneRules.h"
#include "ss_scene_fixture.h"

namespace {

using sstest::SsPlayTest;

class SsPause : public SsPlayTest {
protected:
    void SetUp() override {
        SsPlayTest::SetUp();
        tutorialsDone();
    }

    // A game under way: stage 1, or the computer game in versus.
    PlayScene* playing(int mode = 0) {
        if (mode == 1) *manager->m_bHost = true;
        PlayScene* p = open(mode, 1, mode == 1);
        if (p) {
            EXPECT_TRUE(untilPlaying());
        }
        return p;
    }
    void TearDown() override {
        *manager->m_bHost = false;
        SsPlayTest::TearDown();
    }

    bool popupShown() const {
        for (_LayerData* d : play->m_upperLayers)
            if (d->layer == play->m_pauseLayer) return play->m_pauseLayer->getParent() == play;
        return false;
    }
    // The three records of a pause, and the scene's own timers and actions standing still.
    void expectPaused(bool paused, const std::string& how) {
        EXPECT_EQ(state() == StageSolver::kPause, paused) << how;
        if (paused) {
            EXPECT_EQ(engine()->savedState, StageSolver::kPlay) << how;
        }
        EXPECT_EQ(manager->m_bGamePaused, paused) << how;
        EXPECT_EQ(popupShown(), paused) << how;
        EXPECT_EQ(play->isPaused(), paused) << how;
        EXPECT_EQ(play->m_progressTimer->m_bPaused, paused) << how;
        EXPECT_EQ(engine()->running, !paused) << how;
    }
    PopLayer* confirm(TnLayer* over) const {
        for (_LayerData* d : over->m_upperLayers)
            if (auto* p = dynamic_cast<PopLayer*>(d->layer)) return p;
        return nullptr;
    }
    // The confirm's button showing a frame.
    engine::Node* button(PopLayer* pop, const char* frame) const {
        for (engine::Node* n :
             world->findAll([](engine::Node* x) { return dynamic_cast<TouchSprite*>(x) != nullptr; }, pop)) {
            auto* b = static_cast<TouchSprite*>(n);
            if (b->getNormalImage() && world->frameName(b->getNormalImage()) == frame) return b;
        }
        return nullptr;
    }
    static std::string text(AppManager* m, const char* key) {
        std::string t = m->getstringDataStr(key);
        for (char& c : t)
            if (c == '|') c = '\n';
        return t;
    }
    bool inMenuSoon() {
        world->advance(2.f);
        return world->runningLayer<MenuScene>() != nullptr;
    }
    void closeScene() {
        world->run(engine::Scene::create());
        world->step(2);
    }
};

TEST_F(SsPause, ButtonBackKeyAndBackgroundPauseWithTheThreeRecordsInStep) {
    struct Way {
        const char* name;
        std::function<void()> pause;
    };
    const Way ways[] = {
        {"button", [&] { world->tapNode(play->m_pauseButton); }},
        {"back key", [&] { world->back(); }},
        {"background", [&] { toBackground(); }},
    };
    for (const Way& w : ways) {
        ASSERT_NE(playing(), nullptr);
        w.pause();
        world->step();
        expectPaused(true, w.name);
        const float elapsed = engine()->elapsed;
        world->advance(1.f);
        EXPECT_EQ(engine()->elapsed, elapsed) << w.name;
        // Coming back leaves the game paused.
        toForeground();
        expectPaused(true, w.name);
        // A second pause changes nothing.
        play->setPaues(true);
        EXPECT_EQ(engine()->savedState, StageSolver::kPlay);
        closeScene();
    }
}

TEST_F(SsPause, ContinueAndTheBackKeyResume) {
    struct Way {
        const char* name;
        std::function<void()> resume;
    };
    const Way ways[] = {
        {"continue", [&] { world->tapNode(play->m_pauseLayer->m_continueButton); }},
        {"back key", [&] { world->back(); }},
    };
    for (const Way& w : ways) {
        ASSERT_NE(playing(), nullptr);
        // The popup is added and removed again each time.
        for (int round = 0; round < 2; ++round) {
            play->setPaues(true);
            javabridge::JavaSide::instance().clearCalls();
            const float elapsed = engine()->elapsed;
            w.resume();
            world->step();
            expectPaused(false, w.name);
            EXPECT_EQ(state(), StageSolver::kPlay) << w.name;
            EXPECT_EQ(javaCalls("showAd"), 1u) << w.name;
            EXPECT_EQ(javaCalls("hideMidAd"), 1u) << w.name;
            world->advance(0.5f);
            EXPECT_GT(engine()->elapsed, elapsed + 0.4f) << w.name;
        }
        closeScene();
    }
}

TEST_F(SsPause, ThePauseButtonTakesNothingOutsidePlay) {
    ASSERT_NE(open(0, 1), nullptr);
    ASSERT_EQ(state(), StageSolver::kReady);
    world->tapNode(play->m_pauseButton);
    EXPECT_NE(state(), StageSolver::kPause);
    EXPECT_FALSE(manager->m_bGamePaused);
}

// Background while the shop is open or while the game ends does not pause.
TEST_F(SsPause, BackgroundDuringTheShopOrAResultDoesNotPause) {
    ASSERT_NE(playing(), nullptr);
    play->m_bShopOpen = true;
    toBackground();
    EXPECT_NE(state(), StageSolver::kPause);
    play->m_bShopOpen = false;
    engine()->stopGame();
    toBackground();
    EXPECT_EQ(state(), StageSolver::kFinal);
    EXPECT_FALSE(manager->m_bGamePaused);
}

// Every row of the back-key list, each set up as a player would meet it; the first matching
// row acts.
TEST_F(SsPause, EveryRowOfTheBackKeyList) {
    struct Case {
        const char* rule;
        int mode;
        bool play;  // wait for play before the set-up
        std::function<void()> setUp;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"shop shown: the shop's own back key", 0, true,
         [&] {
             play->openShop(false);  // the real shop, as the no-gold path opens it
             world->step(2);
         },
         [&] {
             EXPECT_TRUE(world->stepUntil([&] { return !play->m_bShopOpen; }, 2.f));  // the shop closed itself
             EXPECT_EQ(state(), StageSolver::kPlay);
         }},
        {"stage-clear gift shown: close it", 0, true, [&] { play->showObject(play->m_giftLayer); },
         [&] { EXPECT_FALSE(play->m_giftLayer->isVisible()); }},
        {"paused, confirm open over the popup: nothing", 0, true,
         [&] {
             play->setPaues(true);
             world->tapNode(play->m_pauseLayer->m_retryButton);
             ASSERT_NE(confirm(play->m_pauseLayer), nullptr);
         },
         [&] {
             world->step(2);
             EXPECT_EQ(state(), StageSolver::kPause);
             EXPECT_EQ(confirm(play->m_pauseLayer), nullptr);  // the confirm took the key
         }},
        {"paused: resume (stage, arcade)", 2, true, [&] { play->setPaues(true); },
         [&] { EXPECT_EQ(state(), StageSolver::kPlay); }},
        {"paused: nothing (versus)", 1, true, [&] { play->setPaues(true); },
         [&] { EXPECT_EQ(state(), StageSolver::kPause); }},
        {"no-moves or time-over offer shown: decline, the game ends lost", 0, true,
         [&] {
             engine()->changeState(StageSolver::kNoMovesOffer);
             ASSERT_TRUE(play->m_noMoveLayer->isVisible());
         },
         [&] {
             EXPECT_TRUE(engine()->ended);
             EXPECT_FALSE(engine()->win);
             EXPECT_FALSE(play->m_noMoveLayer->isVisible());
             EXPECT_NE(state(), StageSolver::kNoMovesOffer);
         }},
        {"game over, final state: to the menu (stage, arcade)", 0, true, [&] { engine()->stopGame(); },
         [&] {
             EXPECT_FALSE(play->isTouchSwitchOn());
             EXPECT_TRUE(inMenuSoon());
         }},
        {"game ending: nothing (stage, arcade)", 0, true, [&] { engine()->ended = true; },
         [&] {
             EXPECT_EQ(state(), StageSolver::kPlay);
             EXPECT_FALSE(manager->m_bGamePaused);
         }},
        {"shop open: nothing", 0, true, [&] { play->m_bShopOpen = true; },
         [&] { EXPECT_EQ(state(), StageSolver::kPlay); }},
        {"tutorial shown: skip it, the count-down starts", 0, true, [&] { play->showObject(play->m_tutorialLayer); },
         [&] { EXPECT_EQ(state(), StageSolver::kReady); }},
        {"item armed: disarm", 0, true,
         [&] {
             engine()->setRemoveOne(true);
             ASSERT_TRUE(play->m_itemUseLayer2->isVisible());
         },
         [&] {
             EXPECT_FALSE(engine()->isRemoveOne());
             EXPECT_FALSE(play->m_itemUseLayer2->isVisible());
         }},
        {"help shown: close it", 0, true,
         [&] {
             play->showObject(play->m_helpLayer);
             play->m_helpPageIdx = 2;
         },
         [&] {
             EXPECT_FALSE(play->m_helpLayer->isVisible());
             EXPECT_EQ(play->m_helpPageIdx, 0);
         }},
        {"no-gold shown: hide it", 1, true, [&] { play->showObject(play->m_multiNoGoldLayer); },
         [&] { EXPECT_FALSE(play->m_multiNoGoldLayer->isVisible()); }},
        {"playing: pause (stage, arcade)", 0, true, [] {}, [&] { expectPaused(true, "back key"); }},
        {"otherwise nothing (stage, arcade)", 0, false, [&] { ASSERT_EQ(state(), StageSolver::kReady); },
         [&] { EXPECT_EQ(state(), StageSolver::kReady); }},
        {"versus over, final state: leave the match, to the menu", 1, true, [&] { engine()->stopGame(); },
         [&] { EXPECT_TRUE(inMenuSoon()); }},
        {"versus ending: nothing", 1, true, [&] { engine()->ended = true; },
         [&] {
             EXPECT_EQ(state(), StageSolver::kPlay);
             EXPECT_EQ(confirm(play), nullptr);
         }},
        {"versus playing: ask to give up", 1, true, [] {},
         [&] {
             EXPECT_NE(state(), StageSolver::kPause);
             EXPECT_NE(confirm(play), nullptr);
         }},
    };
    std::set<std::string> met;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        if (c.mode == 1) *manager->m_bHost = true;
        ASSERT_NE(open(c.mode, 1, c.mode == 1), nullptr);
        if (c.play) {
            ASSERT_TRUE(untilPlaying());
        }
        c.setUp();
        const BackKeyRule* rule = ssrules::firstBackKeyRule(*play);
        ASSERT_NE(rule, nullptr);
        EXPECT_STREQ(rule->name, c.rule);
        met.insert(rule->name);
        world->back();
        world->step();
        c.check();
        closeScene();
    }
    size_t n = 0;
    const BackKeyRule* rules = ssrules::backKeyRules(&n);
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(met.count(rules[i].name), 1u) << rules[i].name;
}

// The time-over offer of arcade play is declined by the back key as the no-moves one is.
TEST_F(SsPause, TheBackKeyDeclinesTheTimeOverOffer) {
    ASSERT_NE(playing(2), nullptr);
    engine()->changeState(StageSolver::kArcadeTimeOver);
    ASSERT_TRUE(play->m_noTimeLayer->isVisible());
    world->back();
    EXPECT_TRUE(engine()->ended);
    EXPECT_FALSE(play->m_noTimeLayer->isVisible());
}

// The ways out of the exits table.
TEST_F(SsPause, TheWaysOut) {
    struct Case {
        const char* name;
        int mode;
        std::function<void(PlayScene*)> leave;
        int stateAfter;  // -1: not stopped (still playing)
        bool toMenu;
    };
    const Case cases[] = {
        {"stage end", 0, [](PlayScene* p) { p->OnClick_Stage_End(); }, StageSolver::kFinal, true},
        {"game end", 2, [](PlayScene* p) { p->OnClick_Game_End(); }, StageSolver::kFinal, true},
        {"menu end", 0, [](PlayScene* p) { p->OnClick_Menu_End(); }, StageSolver::kFinal, true},
        {"menu end, versus", 1, [](PlayScene* p) { p->OnClick_Menu_End(); }, -1, true},
        {"paused, go menu", 0,
         [](PlayScene* p) {
             p->setPaues(true);
             p->OnClick_Pause_GoMenu();
         },
         StageSolver::kFinal, true},
        {"paused, go stage", 0,
         [](PlayScene* p) {
             p->setPaues(true);
             p->OnClick_Pause_GoStage();
         },
         StageSolver::kFinal, true},
        {"quit end", 0, [](PlayScene* p) { p->OnClick_Quit_End(); }, StageSolver::kFinal, true},
        {"quit end, versus running", 1, [](PlayScene* p) { p->OnClick_Quit_End(); }, StageSolver::kFinal, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(playing(c.mode), nullptr);
        c.leave(play);
        EXPECT_FALSE(manager->m_bGamePaused);
        EXPECT_EQ(state(), c.stateAfter < 0 ? int{StageSolver::kPlay} : c.stateAfter);
        EXPECT_EQ(play->isTouchSwitchOn(), !c.toMenu);
        EXPECT_EQ(inMenuSoon(), c.toMenu);
        closeScene();
    }
}

// Retry asks first: no keeps the game paused, yes deals the stage again with a new count-down.
TEST_F(SsPause, RetryGoesThroughItsConfirm) {
    ASSERT_NE(playing(), nullptr);
    world->tapNode(play->m_pauseButton);
    ASSERT_EQ(state(), StageSolver::kPause);
    world->tapNode(play->m_pauseLayer->m_retryButton);
    PopLayer* pop = confirm(play->m_pauseLayer);
    ASSERT_NE(pop, nullptr);
    EXPECT_EQ(pop->getMessageLabel()->getString(), text(manager, "gameretry"));
    ASSERT_NE(button(pop, "common/mh/btn_no.webp"), nullptr);
    world->tapNode(button(pop, "common/mh/btn_no.webp"));
    world->step(2);
    EXPECT_EQ(confirm(play->m_pauseLayer), nullptr);
    EXPECT_EQ(state(), StageSolver::kPause);

    world->tapNode(play->m_pauseLayer->m_retryButton);
    pop = confirm(play->m_pauseLayer);
    ASSERT_NE(pop, nullptr);
    world->tapNode(button(pop, "common/mh/btn_yes.webp"));
    world->step(2);
    EXPECT_FALSE(manager->m_bGamePaused);
    EXPECT_FALSE(popupShown());
    EXPECT_EQ(state(), StageSolver::kReady);
    EXPECT_FALSE(engine()->win);
    EXPECT_TRUE(untilPlaying());
}

// Give up asks first; yes leaves for the menu, the stage game stopped.
TEST_F(SsPause, GiveUpGoesThroughItsConfirm) {
    ASSERT_NE(playing(), nullptr);
    play->setPaues(true);
    world->tapNode(play->m_pauseLayer->m_giveUpButton);
    PopLayer* pop = confirm(play->m_pauseLayer);
    ASSERT_NE(pop, nullptr);
    EXPECT_EQ(pop->getMessageLabel()->getString(), text(manager, "gamegiveup"));
    world->tapNode(button(pop, "common/mh/btn_yes.webp"));
    world->step();
    EXPECT_EQ(state(), StageSolver::kFinal);
    EXPECT_FALSE(manager->m_bGamePaused);
    EXPECT_TRUE(inMenuSoon());
}

// In versus the back key asks to give up; yes leaves for the menu.
TEST_F(SsPause, VersusBackKeyAsksToGiveUp) {
    ASSERT_NE(playing(1), nullptr);
    world->back();
    PopLayer* pop = confirm(play);
    ASSERT_NE(pop, nullptr);
    EXPECT_FALSE(play->isTouchSwitchOn());  // the modal popup holds the screen
    world->tapNode(button(pop, "common/mh/btn_yes.webp"));
    EXPECT_TRUE(inMenuSoon());
}

TEST_F(SsPause, TheEffectsSwitchClicksOnlyWhenSwitchedOnAndMusicRestarts) {
    manager->setSoundOn(true);
    manager->setMusicOn(true);
    ASSERT_NE(playing(), nullptr);
    play->setPaues(true);
    PauseLayer* pause = play->m_pauseLayer;
    EXPECT_TRUE(pause->m_soundOnButton->isVisible());
    EXPECT_FALSE(pause->m_soundOffButton->isVisible());
    const int clicks = sounds("BTN_CLICK");
    world->tapNode(pause->m_soundOnButton);
    EXPECT_FALSE(manager->getSoundOn());
    EXPECT_TRUE(pause->m_soundOffButton->isVisible());
    EXPECT_EQ(sounds("BTN_CLICK"), clicks);
    world->tapNode(pause->m_soundOffButton);
    EXPECT_TRUE(manager->getSoundOn());
    EXPECT_EQ(sounds("BTN_CLICK"), clicks + 1);

    world->tapNode(pause->m_musicOnButton);
    EXPECT_FALSE(manager->getMusicOn());
    EXPECT_EQ(world->audio().musicState(), engine::MusicState::NONE);
    world->tapNode(pause->m_musicOffButton);
    EXPECT_TRUE(manager->getMusicOn());
    EXPECT_EQ(world->audio().musicPath(), "mfx/snd2.wav");
    EXPECT_EQ(world->audio().musicState(), engine::MusicState::PLAYING);
}

// How-to resumes the game behind the help pages; the engine stays frozen until they close.
TEST_F(SsPause, HowToResumesBehindTheHelpPages) {
    ASSERT_NE(playing(), nullptr);
    play->setPaues(true);
    world->tapNode(play->m_pauseLayer->m_howToButton);
    EXPECT_FALSE(manager->m_bGamePaused);
    EXPECT_EQ(state(), StageSolver::kPlay);
    EXPECT_TRUE(play->m_helpLayer->isVisible());
    const float elapsed = engine()->elapsed;
    world->advance(1.f);
    EXPECT_EQ(engine()->elapsed, elapsed);
    world->back();  // closes the pages
    world->advance(0.5f);
    EXPECT_GT(engine()->elapsed, elapsed);
}

// A versus pause longer than 20 s ends with a toast and the menu; resuming earlier cancels it.
TEST_F(SsPause, TheVersusWatchdogEndsALongPause) {
    for (bool resumeEarly : {true, false}) {
        SCOPED_TRACE(resumeEarly);
        ASSERT_NE(playing(1), nullptr);
        javabridge::JavaSide::instance().clearCalls();
        play->setPaues(true);
        world->advance(10.f);
        if (resumeEarly) play->m_pauseLayer->OnClick_Hide_End();
        world->advance(11.f);
        EXPECT_EQ(javaCalls("makeToast"), resumeEarly ? 0u : 1u);
        EXPECT_EQ(inMenuSoon(), !resumeEarly);
        closeScene();
    }
}

// In versus the background gives a running game up (lost, no pause) and arms the watchdog.
TEST_F(SsPause, VersusBackgroundGivesTheGameUp) {
    ASSERT_NE(playing(1), nullptr);
    toBackground();
    EXPECT_TRUE(play->m_bMyLeft);
    EXPECT_TRUE(engine()->ended);
    EXPECT_FALSE(engine()->win);
    EXPECT_FALSE(engine()->running);
    EXPECT_NE(state(), StageSolver::kPause);
    EXPECT_FALSE(manager->m_bGamePaused);
    EXPECT_TRUE(play->m_pauseLayer->isScheduled(ENGINE_TIMER(PauseLayer::pauseCheckTimer)));
    toForeground();
    EXPECT_FALSE(play->m_pauseLayer->isScheduled(ENGINE_TIMER(PauseLayer::pauseCheckTimer)));
}

// Retry in versus is a give-up: the game ends lost instead of starting again.
TEST_F(SsPause, VersusRetryGivesTheGameUp) {
    ASSERT_NE(playing(1), nullptr);
    play->setPaues(true);
    play->m_pauseLayer->gameRetry();
    EXPECT_FALSE(manager->m_bGamePaused);
    EXPECT_TRUE(engine()->ended);
    EXPECT_FALSE(engine()->win);
    EXPECT_NE(state(), StageSolver::kReady);
    EXPECT_FALSE(play->m_pauseLayer->isScheduled(ENGINE_TIMER(PauseLayer::pauseCheckTimer)));
}

// Outside versus the watchdog only cancels itself.
TEST_F(SsPause, TheWatchdogDoesNothingOutsideVersus) {
    ASSERT_NE(playing(), nullptr);
    play->setPaues(true);
    play->m_pauseLayer->pauseCheckTimer(0);
    EXPECT_EQ(javaCalls("makeToast"), 0u);
    EXPECT_EQ(state(), StageSolver::kPause);
}

// A layer closing over the screen forgets a pinch under way.
TEST_F(SsPause, ClosingALayerForgetsThePinch) {
    ASSERT_NE(playing(), nullptr);
    play->setPaues(true);
    play->m_boardScroll->m_lastPinchDistance = 50;
    play->setPaues(false);
    EXPECT_EQ(play->m_boardScroll->m_lastPinchDistance, 0);
}

// Closing the shop after another tile set was equipped reloads the tiles without a restart.
TEST_F(SsPause, ClosingTheShopBringsTheNewTileSet) {
    manager->m_saveData->setAppDataInt(0, 2, 0);
    ASSERT_NE(playing(), nullptr);
    play->m_bShopOpen = true;
    manager->m_saveData->setAppDataInt(0, 2, 4);
    play->closeShop();
    EXPECT_FALSE(play->m_bShopOpen);
    EXPECT_EQ(engine()->tileSet, 4);
    EXPECT_TRUE(engine::SpriteFrameCache::getInstance()->isSheetLoaded("card/card5/card.plist"));
    EXPECT_FALSE(engine::SpriteFrameCache::getInstance()->isSheetLoaded("card/card1/card.plist"));
    EXPECT_EQ(state(), StageSolver::kPlay);
    play->closeShop();  // only while open
}

}  // namespace
