/*
 * Turns the realtime client's callbacks into PhotonManager calls, sorting results from errors by
 * their code. They arrive inside the manager's service call with its client lock held; that lock
 * is recursive, so the manager methods called here can take it again. A usual session brings the
 * region list, the connect result, the join result, join and custom events, then the leave result
 * and the disconnect.
 */
#include "bridge/LoadBalancingListener.h"

#include "bridge/PhotonManager.h"

using ExitGames::Common::Hashtable;
using ExitGames::Common::JString;
using ExitGames::Common::JVector;
using ExitGames::Common::nByte;
using ExitGames::Common::Object;

void LoadBalancingListener::debugReturn(int, const JString&) {}

void LoadBalancingListener::connectionErrorReturn(int errorCode) { PhotonManager::getInstance()->errorProc(errorCode); }

void LoadBalancingListener::clientErrorReturn(int errorCode) { PhotonManager::getInstance()->errorProc(errorCode); }

void LoadBalancingListener::warningReturn(int) {}

void LoadBalancingListener::serverErrorReturn(int errorCode) { PhotonManager::getInstance()->errorProc(errorCode); }

// The name is the joining player's but the id is this device's own; joinedRoom uses them only when
// playerNr is the local player.
void LoadBalancingListener::joinRoomEventAction(int playerNr, const JVector<int>&,
                                                const ExitGames::LoadBalancing::Player& player) {
    PhotonManager* pm = PhotonManager::getInstance();
    // The identity kept by the connect: the settings store belongs to the engine thread.
    pm->joinedRoom(playerNr, player.getName().toUTF8(), pm->deviceId());
}

void LoadBalancingListener::leaveRoomEventAction(int, bool) { PhotonManager::getInstance()->leaveOpponent(); }

void LoadBalancingListener::customEventAction(int, nByte eventCode, const Object& content) {
    // Game data travels under event code 0, the code sendData raises.
    if (eventCode != 0) return;
    PhotonManager::getInstance()->recvData(content);
}

void LoadBalancingListener::connectReturn(int errorCode, const JString&, const JString&, const JString&) {
    if (errorCode == 0)
        PhotonManager::getInstance()->connected();
    else
        PhotonManager::getInstance()->errorProc(errorCode);
}

void LoadBalancingListener::disconnectReturn() {
    PhotonManager* pm = PhotonManager::getInstance();
    // This marks the end as announced, so runService does not announce it again after
    // serviceLoopEnd has stopped its loop.
    pm->disconnected();
    pm->serviceLoopEnd();
}

void LoadBalancingListener::joinRandomOrCreateRoomReturn(int localPlayerNr, const Hashtable&, const Hashtable&,
                                                         int errorCode, const JString&) {
    if (errorCode == 0)
        PhotonManager::getInstance()->createRoom(localPlayerNr);
    else
        PhotonManager::getInstance()->errorProc(errorCode);
}

// Whatever the result, the connection ends.
void LoadBalancingListener::leaveRoomReturn(int, const JString&) { PhotonManager::getInstance()->disconnectAfterLeave(); }

void LoadBalancingListener::onAvailableRegions(const JVector<JString>& names, const JVector<JString>&) {
    // An empty list leaves no region to select, so the connection is dropped.
    if (names.size() == 0)
        PhotonManager::getInstance()->noRegion();
    else
        PhotonManager::getInstance()->setRegion(names[0]);
}
