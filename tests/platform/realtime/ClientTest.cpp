// The client contract over the in-process hub: connect and the region step, matchmaking,
// events, leaving, disconnects, error paths, re-entrant calls from callbacks, faults.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "Support.h"

using namespace rttest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Gives each test its own in-process hub and clean library state. Callbacks arrive only while a
// side is being serviced, so the tests advance the clients pass by pass and compare what was
// recorded after each step.
class HubTest : public ::testing::Test {
protected:
    void SetUp() override {
        rtstandin::resetForTests();
        // The client falls back to this variable when no name server is set, so a value from the
        // surrounding shell, or one left by a test that stopped early, would change the results.
        unsetenv("GAME_RT_ADDR");
        // The hub is named after the running test, so rooms and connections of one test cannot be
        // met by another.
        hubName = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        rtstandin::setNameServer("inproc://" + hubName);
    }
    void TearDown() override { rtstandin::resetForTests(); }

    // Connects and joins; the side is in its room afterwards.
    void enter(Side& s) {
        // A failed ASSERT returns from this helper only; the test that called it goes on.
        ASSERT_TRUE(s.connect());
        ASSERT_TRUE(serviceUntil({&s}, [&] { return s.client.getIsInRoom(); }));
    }
    // Connects, joins and discards the callbacks seen so far of the given sides.
    void enterAll(std::initializer_list<Side*> sides) {
        // Sides enter one after the other, in list order. With two sides in a fresh hub the first
        // becomes player 1 and the second player 2, and many tests rely on these numbers.
        for (Side* s : sides) enter(*s);
        // The later side's join still has to reach the earlier one. These passes deliver it, so
        // that it does not turn up in the middle of the test.
        for (Side* s : sides) s->service(2);
        for (Side* s : sides) s->rec.take();
    }

    std::string hubName;
};

TEST_F(HubTest, ConnectOffersTheRegionThenReportsTheConnectInALaterService) {
    Side a("alice");
    // With both automatic answers off, the recorder only notes callbacks and the test decides when
    // the region is chosen.
    a.rec.autoRegion = false;
    a.rec.autoJoin = false;
    ASSERT_TRUE(a.connect());
    EXPECT_FALSE(a.connect()) << "a second connect while connecting";
    EXPECT_THAT(a.rec.calls, IsEmpty()) << "nothing is delivered from inside connect()";

    a.service();
    EXPECT_THAT(a.rec.take(), ElementsAre("onAvailableRegions [local]"));
    ASSERT_EQ(a.rec.regionAddresses.size(), 1u);
    EXPECT_EQ(a.rec.regionAddresses[0].toUTF8(), "inproc://" + hubName);
    // Further passes must neither repeat the region list nor choose a region by themselves.
    a.service(3);
    EXPECT_THAT(a.rec.take(), IsEmpty()) << "waits for the region choice";

    // An unknown name is refused without using up the choice, since the right name is still
    // accepted on the next line.
    EXPECT_FALSE(a.client.selectRegion(JString("elsewhere")));
    EXPECT_TRUE(a.client.selectRegion(JString("local")));
    EXPECT_FALSE(a.client.selectRegion(JString("local"))) << "already answered";
    // selectRegion() only starts the step; its result waits for the next pass, as with connect().
    EXPECT_THAT(a.rec.calls, IsEmpty());
    a.service();
    EXPECT_THAT(a.rec.take(), ElementsAre("connectReturn 0 local default"));
    EXPECT_EQ(a.client.getState(), Client::STATE_CONNECTED);
    EXPECT_FALSE(a.connect()) << "already connected";
}

TEST_F(HubTest, WithoutTheRegionModeTheConnectIsReportedAtOnce) {
    Side a("alice", "app", "1.0", LoadBalancing::REGION_SELECT_DEFAULT);
    a.rec.autoJoin = false;
    ASSERT_TRUE(a.connect());
    // A single pass is enough here, and no region list comes before the result.
    a.service();
    EXPECT_THAT(a.rec.take(), ElementsAre("connectReturn 0 local default"));
}

TEST_F(HubTest, SelectingTheRegionFromInsideTheCallbackWorks) {
    Side a("alice");
    a.rec.autoJoin = false;  // autoRegion selects inside onAvailableRegions
    ASSERT_TRUE(a.connect());
    // Two passes have to cover both steps: the region list, answered within its callback, and the
    // connect result that follows from the answer.
    a.service(2);
    EXPECT_THAT(a.rec.take(), ElementsAre("onAvailableRegions [local]", "connectReturn 0 local default"));
}

// Every failure before the connect result: an error callback, then exactly one disconnect
// report, then silence; afterwards a new connect is accepted.
TEST_F(HubTest, ConnectFailuresAreAlwaysFollowedByOneDisconnectReport) {
    struct Case {
        const char* what;
        std::string nameServer;  // "" = none configured
        const char* env;         // GAME_RT_ADDR, or null
        bool refuse;
        const char* first;
    };
    const Case cases[] = {
        {"no address at all", "", nullptr, false, "connectionErrorReturn 1"},
        {"another host", "tcp://10.1.2.3:4000", nullptr, false, "connectionErrorReturn 1"},
        {"a host name", "tcp://localhost:4000", nullptr, false, "connectionErrorReturn 1"},
        {"an unknown scheme", "udp://127.0.0.1:4000", nullptr, false, "connectionErrorReturn 1"},
        {"a bad port", "tcp://127.0.0.1:99999", nullptr, false, "connectionErrorReturn 1"},
        {"an empty hub name", "inproc://", nullptr, false, "connectionErrorReturn 1"},
        {"a non-loopback host from the environment", "", "tcp://192.168.0.1:1", false, "connectionErrorReturn 1"},
        {"the hello refused", "inproc://refusing", nullptr, true, "connectReturn error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the name server and the faults of the previous row, so each row starts from
        // nothing.
        rtstandin::resetForTests();
        rtstandin::setNameServer(c.nameServer);
        if (c.env) setenv("GAME_RT_ADDR", c.env, 1);
        else unsetenv("GAME_RT_ADDR");
        if (c.refuse) {
            rtstandin::Faults f;
            // Makes the hub turn the client down after the link is up. That is why this row
            // expects a connect result with an error, where the rows with unusable addresses
            // expect a connection error.
            f.refuseHello = true;
            rtstandin::setFaults("", f);
        }
        Side a("alice");
        ASSERT_TRUE(a.connect()) << "the attempt starts; it fails inside service()";
        EXPECT_THAT(a.rec.calls, IsEmpty());
        // More passes than the two callbacks need, so a second disconnect report would show up in
        // the list.
        a.service(4);
        EXPECT_THAT(a.rec.take(), ElementsAre(c.first, "disconnectReturn"));
        EXPECT_EQ(a.client.getState(), Client::STATE_DISCONNECTED);
        // This attempt is not carried on; it only shows that the failed one left the client ready
        // to start again.
        EXPECT_TRUE(a.connect()) << "a new attempt is accepted";
    }
    unsetenv("GAME_RT_ADDR");
}

TEST_F(HubTest, TheEnvironmentGivesTheAddressWhenNoneIsSet) {
    rtstandin::setNameServer("");
    setenv("GAME_RT_ADDR", ("inproc://" + hubName).c_str(), 1);
    Side a("alice");
    enter(a);
    unsetenv("GAME_RT_ADDR");
    // Number 1 means that the client opened a room of its own on the hub named by the variable.
    EXPECT_EQ(a.client.getLocalPlayerNr(), 1);
}

TEST_F(HubTest, DisconnectInsideTheErrorCallbackStillGivesOneReport) {
    rtstandin::setNameServer("");
    Side a("alice");
    // The failure already brings a disconnect report of its own. A disconnect() made from within
    // the error callback has to merge with it and not add a second one.
    a.rec.react["connectionErrorReturn"] = [&] { a.client.disconnect(); };
    ASSERT_TRUE(a.connect());
    a.service(3);
    EXPECT_THAT(a.rec.take(), ElementsAre("connectionErrorReturn 1", "disconnectReturn"));
}

TEST_F(HubTest, TwoPlayersShareARoomAndTheThirdGetsAnother) {
    Side a("alice"), b("bob"), c("carol");
    enter(a);
    // The join result carries the player's own number. The join event lists the number that
    // joined, then all numbers now in the room, then the name and number of the newcomer.
    EXPECT_THAT(a.rec.take(), ElementsAre("onAvailableRegions [local]", "connectReturn 0 local default",
                                          "joinRandomOrCreateRoomReturn 1", "joinRoomEventAction 1 [1] alice 1"));
    enter(b);
    EXPECT_THAT(b.rec.take(), ElementsAre("onAvailableRegions [local]", "connectReturn 0 local default",
                                          "joinRandomOrCreateRoomReturn 2", "joinRoomEventAction 2 [1,2] bob 2"))
        << "no join event for the player already inside";
    a.service();
    EXPECT_THAT(a.rec.take(), ElementsAre("joinRoomEventAction 2 [1,2] bob 2"));

    // A room takes two players. Carol therefore opens a second one and starts again at number 1,
    // which the room count of 2 confirms.
    enter(c);
    EXPECT_EQ(c.client.getLocalPlayerNr(), 1) << "a full room is not joined";
    EXPECT_EQ(rtstandin::Hub::named(hubName)->roomCount(), 2u);
    // Gives both players the chance to receive something about carol, so that the empty lists
    // below mean something.
    a.service(2);
    b.service(2);
    EXPECT_THAT(a.rec.take(), IsEmpty());
    EXPECT_THAT(b.rec.take(), IsEmpty());
}

TEST_F(HubTest, RoomsMatchOnlyTheSameApplicationAndVersion) {
    // Bob shares only the application with alice and carol only the version, so each opens a room
    // and gets number 1. Dave shares both and becomes number 2 in alice's room, although two other
    // rooms were opened in between.
    Side a("alice", "app", "1.0"), b("bob", "app", "2.0"), c("carol", "other", "1.0"), d("dave", "app", "1.0");
    enter(a);
    enter(b);
    enter(c);
    enter(d);
    EXPECT_EQ(b.client.getLocalPlayerNr(), 1);
    EXPECT_EQ(c.client.getLocalPlayerNr(), 1);
    EXPECT_EQ(d.client.getLocalPlayerNr(), 2);
}

TEST_F(HubTest, EventsReachTheOtherPlayerOnceAndInOrder) {
    Side a("alice"), b("bob");
    enterAll({&a, &b});
    // Both sides raise their events before either is serviced, so the two streams are under way at
    // the same time and each has to keep its own order.
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(a.raise("a" + std::to_string(i)));
        ASSERT_TRUE(b.raise("b" + std::to_string(i)));
    }
    EXPECT_TRUE(a.rec.events.empty()) << "nothing is delivered from inside opRaiseEvent";
    ASSERT_TRUE(serviceUntil({&a, &b}, [&] { return a.rec.events.size() >= 50 && b.rec.events.size() >= 50; }));
    // The wait above ends as soon as 50 events are there. The extra passes let a duplicate arrive,
    // which the exact counts below would catch.
    a.service(3);
    b.service(3);
    ASSERT_EQ(a.rec.events.size(), 50u);
    ASSERT_EQ(b.rec.events.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        // Each entry pairs the sender's number with the text, so bob sees 1 with "a0", "a1" and so
        // on.
        EXPECT_EQ(b.rec.events[i], std::make_pair(1, "a" + std::to_string(i)));
        EXPECT_EQ(a.rec.events[i], std::make_pair(2, "b" + std::to_string(i)));
    }
}

TEST_F(HubTest, PayloadsKeepEveryByteAndOtherCodesAreDeliveredToo) {
    Side a("alice"), b("bob");
    enterAll({&a, &b});
    // The length is given because the text contains a NUL, at which a plain C string would end
    // after "k".
    std::string binary("k\0w\xffz", 5);
    // 65535 bytes is the largest payload accepted, and one byte more is refused below. The
    // different first byte reveals a shift or a lost start that a run of equal bytes would hide.
    std::string largest(65535, 'x');
    largest[0] = 'L';
    ASSERT_TRUE(a.raise(binary, 0));
    ASSERT_TRUE(a.raise("other", 7));
    ASSERT_TRUE(a.raise("", 0));
    ASSERT_TRUE(a.raise(largest, 0));
    EXPECT_FALSE(a.raise(std::string(65536, 'y'))) << "above the payload limit nothing is sent";
    EXPECT_FALSE(a.client.opRaiseEvent(true, Common::Object(), 0)) << "not a byte array";
    // Four of the six attempts were accepted. The two passes after this wait show that the refused
    // ones did not send anything either.
    ASSERT_TRUE(serviceUntil({&a, &b}, [&] { return b.rec.events.size() >= 4; }));
    b.service(2);
    ASSERT_EQ(b.rec.events.size(), 4u);
    EXPECT_EQ(b.rec.events[0].second, binary);
    EXPECT_EQ(b.rec.events[1].second, "other");
    EXPECT_EQ(b.rec.events[2].second, "");
    EXPECT_EQ(b.rec.events[3].second, largest);
    EXPECT_THAT(b.rec.eventCodes, ElementsAre(0, 7, 0, 0));
}

TEST_F(HubTest, CallsOutsideARoomAreRefused) {
    Side a("alice");
    // The test walks through the states of the client one by one: idle, connecting, connected,
    // entering and in a room. The automatic join is off so that it can stop in each of them.
    a.rec.autoJoin = false;
    EXPECT_FALSE(a.raise("x"));
    EXPECT_FALSE(a.client.opLeaveRoom());
    EXPECT_FALSE(a.client.opJoinRandomOrCreateRoom()) << "not connected";
    ASSERT_TRUE(a.connect());
    EXPECT_FALSE(a.client.opJoinRandomOrCreateRoom()) << "still connecting";
    // One pass brings the region list, which the recorder answers by itself, and the next brings
    // the connect result.
    a.service(2);
    EXPECT_FALSE(a.raise("x")) << "connected, not in a room";
    ASSERT_TRUE(a.client.opJoinRandomOrCreateRoom());
    EXPECT_FALSE(a.client.opJoinRandomOrCreateRoom()) << "already entering a room";
    // An accepted join request does not yet put the client in the room; that happens when the
    // result is delivered in the next pass.
    EXPECT_FALSE(a.client.getIsInRoom());
    a.service();
    EXPECT_TRUE(a.client.getIsInRoom());
    EXPECT_FALSE(a.client.opJoinRandomOrCreateRoom()) << "already in a room";
}

// The introduction of each side from inside the join callbacks, as the game does it.
TEST_F(HubTest, EventsRaisedFromJoinCallbacksArrive) {
    Side a("alice"), b("bob");
    a.rec.react["joinRoomEventAction"] = [&] {
        // This reaction also runs for alice's own join. The rfind at position 0 is a test for the
        // start of the text, so she greets only when player 2 comes in.
        if (a.client.getLocalPlayerNr() == 1 && a.rec.calls.back().rfind("joinRoomEventAction 2", 0) == 0) {
            EXPECT_TRUE(a.raise("hello from 1"));
        }
    };
    // No condition is needed here: bob gets no join event for alice, who was there before him, so
    // this runs once, for his own join.
    b.rec.react["joinRoomEventAction"] = [&] { EXPECT_TRUE(b.raise("hello from 2")); };
    enter(a);
    enter(b);
    ASSERT_TRUE(serviceUntil({&a, &b}, [&] { return a.rec.events.size() == 1 && b.rec.events.size() == 1; }));
    EXPECT_EQ(a.rec.events[0], std::make_pair(2, std::string("hello from 2")));
    EXPECT_EQ(b.rec.events[0], std::make_pair(1, std::string("hello from 1")));
}

TEST_F(HubTest, LeavingTellsTheOtherAndNeverTheLeaver) {
    Side a("alice"), b("bob");
    enterAll({&a, &b});
    // A leave has two stages. From the request on, nothing more can be sent, but the client counts
    // as being in the room until leaveRoomReturn arrives.
    ASSERT_TRUE(a.client.opLeaveRoom());
    EXPECT_FALSE(a.client.opLeaveRoom()) << "already leaving";
    EXPECT_FALSE(a.raise("late")) << "no events after the leave request";
    EXPECT_TRUE(a.client.getIsInRoom()) << "in the room until the leave result";
    a.service();
    EXPECT_THAT(a.rec.take(), ElementsAre("leaveRoomReturn 0"));
    EXPECT_FALSE(a.client.getIsInRoom());
    b.service();
    EXPECT_THAT(b.rec.take(), ElementsAre("leaveRoomEventAction 1"));
    EXPECT_TRUE(b.client.getIsInRoom());

    // The room stays closed to newcomers, and the leaver can join again elsewhere.
    Side c("carol");
    enter(c);
    // Bob's room has a free place again, yet carol gets number 1 in a new one. Alice then becomes
    // number 2 with carol, and bob hears of neither.
    EXPECT_EQ(c.client.getLocalPlayerNr(), 1);
    ASSERT_TRUE(a.client.opJoinRandomOrCreateRoom());
    ASSERT_TRUE(serviceUntil({&a, &c}, [&] { return a.client.getIsInRoom(); }));
    EXPECT_EQ(a.client.getLocalPlayerNr(), 2);
    b.service(2);
    EXPECT_THAT(b.rec.take(), IsEmpty());
}

TEST_F(HubTest, LeaveResultThenDisconnectFromInsideTheCallback) {
    Side a("alice"), b("bob");
    enterAll({&a, &b});
    a.rec.react["leaveRoomReturn"] = [&] { a.client.disconnect(); };
    ASSERT_TRUE(a.client.opLeaveRoom());
    a.service();
    EXPECT_THAT(a.rec.take(), ElementsAre("leaveRoomReturn 0"));
    // The disconnect asked for inside the leave callback is reported in the next pass and not in
    // the one that is still running.
    a.service();
    EXPECT_THAT(a.rec.take(), ElementsAre("disconnectReturn"));
    a.service(3);
    EXPECT_THAT(a.rec.take(), IsEmpty());
    EXPECT_EQ(a.client.getState(), Client::STATE_DISCONNECTED);
}

TEST_F(HubTest, DisconnectGivesOneReportThenSilenceAndTheOtherSeesALeave) {
    Side a("alice"), b("bob");
    enterAll({&a, &b});
    ASSERT_TRUE(b.raise("pending for alice"));
    // Sends bob's event on its way before alice disconnects, so there really is something queued
    // for her that must be held back.
    b.service();
    a.client.disconnect();
    // The second call has no effect of its own, as one report is expected for both.
    a.client.disconnect();
    // After disconnect() the client is out of the room at once, unlike after opLeaveRoom(), where
    // it stays until the result.
    EXPECT_FALSE(a.client.getIsInRoom());
    EXPECT_FALSE(a.raise("x"));
    EXPECT_THAT(a.rec.calls, IsEmpty());
    a.service();
    EXPECT_THAT(a.rec.take(), ElementsAre("disconnectReturn")) << "the queued event is not delivered";
    a.service(3);
    EXPECT_THAT(a.rec.take(), IsEmpty());
    b.service();
    EXPECT_THAT(b.rec.take(), ElementsAre("leaveRoomEventAction 1"));
    EXPECT_EQ(rtstandin::Hub::named(hubName)->connectionCount(), 1u);
}

TEST_F(HubTest, AfterADisconnectRequestOnlyItsReportIsDelivered) {
    Side a("alice"), b("bob");
    enterAll({&a, &b});
    ASSERT_TRUE(b.raise("one"));
    ASSERT_TRUE(b.raise("two"));
    // Both events are sent before alice's next pass, so they would be delivered in the same one.
    // Her reaction to the first has to stop the second.
    b.service();
    a.rec.react["customEventAction"] = [&] { a.client.disconnect(); };
    a.service();
    EXPECT_THAT(a.rec.take(), ElementsAre("customEventAction")) << "the second event of the pass is dropped";
    a.service();
    EXPECT_THAT(a.rec.take(), ElementsAre("disconnectReturn"));
}

TEST_F(HubTest, DestroyingAClientSilentlyCountsAsLeaving) {
    Side b("bob");
    {
        Side a("alice");
        enterAll({&a, &b});
    }
    b.service();
    EXPECT_THAT(b.rec.take(), ElementsAre("leaveRoomEventAction 1"));
}

TEST_F(HubTest, ALostLinkIsReportedAndTheOtherSeesALeave) {
    Side a("alice"), b("bob");
    enterAll({&a, &b});
    // Cuts the link from outside. The client notices it in the next pass, where both the error and
    // the disconnect report are delivered.
    rtstandin::dropLink(a.client);
    EXPECT_THAT(a.rec.calls, IsEmpty());
    a.service();
    EXPECT_THAT(a.rec.take(), ElementsAre("connectionErrorReturn 1", "disconnectReturn"));
    b.service();
    EXPECT_THAT(b.rec.take(), ElementsAre("leaveRoomEventAction 1"));
    // Nobody else enters a room that someone left.
    Side c("carol");
    enter(c);
    EXPECT_EQ(c.client.getLocalPlayerNr(), 1);
}

TEST_F(HubTest, FaultsAreChosenByUserNamePrefix) {
    rtstandin::Faults failing;
    failing.failJoin = true;
    rtstandin::setFaults("us", failing);
    rtstandin::setFaults("user", rtstandin::Faults());  // longer prefix wins: no fault
    rtstandin::setFaults("usb", failing);
    // "usage" starts with "us" but not with "usb", so its join fails. "user7" matches both "us"
    // and "user", and the longer prefix, which has no fault, decides.
    Side a("usage"), b("user7");
    enter(b);
    ASSERT_TRUE(a.connect());
    // The region list and the connect result come first, so the join result is the third entry, at
    // index 2.
    ASSERT_TRUE(serviceUntil({&a}, [&] { return a.rec.calls.size() >= 3; }));
    EXPECT_EQ(a.rec.calls[2], "joinRandomOrCreateRoomReturn error");
    EXPECT_FALSE(a.client.getIsInRoom());
    EXPECT_EQ(a.client.getState(), Client::STATE_CONNECTED) << "connected, can try again";
}

TEST_F(HubTest, DeliveryFaultsDelayOrDropEvents) {
    rtstandin::Faults slow;
    // Events for bob are held back for three of his passes and delivered in the fourth, hence
    // service(3) without an event and then one more pass that brings it.
    slow.delayDeliveryPasses = 3;
    slow.dropEventCodes = {5};
    rtstandin::setFaults("bob", slow);
    Side a("alice"), b("bob");
    enterAll({&a, &b});
    ASSERT_TRUE(a.raise("dropped", 5));
    ASSERT_TRUE(a.raise("kept", 0));
    a.service();
    b.service(3);
    EXPECT_TRUE(b.rec.events.empty());
    b.service();
    // One event and not two: the one with code 5 is discarded, not just late.
    ASSERT_EQ(b.rec.events.size(), 1u);
    EXPECT_EQ(b.rec.events[0].second, "kept");
}

TEST_F(HubTest, ALinkDroppedAfterSomeFramesFailsTheConnect) {
    rtstandin::Faults f;
    f.dropLinkAfterFrames = 1;  // the welcome arrives, then the link is gone
    rtstandin::setFaults("", f);
    Side a("alice");
    // The region is left unanswered, so the client is still waiting for the choice when the link
    // goes.
    a.rec.autoRegion = false;
    ASSERT_TRUE(a.connect());
    a.service(3);
    EXPECT_THAT(a.rec.take(), ElementsAre("onAvailableRegions [local]", "connectionErrorReturn 1", "disconnectReturn"));
}

TEST_F(HubTest, AnEmptyRegionListCanBeAnsweredWithADisconnect) {
    rtstandin::Faults f;
    f.noRegions = true;
    rtstandin::setFaults("", f);
    Side a("alice");
    // With nothing to choose from, the callback gives up. This counts as an ordinary disconnect,
    // so no connection error is reported.
    a.rec.react["onAvailableRegions"] = [&] { a.client.disconnect(); };
    ASSERT_TRUE(a.connect());
    a.service(3);
    EXPECT_THAT(a.rec.take(), ElementsAre("onAvailableRegions []", "disconnectReturn"));
}

TEST_F(HubTest, AnUnansweredLeaveAndDisconnectStaySilent) {
    rtstandin::Faults f;
    // With this fault alice gets neither a leave result nor a disconnect report, and bob is not
    // told that she left. Code that waits for these callbacks can be tested for its timeout this
    // way.
    f.ignoreLeaveAndDisconnect = true;
    rtstandin::setFaults("alice", f);
    Side a("alice"), b("bob");
    enterAll({&a, &b});
    ASSERT_TRUE(a.client.opLeaveRoom());
    a.client.disconnect();
    a.service(5);
    b.service(5);
    EXPECT_THAT(a.rec.take(), IsEmpty());
    EXPECT_THAT(b.rec.take(), IsEmpty());
}

TEST_F(HubTest, TheLogListsCallsAndDeliveredCallbacks) {
    Side a("alice"), b("bob");
    enterAll({&a, &b});
    // The last number in the log entry for this call is the payload length, 3 for "hey", and the
    // one before it is the event code.
    ASSERT_TRUE(a.raise("hey"));
    a.service();
    b.service();
    ASSERT_TRUE(a.client.opLeaveRoom());
    a.service();
    // The log goes back to the first connect although enterAll() emptied the recorder, so the two
    // are kept apart. Calls and callbacks share one list, which shows for instance that
    // selectRegion came before connectReturn.
    EXPECT_THAT(rtstandin::logOf(a.client),
                ElementsAre("call:connect inproc://" + hubName, "cb:onAvailableRegions 1", "call:selectRegion local",
                            "cb:connectReturn 0", "call:opJoinRandomOrCreateRoom", "cb:joinRandomOrCreateRoomReturn 1 0",
                            "cb:joinRoomEventAction 1", "cb:joinRoomEventAction 2", "call:opRaiseEvent 0 3",
                            "call:opLeaveRoom", "cb:leaveRoomReturn 0"));
    // Sender 1, event code 0 and a payload of 3 bytes.
    EXPECT_EQ(rtstandin::logOf(b.client).back(), "cb:customEventAction 1 0 3");
}

TEST_F(HubTest, AScriptedPeerPlaysTheOtherSide) {
    Side a("alice");
    // Uses the same hub, application and version as alice, since otherwise the two would not be
    // matched into one room.
    rtstandin::ScriptedPeer peer("inproc://" + hubName, "app", "1.0", "peer");
    enter(a);
    ASSERT_TRUE(peer.connectAndJoin());
    ASSERT_TRUE(peer.serviceUntil([&] { return peer.inRoom(); }));
    EXPECT_EQ(peer.localNr(), 2);
    ASSERT_TRUE(peer.sendText("ping"));
    ASSERT_TRUE(a.raise("pong"));
    ASSERT_TRUE(serviceUntil({&a}, [&] {
        // serviceUntil() advances only the sides it is given, so the peer has to be serviced from
        // within the condition.
        peer.service();
        return !a.rec.events.empty() && !peer.received().empty();
    }));
    EXPECT_EQ(a.rec.events[0], std::make_pair(2, std::string("ping")));
    EXPECT_EQ(peer.received()[0].text(), "pong");
    EXPECT_EQ(peer.received()[0].sender, 1);
    // Ends the peer's link abruptly. Alice still sees an ordinary leave of player 2.
    peer.drop();
    peer.service();
    EXPECT_TRUE(peer.disconnected());
    ASSERT_TRUE(serviceUntil({&a}, [&] { return a.rec.calls.back() == "leaveRoomEventAction 2"; }));
}

// What a connection may send the room server; anything malformed closes only that connection.
TEST(RoomServerInput, MalformedOrMisplacedFramesCloseTheConnection) {
    using rtstandin::RoomServer;
    using rtstandin::wire::Writer;
    namespace wire = rtstandin::wire;
    auto hello = [](uint16_t version) {
        return Writer(wire::HELLO).u16(version).str("app").str("1.0").str("id").str("name").take();
    };
    // One byte short, so the last text of the hello runs past the end of the frame. The next frame
    // has one byte too many, and both must be rejected: a hello has to fill its frame exactly.
    wire::Frame truncatedHello = hello(1);
    truncatedHello.pop_back();
    wire::Frame longHello = hello(1);
    longHello.push_back(0);
    // Announces a payload of 10 bytes but carries fewer.
    wire::Frame shortRaise = Writer(wire::RAISE).u8(1).u8(0).u16(0).u32(10).str("abc").take();
    wire::Frame hugeRaise = Writer(wire::RAISE).u8(1).u8(0).u16(0).u32(70000).take();
    // The 70000 announced bytes are really there, so the frame is consistent in itself and can
    // fail only because of the payload limit.
    hugeRaise.resize(hugeRaise.size() + 70000);
    // The number is read as the length of the first text, 500 bytes, with nothing behind it.
    wire::Frame badString = Writer(wire::JOIN).u16(500).take();

    struct Case {
        const char* what;
        bool welcomeFirst;
        wire::Frame frame;
        RoomServer::Verdict verdict;
        int replyType;  // -1: no reply to the sender
    };
    // A broken frame is closed without an answer, while another protocol version gets a REFUSED
    // reply that has to go out before the close. Well-formed frames that merely come outside a
    // room keep the connection, and a ping is answered even before the hello.
    const Case cases[] = {
        {"an empty frame", false, wire::Frame(), RoomServer::Verdict::CLOSE_NOW, -1},
        {"a join before the hello", false, Writer(wire::JOIN).str("").u8(2).u8(1).u8(1).take(),
         RoomServer::Verdict::CLOSE_NOW, -1},
        {"a truncated hello", false, truncatedHello, RoomServer::Verdict::CLOSE_NOW, -1},
        {"a hello with extra bytes", false, longHello, RoomServer::Verdict::CLOSE_NOW, -1},
        {"another protocol version", false, hello(2), RoomServer::Verdict::CLOSE_AFTER_SEND, wire::REFUSED},
        {"a second hello", true, hello(1), RoomServer::Verdict::CLOSE_NOW, -1},
        {"an event shorter than its length", true, shortRaise, RoomServer::Verdict::CLOSE_NOW, -1},
        {"an event above the payload limit", true, hugeRaise, RoomServer::Verdict::CLOSE_NOW, -1},
        {"a string running past the end", true, badString, RoomServer::Verdict::CLOSE_NOW, -1},
        {"an unknown type", true, Writer(static_cast<wire::Type>(0x77)).take(), RoomServer::Verdict::CLOSE_NOW, -1},
        {"a bye", true, Writer(wire::BYE).take(), RoomServer::Verdict::CLOSE_NOW, -1},
        {"a ping", false, Writer(wire::PING).u32(9).take(), RoomServer::Verdict::KEEP, wire::PONG},
        {"an event outside a room", true, Writer(wire::RAISE).u8(1).u8(0).u16(0).u32(0).take(),
         RoomServer::Verdict::KEEP, -1},
        {"a leave outside a room", true, Writer(wire::LEAVE).take(), RoomServer::Verdict::KEEP, wire::LEFT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new server for each row, so a connection closed by one case cannot influence the next.
        RoomServer server;
        uint32_t conn = server.open();
        std::vector<RoomServer::Outgoing> out;
        if (c.welcomeFirst) {
            ASSERT_EQ(server.onFrame(conn, hello(1), out), RoomServer::Verdict::KEEP);
            // Drops the reply to the hello, so that the checks below see only what the tested
            // frame caused.
            out.clear();
        }
        EXPECT_EQ(server.onFrame(conn, c.frame, out), c.verdict);
        if (c.replyType < 0) {
            EXPECT_TRUE(out.empty());
        } else {
            ASSERT_EQ(out.size(), 1u);
            EXPECT_EQ(out[0].conn, conn);
            EXPECT_EQ(wire::typeOf(out[0].frame), c.replyType);
        }
    }
}

TEST(RoomServerInput, AnApplicationFilterRefusesOtherApplications) {
    namespace wire = rtstandin::wire;
    rtstandin::RoomServer server("only-this");
    std::vector<rtstandin::RoomServer::Outgoing> out;
    uint32_t conn = server.open();
    auto hello = [](const char* app) {
        return wire::Writer(wire::HELLO).u16(1).str(app).str("1.0").str("id").str("n").take();
    };
    EXPECT_EQ(server.onFrame(conn, hello("other"), out), rtstandin::RoomServer::Verdict::CLOSE_AFTER_SEND);
    ASSERT_EQ(out.size(), 1u);
    wire::Reader r(out[0].frame);
    int32_t code = 0;
    // The refusal starts with a 32-bit code, which must not be zero.
    ASSERT_TRUE(r.i32(code));
    EXPECT_NE(code, 0);
    out.clear();
    // The verdict ended the first connection, so the accepted hello is tried on a new one.
    uint32_t second = server.open();
    EXPECT_EQ(server.onFrame(second, hello("only-this"), out), rtstandin::RoomServer::Verdict::KEEP);
    // at() throws if there was no reply, which fails the test in an orderly way; the size is not
    // checked beforehand here.
    EXPECT_EQ(wire::typeOf(out.at(0).frame), wire::WELCOME);
}

TEST(FrameSplitter, CutsAStreamIntoFramesAndRejectsBadLengths) {
    namespace wire = rtstandin::wire;
    std::vector<uint8_t> stream;
    wire::appendFramed(stream, wire::Writer(wire::PING).u32(1).take());
    wire::appendFramed(stream, wire::Writer(wire::BYE).take());
    wire::FrameSplitter splitter;
    wire::Frame f;
    // Byte by byte: a frame appears only once complete.
    size_t frames = 0;
    for (uint8_t byte : stream) {
        // next() is asked after every byte, so a frame handed out before its last byte has arrived
        // would show up as an additional one.
        splitter.feed(&byte, 1);
        while (splitter.next(f) == wire::FrameSplitter::FRAME) ++frames;
    }
    EXPECT_EQ(frames, 2u);
    // The last next() found no further frame and left f untouched, so it still holds the second
    // one.
    EXPECT_EQ(wire::typeOf(f), wire::BYE);

    const std::vector<uint8_t> zero = {0, 0, 0, 0};
    // The length is read with the highest byte first: 0x00011171 is 65536 + 4465 = 70001. No body
    // follows, so the splitter has to reject it from the length alone and not wait for more data.
    const std::vector<uint8_t> tooLong = {0, 1, 0x11, 0x71};  // 70001
    for (const auto& bad : {zero, tooLong}) {
        wire::FrameSplitter s;
        s.feed(bad.data(), bad.size());
        EXPECT_EQ(s.next(f), wire::FrameSplitter::BAD);
    }
}

}  // namespace
