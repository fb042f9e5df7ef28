// The realtime transport of the versus mode: one client of the realtime service, a random
// two-player room, reliable events to the other player. A service thread of its own calls the
// client every 50 ms; what the game must learn arrives as game messages in AppManager's queue.
#pragma once

#include <pthread.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>

#include "realtime/LoadBalancing.h"

class LoadBalancingListener;

class PhotonManager {
public:
    // Connection states.
    enum {
        STATE_IDLE = 0,
        STATE_CONNECTING = 1,
        STATE_CONNECTED = 2,
        STATE_MATCHMAKING = 3,  // join-or-create asked for, and while in the room
        STATE_LEAVING = 4,
        STATE_FINISHED = 5,
    };
    // Service passes in the leaving state before the loop gives up on the disconnect report.
    static const int kLeaveTickLimit = 100;
    // The longest payload sent or taken from a peer.
    static const int kMaxPayload = 32767;

    static PhotonManager* getInstance();
    // Stops the service thread, waits for its end and destroys the instance.
    static void closeInstance();

    virtual ~PhotonManager();

    // Engine thread.
    void connectPhotonSvr(const char* appId, const char* appVersion);
    void disconnectPhotonSvr();
    // Raises length bytes reliably (event code 0) to the other player when connected; a
    // payload longer than kMaxPayload is not sent.
    void sendData(const unsigned char* data, int length);

    // Service thread (the listener's callbacks, inside the client's service call).
    void errorProc(int code);
    void connectTimeOut();
    void setRegion(const ExitGames::Common::JString& region);
    // After the room was left, whatever the result: the connection ends.
    void disconnectAfterLeave();
    // The region list offered was empty: nothing to select, so the connection is given up.
    void noRegion();
    void recvData(const ExitGames::Common::Object& content);
    void recvDataProc();
    void setGameData(const unsigned char* data, int length);
    void serviceLoopEnd();
    void gameDataProc();

    // Room events.
    void setDataMessage(const std::string& record);
    void connected();
    void createRoom(int nr);
    void joinedRoom(int nr, std::string name, std::string id);
    void leaveOpponent();
    void disconnected();

    // The device identity, read once by connectPhotonSvr on the engine thread.
    std::string deviceId();

    // For tests and diagnostics.
    int getState();
    int getLeaveTicks();
    bool hasClient();
    int getLocalPlayerNr();
    std::string getUserName();
    // Thread creation, replaceable by tests to see a failed start.
    typedef int (*ThreadStarter)(pthread_t* thread, void* (*run)(void*), void* arg);
    static void setThreadStarterForTests(ThreadStarter starter);

    static PhotonManager* m_pInstance;
    static std::atomic<bool> m_bThreadRunning;

private:
    PhotonManager();
    void setState(int state);  // with the leave ticks reset, as every change to 0, 1, 4, 5
    void leave();
    void runService();
    static void* serviceThreadMain(void* self);
    void destroyClient();
    void joinServiceThread();
    void queueOnMessage(const std::string& text);

    LoadBalancingListener* m_listener;
    ExitGames::LoadBalancing::Client* m_client;
    std::mutex m_recvLock;
    std::deque<ExitGames::Common::Object> m_recvQueue;
    char m_userName[16];
    std::string m_myName;
    std::string m_myId;
    unsigned char m_state;
    signed char m_leaveTicks;
    int m_localPlayerNr;
    std::recursive_mutex m_clientLock;

    std::string m_deviceId;
    bool m_disconroomSent;  // under m_clientLock: one "disconroom" per connection
    // The service thread; started and joined only on the engine thread.
    pthread_t m_thread;
    bool m_threadStarted;
};
