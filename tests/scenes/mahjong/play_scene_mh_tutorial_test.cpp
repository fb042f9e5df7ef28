// The tutorial stages' pages and their looping animations, and the store-review prompt at the
// end of stage games.
#include <string>
#include <vector>

#include "core/VarList_mh.h"
#include "foundation/PopLayer.h"
#include "mh_scene_fixture.h"

namespace {

// Reads the tutorial through the scene's own nodes: the visible next button, the page label and
// the animation on track 0. The tests can then follow page turns as a player sees them.
class MhTutorial : public mhtest::MhSceneTest {
public:
    bool tapNext() {
        // A page shows one of two next buttons, depending on whether it is the last page, so the
        // visible one is tapped. The frame stepped afterwards lets the tap take effect before the
        // caller checks the page or the state.
        TouchSprite* b = play->m_tutorialNextBtn->isVisible() ? play->m_tutorialNextBtn : play->m_tutorialNextBtn2;
        const bool hit = world->tapNode(b);
        world->step(1);
        return hit;
    }
    std::string pageText() const { return testkit::World::labelText(play->m_tutorialText); }
    // Gives an empty string when track 0 has no entry or the entry has no animation. The loop test
    // relies on this to see that playback has ended.
    std::string animation() const {
        engine::skel::TrackEntry* e = play->m_tutorialAni->getCurrent(0);
        return e && e->getAnimation() ? e->getAnimation()->getName() : std::string();
    }
};

TEST_F(MhTutorial, StageOneTurnsThreePagesAndTheLastTapStartsTheDeal) {
    ASSERT_NE(open(0, 0), nullptr);
    ASSERT_EQ(solver()->state, StageSolver_mh::kIntro);
    const char* keys[3] = {"mh_tutor_paly_1", "mh_tutor_play_2", "mh_tutor_paly_3"};
    const char* animations[3] = {"tutorial1_1", "tutorial1_2", "tutorial1_3"};
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(play->m_tutorialPage, page);
        EXPECT_EQ(pageText(), manager->getstringDataStr(keys[page]));
        // 0.6 s is just past the delay. Checked earlier, track 0 could still hold the animation of
        // the page before.
        world->advance(0.6f);  // the animation starts after its 0.5 s delay
        EXPECT_EQ(animation(), animations[page]);
        // The first two pages use m_tutorialNextBtn2 and the third uses m_tutorialNextBtn. The
        // state stays kIntro through all three checks, so it is the third tap that moves it to
        // kReady.
        EXPECT_EQ(play->m_tutorialNextBtn->isVisible(), page == 2);
        EXPECT_EQ(play->m_tutorialNextBtn2->isVisible(), page != 2);
        EXPECT_EQ(solver()->state, StageSolver_mh::kIntro);
        ASSERT_TRUE(tapNext());
    }
    EXPECT_EQ(solver()->state, StageSolver_mh::kReady);
    EXPECT_FALSE(play->m_tutorialLayer->isVisible());
    ASSERT_TRUE(untilState(StageSolver_mh::kPlay));
}

TEST_F(MhTutorial, ItemStagesHaveOnePageAndAnotherStageDealsAtOnce) {
    struct Case {
        int stage;
        const char* key;
        const char* animation;
    };
    // On these stages the first page is also the last, so m_tutorialNextBtn shows at once and a
    // single tap leads to kReady.
    for (const Case c : {Case{1, "tutor_item_1", "tutorial_shuffle"}, Case{4, "tutor_item_2", "tutorial_hint"},
                         Case{7, "tutor_item_3", "tutorial_undo"}, Case{9, "tutor_item_5", "tutorial_bomb"}}) {
        SCOPED_TRACE(c.stage);
        ASSERT_NE(open(0, c.stage), nullptr);
        EXPECT_EQ(pageText(), manager->getstringDataStr(c.key));
        world->advance(0.6f);
        EXPECT_EQ(animation(), c.animation);
        EXPECT_TRUE(play->m_tutorialNextBtn->isVisible());
        ASSERT_TRUE(tapNext());
        EXPECT_EQ(solver()->state, StageSolver_mh::kReady);
    }
    ASSERT_NE(open(0, 2), nullptr);
    EXPECT_EQ(solver()->state, StageSolver_mh::kReady);
}

// The page's animation replays every L + 1.2 s while the page shows, and stops when hidden.
TEST_F(MhTutorial, PageAnimationRepeatsAfterAPauseAndStopsWhenTheTutorialGoes) {
    ASSERT_NE(open(0, 1), nullptr);
    // The setup pose count serves as a replay counter, since the animation name stays the same
    // from one round to the next.
    const int poses = play->m_tutorialAni->getSetupPoseCount();
    const float length = play->m_tutorialAni->findAnimation("tutorial_shuffle")->getDuration();
    // The extra 0.05 s keeps the check clear of the frame on which the replay falls, and it
    // carries over to the second check. With a length of 2 s the checks come at 3.25 s and 6.45 s,
    // and they expect one and two replays.
    world->advance(length + 1.2f + 0.05f);
    EXPECT_EQ(play->m_tutorialAni->getSetupPoseCount(), poses + 1) << "one replay after L + 1.2 s";
    world->advance(length + 1.2f);
    EXPECT_EQ(play->m_tutorialAni->getSetupPoseCount(), poses + 2);

    world->back();  // skips the tutorial: the deal follows
    EXPECT_EQ(solver()->state, StageSolver_mh::kReady);
    EXPECT_FALSE(play->m_tutorialLayer->isVisible());
    // Two full periods pass, long enough for a surviving loop to replay. No running actions on the
    // content node means that the repeat itself was stopped and not merely hidden.
    world->advance(2 * (length + 1.2f));
    EXPECT_EQ(play->m_tutorialContent->getNumberOfRunningActions(), 0u) << "the loop ended";
    EXPECT_TRUE(animation().empty());
}

TEST_F(MhTutorial, RetryShowsTheTutorialAgainFromPageZero) {
    ASSERT_NE(open(0, 0), nullptr);
    // Page 1 must be reached first, or a reset that left the page number alone would still pass.
    ASSERT_TRUE(tapNext());
    ASSERT_EQ(play->m_tutorialPage, 1);
    solver()->stopGame();  // as the retry of the pause popup and of the results does
    play->resetGame();
    EXPECT_EQ(solver()->state, StageSolver_mh::kIntro);
    EXPECT_EQ(play->m_tutorialPage, 0);
    EXPECT_EQ(pageText(), manager->getstringDataStr("mh_tutor_paly_1"));
    EXPECT_TRUE(play->m_tutorialNextBtn2->isVisible());
}

TEST_F(MhTutorial, EndPageOfZeroKeepsTurningEmptyPagesAndTheBackKeyStillLeaves) {
    // Set before open so that the scene starts with this value. Three taps would finish even the
    // three pages of stage 0, yet here the state is still kIntro and only the back key leads to
    // the deal.
    VarList_mh::getInstance()->setTutor_EndPage(2, 0);
    ASSERT_NE(open(0, 1), nullptr);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(tapNext());
    EXPECT_EQ(solver()->state, StageSolver_mh::kIntro);
    world->back();
    EXPECT_EQ(solver()->state, StageSolver_mh::kReady);
}

// ---- review prompt ----

class MhReview : public mhtest::MhSceneTest {
public:
    // Finds the first PopLayer among the scene's upper layers, or null when none is open. Other
    // kinds of layers fail the cast and are passed over.
    PopLayer* prompt() const {
        for (const _LayerData* d : play->m_upperLayers)
            if (auto* pop = dynamic_cast<PopLayer*>(d->layer)) return pop;
        return nullptr;
    }
};

TEST_F(MhReview, PromptAtTheTenthTwentiethAndEveryFortiethCountedGame) {
    struct Case {
        int count;
        bool accepted;
        bool handledBefore;
        bool popup;
        bool handledAfter;
    };
    // An accepted review stops the prompt even at 80, a multiple of 40. A flag already set does
    // not stop it at 40. Away from the prompt counts the flag can go either way: 11 turns it from
    // true to false, 12 from false to true, and 5 leaves it false.
    const Case cases[] = {
        {10, false, false, true, true}, {11, false, true, false, true}, {40, false, true, true, true},
        {5, false, false, false, false}, {12, false, false, false, true}, {3, true, false, false, true},
        {80, true, false, false, true},
    };
    // One scene serves all the cases, so each case sets both review values and the flag itself and
    // takes nothing over from the one before.
    ASSERT_NE(open(0, 2), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        manager->setReviewOk(c.accepted);
        manager->setReviewPlayCnt(c.count);
        manager->m_saveData_mh->setReviewClicked(c.handledBefore);
        // The sound count adds up over the cases, so it is compared with its value just before the
        // call.
        const int warns = played("MH_POP_WARN");
        play->checkReview();
        PopLayer* pop = prompt();
        EXPECT_EQ(pop != nullptr, c.popup);
        EXPECT_EQ(manager->m_saveData_mh->getReviewClicked(), c.handledAfter);
        if (pop) {
            EXPECT_EQ(testkit::World::labelText(pop->getMessageLabel()), keyText("reviewpop"));
            EXPECT_EQ(played("MH_POP_WARN"), warns + 1);
            // A popup left open would be found by prompt() in the next case and taken for a new
            // one.
            play->removeLayer(pop);
        }
    }
    // Only stage games ask.
    ASSERT_NE(open(2, 0), nullptr);
    // The same inputs as the first case of the table, which does prompt in stage mode, so the mode
    // alone makes the difference here. The flag must stay false too.
    manager->setReviewOk(false);
    manager->setReviewPlayCnt(10);
    manager->m_saveData_mh->setReviewClicked(false);
    play->checkReview();
    EXPECT_EQ(prompt(), nullptr);
    EXPECT_FALSE(manager->m_saveData_mh->getReviewClicked());
}

TEST_F(MhReview, YesAcceptsTheReviewAndOpensTheStorePage) {
    ASSERT_NE(open(0, 2), nullptr);
    manager->setReviewOk(false);
    manager->setReviewPlayCnt(20);
    play->checkReview();
    ASSERT_NE(prompt(), nullptr);
    javabridge::JavaSide::instance().clearCalls();
    TouchSprite* yes = nullptr;
    // The search stays inside the popup, so buttons of the scene beneath cannot match. The filter
    // keeps only nodes that pass the dynamic_cast, which makes the static_cast below valid, and
    // the yes button is then recognised by its image.
    for (engine::Node* n : world->findAll([](engine::Node* n) { return dynamic_cast<TouchSprite*>(n); }, prompt())) {
        auto* b = static_cast<TouchSprite*>(n);
        if (b->getNormalImage() && testkit::World::frameName(b->getNormalImage()) == "common/mh/btn_yes.webp") yes = b;
    }
    ASSERT_NE(yes, nullptr);
    ASSERT_TRUE(world->tapNode(yes));
    world->step(2);
    EXPECT_TRUE(manager->getReviewOk());
    EXPECT_EQ(javaCalls("goMarketApp"), 1u);
}

}  // namespace
