// The versus lobby of the menu against a scripted opponent on the in-process realtime hub: the
// board-maker rule, the search with the computer opponent after 15 s alone, two players
// exchanging their records into a Mahjong versus game with the resend and start times, the
// protocol version check, the opponent's texts, a reopening while the old connection ends,
// and the room events and errors that close the lobby with their popups.
#include <algorithm>
#include <set>

#include "../versus_peer.h"
#include "board/StageSolver_mh.h"
#include "bridge/TnPlayGameMessage.h"
#include "core/PlayerDataInfo.h"
#include "foundation/PopLayer.h"
#include "menu_fixture.h"
#include "scenes/mahjong/PlayScene_mh.h"

namespace {

using versustest::msg;

// The caller owns the reference that comes from new and gives it back with release(); the pool's
// reference remains until the pool is drained.
PlayerDataInfo* record(int win, int lose, const char* id, const char* name) {
    auto* p = new PlayerDataInfo();
    p->m_win = win;
    p->m_lose = lose;
    p->m_parId = id;
    p->m_realName = name;
    return p;
}

// The first ten rows are pairs with the two players swapped, as each device sees the same match
// from its own side. In a pair exactly one side makes the board, except where one id starts the
// other.
TEST(LobbyBoardMaker, BothDevicesDecideFromTheSameRecords) {
    // (my wins, losses, id, name; the opponent's; this device makes the board)
    const struct {
        int mw, ml;
        const char *mid, *mname;
        int ow, ol;
        const char *oid, *oname;
        bool maker;
    } rows[] = {
        {4, 0, "a", "x", 5, 0, "b", "y", true},    // the opponent has more wins
        {5, 0, "a", "x", 4, 0, "b", "y", false},
        {3, 2, "b", "x", 3, 1, "a", "y", true},    // equal wins: the opponent lost less
        {3, 1, "a", "x", 3, 2, "b", "y", false},
        {3, 1, "abc1", "x", 3, 1, "abd0", "y", true},  // equal records: the smaller id
        {3, 1, "abd0", "x", 3, 1, "abc1", "y", false},
        {3, 1, "123", "x", 3, 1, "1234", "y", false},  // one id starts the other: neither
        {3, 1, "1234", "x", 3, 1, "123", "y", false},
        {3, 1, "ABC", "amy", 3, 1, "abc", "bob", true},  // ids equal but for case: the names
        {3, 1, "abc", "bob", 3, 1, "ABC", "amy", false},
        {0, 0, "\x80", "x", 0, 0, "a", "y", true},  // signed bytes
    };
    // In the last row the byte \x80 counts as -128, below 'a' at 97, so this device has the
    // smaller id and makes the board. Compared as unsigned 128 it would be the larger one and the
    // answer would flip.
    for (const auto& r : rows) {
        PlayerDataInfo* my = record(r.mw, r.ml, r.mid, r.mname);
        PlayerDataInfo* opp = record(r.ow, r.ol, r.oid, r.oname);
        EXPECT_EQ(MenuScene::isBoardMaker(*my, *opp), r.maker) << r.mid << " " << r.oid;
        my->release();
        opp->release();
    }
    engine::AutoreleasePool::drainAll();  // the records' pool references; no frame runs here
    // Equal strings count as left big too, and so does a left string that merely continues after
    // the right one ends; false needs a left string that is really smaller.
    EXPECT_TRUE(MenuScene::strCompareLeftBig("b", "a"));
    EXPECT_FALSE(MenuScene::strCompareLeftBig("a", "b"));
    EXPECT_TRUE(MenuScene::strCompareLeftBig("ab", "ab"));
    EXPECT_TRUE(MenuScene::strCompareLeftBig("abc", "ab"));
}

// Runs the real menu and its transport against the in-process hub. A case either lets a second
// player join and speak through vs, or puts messages and events straight into the queue.
class LobbyTest : public menutest::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        vs.start();
        // The board maker is decided from both records, so this player's is fixed at 0 wins and 0
        // losses; the cases then steer the decision through the opponent's record alone.
        manager->m_myInfo->m_win = 0;
        manager->m_myInfo->m_lose = 0;
        manager->m_myInfo->m_country = "us";
    }
    void TearDown() override {
        // An empty scene takes the menu off the stage while the hub still runs, and two frames let
        // the change happen. Only then does the hub stop and the fixture give up its reference,
        // before the base class tears down the world.
        world->run(engine::Scene::create());
        world->step(2);
        vs.stop();
        dropMenu();
        MenuTest::TearDown();
    }

    // The cases read the menu until their end, but a lobby that starts a game too early (what a
    // failed check then reports) replaces the menu, which frees it: the fixture keeps its own
    // reference until the tear-down, so such a case ends as a failure and the next one runs.
    MenuScene* buildMenu() {
        // A menu from an earlier call is let go first, or its extra reference would never be
        // released. This function hides the base one, which is not virtual, so only calls made
        // through LobbyTest take the reference.
        dropMenu();
        if (MenuTest::buildMenu()) menu->retain();
        return menu;
    }
    void dropMenu() {
        if (menu) menu->release();
        // The null makes a second call harmless: buildMenu calls this before there is a menu, and
        // TearDown calls it again.
        menu = nullptr;
    }

    // The versus button tapped: the lobby opens and the search starts; true once this device
    // is in a room.
    bool openLobby() {
        // Builds its own menu, so a case must not call buildMenu before it and keep the old
        // pointer.
        if (buildMenu() == nullptr || !world->tapNode(menu->m_multiBtn)) return false;
        world->step(2);
        // The local player number is above 0 only in a room, so it serves as the sign that
        // matchmaking has finished.
        return vs.pump(world.get(), [&] { return PhotonManager::getInstance()->getLocalPlayerNr() > 0; });
    }
    // The opponent joins the room and the transports introduce both players.
    bool peerJoined() {
        // Call this after openLobby, so that this device is already waiting in the room. The
        // helper says no message for the opponent; each case sends its own sendmydata and so
        // chooses when it comes relative to the record.
        vs.make();
        return vs.peer->connectAndJoin() &&
               vs.pump(world.get(), [&] { return vs.peer->inRoom() && vs.count("sendmydata") == 1; });
    }
    bool lobbyShown() const { return world->isShown(menu->m_multiPop); }

    // Finds the popup among the menu's upper layers by its node name; null when none is open. The
    // pointer is borrowed and may be stale once the popup has been closed.
    PopLayer* popup(const char* name) const {
        for (const _LayerData* d : menu->m_upperLayers)
            if (auto* pop = dynamic_cast<PopLayer*>(d->layer); pop && pop->getName() == name) return pop;
        return nullptr;
    }
    std::string popText(const char* name) const {
        PopLayer* pop = popup(name);
        return pop ? testkit::World::labelText(pop->getMessageLabel()) : std::string("<none>");
    }
    // Stored texts use "|" for a line break, so the expected text needs the same replacement as
    // the label before the two can be compared.
    std::string keyText(const char* key) const {
        std::string t = manager->getstringDataStr(key);
        tnutils::ReplaceString(t, "|", "\n");
        return t;
    }
    std::string oppName() const { return testkit::World::labelText(menu->m_oppNameLabel); }
    // The event name must match in full, but the part may stand anywhere in the second argument
    // and its case counts: "ai" does not match "AI". Calls with fewer than two arguments or with
    // arguments of another type are passed over.
    bool analyticsWith(const std::string& event, const std::string& part) const {
        for (const javabridge::CallRecord& c : javabridge::JavaSide::instance().callsTo("sendAnalytics")) {
            if (c.args.size() < 2) continue;
            auto* e = std::get_if<std::optional<std::string>>(&c.args[0]);
            auto* p = std::get_if<std::optional<std::string>>(&c.args[1]);
            if (e && p && e->value_or("") == event && p->value_or("").find(part) != std::string::npos) return true;
        }
        return false;
    }

    // An inner message of the opponent, as the transport queues it.
    static void fromOpponent(const Json::Value& inner) {
        versustest::VersusPeer::deliver("onmessage", versustest::styled(inner));
    }
    static int transportState() { return PhotonManager::getInstance()->getState(); }

    versustest::VersusPeer vs;
};

TEST_F(LobbyTest, AloneInARoomThePlayerMeetsANamedComputerOpponentAfterFifteenSeconds) {
    ASSERT_TRUE(openLobby());
    EXPECT_TRUE(lobbyShown());
    EXPECT_TRUE(world->isShown(menu->m_searchMarkA));
    EXPECT_EQ(testkit::World::labelText(menu->m_myNameLabel), manager->getstringDataStr("playerme"));
    ASSERT_TRUE(vs.until(world.get(), [&] { return menu->m_bMatchConnected; }));
    EXPECT_TRUE(world->isShown(menu->m_multiCancelBtn));
    // The fallback may have been armed some frames before this is read, as the connection was only
    // noticed by polling. The first check at 13.5 s therefore keeps a wide margin below 15.
    const double inRoom = world->simTime();
    world->advance(13.5f);
    EXPECT_FALSE(PlayScene_mh::m_bMultiAiPlayer);
    EXPECT_TRUE(world->isShown(menu->m_searchMarkA));

    // The step is worked out from the start time, not written as a fixed 1.7 s, so rounding of the
    // earlier advance to whole frames does not add up.
    world->advance(static_cast<float>(inRoom + 15.2 - world->simTime()));
    ASSERT_TRUE(PlayScene_mh::m_bMultiAiPlayer);
    // The list is the test's own copy: a name added to the game has to be added here as well, or
    // the check can fail whenever that name comes up.
    static const std::set<std::string> names = {
        "Sophia", "Aiden", "Emma", "Olivia", "Liam", "Ava", "Lucas", "Mia", "Noah", "Zoe", "Mason", "Lily",
        "Ethan", "Emily", "Caden", "Chloe", "Logan", "Avery", "Jack", "Layla", "Luke", "Harper", "James", "Ella",
        "Jayce", "Amelia", "Caleb", "Riley", "Aria", "Carter", "Hailey", "Ryan", "Hannah", "Oliver", "Evelyn",
        "Daniel", "Adalyn", "Henry", "Ellie", "Owen", "Nora", "Dylan", "Grace", "Isaac", "Anna", "Wyatt", "Sarah",
        "Andrew", "Leah", "Josha", "Kylie", "Eli", "Mila", "Claire", "David", "Samuel", "Evan", "Gavin"};
    EXPECT_EQ(names.count(manager->m_oppInfo->m_name), 1u) << manager->m_oppInfo->m_name;
    const std::string country = manager->m_oppInfo->m_country;
    EXPECT_TRUE(country == "us" || country == "au" || country == "ca" || country == "gb") << country;
    EXPECT_EQ(oppName(), manager->m_oppInfo->m_name);
    // The flag's file name comes from the country code, for example "gb" gives "country/gb.webp".
    EXPECT_EQ(testkit::World::frameName(menu->m_oppLobbyFlag), "country/" + country + ".webp");
    EXPECT_FALSE(world->isShown(menu->m_searchMarkA));
    const int state = PhotonManager::getInstance()->getState();
    // The room is not needed against the computer, so the device leaves it. Leaving takes its own
    // time on the transport, and how far it has got by this frame is not fixed; each of the three
    // states is right.
    EXPECT_TRUE(state == PhotonManager::STATE_LEAVING || state == PhotonManager::STATE_FINISHED ||
                state == PhotonManager::STATE_IDLE)
        << state;

    // 1.5 s later the game against the computer starts, this device making the board.
    ASSERT_TRUE(world->stepUntil([&] { return world->runningLayer<PlayScene_mh>() != nullptr; }, 5.f));
    PlayScene_mh* play = world->runningLayer<PlayScene_mh>();
    EXPECT_EQ(PlayScene_mh::m_gamemode, 1);
    EXPECT_TRUE(*manager->m_bHost);
    EXPECT_TRUE(analyticsWith("MultiplayEnter", "ai"));
    EXPECT_TRUE(analyticsWith("select_content", "multi_stage_AI"));
    // The states are ordered, and the board may already have gone past kReady by the time the
    // scene is seen, so the check is for at least that state.
    EXPECT_GE(play->m_solver->state, StageSolver_mh::kReady);
    EXPECT_TRUE(play->m_solver->aiActive);
}

TEST_F(LobbyTest, TwoPlayersExchangeTheirRecordsAndGoIntoOneVersusGame) {
    ASSERT_TRUE(openLobby());
    ASSERT_TRUE(peerJoined());
    // This device entered the room before the peer did, so its 15 s had started by now; waiting
    // until 16 s after this moment is certain to pass the point where the computer opponent would
    // have come.
    const double paired = world->simTime();
    Json::Value intro = msg("sendmydata");
    // The two names differ on purpose: the lobby label is expected to show "name", not "realname".
    intro["realname"] = "Peer";
    intro["name"] = "opponent";
    intro["parid"] = "fedcba9876543210";
    vs.say(intro);
    ASSERT_TRUE(vs.until(world.get(), [&] { return vs.count("sendsavedata") >= 1; }));
    // The first record sent carries this device's protocol version, 1, and the win count of 0 set
    // by the fixture.
    EXPECT_EQ(vs.sent("sendsavedata")[0]["ver"].asInt(), 1);
    EXPECT_EQ(vs.sent("sendsavedata")[0]["win"].asInt(), 0);
    EXPECT_EQ(oppName(), "opponent");
    EXPECT_FALSE(world->isShown(menu->m_searchMarkA));
    // Resent every 0.5 s until acknowledged; the fallback was cancelled.
    ASSERT_TRUE(vs.until(world.get(), [&] { return vs.count("sendsavedata") >= 3; }));
    // Without the cancelled fallback the computer opponent would have taken over by now, although
    // a person is in the room.
    world->advance(static_cast<float>(paired + 16 - world->simTime()));
    EXPECT_FALSE(PlayScene_mh::m_bMultiAiPlayer);

    Json::Value data = msg("sendsavedata");
    data["win"] = 5;
    data["lose"] = 1;
    data["ver"] = 1;
    // Sent in capitals to show that the flag lookup lowers the code: "KR" must load
    // "country/kr.webp".
    data["country"] = "KR";
    vs.say(data);
    ASSERT_TRUE(vs.until(world.get(), [&] { return vs.count("sendsavedata_a") >= 1; }));
    EXPECT_EQ(manager->m_oppInfo->m_win, 5);
    EXPECT_EQ(manager->m_oppInfo->m_lose, 1);
    EXPECT_TRUE(*manager->m_bHost);  // the opponent has more wins
    EXPECT_FALSE(touchOn());
    EXPECT_EQ(testkit::World::frameName(menu->m_oppLobbyFlag), "country/kr.webp");
    EXPECT_EQ(world->runningLayer<MenuScene>(), menu);  // waits for its own record's acknowledgement

    // The start needs both halves: the opponent's record, which is in, and the acknowledgement of
    // this device's own, which comes only now.
    vs.say(msg("sendsavedata_a"));
    ASSERT_TRUE(vs.until(world.get(), [&] { return menu->m_bMultiStarting; }));
    // Records already on their way must arrive before the count is taken, or they would look like
    // new resends. The second that follows covers two resend intervals and still ends before the
    // 1.5 s start, so the menu is there throughout.
    vs.settle();
    const int resent = vs.count("sendsavedata");
    world->advance(1.f);
    vs.settle();
    EXPECT_EQ(vs.count("sendsavedata"), resent);  // the resend stopped

    ASSERT_TRUE(world->stepUntil([&] { return world->runningLayer<PlayScene_mh>() != nullptr; }, 5.f));
    PlayScene_mh* play = world->runningLayer<PlayScene_mh>();
    EXPECT_EQ(PlayScene_mh::m_gamemode, 1);
    EXPECT_FALSE(PlayScene_mh::m_bMultiAiPlayer);
    EXPECT_TRUE(analyticsWith("MultiplayEnter", "p2p"));
    // The suffix tells the two kinds of game apart: a game against a person reports
    // "multi_stage_1", one against the computer "multi_stage_AI".
    EXPECT_TRUE(analyticsWith("select_content", "multi_stage_1"));
    // In the game, this board maker offers the map and the opponent's answer starts play.
    ASSERT_TRUE(vs.until(world.get(), [&] { return vs.count("mg_int") >= 1; }));
    Json::Value answer = msg("mg_int_a");
    // The answer gives back the map exactly as it was offered; play then begins with the
    // opponent's count still at the full number of tiles.
    answer["map1"] = vs.sent("mg_int")[0]["map1"];
    vs.say(answer);
    ASSERT_TRUE(vs.until(world.get(), [&] { return play->m_solver->state == StageSolver_mh::kPlay; }));
    EXPECT_EQ(play->m_solver->oppRemaining, play->m_solver->multiTileTotal);
}

TEST_F(LobbyTest, ARecordBeforeTheIntroductionIsKeptAndTheStartWaitsForTheAcknowledgement) {
    ASSERT_TRUE(openLobby());
    ASSERT_TRUE(peerJoined());
    Json::Value data = msg("sendsavedata");
    data["win"] = 0;
    data["lose"] = 3;  // equal wins, more losses: this device is not the board maker
    data["ver"] = 1;
    // The country comes from the other device and ends up in a file name. A value that is no known
    // code must give the "none" flag and must not become part of the path.
    data["country"] = "../../x";
    vs.say(data);
    // The record is acknowledged although no introduction has come yet, while this device's own
    // record goes out only after the introduction.
    ASSERT_TRUE(vs.pump(world.get(), [&] { return vs.count("sendsavedata_a") >= 1; }));
    Json::Value intro = msg("sendmydata");
    intro["name"] = "late";
    vs.say(intro);
    ASSERT_TRUE(vs.pump(world.get(), [&] { return vs.count("sendsavedata") >= 1; }));
    EXPECT_EQ(oppName(), "late");
    EXPECT_FALSE(*manager->m_bHost);
    EXPECT_EQ(testkit::World::frameName(menu->m_oppLobbyFlag), "country/none.webp");
    // Three seconds are twice the start delay, so a start that did not wait for sendsavedata_a
    // would show by now; they are also too short for the computer opponent to matter.
    world->advance(3.f);
    EXPECT_FALSE(menu->m_bMultiStarting);
    EXPECT_EQ(world->runningLayer<MenuScene>(), menu);
}

TEST_F(LobbyTest, ANewerProtocolLeavesTheMatchWithItsPopupAndAnOlderOneIsIgnored) {
    ASSERT_TRUE(openLobby());
    ASSERT_TRUE(peerJoined());
    // The older record is sent first and with 9 wins. Once the popup for the newer one is up, the
    // older one has been handled as well, and a stored 9 would show in the opponent's data.
    Json::Value old = msg("sendsavedata");
    old["ver"] = 0;
    old["win"] = 9;
    vs.say(old);
    Json::Value newer = msg("sendsavedata");
    newer["ver"] = 2;
    vs.say(newer);
    ASSERT_TRUE(vs.pump(world.get(), [&] { return popup("protocolVersionPop") != nullptr; }));
    EXPECT_EQ(popText("protocolVersionPop"), keyText("gameprotocolversionerror"));
    EXPECT_EQ(manager->m_oppInfo->m_win, 0);  // the older record stored nothing
    // The version popup has to be closed here, or the later check that no upper layer is open
    // would find this one and say nothing about a second popup.
    popup("protocolVersionPop")->OnClick_Hide_End();
    // The left connection's end report closes nothing: the player closes the lobby with cancel.
    ASSERT_TRUE(vs.wait([&] { return PhotonManager::getInstance()->getState() == PhotonManager::STATE_FINISHED; }));
    // The transport has finished, but the menu learns of it only in a later frame; this second
    // gives a wrong popup the time to appear.
    world->advance(1.f);
    EXPECT_TRUE(touchOn());
    EXPECT_TRUE(lobbyShown());
    EXPECT_TRUE(menu->m_upperLayers.empty());
    const int state = PhotonManager::getInstance()->getState();
    EXPECT_TRUE(state == PhotonManager::STATE_LEAVING || state == PhotonManager::STATE_FINISHED ||
                state == PhotonManager::STATE_IDLE)
        << state;
}

TEST_F(LobbyTest, TheRecordIsResentEveryHalfSecondAndTheGameStartsOneAndAHalfSecondsAfterTheExchange) {
    ASSERT_TRUE(openLobby());
    ASSERT_TRUE(peerJoined());
    vs.say(msg("sendmydata"));
    // The scheduled resend timer marks the very frame in which the introduction was handled, which
    // is a more exact zero for the times below than a message seen on the other side.
    ASSERT_TRUE(
        vs.pump(world.get(), [&] { return menu->isScheduled(ENGINE_TIMER(MenuScene::checkinitGameAckMessage)); }));
    const double paired = world->simTime();  // the frame that took the introduction
    // (time after the introduction, records sent by then): at once, then every 0.5 s
    const struct {
        double t;
        int records;
    } resends[] = {{0.0, 1}, {0.45, 1}, {0.55, 2}, {0.95, 2}, {1.05, 3}, {1.45, 3}, {1.55, 4}};
    // The times lie 0.05 s on either side of each half second: at 0.95 s two records have gone
    // out, at 1.05 s three.
    for (const auto& row : resends) {
        world->advance(static_cast<float>(paired + row.t - world->simTime()));
        // The result is ignored on purpose: the wait only gives the expected records time to
        // arrive, and the settling after it lets a surplus one show. The exact count is then
        // checked below.
        vs.wait([&] { return vs.count("sendsavedata") >= row.records; });
        vs.settle(0.15);
        EXPECT_EQ(vs.count("sendsavedata"), row.records) << row.t;
    }

    // Here the acknowledgement comes before the record, the reverse of the full exchange above, so
    // the start must work whichever half is the last.
    vs.say(msg("sendsavedata_a"));
    Json::Value data = msg("sendsavedata");
    data["ver"] = 1;
    vs.say(data);
    ASSERT_TRUE(vs.pump(world.get(), [&] { return menu->m_bMultiStarting; }));
    const double exchanged = world->simTime();
    // (time after the exchange, the game against the person started)
    const struct {
        double t;
        bool started;
    } starts[] = {{1.0, false}, {1.45, false}, {1.55, true}};
    // The two middle rows bracket the 1.5 s delay at 1.45 and 1.55. The analytics event and the
    // game mode have to change together, at the start itself and not at the exchange.
    for (const auto& row : starts) {
        world->advance(static_cast<float>(exchanged + row.t - world->simTime()));
        EXPECT_EQ(analyticsWith("MultiplayEnter", "p2p"), row.started) << row.t;
        EXPECT_EQ(PlayScene_mh::m_gamemode, row.started ? 1 : 0) << row.t;
    }
}

TEST_F(LobbyTest, AfterTheVersionPopupNoGameStartsAndTheLobbyStaysOpenUntilCancel) {
    ASSERT_TRUE(openLobby());
    // No peer is needed: the three messages are queued before the next frame, so the
    // acknowledgement is waiting right behind the record that brings up the popup.
    Json::Value newer = msg("sendsavedata");
    newer["ver"] = 2;
    fromOpponent(msg("sendmydata"));
    fromOpponent(newer);
    fromOpponent(msg("sendsavedata_a"));  // every device acknowledges a record it got
    // Longer than the 1.5 s start delay, so a start wrongly set off by the acknowledgement would
    // have replaced the menu by now.
    world->advance(2.f);
    EXPECT_NE(popup("protocolVersionPop"), nullptr);
    EXPECT_EQ(world->runningLayer<MenuScene>(), menu);
    EXPECT_EQ(world->runningLayer<PlayScene_mh>(), nullptr);
    EXPECT_TRUE(lobbyShown());
    EXPECT_FALSE(menu->m_bMultiStarting);
    // A pending start is ruled out as well as one that has happened, since a timer left behind
    // could still fire later.
    EXPECT_FALSE(menu->isScheduled(ENGINE_TIMER(MenuScene::goMultiGame)));
    EXPECT_EQ(PlayScene_mh::m_gamemode, 0);
}

TEST_F(LobbyTest, ANumericNameOrCountryOfTheOpponentKeepsItsTextForm) {
    ASSERT_TRUE(buildMenu());
    ASSERT_TRUE(world->tapNode(menu->m_multiBtn));
    world->step(2);
    Json::Value intro = msg("sendmydata");
    // A JSON number where text is expected must be turned into "42" and must neither throw nor
    // leave the name empty.
    intro["name"] = 42;
    fromOpponent(intro);
    world->advance(0.1f);
    EXPECT_EQ(manager->m_oppInfo->m_name, "42");
    EXPECT_EQ(oppName(), "42");
    Json::Value data = msg("sendsavedata");
    data["ver"] = 1;
    data["country"] = 7;
    fromOpponent(data);
    world->advance(0.1f);
    EXPECT_EQ(manager->m_oppInfo->m_country, "7");
}

TEST_F(LobbyTest, ShowingTheLobbyContainerChangesNothingOfTheLobby) {
    ASSERT_TRUE(buildMenu());
    manager->m_oppInfo->m_name = "Kept";
    manager->m_oppInfo->m_country = "kr";
    // All four values are set to something a fresh search would clear, so any reset hidden in
    // showing the container would be seen.
    menu->m_bMatchConnected = menu->m_bOppDataReceived = true;
    // Index 2 is the lobby's container; calling showPop directly shows it without the versus
    // button and the search that the button starts.
    menu->showPop(2);
    EXPECT_TRUE(world->isShown(menu->m_popBack));
    EXPECT_TRUE(lobbyShown());
    EXPECT_TRUE(menu->m_bMultiPopBuilt);
    EXPECT_EQ(manager->m_oppInfo->m_name, "Kept");
    EXPECT_EQ(manager->m_oppInfo->m_country, "kr");
    EXPECT_TRUE(menu->m_bMatchConnected);
    EXPECT_TRUE(menu->m_bOppDataReceived);
}

TEST_F(LobbyTest, ReopenedAtOnceAfterCancelTheLobbyIgnoresTheOldConnectionAndSearchesOnceItEnded) {
    ASSERT_TRUE(openLobby());
    ASSERT_TRUE(vs.until(world.get(), [&] { return menu->m_bMatchConnected; }));
    // Touches are off during that wait, so the cancel button could not be tapped any earlier.
    ASSERT_TRUE(world->stepUntil([&] { return touchOn(); }, 4.f));  // the search's 3 s wait
    ASSERT_TRUE(world->tapNode(menu->m_multiCancelBtn));
    ASSERT_TRUE(world->tapNode(menu->m_multiBtn));  // the same frame: the old leave still runs
    EXPECT_EQ(transportState(), PhotonManager::STATE_LEAVING);
    EXPECT_TRUE(lobbyShown());
    // The old connection ends with its end report; then the new search connects.
    ASSERT_TRUE(vs.until(world.get(),
                         [&] { return popup("lobbyDisconnectedPop") != nullptr || menu->m_bMatchConnected; }));
    // The wait above ends on either outcome, so a popup caused by the old connection is reported
    // here at once instead of as a timeout.
    EXPECT_EQ(popup("lobbyDisconnectedPop"), nullptr);
    // The armed fallback shows that the new search has reached a room and is waiting there alone,
    // which the connected flag by itself does not say.
    ASSERT_TRUE(vs.pump(world.get(), [&] { return menu->isScheduled(ENGINE_TIMER(MenuScene::doMultiAi)); }));
    EXPECT_TRUE(lobbyShown());
    EXPECT_TRUE(world->isShown(menu->m_multiCancelBtn));
    EXPECT_EQ(transportState(), PhotonManager::STATE_MATCHMAKING);
    EXPECT_GT(PhotonManager::getInstance()->getLocalPlayerNr(), 0);
    EXPECT_TRUE(menu->m_upperLayers.empty());
}

TEST_F(LobbyTest, RoomEventsAndErrorsCloseTheLobbyWithTheirPopups) {
    // (what happens, the popup, its text)
    const struct {
        const char* event;  // a room event, or null for an error
        const char* popup;
        // The error row uses "%n%s" as its message, which must reach the label unchanged: if it
        // were taken as a format string, it would read arguments that do not exist.
        std::string text;
    } rows[] = {{"oppout", "lobbyOppOutPop", keyText("oppout")},
                {"disconroom", "lobbyDisconnectedPop", keyText("roomdisconnected")},
                {"myoutend", nullptr, ""},
                {nullptr, "lobbyErrorPop", "\n[%n%s]"}};
    ASSERT_TRUE(openLobby());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.event ? row.event : "error");
        // Each row closes the lobby, so every row after the first opens it again with the versus
        // button; the first one uses the lobby from openLobby.
        if (!lobbyShown()) {
            ASSERT_TRUE(world->tapNode(menu->m_multiBtn));
            world->step(2);
        }
        ASSERT_TRUE(lobbyShown());
        if (row.event)
            versustest::VersusPeer::roomEvent(row.event);
        else
            versustest::VersusPeer::deliver("onerror", "%n%s");
        // The wait is for the backdrop to go and not for a popup, because "myoutend" closes the
        // lobby without one.
        ASSERT_TRUE(vs.pump(world.get(), [&] { return !world->isShown(menu->m_popBack); }));
        world->step(2);
        if (row.popup) {
            ASSERT_NE(popup(row.popup), nullptr);
            EXPECT_EQ(popText(row.popup), row.text);
            // The popup is closed and given time to go, so that the next row can tap the versus
            // button and finds only its own popup.
            popup(row.popup)->OnClick_Hide_End();
            world->advance(0.2f);
        }
        EXPECT_TRUE(touchOn());
        // A fallback left running would start a game against the computer after the lobby had
        // closed.
        EXPECT_FALSE(menu->isScheduled(ENGINE_TIMER(MenuScene::doMultiAi)));
    }
}

TEST_F(LobbyTest, TheOpponentLeavingShowsOnePopupAndTheConnectionsEndNoSecond) {
    ASSERT_TRUE(openLobby());
    ASSERT_TRUE(peerJoined());
    vs.say(msg("sendmydata"));
    ASSERT_TRUE(vs.pump(world.get(), [&] { return vs.count("sendsavedata") >= 1; }));
    ASSERT_TRUE(vs.peer->leave());
    ASSERT_TRUE(vs.pump(world.get(), [&] { return popup("lobbyOppOutPop") != nullptr; }));
    EXPECT_FALSE(world->isShown(menu->m_popBack));
    // The opponent's leaving also ends this device's connection, and that end has its own report.
    // The case waits for it on the transport and then lets the menu run for a second to take it.
    ASSERT_TRUE(vs.wait([&] { return PhotonManager::getInstance()->getState() == PhotonManager::STATE_FINISHED; }));
    world->advance(1.f);
    EXPECT_EQ(popup("lobbyDisconnectedPop"), nullptr);
    // The popup about the opponent is deliberately left open, so the count must be exactly one: a
    // second popup of any name would raise it.
    EXPECT_EQ(menu->m_upperLayers.size(), 1u);
    // The resend of this player's record stopped with the lobby.
    EXPECT_FALSE(menu->isScheduled(ENGINE_TIMER(MenuScene::checkinitGameAckMessage)));
}

TEST_F(LobbyTest, AnErrorAfterTheExchangeCancelsTheStart) {
    ASSERT_TRUE(openLobby());
    ASSERT_TRUE(peerJoined());
    vs.say(msg("sendmydata"));
    Json::Value data = msg("sendsavedata");
    data["ver"] = 1;
    vs.say(data);
    vs.say(msg("sendsavedata_a"));
    ASSERT_TRUE(vs.pump(world.get(), [&] { return menu->m_bMultiStarting; }));
    // The error arrives inside the 1.5 s between the exchange and the game, when the start is
    // already scheduled.
    versustest::VersusPeer::deliver("onerror", "lost");
    ASSERT_TRUE(vs.pump(world.get(), [&] { return popup("lobbyErrorPop") != nullptr; }));
    // Twice the start delay: the menu still running afterwards shows that the scheduled start was
    // really taken back and not just late.
    world->advance(3.f);
    EXPECT_EQ(world->runningLayer<MenuScene>(), menu);
    EXPECT_FALSE(world->isShown(menu->m_popBack));
    EXPECT_EQ(popText("lobbyErrorPop"), "\n[lost]");
}

TEST_F(LobbyTest, AnInvitationIsAcknowledgedOnceTheSignInOneFirst) {
    ASSERT_TRUE(buildMenu());
    // Both flags are set at once to show the order. Each call uses up one invitation and returns
    // true: the first clears the sign-in flag only, the second the other, and the third finds
    // nothing.
    manager->m_bLoginInvited = manager->m_bInvited = true;
    EXPECT_TRUE(menu->checkGoogleInvite());
    EXPECT_FALSE(manager->m_bLoginInvited);
    EXPECT_TRUE(manager->m_bInvited);
    EXPECT_TRUE(menu->checkGoogleInvite());
    EXPECT_FALSE(manager->m_bInvited);
    EXPECT_FALSE(menu->checkGoogleInvite());
}

TEST_F(LobbyTest, CancelAppearsOnceConnectedAndLeavesTheMatch) {
    ASSERT_TRUE(buildMenu());
    ASSERT_TRUE(world->tapNode(menu->m_multiBtn));
    // A single frame is enough to show the lobby but comes before the connection, so cancel must
    // still be hidden.
    world->step(1);
    EXPECT_TRUE(lobbyShown());
    EXPECT_FALSE(world->isShown(menu->m_multiCancelBtn));
    ASSERT_TRUE(vs.until(world.get(), [&] { return menu->m_bMatchConnected; }));
    ASSERT_TRUE(world->isShown(menu->m_multiCancelBtn));
    ASSERT_TRUE(world->stepUntil([&] { return touchOn(); }, 4.f));  // the search's 3 s wait
    ASSERT_TRUE(world->tapNode(menu->m_multiCancelBtn));
    world->step(2);
    EXPECT_FALSE(world->isShown(menu->m_popBack));
    // Cancel has to take the fallback with it, or the player would be put into a game 15 s after
    // leaving the lobby.
    EXPECT_FALSE(menu->isScheduled(ENGINE_TIMER(MenuScene::doMultiAi)));
    // The transport's report of the connection's end is no news after cancel.
    ASSERT_TRUE(vs.wait([&] { return PhotonManager::getInstance()->getState() == PhotonManager::STATE_FINISHED; }));
    // The end report needs some frames to reach the menu; checking at once would pass before a
    // wrong popup had its chance.
    world->advance(1.f);
    EXPECT_EQ(popup("lobbyDisconnectedPop"), nullptr);
    EXPECT_TRUE(menu->m_upperLayers.empty());
    const int state = PhotonManager::getInstance()->getState();
    EXPECT_TRUE(state == PhotonManager::STATE_LEAVING || state == PhotonManager::STATE_FINISHED ||
                state == PhotonManager::STATE_IDLE)
        << state;
}

}  // namespace
