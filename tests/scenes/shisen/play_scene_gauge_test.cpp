// The reward gauge under stepped time (its bonuses across the wrap, their effects, the gold a
// killed process keeps), the HUD tick (time gauge, lost stars, hot-time marks), and the
// tutorial panel and help pages paged through by taps.
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>

#include "core/VarList.h"
#include "scenes/shisen/RewardGauge.h"
#include "ss_scene_fixture.h"

namespace {

class SsGauge : public sstest::SsPlayTest {
protected:
    void SetUp() override {
        SsPlayTest::SetUp();
        for (int i = 0; i < 24 && manager->isHotTime(); ++i) manager->m_clockMs += 3600000;
    }

    SaveData* sd() const { return manager->m_saveData; }
    int points() const { return sd()->getAppDataInt(2, 13); }
    int gold() const { return static_cast<int>(manager->m_saveData_mh->getAppData(0, 1)); }
    float fillWidth() const { return play->m_rewardGaugeFill->getTextureRect().size.width; }

    // A result shown with the gauge standing at `start` and `gain` points just added.
    void resultWith(int start, int gain) {
        manager->m_saveData_mh->setAppData(0, 1, 1000.f);
        sd()->setAppDataInt(2, 13, start + gain);
        play->m_gaugeStartPoints = start;
        play->m_bGaugeSettled = true;
        play->showObject(play->m_resultLayer);
        play->showObject(play->m_rewardGaugeLayer);
        play->checkRewardPoints();
    }
};

// Each bonus is paid once per pass that crosses its mark, in the model at once and on the
// label when the count passes the mark; a wrap empties the gauge and fills it again.
TEST_F(SsGauge, TheGaugePaysItsBonusesAcrossTheWrap) {
    struct Case {
        int start, gain;
        int bonus;       // gold paid in all
        int effects;     // "reward" sounds: two per bonus
        int pointsLeft;  // (2, 13) at the end
        float fillEnd;   // points the fill shows at the end
    };
    const Case cases[] = {
        {140, 30, 100, 2, 170, 170},  // the 100 mark only
        {240, 30, 200, 2, 20, 20},    // past 150 already: only the 200; a second pass to 20
        {100, 400, 600, 8, 0, 250},   // both marks twice
        {0, 20, 0, 0, 20, 20},        // no mark reached
        {160, 0, 0, 0, 160, 160},     // nothing added: no count
    };
    tutorialsDone();
    ASSERT_NE(open(0, 1), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << ", gain " << c.gain);
        const int effects = sounds("SND_GAME_REWARD");
        resultWith(c.start, c.gain);
        EXPECT_EQ(gold(), 1000 + std::min(c.bonus, 300));  // the first pass's bonuses, up front
        EXPECT_NEAR(fillWidth(), ssgauge::fillWidth(c.start), 0.01f);
        float widest = 0;
        for (int i = 0; i < 330; ++i) {  // both passes and the effects' two rounds
            world->step();
            widest = std::max(widest, fillWidth());
        }
        EXPECT_LE(widest, ssgauge::kFillWidth + 0.01f);
        EXPECT_EQ(gold(), 1000 + c.bonus);
        if (c.bonus > 0) {
            EXPECT_EQ(play->m_resultGoldLabel->getString(), std::to_string(1000 + c.bonus));
        }
        EXPECT_EQ(points(), c.pointsLeft);
        EXPECT_NEAR(fillWidth(), ssgauge::fillWidth(static_cast<long long>(c.fillEnd)), 0.01f);
        EXPECT_EQ(sounds("SND_GAME_REWARD"), effects + c.effects);
        // The effects leave nothing behind on the marks.
        EXPECT_EQ(play->m_reward100Mark->getChildByName("rewardEffect"), nullptr);
        EXPECT_EQ(play->m_reward200Mark->getChildByName("rewardEffect"), nullptr);
    }
}

// The marks and the wrap at their exact values: a start on the 150 mark has had its 100
// bonus; a total of exactly 250 wraps to nothing left; a pass from a full gauge pays nothing.
TEST_F(SsGauge, TheGaugePaysEachBonusOnceAtItsExactMarks) {
    struct Case {
        int start, gain;
        int bonus;       // gold paid in all
        int bonuses;     // bonuses paid (each plays "reward" twice)
        int pointsLeft;  // (2, 13) at the end
        int fillEnd;     // points the fill shows at the end
    };
    const Case cases[] = {
        {149, 1, 100, 1, 150, 150},  // onto the 150 mark
        {149, 101, 300, 2, 0, 250},  // onto 250: both, and nothing left over
        {149, 102, 300, 2, 1, 1},    // past 250: a second pass to 1
        {150, 10, 0, 0, 160, 160},   // from the mark: its bonus was paid before
        {150, 100, 200, 1, 0, 250},
        {249, 1, 200, 1, 0, 250},
        {249, 11, 200, 1, 10, 10},
        {250, 0, 0, 0, 0, 250},      // a full gauge empties without a pass
        {250, 10, 0, 0, 10, 250},    // and keeps the new points for the next game
    };
    auto fillOf = [](int points) { return points / 250.f * 426.f; };
    tutorialsDone();
    ASSERT_NE(open(0, 1), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << ", gain " << c.gain);
        const int effects = sounds("SND_GAME_REWARD");
        play->m_resultGoldLabel->setString("1000");
        resultWith(c.start, c.gain);
        for (int i = 0; i < 330; ++i) world->step();  // both passes and the effects' two rounds
        EXPECT_EQ(gold(), 1000 + c.bonus);
        EXPECT_EQ(play->m_resultGoldLabel->getString(), std::to_string(1000 + c.bonus));
        EXPECT_EQ(points(), c.pointsLeft);
        EXPECT_NEAR(fillWidth(), fillOf(c.fillEnd), 0.01f);
        EXPECT_EQ(sounds("SND_GAME_REWARD"), effects + 2 * c.bonuses);
    }
}

// The 100 mark is shown the frame the count passes 150.
TEST_F(SsGauge, TheLabelRisesWhenTheCountPassesTheMark) {
    tutorialsDone();
    ASSERT_NE(open(0, 1), nullptr);
    resultWith(140, 30);
    play->m_resultGoldLabel->setString("1000");
    for (int i = 0; i < 90 && play->m_resultGoldLabel->getString() == "1000"; ++i) {
        world->step();
        if (play->m_resultGoldLabel->getString() != "1000") {
            EXPECT_GE(fillWidth(), ssgauge::fillWidth(150) - 0.01f);
        } else {
            EXPECT_LT(fillWidth(), ssgauge::fillWidth(150));
        }
    }
    EXPECT_EQ(play->m_resultGoldLabel->getString(), "1100");
    EXPECT_NE(play->m_reward100Mark->getChildByName("rewardEffect"), nullptr);
}

// A process ended right after the gauge started keeps both the points taken off by the wrap
// and the bonus gold already credited.
TEST_F(SsGauge, AProcessKilledDuringTheCountUpKeepsTheBonusGold) {
    tutorialsDone();
    ASSERT_NE(open(0, 1), nullptr);
    manager->saveSaveData();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        resultWith(200, 60);  // 260: wraps to 10, pays the 200 bonus
        _exit(0);             // no frame of the count-up runs
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    manager->m_saveData_mh->setAppData(0, 1, 0.f);
    sd()->setAppDataInt(2, 13, 0);
    ASSERT_TRUE(manager->loadSaveData());
    ASSERT_TRUE(manager->loadSaveData_sc());
    EXPECT_EQ(points(), 10);
    EXPECT_EQ(gold(), 1200);
}

// Stage play: the time gauge shrinks with the time used; the third star goes at 30 %, the
// second at 70 %, the last never.
TEST_F(SsGauge, TheHudLosesStarsAtTheirMarks) {
    tutorialsDone();
    ASSERT_NE(open(0, 1), nullptr);
    ASSERT_TRUE(untilPlaying());
    StageSolver* e = engine();
    e->pauseGame();  // the test moves the time itself
    e->timeLimit = 100;
    e->starTimes[0] = 0;
    e->starTimes[1] = 30;
    e->starTimes[2] = 70;
    play->resetStarPos_Stage();
    EXPECT_NEAR(play->m_starMark[0]->getPositionX(), 0, 0.01f);
    EXPECT_NEAR(play->m_starMark[1]->getPositionX(), 114.6f, 0.01f);
    EXPECT_NEAR(play->m_starMark[2]->getPositionX(), 267.4f, 0.01f);
    auto gaugeWidth = [&] { return static_cast<engine::Sprite*>(play->m_timeGauge)->getTextureRect().size.width; };
    struct Step {
        float elapsed;
        int stars;
        int lostSounds;
    };
    const int lost0 = sounds("SND_GAME_STARLOST");
    for (const Step& s : {Step{29, 3, 0}, Step{31, 2, 1}, Step{69, 2, 1}, Step{71, 1, 2}, Step{150, 1, 2}}) {
        SCOPED_TRACE(s.elapsed);
        e->elapsed = s.elapsed;
        world->step(2);
        EXPECT_EQ(e->stars, s.stars);
        EXPECT_EQ(sounds("SND_GAME_STARLOST"), lost0 + s.lostSounds);
        EXPECT_NEAR(gaugeWidth(), ssgauge::remainingFraction(s.elapsed, 100) * 382, 0.01f);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(visible(play->m_starIcon[i]), i < s.stars) << i;
    }
    EXPECT_TRUE(visible(play->m_starLostAni));
    EXPECT_EQ(play->m_starLostAni->getPosition(), play->m_starMark[1]->getPosition());

    // No limit (no board): the gauge stays full, nothing is lost.
    e->timeLimit = 0;
    world->step();
    EXPECT_NEAR(gaugeWidth(), 382, 0.01f);
    EXPECT_EQ(e->stars, 1);
}

// Arcade play: the gauge shows the time left and loses no stars.
TEST_F(SsGauge, TheArcadeTimeGaugeShowsTheTimeLeft) {
    ASSERT_NE(open(2, 0), nullptr);
    ASSERT_TRUE(untilPlaying());
    StageSolver* e = engine();
    e->pauseGame();
    auto gaugeWidth = [&] { return static_cast<engine::Sprite*>(play->m_timeGauge)->getTextureRect().size.width; };
    for (float used : {0.f, 15.f, 60.f, 75.f}) {
        SCOPED_TRACE(used);
        e->elapsed = used;
        world->step();
        EXPECT_TRUE(visible(play->m_timeGauge));
        EXPECT_NEAR(gaugeWidth(), ssgauge::remainingFraction(used, e->timeLimit) * 382, 0.01f);
    }
    EXPECT_NEAR(gaugeWidth(), 0, 0.01f);
}

TEST_F(SsGauge, HotTimeMarksFollowTheClockWithinASecond) {
    tutorialsDone();
    ASSERT_NE(open(0, 1), nullptr);
    for (bool hot : {true, false}) {
        for (int i = 0; i < 24 && manager->isHotTime() != hot; ++i) manager->m_clockMs += 3600000;
        ASSERT_EQ(manager->isHotTime(), hot);
        world->advance(1.05f);
        EXPECT_EQ(play->m_resultHotBanner->isVisible(), hot);
        EXPECT_EQ(play->m_resultVideoHot->isVisible(), hot);
    }
}

// ---------------------------------------------------------------- tutorial and help

// The tutorial panel of each tutorial stage; the visible next button is the first one only on
// the last page, and the last tap deals the board.
TEST_F(SsGauge, ATutorialIsTappedThroughItsPagesBeforeTheDeal) {
    struct Case {
        int stage;
        int pages;
        const char* picture;
        const char* textKey;
    };
    for (const Case& c : {Case{0, 1, "gameui/help1.webp", "tutor_paly_1"}, Case{4, 3, "gameui/help2.webp", "tutor_play_2"}}) {
        SCOPED_TRACE(c.stage);
        VarList::getInstance()->setTutor_EndPage(c.stage + 1, c.pages);
        manager->setTutorEnd(c.stage == 4 ? 1 : 0, false, false);
        ASSERT_NE(open(0, c.stage), nullptr);
        ASSERT_EQ(state(), StageSolver::kIntro);
        ASSERT_TRUE(visible(play->m_tutorialLayer));
        std::string expected = manager->getstringDataStr(c.textKey);
        for (char& ch : expected)
            if (ch == '|') ch = '\n';
        for (int page = 0; page < c.pages; ++page) {
            SCOPED_TRACE(page);
            EXPECT_EQ(state(), StageSolver::kIntro);
            EXPECT_EQ(play->m_tutorialText->getString(), expected);
            ASSERT_EQ(play->m_tutorialContent->getChildrenCount(), 1u);
            auto* pic = static_cast<engine::Sprite*>(play->m_tutorialContent->getChildren().at(0));
            EXPECT_EQ(pic->getFrame()->getName(), c.picture);
            const bool last = page + 1 == c.pages;
            EXPECT_EQ(visible(play->m_tutorialNextBtn), last);
            EXPECT_EQ(visible(play->m_tutorialNextBtn2), !last);
            tapAt(last ? play->m_tutorialNextBtn : play->m_tutorialNextBtn2);
        }
        EXPECT_EQ(state(), StageSolver::kReady);
        EXPECT_FALSE(visible(play->m_tutorialLayer));
        EXPECT_TRUE(untilPlaying());
        world->run(engine::Scene::create());
        world->step(2);
    }
}

TEST_F(SsGauge, TheTutorialNextRefusesOnceTheGameEnds) {
    manager->setTutorEnd(0, false, false);
    ASSERT_NE(open(0, 0), nullptr);
    ASSERT_EQ(state(), StageSolver::kIntro);
    engine()->ended = true;
    EXPECT_FALSE(play->OnClick_tutor_end(play->m_tutorialNextBtn, nullptr, CLICK_EVENT_ENDED, 0, true));
    EXPECT_EQ(play->m_tutorPage, 0);
    EXPECT_EQ(state(), StageSolver::kIntro);
}

// The three help pages form a ring; any overlay shown closes them and the next opening starts
// at the first page.
TEST_F(SsGauge, TheHelpPagesTurnInARing) {
    tutorialsDone();
    ASSERT_NE(open(0, 1), nullptr);
    ASSERT_TRUE(untilPlaying());
    engine::Node* panel = play->m_helpLayer->getChildByName("helpPanel");
    engine::Node* prev = panel->getChildByName("helpPrev");
    engine::Node* next = panel->getChildByName("helpNext");
    engine::Node* close = panel->getChildByName("helpClose");
    auto page = [&] { return play->m_helpPageLabel->getString(); };
    auto shownPage = [&] {
        int shown = -1;
        for (int i = 0; i < 3; ++i)
            if (visible(play->m_helpPage[i])) shown = shown == -1 ? i : 9;
        return shown;
    };
    play->showHelpLayer(0);
    EXPECT_EQ(page(), "1/3");
    EXPECT_EQ(shownPage(), 0);
    EXPECT_TRUE(visible(play->m_helpText));
    tapAt(prev);
    EXPECT_EQ(page(), "3/3");
    EXPECT_EQ(shownPage(), 2);
    EXPECT_FALSE(visible(play->m_helpText));
    tapAt(next);
    EXPECT_EQ(page(), "1/3");
    tapAt(next);
    EXPECT_EQ(page(), "2/3");
    EXPECT_EQ(shownPage(), 1);
    EXPECT_TRUE(visible(play->m_helpText));
    EXPECT_EQ(play->m_helpText->getString().find('|'), std::string::npos);
    // The game time stands still behind the pages.
    const float elapsed = engine()->elapsed;
    world->advance(0.5f);
    EXPECT_EQ(engine()->elapsed, elapsed);

    play->showEffectLayer(1, 0);
    EXPECT_FALSE(visible(play->m_helpLayer));
    EXPECT_EQ(play->m_helpPageIdx, 0);
    play->hideEffectLayer(0);
    play->showHelpLayer(0);
    EXPECT_EQ(page(), "1/3");
    tapAt(next);
    tapAt(close);
    EXPECT_FALSE(visible(play->m_helpLayer));
    EXPECT_EQ(play->m_helpPageIdx, 0);
}

}  // namespace
