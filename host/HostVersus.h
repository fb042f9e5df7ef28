// The versus exchange of two hosts through the loopback relay, for the headless `play`
// command: a realtime client that joins a two-player room and carries the turn records and
// the end messages between the two stand-in play scenes.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace host {

class VersusLink {
public:
    enum class State { Connecting, WaitingForPeer, Playing, PeerLeft, Failed };

    struct TurnRecord {
        int remaining = 0;
        int action = 0;  // 0 a tile removed, 1 restored
        int removedCount = 0;
        int floor = 0, column = 0, row = 0;
    };
    struct Incoming {
        bool isTurn = false;
        TurnRecord turn;
        std::string cmd;  // "mg_end_w", "mg_end" (texts)
        int result = 0;
    };

    // userName tells the two hosts apart in the relay's log.
    VersusLink(const std::string& address, const std::string& userName);
    ~VersusLink();
    VersusLink(const VersusLink&) = delete;
    VersusLink& operator=(const VersusLink&) = delete;

    bool start();      // connect; false when the attempt cannot start
    void service();    // one pass of the client: send, receive, callbacks
    State state() const;
    std::string failure() const;
    // True for the player who made the room (it picks nothing here; shown in the log only).
    bool firstInRoom() const;

    void sendTurn(const unsigned char record[16]);
    void sendText(const std::string& json);
    bool poll(Incoming& out);  // oldest received message; false when none
    void leave();              // leave the room and disconnect (bounded number of passes)

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

// Reads a 16-byte turn record ("kwpz", id 1004, big-endian fields); false when it is not one.
bool readTurnRecord(const unsigned char* data, int size, VersusLink::TurnRecord& out);
// A message from the other host: a turn record, or the end texts {"cmd": "mg_end_w" or
// "mg_end", "result": 0 the sender won, 1 it lost, 2 draw}. False for anything else.
bool readVersusMessage(const unsigned char* data, int size, VersusLink::Incoming& out);

}  // namespace host
