// Configuration and test hooks of the realtime client: the name-server address, the
// in-process hub, fault injection, per-client call and callback logs, and a scripted peer.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "realtime/LoadBalancing.h"
#include "realtime/RoomServer.h"

namespace rtstandin {

using ExitGames::Common::nByte;

// Address that ConnectOptions::M_NAMESERVER stands for: "inproc://NAME" or
// "tcp://127.0.0.1:PORT". When unset (empty), $GAME_RT_ADDR is used.
void setNameServer(const std::string& address);
std::string nameServer();
// The address a connect to M_NAMESERVER goes to right now ("" when none).
std::string resolveNameServer();

struct Faults {
    bool refuseHello = false;          // the hello is answered with a refusal
    bool failJoin = false;             // every join-or-create fails
    int dropLinkAfterFrames = -1;      // the link drops after this many received frames
    int delayDeliveryPasses = 0;       // received frames wait this many service passes
    std::set<nByte> dropEventCodes;    // received events with these codes are lost
    bool noRegions = false;            // the region list offered is empty
    bool ignoreLeaveAndDisconnect = false;  // leave and disconnect are never answered
};

// Faults for clients whose user name starts with the prefix ("" = every client); taken
// when a client connects. The longest matching prefix wins.
void setFaults(const std::string& userNamePrefix, const Faults& faults);
void clearFaults();

// Clears the name server, the faults and every hub.
void resetForTests();

// In-process room server, shared by every client connecting to "inproc://NAME".
class Hub {
public:
    static std::shared_ptr<Hub> named(const std::string& name);

    size_t connectionCount() const;
    size_t roomCount() const;

    // Used by the hub's links.
    uint32_t attach();
    void send(uint32_t conn, const wire::Frame& frame);
    // Next frame for conn; closed is set once the server closed it and nothing is left.
    bool take(uint32_t conn, wire::Frame& frame, bool& closed);
    void detach(uint32_t conn);

private:
    struct Inbox {
        std::deque<wire::Frame> frames;
        bool closed = false;
    };
    void route(std::vector<RoomServer::Outgoing>& out);
    void closeLocked(uint32_t conn, std::vector<RoomServer::Outgoing>& out);

    mutable std::mutex m_mutex;
    RoomServer m_server;
    std::map<uint32_t, Inbox> m_inboxes;
};

// Calls a client made ("call:...") and callbacks it delivered ("cb:..."), in order.
std::vector<std::string> logOf(const ExitGames::LoadBalancing::Client& client);
// Breaks the client's link as a network failure would: no BYE; the client reports the loss
// in its next service().
void dropLink(ExitGames::LoadBalancing::Client& client);

// The other player, in the same process: a plain client with its own listener that joins a
// random two-player room on connect. Serviced by hand by the test.
class ScriptedPeer {
public:
    struct Received {
        int sender;
        nByte code;
        std::vector<uint8_t> bytes;
        std::string text() const { return std::string(bytes.begin(), bytes.end()); }
    };

    ScriptedPeer(const std::string& address, const std::string& appId, const std::string& appVersion,
                 const std::string& userName);
    ~ScriptedPeer();

    bool connectAndJoin();
    void service();
    // Services about every millisecond until cond holds or the wall-time bound passes.
    bool serviceUntil(const std::function<bool()>& cond, double maxWallSeconds = 5.0);

    bool sendText(const std::string& text, nByte code = 0);
    bool sendBytes(const std::vector<uint8_t>& bytes, nByte code = 0);
    bool leave();
    void disconnect();
    void drop();

    bool inRoom() const;
    bool disconnected() const;
    int localNr() const;
    const std::vector<Received>& received() const;
    std::vector<std::string> callbacks() const;
    ExitGames::LoadBalancing::Client& client();

private:
    struct PeerListener;
    std::string m_address;
    std::string m_userName;
    std::unique_ptr<PeerListener> m_listener;
    std::unique_ptr<ExitGames::LoadBalancing::Client> m_client;
};

}  // namespace rtstandin
