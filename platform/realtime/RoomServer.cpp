/*
 * Turns one received frame at a time into room state changes and a list of frames to send, doing
 * no I/O itself. A connection starts at open(), must pass a hello before it can join, raise or
 * leave, and ends at onClose(). onFrame only returns a verdict: a closing one does not remove the
 * connection, so the caller has to follow up with onClose. A Conn stores its room id while the
 * Room lists connection ids, so both sides must change together. Nothing here locks, so callers
 * must serialise access.
 */
#include "realtime/RoomServer.h"

#include <algorithm>

namespace rtstandin {

using wire::Frame;
using wire::Reader;
using wire::Writer;

RoomServer::RoomServer(std::string appIdFilter, size_t maxRooms)
    : m_appIdFilter(std::move(appIdFilter)), m_maxRooms(maxRooms) {}

uint32_t RoomServer::open() {
    uint32_t id = m_nextConn++;
    // Ids start at 1, and the counter skips 0 when it wraps.
    if (m_nextConn == 0) m_nextConn = 1;
    m_conns[id] = Conn();
    return id;
}

RoomServer::Verdict RoomServer::onFrame(uint32_t conn, const Frame& frame, std::vector<Outgoing>& out) {
    auto it = m_conns.find(conn);
    if (it == m_conns.end() || frame.empty()) return Verdict::CLOSE_NOW;
    Conn& c = it->second;
    Reader r(frame);
    wire::Type type = wire::typeOf(frame);
    // The four types up to PONG are handled before the welcomed check, so they are accepted ahead
    // of a hello.
    if (type == wire::HELLO) return hello(conn, c, r, out);
    if (type == wire::BYE) return Verdict::CLOSE_NOW;
    if (type == wire::PING) {
        uint32_t token;
        if (!r.u32(token) || !r.atEnd()) return Verdict::CLOSE_NOW;
        out.push_back({conn, Writer(wire::PONG).u32(token).take()});
        return Verdict::KEEP;
    }
    if (type == wire::PONG) return Verdict::KEEP;
    if (!c.welcomed) return Verdict::CLOSE_NOW;
    switch (type) {
    case wire::JOIN:
        return join(conn, c, r, out);
    case wire::RAISE:
        return raise(c, r, out);
    case wire::LEAVE:
        if (!r.atEnd()) return Verdict::CLOSE_NOW;
        if (c.room) {
            // Leaving first queues PLAYER_LEFT for the others ahead of the LEFT reply. It also
            // zeroes c.room, so a second LEAVE takes the other branch.
            leaveRoom(conn, c, out);
            out.push_back({conn, Writer(wire::LEFT).i32(ERR_OK).take()});
        } else {
            out.push_back({conn, Writer(wire::LEFT).i32(ERR_NOT_IN_ROOM).take()});
        }
        return Verdict::KEEP;
    default:
        return Verdict::CLOSE_NOW;  // a client never sends anything else
    }
}

RoomServer::Verdict RoomServer::hello(uint32_t conn, Conn& c, Reader& r, std::vector<Outgoing>& out) {
    uint16_t version;
    std::string appId, appVersion, userId, userName;
    // The reads run left to right in wire order and stop at the first failure. A second hello, a
    // short frame or leftover bytes all close the connection.
    if (c.welcomed || !r.u16(version) || !r.str(appId) || !r.str(appVersion) || !r.str(userId) ||
        !r.str(userName) || !r.atEnd())
        return Verdict::CLOSE_NOW;
    const char* why = nullptr;
    if (version != wire::kProtocolVersion) why = "protocol version not supported";
    else if (!m_appIdFilter.empty() && appId != m_appIdFilter) why = "application unknown";
    if (why) {
        // CLOSE_AFTER_SEND lets this reply out before the close. The connection stays unwelcomed.
        out.push_back({conn, Writer(wire::REFUSED).i32(ERR_REFUSED).str(why).take()});
        return Verdict::CLOSE_AFTER_SEND;
    }
    c.welcomed = true;
    c.appId = appId;
    c.appVersion = appVersion;
    c.userId = userId;
    c.userName = userName;
    out.push_back({conn, Writer(wire::WELCOME).u32(conn).take()});
    return Verdict::KEEP;
}

bool RoomServer::joinable(const Room& room, const Conn& c, const std::string& name) const {
    if (room.appId != c.appId || room.appVersion != c.appVersion) return false;
    // Once a member has left, the room takes nobody new. If one of two players leaves, the next
    // random join skips this room even though it has a free place.
    if (!room.open || room.someoneLeft) return false;
    // A maxPlayers of 0 sets no limit of its own, leaving the fixed cap of 255 members below.
    if (room.maxPlayers && room.members.size() >= room.maxPlayers) return false;
    if (room.members.size() >= 255) return false;
    // A random join only finds visible rooms; a named one finds its room either way.
    return name.empty() ? room.visible : room.name == name;
}

RoomServer::Verdict RoomServer::join(uint32_t conn, Conn& c, Reader& r, std::vector<Outgoing>& out) {
    std::string name;
    uint8_t maxPlayers, visible, open;
    if (!r.str(name) || !r.u8(maxPlayers) || !r.u8(visible) || !r.u8(open) || !r.atEnd())
        return Verdict::CLOSE_NOW;
    if (c.room) {
        out.push_back({conn, Writer(wire::JOIN_FAILED).i32(ERR_JOIN_FAILED).str("already in a room").take()});
        return Verdict::KEEP;
    }
    uint32_t roomId = 0;
    // The map is walked by ascending id, so the lowest-numbered joinable room wins. Zero can mean
    // "none found" because room ids start at 1.
    for (auto& entry : m_rooms) {
        if (joinable(entry.second, c, name)) {
            roomId = entry.first;
            break;
        }
    }
    if (!roomId) {
        bool nameTaken = false;
        // This looks at every room, including those of other app ids or versions. A named join
        // whose room is full, closed or foreign therefore fails instead of creating a second room
        // with that name. Unnamed rooms never clash.
        for (auto& entry : m_rooms) nameTaken = nameTaken || (!name.empty() && entry.second.name == name);
        if (nameTaken || m_rooms.size() >= m_maxRooms) {
            out.push_back({conn, Writer(wire::JOIN_FAILED).i32(ERR_JOIN_FAILED).str("no room available").take()});
            return Verdict::KEEP;
        }
        roomId = m_nextRoom++;
        Room& room = m_rooms[roomId];
        room.name = name;
        room.appId = c.appId;
        room.appVersion = c.appVersion;
        // The size, visible and open values of a join count only when it creates the room; joining
        // an existing one ignores them.
        room.maxPlayers = maxPlayers;
        room.visible = visible != 0;
        room.open = open != 0;
    }
    Room& room = m_rooms[roomId];
    // Numbers start at 1 and are not reused within a room, which keeps 0 free to mean "everyone"
    // in raise().
    int32_t nr = room.nextNr++;
    room.members.push_back({nr, conn});
    c.room = roomId;
    c.nr = nr;

    Writer joined(wire::JOINED);
    // The joiner is already a member here, so its own entry is included: the second player of a
    // room receives nr 2, a count of 2 and entries for 1 and 2.
    joined.i32(nr).u16(static_cast<uint16_t>(room.members.size()));
    for (const Member& m : room.members) {
        const Conn& mc = m_conns[m.conn];
        joined.i32(m.nr).str(mc.userName).str(mc.userId);
    }
    out.push_back({conn, joined.take()});

    Writer arrival(wire::PLAYER_JOINED);
    arrival.i32(nr).str(c.userName).str(c.userId).u16(static_cast<uint16_t>(room.members.size()));
    for (const Member& m : room.members) arrival.i32(m.nr);
    Frame arrivalFrame = arrival.take();
    for (const Member& m : room.members)
        if (m.conn != conn) out.push_back({m.conn, arrivalFrame});
    return Verdict::KEEP;
}

RoomServer::Verdict RoomServer::raise(Conn& c, Reader& r, std::vector<Outgoing>& out) {
    uint8_t reliable, code;
    uint16_t n;
    if (!r.u8(reliable) || !r.u8(code) || !r.u16(n)) return Verdict::CLOSE_NOW;
    std::vector<int32_t> targets(n);
    for (auto& t : targets)
        if (!r.i32(t)) return Verdict::CLOSE_NOW;
    uint32_t length;
    std::vector<uint8_t> payload;
    if (!r.u32(length) || length > wire::kMaxPayload || !r.bytes(length, payload) || !r.atEnd())
        return Verdict::CLOSE_NOW;
    if (!c.room) return Verdict::KEEP;  // raced with a leave; nothing to deliver
    // An empty target list, or a 0 anywhere in it, addresses the whole room. From sender 1, {2, 0}
    // reaches everyone but 1, while {1} reaches nobody because the sender is always skipped.
    bool toAll = targets.empty() || std::find(targets.begin(), targets.end(), 0) != targets.end();
    Frame event = Writer(wire::EVENT).i32(c.nr).u8(code).u32(length).bytes(payload.data(), payload.size()).take();
    for (const Member& m : m_rooms[c.room].members) {
        if (m.nr == c.nr) continue;
        if (toAll || std::find(targets.begin(), targets.end(), m.nr) != targets.end())
            out.push_back({m.conn, event});
    }
    return Verdict::KEEP;
}

void RoomServer::leaveRoom(uint32_t conn, Conn& c, std::vector<Outgoing>& out) {
    auto it = m_rooms.find(c.room);
    c.room = 0;
    if (it == m_rooms.end()) return;
    Room& room = it->second;
    // The leaver is removed before the broadcast, so it gets no PLAYER_LEFT about itself.
    room.members.erase(std::remove_if(room.members.begin(), room.members.end(),
                                      [conn](const Member& m) { return m.conn == conn; }),
                       room.members.end());
    room.someoneLeft = true;
    Frame left = Writer(wire::PLAYER_LEFT).i32(c.nr).u8(0).take();
    for (const Member& m : room.members) out.push_back({m.conn, left});
    // An empty room is erased at once, which frees its name and its slot under m_maxRooms. The
    // room reference is invalid from here on.
    if (room.members.empty()) m_rooms.erase(it);
    c.nr = 0;
}

void RoomServer::onClose(uint32_t conn, std::vector<Outgoing>& out) {
    auto it = m_conns.find(conn);
    if (it == m_conns.end()) return;
    // The Conn must still exist while leaveRoom uses it, so it is erased last.
    if (it->second.room) leaveRoom(conn, it->second, out);
    m_conns.erase(it);
}

}  // namespace rtstandin
