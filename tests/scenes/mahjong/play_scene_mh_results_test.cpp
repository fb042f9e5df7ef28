// The Mahjong results as the player sees them: a cleared stage by its stars with the gold it
// pays (doubled in hot time) and saves, a failed stage with its next button, the arcade tiers,
// the versus result, the buttons with the full-screen-ad rule and the counted plays, the
// treasure chest and the stage-clear gift of every tenth stage.
#include <json/json.h>

#include <string>
#include <vector>

#include "mh_economy_fixture.h"

namespace {

// Helpers for games ended by hand: a test sets stars or score on the engine, ends the game through
// it and reads the result layers.
class MhResults : public mhtest::MhEconomyTest {
public:
    // Ends the running game through the engine and waits for its result.
    void endAs(bool won) {
        // Goes through the engine's own ending and not a forced state, so clears, opened stages
        // and gold are booked before the result is checked.
        solver()->endGame(won, false);
        ASSERT_TRUE(untilState(StageSolver_mh::kFinal, 5.f));
    }
    int shownStars() const {
        int n = 0;
        // Each visible star adds 1, as the bool counts as a number.
        for (const char* s : {"resultStar1", "resultStar2", "resultStar3"}) n += shown(s);
        return n;
    }
};

TEST_F(MhResults, ClearedStagePaysTheGoldOfItsStarsOnceAndSavesIt) {
    struct Case {
        // Of the star sounds, the last is always the end sound: three stars give two normal and
        // one end, one star gives the end sound only, no star is silent. In hot time the 5 gold
        // for three stars become 10.
        int stars;
        bool hot;
        int gain;            // default rewards 1, 3, 5 for 1, 2, 3 stars
        int normalSounds;    // star sounds before the last
        int endSounds;
    };
    const Case cases[] = {{3, true, 10, 2, 1}, {3, false, 5, 2, 1}, {1, false, 1, 0, 1}, {0, false, 0, 0, 0}};
    for (const Case& c : cases) {
        // Packs the row into one number: 31 is three stars in hot time, 30 the same without.
        SCOPED_TRACE(c.stars * 10 + c.hot);
        ASSERT_NE(playing(0), nullptr);
        hotTime(c.hot);
        setGold(100);
        play->refreshUi();
        // The sound record runs on through all rows, so each row compares with the counts it began
        // with.
        const int normal = played("MH_SND_GAME_RESULT_STAR"), end = played("MH_SND_GAME_RESULT_STAR_END");
        // Set by hand just before the end, so the row gets its stars without being played for
        // them.
        solver()->stars = c.stars;
        endAs(true);
        world->advance(3.f);  // the stars settle

        EXPECT_TRUE(shown("stageResultLayer"));
        EXPECT_TRUE(shown("stageClearLayer"));
        EXPECT_FALSE(shown("stageFailLayer"));
        for (const char* b : {"resultMenuBtn", "resultRetryBtn", "resultNextBtn"}) EXPECT_TRUE(enabled(b)) << b;
        EXPECT_TRUE(shown("resultShareBtn"));
        EXPECT_EQ(play->m_resultNextBtn->getNumberOfRunningActions(), 1u) << "next pulses";
        EXPECT_EQ(gold(), 100 + c.gain);
        EXPECT_EQ(goldOnDisk(), 100 + c.gain) << "saved with the result";
        EXPECT_EQ(text("resultGoldLabel"), std::to_string(100 + c.gain));
        // Without stars the label is a bare 0; the plus sign comes only with a gain.
        EXPECT_EQ(text("stageGainLabel"), c.stars > 0 ? "+" + std::to_string(c.gain) : "0");
        EXPECT_EQ(shownStars(), c.stars);
        EXPECT_EQ(played("MH_SND_GAME_RESULT_STAR") - normal, c.normalSounds);
        EXPECT_EQ(played("MH_SND_GAME_RESULT_STAR_END") - end, c.endSounds);
        // The engine booked the clear and opened the next stage; nothing is paid twice.
        EXPECT_EQ(mh()->getSingleStageCleared(0, 0, 2), 1);
        // Index 2 is the stage just cleared and 3 the one after it; the value 1 means open here.
        EXPECT_EQ(mh()->getSingleStageLocked(0, 0, 3), 1);
        world->advance(2.f);
        EXPECT_EQ(gold(), 100 + c.gain);
    }
}

TEST_F(MhResults, StarsSettleInTurnWithTheEndSoundOnlyForTheLast) {
    ASSERT_NE(playing(0), nullptr);
    const int normal = played("MH_SND_GAME_RESULT_STAR"), end = played("MH_SND_GAME_RESULT_STAR_END");
    // stars is left alone: a game ended as won this early has all three.
    endAs(true);
    auto* star = dynamic_cast<engine::skel::SkeletonNode*>(node("resultStar3"));
    ASSERT_NE(star, nullptr);
    engine::skel::TrackEntry* entry = star->getCurrent(0);
    ASSERT_NE(entry, nullptr);
    const engine::skel::Animation* settle = star->findAnimation("result_star");
    ASSERT_NE(settle, nullptr);
    const float length = settle->getDuration();
    // The first star sounds 0.2 s before it settles, the third (the end sound) 0.8 s later.
    world->advance(length - 0.25f);
    EXPECT_EQ(played("MH_SND_GAME_RESULT_STAR") - normal, 0);
    // The first sound is due at length - 0.2. The clock stood at length - 0.25, just before it,
    // and now moves to length - 0.15, just after it.
    world->advance(0.1f);
    EXPECT_EQ(played("MH_SND_GAME_RESULT_STAR") - normal, 1);
    // Moves to length + 0.55. The end sound is due 0.8 s after the first, at length + 0.6, so it
    // must still be missing; the next 0.1 s passes it.
    world->advance(0.7f);
    EXPECT_EQ(played("MH_SND_GAME_RESULT_STAR_END") - end, 0);
    world->advance(0.1f);
    EXPECT_EQ(played("MH_SND_GAME_RESULT_STAR_END") - end, 1);
}

TEST_F(MhResults, FailedStageOffersNextOnlyWhenTheNextStageIsOpen) {
    for (bool open : {false, true}) {
        SCOPED_TRACE(open);
        ASSERT_NE(playing(0), nullptr);
        // Despite the setter's name, 1 means that the stage is open and 0 that it is locked. Index
        // 3 follows the stage being played.
        mh()->setSingleStageLocked(0, 0, 3, open ? 1 : 0);
        setGold(50);
        endAs(false);
        EXPECT_TRUE(shown("stageFailLayer"));
        EXPECT_FALSE(shown("stageClearLayer"));
        EXPECT_FALSE(shown("resultShareBtn"));
        EXPECT_TRUE(enabled("resultRetryBtn"));
        EXPECT_EQ(enabled("resultNextBtn"), open);
        EXPECT_EQ(play->m_resultRetryBtn->getNumberOfRunningActions(), 1u) << "retry pulses";
        EXPECT_EQ(gold(), 50);
        if (!open) {  // the disabled button takes no tap; its handler still refuses a locked stage
            javabridge::JavaSide::instance().clearCalls();
            // Calls the handler directly, since the disabled button would not pass a tap on to it.
            play->OnClick_playerresult_next(nullptr, nullptr, CLICK_EVENT_ENDED, 0, true);
            EXPECT_EQ(callTexts("makeToast"), std::vector<std::string>{"Last Stage ...|"});
        }
        // The result is ignored because the button is disabled in the locked row. What counts is
        // below: index 3 and a new count-down, or index 2 and the old result.
        tap("resultNextBtn");
        EXPECT_EQ(PlayScene_mh::m_stageIdx, open ? 3 : 2);
        EXPECT_EQ(solver()->state, open ? StageSolver_mh::kReady : StageSolver_mh::kFinal);
    }
}

TEST_F(MhResults, LastStageNextOnlyToastsAndTheResultStays) {
    // Stage indexes start at 0, so the last one is the count less 1.
    const int last = manager->m_stageCount_mh - 1;
    ASSERT_GT(last, 10);
    ASSERT_NE(playing(0, last), nullptr);
    endAs(true);
    // Depends on the stage count: if it is a multiple of ten, the last stage brings the gift,
    // which has to be closed before the next button is tapped.
    if (shown("stageClearGiftPop")) {  // a tenth stage
        ASSERT_TRUE(tap("giftOkBtn"));
    }
    javabridge::JavaSide::instance().clearCalls();
    ASSERT_TRUE(tap("resultNextBtn"));
    EXPECT_EQ(callTexts("makeToast"), std::vector<std::string>{"ALL Last Stage !!!|"});
    EXPECT_EQ(PlayScene_mh::m_stageIdx, last);
    EXPECT_TRUE(shown("stageResultLayer"));
}

TEST_F(MhResults, ArcadeTiersByScoreAndOnlyALostGameSavesAtOnce) {
    struct Case {
        // The first two rows stand on either side of a tier's edge: 2880 still pays 1 and 2881
        // pays 5. 150001 pays 10, or 20 in hot time.
        long long score;
        bool won, hot;
        int gain;
        const char* scoreText;
    };
    const Case cases[] = {{2880, true, false, 1, "2,880"},
                          {2881, true, false, 5, "2,881"},
                          {150001, true, false, 10, "150,001"},
                          {150001, false, true, 20, "150,001"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        ASSERT_NE(playing(2, 0), nullptr);
        hotTime(c.hot);
        setGold(10);
        // The best score is put back to 0 for each row; otherwise the second 150001 would only
        // equal the best and not beat it.
        mh()->setSingleStageScore(2, 0, 0, 0);
        solver()->score = c.score;
        endAs(c.won);
        EXPECT_TRUE(shown("arcadeResultLayer"));
        EXPECT_FALSE(shown("stageResultLayer"));
        EXPECT_TRUE(enabled("arcadeMenuBtn"));
        EXPECT_TRUE(enabled("arcadeRetryBtn"));
        EXPECT_TRUE(shown("arcadeNewMark")) << "the best was beaten";
        EXPECT_EQ(text("arcadeScoreLabel"), c.scoreText);
        EXPECT_EQ(text("arcadeGainLabel"), "+" + std::to_string(c.gain));
        EXPECT_EQ(gold(), 10 + c.gain);
        EXPECT_EQ(text("resultGoldLabel"), std::to_string(10 + c.gain));
        // A won game's gold waits for the next save (the way out saves it).
        EXPECT_EQ(goldOnDisk(), c.won ? 10 : 10 + c.gain);
    }
}

TEST_F(MhResults, RetryShowsTheDueFullScreenAdAndCountsThePlay) {
    struct Case {
        // Two points make the ad due, one does not.
        int points;
        bool ad;
    };
    for (const Case& c : {Case{2, true}, Case{1, false}}) {
        SCOPED_TRACE(c.points);
        ASSERT_NE(playing(0), nullptr);
        endAs(false);
        mh()->setReviewClicked(true);
        manager->setFullAdPoint(c.points);
        // With the counter at 9 the retry is the tenth play, which must send a Play_10 event
        // exactly once.
        manager->m_saveData->setAppDataInt(2, 14, 9);
        javabridge::JavaSide::instance().clearCalls();
        ASSERT_TRUE(tap("resultRetryBtn"));
        EXPECT_EQ(calls("showFullAd"), c.ad ? 1u : 0u);
        // Showing the ad uses up the points, 2 to 0; without an ad the single point is kept.
        EXPECT_EQ(manager->getFullAdPoint(), c.ad ? 0 : c.points);
        EXPECT_FALSE(shown("resultLayer"));
        if (c.ad) {
            EXPECT_EQ(solver()->state, StageSolver_mh::kFinal) << "the restart waits for the ad";
            // The restart comes between 0.45 s and 0.55 s after the tap: not yet at this step, but
            // done after the next 0.1 s.
            world->advance(0.45f);
            EXPECT_EQ(solver()->state, StageSolver_mh::kFinal);
            world->advance(0.1f);
        }
        EXPECT_EQ(solver()->state, StageSolver_mh::kReady);
        EXPECT_EQ(manager->m_saveData->getAppDataInt(2, 14), 10);
        const std::vector<std::string> events = callTexts("sendAnalytics");
        ASSERT_FALSE(events.empty());
        // A search that may only match at position 0 tests whether the text begins with the
        // event's name.
        EXPECT_EQ(std::count_if(events.begin(), events.end(),
                                [](const std::string& e) { return e.rfind("Play_10|", 0) == 0; }),
                  1);
        const std::string& retry = events.back();
        EXPECT_EQ(retry.rfind("StageRetry|", 0), 0u) << retry;
        // The event gives the stage counted from 1, so index 2 is reported as stage_3.
        EXPECT_NE(retry.find("\"stage_3\""), std::string::npos) << retry;
        EXPECT_NE(retry.find("\"StageNo\""), std::string::npos) << retry;
    }
}

TEST_F(MhResults, NextGoesOnToTheOpenedStageAndMenuLeaves) {
    ASSERT_NE(playing(0), nullptr);
    endAs(true);
    ASSERT_TRUE(tap("resultNextBtn"));
    EXPECT_EQ(PlayScene_mh::m_stageIdx, 3);
    const std::vector<std::string> events = callTexts("sendAnalytics");
    ASSERT_FALSE(events.empty());
    // Index 3 counted from 1: the event names the stage being started, not the one just cleared.
    EXPECT_NE(events.back().find("\"stage_4\""), std::string::npos) << events.back();
    ASSERT_TRUE(untilState(StageSolver_mh::kPlay));
    endAs(false);
    ASSERT_TRUE(tap("resultMenuBtn"));
    EXPECT_FALSE(play->isTouchSwitchOn());
    EXPECT_TRUE(world->stepUntil([this] { return world->runningLayer<PlayScene_mh>() == nullptr; }, 5.f));
}

TEST_F(MhResults, VersusResultPaysAWinOnlyAndRematchNeedsBothSides) {
    struct Case {
        // Kind 0 shows the win layer, 2 the lose layer and 1 neither. Only the win pays, 5 gold or
        // 10 in hot time.
        int kind;
        bool hot, oppLeft;
        int gain;
        bool winShown, loseShown;
    };
    const Case cases[] = {{0, false, false, 5, true, false},
                          {0, true, false, 10, true, false},
                          {2, false, false, 0, false, true},
                          {1, false, true, 0, false, false}};
    // One game serves all rows, because the result is shown directly instead of ending a game each
    // time; so each row sets gold, hot time and m_bOppLeft anew.
    ASSERT_NE(playing(1, 0), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind * 10 + c.hot);
        hotTime(c.hot);
        setGold(0);
        play->m_bOppLeft = c.oppLeft;
        play->showEffectLayer(7, c.kind);
        EXPECT_TRUE(shown("multiResultLayer"));
        EXPECT_FALSE(shown("resultGoldLayer"));
        EXPECT_FALSE(shown("multiEmptyLayer"));
        EXPECT_EQ(shown("multiWinLayer"), c.winShown);
        EXPECT_EQ(shown("multiLoseLayer"), c.loseShown);
        EXPECT_TRUE(shown("multiRetryBtn"));
        // With the opponent gone the rematch button stays visible but takes no tap.
        EXPECT_EQ(enabled("multiRetryBtn"), !c.oppLeft);
        EXPECT_EQ(gold(), c.gain);
        if (c.gain > 0) {
            EXPECT_EQ(text("multiGainLabel"), "+" + std::to_string(c.gain));
            EXPECT_EQ(goldOnDisk(), c.gain);
        }
    }
}

// The treasure event pays on its stages: index 1 (start + 3) holds 50 gold and one shuffle.
TEST_F(MhResults, TreasureChestOpensPaysAllItHoldsAndGoesOnToTheResult) {
    // The event is set up before the scene is opened, so the stage starts with its treasure.
    mh()->setEventOn(true);
    mh()->setEventStartStage(0);
    mh()->setReviewClicked(true);
    manager->setFullAdPoint(0);
    // Sub code 4 is the hint stock. Starting from 0, it shows later that a chest without a hint
    // gives none.
    manager->m_saveData_mh->setAppData(0, 4, 0);
    ASSERT_NE(playing(0, 3), nullptr);
    setGold(10);
    setStock(3, 0);
    // One star pays 1 gold, so the chest's 50 and the result's 1 can be told apart in the final
    // sum.
    solver()->stars = 1;
    solver()->endGame(true, false);
    // The chest comes before the result: the engine stays in kEventReward until the reward is
    // taken and reaches kFinal only then.
    ASSERT_TRUE(untilState(StageSolver_mh::kEventReward, 5.f));
    EXPECT_EQ(play->m_treasureIndex, 1);
    EXPECT_TRUE(shown("treasureLayer"));
    EXPECT_TRUE(shown("treasureIdleAni"));
    EXPECT_TRUE(shown("treasureOpenBtn"));
    EXPECT_FALSE(shown("treasureGetBtn"));
    EXPECT_FALSE(shown("stageResultLayer"));

    ASSERT_TRUE(tap("treasureOpenBtn"));
    EXPECT_EQ(played("MH_SND_MENU_TREASURE_POP"), 1);
    EXPECT_FALSE(shown("treasureIdleAni"));
    EXPECT_TRUE(shown("treasureOpenAni"));
    EXPECT_TRUE(shown("treasureGoldIcon"));
    EXPECT_TRUE(shown("treasureShuffleIcon"));
    EXPECT_FALSE(shown("treasureHintIcon"));
    EXPECT_EQ(text("treasureGoldLabel"), "50");
    EXPECT_EQ(text("treasureShuffleLabel"), "1");
    const engine::skel::Animation* open =
        dynamic_cast<engine::skel::SkeletonNode*>(node("treasureOpenAni"))->findAnimation("trasurebox_open");
    ASSERT_NE(open, nullptr);
    // The opening's own length is used, so the wait follows the animation if it changes; the extra
    // 0.4 s covers the flight of the gifts.
    world->advance(open->getDuration() + 0.4f);  // the gifts fly out once the chest has opened
    EXPECT_EQ(node("treasureGoldIcon")->getPosition(), engine::Vec2(105, 430));
    EXPECT_EQ(node("treasureShuffleIcon")->getPosition(), engine::Vec2(495, 430));
    EXPECT_EQ(node("treasureGoldIcon")->getOpacity(), 255);

    javabridge::JavaSide::instance().clearCalls();
    ASSERT_TRUE(tap("treasureGetBtn"));
    EXPECT_EQ(gold(), 10 + 50);
    EXPECT_EQ(stock(3), 1);
    EXPECT_EQ(stock(4), 0);
    // What the chest holds is on disk at once, before the result follows.
    EXPECT_EQ(onDisk()->getAppData(0, 3), 1.f);
    // The review was handled: the ad shows whatever the points, and the result follows 0.5 s later.
    EXPECT_EQ(calls("showFullAd"), 1u);
    EXPECT_FALSE(shown("resultLayer"));
    world->advance(0.45f);
    EXPECT_EQ(solver()->state, StageSolver_mh::kEventReward);
    EXPECT_TRUE(untilState(StageSolver_mh::kFinal, 1.f));
    EXPECT_TRUE(shown("stageResultLayer"));
    EXPECT_EQ(text("stageGainLabel"), "+1");
    EXPECT_EQ(gold(), 10 + 50 + 1) << "the chest's gold, then the one star's";
}

// Stage 20: one hint box; stage 70: three boxes. The gift pays on OK or the back key, once.
TEST_F(MhResults, StageClearGiftOnTheFirstClearOfEveryTenthStage) {
    // boxX holds the places of the visible boxes: one alone stands at 320, three stand 160 apart
    // around it. paid lists what each stock must hold afterwards, starting from 0.
    struct Case {
        int stage;  // 0-based index
        std::vector<float> boxX;
        std::vector<std::pair<int, int>> paid;  // (stock sub code, count)
        bool byBackKey;
    };
    const Case cases[] = {{19, {320}, {{4, 1}}, false}, {69, {160, 320, 480}, {{3, 1}, {4, 1}, {5, 1}}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        ASSERT_NE(playing(0, c.stage), nullptr);
        for (int sub : {3, 4, 5, 7}) setStock(sub, 0);
        // No stars on purpose: the gift depends on the first clear, not on how well the stage was
        // played.
        solver()->stars = 0;
        endAs(true);
        EXPECT_TRUE(play->m_bFirstClear);
        EXPECT_TRUE(shown("stageClearGiftPop"));
        EXPECT_TRUE(enabled("giftOkBtn"));
        std::vector<float> xs;
        // Collects the x of the visible boxes in order, so one comparison checks both their number
        // and their places.
        for (int i = 1; i <= 4; ++i)
            if (shown("giftBox" + std::to_string(i))) xs.push_back(node("giftBox" + std::to_string(i))->getPositionX());
        EXPECT_EQ(xs, c.boxX);
        EXPECT_EQ(text("giftCount1"), "X1");
        auto* work = dynamic_cast<engine::skel::SkeletonNode*>(node("giftFirework1"));
        ASSERT_NE(work, nullptr);
        EXPECT_NE(work->getCurrent(1), nullptr) << "fireworks play";
        if (c.byBackKey) {
            world->back();
            world->step(2);
        } else {
            ASSERT_TRUE(tap("giftOkBtn"));
            EXPECT_EQ(played("BTN_CLICK"), 1);
        }
        EXPECT_FALSE(shown("stageClearGiftPop"));
        SaveData_mh* saved = onDisk();
        // Each stock is checked in memory and on disk, so closing the gift must pay and save
        // together.
        for (const auto& p : c.paid) {
            EXPECT_EQ(stock(p.first), p.second) << p.first;
            EXPECT_EQ(static_cast<int>(saved->getAppData(0, p.first)), p.second) << p.first;
        }
        EXPECT_TRUE(shown("stageResultLayer")) << "the result stays under the gift";

        // Cleared again: no gift.
        ASSERT_TRUE(tap("resultRetryBtn"));
        ASSERT_TRUE(untilState(StageSolver_mh::kPlay));
        // The same stage won a second time: m_bFirstClear must now be false, and without it there
        // is no gift.
        endAs(true);
        EXPECT_FALSE(play->m_bFirstClear);
        EXPECT_FALSE(shown("stageClearGiftPop"));
    }
}

// Stage 10 itself is a tutorial stage: past its tutorial, its first clear brings the gift too.
TEST_F(MhResults, TenthStagePastItsTutorialGivesItsGift) {
    // Opened with open because the tutorial stands between the scene and play; index 9 is stage
    // 10.
    ASSERT_NE(open(0, 9), nullptr);
    ASSERT_TRUE(untilState(StageSolver_mh::kIntro));
    world->back();  // skips the tutorial to the deal
    ASSERT_TRUE(untilState(StageSolver_mh::kPlay));
    setStock(4, 0);
    setGold(0);
    endAs(true);
    EXPECT_TRUE(shown("stageResultLayer"));
    EXPECT_TRUE(shown("stageClearGiftPop"));
    EXPECT_EQ(text("giftCount1"), "X1");
    EXPECT_FALSE(shown("giftBox2"));
    // The stars' gold is paid with the result, before the gift's OK is tapped; the hint comes only
    // with that tap.
    EXPECT_EQ(gold(), 5) << "three stars";
    ASSERT_TRUE(tap("giftOkBtn"));
    EXPECT_EQ(stock(4), 1);
    EXPECT_EQ(static_cast<int>(onDisk()->getAppData(0, 4)), 1);
    // After OK the save holds both rewards, the gift's hint and the 5 gold.
    EXPECT_EQ(goldOnDisk(), 5);
}

}  // namespace
