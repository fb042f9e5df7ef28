// The realtime client: connect, join or create a room, raise and receive events, leave,
// disconnect. Callbacks arrive only inside Client::service(), on the calling thread.
#pragma once

#include <memory>

#include "realtime/Common.h"

namespace rtstandin {
// Declared here and defined in Client.cpp, so code using this header does not depend on the
// session's internals.
struct ClientCore;
}

namespace ExitGames {
namespace LoadBalancing {

using Common::Hashtable;
using Common::JString;
using Common::JVector;
using Common::nByte;

// Region selection modes: 0 and 1 let the client pick the first region, 2 asks the listener.
enum RegionSelectionMode { REGION_SELECT_DEFAULT = 0, REGION_SELECT_BEST = 1, REGION_SELECT_SELECT = 2 };

// Settings fixed for the client's whole life: the core copies them at construction, so later
// changes to this object have no effect on it.
class ClientConstructOptions {
public:
    // The five values change nothing here.
    ClientConstructOptions(int transport = 0, bool flagA = false, int mode = 0, bool flagB = false,
                           int format = 1) {
        (void)transport; (void)flagA; (void)mode; (void)flagB; (void)format;
    }

    ClientConstructOptions& setAutoLobbyStats(bool on) { m_autoLobbyStats = on; return *this; }
    // The core tests for REGION_SELECT_SELECT alone; any other number behaves like the default.
    ClientConstructOptions& setRegionSelectionMode(int mode) { m_regionSelectionMode = mode; return *this; }
    bool getAutoLobbyStats() const { return m_autoLobbyStats; }
    int getRegionSelectionMode() const { return m_regionSelectionMode; }

private:
    bool m_autoLobbyStats = false;
    int m_regionSelectionMode = REGION_SELECT_DEFAULT;
};

// Carries the user ID that is sent in the hello; it is empty unless set.
class AuthenticationValues {
public:
    AuthenticationValues() = default;
    AuthenticationValues& setUserID(const JString& id) { m_userId = id; return *this; }
    const JString& getUserID() const { return m_userId; }

private:
    JString m_userId;
};

// Read once by connect(), which copies what it needs, so a temporary is fine. The setters return
// the object itself and can be chained.
class ConnectOptions {
public:
    // Resolved when connect() runs: rtstandin::setNameServer, else $GAME_RT_ADDR.
    static const JString M_NAMESERVER;

    ConnectOptions(const AuthenticationValues& auth = AuthenticationValues(),
                   const JString& username = JString(), const JString& serverAddress = M_NAMESERVER,
                   int serverKind = 0, bool tryEncryption = false)
        : m_auth(auth), m_username(username), m_serverAddress(serverAddress),
          m_serverKind(serverKind), m_tryEncryption(tryEncryption) {}

    ConnectOptions& setAuthenticationValues(const AuthenticationValues& auth) { m_auth = auth; return *this; }
    // Besides being sent in the hello, the name selects the faults that apply to the session.
    ConnectOptions& setUsername(const JString& name) { m_username = name; return *this; }
    ConnectOptions& setServerAddress(const JString& address) { m_serverAddress = address; return *this; }
    ConnectOptions& setTryUseDatagramEncryption(bool on) { m_tryEncryption = on; return *this; }

    const AuthenticationValues& getAuthenticationValues() const { return m_auth; }
    const JString& getUsername() const { return m_username; }
    const JString& getServerAddress() const { return m_serverAddress; }
    int getServerKind() const { return m_serverKind; }
    bool getTryUseDatagramEncryption() const { return m_tryEncryption; }

private:
    AuthenticationValues m_auth;
    JString m_username;
    JString m_serverAddress;
    int m_serverKind;
    bool m_tryEncryption;
};

class RoomOptions {
public:
    // Only visibility, openness and the player limit have an effect (0 = no limit).
    RoomOptions(bool isVisible = true, bool isOpen = true, nByte maxPlayers = 0,
                const Hashtable& customRoomProperties = Hashtable(),
                const JVector<JString>& propsListedInLobby = JVector<JString>(),
                const JString& lobbyName = JString(), nByte lobbyType = 0, int playerTtl = 0,
                int emptyRoomTtl = 0, bool suppressRoomEvents = false,
                const JVector<JString>* plugins = nullptr, bool publishUserId = false,
                nByte directMode = 0)
        : m_isVisible(isVisible), m_isOpen(isOpen), m_maxPlayers(maxPlayers) {
        (void)customRoomProperties; (void)propsListedInLobby; (void)lobbyName; (void)lobbyType;
        (void)playerTtl; (void)emptyRoomTtl; (void)suppressRoomEvents; (void)plugins;
        (void)publishUserId; (void)directMode;
    }

    RoomOptions& setIsVisible(bool on) { m_isVisible = on; return *this; }
    RoomOptions& setIsOpen(bool on) { m_isOpen = on; return *this; }
    // The limit travels as a single byte, so it ranges from 0 to 255.
    RoomOptions& setMaxPlayers(nByte count) { m_maxPlayers = count; return *this; }
    bool getIsVisible() const { return m_isVisible; }
    bool getIsOpen() const { return m_isOpen; }
    nByte getMaxPlayers() const { return m_maxPlayers; }

private:
    bool m_isVisible;
    bool m_isOpen;
    nByte m_maxPlayers;
};

class WebFlags {
public:
    explicit WebFlags(nByte flags = 0) : m_flags(flags) {}
    nByte getFlags() const { return m_flags; }

private:
    nByte m_flags;
};

class RaiseEventOptions {
public:
    // With no target list the event goes to every other player of the room; a list restricts
    // it to those player numbers. The other values have no effect.
    RaiseEventOptions(nByte channelID = 0, nByte eventCaching = 0, const int* targetPlayers = nullptr,
                      short numTargetPlayers = 0, nByte receiverGroup = 0, nByte interestGroup = 0,
                      const WebFlags& webFlags = WebFlags(), int cacheSliceIndex = 0)
        : m_targets(), m_receiverGroup(receiverGroup) {
        (void)channelID; (void)eventCaching; (void)interestGroup; (void)webFlags; (void)cacheSliceIndex;
        // The numbers are copied, so the caller's array may go away afterwards. A null pointer or
        // a count of zero or less leaves the list empty, which addresses the whole room and not
        // nobody.
        for (short i = 0; targetPlayers && i < numTargetPlayers; ++i) m_targets.add(targetPlayers[i]);
    }

    const JVector<int>& getTargetPlayers() const { return m_targets; }
    nByte getReceiverGroup() const { return m_receiverGroup; }

private:
    JVector<int> m_targets;
    nByte m_receiverGroup;
};

// A plain value that callbacks may copy and keep.
class Player {
public:
    Player() = default;
    Player(int number, const JString& name, const JString& userId)
        : m_number(number), m_name(name), m_userId(userId) {}
    int getNumber() const { return m_number; }
    const JString& getName() const { return m_name; }
    const JString& getUserID() const { return m_userId; }

private:
    // Marks a Player that was never filled in.
    int m_number = -1;
    JString m_name;
    JString m_userId;
};

// Receives the client's reports. The empty bodies let a subclass override just the callbacks it
// needs. The client's state has already changed when one runs, and operations may be called from
// inside it.
class Listener : public Common::BaseListener {
public:
    ~Listener() override = default;

    // Gets debug text unless the logger has been given a listener of its own.
    void debugReturn(int, const JString&) override {}

    // The link could not be opened or was lost; a disconnectReturn is queued right behind it.
    virtual void connectionErrorReturn(int) {}
    virtual void clientErrorReturn(int) {}
    virtual void warningReturn(int) {}
    virtual void serverErrorReturn(int) {}
    // Also reports the local player's own entry, right after the join result. The list holds the
    // numbers of the players in the room as the server sent them.
    virtual void joinRoomEventAction(int, const JVector<int>&, const Player&) {}
    // Not called for the local player, whose departure arrives as leaveRoomReturn. The flag is the
    // server's inactive mark.
    virtual void leaveRoomEventAction(int, bool) {}
    // The content belongs to the queued callback and is destroyed after delivery, so copy the
    // object to keep it.
    virtual void customEventAction(int, nByte, const Common::Object&) {}
    // Code 0 means connected, with the region and cluster filled in. Any other code is a refusal
    // with its text, and disconnectReturn comes next.
    virtual void connectReturn(int, const JString&, const JString&, const JString&) {}
    // Ends a session, whether it was requested, refused or lost. The client is disconnected by
    // then, so connect() can be called from here.
    virtual void disconnectReturn() {}
    virtual void createRoomReturn(int, const Hashtable&, const Hashtable&, int, const JString&) {}
    virtual void joinOrCreateRoomReturn(int, const Hashtable&, const Hashtable&, int, const JString&) {}
    // Success gives the local player number and error code 0; failure gives number 0, a non-zero
    // code and its text, and leaves the client connected for another try.
    virtual void joinRandomOrCreateRoomReturn(int, const Hashtable&, const Hashtable&, int, const JString&) {}
    virtual void joinRoomReturn(int, const Hashtable&, const Hashtable&, int, const JString&) {}
    virtual void joinRandomRoomReturn(int, const Hashtable&, const Hashtable&, int, const JString&) {}
    // The client is back in STATE_CONNECTED and can join again.
    virtual void leaveRoomReturn(int, const JString&) {}
    virtual void joinLobbyReturn() {}
    virtual void leaveLobbyReturn() {}
    virtual void onFindFriendsResponse() {}
    virtual void onLobbyStatsResponse(const Hashtable&) {}
    virtual void webRpcReturn(int, const JString&, const JString&, int, const Hashtable&) {}
    virtual void onRoomListUpdate() {}
    virtual void onRoomPropertiesChange(const Hashtable&) {}
    virtual void onPlayerPropertiesChange(int, const Hashtable&) {}
    virtual void onAppStatsUpdate() {}
    virtual void onLobbyStatsUpdate(const Hashtable&) {}
    virtual void onCacheSliceChanged(int) {}
    virtual void onMasterClientChanged(int, int) {}
    virtual void onCustomAuthenticationIntermediateStep(const Hashtable&) {}
    // Names and addresses in parallel, both possibly empty. The session waits until one of the
    // names is passed to selectRegion().
    virtual void onAvailableRegions(const JVector<JString>&, const JVector<JString>&) {}
    virtual void onSecretReceival(const JString&) {}
    virtual void onDirectConnectionEstablished(int) {}
    virtual void onDirectConnectionFailedToEstablish(int) {}
    virtual void onDirectMessage(const Common::Object&, int, bool) {}
    virtual void onCustomOperationResponse(const Hashtable&) {}
    virtual void onGetRoomListResponse(const JVector<JString>&, const JVector<JString>&) {}
};

// Not thread-safe: callers serialise every use. It may be created on one thread and
// serviced on another.
class Client {
public:
    // States reported by getState().
    enum State {
        STATE_DISCONNECTED = 0,
        STATE_CONNECTING = 1,    // link opening, hello sent
        // Entered only in region mode 2; selectRegion() and the following service() lead on.
        STATE_SELECTING_REGION = 2,
        STATE_CONNECTED = 3,     // in the lobby
        // Lasts until the server accepts or rejects the join.
        STATE_JOINING = 4,
        STATE_IN_ROOM = 5,
        // getIsInRoom() still returns true here, but new events are refused.
        STATE_LEAVING = 6,
        // Lasts from disconnect() to the next full service(), which closes the link and reports
        // it.
        STATE_DISCONNECTING = 7,
    };

    // The listener is kept by reference and must outlive the client.
    Client(Listener& listener, const JString& appId, const JString& appVersion,
           const ClientConstructOptions& options = ClientConstructOptions());
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    void setDebugOutputLevel(int level);
    Common::Logger& getLogger();

    // True means only that the attempt has begun; the outcome comes through connectReturn or
    // connectionErrorReturn. Returns false unless fully disconnected.
    bool connect(const ConnectOptions& options = ConnectOptions());
    // Has to be called regularly, because connecting, sending and receiving all advance here. With
    // false it pushes out queued frames once the hello has been sent, and delivers nothing.
    void service(bool dispatchIncoming = true);
    // Needs STATE_CONNECTED. True means the request was queued, with the answer in
    // joinRandomOrCreateRoomReturn.
    bool opJoinRandomOrCreateRoom(const JString& roomName = JString(),
                                  const RoomOptions& options = RoomOptions(),
                                  const Hashtable& customRoomProperties = Hashtable(),
                                  nByte maxPlayers = 0, nByte matchmakingMode = 0,
                                  const JString& lobbyName = JString(), nByte lobbyType = 0,
                                  const JString& sqlLobbyFilter = JString(),
                                  const JVector<JString>& expectedUsers = JVector<JString>());
    bool getIsInRoom() const;
    // Needs STATE_IN_ROOM, so a second call while leaving returns false.
    bool opLeaveRoom(bool willComeBack = false, bool sendAuthCookie = false);
    // Takes effect in the next full service(). Called from a callback, it also cancels the
    // callbacks still waiting in that round.
    void disconnect();
    // Returns false outside a room, for a payload that is not a byte array and for one that is too
    // large. True means queued, not delivered.
    bool opRaiseEvent(bool reliable, const Common::Object& payload, nByte eventCode,
                      const RaiseEventOptions& options = RaiseEventOptions());
    // Accepts one offered name per selection; a second call before the next full service() returns
    // false.
    bool selectRegion(const JString& region);

    // 0 until a join succeeds, and again after leaving or when the session ends.
    int getLocalPlayerNr() const;
    // Can run ahead of the callbacks: operations change it immediately, and received frames change
    // it before their callback is delivered.
    int getState() const;

private:
    // Lets ClientCore::of() reach m_core, which dropLink() and logOf() rely on.
    friend struct rtstandin::ClientCore;
    std::unique_ptr<rtstandin::ClientCore> m_core;
};

}  // namespace LoadBalancing
}  // namespace ExitGames
