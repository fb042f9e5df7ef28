/*
 * Drives a second client whose listener answers the connection steps by itself: it picks a region,
 * then joins or creates a two-player room, and records incoming events. The listener holds a
 * pointer to the client and the client a reference to the listener, which fixes the order of
 * construction and destruction. Call connectAndJoin() first, then keep calling service() or
 * serviceUntil() and watch inRoom(), received() or disconnected().
 */
#include <chrono>
#include <thread>

#include "realtime/Standin.h"

namespace rtstandin {

using namespace ExitGames;

struct ScriptedPeer::PeerListener : LoadBalancing::Listener {
    LoadBalancing::Client* client = nullptr;
    std::vector<Received> received;
    bool disconnected = false;

    void onAvailableRegions(const Common::JVector<Common::JString>& names,
                            const Common::JVector<Common::JString>&) override {
        // The first region offered is taken; an empty list ends the connection, as there is
        // nothing to select.
        if (names.size()) client->selectRegion(names[0]);
        else client->disconnect();
    }
    void connectReturn(int errorCode, const Common::JString&, const Common::JString&,
                       const Common::JString&) override {
        // A failed connect requests no room, so inRoom() has to be bounded by a timeout when
        // waited for.
        if (errorCode != 0) return;
        LoadBalancing::RoomOptions options;
        options.setMaxPlayers(2);
        client->opJoinRandomOrCreateRoom(Common::JString(), options);
    }
    void customEventAction(int playerNr, Common::nByte code, const Common::Object& content) override {
        const Common::nByte* data = nullptr;
        int count = 0;
        Received r{playerNr, code, {}};
        // An event that carries no byte array, or an empty one, is still recorded, with empty
        // bytes.
        if (content.getByteArray(data, count) && count > 0) r.bytes.assign(data, data + count);
        received.push_back(std::move(r));
    }
    void disconnectReturn() override { disconnected = true; }
};

ScriptedPeer::ScriptedPeer(const std::string& address, const std::string& appId,
                           const std::string& appVersion, const std::string& userName)
    : m_address(address), m_listener(std::make_unique<PeerListener>()) {
    LoadBalancing::ClientConstructOptions options;
    options.setRegionSelectionMode(LoadBalancing::REGION_SELECT_SELECT);
    m_client = std::make_unique<LoadBalancing::Client>(*m_listener, Common::JString(appId),
                                                       Common::JString(appVersion), options);
    // The client needs the listener at construction, so the pointer back can only be filled in
    // afterwards.
    m_listener->client = m_client.get();
    m_userName = userName;
}

ScriptedPeer::~ScriptedPeer() {
    // The client refers to the listener and therefore has to go first.
    m_client.reset();
    m_listener.reset();
}

bool ScriptedPeer::connectAndJoin() {
    LoadBalancing::AuthenticationValues auth;
    // The user id derives from the name: "bob" becomes "bob-id".
    auth.setUserID(Common::JString(m_userName + "-id"));
    LoadBalancing::ConnectOptions options(auth, Common::JString(m_userName), Common::JString(m_address));
    // Clearing the flag keeps an earlier disconnect from being taken for one of this attempt.
    // Events already received are kept.
    m_listener->disconnected = false;
    // The result covers the connect call alone; the room is requested later, from connectReturn.
    return m_client->connect(options);
}

void ScriptedPeer::service() { m_client->service(true); }

bool ScriptedPeer::serviceUntil(const std::function<bool()>& cond, double maxWallSeconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxWallSeconds);
    for (;;) {
        // Servicing and testing come before the deadline check, so even a bound of 0 seconds gets
        // one full pass.
        service();
        if (cond()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool ScriptedPeer::sendText(const std::string& text, nByte code) {
    // No terminator is added: "hi" travels as two bytes.
    return sendBytes(std::vector<uint8_t>(text.begin(), text.end()), code);
}

bool ScriptedPeer::sendBytes(const std::vector<uint8_t>& bytes, nByte code) {
    Common::ByteArray payload(bytes.data(), static_cast<int>(bytes.size()));
    return m_client->opRaiseEvent(true, payload, code);
}

bool ScriptedPeer::leave() { return m_client->opLeaveRoom(); }

void ScriptedPeer::disconnect() { m_client->disconnect(); }

void ScriptedPeer::drop() { dropLink(*m_client); }

bool ScriptedPeer::inRoom() const { return m_client->getIsInRoom(); }

bool ScriptedPeer::disconnected() const { return m_listener->disconnected; }

int ScriptedPeer::localNr() const { return m_client->getLocalPlayerNr(); }

const std::vector<ScriptedPeer::Received>& ScriptedPeer::received() const { return m_listener->received; }

std::vector<std::string> ScriptedPeer::callbacks() const { return logOf(*m_client); }

LoadBalancing::Client& ScriptedPeer::client() { return *m_client; }

}  // namespace rtstandin
