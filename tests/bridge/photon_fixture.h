// The manager on a fresh world, the transport on an in-process hub and a scripted opponent
// serviced by the test; the room records and opponent messages the listeners were given.
#pragma once

#include <json/json.h>

#include <memory>
#include <string>
#include <vector>

#include "../core/core_fixture.h"
#include "bridge/BridgeConfig.h"
#include "bridge/PhotonManager.h"
#include "bridge/TnPlayGameMessage.h"
#include "core/TnPlayGameListener.h"
#include "realtime/Standin.h"

namespace phototest {

inline const char* kHub = "inproc://photon-test";

// What reached the game through the queue.
struct Seen : TnPlayGameListener {
    std::vector<std::string> records;   // "setdatacom" of every room record, in order
    std::vector<Json::Value> roomData;  // the records themselves
    std::vector<std::string> messages;  // opponent texts, as given to onMessage

    void onLoginSuccess() override {}
    void onLoginFail() override {}
    void onLogoutSuccess() override {}
    void onLogoutFail() override {}
    void onLoginInvited() override {}
    void onInvited() override {}
    void onError(std::string) override {}
    void onMessage(std::string rmsg) override { messages.push_back(rmsg); }
    void onSetData(std::string rmsg) override {
        Json::Value v;
        Json::Reader().parse(rmsg, v);
        records.push_back(v.isObject() ? v.get("setdatacom", "").asString() : "?");
        roomData.push_back(v);
    }
    int count(const std::string& record) const {
        int n = 0;
        for (const auto& r : records) n += r == record;
        return n;
    }
    bool has(const std::string& record) const { return count(record) > 0; }
};

inline Json::Value command(const char* cmd) {
    Json::Value c(Json::objectValue);
    c["cmd"] = cmd;
    return c;
}

inline Json::Value parsed(const std::string& text) {
    Json::Value v;
    Json::Reader().parse(text, v);
    return v;
}

class PhotonTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        unsetenv("GAME_RT_ADDR");
        start();
        rtstandin::resetForTests();
        rtstandin::setNameServer(kHub);
        {
            std::lock_guard<std::mutex> lock(AppManager::msglock);
            AppManager::s_tnPlayGameMessageArr.clear();
        }
        manager->addTnPlayGameListener(&seen);
        manager->setUUID("0123456789abcdef");
    }
    void TearDown() override {
        PhotonManager::closeInstance();
        PhotonManager::setThreadStarterForTests(nullptr);
        peer.reset();
        if (manager) manager->removeTnPlayGameListener(&seen);
        CoreTest::TearDown();
        rtstandin::resetForTests();
        resetBridgeConfig();
    }

    PhotonManager* pm() { return PhotonManager::getInstance(); }
    void send(const char* cmd) { tnPlayGameMessage(command(cmd)); }
    void sendText(const std::string& text) {
        Json::Value c = command("sndmsg");
        c["rmsg"] = text;
        tnPlayGameMessage(c);
    }

    rtstandin::ScriptedPeer& makePeer() {
        peer.reset(new rtstandin::ScriptedPeer(kHub, bridgeConfig().realtimeAppId, "1.0.1", "peer"));
        return *peer;
    }

    // Steps the engine (the queue's consumer) and services the opponent until cond holds.
    bool until(const std::function<bool()>& cond, double wallSeconds = 10.0) {
        return world->stepUntil(
            [&] {
                if (peer) peer->service();
                return cond();
            },
            600.f, wallSeconds);
    }

    // This device creates the room, the opponent joins it and is introduced.
    void matched() {
        send("startmatch");
        ASSERT_TRUE(until([&] { return seen.has("setmy"); }));
        makePeer();
        ASSERT_TRUE(peer->connectAndJoin());
        ASSERT_TRUE(until([&] { return peer->inRoom() && peer->received().size() == 1; }));
    }

    Seen seen;
    std::unique_ptr<rtstandin::ScriptedPeer> peer;
};

}  // namespace phototest
