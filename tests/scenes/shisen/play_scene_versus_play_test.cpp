// A Shisen-sho versus game against a scripted opponent on the in-process realtime hub: the
// board maker's "mg_int" with its resend, both mini boards filled and following the turn
// records, and the game played to a win, a loss and a draw (also by the time-over rule).
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../../bridge/photon_fixture.h"
#include "board/StageSolver.h"
#include "core/PlayerDataInfo.h"
#include "core/SaveData.h"
#include "core/SaveData_mh.h"
#include "engine/Log.h"
#include "foundation/PopLayer.h"
#include "../versus_peer.h"
#include "scenes/shisen/PlayScene.h"

namespace {

using phototest::parsed;

class SsVersusPlay : public phototest::PhotonTest {
protected:
    void TearDown() override {
        world->run(engine::Scene::create());
        world->step(2);
        PlayScene::m_gamemode = 0;
        PlayScene::m_stageIdx = 0;
        if (manager && manager->m_bHost) *manager->m_bHost = false;
        PhotonTest::TearDown();
    }

    // The matched room, then the versus screen: this device the board maker or not.
    void openVersus(bool boardMaker) {
        matched();
        *manager->m_bHost = boardMaker;
        PlayScene::m_gamemode = 1;
        PlayScene::m_bMultiAiPlayer = false;
        world->run(PlayScene::scene());
        play = world->runningLayer<PlayScene>();
        ASSERT_NE(play, nullptr);
        ASSERT_NE(play->m_solver, nullptr);
    }

    StageSolver* engine() const { return play->m_solver; }
    int state() const { return engine()->state; }

    // The opponent's texts with a "cmd", in arrival order.
    std::vector<Json::Value> fromScene(const char* cmd) const {
        std::vector<Json::Value> out;
        for (const auto& r : peer->received()) {
            Json::Value v = parsed(r.text());
            if (v.isObject() && v.get("cmd", "").asString() == cmd) out.push_back(v);
        }
        return out;
    }

    void peerSays(const std::string& cmd, const char* member = nullptr, int value = 0) {
        Json::Value m(Json::objectValue);
        m["cmd"] = cmd;
        if (member) m[member] = value;
        ASSERT_TRUE(peer->sendText(Json::StyledWriter().write(m)));
    }

    // The opponent's turn record for one cell.
    void peerTurn(int remaining, int action, int removed, int column, int row) {
        const std::vector<uint8_t> record = {'k', 'w', 'p', 'z', 0, 0, 0x03, 0xEC,
                                             static_cast<uint8_t>(remaining >> 8), static_cast<uint8_t>(remaining),
                                             static_cast<uint8_t>(action), static_cast<uint8_t>(removed >> 8),
                                             static_cast<uint8_t>(removed), 0, static_cast<uint8_t>(column),
                                             static_cast<uint8_t>(row)};
        ASSERT_TRUE(peer->sendBytes(record));
    }

    // The board maker's game loaded from the opponent's answer and played.
    void playingAsBoardMaker() {
        openVersus(true);
        ASSERT_TRUE(until([&] { return !fromScene("mg_int").empty(); }));
        const int map = fromScene("mg_int")[0]["map1"].asInt();
        peerSays("mg_int_a", "map1", map);
        ASSERT_TRUE(until([&] { return state() == StageSolver::kPlay; }));
    }

    // The game's clock stands nearly still while the network is waited for.
    bool pumpUntil(const std::function<bool()>& cond, double wallSeconds = 10.0) {
        return versustest::pumpWhileQueued(world.get(), peer.get(), cond, wallSeconds);
    }

    // A mini-board tile's cell from its tag (one byte each for floor, row and column).
    static int tileRow(int tag) { return (tag >> 8) & 0xFF; }
    static int tileColumn(int tag) { return tag & 0xFF; }

    PopLayer* popup() const {
        for (_LayerData* d : play->m_upperLayers)
            if (auto* p = dynamic_cast<PopLayer*>(d->layer)) return p;
        return nullptr;
    }

    PlayScene* play = nullptr;
};

// The board maker sends "mg_int" at once, again after 1 s and then every 0.5 s, until the
// answer loads the map: both mini boards then hold every tile of the board.
TEST_F(SsVersusPlay, TheBoardMakerResendsUntilAnsweredAndBothMiniBoardsFill) {
    openVersus(true);
    ASSERT_TRUE(until([&] { return fromScene("mg_int").size() >= 3; }));
    EXPECT_EQ(state(), StageSolver::kVersusWait);
    const int map = fromScene("mg_int")[0]["map1"].asInt();
    EXPECT_GE(map, 0);
    EXPECT_LT(map, 10);
    for (const Json::Value& m : fromScene("mg_int")) EXPECT_EQ(m["map1"].asInt(), map);
    peerSays("mg_int_a", "map1", map);
    ASSERT_TRUE(until([&] { return state() == StageSolver::kPlay; }));
    const size_t sent = fromScene("mg_int").size();
    world->advance(2.f);
    peer->service();
    EXPECT_EQ(fromScene("mg_int").size(), sent);  // the answer stopped the resend
    EXPECT_EQ(PlayScene::m_stageIdx, map);
    EXPECT_GT(engine()->remaining, 0);
    EXPECT_EQ(static_cast<int>(play->m_myBoardTiles.size()), engine()->remaining);
    EXPECT_EQ(static_cast<int>(play->m_oppBoardTiles.size()), engine()->remaining);
    EXPECT_EQ(engine()->multiTileTotal, engine()->remaining);
    EXPECT_EQ(engine()->oppRemaining, engine()->remaining);
}

// The other player loads the board maker's map and answers with it; an index outside the ten
// versus maps loads nothing and leaves the screen waiting.
TEST_F(SsVersusPlay, TheOtherPlayerLoadsOnlyAVersusMapAndAnswers) {
    openVersus(false);
    world->step(5);
    for (int bad : {-1, 10, 5000}) {
        peerSays("mg_int", "map1", bad);
        world->advance(0.3f);
        peer->service();
        EXPECT_EQ(state(), StageSolver::kVersusWait) << bad;
    }
    EXPECT_TRUE(fromScene("mg_int_a").empty());
    peerSays("mg_int", "map1", 3);
    ASSERT_TRUE(until([&] { return !fromScene("mg_int_a").empty(); }));
    EXPECT_EQ(fromScene("mg_int_a")[0]["map1"].asInt(), 3);
    EXPECT_EQ(PlayScene::m_stageIdx, 3);
    ASSERT_TRUE(until([&] { return state() == StageSolver::kPlay; }));
    EXPECT_FALSE(play->m_oppBoardTiles.empty());
}

// The opponent's records move its mini board and counter, each answered; this player's own
// removal leaves its own mini board and reaches the opponent as a record.
TEST_F(SsVersusPlay, TheMiniBoardsFollowBothPlayers) {
    playingAsBoardMaker();
    const size_t opp = play->m_oppBoardTiles.size();
    const int tag = play->m_oppBoardTiles.front()->getTag();
    const int row = tileRow(tag), column = tileColumn(tag);
    peerTurn(static_cast<int>(opp) - 1, 0, 1, column, row);
    ASSERT_TRUE(until([&] { return play->m_oppBoardTiles.size() == opp - 1; }));
    EXPECT_EQ(engine()->oppRemaining, static_cast<int>(opp) - 1);
    EXPECT_EQ(engine()->oppRemoved, 1);
    peerTurn(static_cast<int>(opp) - 2, 2, 2, column, row);  // no tile change
    peerTurn(static_cast<int>(opp) - 1, 1, 1, column, row);  // put back
    ASSERT_TRUE(until([&] { return fromScene("mg_trnd_a").size() == 3; }));
    EXPECT_EQ(play->m_oppBoardTiles.size(), opp);
    EXPECT_EQ(engine()->oppRemaining, static_cast<int>(opp) - 1);

    const size_t mine = play->m_myBoardTiles.size();
    const size_t records = peer->received().size();
    play->removeMultiMyBlockSprite(0, tileRow(play->m_myBoardTiles.back()->getTag()),
                                   tileColumn(play->m_myBoardTiles.back()->getTag()));
    play->removeMultiMyBlockSprite(0, 63, 63);  // no such tile: nothing
    EXPECT_EQ(play->m_myBoardTiles.size(), mine - 1);
    play->sendMsg_TurnEnd(true, 0, 0, static_cast<int>(mine) - 1, 0, column, row, 0);
    ASSERT_TRUE(until([&] { return peer->received().size() > records; }));
    EXPECT_EQ(peer->received().back().bytes.size(), 16u);
}

// The opponent's end message decides this game: it lost (this player wins), it won (this
// player loses) or a draw; each is answered with the same result and the result state follows.
TEST_F(SsVersusPlay, TheGameEndsInAWinALossOrADraw) {
    struct Case {
        const char* name;
        int result;  // the opponent's
        bool win, draw;
    };
    const Case cases[] = {
        {"the opponent lost", 1, true, false},
        {"the opponent won", 0, false, false},
        {"a draw", 2, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        playingAsBoardMaker();
        const int wins = manager->m_saveData->getWin();
        peerSays("mg_end_w", "result", c.result);
        ASSERT_TRUE(until([&] { return !fromScene("mg_end").empty(); }));
        EXPECT_EQ(fromScene("mg_end")[0]["result"].asInt(), c.result);
        EXPECT_TRUE(engine()->ended);
        EXPECT_EQ(engine()->win, c.win);
        EXPECT_EQ(engine()->draw, c.draw);
        EXPECT_TRUE(play->m_oppBoardTiles.empty());
        // The result state comes after the bookkeeping and passes on to the final state.
        ASSERT_TRUE(until([&] { return state() >= StageSolver::kWon; })) << state();
        EXPECT_EQ(engine()->win, c.win);
        world->step(2);
        EXPECT_TRUE(world->isShown(c.draw ? play->m_multiDrawLayer : c.win ? play->m_multiWinLayer : play->m_multiLoseLayer));
        EXPECT_TRUE(world->isShown(play->m_multiRetryBtn));
        EXPECT_TRUE(play->m_multiRetryBtn->isEnabled());
        EXPECT_EQ(manager->m_saveData->getWin(), wins + (c.win ? 1 : 0));
        // A second end message while ending is only answered.
        peerSays("mg_end_w", "result", 1 - c.result);
        ASSERT_TRUE(until([&] { return fromScene("mg_end").size() == 2; }));
        EXPECT_EQ(engine()->win, c.win);
        world->run(engine::Scene::create());
        world->step(2);
        PhotonManager::closeInstance();
        peer.reset();
        seen = phototest::Seen();
    }
}

// Time over: equal tiles left is a draw, fewer here than there a win, more a loss.
TEST_F(SsVersusPlay, TimeOverComparesTheTilesLeft) {
    struct Case {
        int mine, theirs;
        bool win, draw;
    };
    for (const Case& c : {Case{12, 12, false, true}, Case{10, 12, true, false}, Case{14, 12, false, false}}) {
        SCOPED_TRACE(c.mine);
        playingAsBoardMaker();
        engine()->myRemaining = c.mine;
        engine()->oppRemaining = c.theirs;
        peerSays("mg_tmovr");
        ASSERT_TRUE(until([&] { return engine()->ended; }));
        EXPECT_EQ(engine()->win, c.win);
        EXPECT_EQ(engine()->draw, c.draw);
        EXPECT_EQ(state(), StageSolver::kBookkeeping);
        world->run(engine::Scene::create());
        world->step(2);
        PhotonManager::closeInstance();
        peer.reset();
        seen = phototest::Seen();
    }
}

// The opponent leaves while the game runs: one win is recorded and the player is told.
TEST_F(SsVersusPlay, TheOpponentLeavingCountsOneWin) {
    playingAsBoardMaker();
    const int wins = manager->m_saveData->getWin();
    const int infoWins = manager->m_myInfo->m_win;
    ASSERT_TRUE(peer->leave());
    ASSERT_TRUE(until([&] { return play->m_bOppLeft; }));
    EXPECT_TRUE(engine()->ended);
    EXPECT_TRUE(engine()->win);
    EXPECT_NE(popup(), nullptr);
    ASSERT_TRUE(until([&] { return state() >= StageSolver::kWon; }));
    EXPECT_EQ(manager->m_saveData->getWin(), wins + 1);
    EXPECT_EQ(manager->m_myInfo->m_win, infoWins + 1);
    // The popup's OK (its button's callback: this fixture has no button pictures) leaves the
    // screen; the game won is not also booked as lost when it goes.
    const int losses = manager->m_saveData->getLose();
    play->OnClick_Quit_End();
    EXPECT_FALSE(play->isTouchSwitchOn());
    play = nullptr;
    world->run(engine::Scene::create());
    world->step(2);
    EXPECT_EQ(manager->m_saveData->getLose(), losses);
    EXPECT_EQ(manager->m_saveData->getWin(), wins + 1);
}

// Versus short of gold at an offer: the "nogold" popup, whose OK ends the game lost.
TEST_F(SsVersusPlay, ShortOfGoldAtAnOfferTheVersusGameIsLost) {
    playingAsBoardMaker();
    manager->m_saveData_mh->setAppData(0, 1, 0);
    engine()->changeState(StageSolver::kNoMovesOffer);
    ASSERT_TRUE(world->tapNode(world->find(play->m_noMoveLayer, "**/continueBtn")));
    PopLayer* pop = popup();
    ASSERT_NE(pop, nullptr);
    EXPECT_FALSE(play->m_bShopOpen);
    play->multiContinueByNoGoldGameOver();
    EXPECT_TRUE(engine()->ended);
    EXPECT_FALSE(engine()->win);
    EXPECT_EQ(state(), StageSolver::kVersusEndWait);
}

// A rematch asked by both after the result: the board maker starts a new set-up; when the
// opponent asks first the player is asked whether to play again.
TEST_F(SsVersusPlay, BothAskingForARematchStartsANewGame) {
    playingAsBoardMaker();
    peerSays("mg_end_w", "result", 1);
    ASSERT_TRUE(until([&] { return state() >= StageSolver::kWon; }));
    peerSays("mg_rty");
    ASSERT_TRUE(until([&] { return engine()->m_bOppRetry; }));
    PopLayer* question = popup();
    ASSERT_NE(question, nullptr);
    const size_t inits = fromScene("mg_int").size();
    play->mulit_result_goRetry();
    EXPECT_EQ(state(), StageSolver::kVersusWait);
    EXPECT_TRUE(play->m_oppWaitLayer->isVisible());
    EXPECT_FALSE(engine()->m_bMyRetry);
    EXPECT_FALSE(engine()->m_bOppRetry);
    ASSERT_TRUE(until([&] { return !fromScene("mg_rty").empty() && fromScene("mg_int").size() > inits; }));
    const int map = fromScene("mg_int").back()["map1"].asInt();
    peerSays("mg_int_a", "map1", map);
    ASSERT_TRUE(until([&] { return state() == StageSolver::kPlay; }));
    EXPECT_FALSE(engine()->ended);
    EXPECT_EQ(static_cast<int>(play->m_oppBoardTiles.size()), engine()->remaining);
}

// The rematch button first, then the opponent's request: the new game starts at once.
TEST_F(SsVersusPlay, TheRematchButtonAsksAndTheOpponentsAnswerRestarts) {
    playingAsBoardMaker();
    peerSays("mg_end_w", "result", 0);
    ASSERT_TRUE(until([&] { return state() >= StageSolver::kWon; }));
    world->step(2);
    ASSERT_TRUE(world->tapNode(play->m_multiRetryBtn));
    EXPECT_TRUE(engine()->m_bMyRetry);
    EXPECT_TRUE(play->m_oppWaitLayer->isVisible());
    ASSERT_TRUE(until([&] { return fromScene("mg_rty").size() == 1; }));
    ASSERT_TRUE(world->tapNode(play->m_multiRetryBtn));  // asked already: nothing more
    const size_t inits = fromScene("mg_int").size();
    peerSays("mg_rty");
    ASSERT_TRUE(until([&] { return fromScene("mg_int").size() > inits; }));
    EXPECT_EQ(fromScene("mg_rty").size(), 1u);
    EXPECT_EQ(state(), StageSolver::kVersusWait);
}

// The result's menu button leaves the match for the menu.
TEST_F(SsVersusPlay, TheResultMenuButtonLeavesTheMatch) {
    playingAsBoardMaker();
    peerSays("mg_end_w", "result", 1);
    ASSERT_TRUE(until([&] { return state() >= StageSolver::kWon; }));
    world->step(2);
    ASSERT_TRUE(world->tapNode(play->m_multiMenuBtn));
    EXPECT_FALSE(play->isTouchSwitchOn());
    ASSERT_TRUE(until([&] {
        const int s = pm()->getState();
        return s == PhotonManager::STATE_LEAVING || s == PhotonManager::STATE_FINISHED;
    }));
}

// A transport error while the versus game runs: its text is shown as it came, and OK leaves
// the game going.
TEST_F(SsVersusPlay, AnErrorTextIsShownVerbatim) {
    playingAsBoardMaker();
    play->onError("%n%s");
    PopLayer* pop = popup();
    ASSERT_NE(pop, nullptr);
    ASSERT_NE(pop->getMessageLabel(), nullptr);
    const std::string text = pop->getMessageLabel()->getString();
    EXPECT_NE(text.find("[%n%s]"), std::string::npos) << text;
    play->onErrorEndClicked();
    EXPECT_EQ(state(), StageSolver::kPlay);
}

// Versus short of gold for an item: the no-gold overlay instead of the shop; its OK hides it.
TEST_F(SsVersusPlay, ShortOfGoldForAnItemTheVersusOverlayShows) {
    playingAsBoardMaker();
    manager->m_saveData_mh->setAppData(0, 1, 0);
    manager->m_saveData->setAppDataInt(0, 4, 0);
    manager->m_saveData->setAppDataInt(2, 2, 1);
    play->refreshItemOpen();
    ASSERT_TRUE(world->tapNode(play->m_itemBtn[1]));
    EXPECT_TRUE(play->m_multiNoGoldLayer->isVisible());
    EXPECT_FALSE(play->m_bShopOpen);
    EXPECT_FALSE(engine()->isRemoveOne());
    ASSERT_TRUE(world->tapNode(world->find(play->m_multiNoGoldLayer, "**/noGoldOk")));
    EXPECT_FALSE(play->m_multiNoGoldLayer->isVisible());
}

// The link rating by the reply time of a ping; the fifth unanswered ping shows the link error.
TEST_F(SsVersusPlay, PingRepliesRateTheLink) {
    playingAsBoardMaker();
    struct Case {
        long long ms;
        int rating;
    };
    for (const Case& c : {Case{500, 4}, Case{501, 3}, Case{1000, 3}, Case{3000, 2}, Case{5000, 1}, Case{5001, 0}}) {
        play->sendPingMessage();
        EXPECT_FALSE(play->m_bPingAnswered);
        play->m_lastPingTime = manager->m_clockMs - c.ms;
        play->onMessage("{\"cmd\":\"pingack\"}");
        EXPECT_EQ(play->m_linkRating, c.rating) << c.ms;
        EXPECT_EQ(play->m_missedPings, 0);
    }
    for (int i = 0; i < 4; ++i) play->sendPingMessage();
    EXPECT_EQ(popup(), nullptr);
    play->sendPingMessage();
    EXPECT_NE(popup(), nullptr);
    EXPECT_EQ(play->m_linkRating, 0);
    ASSERT_TRUE(until([&] { return fromScene("ping").size() == 10; }));
}

// The mini-board geometry of a padded grid of 14 columns and 10 rows.
TEST_F(SsVersusPlay, AMiniBoardScalesToItsGrid) {
    playingAsBoardMaker();
    StageSolver* e = engine();
    e->NC = 14;
    e->NR = 10;
    e->cellTypes.assign(140, 0);
    e->cellTypes[0] = 1;  // row 0, column 0
    std::vector<engine::Node*> tiles;
    ASSERT_TRUE(play->fillMiniBoard(play->m_myMiniBoard, tiles));
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_NEAR(play->m_miniBoardScale, 88.0f / 121.0f, 1e-5);
    engine::Node* holder = tiles[0]->getParent();
    EXPECT_NEAR(holder->getPositionX(), 14.0f, 1e-3);
    EXPECT_NEAR(holder->getPositionY(), 39.82f, 1e-2);
    EXPECT_FLOAT_EQ(tiles[0]->getPositionX(), -5.0f);
    EXPECT_FLOAT_EQ(tiles[0]->getPositionY(), 105.0f);
    for (engine::Node* t : tiles) {
        t->removeFromParent();
        t->release();
    }
}

// The board maker's "mg_int" goes out at once, again 1.0 s later and then every 0.5 s: the
// count of sends just before and just after each of those times. Simulated time stands still
// while what was sent reaches the opponent.
TEST_F(SsVersusPlay, TheMapGoesAtOnceThenAfterASecondThenEveryHalfSecond) {
    openVersus(true);
    const double start = world->simTime();
    auto arrived = [&](size_t expected) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (fromScene("mg_int").size() < expected && std::chrono::steady_clock::now() < end) {
            peer->service();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        const auto extra = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (std::chrono::steady_clock::now() < extra) {  // anything more in flight
            peer->service();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return fromScene("mg_int").size();
    };
    struct Check {
        double at;
        size_t sent;
    };
    const Check checks[] = {{0.0, 1}, {0.9, 1}, {1.1, 2}, {1.4, 2}, {1.6, 3},
                            {1.9, 3}, {2.1, 4}, {2.4, 4}, {2.6, 5}};
    for (const Check& c : checks) {
        world->advance(static_cast<float>(start + c.at - world->simTime()));
        EXPECT_EQ(arrived(c.sent), c.sent) << "at " << c.at << " s";
    }
    EXPECT_EQ(state(), StageSolver::kVersusWait);
}

// "mg_end" acts only in the end wait (13); waiting for the map or playing, it changes nothing.
TEST_F(SsVersusPlay, AnEndAnswerActsOnlyInTheEndWait) {
    struct Case {
        const char* what;
        bool boardMaker, endWait;
        int before, after;
    };
    const Case cases[] = {
        {"waiting for the map", false, false, StageSolver::kVersusWait, StageSolver::kVersusWait},
        {"playing", true, false, StageSolver::kPlay, StageSolver::kPlay},
        {"waiting for the end answer", true, true, StageSolver::kVersusEndWait, StageSolver::kBookkeeping},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.boardMaker) {
            playingAsBoardMaker();
        } else {
            openVersus(false);
            world->step(5);
        }
        if (c.endWait) engine()->endGame(false, false);
        ASSERT_EQ(state(), c.before);
        const bool ended = engine()->ended;
        const size_t opp = play->m_oppBoardTiles.size();
        play->onMessage("{\"cmd\":\"mg_end\",\"result\":0}");
        EXPECT_EQ(state(), c.after);
        EXPECT_EQ(engine()->ended, ended);
        EXPECT_EQ(play->m_oppBoardTiles.size(), c.after == c.before ? opp : 0u);
        world->run(engine::Scene::create());
        world->step(2);
        PhotonManager::closeInstance();
        peer.reset();
        seen = phototest::Seen();
    }
}

// A mini-board tile's z-order is W x (row + 1) - column, on both boards as filled and for a
// tile the opponent's record puts back. Cells are read from the tiles' places.
TEST_F(SsVersusPlay, MiniBoardTilesStackByRowAndColumn) {
    playingAsBoardMaker();
    const int W = engine()->NC, H = engine()->NR;
    auto column = [](engine::Node* t) { return static_cast<int>(std::lround((t->getPositionX() + 5) / 10)); };
    auto row = [H](engine::Node* t) { return H - static_cast<int>(std::lround((t->getPositionY() + 25) / 13)); };
    auto zOf = [W](int r, int c) { return W * (r + 1) - c; };
    ASSERT_FALSE(play->m_oppBoardTiles.empty());
    for (const std::vector<engine::Node*>* board : {&play->m_myBoardTiles, &play->m_oppBoardTiles})
        for (engine::Node* t : *board)
            EXPECT_EQ(t->getLocalZOrder(), zOf(row(t), column(t))) << "row " << row(t) << ", column " << column(t);

    // The opponent takes a tile off and puts it back.
    engine::Node* first = play->m_oppBoardTiles.front();
    const int r = row(first), c = column(first);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, H);
    const size_t opp = play->m_oppBoardTiles.size();
    for (int action : {0, 1}) {
        Json::Value m(Json::objectValue);
        m["cmd"] = "mg_trnd";
        m["ki"] = 0;
        m["ti"] = 0;
        m["cn"] = static_cast<int>(opp) - 1 + action;
        m["cd"] = action;
        m["sc"] = 1 - action;
        m["l1"] = 0;
        m["c1"] = c;
        m["r1"] = r;
        play->onMessage(Json::FastWriter().write(m));
    }
    ASSERT_EQ(play->m_oppBoardTiles.size(), opp);
    engine::Node* back = nullptr;
    for (engine::Node* t : play->m_oppBoardTiles)
        if (row(t) == r && column(t) == c) back = t;
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getLocalZOrder(), zOf(r, c));
}

// ---------------------------------------------------------------- map offers that are no map

// A "map1" that is missing or no integer is no map: the other player keeps waiting (map 0 is
// not loaded), and the board maker, refused such an answer or one outside the maps, keeps its
// "mg_int" resend going.
TEST_F(SsVersusPlay, AMapOfferWithoutAnIntegerMapIsIgnoredAndTheResendGoesOn) {
    const char* const bad[] = {"{\"cmd\":\"%s\"}", "{\"cmd\":\"%s\",\"map1\":\"3\"}",
                               "{\"cmd\":\"%s\",\"map1\":{\"x\":1}}", "{\"cmd\":\"%s\",\"map1\":2.5}",
                               "{\"cmd\":\"%s\",\"map1\":-1}"};
    const auto text = [](const char* form, const char* cmd) {
        char out[64];
        std::snprintf(out, sizeof out, form, cmd);
        return std::string(out);
    };

    openVersus(false);
    world->step(5);
    for (const char* form : bad) {
        ASSERT_TRUE(peer->sendText(text(form, "mg_int")));
        ASSERT_TRUE(until([&] { return !seen.messages.empty() && seen.messages.back() == text(form, "mg_int"); }));
        world->step(2);
        EXPECT_EQ(state(), StageSolver::kVersusWait) << form;
    }
    EXPECT_TRUE(fromScene("mg_int_a").empty());
    EXPECT_FALSE(engine()->hasLayout());

    world->run(engine::Scene::create());
    world->step(2);
    PhotonManager::closeInstance();
    peer.reset();
    seen = phototest::Seen();

    openVersus(true);
    ASSERT_TRUE(until([&] { return !fromScene("mg_int").empty(); }));
    const auto resending = [&] { return play->isScheduled(ENGINE_TIMER(PlayScene::checkinitGameAckMessage)); };
    ASSERT_TRUE(resending());
    for (const char* form : bad) {
        ASSERT_TRUE(peer->sendText(text(form, "mg_int_a")));
        ASSERT_TRUE(until([&] { return !seen.messages.empty() && seen.messages.back() == text(form, "mg_int_a"); }));
        world->step(2);
        EXPECT_TRUE(resending()) << form;
        EXPECT_EQ(state(), StageSolver::kVersusWait) << form;
    }
    const size_t offers = fromScene("mg_int").size();
    ASSERT_TRUE(until([&] { return fromScene("mg_int").size() >= offers + 2; }));
    EXPECT_EQ(state(), StageSolver::kVersusWait);
}

// ---------------------------------------------------------------- the opponent's record

// "sendsavedata" from the opponent: his wins and losses into his record.
TEST_F(SsVersusPlay, TheOpponentsSaveDataGivesHisWinsAndLosses) {
    playingAsBoardMaker();
    manager->m_oppInfo->m_win = 1;
    manager->m_oppInfo->m_lose = 2;
    ASSERT_TRUE(peer->sendText("{\"cmd\":\"sendsavedata\",\"win\":7,\"lose\":3,\"ver\":1,\"country\":\"kr\"}"));
    ASSERT_TRUE(until([&] { return manager->m_oppInfo->m_win != 1; }));
    EXPECT_EQ(manager->m_oppInfo->m_win, 7);
    EXPECT_EQ(manager->m_oppInfo->m_lose, 3);
}

// ---------------------------------------------------------------- mini-board slots

// A turn text names floor, row and column; a record carries one byte of each. A value outside
// a byte changes no mini board (logged) while the counter and the answer go on as usual, and
// every slot a record can name has its own tile tag: row 6, column 74 is not row 7, column 10.
TEST_F(SsVersusPlay, ATurnSlotOutsideAByteChangesNoMiniBoardAndSlotsDoNotShareTags) {
    playingAsBoardMaker();
    const auto turn = [&](int remaining, int action, int floor, int row, int column) {
        Json::Value m(Json::objectValue);
        m["cmd"] = "mg_trnd";
        m["ki"] = 0;
        m["ti"] = 0;
        m["cn"] = remaining;
        m["cd"] = action;
        m["sc"] = 0;
        m["l1"] = floor;
        m["r1"] = row;
        m["c1"] = column;
        ASSERT_TRUE(peer->sendText(Json::StyledWriter().write(m)));
    };
    const auto hasTile = [&](int row, int column) {
        for (engine::Node* n : play->m_oppBoardTiles)
            if (n->getTag() == PlayScene::miniTileTag(0, row, column)) return true;
        return false;
    };
    // A tile of the opponent's at row 7, column 10, put back by an undo.
    turn(90, 1, 0, 7, 10);
    ASSERT_TRUE(pumpUntil([&] { return fromScene("mg_trnd_a").size() == 1; }));
    ASSERT_TRUE(hasTile(7, 10));
    const size_t tiles = play->m_oppBoardTiles.size();
    engine::clearLog();

    struct Case {
        int action, floor, row, column;
        bool logged;
    };
    const Case cases[] = {
        {0, 0, 6, 74, false},  // a byte each: its own slot, no tile there
        {0, 0, 7, -1, true},       {1, 0, -1, 10, true},      {1, -1, 7, 10, true},
        {0, 0, INT32_MAX, 10, true}, {1, 0, 7, INT32_MAX, true}, {0, INT32_MAX, 7, 10, true},
        {0, 0, INT32_MIN, 10, true}, {1, 256, 7, 10, true},
    };
    int answers = 1, remaining = 89;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.action << " " << c.floor << " " << c.row << " " << c.column);
        const size_t logs = engine::logRecords().size();
        turn(remaining, c.action, c.floor, c.row, c.column);
        ++answers;
        ASSERT_TRUE(pumpUntil([&] { return static_cast<int>(fromScene("mg_trnd_a").size()) == answers; }));
        EXPECT_EQ(play->m_oppBoardTiles.size(), tiles);
        EXPECT_TRUE(hasTile(7, 10));
        EXPECT_EQ(engine()->oppRemaining, remaining);
        EXPECT_EQ(engine::logRecords().size() > logs, c.logged);
        --remaining;
    }
    EXPECT_EQ(state(), StageSolver::kPlay);
    // Row 7, column 10 itself still goes.
    turn(remaining, 0, 0, 7, 10);
    ASSERT_TRUE(pumpUntil([&] { return play->m_oppBoardTiles.size() == tiles - 1; }));
}

// ---------------------------------------------------------------- offered operations

// One given tile off either board: a tile of the other board, or none, changes nothing.
TEST_F(SsVersusPlay, AGivenTileComesOffItsOwnBoardOnly) {
    playingAsBoardMaker();
    const size_t mine = play->m_myBoardTiles.size(), theirs = play->m_oppBoardTiles.size();
    ASSERT_GT(mine, 1u);
    engine::Node* myTile = play->m_myBoardTiles.front();
    engine::Node* oppTile = play->m_oppBoardTiles.front();
    play->removeOppBlock(myTile);
    play->removeMultiMypBlock(oppTile);
    play->removeOppBlock(nullptr);
    play->removeMultiMypBlock(nullptr);
    EXPECT_EQ(play->m_myBoardTiles.size(), mine);
    EXPECT_EQ(play->m_oppBoardTiles.size(), theirs);
    play->removeMultiMypBlock(myTile);
    play->removeOppBlock(oppTile);
    EXPECT_EQ(play->m_myBoardTiles.size(), mine - 1);
    EXPECT_EQ(play->m_oppBoardTiles.size(), theirs - 1);
    EXPECT_EQ(std::count(play->m_myBoardTiles.begin(), play->m_myBoardTiles.end(), myTile), 0);
    EXPECT_EQ(std::count(play->m_oppBoardTiles.begin(), play->m_oppBoardTiles.end(), oppTile), 0);
}

// The set-up offered by message: its map index ("lv", else 0) and a new versus set-up.
TEST_F(SsVersusPlay, SetBattleGameTakesItsMapIndexAndSetsUpAgain) {
    playingAsBoardMaker();
    Json::Value m(Json::objectValue);
    m["lv"] = 3;
    play->setBattleGame(m);
    EXPECT_EQ(PlayScene::m_stageIdx, 3);
    EXPECT_EQ(state(), StageSolver::kVersusWait);
    for (const char* bad : {"{}", "{\"lv\":\"7\"}", "{\"lv\":2.5}"}) {
        play->setBattleGame(parsed(bad));
        EXPECT_EQ(PlayScene::m_stageIdx, 0) << bad;
        EXPECT_EQ(state(), StageSolver::kVersusWait) << bad;
    }
}

}  // namespace
