/*
 * Runs one realtime connection at a time on its own thread and turns what happens there into JSON
 * messages for the game. The engine thread connects, sends and leaves; the service thread drives
 * the client, asks for a two-player room once connected and passes on received payloads. Listener
 * callbacks and the service loop move the state from connecting through connected, matchmaking and
 * leaving to finished, from where a new connect may start. m_clientLock guards the client and the
 * state, m_recvLock the queue of payloads.
 */
#include "bridge/PhotonManager.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "bridge/LoadBalancingListener.h"
#include "core/AppManager.h"
#include "core/MessageJson.h"
#include "foundation/ByteOrder.h"

using namespace ExitGames;

PhotonManager* PhotonManager::m_pInstance = nullptr;
// Static, so closeInstance can clear it without an instance; atomic, since the loop tests it
// without a lock.
std::atomic<bool> PhotonManager::m_bThreadRunning{false};

namespace {

int startPosixThread(pthread_t* thread, void* (*run)(void*), void* arg) {
    return pthread_create(thread, nullptr, run, arg);
}

PhotonManager::ThreadStarter s_threadStarter = startPosixThread;

// Recursive, because callbacks arrive inside service with the lock already held and take it again.
// Where both locks are needed, m_clientLock is taken before m_recvLock; the reverse order could
// deadlock.
typedef std::lock_guard<std::recursive_mutex> ClientGuard;

const unsigned kServicePauseUs = 50 * 1000;

}  // namespace

PhotonManager* PhotonManager::getInstance() {
    if (m_pInstance == nullptr) m_pInstance = new PhotonManager();
    return m_pInstance;
}

void PhotonManager::closeInstance() {
    // Cleared before the join: otherwise the loop could keep running and the join would not
    // return.
    m_bThreadRunning = false;
    if (m_pInstance == nullptr) return;
    // Always wait for the thread's end, even when its loop already stopped by itself: it
    // may still be destroying the client and the listener.
    m_pInstance->joinServiceThread();
    delete m_pInstance;
    m_pInstance = nullptr;
}

void PhotonManager::setThreadStarterForTests(ThreadStarter starter) {
    s_threadStarter = starter ? starter : startPosixThread;
}

PhotonManager::PhotonManager()
    : m_listener(nullptr), m_client(nullptr), m_state(STATE_IDLE), m_leaveTicks(0), m_localPlayerNr(0),
      m_disconroomSent(false), m_thread(), m_threadStarted(false) {
    m_userName[0] = '\0';
    m_bThreadRunning = false;
}

PhotonManager::~PhotonManager() {
    // The thread uses the client, so it has to end first. The run flag must already be false here,
    // as closeInstance makes it.
    joinServiceThread();
    destroyClient();
    std::lock_guard<std::mutex> lock(m_recvLock);
    m_recvQueue.clear();
}

void PhotonManager::setState(int state) {
    m_state = static_cast<unsigned char>(state);
    // Every entry into STATE_LEAVING thus counts its ticks from 0. leave does nothing while
    // already leaving, so repeated errors cannot put off the limit.
    m_leaveTicks = 0;
}

void PhotonManager::destroyClient() {
    ClientGuard guard(m_clientLock);
    delete m_client;
    m_client = nullptr;
    delete m_listener;
    m_listener = nullptr;
}

// Never called with m_clientLock or msglock held: the thread takes both on its way out.
void PhotonManager::joinServiceThread() {
    if (!m_threadStarted) return;
    pthread_join(m_thread, nullptr);
    m_threadStarted = false;
}

// ---------------------------------------------------------------- engine thread

void PhotonManager::connectPhotonSvr(const char* appId, const char* appVersion) {
    {
        ClientGuard guard(m_clientLock);
        // The state alone is not enough: serviceLoopEnd sets STATE_FINISHED while the thread still
        // has the old client. A connect in that gap is ignored, not queued.
        if (m_client || m_listener) return;
        if (m_state != STATE_IDLE && m_state != STATE_FINISHED) return;
    }
    // The previous connection's thread has destroyed its client and only has to end.
    joinServiceThread();

    // Read here, on the engine thread: the settings store is not the service thread's.
    AppManager* app = AppManager::peekAppManager();
    m_deviceId = app ? app->getUUID() : std::string();

    // Held to the end of the method, so the new thread waits at its first lock until the client is
    // complete and m_threadStarted is set.
    ClientGuard guard(m_clientLock);
    {
        std::lock_guard<std::mutex> lock(m_recvLock);
        // Payloads left from the last connection must not reach the new match.
        m_recvQueue.clear();
    }
    setState(STATE_CONNECTING);
    m_disconroomSent = false;
    m_localPlayerNr = 0;
    // Set before the thread starts: its loop tests the flag first and would otherwise end at once.
    m_bThreadRunning = true;

    m_listener = new LoadBalancingListener();
    LoadBalancing::ClientConstructOptions options(0, false, 0, false, 1);
    options.setAutoLobbyStats(true);
    options.setRegionSelectionMode(2);
    m_client = new LoadBalancing::Client(*m_listener, Common::JString(appId ? appId : ""),
                                         Common::JString(appVersion ? appVersion : ""), options);
    m_client->setDebugOutputLevel(2);
    m_client->getLogger().setListener(*m_listener);
    m_client->getLogger().setDebugOutputLevel(2);

    if (s_threadStarter(&m_thread, serviceThreadMain, this) != 0) {
        // No thread, no connection: back to a state that accepts the next connect.
        m_bThreadRunning = false;
        // No runService will clean up here, so the client and listener go now. m_threadStarted is
        // still false, so a later join returns at once.
        destroyClient();
        setState(STATE_FINISHED);
        return;
    }
    m_threadStarted = true;
}

void PhotonManager::disconnectPhotonSvr() { leave(); }

void PhotonManager::sendData(const unsigned char* data, int length) {
    if (length < 0 || length > kMaxPayload) return;
    ClientGuard guard(m_clientLock);
    if (!m_client || (m_state != STATE_CONNECTED && m_state != STATE_MATCHMAKING)) return;
    static const unsigned char kEmpty = 0;
    Common::ByteArray payload(data ? data : &kEmpty, data ? length : 0);
    LoadBalancing::RaiseEventOptions options(0, 0, nullptr, 0, 0, 0, LoadBalancing::WebFlags(0), 0);
    m_client->opRaiseEvent(true, payload, 0, options);
}

// ---------------------------------------------------------------- leave

void PhotonManager::leave() {
    ClientGuard guard(m_clientLock);
    if (!m_client || (m_state != STATE_CONNECTED && m_state != STATE_MATCHMAKING)) return;
    // From here the service loop counts its passes and forces the end if no disconnect callback
    // comes.
    setState(STATE_LEAVING);
    // An accepted leave request ends in the leave result, which disconnects.
    if (m_client->getIsInRoom() && m_client->opLeaveRoom(false, false)) return;
    // Not in a room, or the request was not accepted: no leave result will come, so disconnect
    // directly.
    m_client->disconnect();
}

void PhotonManager::errorProc(int) { leave(); }

void PhotonManager::connectTimeOut() { leave(); }

void PhotonManager::disconnectAfterLeave() {
    ClientGuard guard(m_clientLock);
    if (m_client) m_client->disconnect();
}

void PhotonManager::setRegion(const Common::JString& region) {
    ClientGuard guard(m_clientLock);
    if (m_client) m_client->selectRegion(region);
}

void PhotonManager::noRegion() {
    ClientGuard guard(m_clientLock);
    if (m_client) m_client->disconnect();
}

// ---------------------------------------------------------------- service thread

void* PhotonManager::serviceThreadMain(void* self) {
    static_cast<PhotonManager*>(self)->runService();
    return nullptr;
}

void PhotonManager::runService() {
    {
        ClientGuard guard(m_clientLock);
        const unsigned int now = Common::getTimeUnix();
        // At time 1700000000 the name becomes user1700000000 and the user id 1700000000. Later
        // connections of this manager keep the name but take their id from the new time.
        if (m_userName[0] == '\0') std::snprintf(m_userName, sizeof m_userName, "user%u", now);
        char userId[16];
        std::snprintf(userId, sizeof userId, "%u", now);
        LoadBalancing::AuthenticationValues auth;
        LoadBalancing::ConnectOptions options(auth, Common::JString(), LoadBalancing::ConnectOptions::M_NAMESERVER, 0,
                                              false);
        LoadBalancing::AuthenticationValues userAuth;
        userAuth.setUserID(Common::JString(userId));
        options.setAuthenticationValues(userAuth);
        options.setUsername(Common::JString(m_userName));
        options.setTryUseDatagramEncryption(true);
        if (m_client) m_client->connect(options);
    }

    while (m_bThreadRunning) {
        {
            ClientGuard guard(m_clientLock);
            if (m_client) m_client->service(true);
        }
        // The lock is free during the pause, which lets the engine thread send or leave. 50 ms
        // gives at most 20 passes a second.
        usleep(kServicePauseUs);
        {
            ClientGuard guard(m_clientLock);
            if (m_bThreadRunning && m_client) {
                if (m_state == STATE_LEAVING) {
                    // One tick per pass, so the wait lasts at least kLeaveTickLimit times 50 ms.
                    // Clearing the flag ends the loop even when the disconnect callback does not
                    // arrive.
                    if (++m_leaveTicks >= kLeaveTickLimit) {
                        m_bThreadRunning = false;
                        m_client->disconnect();
                    }
                } else if (m_state == STATE_CONNECTED) {
                    // Changed before the request, so later passes do not ask for a room again.
                    m_state = STATE_MATCHMAKING;
                    LoadBalancing::RoomOptions room(true, true, 0, Common::Hashtable(), Common::JVector<Common::JString>(),
                                                    Common::JString(), 0, 0, 0, false, nullptr, false, 0);
                    room.setMaxPlayers(2);
                    m_client->opJoinRandomOrCreateRoom(Common::JString(), room, Common::Hashtable(), 0, 0,
                                                       Common::JString(), 0, Common::JString(),
                                                       Common::JVector<Common::JString>());
                }
            }
        }
        if (!m_bThreadRunning) break;
        recvDataProc();
    }

    // Whatever ended the loop, the manager goes back to a state that accepts a new connect,
    // and the game hears of the end once.
    ClientGuard guard(m_clientLock);
    destroyClient();
    if (m_state != STATE_FINISHED) setState(STATE_FINISHED);
    // Still false when closeInstance or the tick limit stopped the loop without a disconnect
    // callback.
    if (!m_disconroomSent) disconnected();
}

void PhotonManager::serviceLoopEnd() {
    ClientGuard guard(m_clientLock);
    // Only stops the loop: this runs inside the client's own disconnect callback, where deleting
    // the client would destroy it under its caller. runService deletes it afterwards.
    m_bThreadRunning = false;
    setState(STATE_FINISHED);
}

void PhotonManager::gameDataProc() {}

void PhotonManager::recvData(const Common::Object& content) {
    std::lock_guard<std::mutex> lock(m_recvLock);
    m_recvQueue.push_back(content);
}

void PhotonManager::recvDataProc() {
    Common::Object content;
    {
        std::lock_guard<std::mutex> lock(m_recvLock);
        // One payload is taken per pass, in order of arrival: three waiting payloads need three
        // passes.
        if (m_recvQueue.empty()) return;
        content = m_recvQueue.front();
        m_recvQueue.pop_front();
    }
    const Common::nByte* data = nullptr;
    int count = 0;
    if (!content.isByteArray() || !content.getByteArray(data, count)) return;
    // The true size: a peer's oversized payload is dropped, never narrowed.
    if (count < 0 || count > kMaxPayload) return;
    std::vector<unsigned char> copy(data, data + count);
    setGameData(copy.data(), count);
}

void PhotonManager::setGameData(const unsigned char* data, int length) {
    if (length < 0 || (length > 0 && data == nullptr)) return;
    std::string text;
    // A payload starting with kwpz is a binary turn record: cn in bytes 8 and 9, cd in 10, sc in
    // 11 and 12, then l1, c1 and r1 in 13, 14 and 15. Bytes 4 to 7 and those past 15 are not read.
    // A record of 15 bytes is dropped, while a payload without the tag, or shorter than it, goes
    // on as text.
    if (length >= 4 && std::memcmp(data, "kwpz", 4) == 0) {
        if (length < 16) return;  // a cut turn record
        Json::Value turn(Json::objectValue);
        turn["cmd"] = "mg_trnd";
        turn["ki"] = 0;
        turn["ti"] = 0;
        turn["cn"] = bytesTouInt(data + 8, 2);
        turn["cd"] = bytesTouInt(data + 10, 1);
        turn["sc"] = bytesTouInt(data + 11, 2);
        turn["l1"] = bytesTouInt(data + 13, 1);
        turn["c1"] = bytesTouInt(data + 14, 1);
        turn["r1"] = bytesTouInt(data + 15, 1);
        text = msgjson::styled(turn);
    } else {
        text.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    }
    queueOnMessage(text);
}

void PhotonManager::queueOnMessage(const std::string& text) {
    Json::Value message(Json::objectValue);
    message["cmd"] = "onmessage";
    message["ret_code"] = "0";
    message["rmsg"] = text;
    AppManager::setGameMessage(msgjson::styled(message));
}

// ---------------------------------------------------------------- room events

void PhotonManager::setDataMessage(const std::string& record) {
    Json::Value message(Json::objectValue);
    // Room events go out as onsetdata and the peer's payloads as onmessage, which keeps the two
    // apart for the game.
    message["cmd"] = "onsetdata";
    message["ret_code"] = "0";
    message["rmsg"] = record;
    AppManager::setGameMessage(msgjson::styled(message));
}

namespace {

std::string roomRecord(const char* com) {
    Json::Value record(Json::objectValue);
    record["setdatacom"] = com;
    return msgjson::styled(record);
}

}  // namespace

void PhotonManager::connected() {
    {
        ClientGuard guard(m_clientLock);
        m_state = STATE_CONNECTED;
    }
    setDataMessage(roomRecord("conserver"));
}

void PhotonManager::createRoom(int nr) {
    {
        ClientGuard guard(m_clientLock);
        m_localPlayerNr = nr;
    }
    setDataMessage(roomRecord("createroom"));
}

void PhotonManager::joinedRoom(int nr, std::string name, std::string id) {
    ClientGuard guard(m_clientLock);
    bool introduce = true;
    // Player 1, alone in the room, sees its own number: setmy is queued and nothing is sent. When
    // player 2 joins, player 1 sees number 2 and sends its data; player 2 sees its own number,
    // queues setmy and sends its data too. So both sides introduce themselves once both are
    // present.
    if (nr == m_localPlayerNr) {
        m_myName = name;
        m_myId = id;
        Json::Value record(Json::objectValue);
        record["setdatacom"] = "setmy";
        record["realname"] = name;
        record["name"] = name;
        record["parid"] = id;
        setDataMessage(msgjson::styled(record));
        // The first player introduces itself when the second arrives.
        introduce = nr == 2;
    }
    if (!introduce) return;
    Json::Value intro(Json::objectValue);
    intro["cmd"] = "sendmydata";
    intro["realname"] = m_myName;
    intro["name"] = "opponent";
    intro["parid"] = m_myId;
    const std::string text = msgjson::styled(intro);
    sendData(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
}

void PhotonManager::leaveOpponent() {
    // Queued before leave, so the game gets oppout ahead of the disconroom that follows.
    setDataMessage(roomRecord("oppout"));
    leave();
}

void PhotonManager::disconnected() {
    {
        ClientGuard guard(m_clientLock);
        // Keeps runService from announcing the same end a second time.
        m_disconroomSent = true;
    }
    setDataMessage(roomRecord("disconroom"));
}

std::string PhotonManager::deviceId() {
    ClientGuard guard(m_clientLock);
    return m_deviceId;
}

// The getters copy under the lock, so a caller may wait while a service call runs.
int PhotonManager::getState() {
    ClientGuard guard(m_clientLock);
    return m_state;
}

int PhotonManager::getLeaveTicks() {
    ClientGuard guard(m_clientLock);
    return m_leaveTicks;
}

bool PhotonManager::hasClient() {
    ClientGuard guard(m_clientLock);
    return m_client != nullptr;
}

int PhotonManager::getLocalPlayerNr() {
    ClientGuard guard(m_clientLock);
    return m_localPlayerNr;
}

std::string PhotonManager::getUserName() {
    ClientGuard guard(m_clientLock);
    return m_userName;
}
