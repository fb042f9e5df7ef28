// Versus play in the Mahjong scene against a scripted opponent on the in-process realtime hub:
// the map handshake with its resend times, the reactions to the opponent's messages by state,
// the turn records and both mini boards, the end exchange with its booking, rematch, the room
// events and errors with their popups, and the computer opponent.
#include <algorithm>
#include <functional>
#include <limits>
#include <mutex>

#include "../versus_peer.h"
#include "board/BlockData_mh.h"
#include "board/StageSolver_mh.h"
#include "bridge/TnPlayGameMessage.h"
#include "core/MessageJson.h"
#include "core/PlayerDataInfo.h"
#include "engine/engine.h"
#include "foundation/PopLayer.h"
#include "mh_scene_fixture.h"
#include "scenes/mahjong/MiniBoard_mh.h"
#include "scenes/mahjong/PauseLayer_mh.h"
#include "scenes/mahjong/PlayScene_mh.h"
#include "scenes/menu/MenuScene.h"

namespace {

using versustest::msg;

class MhVersus : public mhtest::MhSceneTest {
protected:
    void SetUp() override {
        MhSceneTest::SetUp();
        vs.start();
    }
    void TearDown() override {
        world->run(engine::Scene::create());
        world->step(2);
        vs.stop();
        MhSceneTest::TearDown();
    }

    // This device opens a room and the opponent joins it.
    void matched() { vs.matched(world.get()); }

    // The versus scene, run at once (no loading fade), so that its set-up happens now.
    PlayScene_mh* openVersus(bool host, bool computer = false) {
        PlayScene_mh::m_gamemode = 1;
        PlayScene_mh::m_stageIdx = PlayScene_mh::m_levelIdx = 0;
        PlayScene_mh::m_bMultiAiPlayer = computer;
        *manager->m_bHost = host;
        startedAt = world->simTime();
        world->run(PlayScene_mh::scene());
        play = world->runningLayer<PlayScene_mh>();
        return play;
    }

    // A guest whose map arrived: it answers and counts down.
    void loadedGuest(int map = 2) {
        matched();
        ASSERT_NE(openVersus(false), nullptr);
        Json::Value offer = msg("mg_int");
        offer["map1"] = map;
        vs.say(offer);
        ASSERT_TRUE(vs.until(world.get(), [&] { return solver()->state == StageSolver_mh::kReady; }));
        total = solver()->multiTileTotal;
        ASSERT_GT(total, 2);
    }
    void playing() {
        loadedGuest();
        ASSERT_TRUE(vs.until(world.get(), [&] { return solver()->state == StageSolver_mh::kPlay; }));
    }

    int myTiles() const { return static_cast<int>(play->m_myBoardTiles->size()); }
    int oppTiles() const { return static_cast<int>(play->m_oppBoardTiles->size()); }
    static bool hasTag(const std::vector<engine::Node*>& list, int floor, int row, int column) {
        return std::any_of(list.begin(), list.end(), [&](engine::Node* n) {
            auto* t = static_cast<MiniTileTag*>(n->getUserData());
            return t && t->floor == floor && t->row == row && t->column == column;
        });
    }
    // The first and an empty slot of the loaded map.
    void slots(int* filled, int* empty) const {
        bool haveFilled = false, haveEmpty = false;
        for (int f = 7; f >= 0; --f)
            for (int r = 16; r >= 0; --r)
                for (int c = 16; c >= 0; --c) {
                    const bool tile = solver()->stageData->slotMap[f][r][c] != 0;
                    int* out = tile ? filled : empty;
                    bool& have = tile ? haveFilled : haveEmpty;
                    if (have) continue;
                    out[0] = f, out[1] = r, out[2] = c;
                    have = true;
                }
    }
    void sayRecord(int remaining, int action, int floor, int column, int row) {
        unsigned char r[16];
        PlayScene_mh::makeTurnEndRecord(remaining, 0, floor, column, row, action, r);
        ASSERT_TRUE(vs.peer->sendBytes(std::vector<uint8_t>(r, r + 16)));
    }

    PopLayer* popup(const char* name) const {
        for (const _LayerData* d : play->m_upperLayers)
            if (auto* pop = dynamic_cast<PopLayer*>(d->layer); pop && pop->getName() == name) return pop;
        return nullptr;
    }
    bool tapPopupButton(const char* name, const char* frame) {
        PopLayer* pop = popup(name);
        if (pop == nullptr) return false;
        for (engine::Node* n : world->findAll([](engine::Node* n) { return dynamic_cast<TouchSprite*>(n); }, pop)) {
            auto* b = static_cast<TouchSprite*>(n);
            if (b->getNormalImage() && testkit::World::frameName(b->getNormalImage()) == frame && world->isShown(b)) {
                const bool hit = world->tapNode(b);
                world->step(2);
                return hit;
            }
        }
        return false;
    }
    std::string popText(const char* name) const {
        PopLayer* pop = popup(name);
        return pop ? testkit::World::labelText(pop->getMessageLabel()) : std::string("<none>");
    }
    // Taps the shown button of that frame under root, without stepping the world.
    bool tapFrame(engine::Node* root, const char* frame) {
        if (root == nullptr) return false;
        for (engine::Node* n : world->findAll([](engine::Node* n) { return dynamic_cast<TouchSprite*>(n); }, root)) {
            auto* b = static_cast<TouchSprite*>(n);
            if (b->getNormalImage() && testkit::World::frameName(b->getNormalImage()) == frame && world->isShown(b))
                return world->tapNode(b);
        }
        return false;
    }
    int popups(const char* name) const {
        int n = 0;
        for (const _LayerData* d : play->m_upperLayers)
            if (auto* pop = dynamic_cast<PopLayer*>(d->layer); pop && pop->getName() == name) ++n;
        return n;
    }
    static bool queueEmpty() {
        std::lock_guard<std::mutex> lock(AppManager::msglock);
        return AppManager::s_tnPlayGameMessageArr.empty();
    }
    // A fresh transport and peer for the next row of a table.
    void nextRow() {
        if (play == nullptr) return;
        world->run(engine::Scene::create());
        world->step(2);
        vs.stop();
        vs.start();
        commands.clear();
        play = nullptr;
    }
    int commandsNamed(const char* cmd) const {
        return static_cast<int>(std::count_if(commands.begin(), commands.end(), [&](const Json::Value& c) {
            return c.get("cmd", "").asString() == cmd;
        }));
    }

    versustest::VersusPeer vs;
    double startedAt = 0;
    int total = 0;
};

// ---------------------------------------------------------------- handshake

TEST_F(MhVersus, TheBoardMakerOffersTheMapAtOnceThenAfterOneSecondAndEveryHalfSecondUntilAnswered) {
    matched();
    ASSERT_NE(openVersus(true), nullptr);
    EXPECT_EQ(solver()->state, StageSolver_mh::kVersusWait);
    EXPECT_TRUE(shown("oppWaitLayer"));
    // (time after set-up, offers sent by then)
    const struct {
        double t;
        int offers;
    } rows[] = {{0.0, 1}, {0.95, 1}, {1.05, 2}, {1.45, 2}, {1.55, 3}, {2.05, 4}};
    for (const auto& row : rows) {
        world->advance(static_cast<float>(startedAt + row.t - world->simTime()));
        vs.wait([&] { return vs.count("mg_int") >= row.offers; });
        vs.settle(0.15);
        EXPECT_EQ(vs.count("mg_int"), row.offers) << row.t;
    }
    const int map = vs.sent("mg_int")[0]["map1"].asInt();
    EXPECT_TRUE(map >= 0 && map < 10) << map;
    for (const Json::Value& offer : vs.sent("mg_int")) EXPECT_EQ(offer["map1"].asInt(), map);

    Json::Value answer = msg("mg_int_a");
    answer["map1"] = map;
    vs.say(answer);
    ASSERT_TRUE(vs.until(world.get(), [&] { return solver()->state == StageSolver_mh::kReady; }));
    EXPECT_EQ(PlayScene_mh::m_stageIdx, map);
    EXPECT_EQ(solver()->multiMapIndex, map);
    EXPECT_EQ(solver()->multiTileTotal, solver()->remaining);
    EXPECT_EQ(solver()->oppRemaining, solver()->multiTileTotal);
    EXPECT_EQ(myTiles(), solver()->multiTileTotal);
    EXPECT_EQ(oppTiles(), solver()->multiTileTotal);
    EXPECT_EQ(vs.count("mg_int_a"), 0);  // the board maker does not answer the answer
    const int offers = vs.count("mg_int");
    world->advance(3.f);
    vs.settle();
    EXPECT_EQ(vs.count("mg_int"), offers);  // the answer stopped the resend
    // The wait overlay goes after 5 s whatever happens.
    world->advance(static_cast<float>(startedAt + 5.1 - world->simTime()));
    EXPECT_FALSE(shown("oppWaitLayer"));
}

TEST_F(MhVersus, TheGuestLoadsOnlyAVersusMapAndOnlyWhileItWaits) {
    matched();
    ASSERT_NE(openVersus(false), nullptr);
    world->advance(2.f);
    vs.settle();
    EXPECT_EQ(vs.count("mg_int"), 0);  // the guest draws nothing
    EXPECT_EQ(solver()->state, StageSolver_mh::kVersusWait);

    // Broken or out-of-range offers load nothing; the first good one is answered; a later offer
    // finds the scene no longer waiting.
    Json::Value bad[4] = {msg("mg_int"), msg("mg_int"), msg("mg_int"), msg("mg_int")};
    bad[0]["map1"] = -1;
    bad[1]["map1"] = 5000;
    bad[2]["map1"] = "3";
    bad[3]["map1"] = Json::Value(Json::objectValue);
    for (const Json::Value& m : bad) vs.say(m);
    ASSERT_TRUE(vs.peer->sendText("not json {"));
    ASSERT_TRUE(vs.peer->sendText("{\"cmd\":{\"x\":1},\"map1\":1}"));
    ASSERT_TRUE(vs.peer->sendText("[1,2,3]"));
    Json::Value good = msg("MG_INT");  // the command is read without regard to case
    good["map1"] = 4;
    vs.say(good);
    Json::Value late = msg("mg_int");
    late["map1"] = 6;
    vs.say(late);
    vs.say(msg("mg_trnd_a"));
    vs.say(msg("sendmydata"));
    ASSERT_TRUE(vs.until(world.get(), [&] { return vs.count("mg_int_a") >= 1; }));
    world->advance(1.f);
    vs.settle();
    ASSERT_EQ(vs.count("mg_int_a"), 1);
    EXPECT_EQ(vs.sent("mg_int_a")[0]["map1"].asInt(), 4);
    EXPECT_EQ(PlayScene_mh::m_stageIdx, 4);
    EXPECT_GE(solver()->state, StageSolver_mh::kReady);
}

// ---------------------------------------------------------------- turn records and mini boards

TEST(MhMiniBoard, TilesSitByFloorRowAndColumn) {
    const struct {
        int floor, row, column;
        float x, y;
        int z;
    } rows[] = {{7, 0, 16, 104, 132, 2024}, {0, 16, 0, 17, 29, 289}, {0, 0, 0, 17, 125, 17}};
    for (const auto& r : rows) {
        const engine::Vec2 p = miniboard::tilePosition(r.floor, r.row, r.column);
        EXPECT_EQ(p.x, r.x);
        EXPECT_EQ(p.y, r.y);
        EXPECT_EQ(miniboard::tileZ(r.floor, r.row, r.column), r.z);
    }
}

TEST_F(MhVersus, TurnRecordsMoveTheOpponentsCounterAndMiniBoardAndAreAcknowledged) {
    loadedGuest();
    int filled[3], empty[3];
    slots(filled, empty);
    const int f = filled[0], r = filled[1], c = filled[2];
    const std::vector<engine::Node*>& opp = *play->m_oppBoardTiles;
    engine::Node* first = nullptr;
    for (engine::Node* n : opp)
        if (hasTag({n}, f, r, c)) first = n;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getPosition().x, miniboard::tilePosition(f, r, c).x);
    EXPECT_EQ(first->getLocalZOrder(), miniboard::tileZ(f, r, c));

    // (remaining, action, slot, tiles on the board after, counter after)
    sayRecord(total - 1, 0, f, c, r);
    ASSERT_TRUE(vs.until(world.get(), [&] { return vs.count("mg_trnd_a") == 1; }));
    EXPECT_EQ(oppTiles(), total - 1);
    EXPECT_FALSE(hasTag(opp, f, r, c));
    EXPECT_EQ(solver()->oppRemaining, total - 1);

    sayRecord(total, 1, f, c, r);  // undo: the tile comes back
    ASSERT_TRUE(vs.until(world.get(), [&] { return vs.count("mg_trnd_a") == 2; }));
    EXPECT_EQ(oppTiles(), total);
    EXPECT_TRUE(hasTag(opp, f, r, c));
    EXPECT_EQ(solver()->oppRemaining, total);

    sayRecord(50, 2, f, c, r);  // another action: the counter only
    ASSERT_TRUE(vs.until(world.get(), [&] { return vs.count("mg_trnd_a") == 3; }));
    EXPECT_EQ(oppTiles(), total);
    EXPECT_EQ(solver()->oppRemaining, 50);

    sayRecord(49, 0, empty[0], empty[2], empty[1]);  // a slot without a tile: nothing removed
    ASSERT_TRUE(vs.until(world.get(), [&] { return vs.count("mg_trnd_a") == 4; }));
    EXPECT_EQ(oppTiles(), total);
    EXPECT_EQ(solver()->oppRemaining, 49);

    // Two tiles with one tag: the first one found goes.
    sayRecord(48, 1, f, c, r);
    sayRecord(47, 0, f, c, r);
    ASSERT_TRUE(vs.until(world.get(), [&] { return vs.count("mg_trnd_a") == 6; }));
    EXPECT_EQ(oppTiles(), total);
    EXPECT_TRUE(hasTag(opp, f, r, c));
    EXPECT_EQ(opp.back()->getUserData() != nullptr, true);
    EXPECT_TRUE(hasTag({opp.back()}, f, r, c));  // the one put back last is still there
}

TEST_F(MhVersus, OwnRemovalsLeaveMyMiniBoardAndGoToTheOpponentAsRecords) {
    playing();
    ASSERT_TRUE(solver()->getHint());
    BlockData_mh* a = solver()->hintTile1;
    BlockData_mh* b = solver()->hintTile2;
    const int slotA[3] = {a->floor, a->row, a->column}, slotB[3] = {b->floor, b->row, b->column};
    ASSERT_TRUE(solver()->onTileTap(a, 2, true));
    ASSERT_TRUE(solver()->onTileTap(b, 2, true));
    ASSERT_TRUE(vs.until(world.get(), [&] { return vs.records().size() == 2; }));
    const auto recs = vs.records();
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(recs[i].size(), 16u);
        EXPECT_EQ(recs[i][4] << 24 | recs[i][5] << 16 | recs[i][6] << 8 | recs[i][7], 1004);
        const int remaining = recs[i][8] << 8 | recs[i][9];
        EXPECT_TRUE(remaining == total - 1 || remaining == total - 2) << remaining;
        EXPECT_EQ(recs[i][10], 0);  // removed
        // The two records carry the pair's two slots, in either order.
        const bool isA = recs[i][13] == slotA[0] && recs[i][15] == slotA[1] && recs[i][14] == slotA[2];
        const bool isB = recs[i][13] == slotB[0] && recs[i][15] == slotB[1] && recs[i][14] == slotB[2];
        EXPECT_TRUE(isA || isB) << i;
    }
    EXPECT_EQ(myTiles(), total - 2);
    EXPECT_FALSE(hasTag(*play->m_myBoardTiles, slotA[0], slotA[1], slotA[2]));
    EXPECT_FALSE(hasTag(*play->m_myBoardTiles, slotB[0], slotB[1], slotB[2]));
    EXPECT_EQ(oppTiles(), total);
}

// ---------------------------------------------------------------- the end exchange

TEST_F(MhVersus, ThisSideEndsFirstWaitsForTheAnswerAndBooksTheWin) {
    playing();
    const int wins = manager->m_saveData_mh->getWin(), losses = manager->m_saveData_mh->getLose();
    const int infoWins = manager->m_myInfo->m_win;
    solver()->endGame(true, false);  // a cleared board
    ASSERT_TRUE(vs.until(world.get(), [&] { return vs.count("mg_end_w") == 1; }));
    EXPECT_EQ(vs.sent("mg_end_w")[0]["result"].asInt(), 0);
    world->advance(1.f);
    EXPECT_EQ(solver()->state, StageSolver_mh::kVersusEndWait);  // waits for the answer
    Json::Value answer = msg("mg_end");
    answer["result"] = 0;
    vs.say(answer);
    ASSERT_TRUE(vs.until(world.get(), [&] { return vs.count("sendsavedata") == 1; }));
    EXPECT_EQ(manager->m_saveData_mh->getWin(), wins + 1);
    EXPECT_EQ(manager->m_saveData_mh->getLose(), losses);
    EXPECT_EQ(manager->m_myInfo->m_win, infoWins + 1);
    EXPECT_EQ(vs.count("mg_end_w"), 2);  // once more from the bookkeeping
    EXPECT_EQ(vs.sent("sendsavedata")[0]["win"].asInt(), infoWins + 1);
    EXPECT_TRUE(vs.until(world.get(), [&] { return solver()->state == StageSolver_mh::kSuccess ||
                                             solver()->state == StageSolver_mh::kFinal; }));
    EXPECT_TRUE(solver()->isWin);
}

TEST_F(MhVersus, TheOpponentEndingFirstEndsThisGameWithTheOtherOutcome) {
    // (the opponent's result, this side won)
    for (const auto& row : {std::make_pair(0, false), std::make_pair(1, true)}) {
        SCOPED_TRACE(row.first);
        if (row.first == 1) {  // a fresh game for the second row
            world->run(engine::Scene::create());
            world->step(2);
            vs.stop();
            vs.start();
            commands.clear();
        }
        playing();
        const int wins = manager->m_saveData_mh->getWin(), losses = manager->m_saveData_mh->getLose();
        Json::Value over = msg("mg_end_w");
        over["result"] = row.first;
        vs.say(over);
        ASSERT_TRUE(vs.until(world.get(), [&] { return vs.count("mg_end") == 1 && vs.count("sendsavedata") == 1; }));
        EXPECT_EQ(vs.sent("mg_end")[0]["result"].asInt(), row.first);  // echoed
        EXPECT_EQ(oppTiles(), 0);
        EXPECT_EQ(solver()->isWin, row.second);
        EXPECT_EQ(manager->m_saveData_mh->getWin(), wins + (row.second ? 1 : 0));
        EXPECT_EQ(manager->m_saveData_mh->getLose(), losses + (row.second ? 0 : 1));
        ASSERT_EQ(vs.count("mg_end_w"), 1);  // the bookkeeping's, with this side's outcome
        EXPECT_EQ(vs.sent("mg_end_w")[0]["result"].asInt(), row.second ? 0 : 1);
        // A second end message from the opponent is only answered.
        vs.say(over);
        ASSERT_TRUE(vs.until(world.get(), [&] { return vs.count("mg_end") == 2; }));
        EXPECT_EQ(manager->m_saveData_mh->getWin() + manager->m_saveData_mh->getLose(), wins + losses + 1);
    }
}

TEST_F(MhVersus, BothEndingAtOnceEachKeepsItsOwnOutcome) {
    playing();
    const int wins = manager->m_saveData_mh->getWin();
    solver()->endGame(true, false);
    Json::Value over = msg("mg_end_w");
    over["result"] = 0;  // the opponent also cleared his board
    vs.say(over);
    ASSERT_TRUE(vs.until(world.get(), [&] { return vs.count("mg_end") == 1; }));
    EXPECT_EQ(solver()->state, StageSolver_mh::kVersusEndWait);
    EXPECT_TRUE(solver()->isWin);
    Json::Value answer = msg("mg_end");
    answer["result"] = 0;
    vs.say(answer);
    ASSERT_TRUE(vs.until(world.get(), [&] { return vs.count("sendsavedata") == 1; }));
    EXPECT_EQ(manager->m_saveData_mh->getWin(), wins + 1);
}

// ---------------------------------------------------------------- rematch

class MhVersusEnded : public MhVersus {
protected:
    // A game over and its result reached.
    void ended() {
        playing();
        Json::Value over = msg("mg_end_w");
        over["result"] = 1;
        vs.say(over);
        ASSERT_TRUE(vs.until(world.get(), [&] { return solver()->state == StageSolver_mh::kFinal; }));
        ASSERT_TRUE(solver()->isEnded);
    }
};

TEST_F(MhVersusEnded, TheOpponentAsksFirstThisPlayerAgreesAndBothPlayAgain) {
    ended();
    vs.say(msg("mg_rty"));
    ASSERT_TRUE(vs.until(world.get(), [&] { return popup("retryQuestPop") != nullptr; }));
    EXPECT_EQ(popText("retryQuestPop"), keyText("multi_retry_quest"));
    EXPECT_EQ(vs.count("mg_rty"), 0);
    ASSERT_TRUE(tapPopupButton("retryQuestPop", "common/mh/btn_yes.webp"));
    ASSERT_TRUE(vs.until(world.get(), [&] { return vs.count("mg_rty") == 1; }));
    EXPECT_EQ(solver()->state, StageSolver_mh::kVersusWait);  // the guest waits for a new map
    EXPECT_FALSE(solver()->m_bMyRetry);
    EXPECT_FALSE(solver()->m_bOppRetry);
    EXPECT_TRUE(shown("oppWaitLayer"));
    Json::Value offer = msg("mg_int");
    offer["map1"] = 5;
    vs.say(offer);
    ASSERT_TRUE(vs.until(world.get(), [&] { return solver()->state == StageSolver_mh::kPlay; }));
    EXPECT_EQ(PlayScene_mh::m_stageIdx, 5);
    EXPECT_EQ(oppTiles(), solver()->multiTileTotal);
}

TEST_F(MhVersusEnded, ThisPlayerAsksFirstOncePerResultAndTheOpponentsAnswerRestarts) {
    ended();
    const size_t toasts = javaCalls("makeToast");
    EXPECT_TRUE(play->OnClick_multiresult_retry(nullptr, nullptr, CLICK_EVENT_BEGAN, 0, true));
    EXPECT_EQ(javaCalls("makeToast"), toasts);
    EXPECT_TRUE(play->OnClick_multiresult_retry(nullptr, nullptr, CLICK_EVENT_ENDED, 0, true));
    EXPECT_TRUE(shown("oppWaitLayer"));
    EXPECT_TRUE(play->OnClick_multiresult_retry(nullptr, nullptr, CLICK_EVENT_ENDED, 0, true));  // no effect
    EXPECT_FALSE(play->OnClick_multiresult_retry(nullptr, nullptr, CLICK_EVENT_ENDED, 0, false));
    ASSERT_TRUE(vs.wait([&] { return vs.count("mg_rty") >= 1; }));
    vs.settle();
    EXPECT_EQ(vs.count("mg_rty"), 1);
    EXPECT_EQ(javaCalls("makeToast"), toasts + 1);
    EXPECT_EQ(solver()->state, StageSolver_mh::kFinal);
    vs.say(msg("mg_rty"));
    ASSERT_TRUE(vs.until(world.get(), [&] { return solver()->state == StageSolver_mh::kVersusWait; }));
    EXPECT_EQ(popup("retryQuestPop"), nullptr);
}

TEST_F(MhVersusEnded, BothAskingAtOnceRestartWithoutTheQuestion) {
    ended();
    vs.say(msg("mg_rty"));
    // The opponent's request is on its way (queued, not yet handled) when this player asks.
    ASSERT_TRUE(vs.wait([&] {
        std::lock_guard<std::mutex> lock(AppManager::msglock);
        return !AppManager::s_tnPlayGameMessageArr.empty();
    }));
    ASSERT_TRUE(play->OnClick_multiresult_retry(nullptr, nullptr, CLICK_EVENT_ENDED, 0, true));
    ASSERT_TRUE(vs.until(world.get(), [&] { return solver()->state == StageSolver_mh::kVersusWait; }));
    EXPECT_EQ(popup("retryQuestPop"), nullptr);
    ASSERT_TRUE(vs.wait([&] { return vs.count("mg_rty") == 1; }));
}

TEST_F(MhVersusEnded, SearchAgainLeavesTheMatchAndReopensTheLobbyAfterTwoAndAHalfSeconds) {
    ended();
    EXPECT_FALSE(play->OnClick_multiresult_research(nullptr, nullptr, CLICK_EVENT_ENDED, 0, false));
    ASSERT_TRUE(play->OnClick_multiresult_research(nullptr, nullptr, CLICK_EVENT_ENDED, 0, true));
    EXPECT_TRUE(manager->m_bResearchMatch);
    EXPECT_TRUE(shown("spinner") || world->isShown(play->m_spinnerLayer));
    EXPECT_FALSE(play->isTouchSwitchOn());
    // The transport reports the end of the left connection while the scene waits.
    ASSERT_TRUE(vs.wait([&] { return PhotonManager::getInstance()->getState() == PhotonManager::STATE_FINISHED; }));
    world->advance(2.4f);
    EXPECT_EQ(manager->m_loadingLayer->m_target, LOADING_IDLE);
    EXPECT_EQ(world->runningLayer<PlayScene_mh>(), play);
    EXPECT_EQ(popup("roomDisconnectedPop"), nullptr);  // it left on purpose
    world->advance(0.2f);
    // Loading the menu, or already fading over to it.
    EXPECT_TRUE(manager->m_loadingLayer->m_target == LOADING_MENU || world->runningLayer<PlayScene_mh>() == nullptr);
    ASSERT_TRUE(world->stepUntil([&] { return world->runningLayer<MenuScene>() != nullptr; }, 10.f));
    MenuScene* menu = world->runningLayer<MenuScene>();
    EXPECT_TRUE(world->isShown(menu->m_multiPop));  // the menu searches again
    EXPECT_FALSE(manager->m_bResearchMatch);
}

TEST_F(MhVersusEnded, MenuLeavesTheMatchAtOnce) {
    ended();
    ASSERT_TRUE(play->OnClick_multiresult_menu(nullptr, nullptr, CLICK_EVENT_ENDED, 0, true));
    EXPECT_EQ(manager->m_loadingLayer->m_target, LOADING_MENU);
    EXPECT_FALSE(play->isTouchSwitchOn());
    const int state = PhotonManager::getInstance()->getState();
    EXPECT_TRUE(state == PhotonManager::STATE_LEAVING || state == PhotonManager::STATE_FINISHED ||
                state == PhotonManager::STATE_IDLE)
        << state;
}

TEST_F(MhVersus, ARematchAskedWhileThisGameRunsShowsNothing) {
    playing();
    vs.say(msg("mg_rty"));
    vs.say(msg("mg_gvup"));  // changes nothing visible either
    ASSERT_TRUE(vs.until(world.get(), [&] { return solver()->m_bOppGaveUp; }));
    EXPECT_TRUE(solver()->m_bOppRetry);
    EXPECT_EQ(popup("retryQuestPop"), nullptr);
    EXPECT_EQ(solver()->state, StageSolver_mh::kPlay);
    EXPECT_TRUE(solver()->isRunning);
}

// The offered set-up by message (nothing in the game sends it): the map index it names, or 0,
// and a fresh versus set-up that waits for the board maker's map.
TEST_F(MhVersus, SetBattleGameTakesItsMapIndexAndSetsUpAgain) {
    playing();
    Json::Value m(Json::objectValue);
    m["lv"] = 3;
    play->setBattleGame(m);
    EXPECT_EQ(PlayScene_mh::m_stageIdx, 3);
    EXPECT_EQ(solver()->state, StageSolver_mh::kVersusWait);
    for (const char* bad : {"{}", "{\"lv\":\"7\"}", "{\"lv\":[1]}"}) {
        Json::Value v;
        ASSERT_TRUE(msgjson::parse(bad, v)) << bad;
        play->setBattleGame(v);
        EXPECT_EQ(PlayScene_mh::m_stageIdx, 0) << bad;
    }
}

// ---------------------------------------------------------------- room events and errors

TEST_F(MhVersus, TheOpponentLeavingARunningGameBooksOneWinAndItsPopupLeadsToTheMenu) {
    playing();
    const int wins = manager->m_saveData_mh->getWin(), infoWins = manager->m_myInfo->m_win;
    const int losses = manager->m_saveData_mh->getLose();
    ASSERT_TRUE(vs.peer->leave());
    ASSERT_TRUE(vs.until(world.get(), [&] { return popup("oppOutPop") != nullptr; }));
    world->advance(1.f);
    EXPECT_TRUE(play->m_bOppLeft);
    EXPECT_EQ(manager->m_saveData_mh->getWin(), wins + 1);
    EXPECT_EQ(manager->m_myInfo->m_win, infoWins + 1);
    EXPECT_EQ(commandsNamed("changeleaderboard_4"), 1);
    EXPECT_EQ(popText("oppOutPop"), keyText("oppout"));
    ASSERT_TRUE(tapPopupButton("oppOutPop", "common/mh/btn_ok.webp"));
    EXPECT_TRUE(world->stepUntil([&] { return world->runningLayer<MenuScene>() != nullptr; }, 10.f));
    // The game won by the opponent's leaving is not also booked as lost when the screen goes.
    EXPECT_EQ(manager->m_saveData_mh->getLose(), losses);
    EXPECT_EQ(manager->m_saveData_mh->getWin(), wins + 1);
}

TEST_F(MhVersus, TheOpponentLeavingAfterTheEndAddsNoWin) {
    playing();
    Json::Value over = msg("mg_end_w");
    over["result"] = 1;
    vs.say(over);
    ASSERT_TRUE(vs.until(world.get(), [&] { return solver()->state == StageSolver_mh::kFinal; }));
    const int wins = manager->m_saveData_mh->getWin(), losses = manager->m_saveData_mh->getLose();
    ASSERT_TRUE(vs.peer->leave());
    ASSERT_TRUE(vs.until(world.get(), [&] { return popup("oppOutPop") != nullptr; }));
    EXPECT_EQ(manager->m_saveData_mh->getWin(), wins);
    EXPECT_EQ(commandsNamed("changeleaderboard_4"), 1);  // only the first game's win
    // Its OK leads to the menu; the game the end exchange booked is not booked again.
    ASSERT_TRUE(tapPopupButton("oppOutPop", "common/mh/btn_ok.webp"));
    EXPECT_TRUE(world->stepUntil([&] { return world->runningLayer<MenuScene>() != nullptr; }, 10.f));
    EXPECT_EQ(manager->m_saveData_mh->getLose(), losses);
    EXPECT_EQ(manager->m_saveData_mh->getWin(), wins);
}

TEST_F(MhVersus, ALostConnectionStopsTheGameWithItsPopup) {
    playing();
    const int losses = manager->m_saveData_mh->getLose();
    versustest::VersusPeer::roomEvent("disconroom");
    ASSERT_TRUE(vs.until(world.get(), [&] { return popup("roomDisconnectedPop") != nullptr; }));
    EXPECT_EQ(solver()->state, StageSolver_mh::kFinal);
    EXPECT_EQ(popText("roomDisconnectedPop"), keyText("roomdisconnected"));
    ASSERT_TRUE(tapPopupButton("roomDisconnectedPop", "common/mh/btn_ok.webp"));
    EXPECT_TRUE(world->stepUntil([&] { return world->runningLayer<MenuScene>() != nullptr; }, 10.f));
    // The game stopped while it ran is left as a loss.
    EXPECT_EQ(manager->m_saveData_mh->getLose(), losses + 1);
}

TEST_F(MhVersus, AnErrorShowsItsTextVerbatimAndARunningGameGoesOn) {
    playing();
    versustest::VersusPeer::deliver("onerror", "%n%s|x");
    ASSERT_TRUE(vs.until(world.get(), [&] { return popup("playErrorPop") != nullptr; }));
    EXPECT_EQ(popText("playErrorPop"), keyText("playgameerror") + "\n[%n%s\nx]");
    ASSERT_TRUE(tapPopupButton("playErrorPop", "common/mh/btn_ok.webp"));
    world->advance(1.f);
    EXPECT_EQ(popup("playErrorPop"), nullptr);
    EXPECT_EQ(world->runningLayer<PlayScene_mh>(), play);
    EXPECT_EQ(solver()->state, StageSolver_mh::kPlay);

    // Once the game is ending, the error's OK leaves.
    solver()->endGame(false, false);
    versustest::VersusPeer::deliver("onerror", "late");
    ASSERT_TRUE(vs.until(world.get(), [&] { return popup("playErrorPop") != nullptr; }));
    ASSERT_TRUE(tapPopupButton("playErrorPop", "common/mh/btn_ok.webp"));
    EXPECT_TRUE(world->stepUntil([&] { return world->runningLayer<MenuScene>() != nullptr; }, 10.f));
}

// Every phase of a game against a person ends cleanly when the opponent leaves or the
// connection drops: the popup shows, only a running game counts as won, and OK leads to the menu.
// Only a game stopped by the lost connection while it ran is left as a loss: one stopped before
// its count-down ended never ran.
TEST_F(MhVersus, LeavingAndLostConnectionsEndEveryPhaseWithTheirPopup) {
    enum Phase { kWaiting, kCountDown, kPlaying, kEndWait, kOver };
    const char* const phaseNames[] = {"waiting", "count-down", "playing", "end wait", "over"};
    for (const bool left : {true, false}) {
        for (int phase = kWaiting; phase <= kOver; ++phase) {
            SCOPED_TRACE(std::string(left ? "opponent left, " : "connection lost, ") + phaseNames[phase]);
            if (play) {
                world->run(engine::Scene::create());
                world->step(2);
                vs.stop();
                vs.start();
                commands.clear();
            }
            if (phase == kWaiting) {
                matched();
                ASSERT_NE(openVersus(false), nullptr);
            } else {
                loadedGuest();
                if (phase >= kPlaying) {
                    ASSERT_TRUE(vs.until(world.get(), [&] { return solver()->state == StageSolver_mh::kPlay; }));
                }
                if (phase == kEndWait) solver()->endGame(true, false);
                if (phase == kOver) {
                    Json::Value over = msg("mg_end_w");
                    over["result"] = 1;
                    vs.say(over);
                    ASSERT_TRUE(vs.until(world.get(), [&] { return solver()->state == StageSolver_mh::kFinal; }));
                }
            }
            const int wins = manager->m_saveData_mh->getWin();
            const int losses = manager->m_saveData_mh->getLose(), recordLosses = manager->m_myInfo->m_lose;
            const char* pop = left ? "oppOutPop" : "roomDisconnectedPop";
            if (left)
                ASSERT_TRUE(vs.peer->leave());
            else
                versustest::VersusPeer::roomEvent("disconroom");
            // Simulated time moves only as messages arrive: the count-down is still running.
            ASSERT_TRUE(vs.pump(world.get(), [&] { return popup(pop) != nullptr; }));
            world->advance(1.f);
            EXPECT_EQ(manager->m_saveData_mh->getWin(), wins + (left && phase == kPlaying ? 1 : 0));
            EXPECT_EQ(play->m_bOppLeft, left);
            // The transport's later report of the connection's end adds no second popup.
            if (left) {
                ASSERT_TRUE(vs.wait(
                    [&] { return PhotonManager::getInstance()->getState() == PhotonManager::STATE_FINISHED; }));
            } else {
                versustest::VersusPeer::roomEvent("disconroom");
            }
            world->advance(0.5f);
            EXPECT_EQ(play->m_upperLayers.size(), 1u);
            ASSERT_TRUE(tapPopupButton(pop, "common/mh/btn_ok.webp"));
            EXPECT_TRUE(world->stepUntil([&] { return world->runningLayer<MenuScene>() != nullptr; }, 10.f));
            world->step(3);
            const int lost = !left && phase == kPlaying ? 1 : 0;
            EXPECT_EQ(manager->m_saveData_mh->getLose(), losses + lost);
            EXPECT_EQ(manager->m_myInfo->m_lose, recordLosses + lost);
        }
    }
}

// Every way out of a versus game marks the match over as it leaves: the transport's report of
// this player's own leave, which comes before the exit transition, shows no popup.
TEST_F(MhVersusEnded, EveryWayOutMarksTheMatchOverBeforeTheTransportReportsTheLeave) {
    const struct Row {
        const char* name;
        bool atTheEnd;  // from the versus result; otherwise from a running game
        std::function<bool()> leave;
    } rows[] = {
        {"result close button", true,
         [this] {
             EXPECT_TRUE(world->stepUntil([&] { return shown("multiResultClose"); }, 5.f));
             return world->tapNode(node("multiResultClose"));
         }},
        {"back key at the end", true,
         [this] {
             world->back();
             return true;
         }},
        {"give-up question's yes", false,
         [this] {
             world->back();
             return tapFrame(popup("giveUpPop"), "common/mh/btn_yes.webp");
         }},
        {"pause popup's give-up", false,
         [this] {
             vs.say(msg("mg_pas"));
             EXPECT_TRUE(vs.pump(world.get(), [&] { return solver()->state == StageSolver_mh::kPause; }));
             PauseLayer_mh* pause = play->m_pauseLayer;
             if (!tapFrame(pause, "common/option_menu.webp") || pause->m_upperLayers.empty()) return false;
             return tapFrame(pause->m_upperLayers.back()->layer, "common/mh/btn_yes.webp");
         }},
        {"20 s watchdog", false,
         [this] {
             manager->getMainLayer()->onPause();  // the app goes away and stays away
             return world->stepUntil([&] { return manager->m_loadingLayer->m_target == LOADING_MENU; }, 25.f);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        nextRow();
        if (row.atTheEnd)
            ended();
        else
            playing();
        ASSERT_NE(play, nullptr);
        ASSERT_TRUE(row.leave());
        ASSERT_EQ(manager->m_loadingLayer->m_target, LOADING_MENU);
        ASSERT_TRUE(vs.wait([&] { return PhotonManager::getInstance()->getState() == PhotonManager::STATE_FINISHED; }));
        vs.settle(0.2);
        world->step(4);
        ASSERT_EQ(world->runningLayer<PlayScene_mh>(), play);  // the exit transition has not begun
        EXPECT_EQ(popup("roomDisconnectedPop"), nullptr);
        EXPECT_TRUE(world->stepUntil([&] { return world->runningLayer<MenuScene>() != nullptr; }, 10.f));
    }
}

// However often the opponent asks for a rematch, one question is open; yes restarts, and the
// next board takes taps. Two requests: the same text, the second after the first was handled
// (the queue merges equal texts waiting together); 1000: texts that differ in a member the
// scene does not read, all waiting at once.
TEST_F(MhVersusEnded, ManyRematchRequestsOpenOneQuestionAndTheNextBoardTakesTaps) {
    for (const int requests : {2, 1000}) {
        SCOPED_TRACE(requests);
        nextRow();
        ended();
        for (int i = 0; i < requests; ++i) {
            Json::Value ask = msg("mg_rty");
            if (requests > 2) ask["n"] = i;
            versustest::VersusPeer::deliver("onmessage", versustest::styled(ask));
            if (requests == 2) {
                ASSERT_TRUE(world->stepUntil([] { return queueEmpty(); }, 5.f));
            }
        }
        ASSERT_TRUE(world->stepUntil([] { return queueEmpty(); }, 60.f));
        EXPECT_EQ(popups("retryQuestPop"), 1);
        ASSERT_TRUE(tapPopupButton("retryQuestPop", "common/mh/btn_yes.webp"));
        ASSERT_EQ(solver()->state, StageSolver_mh::kVersusWait);
        Json::Value offer = msg("mg_int");
        offer["map1"] = 3;
        vs.say(offer);
        ASSERT_TRUE(vs.until(world.get(), [&] { return solver()->state == StageSolver_mh::kPlay; }));
        EXPECT_EQ(popups("retryQuestPop"), 0);
        ASSERT_TRUE(solver()->getHint());
        BlockData_mh* a = solver()->hintTile1;
        BlockData_mh* b = solver()->hintTile2;
        const int before = solver()->remaining;
        ASSERT_TRUE(world->tapNode(a->image));
        ASSERT_TRUE(world->tapNode(b->image));
        EXPECT_TRUE(world->stepUntil([&] { return solver()->remaining == before - 2; }, 5.f));
    }
}

// A question still open when the game restarts or the match is left goes with it: the rematch
// starts (as on the opponent's second request after this player's), or the opponent leaves and
// the popup's OK leaves the match.
TEST_F(MhVersusEnded, ARestartOrLeavingClosesTheOpenRematchQuestion) {
    for (const bool restart : {true, false}) {
        SCOPED_TRACE(restart ? "restart" : "leave");
        nextRow();
        ended();
        vs.say(msg("mg_rty"));
        ASSERT_TRUE(vs.until(world.get(), [&] { return popup("retryQuestPop") != nullptr; }));
        if (restart) {
            play->mulit_result_goRetry();
            world->step(2);
            EXPECT_EQ(solver()->state, StageSolver_mh::kVersusWait);
        } else {
            ASSERT_TRUE(vs.peer->leave());
            ASSERT_TRUE(vs.until(world.get(), [&] { return popup("oppOutPop") != nullptr; }));
            ASSERT_TRUE(tapPopupButton("oppOutPop", "common/mh/btn_ok.webp"));
        }
        EXPECT_EQ(popups("retryQuestPop"), 0);
        if (!restart) {
            EXPECT_TRUE(world->stepUntil([&] { return world->runningLayer<MenuScene>() != nullptr; }, 10.f));
        }
    }
}

// A turn text whose floor, row or column lies outside a record's byte changes no mini board;
// the counter, the answer and the game go on.
TEST_F(MhVersus, ATurnTextOutsideARecordsRangeChangesNoMiniBoard) {
    playing();
    const int max = std::numeric_limits<int>::max(), min = std::numeric_limits<int>::min();
    const size_t children = play->m_oppMiniBoard->getChildrenCount();
    engine::clearLog();
    int sent = 0;
    for (const char* member : {"l1", "r1", "c1"}) {
        for (const int value : {max, min, 256, -1}) {
            Json::Value turn = msg("mg_trnd");  // a tile put back
            turn["ki"] = turn["ti"] = 0;
            turn["cn"] = total - 1 - sent;
            turn["cd"] = 1;
            turn["l1"] = turn["r1"] = turn["c1"] = 0;
            turn[member] = value;
            vs.say(turn);
            ++sent;
        }
    }
    ASSERT_TRUE(vs.until(world.get(), [&] { return vs.count("mg_trnd_a") == sent; }));
    EXPECT_EQ(oppTiles(), total);
    EXPECT_EQ(play->m_oppMiniBoard->getChildrenCount(), children);
    EXPECT_EQ(solver()->oppRemaining, total - sent);
    EXPECT_EQ(solver()->state, StageSolver_mh::kPlay);
    int logged = 0;
    for (const engine::LogRecord& r : engine::logRecords()) logged += r.message.find("outside a record") != std::string::npos;
    EXPECT_EQ(logged, sent);
}

// Counters at the 32-bit maximum in the save and the record: a won game, a lost one and a game
// left while it ran keep them there, and the opponent is sent the maximum.
TEST_F(MhVersus, VersusCountersAtTheInt32MaximumStayThere) {
    const int max = std::numeric_limits<int>::max();
    enum End { kWon, kLost, kLeft };
    for (const End end : {kWon, kLost, kLeft}) {
        SCOPED_TRACE(end);
        nextRow();
        playing();
        manager->m_saveData_mh->setWin(max);
        manager->m_saveData_mh->setLose(max);
        manager->m_myInfo->m_win = manager->m_myInfo->m_lose = max;
        if (end == kLeft) {
            world->back();
            ASSERT_TRUE(tapPopupButton("giveUpPop", "common/mh/btn_yes.webp"));
        } else {
            Json::Value over = msg("mg_end_w");
            over["result"] = end == kWon ? 1 : 0;
            vs.say(over);
            ASSERT_TRUE(vs.until(world.get(), [&] { return vs.count("sendsavedata") == 1; }));
            EXPECT_EQ(vs.sent("sendsavedata")[0][end == kWon ? "win" : "lose"].asInt(), max);
            ASSERT_TRUE(play->OnClick_multiresult_menu(nullptr, nullptr, CLICK_EVENT_ENDED, 0, true));
        }
        ASSERT_TRUE(world->stepUntil([&] { return world->runningLayer<MenuScene>() != nullptr; }, 10.f));
        world->step(3);
        EXPECT_EQ(manager->m_saveData_mh->getWin(), max);
        EXPECT_EQ(manager->m_saveData_mh->getLose(), max);
        EXPECT_EQ(manager->m_myInfo->m_win, max);
        EXPECT_EQ(manager->m_myInfo->m_lose, max);
    }
}

// ---------------------------------------------------------------- the computer opponent

TEST_F(MhVersus, TheComputerOpponentPlaysAtOnceOnItsMiniBoardAndIgnoresRoomEvents) {
    ASSERT_NE(openVersus(true, true), nullptr);
    EXPECT_EQ(solver()->state, StageSolver_mh::kReady);
    EXPECT_TRUE(solver()->aiActive);
    total = solver()->multiTileTotal;
    ASSERT_GT(total, 0);
    EXPECT_EQ(myTiles(), total);
    EXPECT_EQ(oppTiles(), total);
    ASSERT_TRUE(world->stepUntil([&] { return solver()->oppRemaining < total; }, 120.f));
    EXPECT_EQ(oppTiles(), solver()->oppRemaining);

    for (const char* event : {"disconroom", "oppout"}) versustest::VersusPeer::roomEvent(event);
    versustest::VersusPeer::deliver("onerror", "boom");
    world->advance(1.f);
    EXPECT_EQ(popup("roomDisconnectedPop"), nullptr);
    EXPECT_EQ(popup("oppOutPop"), nullptr);
    EXPECT_EQ(popup("playErrorPop"), nullptr);
    EXPECT_FALSE(play->m_bOppLeft);

    // A rematch against the computer: the opponent is gone.
    play->mulit_result_goRetry();
    EXPECT_NE(popup("oppOutPop"), nullptr);
}

// ---------------------------------------------------------------- link test

TEST(MhLinkRating, ReplyTimesRateTheLink) {
    const struct {
        long long ms;
        int rating;
    } rows[] = {{0, 4}, {500, 4}, {501, 3}, {1000, 3}, {3000, 2}, {5000, 1}, {5001, 0}};
    for (const auto& r : rows) EXPECT_EQ(PlayScene_mh::linkRatingFor(r.ms), r.rating) << r.ms;
}

// The link test (nothing starts it): four pings may go unanswered; the fifth attempt gives up
// with the link-error popup; an answer rates the link by its reply time.
TEST_F(MhVersus, UnansweredPingsEndInTheLinkErrorPopup) {
    ASSERT_NE(openVersus(true, true), nullptr);
    EXPECT_EQ(play->m_linkRating, 4);
    for (int i = 1; i <= 4; ++i) {
        play->sendPingMessage();
        EXPECT_EQ(play->m_missedPings, i);
        EXPECT_FALSE(play->m_bPingAnswered);
    }
    EXPECT_EQ(popup("pingErrorPop"), nullptr);
    manager->m_clockMs = play->m_pingSentMs + 2500;
    play->checkPingAckMessage();
    EXPECT_EQ(play->m_linkRating, 2);
    EXPECT_EQ(play->m_missedPings, 0);
    for (int i = 0; i < 4; ++i) play->sendPingMessage();
    play->m_bPingAnswered = false;
    play->sendPingMessage();
    ASSERT_NE(popup("pingErrorPop"), nullptr);
    EXPECT_EQ(popText("pingErrorPop"), keyText("pingerror"));
    EXPECT_EQ(play->m_linkRating, 0);
    EXPECT_EQ(play->m_missedPings, 0);
    ASSERT_TRUE(tapPopupButton("pingErrorPop", "common/mh/btn_no.webp"));
    EXPECT_TRUE(world->stepUntil([&] { return world->runningLayer<MenuScene>() != nullptr; }, 10.f));
}

TEST(MhTurnOrder, TextsCompareByTheirTurnIndex) {
    EXPECT_TRUE(CompareTickIncSort("{\"ti\":1}", "{\"ti\":2}"));
    EXPECT_FALSE(CompareTickIncSort("{\"ti\":2}", "{\"ti\":1}"));
    EXPECT_TRUE(CompareTickIncSort("{}", "{\"ti\":1}"));
    EXPECT_TRUE(CompareTickIncSort("not json", "{\"ti\":1}"));
    EXPECT_TRUE(CompareTickIncSort("{\"ti\":9}", "{"));
}

}  // namespace
