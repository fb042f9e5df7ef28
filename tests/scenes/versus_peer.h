// The opponent's device for the versus tests of the screens: the game's transport on an
// in-process realtime hub and a scripted peer serviced by the test. The peer's inner messages
// are read back as JSON; game messages can also be put straight into the manager's queue, as
// the transport would deliver them.
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bridge/BridgeConfig.h"
#include "bridge/PhotonManager.h"
#include "bridge/TnPlayGameMessage.h"
#include "core/AppManager.h"
#include "realtime/Standin.h"
#include "testkit/World.h"

namespace versustest {

inline const char* kHub = "inproc://versus-test";

inline Json::Value parsed(const std::string& text) {
    Json::Value v;
    Json::Reader().parse(text, v);
    return v;
}

inline std::string styled(const Json::Value& v) { return Json::StyledWriter().write(v); }

inline Json::Value msg(const char* cmd) {
    Json::Value m(Json::objectValue);
    m["cmd"] = cmd;
    return m;
}

// Services the peer (if any) and steps the world only while a game message waits in the
// manager's queue, so that simulated time moves little while the network is waited for.
inline bool pumpWhileQueued(testkit::World* world, rtstandin::ScriptedPeer* peer, const std::function<bool()>& cond,
                            double wallSeconds = 10.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    while (std::chrono::steady_clock::now() < end) {
        if (peer) peer->service();
        if (cond()) return true;
        bool queued;
        {
            std::lock_guard<std::mutex> lock(AppManager::msglock);
            queued = !AppManager::s_tnPlayGameMessageArr.empty();
        }
        if (queued)
            world->step(1);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return cond();
}

class VersusPeer {
public:
    // Before the manager starts its first match.
    void start() {
        unsetenv("GAME_RT_ADDR");
        rtstandin::resetForTests();
        rtstandin::setNameServer(kHub);
    }
    // Before the world goes: the transport's thread stops first.
    void stop() {
        PhotonManager::closeInstance();
        PhotonManager::setThreadStarterForTests(nullptr);
        peer.reset();
        rtstandin::resetForTests();
        resetBridgeConfig();
    }

    rtstandin::ScriptedPeer& make() {
        peer.reset(new rtstandin::ScriptedPeer(kHub, bridgeConfig().realtimeAppId, "1.0.1", "peer"));
        return *peer;
    }

    // Steps the world and services the peer until cond holds.
    bool until(testkit::World* world, const std::function<bool()>& cond, float simSeconds = 600.f,
               double wallSeconds = 10.0) {
        return world->stepUntil(
            [&] {
                if (peer) peer->service();
                return cond();
            },
            simSeconds, wallSeconds);
    }

    // Services the peer and steps the world only while a game message waits in the manager's
    // queue, so that simulated time moves little while the network is waited for.
    bool pump(testkit::World* world, const std::function<bool()>& cond, double wallSeconds = 10.0) {
        return pumpWhileQueued(world, peer.get(), cond, wallSeconds);
    }

    // Services the peer without stepping the world (simulated time stands still).
    bool wait(const std::function<bool()>& cond, double wallSeconds = 5.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
        while (std::chrono::steady_clock::now() < end) {
            if (peer) peer->service();
            if (cond()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return cond();
    }
    // Lets everything in flight arrive, without stepping the world.
    void settle(double wallSeconds = 0.3) { wait([] { return false; }, wallSeconds); }

    void say(const Json::Value& inner) { ASSERT_TRUE(peer->sendText(styled(inner))); }

    // The inner messages the game sent, in order (binary records left out).
    std::vector<Json::Value> texts() const {
        std::vector<Json::Value> out;
        if (!peer) return out;
        for (const auto& r : peer->received()) {
            if (r.bytes.size() >= 4 && std::string(r.bytes.begin(), r.bytes.begin() + 4) == "kwpz") continue;
            out.push_back(parsed(r.text()));
        }
        return out;
    }
    std::vector<Json::Value> sent(const char* cmd) const {
        std::vector<Json::Value> out;
        for (const Json::Value& v : texts())
            if (v.isObject() && v.get("cmd", "").asString() == cmd) out.push_back(v);
        return out;
    }
    int count(const char* cmd) const { return static_cast<int>(sent(cmd).size()); }

    // This device opens a room and the opponent joins it; the device's record has gone out.
    void matched(testkit::World* world) {
        tnPlayGameMessage(msg("startmatch"));
        ASSERT_TRUE(until(world, [&] { return PhotonManager::getInstance()->getLocalPlayerNr() > 0; }));
        make();
        ASSERT_TRUE(peer->connectAndJoin());
        ASSERT_TRUE(until(world, [&] { return peer->inRoom() && count("sendmydata") == 1; }));
    }
    std::vector<std::vector<uint8_t>> records() const {
        std::vector<std::vector<uint8_t>> out;
        if (!peer) return out;
        for (const auto& r : peer->received())
            if (r.bytes.size() >= 4 && std::string(r.bytes.begin(), r.bytes.begin() + 4) == "kwpz") out.push_back(r.bytes);
        return out;
    }

    // A game message as the transport queues it: {"cmd":kind,"ret_code":"0","rmsg":text}.
    static void deliver(const char* kind, const std::string& text) {
        Json::Value m(Json::objectValue);
        m["cmd"] = kind;
        m["ret_code"] = "0";
        m["rmsg"] = text;
        AppManager::sharedAppManager()->setGameMessage(Json::FastWriter().write(m));
    }
    static void roomEvent(const char* value) {
        Json::Value r(Json::objectValue);
        r["setdatacom"] = value;
        deliver("onsetdata", styled(r));
    }

    std::unique_ptr<rtstandin::ScriptedPeer> peer;
};

}  // namespace versustest
