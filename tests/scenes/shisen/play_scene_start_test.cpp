// Set-up and count-down of the Shisen-sho play screen under stepped time: the way into play of
// a stage, a tutorial stage, an arcade game and a game against the computer; the count-down's
// sounds and its end by the animation or by 3 s of frames; the engine frozen by the help pages;
// the ad points a start earns; a restart's fresh count-down.
#include <cmath>

#include "board/BlockData.h"
#include "core/VarList.h"
#include "foundation/TNZoomScrollView.h"
#include "scenes/menu/MenuScene.h"
#include "ss_scene_fixture.h"

namespace {

using sstest::SsPlayTest;

class SsStart : public SsPlayTest {
protected:
    // Steps frame by frame until play starts, noting when (seconds after the deal ended) the
    // two count-down sounds and play came.
    struct Times {
        float ready = -1, go = -1, play = -1;
    };
    Times countDown(float limit = 6.f) {
        Times t;
        // The deal ends when the start overlay shows its animation; the engine's state time
        // counts from that frame.
        EXPECT_TRUE(world->stepUntil([&] { return play->m_startAniLayer->isVisible(); }, 3.f));
        engine::Director* d = engine::Director::getInstance();
        const float dt = world->frameDt();
        const long long f0 = static_cast<long long>(d->getTotalFrames()) - std::llround(engine()->stateTime / dt);
        auto since = [&](uint64_t frame) { return static_cast<float>(static_cast<long long>(frame) - f0) * dt; };
        for (int i = 0; i < static_cast<int>(limit / dt) && t.play < 0; ++i) {
            world->step();
            if (state() == StageSolver::kPlay) t.play = since(d->getTotalFrames());
        }
        world->advance(1.f);  // sounds still due after the start
        const std::string ready = soundFile("SND_GAME_READYGO_READY"), go = soundFile("SND_GAME_READYGO_GO");
        for (const engine::AudioCall& c : world->audio().effects()) {
            if (static_cast<long long>(c.frame) < f0) continue;
            auto ends = [&](const std::string& f) {
                return c.path.size() >= f.size() && c.path.compare(c.path.size() - f.size(), f.size(), f) == 0;
            };
            if (t.ready < 0 && ends(ready)) t.ready = since(c.frame);
            if (t.go < 0 && ends(go)) t.go = since(c.frame);
        }
        return t;
    }
};

TEST_F(SsStart, AStageDealsUnderTheSpinnerCountsDownAndPlays) {
    tutorialsDone();
    ASSERT_NE(open(0, 2), nullptr);
    EXPECT_EQ(state(), StageSolver::kReady);
    const Times t = countDown();
    // The shipped "start" animation is 2.5 s long.
    EXPECT_NEAR(t.ready, 1.0f, 0.05f);
    EXPECT_NEAR(t.go, 2.1f, 0.05f);
    EXPECT_NEAR(t.play, 2.5f, 0.05f);
    EXPECT_TRUE(engine()->running);
    EXPECT_FALSE(play->m_startLayer->isVisible());
    EXPECT_TRUE(play->m_tileLayer->isVisible());
    // The HUD follows the engine while it plays.
    world->advance(1.f);
    EXPECT_GT(engine()->elapsed, 0.9f);
    EXPECT_EQ(world->labelText(play->m_pairsLabel), std::to_string(engine()->pairCount));
}

// A short animation ends the count-down itself; a long one is cut at 3 s of frames.
TEST_F(SsStart, TheCountDownEndsWithTheAnimationOrAfterThreeSeconds) {
    tutorialsDone();
    struct Case {
        float length, ready, go, play;
    };
    // The 4 s animation's "go" would come after play started: the start cancels it.
    for (const Case& c : {Case{1.0f, 0.0f, 0.6f, 1.0f}, Case{4.0f, 2.5f, -1.0f, 3.0f}}) {
        startAnimationOf(c.length);
        manager->cleanupCache();
        ASSERT_NE(open(0, 1), nullptr);
        const Times t = countDown();
        EXPECT_NEAR(t.ready, c.ready, 0.05f) << c.length;
        EXPECT_NEAR(t.go, c.go, 0.05f) << c.length;
        EXPECT_NEAR(t.play, c.play, 0.05f) << c.length;
        world->run(engine::Scene::create());
        world->step(2);
        engine::FileService::getInstance()->setSearchPaths([] {
            std::vector<std::string> kept;
            for (const std::string& p : engine::FileService::getInstance()->getSearchPaths())
                if (p.find("ss_spine_") == std::string::npos) kept.push_back(p);
            return kept;
        }());
    }
}

TEST_F(SsStart, ATutorialStageWaitsInItsIntroAndMarksItselfDone) {
    ASSERT_FALSE(manager->getTutorEnd(0));
    ASSERT_NE(open(0, 0), nullptr);
    EXPECT_EQ(state(), StageSolver::kIntro);
    EXPECT_TRUE(manager->getTutorEnd(0));
    EXPECT_TRUE(play->m_tutorialLayer->isVisible());
    EXPECT_EQ(sounds("POP_WARN"), 1);
    world->advance(5.f);
    EXPECT_EQ(state(), StageSolver::kIntro);
    // The back key skips the tutorial and the count-down starts.
    world->back();
    EXPECT_EQ(state(), StageSolver::kReady);
    EXPECT_TRUE(untilPlaying());
}

TEST_F(SsStart, OtherStagesGoStraightToTheDeal) {
    for (int stage : {1, 5}) {
        ASSERT_NE(open(0, stage), nullptr);
        EXPECT_EQ(state(), StageSolver::kReady) << stage;
        world->run(engine::Scene::create());
        world->step(2);
    }
}

TEST_F(SsStart, AnArcadeGameCountsDownAndPlays) {
    ASSERT_NE(open(2, 0), nullptr);
    EXPECT_EQ(state(), StageSolver::kReady);
    ASSERT_TRUE(untilPlaying());
    world->advance(1.f);
    EXPECT_EQ(state(), StageSolver::kPlay);
    EXPECT_EQ(world->labelText(play->m_scoreLabel), std::to_string(engine()->score));
}

TEST_F(SsStart, AGameAgainstTheComputerCountsDownAndPlays) {
    *manager->m_bHost = true;
    ASSERT_NE(open(1, 0, true), nullptr);
    EXPECT_EQ(state(), StageSolver::kReady);
    EXPECT_TRUE(engine()->aiActive);
    EXPECT_GT(engine()->multiTileTotal, 0);
    EXPECT_EQ(engine()->myRemaining, engine()->multiTileTotal);
    EXPECT_TRUE(engine()->m_bHostFlag);
    EXPECT_FALSE(engine()->m_bGuestFlag);
    ASSERT_TRUE(untilPlaying());
    EXPECT_FALSE(play->m_pauseButton->isVisible());
    *manager->m_bHost = false;
}

// A stage whose record deals nothing is not played: back to the menu, nothing booked.
TEST_F(SsStart, AStageThatDealsNothingReturnsToTheMenu) {
    tutorialsDone();
    // A stage file that holds no record, in front of the shipped one.
    startAnimationOf(2.5f);
    mkdir((m_spineDir + "/raw").c_str(), 0755);
    FILE* f = std::fopen((m_spineDir + "/raw/stage_all.dat").c_str(), "wb");
    const unsigned char none[4] = {0, 0, 0, 0};
    std::fwrite(none, 1, sizeof none, f);
    std::fclose(f);
    ASSERT_NE(open(0, 7), nullptr);
    EXPECT_FALSE(engine()->hasLayout());
    EXPECT_NE(state(), StageSolver::kReady);
    EXPECT_FALSE(play->isTouchSwitchOn());
    world->advance(2.f);
    EXPECT_NE(world->runningLayer<MenuScene>(), nullptr);
    EXPECT_EQ(manager->m_saveData->getSingleStageCleared(0, 0, 7), 0);
}

// Opening the help pages freezes the engine; the HUD tick goes on.
TEST_F(SsStart, TheHelpPagesFreezeTheEngine) {
    tutorialsDone();
    ASSERT_NE(open(0, 1), nullptr);
    ASSERT_TRUE(untilPlaying());
    play->showObject(play->m_helpLayer);
    const float elapsed = engine()->elapsed;
    world->advance(2.f);
    EXPECT_EQ(engine()->elapsed, elapsed);
    EXPECT_EQ(state(), StageSolver::kPlay);
    play->hideObject(play->m_helpLayer);
    world->advance(1.f);
    EXPECT_GT(engine()->elapsed, elapsed + 0.9f);
}

// Points for the interstitial come with each start, once the review prompt was handled.
TEST_F(SsStart, EachStartEarnsAdPointsOnceTheReviewWasHandled) {
    tutorialsDone();
    struct Case {
        int mode;
        bool reviewed;
        int stars;  // stars held in stage mode
        int points;
    };
    for (const Case& c : {Case{0, false, 0, 0}, Case{0, true, 0, 1}, Case{0, true, 300, 3}, Case{2, true, 0, 2}}) {
        manager->m_saveData->setReviewClicked(c.reviewed);
        for (int s = 0; s < 100; ++s) manager->m_saveData->setSingleStageStarPoint(0, 0, s, c.stars ? 3 : 0);
        manager->setFullAdPoint(0);
        ASSERT_NE(open(c.mode, 1), nullptr);
        ASSERT_TRUE(untilPlaying());
        EXPECT_EQ(manager->getFullAdPoint(), c.points) << c.mode << c.reviewed << c.stars;
        world->run(engine::Scene::create());
        world->step(2);
    }
}

// Background during the count-down, then retry from the pause popup: the new deal plays its
// full count-down; the old one's timers do not cut it short.
TEST_F(SsStart, ARetryDuringTheCountDownGetsAFullCountDown) {
    tutorialsDone();
    ASSERT_NE(open(0, 1), nullptr);
    ASSERT_TRUE(world->stepUntil([&] { return play->m_startAniLayer->isVisible(); }, 3.f));
    world->advance(0.5f);
    toBackground();
    toForeground();
    ASSERT_EQ(state(), StageSolver::kPause);
    ASSERT_NE(play->m_pauseLayer, nullptr);
    play->m_pauseLayer->gameRetry();
    ASSERT_EQ(state(), StageSolver::kReady);
    const Times t = countDown();
    EXPECT_NEAR(t.play, 2.5f, 0.05f);
}

}  // namespace

namespace {

using sstest::SsPlayTest;

// The screen's reaction to each state the engine enters, by mode: the overlay shown and the
// sound played (the result panels of 24 to 27 are the results' own; their sounds are here).
TEST_F(SsPlayTest, EachStateEnteredShowsItsOverlayAndPlaysItsSound) {
    tutorialsDone();
    enum Overlay { kNone, kTutorial, kPrepare, kOppWait, kFailedText, kNoMoveOffer, kGameOver, kNoTimeOffer };
    struct Row {
        int state;
        int mode;
        Overlay overlay;
        const char* sound;  // null: none of its own
    };
    const Row rows[] = {
        {StageSolver::kIntro, 0, kTutorial, "POP_WARN"},
        {StageSolver::kIntro, 2, kTutorial, "POP_WARN"},
        {StageSolver::kReady, 0, kPrepare, nullptr},
        {StageSolver::kReady, 2, kPrepare, nullptr},
        {StageSolver::kVersusEndWait, 1, kOppWait, nullptr},
        {StageSolver::kArcadeNext, 2, kPrepare, nullptr},
        {StageSolver::kNoMoves, 0, kFailedText, "SND_GAME_MESSAGEOUT"},
        {StageSolver::kNoMoves, 2, kFailedText, "SND_GAME_MESSAGEOUT"},
        {StageSolver::kNoMovesOffer, 0, kNoMoveOffer, "POP_WARN"},
        {StageSolver::kNoMovesOffer, 2, kNoMoveOffer, "POP_WARN"},
        {StageSolver::kTimeOver, 0, kGameOver, "SND_GAME_MESSAGEOUT"},
        {StageSolver::kTimeOver, 2, kGameOver, "SND_GAME_MESSAGEOUT"},
        {StageSolver::kArcadeTimeOver, 2, kNoTimeOffer, "POP_WARN"},
        {StageSolver::kWon, 0, kNone, "SND_GAME_RESULT_SUCCESS"},
        {StageSolver::kWon, 2, kNone, "SND_GAME_RESULT_SUCCESS"},
        {StageSolver::kWon, 1, kNone, "SND_GAME_RESULT_SUCCESS"},
        {StageSolver::kLost, 0, kNone, "SND_GAME_RESULT_FAIL"},
        {StageSolver::kLost, 2, kNone, "SND_GAME_RESULT_SUCCESS"},
        {StageSolver::kLost, 1, kNone, "SND_GAME_RESULT_FAIL"},
        {StageSolver::kDraw, 0, kNone, "SND_GAME_RESULT_FAIL"},
        {StageSolver::kDraw, 2, kNone, "SND_GAME_RESULT_SUCCESS"},
        {StageSolver::kDraw, 1, kNone, "SND_GAME_RESULT_FAIL"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "state " << r.state << " mode " << r.mode);
        ASSERT_NE(open(r.mode, 1), nullptr);
        if (r.mode != 1) {
            ASSERT_TRUE(untilPlaying());
        }
        const int before = r.sound ? sounds(r.sound) : 0;
        engine()->changeState(r.state);
        if (r.sound) {
            EXPECT_EQ(sounds(r.sound), before + 1);
        }
        auto shown = [&](engine::Node* n) { return n && n->isVisible(); };
        EXPECT_EQ(shown(play->m_tutorialLayer), r.overlay == kTutorial);
        EXPECT_EQ(shown(play->m_prepareLayer), r.overlay == kPrepare);
        EXPECT_EQ(shown(play->m_oppWaitLayer), r.overlay == kOppWait);
        EXPECT_EQ(shown(play->m_messageLayer), r.overlay == kFailedText || r.overlay == kGameOver);
        EXPECT_EQ(shown(play->m_noMoveLayer), r.overlay == kNoMoveOffer);
        EXPECT_EQ(shown(play->m_noTimeLayer), r.overlay == kNoTimeOffer);
        EXPECT_EQ(shown(play->m_videoContinueLayer), r.overlay == kNoMoveOffer || r.overlay == kNoTimeOffer);
        if (r.overlay == kFailedText) {
            EXPECT_TRUE(play->m_messageText->isVisible());
            EXPECT_FALSE(play->m_gameOverImage->isVisible());
            EXPECT_EQ(play->m_messageText->getString(), manager->getstringDataStr("message_failed"));
        }
        if (r.overlay == kGameOver) {
            EXPECT_FALSE(play->m_messageText->isVisible());
            EXPECT_TRUE(play->m_gameOverImage->isVisible());
        }
        if (r.state == StageSolver::kReady || r.state == StageSolver::kArcadeNext) {
            EXPECT_FALSE(play->m_tileLayer->isVisible());
        }
        world->run(engine::Scene::create());
        world->step(2);
    }
}

// A continue offer shows the gold and the price of the next continue (the tenth and later all
// cost the tenth price).
TEST_F(SsPlayTest, AContinueOfferShowsTheGoldAndTheNextPrice) {
    tutorialsDone();
    ASSERT_NE(open(0, 1), nullptr);
    ASSERT_TRUE(untilPlaying());
    manager->m_saveData_mh->setAppData(0, 1, 1234.0f);
    for (int continues : {0, 3, 12}) {
        engine()->m_continueCount = continues;
        play->showEffectLayer(3, 3);
        EXPECT_EQ(world->labelText(play->m_noMoveGoldLabel), "1234");
        EXPECT_EQ(world->labelText(play->m_noMovePriceLabel),
                  std::to_string(VarList::getInstance()->getBuy_ContinuePrice(std::min(continues, 9))));
    }
}

}  // namespace

namespace {

using sstest::SsPlayTest;

// The next arcade board is dealt under the spinner and play goes on 0.1 s after the deal, the
// effect layer over the new tiles even after a zoom.
TEST_F(SsPlayTest, TheNextArcadeBoardPlaysOnAfterItsDeal) {
    ASSERT_NE(open(2, 0), nullptr);
    ASSERT_TRUE(untilPlaying());
    play->m_boardScroll->setZoom(1.5f);
    engine()->resetArcadeGame();
    EXPECT_EQ(state(), StageSolver::kArcadeNext);
    EXPECT_TRUE(play->m_prepareLayer->isVisible());
    EXPECT_FALSE(play->m_tileLayer->isVisible());
    ASSERT_TRUE(untilPlaying(2.f));
    EXPECT_TRUE(play->m_tileLayer->isVisible());
    EXPECT_FALSE(play->m_prepareLayer->isVisible());
    const engine::Vec2 tiles = play->m_tileLayer->convertToWorldSpace(engine::Vec2(0, 0));
    const engine::Vec2 fx =
        play->m_effectFollowLayer->getParent()->convertToWorldSpace(play->m_effectFollowLayer->getPosition());
    EXPECT_NEAR(fx.x, tiles.x, 0.01f);
    EXPECT_NEAR(fx.y, tiles.y, 0.01f);
    EXPECT_FLOAT_EQ(play->m_effectFollowLayer->getScale(), 1.5f * engine()->boardScale);
}

}  // namespace

namespace {

using sstest::SsPlayTest;

// Two taps on a removable pair take it off the board; the HUD shows the engine's new count.
TEST_F(SsPlayTest, TappingAPairRemovesItAndTheHudFollows) {
    tutorialsDone();
    ASSERT_NE(open(0, 1), nullptr);
    ASSERT_TRUE(untilPlaying());
    ASSERT_FALSE(engine()->pairList.empty());
    const _RemovePointPair pair = engine()->pairList.front();
    BlockData* a = engine()->tileAt(pair.y1, pair.x1);
    BlockData* b = engine()->tileAt(pair.y2, pair.x2);
    ASSERT_TRUE(a && b);
    const int remaining = engine()->remaining;
    world->tapNode(a->image);
    world->step();
    world->tapNode(b->image);
    ASSERT_TRUE(world->stepUntil([&] { return engine()->removingList.empty(); }, 3.f));
    world->step(2);
    EXPECT_EQ(engine()->remaining, remaining - 2);
    EXPECT_EQ(engine()->tileAt(pair.y1, pair.x1), nullptr);
    EXPECT_EQ(world->labelText(play->m_pairsLabel), std::to_string(engine()->pairCount));
}

}  // namespace
