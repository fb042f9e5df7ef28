// The room logic shared by the in-process hub and the loopback relay: hello, matchmaking
// into rooms, event forwarding in arrival order, leaving and peer loss.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "realtime/Wire.h"

namespace rtstandin {

// Error codes the room server and the client report.
enum ErrorCode : int {
    ERR_OK = 0,
    ERR_NO_ADDRESS = 1001,     // no or an unusable server address
    ERR_UNREACHABLE = 1002,    // the link could not be opened
    ERR_LINK_LOST = 1003,      // the link dropped
    ERR_REFUSED = 32767,       // hello refused (application or version unknown, protocol)
    ERR_JOIN_FAILED = 32760,   // no room could be joined or created
    ERR_NOT_IN_ROOM = 32759,
};

class RoomServer {
public:
    struct Outgoing {
        uint32_t conn;
        wire::Frame frame;
    };
    enum class Verdict { KEEP, CLOSE_AFTER_SEND, CLOSE_NOW };

    // appIdFilter: when not empty, hellos with another application id are refused.
    explicit RoomServer(std::string appIdFilter = std::string(), size_t maxRooms = 64);

    uint32_t open();
    Verdict onFrame(uint32_t conn, const wire::Frame& frame, std::vector<Outgoing>& out);
    // The connection is gone (BYE or not): the others in its room are told.
    void onClose(uint32_t conn, std::vector<Outgoing>& out);

    size_t connectionCount() const { return m_conns.size(); }
    size_t roomCount() const { return m_rooms.size(); }

private:
    struct Conn {
        bool welcomed = false;
        std::string appId, appVersion, userId, userName;
        uint32_t room = 0;  // 0: not in a room
        int32_t nr = 0;
    };
    struct Member {
        int32_t nr;
        uint32_t conn;
    };
    struct Room {
        std::string name, appId, appVersion;
        uint8_t maxPlayers = 0;
        bool visible = true, open = true, someoneLeft = false;
        int32_t nextNr = 1;
        std::vector<Member> members;  // arrival order
    };

    Verdict hello(uint32_t conn, Conn& c, wire::Reader& r, std::vector<Outgoing>& out);
    Verdict join(uint32_t conn, Conn& c, wire::Reader& r, std::vector<Outgoing>& out);
    Verdict raise(Conn& c, wire::Reader& r, std::vector<Outgoing>& out);
    void leaveRoom(uint32_t conn, Conn& c, std::vector<Outgoing>& out);
    bool joinable(const Room& room, const Conn& c, const std::string& name) const;

    std::string m_appIdFilter;
    size_t m_maxRooms;
    uint32_t m_nextConn = 1;
    uint32_t m_nextRoom = 1;
    std::map<uint32_t, Conn> m_conns;
    std::map<uint32_t, Room> m_rooms;
};

}  // namespace rtstandin
