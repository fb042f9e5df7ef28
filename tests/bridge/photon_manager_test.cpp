// The realtime transport against a scripted opponent over the in-process hub: connect and
// match from either side, the players' introductions, payload conversion both ways, leaving
// and the opponent leaving, and every error path back to a state that accepts a new match.
#include <atomic>
#include <thread>

#include "core/PlayerDataInfo.h"
#include "photon_fixture.h"
#include "tests/platform/engine/hostile_json.h"

namespace {

using namespace phototest;

std::vector<uint8_t> turnRecord(int cn, int cd, int sc, int l, int c, int r) {
    std::vector<uint8_t> b = {'k', 'w', 'p', 'z', 0, 0, 0x03, 0xEC};  // record id 1004
    b.push_back(uint8_t(cn >> 8));
    b.push_back(uint8_t(cn));
    b.push_back(uint8_t(cd));
    b.push_back(uint8_t(sc >> 8));
    b.push_back(uint8_t(sc));
    b.push_back(uint8_t(l));
    b.push_back(uint8_t(c));
    b.push_back(uint8_t(r));
    return b;
}

TEST_F(PhotonTest, FirstPlayerCreatesTheRoomAndIntroducesItselfWhenTheSecondArrives) {
    send("startmatch");
    EXPECT_EQ(pm()->getState(), PhotonManager::STATE_CONNECTING);
    ASSERT_TRUE(until([&] { return seen.has("setmy"); })) << testing::PrintToString(seen.records);
    EXPECT_EQ(seen.records, (std::vector<std::string>{"conserver", "createroom", "setmy"}));
    EXPECT_EQ(pm()->getLocalPlayerNr(), 1);

    const std::string user = pm()->getUserName();
    EXPECT_EQ(user.compare(0, 4, "user"), 0);
    const Json::Value& setmy = seen.roomData.back();
    EXPECT_EQ(setmy["realname"].asString(), user);
    EXPECT_EQ(setmy["name"].asString(), user);
    EXPECT_EQ(setmy["parid"].asString(), manager->getUUID());
    EXPECT_EQ(manager->m_myInfo->m_parId, manager->getUUID()) << "the manager took its own record";

    makePeer();
    ASSERT_TRUE(peer->connectAndJoin());
    ASSERT_TRUE(until([&] { return peer->received().size() == 1; }));
    EXPECT_EQ(peer->localNr(), 2);
    Json::Value intro = parsed(peer->received()[0].text());
    EXPECT_EQ(intro["cmd"].asString(), "sendmydata");
    EXPECT_EQ(intro["realname"].asString(), user);
    EXPECT_EQ(intro["name"].asString(), "opponent");
    EXPECT_EQ(intro["parid"].asString(), manager->getUUID());

    world->advance(0.5f);
    for (int i = 0; i < 20; ++i) peer->service();
    EXPECT_EQ(peer->received().size(), 1u) << "introduced exactly once";
}

TEST_F(PhotonTest, SecondPlayerIntroducesItselfRightAfterItsOwnArrival) {
    makePeer();
    ASSERT_TRUE(peer->connectAndJoin());
    ASSERT_TRUE(peer->serviceUntil([&] { return peer->inRoom(); }));
    send("startmatch");
    ASSERT_TRUE(until([&] { return seen.has("setmy") && peer->received().size() == 1; }));
    EXPECT_EQ(seen.records, (std::vector<std::string>{"conserver", "createroom", "setmy"}));
    EXPECT_EQ(pm()->getLocalPlayerNr(), 2);
    EXPECT_EQ(parsed(peer->received()[0].text())["cmd"].asString(), "sendmydata");
}

TEST_F(PhotonTest, OpponentPayloadsBecomeGameMessagesInArrivalOrder) {
    matched();
    const std::string twenty = "{\"cmd\":\"mg_pas\"}wxyz";  // 20 bytes, no terminating zero
    ASSERT_EQ(twenty.size(), 20u);
    peer->sendText(twenty);
    peer->sendBytes(turnRecord(0x12, 0, 0x04, 2, 5, 7));
    peer->sendBytes({'k', 'w', 'p', 'z', 0, 0, 3, 0xEC, 0, 1});  // a cut record
    peer->sendText("abc");
    peer->sendText(std::string(40000, 'x'));  // longer than any payload the game takes
    peer->sendText("{\"cmd\":\"other-code\"}", 1);
    peer->sendText(std::string("bin\0ary\xff", 8));
    peer->sendText("end");
    ASSERT_TRUE(until([&] { return !seen.messages.empty() && seen.messages.back() == "end"; }));

    ASSERT_EQ(seen.messages.size(), 5u);
    EXPECT_EQ(seen.messages[0], twenty);
    Json::Value turn = parsed(seen.messages[1]);
    EXPECT_EQ(turn["cmd"].asString(), "mg_trnd");
    EXPECT_EQ(turn["cn"].asInt(), 18);
    EXPECT_EQ(turn["cd"].asInt(), 0);
    EXPECT_EQ(turn["sc"].asInt(), 4);
    EXPECT_EQ(turn["l1"].asInt(), 2);
    EXPECT_EQ(turn["c1"].asInt(), 5);
    EXPECT_EQ(turn["r1"].asInt(), 7);
    EXPECT_EQ(turn["ki"].asInt(), 0);
    EXPECT_EQ(turn["ti"].asInt(), 0);
    EXPECT_TRUE(turn["cn"].isIntegral());
    EXPECT_EQ(seen.messages[2], "abc");
    // Bytes that are not UTF-8 cannot travel inside the JSON envelope as they are; the rest does.
    EXPECT_EQ(seen.messages[3].compare(0, 7, std::string("bin\0ary", 7)), 0);
    EXPECT_EQ(seen.messages[4], "end");
}

TEST_F(PhotonTest, GameTextsAndRecordsReachTheOpponent) {
    matched();
    sendText("hello");
    send("sndmsg");  // no "rmsg": an empty payload
    std::vector<uint8_t> record = turnRecord(40, 1, 2, 3, 4, 5);
    sendMultiByte(record.data(), static_cast<unsigned>(record.size()));
    std::vector<uint8_t> huge(40000, 'k');
    sendMultiByte(huge.data(), static_cast<unsigned>(huge.size()));
    sendText(std::string(40000, 'h'));
    manager->m_myInfo->m_win = 3;
    manager->m_myInfo->m_lose = 1;
    manager->sendMyWinLose();
    // The opponent's counts are acknowledged by the manager.
    peer->sendText("{\"cmd\":\"sendsavedata\",\"win\":1,\"lose\":2,\"ver\":1,\"country\":\"KR\"}");
    ASSERT_TRUE(until([&] { return peer->received().size() >= 6; }));
    world->advance(0.3f);
    for (int i = 0; i < 10; ++i) peer->service();

    const auto& got = peer->received();
    ASSERT_EQ(got.size(), 6u) << "the oversized payloads are not sent";
    EXPECT_EQ(got[1].text(), "hello");
    EXPECT_EQ(got[2].bytes.size(), 0u);
    EXPECT_EQ(got[3].bytes, record);
    Json::Value mine = parsed(got[4].text());
    EXPECT_EQ(mine["cmd"].asString(), "sendsavedata");
    EXPECT_TRUE(mine["win"].isInt());
    EXPECT_EQ(mine["win"].asInt(), 3);
    EXPECT_EQ(mine["lose"].asInt(), 1);
    EXPECT_EQ(mine["ver"].asInt(), 1);
    EXPECT_EQ(mine["country"].asString(), "US");
    EXPECT_EQ(parsed(got[5].text())["cmd"].asString(), "sendsavedata_a");
    for (const auto& r : got) EXPECT_EQ(r.code, 0);
}

// The largest payload is 32,767 bytes in both directions; one byte more is neither sent (as a
// text or as bytes) nor taken from the opponent.
TEST_F(PhotonTest, PayloadsUpTo32767BytesTravelBothWays) {
    matched();
    const std::string textAt(32767, 'a'), textOver(32768, 'b');
    std::vector<uint8_t> bytesAt(32767, 'c'), bytesOver(32768, 'd');
    sendText(textAt);
    sendText(textOver);
    sendMultiByte(bytesAt.data(), static_cast<unsigned>(bytesAt.size()));
    sendMultiByte(bytesOver.data(), static_cast<unsigned>(bytesOver.size()));
    sendText("end");
    ASSERT_TRUE(until([&] { return !peer->received().empty() && peer->received().back().text() == "end"; }));
    const auto& got = peer->received();
    ASSERT_EQ(got.size(), 4u);  // the introduction, then the two payloads at the limit and "end"
    EXPECT_EQ(got[1].text(), textAt);
    EXPECT_EQ(got[2].bytes, bytesAt);

    peer->sendText(textAt);
    peer->sendText(textOver);
    peer->sendText("end");
    ASSERT_TRUE(until([&] { return !seen.messages.empty() && seen.messages.back() == "end"; }));
    ASSERT_EQ(seen.messages.size(), 2u);
    EXPECT_EQ(seen.messages[0], textAt);
}

// An opponent's text built to break the JSON reader (comments hiding deep brackets, deep
// nesting) reaches the manager's handler as any message does and is refused there: the
// match goes on and a sound introduction afterwards still counts.
TEST_F(PhotonTest, HostileOpponentTextsAreRefusedAndTheMatchGoesOn) {
    matched();
    const std::string before = manager->m_oppInfo->m_name;
    const auto hostile = hostileJsonTexts("\"cmd\":\"sendmydata\",\"name\":\"Evil\"");
    for (const HostileJson& h : hostile) peer->sendText(h.text);
    // Shallow but commented: the peer's texts may hold no comment at all.
    peer->sendText("{\"cmd\":\"sendmydata\",\"name\":\"Evil\" /* x */}");
    peer->sendText("{\"cmd\":\"sendmydata\",\"name\":\"Fair\",\"id\":\"p2\"}");
    ASSERT_TRUE(until([&] { return manager->m_oppInfo->m_name == "Fair"; }));
    EXPECT_EQ(seen.messages.size(), hostile.size() + 2) << "every text was delivered and handled";
    EXPECT_NE(before, "Evil");
    EXPECT_EQ(manager->m_oppInfo->m_id, "p2");
    EXPECT_EQ(pm()->getState(), PhotonManager::STATE_MATCHMAKING) << "still in the room";
}

TEST_F(PhotonTest, LeavingEndsWithOneDisconroomAndANewMatchIsAccepted) {
    matched();
    send("leavematch");
    EXPECT_EQ(pm()->getState(), PhotonManager::STATE_LEAVING);
    ASSERT_TRUE(until([&] { return seen.has("disconroom"); }));
    ASSERT_TRUE(until([&] { return !pm()->hasClient(); }));
    EXPECT_EQ(pm()->getState(), PhotonManager::STATE_FINISHED);
    EXPECT_EQ(seen.count("disconroom"), 1);
    EXPECT_FALSE(seen.has("oppout"));
    EXPECT_TRUE(until([&] { return !peer->inRoom() || peer->callbacks().size() > 0; }));

    send("startmatch");
    EXPECT_EQ(pm()->getState(), PhotonManager::STATE_CONNECTING);
    ASSERT_TRUE(until([&] { return seen.count("conserver") == 2; }));
}

TEST_F(PhotonTest, OpponentLeavingGivesOppoutThenDisconroom) {
    matched();
    peer->leave();
    ASSERT_TRUE(until([&] { return seen.has("disconroom"); }));
    std::vector<std::string> tail(seen.records.end() - 2, seen.records.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"oppout", "disconroom"}));
}

TEST_F(PhotonTest, OpponentLinkLossIsADeparture) {
    matched();
    peer->drop();
    ASSERT_TRUE(until([&] { return seen.has("disconroom"); }));
    EXPECT_EQ(seen.count("oppout"), 1);
}

TEST_F(PhotonTest, RequestsOutsideTheirStateAreIgnored) {
    std::vector<uint8_t> bytes = {'h', 'i'};
    send("leavematch");  // idle
    sendMultiByte(bytes.data(), 2);
    EXPECT_EQ(pm()->getState(), PhotonManager::STATE_IDLE);
    send("startmatch");
    send("leavematch");  // still connecting: the connection goes on
    send("startmatch");  // a client exists
    EXPECT_EQ(pm()->getState(), PhotonManager::STATE_CONNECTING);
    sendMultiByte(bytes.data(), 2);
    ASSERT_TRUE(until([&] { return seen.has("setmy"); }));
    EXPECT_EQ(seen.count("conserver"), 1);
}

// Every failure ends in one "disconroom" and the finished state, from which a new match runs.
struct FailureCase {
    const char* label;
    rtstandin::Faults faults;
    bool noAddress;
    std::vector<std::string> records;
};

// The case's name, so the test list does not show the bytes (and pointers) of the parameter.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }

class PhotonFailure : public PhotonTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(PhotonFailure, EndsFinishedAndAcceptsANewMatch) {
    const FailureCase& c = GetParam();
    rtstandin::setFaults("user", c.faults);
    if (c.noAddress) rtstandin::setNameServer("");
    send("startmatch");
    ASSERT_TRUE(until([&] { return seen.has("disconroom"); }));
    ASSERT_TRUE(until([&] { return !pm()->hasClient(); }));
    EXPECT_EQ(seen.records, c.records);
    EXPECT_EQ(pm()->getState(), PhotonManager::STATE_FINISHED);

    rtstandin::clearFaults();
    rtstandin::setNameServer(kHub);
    send("startmatch");
    ASSERT_TRUE(until([&] { return seen.has("setmy"); }));
}

rtstandin::Faults faults(void (*set)(rtstandin::Faults&)) {
    rtstandin::Faults f;
    set(f);
    return f;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PhotonFailure,
    testing::Values(
        FailureCase{"NoAddress", faults([](rtstandin::Faults&) {}), true, {"disconroom"}},
        FailureCase{"HelloRefused", faults([](rtstandin::Faults& f) { f.refuseHello = true; }), false, {"disconroom"}},
        FailureCase{"NoRegionOffered", faults([](rtstandin::Faults& f) { f.noRegions = true; }), false,
                    {"disconroom"}},
        FailureCase{"JoinFails", faults([](rtstandin::Faults& f) { f.failJoin = true; }), false,
                    {"conserver", "disconroom"}}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.label); });

// Our own link breaks once the opponent's arrival has been delivered.
TEST_F(PhotonTest, OwnLinkLostInTheRoom) {
    rtstandin::Faults f;
    f.dropLinkAfterFrames = 3;  // welcome, joined, the opponent's arrival
    rtstandin::setFaults("user", f);
    send("startmatch");
    ASSERT_TRUE(until([&] { return seen.has("setmy"); }));
    makePeer();
    ASSERT_TRUE(peer->connectAndJoin());
    ASSERT_TRUE(until([&] { return seen.has("disconroom"); }));
    ASSERT_TRUE(until([&] { return !pm()->hasClient(); }));
    EXPECT_EQ(pm()->getState(), PhotonManager::STATE_FINISHED);
    EXPECT_EQ(seen.count("disconroom"), 1);
}

// The service never answers the leave: after the pass limit the loop gives up on its own.
TEST_F(PhotonTest, UnansweredLeaveGivesUpAfterThePassLimit) {
    rtstandin::Faults f;
    f.ignoreLeaveAndDisconnect = true;
    rtstandin::setFaults("user", f);
    matched();
    send("leavematch");
    ASSERT_TRUE(until([&] { return seen.has("disconroom"); }, 30.0));
    ASSERT_TRUE(until([&] { return !pm()->hasClient(); }));
    EXPECT_EQ(pm()->getState(), PhotonManager::STATE_FINISHED);
    EXPECT_EQ(seen.count("disconroom"), 1);

    rtstandin::clearFaults();
    peer.reset();
    send("startmatch");
    ASSERT_TRUE(until([&] { return seen.count("conserver") == 2; }));
}

TEST_F(PhotonTest, FailedThreadStartLeavesNothingBehind) {
    PhotonManager::setThreadStarterForTests([](pthread_t*, void* (*)(void*), void*) { return 11; });
    send("startmatch");
    EXPECT_EQ(pm()->getState(), PhotonManager::STATE_FINISHED);
    EXPECT_FALSE(pm()->hasClient());
    EXPECT_FALSE(PhotonManager::m_bThreadRunning);
    PhotonManager::setThreadStarterForTests(nullptr);
    send("startmatch");
    ASSERT_TRUE(until([&] { return seen.has("setmy"); }));
}

// The identity is read when the match starts: a join after the manager's end still carries it.
TEST_F(PhotonTest, IdentityIsTakenAtTheStartOfTheMatch) {
    const std::string uuid = manager->getUUID();
    ASSERT_FALSE(uuid.empty());
    makePeer();
    ASSERT_TRUE(peer->connectAndJoin());
    ASSERT_TRUE(peer->serviceUntil([&] { return peer->inRoom(); }));
    send("startmatch");
    manager->removeTnPlayGameListener(&seen);
    AppManager::purgeSharedAppManager();
    manager = nullptr;
    ASSERT_TRUE(peer->serviceUntil([&] { return peer->received().size() == 1; }, 10.0));
    EXPECT_EQ(parsed(peer->received()[0].text())["parid"].asString(), uuid);
}

// Closing waits for the service thread, wherever it is: in the room, leaving, or already in
// its clean-up after the disconnect.
TEST_F(PhotonTest, CloseWaitsForTheServiceThread) {
    matched();
    PhotonManager::closeInstance();
    EXPECT_EQ(PhotonManager::m_pInstance, nullptr);
    EXPECT_FALSE(PhotonManager::m_bThreadRunning);

    for (int delayMs : {0, 60, 120, 200}) {
        peer.reset();
        send("startmatch");
        ASSERT_TRUE(until([&] { return pm()->getState() == PhotonManager::STATE_MATCHMAKING; }));
        send("leavematch");
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        purgePhotonManager();
        EXPECT_EQ(PhotonManager::m_pInstance, nullptr);
    }
}

// The engine thread sends while the service thread delivers and converts.
TEST_F(PhotonTest, SendingWhileReceivingIsSerialised) {
    matched();
    std::atomic<bool> stop{false};
    std::thread opponent([&] {
        for (int i = 0; i < 40 && !stop; ++i) {
            peer->sendText("p" + std::to_string(i));
            peer->service();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    for (int i = 0; i < 40; ++i) {
        sendText("g" + std::to_string(i));
        world->step();
    }
    opponent.join();
    ASSERT_TRUE(until([&] { return seen.messages.size() == 40 && peer->received().size() == 41; }, 20.0));
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(seen.messages[i], "p" + std::to_string(i));
        EXPECT_EQ(peer->received()[i + 1].text(), "g" + std::to_string(i));
    }
}

}  // namespace
