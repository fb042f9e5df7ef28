// The client driven exactly as the game's transport drives it: the same constructions,
// options and calls, a listener overriding the same callbacks, one pass every few
// milliseconds, against a scripted opponent.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "realtime/LoadBalancing.h"
#include "realtime/Standin.h"

namespace {

using namespace ExitGames::Common;
using namespace ExitGames::LoadBalancing;

// Plays one full match and one failed region lookup through a real client, with a scripted peer as
// the opponent. GameListener writes the callbacks that matter into `seen` in order of arrival, and
// payload texts into `texts`. It also steers the client from inside those callbacks: it picks a
// region, greets the opponent, leaves when the opponent goes and disconnects once the leave is
// answered. GameTransport owns both the listener and the client. The tests call service repeatedly
// and wait for the recorded state to change.
struct GameListener : Listener {
    Client* client = nullptr;
    // Stays 0 until a room is entered successfully, so a wait for 1 covers both the success and
    // the player number.
    int localNr = 0;
    std::vector<std::string> seen;
    std::vector<std::string> texts;

    ~GameListener() override {}
    void debugReturn(int, const JString&) override {}
    void connectionErrorReturn(int) override { seen.push_back("connectionError"); }
    void clientErrorReturn(int) override { seen.push_back("clientError"); }
    void warningReturn(int) override {}
    void serverErrorReturn(int) override { seen.push_back("serverError"); }
    // With localNr 1, the own join (1) sends nothing and the join of player 2 sends "sendmydata
    // from 1". A client that is itself player 2 sends on its own join. localNr must already be set
    // by the room return; if it were still 0, the own join would count as someone else's and send
    // a greeting.
    void joinRoomEventAction(int playerNr, const JVector<int>&, const Player& player) override {
        seen.push_back("join " + std::to_string(playerNr) + " " + player.getName().toUTF8());
        // The second player introduces itself at once, the first when the second arrives.
        if (playerNr != localNr || playerNr == 2) send("sendmydata from " + std::to_string(localNr));
    }
    void leaveRoomEventAction(int, bool) override {
        seen.push_back("oppout");
        leave();
    }
    // Accepts only code 0, the code send() raises, and only byte arrays. The bytes are copied by
    // pointer and count, so the payload needs no terminator.
    void customEventAction(int, nByte eventCode, const Object& content) override {
        const nByte* data = nullptr;
        int count = 0;
        if (eventCode == 0 && content.isByteArray() && content.getByteArray(data, count))
            texts.push_back(std::string(reinterpret_cast<const char*>(data), count));
    }
    void connectReturn(int errorCode, const JString&, const JString&, const JString&) override {
        seen.push_back("conserver " + std::to_string(errorCode));
    }
    void disconnectReturn() override { seen.push_back("disconroom"); }
    void createRoomReturn(int, const Hashtable&, const Hashtable&, int, const JString&) override {}
    void joinOrCreateRoomReturn(int, const Hashtable&, const Hashtable&, int, const JString&) override {}
    void joinRandomOrCreateRoomReturn(int localPlayerNr, const Hashtable&, const Hashtable&, int errorCode,
                                      const JString&) override {
        if (errorCode == 0) {
            localNr = localPlayerNr;
            seen.push_back("createroom " + std::to_string(localPlayerNr));
        }
    }
    void joinRoomReturn(int, const Hashtable&, const Hashtable&, int, const JString&) override {}
    void joinRandomRoomReturn(int, const Hashtable&, const Hashtable&, int, const JString&) override {}
    // Second half of the exit begun in leave(): the connection is closed only once the leave has
    // been answered, whatever its error code.
    void leaveRoomReturn(int, const JString&) override { client->disconnect(); }
    void joinLobbyReturn() override {}
    void leaveLobbyReturn() override {}
    void onFindFriendsResponse() override {}
    void onLobbyStatsResponse(const Hashtable&) override {}
    void webRpcReturn(int, const JString&, const JString&, int, const Hashtable&) override {}
    void onRoomListUpdate() override {}
    void onRoomPropertiesChange(const Hashtable&) override {}
    void onPlayerPropertiesChange(int, const Hashtable&) override {}
    void onAppStatsUpdate() override {}
    void onLobbyStatsUpdate(const Hashtable&) override {}
    void onCacheSliceChanged(int) override {}
    void onMasterClientChanged(int, int) override {}
    void onCustomAuthenticationIntermediateStep(const Hashtable&) override {}
    // Runs inside the connect sequence. Without a region there is nothing to select, so the client
    // disconnects and the attempt ends in disconnectReturn.
    void onAvailableRegions(const JVector<JString>& names, const JVector<JString>&) override {
        if (names.size() == 0) client->disconnect();
        else client->selectRegion(names[0]);
    }
    void onSecretReceival(const JString&) override {}
    void onDirectMessage(const Object&, int, bool) override {}
    void onCustomOperationResponse(const Hashtable&) override {}
    void onGetRoomListResponse(const JVector<JString>&, const JVector<JString>&) override {}

    void send(const std::string& text) {
        ByteArray payload(reinterpret_cast<const nByte*>(text.data()), static_cast<int>(text.size()));
        client->opRaiseEvent(true, payload, 0, RaiseEventOptions(0, 0, NULL, 0, 0, 0, WebFlags(0), 0));
    }
    // When the leave request is accepted, disconnecting is left to leaveRoomReturn. Outside a
    // room, or when the request is refused, no such answer can be counted on, so it disconnects at
    // once.
    void leave() {
        if (client->getIsInRoom() && client->opLeaveRoom(false, false)) return;
        client->disconnect();
    }
};

struct GameTransport {
    // Declared before the client so that it is destroyed after it: the client is given this object
    // by reference at construction and reports to it.
    GameListener listener;
    std::unique_ptr<Client> client;
    // Holds "user" plus a 32-bit decimal number: 4 + 10 digits + terminator = 15 bytes at most. It
    // is kept as a member because the test compares it with the name in the join event.
    char userName[16] = {0};

    GameTransport() {
        client.reset(new Client(listener, JString("00000000-1111-2222-3333-444444444444"), JString("1.0.1"),
                                ClientConstructOptions(0, false, 0, false, 1)
                                    .setAutoLobbyStats(true)
                                    .setRegionSelectionMode(2)));
        client->setDebugOutputLevel(2);
        client->getLogger().setListener(listener);
        client->getLogger().setDebugOutputLevel(2);
        // Must be set before connect(), since the callbacks use this pointer without a null check.
        listener.client = client.get();
    }

    bool connect() {
        // One reading serves both identities: 1700000000 gives the name "user1700000000" and the
        // user ID "1700000000".
        unsigned int now = getTimeUnix();
        std::snprintf(userName, sizeof userName, "user%u", now);
        ConnectOptions options(AuthenticationValues(), JString(""), ConnectOptions::M_NAMESERVER, 0, false);
        options.setAuthenticationValues(AuthenticationValues().setUserID(JString(std::to_string(now))))
            .setUsername(JString(userName))
            .setTryUseDatagramEncryption(true);
        return client->connect(options);
    }

    // The result comes through joinRandomOrCreateRoomReturn, not from this call. The limit of two
    // leaves space for exactly one opponent.
    void join() {
        RoomOptions room(true, true, 0, Hashtable(), JVector<JString>(), JString(), 0, 0, 0, false, NULL, false, 0);
        room.setMaxPlayers(2);
        client->opJoinRandomOrCreateRoom(JString(), room, Hashtable(), 0, 0, JString(), 0, JString(),
                                         JVector<JString>());
    }
};

class GameUse : public ::testing::Test {
protected:
    void SetUp() override {
        rtstandin::resetForTests();
        rtstandin::setNameServer("inproc://game-use");
    }
    void TearDown() override { rtstandin::resetForTests(); }
};

TEST_F(GameUse, ConnectMatchExchangeAndLeaveWithTheGamesOwnCalls) {
    GameTransport game;
    // Address, application ID and version repeat what the fixture and GameTransport use; they have
    // to be changed together.
    rtstandin::ScriptedPeer peer("inproc://game-use", "00000000-1111-2222-3333-444444444444", "1.0.1", "peer");
    ASSERT_TRUE(game.connect());
    bool joinAsked = false;
    // One turn for both sides. "conserver 0" stays the last entry until the next callback is
    // recorded, so without joinAsked several passes in a row could each request a room.
    auto pass = [&] {
        game.client->service(true);
        peer.service();
        if (!joinAsked && !game.listener.seen.empty() && game.listener.seen.back() == "conserver 0") {
            joinAsked = true;
            game.join();
        }
    };
    // The peer connects only after this wait, which makes the game player 1 and the peer player 2.
    ASSERT_TRUE(peer.serviceUntil([&] {
        pass();
        return game.listener.localNr == 1;
    }));
    ASSERT_TRUE(peer.connectAndJoin());
    ASSERT_TRUE(peer.serviceUntil([&] {
        pass();
        return peer.received().size() == 1;
    }));
    EXPECT_EQ(peer.received()[0].text(), "sendmydata from 1");
    ASSERT_TRUE(peer.sendText(std::string(20, 'm')));
    ASSERT_TRUE(peer.serviceUntil([&] {
        pass();
        return game.listener.texts.size() == 1;
    }));
    EXPECT_EQ(game.listener.texts[0], std::string(20, 'm'));

    // Starts the whole exit chain: the leave event records "oppout" and calls leave(), its answer
    // disconnects, and disconnectReturn records "disconroom".
    ASSERT_TRUE(peer.leave());
    ASSERT_TRUE(peer.serviceUntil([&] {
        pass();
        return !game.listener.seen.empty() && game.listener.seen.back() == "disconroom";
    }));
    // The match is exact and error callbacks are recorded in the same list, so this also proves
    // that no error was reported along the way.
    EXPECT_THAT(game.listener.seen,
                ::testing::ElementsAre("conserver 0", "createroom 1", std::string("join 1 ") + game.userName,
                                       "join 2 peer", "oppout", "disconroom"));
    EXPECT_EQ(rtstandin::logOf(*game.client).front(), "call:connect inproc://game-use");
}

TEST_F(GameUse, AnEmptyRegionListEndsInTheDisconnectReport) {
    rtstandin::Faults f;
    f.noRegions = true;
    // The full name depends on the clock, but it begins with "user", the key used here.
    rtstandin::setFaults("user", f);
    GameTransport game;
    ASSERT_TRUE(game.connect());
    for (int i = 0; i < 3; ++i) game.client->service(true);
    // "conserver" is absent because the attempt ends before connectReturn is ever called.
    EXPECT_THAT(game.listener.seen, ::testing::ElementsAre("disconroom"));
}

}  // namespace
