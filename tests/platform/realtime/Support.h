// A recording listener and a client beside it, for driving the realtime client by hand.
#pragma once

#include <chrono>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "realtime/LoadBalancing.h"
#include "realtime/Standin.h"

namespace rttest {

using namespace ExitGames;
using Common::JString;
using Common::JVector;
using LoadBalancing::Client;

// Each callback becomes one line in calls, and then the hook filed under its name in react runs,
// so a hook finds its own callback already recorded. The recorder also drives the client: with the
// auto flags on it answers a region list and a successful connect itself, which is why client must
// be set before either arrives.
struct Recorder : LoadBalancing::Listener {
    Client* client = nullptr;
    std::vector<std::string> calls;  // one line per callback, with its main arguments
    std::map<std::string, std::function<void()>> react;  // runs after the callback of that name
    bool autoRegion = true;  // select the first offered region
    bool autoJoin = true;    // join a random two-player room once connected
    std::vector<std::pair<int, std::string>> events;  // (sender, payload) of code-0 events
    std::vector<int> eventCodes;
    JVector<JString> regionAddresses;

    // Hooks are looked up by name alone, without the arguments, so one for "connectReturn" runs on
    // success and on failure. A hook must not erase its own entry in react, since that would
    // destroy the function while it runs.
    void record(const std::string& name, const std::string& args = std::string()) {
        calls.push_back(args.empty() ? name : name + " " + args);
        auto it = react.find(name);
        if (it != react.end()) it->second();
    }

    // The code is reduced to 1 for an error and 0 for none, so expected lines don't depend on the
    // exact error number.
    void connectionErrorReturn(int code) override { record("connectionErrorReturn", std::to_string(code != 0)); }
    // Player 2, named bob, joining player 1 is recorded as "joinRoomEventAction 2 [1,2] bob 2".
    void joinRoomEventAction(int nr, const JVector<int>& numbers, const LoadBalancing::Player& p) override {
        std::string list;
        for (unsigned i = 0; i < numbers.size(); ++i) list += (i ? "," : "") + std::to_string(numbers[i]);
        record("joinRoomEventAction", std::to_string(nr) + " [" + list + "] " + p.getName().toUTF8() + " " +
                                          std::to_string(p.getNumber()));
    }
    void leaveRoomEventAction(int nr, bool inactive) override {
        record("leaveRoomEventAction", std::to_string(nr) + (inactive ? " inactive" : ""));
    }
    void customEventAction(int nr, Common::nByte code, const Common::Object& content) override {
        const Common::nByte* data = nullptr;
        int count = 0;
        std::string text;
        if (content.getByteArray(data, count)) text.assign(reinterpret_cast<const char*>(data), count);
        // Both vectors grow together whatever the code is, so eventCodes[i] belongs to events[i].
        // They are filled before record() so that a hook can read the new event. Content that is
        // not a byte array is stored as an empty payload.
        events.push_back({nr, text});
        eventCodes.push_back(code);
        record("customEventAction");
    }
    void connectReturn(int code, const JString& text, const JString& region, const JString& cluster) override {
        (void)text;
        record("connectReturn", code == 0 ? "0 " + region.toUTF8() + " " + cluster.toUTF8() : "error");
        // The flag is read after record(), so a connectReturn hook can still clear autoJoin and
        // stop the join.
        if (code == 0 && autoJoin) {
            LoadBalancing::RoomOptions options(true, true, 0);
            options.setMaxPlayers(2);
            client->opJoinRandomOrCreateRoom(JString(), options);
        }
    }
    void disconnectReturn() override { record("disconnectReturn"); }
    void joinRandomOrCreateRoomReturn(int nr, const Common::Hashtable&, const Common::Hashtable&, int code,
                                      const JString&) override {
        record("joinRandomOrCreateRoomReturn", code == 0 ? std::to_string(nr) : "error");
    }
    void leaveRoomReturn(int code, const JString&) override { record("leaveRoomReturn", std::to_string(code)); }
    void onAvailableRegions(const JVector<JString>& names, const JVector<JString>& addresses) override {
        // Stored before record(), so a hook can pick an address from the list just offered.
        regionAddresses = addresses;
        std::string list;
        for (unsigned i = 0; i < names.size(); ++i) list += (i ? "," : "") + names[i].toUTF8();
        record("onAvailableRegions", "[" + list + "]");
        // An empty list selects nothing, and a hook may have cleared autoRegion by now.
        if (autoRegion && names.size()) client->selectRegion(names[0]);
    }

    // Callbacks recorded since the last call.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }
};

inline LoadBalancing::ClientConstructOptions regionOptions(int mode = LoadBalancing::REGION_SELECT_SELECT) {
    LoadBalancing::ClientConstructOptions o(0, false, 0, false, 1);
    o.setAutoLobbyStats(true);
    o.setRegionSelectionMode(mode);
    return o;
}

// The member order matters: rec must exist before client is built on it and must outlive it. A
// Side has to stay where it was made, because a copy's rec.client would still point into the
// source object.
struct Side {
    Recorder rec;
    Client client;
    std::string name;

    explicit Side(std::string userName, const std::string& appId = "app", const std::string& version = "1.0",
                  int regionMode = LoadBalancing::REGION_SELECT_SELECT)
        : client(rec, JString(appId), JString(version), regionOptions(regionMode)), name(std::move(userName)) {
        rec.client = &client;
    }

    // An empty address means the name server. The user id comes from the name, "ann" giving
    // "ann-id", so sides that must count as different users need different names.
    bool connect(const std::string& address = std::string()) {
        LoadBalancing::AuthenticationValues auth;
        auth.setUserID(JString(name + "-id"));
        LoadBalancing::ConnectOptions options(auth, JString(name),
                                              address.empty() ? LoadBalancing::ConnectOptions::M_NAMESERVER
                                                              : JString(address));
        return client.connect(options);
    }

    bool raise(const std::string& text, Common::nByte code = 0) {
        // The length comes from size(), so zero bytes inside the text are sent too, and
        // customEventAction rebuilds the string from the same count.
        Common::ByteArray payload(reinterpret_cast<const Common::nByte*>(text.data()), static_cast<int>(text.size()));
        return client.opRaiseEvent(true, payload, code, LoadBalancing::RaiseEventOptions());
    }

    void service(int times = 1) {
        for (int i = 0; i < times; ++i) client.service();
    }
};

// Services the sides in turn until cond holds; false after maxWallSeconds.
inline bool serviceUntil(std::initializer_list<Side*> sides, const std::function<bool()>& cond,
                         double maxWallSeconds = 5.0) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxWallSeconds);
    for (;;) {
        // All sides are serviced before cond is tested, so even a zero time limit gives one full
        // pass.
        for (Side* s : sides) s->service();
        if (cond()) return true;
        // Checked after cond, so a condition met on the last pass still counts as success.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace rttest
