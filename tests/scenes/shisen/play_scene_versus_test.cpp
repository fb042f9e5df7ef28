// The Shisen-sho scene's versus sends reach a real opponent: the turn record with floor 0 and
// the engine's removed count, and the end message with a draw. Then the screen in a match as
// the lobby opens it: the ways out, the losses booked when it goes, the rematch question.
#include <climits>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "../../bridge/photon_fixture.h"
#include "../versus_peer.h"
#include "board/BlockData.h"
#include "board/StageSolver.h"
#include "bridge/TnPlayGameMessage.h"
#include "foundation/PopLayer.h"
#include "scenes/menu/MenuScene.h"
#include "scenes/shisen/PlayScene.h"
#include "ss_scene_fixture.h"

namespace {

using phototest::parsed;

class SsVersus : public phototest::PhotonTest {
protected:
    void TearDown() override {
        PlayScene::m_gamemode = 0;
        PhotonTest::TearDown();
    }
};

TEST_F(SsVersus, TurnRecordAndEndMessageReachTheOpponent) {
    matched();
    PlayScene::m_gamemode = 1;
    world->run(PlayScene::scene());
    PlayScene* play = world->runningLayer<PlayScene>();
    ASSERT_NE(play, nullptr);
    ASSERT_NE(play->m_solver, nullptr);
    play->m_solver->removedCount = 2;

    play->sendMsg_TurnEnd(true, 0, 0, 98, 5, 13, 9, 0);
    play->sendMsg_GameEnd_Wait(2);
    ASSERT_TRUE(until([&] { return peer->received().size() >= 3; }));
    const std::vector<uint8_t> expected = {'k',  'w', 'p',  'z',  0,    0,    0x03, 0xEC,
                                           0x00, 98,  0x00, 0x00, 0x02, 0x00, 13,   9};
    EXPECT_EQ(peer->received()[1].bytes, expected);
    EXPECT_EQ(parsed(peer->received()[2].text()), parsed("{\"cmd\":\"mg_end_w\",\"result\":2}"));

    world->run(engine::Scene::create());
    world->step(2);
    const int state = pm()->getState();
    EXPECT_TRUE(state == PhotonManager::STATE_LEAVING || state == PhotonManager::STATE_FINISHED) << state;
}

}  // namespace

// ---------------------------------------------------------------- the screen in a versus match

// The versus screen opened as the lobby opens it, against a scripted opponent on the hub, with
// the menu to go back to: leaving, the losses booked when the screen goes, and the rematch
// question.

namespace {

using versustest::msg;

class SsVersusScene : public sstest::SsPlayTest {
protected:
    void SetUp() override {
        SsPlayTest::SetUp();
        vs.start();
    }
    void TearDown() override {
        world->run(engine::Scene::create());
        world->step(2);
        vs.stop();
        if (manager && manager->m_bHost) *manager->m_bHost = false;
        SsPlayTest::TearDown();
    }

    // This device opens a room and the opponent joins it.
    void matched() { vs.matched(world.get()); }

    // The other player's versus screen, run at once; the board maker's map makes it count down.
    void countingDown(int map = 2) {
        matched();
        PlayScene::m_gamemode = 1;
        PlayScene::m_stageIdx = 0;
        PlayScene::m_bMultiAiPlayer = false;
        *manager->m_bHost = false;
        world->run(PlayScene::scene());
        play = world->runningLayer<PlayScene>();
        ASSERT_NE(play, nullptr);
        offerMap(map);
    }
    void offerMap(int map) {
        Json::Value offer = msg("mg_int");
        offer["map1"] = map;
        vs.say(offer);
        ASSERT_TRUE(vs.until(world.get(), [&] { return state() == StageSolver::kReady; }));
    }
    void playing() {
        countingDown();
        ASSERT_TRUE(vs.until(world.get(), [&] { return state() == StageSolver::kPlay; }));
    }
    // The opponent's end makes this player the winner; the result is reached.
    void ended() {
        playing();
        Json::Value over = msg("mg_end_w");
        over["result"] = 1;
        vs.say(over);
        ASSERT_TRUE(vs.until(world.get(), [&] { return state() == StageSolver::kFinal; }));
    }
    // A fresh match for the next row of a table.
    void again() {
        world->run(engine::Scene::create());
        world->step(2);
        play = nullptr;
        vs.stop();
        vs.start();
        commands.clear();
    }

    PopLayer* popup(const char* name) const { return play ? play->upperPopup(name) : nullptr; }
    int popups(const char* name) const {
        int n = 0;
        for (const _LayerData* d : play->m_upperLayers) n += d->layer->getName() == name;
        return n;
    }
    // The popup's visible button showing that frame, tapped; then `steps` frames.
    bool tapPopupButton(const char* name, const char* frame, int steps = 2) {
        PopLayer* pop = popup(name);
        if (pop == nullptr) return false;
        for (engine::Node* n : world->findAll([](engine::Node* n) { return dynamic_cast<TouchSprite*>(n); }, pop)) {
            auto* b = static_cast<TouchSprite*>(n);
            if (b->getNormalImage() && testkit::World::frameName(b->getNormalImage()) == frame && world->isShown(b)) {
                const bool hit = world->tapNode(b);
                world->step(steps);
                return hit;
            }
        }
        return false;
    }
    // The transport's "disconroom" waits in the manager's queue.
    static bool endReported() {
        std::lock_guard<std::mutex> lock(AppManager::msglock);
        for (const std::string& m : AppManager::s_tnPlayGameMessageArr)
            if (m.find("disconroom") != std::string::npos) return true;
        return false;
    }
    bool backInTheMenu() {
        return world->stepUntil([&] { return world->runningLayer<MenuScene>() != nullptr; }, 10.f);
    }

    versustest::VersusPeer vs;
};

// A game left before it was played books no loss: the opponent leaving or the connection lost
// during the count-down, then OK back to the menu. A game stopped while it was played is still
// booked as lost, and that count stops at the int32 maximum; one the opponent left while it was
// played is won.
TEST_F(SsVersusScene, OnlyAGameLeftWhileItWasPlayedIsBookedAsLost) {
    struct Row {
        const char* name;
        bool played;
        bool opponentLeaves;  // else the connection is lost
        int lossesBefore;     // -1: as saved
        int losses, wins;     // added (or the count kept at the maximum)
    };
    const Row rows[] = {
        {"count-down, opponent leaves", false, true, -1, 0, 0},
        {"count-down, connection lost", false, false, -1, 0, 0},
        {"played, connection lost", true, false, -1, 1, 0},
        {"played, opponent leaves", true, true, -1, 0, 1},
        {"played, connection lost, losses at the maximum", true, false, INT32_MAX, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        if (play) again();
        if (r.played)
            playing();
        else
            countingDown();
        if (HasFatalFailure()) return;
        if (r.lossesBefore >= 0) {
            manager->m_saveData->setLose(r.lossesBefore);
            manager->m_myInfo->m_lose = r.lossesBefore;
        }
        const int losses = manager->m_saveData->getLose(), infoLosses = manager->m_myInfo->m_lose;
        const int wins = manager->m_saveData->getWin();
        const char* pop = r.opponentLeaves ? "oppOutPop" : "roomDisconnectedPop";
        if (r.opponentLeaves)
            ASSERT_TRUE(vs.peer->leave());
        else
            versustest::VersusPeer::roomEvent("disconroom");
        // Simulated time moves only as messages arrive: the count-down is still running.
        ASSERT_TRUE(vs.pump(world.get(), [&] { return popup(pop) != nullptr; }));
        if (!r.played) {
            EXPECT_FALSE(play->m_bVersusPlayed);
        }
        ASSERT_TRUE(tapPopupButton(pop, "common/bt_ok.webp"));
        ASSERT_TRUE(backInTheMenu());
        EXPECT_EQ(manager->m_saveData->getLose(), losses + r.losses);
        EXPECT_EQ(manager->m_myInfo->m_lose, infoLosses + r.losses);
        EXPECT_EQ(manager->m_saveData->getWin(), wins + r.wins);
    }
}

// Every way out of a versus game leaves the match as over: the transport's report of this
// player's own leave, handled while the screen still waits for the menu, shows no popup.
TEST_F(SsVersusScene, NoWayOutShowsTheLostConnectionOfItsOwnLeave) {
    struct Row {
        const char* name;
        bool ended;  // else in play
        std::function<void()> out;
    };
    const Row rows[] = {
        {"versus result's menu button", true, [this] { ASSERT_TRUE(world->tapNode(play->m_multiMenuBtn)); }},
        {"result menu handler", true,
         [this] {
             EXPECT_TRUE(play->OnClick_playerresult_menu(nullptr, nullptr, CLICK_EVENT_ENDED, 0, true));
         }},
        {"back key at the end", true, [this] { world->back(); }},
        {"give-up question's yes", false,
         [this] {
             world->back();
             ASSERT_TRUE(tapPopupButton("giveUpPop", "common/mh/btn_yes.webp", 0));
         }},
        {"pause popup's give-up", false,
         [this] {
             play->setPaues(true);
             play->OnClick_Pause_GoGameEnd();
         }},
        {"pause popup's stage exit", false,
         [this] {
             play->setPaues(true);
             play->OnClick_Pause_GoStage();
         }},
        {"the pause watchdog after the background", false,
         [this] {
             toBackground();
             ASSERT_TRUE(world->stepUntil([&] { return manager->m_loadingLayer->m_target == LOADING_MENU; }, 25.f));
         }},
        {"search again", true, [this] { play->mulit_result_goResearch(); }},
        {"error popup's OK at the end", true, [this] { play->onErrorEndClicked(); }},
        {"invitation", false, [this] { play->OnClick_Invite_End(); }},
        {"link error's no", false, [this] { play->onPingErrorEndNoClicked(); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        if (play) again();
        if (r.ended)
            ended();
        else
            playing();
        if (HasFatalFailure()) return;
        world->step(2);
        r.out();
        if (HasFatalFailure()) return;
        // The transport finishes the leave and reports the connection's end; the screen
        // handles the report while it waits for the menu.
        ASSERT_TRUE(vs.wait([&] {
            return PhotonManager::getInstance()->getState() == PhotonManager::STATE_FINISHED && endReported();
        }));
        world->step(4);
        EXPECT_FALSE(endReported());
        ASSERT_EQ(world->runningLayer<PlayScene>(), play);  // before the exit transition
        ASSERT_TRUE(manager->m_bPlayActive);
        EXPECT_EQ(popup("roomDisconnectedPop"), nullptr);
        EXPECT_TRUE(play->m_bMatchOver);
        ASSERT_TRUE(backInTheMenu());
    }
}

// Rematch requests after the end open one question however many arrive; its yes restarts,
// and on the next map the board takes taps again. Leaving closes an open question.
TEST_F(SsVersusScene, OneRematchQuestionAtATime) {
    for (int requests : {2, 1000}) {
        SCOPED_TRACE(requests);
        if (play) again();
        ended();
        if (HasFatalFailure()) return;
        vs.say(msg("mg_rty"));
        ASSERT_TRUE(vs.until(world.get(), [&] { return popup("retryQuestPop") != nullptr; }));
        // The same text again, each at its own moment.
        for (int i = 1; i < requests; ++i) {
            versustest::VersusPeer::deliver("onmessage", versustest::styled(msg("mg_rty")));
            world->step(2);
        }
        world->step(2);
        EXPECT_EQ(popups("retryQuestPop"), 1);
        ASSERT_TRUE(tapPopupButton("retryQuestPop", "common/mh/btn_yes.webp"));
        EXPECT_EQ(state(), StageSolver::kVersusWait);
        world->step(2);
        EXPECT_EQ(popups("retryQuestPop"), 0);
        offerMap(5);
        ASSERT_TRUE(vs.until(world.get(), [&] { return state() == StageSolver::kPlay; }));
        EXPECT_TRUE(play->m_upperLayers.empty());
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
        EXPECT_EQ(engine()->remaining, remaining - 2);
    }

    again();
    ended();
    vs.say(msg("mg_rty"));
    ASSERT_TRUE(vs.until(world.get(), [&] { return popup("retryQuestPop") != nullptr; }));
    play->multi_result_goMenu();
    world->step(2);
    EXPECT_EQ(popup("retryQuestPop"), nullptr);
}

}  // namespace
