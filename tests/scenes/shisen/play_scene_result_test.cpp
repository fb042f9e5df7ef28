// The results of the Shisen-sho play screen as the player sees them: a cleared and a failed
// stage with their stars, points and buttons, the arcade best-score count-up, the versus
// points, the full-screen ad before a restart, and the first-clear gift of every tenth stage.
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <vector>

#include "bridge/JavaCalls.h"
#include "core/VarList.h"
#include "scenes/menu/MenuScene.h"
#include "scenes/shisen/RewardGauge.h"
#include "ss_scene_fixture.h"

namespace {

// Plays real Shisen-sho stages on the play screen to a forced ending and checks what the player
// then sees, hears and gets stored. A typical test first writes its starting values into the save
// data, opens a stage, calls finish() and then taps buttons or advances the simulated time. The
// save data, the clock and the sound and Java call logs are shared by the cases within a test, so
// the loops set their values anew and compare call counts with one taken beforehand. The versus
// and gift tables instead call the screen's display methods directly on one opened screen.
class SsResult : public sstest::SsPlayTest {
protected:
    void SetUp() override {
        // The base class has to set up first, because the next two calls work on the manager and
        // its save data. Starting outside hot time makes 10 points per new star the default for
        // the tests.
        SsPlayTest::SetUp();
        tutorialsDone();
        hotTime(false);
    }

    void hotTime(bool on) {
        // Hot time follows the manager's clock, so the clock is moved forward in whole hours, at
        // most one day, until the wanted state holds. It never moves back, and it stays put when
        // the state already fits.
        for (int i = 0; i < 24 && manager->isHotTime() != on; ++i) manager->m_clockMs += 3600000;
        ASSERT_EQ(manager->isHotTime(), on);
    }

    // The pointer is read from the manager on each call, so after reloadFromFiles() the tests look
    // at whatever save data the manager then holds.
    SaveData* sd() const { return manager->m_saveData; }
    // The reward points lie in group 2, slot 13. Tests write the same slot to choose the total a
    // result starts from.
    int points() const { return sd()->getAppDataInt(2, 13); }
    // Gold lives in the other save object as a floating-point value; the cast gives the whole
    // number that the result label shows.
    int gold() const { return static_cast<int>(manager->m_saveData_mh->getAppData(0, 1)); }

    // Plays a stage to its result: won with `stars`, or lost. True once the result shows.
    bool finish(bool won, int stars = 3) {
        if (!untilPlaying()) return false;
        // The star count must be in the engine before endGame(), since the result is built from
        // it. For a loss the default of 3 is written too, and the failed result still adds no
        // points.
        engine()->stars = stars;
        engine()->endGame(won, false);
        // The result shows on entering 25 (won) or 26 (lost); the engine then rests in 28.
        const int target = won ? StageSolver::kWon : StageSolver::kLost;
        // Remembers that the target state was seen. The engine moves on to its resting state, so
        // asking for the state and the visible layer in the same step could miss the result; the
        // flag also keeps a win from passing as a loss.
        bool reached = false;
        return world->stepUntil(
            [&] {
                reached = reached || state() == target;
                return reached && play->m_resultLayer->isVisible();
            },
            4.f);
    }

    // The progress as the files hold it.
    void reloadFromFiles() {
        // Both stores are read again, so a value checked afterwards must have been written out and
        // not just changed in memory.
        manager->loadSaveData();
        manager->loadSaveData_sc();
    }

    // Gives the text of the newest toast, or an empty string when there has been none. The call
    // log is not cleared here, so an empty result means no toast since the log began.
    std::string lastToast() const {
        auto calls = javabridge::JavaSide::instance().callsTo("makeToast");
        if (calls.empty()) return "";
        return *std::get<std::optional<std::string>>(calls.back().args[0]);
    }

    // The gauge is measured by the width of the texture part it draws, which is what
    // ssgauge::fillWidth() gives for a point total.
    float fillWidth() const { return play->m_rewardGaugeFill->getTextureRect().size.width; }
    // Any running action counts as pulsing; a null node does not pulse.
    static bool pulsing(engine::Node* n) { return n && n->getNumberOfRunningActions() > 0; }
    std::string text(engine::Label* l) const { return l ? l->getString() : "<none>"; }
};

// New stars above the stage's best pay 10 points each (20 in hot time); the points reach the
// file, and one star sound comes per star shown.
TEST_F(SsResult, AClearedStageShowsItsPanelAndBooksTheNewStars) {
    struct Case {
        int stars, best;
        bool hot;
        int points;
    };
    // Only stars above the old best count: 3 over 0 gives 3 x 10 = 30, 2 under a best of 3 gives
    // 0, 2 over 1 gives 10, and the same single star in hot time gives 20.
    for (const Case& c : {Case{3, 0, false, 30}, Case{2, 3, false, 0}, Case{2, 1, false, 10}, Case{2, 1, true, 20}}) {
        SCOPED_TRACE(testing::Message() << c.stars << " stars, best " << c.best << (c.hot ? ", hot" : ""));
        hotTime(c.hot);
        // Starting from zero makes the total after the result equal to what this one result paid.
        sd()->setAppDataInt(2, 13, 0);
        sd()->setSingleStageStarPoint(0, 0, 2, c.best);
        ASSERT_NE(open(0, 2), nullptr);
        const int starSounds = sounds("SND_GAME_RESULT_STAR");
        ASSERT_TRUE(finish(true, c.stars));
        EXPECT_TRUE(visible(play->m_stageResultLayer));
        EXPECT_TRUE(visible(play->m_stageClearLayer));
        EXPECT_FALSE(visible(play->m_stageFailLayer));
        EXPECT_FALSE(visible(play->m_arcadeResultLayer));
        EXPECT_TRUE(visible(play->m_rewardGaugeLayer));
        EXPECT_TRUE(visible(play->m_resultGoldLayer));
        for (TouchSprite* b : {play->m_resultMenuBtn, play->m_resultRetryBtn, play->m_resultNextBtn, play->m_resultShareBtn})
            EXPECT_TRUE(visible(b)) << b->getName();
        EXPECT_TRUE(play->m_resultNextBtn->isEnabled());
        EXPECT_TRUE(pulsing(play->m_resultNextBtn));
        EXPECT_FALSE(pulsing(play->m_resultRetryBtn));
        // Stage indexes start at 0 while the label starts at 1, so index 2 reads as 3.
        EXPECT_EQ(text(play->m_resultStageLabel), "3");
        EXPECT_EQ(text(play->m_resultGoldLabel), std::to_string(gold()));
        // The points are booked by the time the panel shows, before the star sounds and the gauge
        // are checked two seconds later.
        EXPECT_EQ(points(), c.points);
        int shown = 0;
        for (auto* star : play->m_resultStar) shown += visible(star);
        EXPECT_EQ(shown, c.stars);
        world->advance(2.f);
        EXPECT_EQ(sounds("SND_GAME_RESULT_STAR"), starSounds + c.stars);
        EXPECT_NEAR(fillWidth(), ssgauge::fillWidth(c.points), 0.01f);
        reloadFromFiles();
        EXPECT_EQ(points(), c.points);
        // An empty scene replaces the play screen, so the next case starts on a newly opened one.
        world->run(engine::Scene::create());
        world->step(2);
    }
}

// Each star's sound comes half a second before that star's animation settles, whatever the
// animation's length.
TEST_F(SsResult, EachStarSoundsHalfASecondBeforeItSettles) {
    sd()->setSingleStageStarPoint(0, 0, 2, 0);
    ASSERT_NE(open(0, 2), nullptr);
    const int before = sounds("SND_GAME_RESULT_STAR");
    ASSERT_TRUE(finish(true, 3));
    std::vector<double> soundAt;
    double settledAt[3] = {-1, -1, -1};
    for (int frame = 0; frame < 240; ++frame) {
        world->step();
        // Times are taken after each step, so a sound or a settled star is stamped with the end of
        // the frame it happened in. The loop below adds one stamp per new sound, even if two fall
        // in one frame.
        const double now = world->simTime();
        while (sounds("SND_GAME_RESULT_STAR") > before + static_cast<int>(soundAt.size())) soundAt.push_back(now);
        for (int i = 0; i < 3; ++i) {
            ASSERT_NE(play->m_resultStar[i], nullptr);
            engine::skel::TrackEntry* e = play->m_resultStar[i]->getCurrent(0);
            // A star has settled in the first frame where its result_star track has reached its
            // end time. The negative start value marks a star not yet settled and keeps later
            // frames from overwriting the time.
            if (settledAt[i] < 0 && e && e->getAnimation()->getName() == "result_star" && e->getTime() >= e->getEndTime())
                settledAt[i] = now;
        }
    }
    ASSERT_EQ(soundAt.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_GE(settledAt[i], 0);
        // Both stamps can be late by up to a frame, so their difference can be off by about one
        // frame; the tolerance of one and a half covers that.
        EXPECT_NEAR(settledAt[i] - soundAt[i], 0.5, 1.5 * world->frameDt());
    }
}

// The first result of a freshly opened screen crosses the 100 mark once: one bonus, one pass.
TEST_F(SsResult, TheFirstResultOfAScreenPaysItsBonusOnce) {
    // Two new stars (3 over a best of 1) bring 140 to 160. The stored total passes no hundred on
    // that way, yet one bonus of 100 gold is expected, taking 500 to 600.
    sd()->setAppDataInt(2, 13, 140);
    sd()->setSingleStageStarPoint(0, 0, 2, 1);
    manager->m_saveData_mh->setAppData(0, 1, 500.f);
    ASSERT_NE(open(0, 2), nullptr);
    const int effects = sounds("SND_GAME_REWARD");
    ASSERT_TRUE(finish(true, 3));
    // Five seconds leave room for a second pass of the gauge, which would show up as more gold or
    // more reward sounds.
    world->advance(5.f);
    EXPECT_EQ(points(), 160);
    EXPECT_EQ(gold(), 600);
    EXPECT_EQ(text(play->m_resultGoldLabel), "600");
    // The single bonus plays the reward sound exactly twice, so a repeated bonus would raise the
    // count further.
    EXPECT_EQ(sounds("SND_GAME_REWARD"), effects + 2);
    EXPECT_NEAR(fillWidth(), ssgauge::fillWidth(160), 0.01f);
    reloadFromFiles();
    EXPECT_EQ(gold(), 600);
}

// A loss draws the gauge where it stood; the next stage is offered only when it is open.
TEST_F(SsResult, AFailedStageDrawsTheGaugeStillAndOffersOnlyAnOpenNextStage) {
    sd()->setAppDataInt(2, 13, 100);
    for (int open6 : {0, 1}) {
        SCOPED_TRACE(open6 ? "next stage open" : "next stage locked");
        // In this flag 1 means open and 0 means locked, despite the setter's name. Index 6 is the
        // stage after the one played, index 5.
        sd()->setSingleStageLocked(0, 0, 6, open6);
        ASSERT_NE(open(0, 5), nullptr);
        ASSERT_TRUE(finish(false));
        EXPECT_TRUE(visible(play->m_stageFailLayer));
        EXPECT_FALSE(visible(play->m_stageClearLayer));
        EXPECT_FALSE(visible(play->m_resultShareBtn));
        EXPECT_TRUE(visible(play->m_resultRetryBtn));
        EXPECT_TRUE(pulsing(play->m_resultRetryBtn));
        EXPECT_EQ(play->m_resultNextBtn->isEnabled(), open6 == 1);
        EXPECT_NEAR(fillWidth(), ssgauge::fillWidth(100), 0.01f);
        world->advance(1.5f);
        // The width is the same at once and after 1.5 s, which shows that a loss neither moves the
        // gauge nor replays it from another start.
        EXPECT_NEAR(fillWidth(), ssgauge::fillWidth(100), 0.01f);
        EXPECT_EQ(points(), 100);

        if (open6) {
            tapAt(play->m_resultNextBtn);
            EXPECT_EQ(PlayScene::m_stageIdx, 6);
            EXPECT_FALSE(visible(play->m_resultLayer));
            EXPECT_TRUE(untilPlaying());
            EXPECT_EQ(text(play->m_stageLabel), "7");
        } else {
            // The disabled button takes no tap; its handler refuses with a toast.
            tapAt(play->m_resultNextBtn);
            EXPECT_EQ(lastToast(), "");
            // Calling the handler directly gets past the disabled button. It returns true although
            // it refuses, so the toast and the unchanged stage index are what tell the refusal.
            EXPECT_TRUE(play->OnClick_playerresult_next(play->m_resultNextBtn, nullptr, CLICK_EVENT_ENDED, 0, true));
            EXPECT_EQ(lastToast(), "Last Stage ...");
            EXPECT_EQ(PlayScene::m_stageIdx, 5);
            EXPECT_TRUE(visible(play->m_resultLayer));
        }
        world->run(engine::Scene::create());
        world->step(2);
    }
}

TEST_F(SsResult, NextOnTheLastStageRefusesWithAToast) {
    ASSERT_NE(open(0, 1), nullptr);
    ASSERT_TRUE(finish(true));
    // The index is static and is moved only after the result shows, so the last stage need not be
    // played. The next button keeps the state it got for stage index 1, and the tap reaches the
    // handler.
    PlayScene::m_stageIdx = manager->m_stageCount - 1;
    tapAt(play->m_resultNextBtn);
    EXPECT_EQ(lastToast(), "ALL Last Stage !!!");
    EXPECT_EQ(PlayScene::m_stageIdx, manager->m_stageCount - 1);
    EXPECT_TRUE(visible(play->m_resultLayer));
}

// Retry and next restart at once, or 0.5 s after a full-screen ad once the review prompt was
// handled and two ad points were collected.
TEST_F(SsResult, ARestartFromTheResultShowsTheFullScreenAdWhenItIsDue) {
    struct Case {
        bool reviewed;
        int adPoints;
        bool next;
        bool ad;
    };
    // Both conditions are needed: 2 points with the prompt handled bring the ad, 1 point is too
    // few, and 5 points without the prompt do nothing. The last case shows that next follows the
    // same rule as retry.
    for (const Case& c : {Case{true, 2, false, true}, Case{true, 1, false, false}, Case{false, 5, false, false},
                          Case{true, 3, true, true}}) {
        SCOPED_TRACE(testing::Message() << "reviewed " << c.reviewed << ", points " << c.adPoints
                                        << (c.next ? ", next" : ", retry"));
        sd()->setReviewClicked(c.reviewed);
        ASSERT_NE(open(0, 1), nullptr);
        ASSERT_TRUE(finish(true));
        // Set after the result is up, so the tap meets exactly this value whatever the stage
        // itself did to the counter.
        manager->setFullAdPoint(c.adPoints);
        const size_t ads = javaCalls("showFullAd");
        tapAt(c.next ? play->m_resultNextBtn : play->m_resultRetryBtn);
        EXPECT_FALSE(visible(play->m_resultLayer));
        EXPECT_EQ(javaCalls("showFullAd"), ads + (c.ad ? 1 : 0));
        // Showing the ad uses up all collected points, even 3; a restart without an ad leaves them
        // as they were.
        EXPECT_EQ(manager->getFullAdPoint(), c.ad ? 0 : c.adPoints);
        if (c.ad) {
            EXPECT_NE(state(), StageSolver::kReady);
            // The delay is bracketed: not yet ready after 0.45 s, ready after 0.55 s. Without an
            // ad the ready state is expected right after the tap.
            world->advance(0.45f);
            EXPECT_NE(state(), StageSolver::kReady);
            world->advance(0.1f);
        }
        EXPECT_EQ(state(), StageSolver::kReady);
        EXPECT_EQ(PlayScene::m_stageIdx, c.next ? 2 : 1);
        world->run(engine::Scene::create());
        world->step(2);
    }
}

TEST_F(SsResult, MenuLeavesAndShareKeepsTheResult) {
    ASSERT_NE(open(0, 1), nullptr);
    ASSERT_TRUE(finish(true));
    // Share comes first because it stays on the result, while menu leaves the play screen.
    tapAt(play->m_resultShareBtn);
    EXPECT_EQ(javaCalls("goshare"), 1u);
    EXPECT_TRUE(visible(play->m_resultLayer));
    tapAt(play->m_resultMenuBtn);
    EXPECT_TRUE(world->stepUntil([&] { return world->runningLayer<MenuScene>() != nullptr; }, 5.f));
}

// Result buttons take nothing while the screen's touch input is off.
TEST_F(SsResult, ResultButtonsRefuseWhileTouchIsOff) {
    ASSERT_NE(open(0, 1), nullptr);
    ASSERT_TRUE(finish(true));
    play->setTouchSwitch(false);
    // Three ways for a press to do nothing: touch switched off and a false last argument both
    // return false, while a mere begin event returns true but does not restart. The state and the
    // visible result afterwards confirm all three.
    EXPECT_FALSE(play->OnClick_playerresult_retry(play->m_resultRetryBtn, nullptr, CLICK_EVENT_ENDED, 0, true));
    play->setTouchSwitch(true);
    EXPECT_FALSE(play->OnClick_playerresult_retry(play->m_resultRetryBtn, nullptr, CLICK_EVENT_ENDED, 0, false));
    EXPECT_TRUE(play->OnClick_playerresult_retry(play->m_resultRetryBtn, nullptr, CLICK_EVENT_BEGAN, 0, true));
    EXPECT_NE(state(), StageSolver::kReady);
    EXPECT_TRUE(visible(play->m_resultLayer));
}

// The arcade best counts from the old best to a new record within 1.2 s.
TEST_F(SsResult, AnArcadeRecordCountsTheBestUpToTheNewScore) {
    struct Case {
        long long score;
        bool record;
    };
    for (const Case& c : {Case{5000, true}, Case{100, false}}) {
        SCOPED_TRACE(c.score);
        // Written for each case, because the record of 5,000 from the first would otherwise be the
        // best that the second is compared with.
        sd()->setSingleStageScore(2, 0, 0, 1200);
        ASSERT_NE(open(2, 0), nullptr);
        ASSERT_TRUE(untilPlaying());
        // The score is put in before endGame(), as with the stars in finish(). That helper is not
        // used here, since this test waits for the arcade panel.
        engine()->score = c.score;
        const int noups = sounds("SND_GAME_ARCADE_NOUP");
        engine()->endGame(true, false);
        ASSERT_TRUE(world->stepUntil([&] { return visible(play->m_arcadeResultLayer); }, 4.f));
        EXPECT_FALSE(visible(play->m_stageResultLayer));
        EXPECT_TRUE(visible(play->m_arcadeMenuBtn));
        EXPECT_TRUE(visible(play->m_arcadeRetryBtn));
        EXPECT_EQ(text(play->m_arcadeScoreLabel), c.record ? "5,000" : "100");
        EXPECT_EQ(text(play->m_arcadeBestLabel), "1,200");
        // The new-record mark is there from the start, while the best-score animation appears only
        // once the count has finished.
        EXPECT_EQ(visible(play->m_arcadeNewMark), c.record);
        EXPECT_FALSE(visible(play->m_arcadeBestAni));
        // Halfway through, the label must be neither the old nor the new value. With the next 0.7
        // s the total is 1.3 s, just past the end of the count.
        world->advance(0.6f);
        if (c.record) {
            const std::string mid = text(play->m_arcadeBestLabel);
            EXPECT_NE(mid, "1,200");
            EXPECT_NE(mid, "5,000");
        }
        world->advance(0.7f);
        EXPECT_EQ(text(play->m_arcadeBestLabel), c.record ? "5,000" : "1,200");
        EXPECT_EQ(visible(play->m_arcadeBestAni), c.record);
        EXPECT_EQ(sounds("SND_GAME_ARCADE_NOUP") > noups, c.record);

        tapAt(play->m_arcadeRetryBtn);
        EXPECT_EQ(state(), StageSolver::kReady);
        world->run(engine::Scene::create());
        world->step(2);
    }
}

// The versus result pays points by kind, doubled in hot time, and hides the video button.
TEST_F(SsResult, TheVersusResultPaysPointsByKind) {
    struct Case {
        int kind;
        bool draw, hot;
        int points;
        engine::Node* PlayScene::*caption;
    };
    // Kinds 0, 1 and 2 pay 30, 20 and 10, and hot time makes 20 into 40 and 10 into 20. Kind 0
    // with the engine's draw flag pays 20 but keeps the win caption. An unknown kind such as 7
    // pays nothing and shows no caption.
    const Case cases[] = {
        {0, false, false, 30, &PlayScene::m_multiWinLayer}, {0, true, false, 20, &PlayScene::m_multiWinLayer},
        {1, false, false, 20, &PlayScene::m_multiDrawLayer}, {2, false, false, 10, &PlayScene::m_multiLoseLayer},
        {2, false, true, 20, &PlayScene::m_multiLoseLayer}, {1, false, true, 40, &PlayScene::m_multiDrawLayer},
        {7, false, false, 0, nullptr},
    };
    ASSERT_NE(open(0, 1), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << (c.draw ? " draw" : "") << (c.hot ? " hot" : ""));
        hotTime(c.hot);
        sd()->setAppDataInt(2, 13, 0);
        // One screen serves all cases, so the gauge's starting point is reset together with the
        // stored points; otherwise each case would carry on from the one before.
        play->m_gaugeStartPoints = 0;
        engine()->draw = c.draw;
        play->showEffectLayer(6, c.kind);
        EXPECT_TRUE(visible(play->m_multiResultLayer));
        EXPECT_FALSE(visible(play->m_resultVideoBtn));
        EXPECT_FALSE(visible(play->m_stageResultLayer));
        // The member pointers are compared with the expected caption, so exactly that layer must
        // be visible. With a null caption all three must be hidden.
        for (auto m : {&PlayScene::m_multiWinLayer, &PlayScene::m_multiDrawLayer, &PlayScene::m_multiLoseLayer})
            EXPECT_EQ(visible(play->*m), m == c.caption);
        EXPECT_EQ(points(), c.points);
    }
}

// A first clear of every tenth stage opens the gift over the result; OK grants its items.
TEST_F(SsResult, TheFirstClearOfTheTenthStageGivesABombAndASecondClearNothing) {
    const int bombs = sd()->getAppDataInt(0, 4);
    // Index 9 is the tenth stage. The cleared flag is taken away so that this win counts as the
    // first clear.
    sd()->setSingleStageCleared(0, 0, 9, 0);
    ASSERT_NE(open(0, 9), nullptr);
    ASSERT_TRUE(finish(true));
    ASSERT_TRUE(visible(play->m_giftLayer));
    EXPECT_TRUE(visible(play->m_resultLayer));
    EXPECT_TRUE(visible(play->m_giftBox[0]));
    for (int i = 1; i < 4; ++i) EXPECT_FALSE(visible(play->m_giftBox[i])) << i;
    // A single box sits at 320; the table in the next test has 213 and 416 for two.
    EXPECT_FLOAT_EQ(play->m_giftBox[0]->getPositionX(), 320);
    EXPECT_EQ(text(play->m_giftCount[0]), "X1");
    EXPECT_EQ(play->m_giftIcon[0]->getFrame()->getName(), "common/item_bomb.webp");
    EXPECT_TRUE(play->m_giftOkBtn->isEnabled());
    tapAt(play->m_giftOkBtn);
    EXPECT_FALSE(visible(play->m_giftLayer));
    // After OK the button is disabled along with the hidden popup, so the gift is taken once.
    EXPECT_FALSE(play->m_giftOkBtn->isEnabled());
    EXPECT_TRUE(visible(play->m_resultLayer));
    EXPECT_EQ(sd()->getAppDataInt(0, 4), bombs + 1);
    EXPECT_EQ(text(play->m_itemCountLabels[1]), std::to_string(bombs + 1));
    reloadFromFiles();
    EXPECT_EQ(sd()->getAppDataInt(0, 4), bombs + 1);

    // Retry: the stage is cleared already.
    tapAt(play->m_resultRetryBtn);
    ASSERT_TRUE(finish(true));
    EXPECT_FALSE(visible(play->m_giftLayer));
    EXPECT_EQ(sd()->getAppDataInt(0, 4), bombs + 1);
}

TEST_F(SsResult, TheGiftShowsOneBoxPerItemAndGrantsThemAll) {
    struct Case {
        int stage;
        std::vector<float> xs;
        std::vector<const char*> frames;
        int shuffles, bombs;
    };
    const Case cases[] = {
        {70, {213, 416}, {"common/item_shuffle.webp", "common/item_bomb.webp"}, 1, 1},
        {210, {213, 416}, {"common/item_shuffle.webp", "common/item_bomb.webp"}, 1, 1},
        {30, {320}, {"common/item_shuffle.webp"}, 1, 0},
    };
    ASSERT_NE(open(0, 1), nullptr);
    ASSERT_TRUE(untilPlaying());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        // The popup works from the static stage index, so setting it to the stage number minus one
        // is enough and no stage is played to its end.
        PlayScene::m_stageIdx = c.stage - 1;
        const int shuffles = sd()->getAppDataInt(0, 3), bombs = sd()->getAppDataInt(0, 4);
        play->showStageClearGiftPop();
        // All four boxes are checked, including the unused ones. Stage 30 comes after the two-item
        // stages, so a second box left visible by an earlier gift would be noticed.
        for (int i = 0; i < 4; ++i) {
            const bool used = i < static_cast<int>(c.xs.size());
            EXPECT_EQ(visible(play->m_giftBox[i]), used) << i;
            if (!used) continue;
            EXPECT_FLOAT_EQ(play->m_giftBox[i]->getPositionX(), c.xs[i]) << i;
            EXPECT_EQ(play->m_giftIcon[i]->getFrame()->getName(), c.frames[i]) << i;
            EXPECT_EQ(text(play->m_giftCount[i]), "X1") << i;
        }
        tapAt(play->m_giftOkBtn);
        EXPECT_FALSE(visible(play->m_giftLayer));
        EXPECT_EQ(sd()->getAppDataInt(0, 3), shuffles + c.shuffles);
        EXPECT_EQ(sd()->getAppDataInt(0, 4), bombs + c.bombs);
    }
}

}  // namespace
