// The realtime client's callbacks, received on PhotonManager's service thread inside each
// service call and forwarded to PhotonManager. Holds no data.
#pragma once

#include "realtime/LoadBalancing.h"

// PhotonManager makes one listener per connection and hands it to the client by reference, so it
// is created before the client and deleted after it.
class LoadBalancingListener : public ExitGames::LoadBalancing::Listener {
public:
    ~LoadBalancingListener() override {}

    // The client's log lines are dropped.
    void debugReturn(int level, const ExitGames::Common::JString& text) override;
    void connectionErrorReturn(int errorCode) override;
    void clientErrorReturn(int errorCode) override;
    // Warnings are dropped and leave the connection as it is.
    void warningReturn(int warningCode) override;
    void serverErrorReturn(int errorCode) override;
    void joinRoomEventAction(int playerNr, const ExitGames::Common::JVector<int>& playerNrs,
                             const ExitGames::LoadBalancing::Player& player) override;
    // A leave event counts as the opponent's going, whichever number it carries: the room holds
    // two players.
    void leaveRoomEventAction(int playerNr, bool isInactive) override;
    void customEventAction(int playerNr, ExitGames::Common::nByte eventCode,
                           const ExitGames::Common::Object& content) override;
    // On code 0 the room request follows from the service loop, not from inside this callback;
    // other codes go to errorProc.
    void connectReturn(int errorCode, const ExitGames::Common::JString& errorText,
                       const ExitGames::Common::JString& region,
                       const ExitGames::Common::JString& cluster) override;
    void disconnectReturn() override;
    // localPlayerNr has to reach the manager before the join events do, because joinedRoom
    // compares their numbers with it.
    void joinRandomOrCreateRoomReturn(int localPlayerNr, const ExitGames::Common::Hashtable& roomProperties,
                                      const ExitGames::Common::Hashtable& playerProperties, int errorCode,
                                      const ExitGames::Common::JString& errorText) override;
    void leaveRoomReturn(int errorCode, const ExitGames::Common::JString& errorText) override;
    void onAvailableRegions(const ExitGames::Common::JVector<ExitGames::Common::JString>& names,
                            const ExitGames::Common::JVector<ExitGames::Common::JString>& addresses) override;
};
