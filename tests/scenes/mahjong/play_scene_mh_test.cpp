// What the core and the board engine rely on in the Mahjong play scene: its place among the
// game-message listeners, the pause switch, the gold labels after a purchase, the turn record,
// the versus end message and the leaderboard and achievement commands.
#include "board/StageSolver_mh.h"
#include "core/PlayerDataInfo.h"
#include "core/SaveData_mh.h"
#include "core/VarList_mh.h"
#include "mh_scene_fixture.h"
#include "scenes/mahjong/TurnEndRecord.h"
#include "scenes/menu/MenuScene.h"

namespace {

// Fixture for tests that start from a scene already in play. runPlay empties the log that
// javaCalls reads, so later counts cover what the test itself triggers. The commands list is
// separate and is not emptied here, so a test that checks it clears it first.
class MhScene : public mhtest::MhSceneTest {
protected:
    // A running play scene of the mode, in play.
    PlayScene_mh* runPlay(int mode = 0, bool computer = false) {
        // Mode 0 opens stage 2 because that stage has no tutorial. A tutorial stage such as 0 or 1
        // would stay in kIntro until its pages are tapped away, and the wait for kPlay below would
        // not be met.
        if (open(mode, mode == 0 ? 2 : 0, computer) == nullptr) return nullptr;
        if (!untilState(StageSolver_mh::kPlay)) return nullptr;
        if (computer) solver()->aiActive = false;
        // Reaching kPlay may already have logged Java calls. Dropping them here lets the tests
        // compare exact counts such as one hideAd per pause.
        javabridge::JavaSide::instance().clearCalls();
        return play;
    }
    // Converts to the listener base before the pointer becomes a const void*. In a class with
    // several bases the address of the base part can differ from the address of the whole object,
    // so a plain PlayScene_mh pointer might not match the entry in the listener list.
    static TnPlayGameListener* asListener(PlayScene_mh* p) { return p; }
};

TEST_F(MhScene, LoadingSwitchRegistersTheSceneAndItsLeavingTransitionRemovesIt) {
    PlayScene_mh* play = switchTo<PlayScene_mh>(runScreen(), LOADING_PLAY_MH);
    ASSERT_NE(play, nullptr);
    const void* listener = asListener(play);
    // The count must be exactly one. A scene registered twice would receive each game message
    // twice.
    EXPECT_EQ(listed(listener), 1);
    EXPECT_EQ(manager->m_gameListenerList->front(), static_cast<TnPlayGameListener*>(manager));
    EXPECT_TRUE(manager->m_bPlayActive);
    EXPECT_EQ(manager->getMainLayer(), play);
    // Set by hand so that the null check after the transition has something to show.
    manager->setPurchasedListener(play);

    // Mid-fade: the leaving scene still exists but no longer listens.
    manager->m_loadingLayer->loadScene(play, LOADING_MENU);
    // The number of transitions is taken first, so the wait ends as soon as the leaving transition
    // begins. Two more frames let the scene's exit work run while the fade is still in progress.
    const size_t before = world->transitions().size();
    ASSERT_TRUE(world->stepUntil([&] { return world->transitions().size() > before; }, 5.f));
    world->step(2);
    EXPECT_EQ(listed(listener), 0);
    EXPECT_FALSE(manager->m_bPlayActive);
    EXPECT_EQ(manager->m_purchasedListener, nullptr);
    EXPECT_NE(manager->getMainLayer(), play);

    world->advance(1.f);
    MenuScene* menu = world->runningLayer<MenuScene>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(listed(static_cast<TnPlayGameListener*>(menu)), 1);
    // The two entries are the manager itself, which sits at the front, and the menu. A third would
    // mean the play scene had stayed in the list.
    EXPECT_EQ(manager->m_gameListenerList->size(), 2u);
    EXPECT_EQ(manager->getMainLayer(), menu);
}

TEST_F(MhScene, SceneDestroyedWithoutLeavingLeavesNoListenerBehind) {
    engine::Scene* s = PlayScene_mh::scene();
    ASSERT_EQ(s->getChildrenCount(), 1u);
    auto* play = dynamic_cast<PlayScene_mh*>(s->getChildren().at(0));
    ASSERT_NE(play, nullptr);
    EXPECT_TRUE(manager->m_bPlayActive);
    // The address is saved while the layer is alive. After the destruction it is only compared
    // with list entries and never dereferenced.
    const void* listener = asListener(play);
    EXPECT_EQ(listed(listener), 1);
    manager->setPurchasedListener(play);
    // Raised by hand, since nothing pauses the game here. Otherwise the flag would be false at the
    // end whatever the destructor did.
    manager->m_bGamePaused = true;

    // The extra reference decides where the destructor runs. The count goes from 1 to 2 here, the
    // pool takes it back to 1 during the step, and the release below brings it to 0, so the checks
    // follow directly after the destruction.
    s->retain();
    world->step(1);  // the autorelease pool lets go
    s->release();
    EXPECT_EQ(listed(listener), 0);
    EXPECT_EQ(manager->m_purchasedListener, nullptr);
    EXPECT_FALSE(manager->m_bGamePaused) << "the destructor clears the pause flag";
}

TEST_F(MhScene, PauseKeepsTheStateAndHoldsGameMessagesUntilTheResume) {
    ASSERT_NE(runPlay(), nullptr);
    StageSolver_mh* engine = play->m_solver;
    auto* child = engine::Node::create();
    play->addChild(child);
    // This recorder is a second listener, so it shows whether the manager delivers messages at
    // all, independently of what the scene does with them.
    MessageRecorder late("late");
    manager->addTnPlayGameListener(&late);

    play->setPaues(false);  // not paused: nothing to resume
    EXPECT_EQ(engine->state, StageSolver_mh::kPlay);
    EXPECT_EQ(javaCalls("showAd"), 0u);

    play->setPaues(true);
    EXPECT_EQ(engine->state, StageSolver_mh::kPause);
    EXPECT_EQ(engine->savedState, StageSolver_mh::kPlay);
    EXPECT_FALSE(engine->isRunning);
    EXPECT_TRUE(manager->m_bGamePaused);
    EXPECT_TRUE(play->isPaused());
    EXPECT_TRUE(child->isPaused());
    EXPECT_EQ(javaCalls("hideAd"), 1u);
    ASSERT_EQ(javaCalls("showMidAd"), 1u);
    EXPECT_EQ(std::get<int32_t>(javabridge::JavaSide::instance().callsTo("showMidAd")[0].args[0]), 0);

    // If a second pause saved the state again, savedState would become kPause and the resume would
    // lead back into the pause.
    play->setPaues(true);  // already paused: the saved state stays the game's
    EXPECT_EQ(engine->savedState, StageSolver_mh::kPlay);
    EXPECT_EQ(javaCalls("hideAd"), 1u);

    // The message arrives while m_bGamePaused is set. It has to wait without being lost: nothing
    // is delivered in the next half second, and exactly one message(x) follows the resume.
    AppManager::setGameMessage("{\"cmd\":\"onmessage\",\"ret_code\":\"0\",\"rmsg\":\"x\"}");
    world->advance(0.5f);
    EXPECT_TRUE(late.calls.empty());

    play->setPaues(false);
    EXPECT_EQ(engine->state, StageSolver_mh::kPlay);
    EXPECT_TRUE(engine->isRunning);
    EXPECT_FALSE(manager->m_bGamePaused);
    EXPECT_FALSE(play->isPaused());
    EXPECT_FALSE(child->isPaused());
    EXPECT_EQ(javaCalls("showAd"), 1u);  // stage mode shows the banner again
    EXPECT_EQ(javaCalls("hideMidAd"), 1u);
    world->advance(0.1f);
    EXPECT_EQ(late.calls, std::vector<std::string>{"message(x)"});
    // The recorder lives on the stack, so it must leave the list before the test returns, or the
    // manager would keep a dangling pointer.
    manager->removeTnPlayGameListener(&late);
}

TEST_F(MhScene, VersusResumeKeepsTheBannerHidden) {
    ASSERT_NE(runPlay(1, true), nullptr);
    play->setPaues(true);
    play->setPaues(false);
    EXPECT_EQ(javaCalls("showAd"), 0u);
    // One hideAd comes from the pause and the second from the resume, which in versus mode hides
    // the banner again where stage mode would call showAd.
    EXPECT_EQ(javaCalls("hideAd"), 2u);
}

TEST_F(MhScene, PurchaseResultShowsTheCreditedGoldInTheThreeLabels) {
    ASSERT_NE(runPlay(), nullptr);
    engine::Label* labels[3] = {play->m_continueGoldLabel, play->m_resultGoldLabel, play->m_itemBuyGoldLabel};
    for (engine::Label* l : labels) ASSERT_NE(l, nullptr);

    // The fraction shows how the labels turn the float into text. With N gold credited the save
    // holds 150.75 + N and the labels must read 150 + N, so the value is cut off and not rounded
    // up to 151 + N.
    manager->m_saveData_mh->setAppData(0, 1, 150.75f);
    manager->setPurchasedListener(play);
    manager->onPurchasedEnd("{\"result\":\"success\",\"pid\":\"lorentavium2_golds_2000\"}");
    const int expected = 150 + VarList_mh::getInstance()->getShop_ItemCnt(0);
    for (engine::Label* l : labels) EXPECT_EQ(l->getString(), std::to_string(expected));

    // A failed purchase still refreshes them with the gold as it is.
    manager->m_saveData_mh->setAppData(0, 1, 7.f);
    manager->onPurchasedEnd("{\"result\":\"fail\"}");
    for (engine::Label* l : labels) EXPECT_EQ(l->getString(), "7");
}

// One input set for buildTurnEndRecord with the eight bytes it must produce after the fixed first
// half of the record.
struct RecordCase {
    int remaining, removed, floor, column, row, action;
    std::vector<unsigned char> tail;  // bytes 8..15
};

TEST(TurnEndRecord, BigEndianLayout) {
    // The second case gives nearly every field its own bytes, which shows the order. 300 is 0x012C
    // in bytes 8 and 9, action 1 is byte 10, 513 is 0x0201 in bytes 11 and 12, then floor 7,
    // column 16 (0x10) and row 15 (0x0F) follow. The third case fills removed with 65535, the
    // largest value two bytes can hold.
    const RecordCase cases[] = {
        {144, 0, 0, 0, 0, 0, {0x00, 0x90, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {300, 513, 7, 16, 15, 1, {0x01, 0x2C, 0x01, 0x02, 0x01, 0x07, 0x10, 0x0F}},
        {0, 65535, 3, 4, 5, 0, {0x00, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0x04, 0x05}},
    };
    for (const RecordCase& c : cases) {
        unsigned char rec[kTurnEndRecordSize];
        buildTurnEndRecord(c.remaining, c.removed, c.floor, c.column, c.row, c.action, rec);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(rec), 4), "kwpz");
        // Bytes 4 to 7 are the same for all the cases: 0x000003EC, which is 1004 with the high
        // byte first.
        EXPECT_EQ(std::vector<unsigned char>(rec + 4, rec + 8), (std::vector<unsigned char>{0, 0, 0x03, 0xEC}));
        EXPECT_EQ(std::vector<unsigned char>(rec + 8, rec + 16), c.tail) << c.remaining;
    }
}

TEST_F(MhScene, EndWaitAgainstTheComputerCompletesTheExchangeLocally) {
    ASSERT_NE(runPlay(1, true), nullptr);
    commands.clear();
    play->m_solver->changeState(StageSolver_mh::kVersusEndWait);
    play->m_solver->isRunning = false;
    // No frame is stepped after this call, so the state change checked below is made inside it and
    // does not wait for an update.
    play->sendMsg_GameEnd_Wait(0);
    EXPECT_NE(play->m_solver->state, StageSolver_mh::kVersusEndWait) << "the engine moved to its bookkeeping";
    EXPECT_TRUE(commands.empty()) << "versus messages go to the transport, not the Java side";
}

// ---- leaderboard and achievement commands ----

class MhCommands : public MhScene {
protected:
    // The base SetUp has to run first because runPlay needs the world it prepares. A failed ASSERT
    // here makes the test framework skip the test body, so the tests can use play without checking
    // it again.
    void SetUp() override {
        MhScene::SetUp();
        ASSERT_NE(runPlay(), nullptr);
        commands.clear();
    }
    // progress: stages cleared in order; stars: on stage 0 of the stage map (0..3 per stage,
    // so spread over stages).
    void setProgress(int cleared, int stars, int wonStageGames) {
        SaveData_mh* save = manager->m_saveData_mh;
        save->setQuestIndex(0, 0, cleared);
        // 301 stars become 3 on each of the stages 0 to 99 and 1 on stage 100. Stages beyond the
        // last star are not written, so a smaller total does not erase an earlier larger one;
        // start from a fresh save when calling this twice.
        for (int i = 0; stars > 0; ++i, stars -= 3) save->setSingleStageStarPoint(0, 0, i, std::min(stars, 3));
        save->setAppData(3, 0, static_cast<float>(wonStageGames));
    }
    // Flattens a command to cmd:value, plus :subvalue when that member exists, so whole sequences
    // can be compared as text. Numbers are converted too, which hides whether a value was sent as
    // a number or as a string.
    static std::string describe(const Json::Value& c) {
        std::string s = c.get("cmd", "<none>").asString() + ":" + c["value"].asString();
        if (c.isMember("subvalue")) s += ":" + std::to_string(c["subvalue"].asInt());
        return s;
    }
    std::vector<std::string> sent() const {
        std::vector<std::string> out;
        for (const Json::Value& c : commands) out.push_back(describe(c));
        return out;
    }
};

// The expected list follows the order of the four calls, so moving a call means moving its lines
// as well.
TEST_F(MhCommands, FirstStageClear) {
    setProgress(1, 3, 1);
    play->sendLeaderBoardScore_SingleStar();
    play->sendSingleAchievement();
    play->sendLeaderBoardScore_SingleClear();
    play->sendProgressAchievement();
    EXPECT_EQ(sent(), (std::vector<std::string>{
                          "changeleaderboard_2:3",
                          "unlockachivement:achievement_1_firstclear:1",
                          "unlockachivement:achievement_5_first3starstage:1",
                          "changeleaderboard_1:1",
                          "unlockachivement:achievement_2_50thclear_p:1",
                          "unlockachivement:achievement_6_300starcollect_p:3",
                          "unlockachivement:achievement_7_600starcollect_p:3",
                          "unlockachivement:achievement_8_1200starcollect_p:3",
                      }));
    // The text form of 3 and "3" is the same, so the number type is checked on the raw command.
    EXPECT_TRUE(commands[0]["value"].isInt());
}

TEST_F(MhCommands, ProgressAchievementsStopAtTheirBounds) {
    struct Case {
        int cleared, stars;
        std::vector<std::string> expected;
    };
    // The bound of 50 clears is inclusive: 50 still reports and 51 does not. 301 stars are past
    // the 300 goal but below 600 and 1200, so two commands remain, and 1201 stars are past all
    // three.
    const Case cases[] = {
        {0, 0, {}},
        {51, 301, {"unlockachivement:achievement_7_600starcollect_p:301",
                   "unlockachivement:achievement_8_1200starcollect_p:301"}},
        {50, 1201, {"unlockachivement:achievement_2_50thclear_p:50"}},
    };
    for (const Case& c : cases) {
        commands.clear();
        manager->initSaveData_mh();
        setProgress(c.cleared, c.stars, 0);
        play->sendProgressAchievement();
        EXPECT_EQ(sent(), c.expected) << c.cleared << " cleared, " << c.stars << " stars";
    }
    commands.clear();
    manager->initSaveData_mh();
    play->sendSingleAchievement();  // nothing cleared, nothing won
    EXPECT_TRUE(commands.empty());
}

TEST_F(MhCommands, VersusWinsFromTheSaveAndThePlayerRecord) {
    // The two win counts differ on purpose. The leaderboard must send the 7 from the save, while
    // the achievements must send the 100 from the player record.
    manager->m_saveData_mh->setWin(7);
    manager->m_myInfo->m_win = 100;
    play->sendLeaderBoardScore_MultiWin();
    play->sendMultiAchievement();
    play->sendMultiWinProgressAchievement();
    // One win above the bound of 100 sends nothing, and neither does the first-win achievement at
    // 0 wins below. Five calls therefore leave three commands.
    manager->m_myInfo->m_win = 101;
    play->sendMultiWinProgressAchievement();
    manager->m_myInfo->m_win = 0;
    play->sendMultiAchievement();
    EXPECT_EQ(sent(), (std::vector<std::string>{
                          "changeleaderboard_4:7",
                          "unlockachivement:achievement_3_firstwinmulti:100",
                          "unlockachivement:achievement_4_100winmulti_p:100",
                      }));
}

TEST_F(MhCommands, ArcadeBestGoesOutAsA64BitValue) {
    // m_stageIdx is static and still holds stage 2 from runPlay, so it is set before the call that
    // reads it.
    PlayScene_mh::m_stageIdx = 0;  // the arcade board
    // Larger than 32 bits can hold. Cut to 32 bits it would arrive as 705032704, so the comparison
    // fails if any step on the way narrows the score.
    const long long best = 5000000000LL;
    manager->m_saveData_mh->setSingleStageScore(2, 0, 0, best);
    play->sendLeaderBoardScore_ArcadeScore();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0]["cmd"].asString(), "changeleaderboard_3");
    EXPECT_EQ(commands[0]["value"].asInt64(), best);

    // Off the arcade board the command carries no name.
    commands.clear();
    PlayScene_mh::m_stageIdx = 3;
    play->sendLeaderBoardScore_ArcadeScore();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_FALSE(commands[0].isMember("cmd"));
}

}  // namespace
