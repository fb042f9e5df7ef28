/*
 * Runs the client's session: operations change the state at once and queue outgoing frames, and a
 * full service() then moves frames over the Link, turns received ones into queued callbacks and
 * delivers those. handle() never calls the listener itself; it adds to pending, which dispatch()
 * works through after the link work, so a callback can start a new operation without upsetting a
 * loop over frames. Failures, refusals and disconnects pass through endSession(), which puts the
 * core back in its disconnected state. The Faults chosen from the user name in connect() make this
 * same path refuse, lose or delay traffic.
 */
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>

#include "engine/Clock.h"
#include "realtime/LoadBalancing.h"
#include "realtime/Link.h"
#include "realtime/Standin.h"

namespace ExitGames {
namespace Common {

// On a type mismatch data and count are left untouched, so callers initialise them first, as
// opRaiseEvent() does.
bool Object::getByteArray(const nByte*& data, int& count) const {
    if (m_type != TYPE_BYTE_ARRAY) return false;
    data = m_bytes.data();
    count = static_cast<int>(m_bytes.size());
    return true;
}

ByteArray::ByteArray(const nByte* data, int count) {
    m_type = TYPE_BYTE_ARRAY;
    // Null data or a count of zero or less gives an empty array that still has TYPE_BYTE_ARRAY, so
    // it can be raised as an event without content.
    if (data && count > 0) m_bytes.assign(data, data + count);
}

unsigned int getTimeUnix() {
    // The result wraps about every 49.7 days, so elapsed time needs unsigned subtraction: from
    // 4294967290 to 5 is 11 ms.
    return static_cast<unsigned int>(static_cast<uint64_t>(engine::Clock::nowMillis()));
}

}  // namespace Common
}  // namespace ExitGames

namespace rtstandin {

Faults faultsFor(const std::string& userName);

using namespace ExitGames;
using LoadBalancing::Client;
using LoadBalancing::Listener;
using LoadBalancing::Player;
using Common::JString;
using Common::JVector;
using Common::Hashtable;

namespace {

const char* const kRegion = "local";
const char* const kCluster = "default";

// Calls and delivered callbacks in the order they happened. copy() returns the entries by value
// under the lock, so a reader holds no reference into a vector that add() may reallocate.
class EventLog {
public:
    void add(std::string entry) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back(std::move(entry));
    }
    std::vector<std::string> copy() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_entries;
};

}  // namespace

// The session behind one Client. A per-session field has to be cleared in endSession() or
// overwritten in connect(), or its value carries over into the next session.
struct ClientCore {
    using Callback = std::function<void(Listener&)>;
    // The log entry is written just before the callback runs, so the log shows when a callback was
    // delivered, not when it was queued. An empty entry is not logged.
    struct Pending {
        std::string logEntry;
        Callback call;
    };

    ClientCore(Listener& l, const JString& id, const JString& version,
               const LoadBalancing::ClientConstructOptions& o)
        : listener(l), appId(id.toUTF8()), appVersion(version.toUTF8()), options(o) {}

    static ClientCore& of(const Client& c) { return *c.m_core; }

    // Held by reference, so the listener must outlive the client.
    Listener& listener;
    std::string appId, appVersion;
    LoadBalancing::ClientConstructOptions options;
    Common::Logger logger;
    EventLog log;

    int state = Client::STATE_DISCONNECTED;
    std::unique_ptr<Link> link;
    std::string address, userName, userId;
    Faults faults;
    bool helloSent = false;
    bool welcomed = false;
    // Set by disconnect() and cleared by the next full service(). While it is set, operations
    // return false and dispatch() stops delivering.
    bool disconnectRequested = false;
    bool regionSelected = false;
    bool joinFailPending = false;
    bool dropRequested = false;
    // The names last offered to the listener; selectRegion() accepts nothing else.
    JVector<JString> regionNames;
    int localNr = 0;
    // Counts full service() calls and stamps arriving frames. It runs on across reconnects, since
    // only the difference between two passes matters.
    uint64_t pass = 0;
    int framesReceived = 0;
    std::deque<std::pair<uint64_t, wire::Frame>> incoming;
    // Operations put their frames here and leave the link alone; the next service() sends them in
    // order.
    std::deque<wire::Frame> outgoing;
    std::vector<Pending> pending;

    // The callback runs after the caller has returned, so its captures must be values; a reference
    // to a frame or a local would dangle.
    void queue(std::string entry, Callback call) { pending.push_back({std::move(entry), std::move(call)}); }

    // Text above the set level is dropped before anything is queued: at the default level of 1, a
    // message of level 2 goes nowhere. The logger's own listener takes precedence over the
    // client's.
    void debug(int level, const std::string& text) {
        if (level > logger.getDebugOutputLevel()) return;
        Common::BaseListener* target = logger.getListener();
        if (!target) target = &listener;
        queue("", [target, level, text](Listener&) { target->debugReturn(level, JString(text)); });
    }

    // After a graceful close the close(false) here does nothing, because both kinds of link ignore
    // a second close. pending is deliberately not cleared: the reports queued just before this
    // call still have to reach the listener.
    void endSession() {
        if (link) link->close(false);
        link.reset();
        state = Client::STATE_DISCONNECTED;
        helloSent = welcomed = regionSelected = joinFailPending = dropRequested = false;
        localNr = 0;
        framesReceived = 0;
        incoming.clear();
        outgoing.clear();
        regionNames = JVector<JString>();
    }

    // A failure before or after connecting: the error, then always the disconnect report.
    void failLink(int code) {
        debug(1, "link failed: " + std::to_string(code));
        queue("cb:connectionErrorReturn " + std::to_string(code),
              [code](Listener& l) { l.connectionErrorReturn(code); });
        queue("cb:disconnectReturn", [](Listener& l) { l.disconnectReturn(); });
        endSession();
    }

    // Differs from failLink() in reporting through connectReturn and in saying BYE, as the link
    // itself still works. handle() returns true afterwards, and service() recognises the ended
    // session by the null link.
    void refuse(int code, const std::string& text) {
        debug(1, "connect refused: " + text);
        queue("cb:connectReturn " + std::to_string(code), [code, text](Listener& l) {
            l.connectReturn(code, JString(text), JString(), JString());
        });
        queue("cb:disconnectReturn", [](Listener& l) { l.disconnectReturn(); });
        if (link) link->close(true);
        endSession();
    }

    void connected() {
        // Changed before the callback is queued, so an operation started from connectReturn finds
        // STATE_CONNECTED.
        state = Client::STATE_CONNECTED;
        queue("cb:connectReturn 0", [](Listener& l) {
            l.connectReturn(0, JString(), JString(kRegion), JString(kCluster));
        });
    }

    // False when the frame is malformed (the link is then treated as broken).
    bool handle(const wire::Frame& f) {
        // Where a case has fields, it reads them all and checks for the end before it looks at the
        // state. A malformed frame therefore breaks the link even if it would have been ignored,
        // while a well-formed one that comes in the wrong state is dropped quietly.
        wire::Reader r(f);
        switch (wire::typeOf(f)) {
        case wire::WELCOME: {
            uint32_t id;
            if (!r.u32(id) || !r.atEnd()) return false;
            if (welcomed || state != Client::STATE_CONNECTING) return true;
            welcomed = true;
            if (faults.refuseHello) {
                refuse(ERR_REFUSED, "hello refused");
                return true;
            }
            // In this mode the session waits in STATE_SELECTING_REGION until selectRegion() is
            // called; in the others it is connected straight away.
            if (options.getRegionSelectionMode() == LoadBalancing::REGION_SELECT_SELECT) {
                state = Client::STATE_SELECTING_REGION;
                JVector<JString> names, addresses;
                // With noRegions the listener still gets its callback, but with empty lists, and
                // selectRegion() then has no name it could accept.
                if (!faults.noRegions) {
                    names.add(JString(kRegion));
                    addresses.add(JString(address));
                }
                regionNames = names;
                queue("cb:onAvailableRegions " + std::to_string(names.size()),
                      [names, addresses](Listener& l) { l.onAvailableRegions(names, addresses); });
            } else {
                connected();
            }
            return true;
        }
        case wire::REFUSED: {
            int32_t code;
            std::string text;
            if (!r.i32(code) || !r.str(text) || !r.atEnd()) return false;
            // A code of 0 would read as success in connectReturn, so it is replaced.
            refuse(code ? code : ERR_REFUSED, text);
            return true;
        }
        case wire::JOINED: {
            int32_t nr;
            uint16_t n;
            if (!r.i32(nr) || !r.u16(n)) return false;
            JVector<int> numbers;
            // Stays a default Player with number -1 if the list does not contain nr.
            Player own;
            for (uint16_t i = 0; i < n; ++i) {
                int32_t pnr;
                std::string name, id;
                if (!r.i32(pnr) || !r.str(name) || !r.str(id)) return false;
                numbers.add(pnr);
                if (pnr == nr) own = Player(pnr, JString(name), JString(id));
            }
            if (!r.atEnd()) return false;
            if (state != Client::STATE_JOINING) return true;
            state = Client::STATE_IN_ROOM;
            localNr = nr;
            // The result comes first, then the player's own join event with the whole list. For
            // number 3 in a room of 1, 2 and 3, the log gains "cb:joinRandomOrCreateRoomReturn 3
            // 0" and then "cb:joinRoomEventAction 3".
            queue("cb:joinRandomOrCreateRoomReturn " + std::to_string(nr) + " 0", [nr](Listener& l) {
                l.joinRandomOrCreateRoomReturn(nr, Hashtable(), Hashtable(), 0, JString());
            });
            queue("cb:joinRoomEventAction " + std::to_string(nr),
                  [nr, numbers, own](Listener& l) { l.joinRoomEventAction(nr, numbers, own); });
            return true;
        }
        case wire::JOIN_FAILED: {
            int32_t code;
            std::string text;
            if (!r.i32(code) || !r.str(text) || !r.atEnd()) return false;
            if (state != Client::STATE_JOINING) return true;
            joinFailed(code ? code : ERR_JOIN_FAILED, text);
            return true;
        }
        case wire::PLAYER_JOINED: {
            int32_t nr;
            std::string name, id;
            uint16_t n;
            if (!r.i32(nr) || !r.str(name) || !r.str(id) || !r.u16(n)) return false;
            JVector<int> numbers;
            for (uint16_t i = 0; i < n; ++i) {
                int32_t pnr;
                if (!r.i32(pnr)) return false;
                numbers.add(pnr);
            }
            if (!r.atEnd()) return false;
            if (!inRoom()) return true;
            Player player(nr, JString(name), JString(id));
            queue("cb:joinRoomEventAction " + std::to_string(nr),
                  [nr, numbers, player](Listener& l) { l.joinRoomEventAction(nr, numbers, player); });
            return true;
        }
        case wire::EVENT: {
            int32_t sender;
            uint8_t code;
            uint32_t length;
            std::vector<uint8_t> bytes;
            if (!r.i32(sender) || !r.u8(code) || !r.u32(length) || !r.bytes(length, bytes) || !r.atEnd())
                return false;
            // An event code listed in dropEventCodes vanishes here without a callback or a log
            // entry.
            if (!inRoom() || faults.dropEventCodes.count(code)) return true;
            // Takes its own copy, since bytes is gone by the time the callback runs.
            Common::ByteArray content(bytes.data(), static_cast<int>(bytes.size()));
            queue("cb:customEventAction " + std::to_string(sender) + " " + std::to_string(code) + " " +
                      std::to_string(bytes.size()),
                  [sender, code, content](Listener& l) { l.customEventAction(sender, code, content); });
            return true;
        }
        case wire::LEFT: {
            int32_t code;
            if (!r.i32(code) || !r.atEnd()) return false;
            if (state != Client::STATE_LEAVING) return true;
            state = Client::STATE_CONNECTED;
            localNr = 0;
            queue("cb:leaveRoomReturn " + std::to_string(code),
                  [code](Listener& l) { l.leaveRoomReturn(code, JString()); });
            return true;
        }
        case wire::PLAYER_LEFT: {
            int32_t nr;
            uint8_t inactive;
            if (!r.i32(nr) || !r.u8(inactive) || !r.atEnd()) return false;
            // The local player's departure is reported through LEFT, so a frame naming localNr is
            // skipped.
            if (!inRoom() || nr == localNr) return true;
            bool isInactive = inactive != 0;
            queue("cb:leaveRoomEventAction " + std::to_string(nr),
                  [nr, isInactive](Listener& l) { l.leaveRoomEventAction(nr, isInactive); });
            return true;
        }
        case wire::PING: {
            uint32_t token;
            if (!r.u32(token) || !r.atEnd()) return false;
            // Bypasses outgoing, so over TCP the answer leaves with the next pump. It is sent when
            // the PING is handled, which means a delivery delay holds it back too.
            link->send(wire::Writer(wire::PONG).u32(token).take());
            return true;
        }
        case wire::PONG:
            return true;
        default:
            // An unknown frame type counts as malformed and costs the connection.
            return false;
        }
    }

    void joinFailed(int code, const std::string& text) {
        // Back to connected rather than disconnected, so the listener may try another join from
        // the callback.
        state = Client::STATE_CONNECTED;
        queue("cb:joinRandomOrCreateRoomReturn 0 " + std::to_string(code), [code, text](Listener& l) {
            l.joinRandomOrCreateRoomReturn(0, Hashtable(), Hashtable(), code, JString(text));
        });
    }

    // Leaving still counts as being in the room, because room frames can arrive until LEFT
    // confirms the departure.
    bool inRoom() const { return state == Client::STATE_IN_ROOM || state == Client::STATE_LEAVING; }

    void service() {
        ++pass;
        // Comes before the other checks, since the state is already STATE_DISCONNECTING. Queued
        // frames go first, so a leave or event issued just before disconnect() is sent ahead of
        // the BYE.
        if (disconnectRequested) {
            disconnectRequested = false;
            if (link) {
                for (wire::Frame& f : outgoing) link->send(f);
                outgoing.clear();
                link->close(true);
            }
            endSession();
            queue("cb:disconnectReturn", [](Listener& l) { l.disconnectReturn(); });
            return;
        }
        if (state == Client::STATE_DISCONNECTED) return;
        // connect() leaves the link null when openLink() rejects the address. Failing here
        // delivers that error through a callback like any other.
        if (!link) {
            failLink(ERR_NO_ADDRESS);
            return;
        }
        // The choice made in selectRegion() takes effect here, and connectReturn is delivered at
        // the end of this same call.
        if (regionSelected && state == Client::STATE_SELECTING_REGION) {
            regionSelected = false;
            connected();
        }
        // failJoin sends nothing to the server; the failure is made up here so that it arrives as
        // a callback and not inside the operation.
        if (joinFailPending) {
            joinFailPending = false;
            if (state == Client::STATE_JOINING) joinFailed(ERR_JOIN_FAILED, "join failed");
        }
        for (wire::Frame& f : outgoing) link->send(f);
        outgoing.clear();
        link->pump();
        // Checked after the pump, so frames queued before dropLink() get a chance to leave.
        // failLink() then closes without a BYE.
        if (dropRequested) {
            failLink(ERR_LINK_LOST);
            return;
        }
        // HELLO is the first frame on the link: operations that queue frames need a state reached
        // only after WELCOME. The second pump gets it out in this pass instead of the next.
        if (!helloSent && link->state() == Link::State::OPEN) {
            helloSent = true;
            link->send(wire::Writer(wire::HELLO)
                           .u16(wire::kProtocolVersion)
                           .str(appId)
                           .str(appVersion)
                           .str(userId)
                           .str(userName)
                           .take());
            link->pump();
        }
        wire::Frame f;
        while (link->poll(f)) incoming.push_back({pass, std::move(f)});
        // A frame is due once its arrival pass plus the delay is reached: with a delay of 3, one
        // that arrived in pass 10 is handled in pass 13. Testing just the front keeps the frames
        // in order.
        while (!incoming.empty() &&
               incoming.front().first + static_cast<uint64_t>(faults.delayDeliveryPasses) <= pass) {
            wire::Frame next = std::move(incoming.front().second);
            incoming.pop_front();
            if (!handle(next)) {
                failLink(ERR_LINK_LOST);
                return;
            }
            if (!link) return;  // refused
            ++framesReceived;
            // A limit of 3 breaks the link after the third handled frame, 0 and 1 both break it
            // after the first, and a negative value switches this off.
            if (faults.dropLinkAfterFrames >= 0 && framesReceived >= faults.dropLinkAfterFrames) {
                failLink(ERR_LINK_LOST);
                return;
            }
        }
        // Checked last, and put off while delayed frames remain, so that whatever arrived before
        // the close is delivered before the failure. The code tells whether the server ever
        // answered with WELCOME.
        Link::State ls = link->state();
        if ((ls == Link::State::FAILED || ls == Link::State::CLOSED) && incoming.empty())
            failLink(welcomed ? ERR_LINK_LOST : ERR_UNREACHABLE);
    }

    void dispatch() {
        std::vector<Pending> snapshot;
        // Swapping first means that anything queued during a callback waits for the next pass and
        // does not grow the vector being walked. If the loop stops early, the remaining entries
        // are discarded with the snapshot.
        snapshot.swap(pending);
        for (Pending& p : snapshot) {
            // After disconnect() only its own report is still delivered, in the next service().
            if (disconnectRequested) break;
            if (!p.logEntry.empty()) log.add(p.logEntry);
            p.call(listener);
        }
    }
};

// Only marks the request; the next full service() breaks the link. Without a link the call is
// logged and has no other effect.
void dropLink(Client& client) {
    ClientCore& core = ClientCore::of(client);
    core.log.add("call:dropLink");
    if (core.link) core.dropRequested = true;
}

std::vector<std::string> logOf(const Client& client) { return ClientCore::of(client).log.copy(); }

}  // namespace rtstandin

namespace ExitGames {
namespace LoadBalancing {

using rtstandin::ClientCore;

// A marker, not an address openLink() could open: connect() compares against its text and puts the
// resolved address in its place.
const JString ConnectOptions::M_NAMESERVER("rtstandin://nameserver");

Client::Client(Listener& listener, const JString& appId, const JString& appVersion,
               const ClientConstructOptions& options)
    : m_core(std::make_unique<ClientCore>(listener, appId, appVersion, options)) {}

Client::~Client() {
    // Says BYE but delivers no callbacks; whatever is still pending is thrown away.
    if (m_core->link) m_core->link->close(true);
}

void Client::setDebugOutputLevel(int level) { m_core->logger.setDebugOutputLevel(level); }

Common::Logger& Client::getLogger() { return m_core->logger; }

bool Client::connect(const ConnectOptions& options) {
    ClientCore& c = *m_core;
    if (c.state != STATE_DISCONNECTED || c.disconnectRequested) return false;
    const JString& requested = options.getServerAddress();
    c.address = requested == ConnectOptions::M_NAMESERVER ? rtstandin::resolveNameServer() : requested.toUTF8();
    c.userName = options.getUsername().toUTF8();
    c.userId = options.getAuthenticationValues().getUserID().toUTF8();
    // Read anew at each connect, so the user name given here decides the faults for the whole
    // session.
    c.faults = rtstandin::faultsFor(c.userName);
    c.log.add("call:connect " + c.address);
    c.link = rtstandin::openLink(c.address);  // null: fails in the next service()
    // Set even when the link is null; otherwise service() would return early as disconnected and
    // the failure would never be reported.
    c.state = STATE_CONNECTING;
    return true;
}

void Client::service(bool dispatchIncoming) {
    ClientCore& c = *m_core;
    // pass does not advance here, so such calls bring delayed frames no closer to delivery.
    if (!dispatchIncoming) {
        // Only push out what is queued; nothing is read or delivered.
        if (c.link && c.helloSent && !c.disconnectRequested) {
            for (rtstandin::wire::Frame& f : c.outgoing) c.link->send(f);
            c.outgoing.clear();
            c.link->pump();
        }
        return;
    }
    c.service();
    c.dispatch();
}

bool Client::opJoinRandomOrCreateRoom(const JString& roomName, const RoomOptions& options,
                                      const Hashtable&, nByte, nByte, const JString&, nByte,
                                      const JString&, const JVector<JString>&) {
    ClientCore& c = *m_core;
    if (c.state != STATE_CONNECTED || c.disconnectRequested) return false;
    c.log.add("call:opJoinRandomOrCreateRoom");
    // Changed before the server answers, so a second join is rejected until the first one is
    // settled.
    c.state = STATE_JOINING;
    if (c.faults.failJoin) {
        c.joinFailPending = true;
        return true;
    }
    c.outgoing.push_back(rtstandin::wire::Writer(rtstandin::wire::JOIN)
                             .str(roomName.toUTF8())
                             .u8(options.getMaxPlayers())
                             .u8(options.getIsVisible() ? 1 : 0)
                             .u8(options.getIsOpen() ? 1 : 0)
                             .take());
    return true;
}

bool Client::getIsInRoom() const { return m_core->inRoom(); }

bool Client::opLeaveRoom(bool, bool) {
    ClientCore& c = *m_core;
    if (c.state != STATE_IN_ROOM || c.disconnectRequested) return false;
    c.log.add("call:opLeaveRoom");
    c.state = STATE_LEAVING;
    // With this fault no LEAVE goes out, so the session stays in STATE_LEAVING with no LEFT to
    // expect; disconnect() is ignored as well, which leaves a broken link or the destructor to end
    // it.
    if (!c.faults.ignoreLeaveAndDisconnect)
        c.outgoing.push_back(rtstandin::wire::Writer(rtstandin::wire::LEAVE).take());
    return true;
}

void Client::disconnect() {
    ClientCore& c = *m_core;
    if (c.state == STATE_DISCONNECTED || c.disconnectRequested) return;
    c.log.add("call:disconnect");
    if (c.faults.ignoreLeaveAndDisconnect) return;
    // The flag is what service() acts on; the state shows callers that the session is ending.
    c.disconnectRequested = true;
    c.state = STATE_DISCONNECTING;
}

bool Client::opRaiseEvent(bool reliable, const Common::Object& payload, nByte eventCode,
                          const RaiseEventOptions& options) {
    ClientCore& c = *m_core;
    const nByte* data = nullptr;
    int count = 0;
    // Stricter than inRoom(): once a leave has started, events can still be received but no longer
    // raised. A payload of exactly kMaxPayload bytes is accepted.
    if (c.state != STATE_IN_ROOM || c.disconnectRequested || !payload.getByteArray(data, count) ||
        count < 0 || static_cast<uint32_t>(count) > rtstandin::wire::kMaxPayload)
        return false;
    c.log.add("call:opRaiseEvent " + std::to_string(eventCode) + " " + std::to_string(count));
    const JVector<int>& targets = options.getTargetPlayers();
    rtstandin::wire::Writer w(rtstandin::wire::RAISE);
    // Field order in the frame is the reliable flag, event code, target count, targets, content
    // length and content. A count of 0 stands for everyone else in the room.
    w.u8(reliable ? 1 : 0).u8(eventCode).u16(static_cast<uint16_t>(targets.size()));
    for (unsigned int i = 0; i < targets.size(); ++i) w.i32(targets[i]);
    w.u32(static_cast<uint32_t>(count)).bytes(data, static_cast<size_t>(count));
    c.outgoing.push_back(w.take());
    return true;
}

bool Client::selectRegion(const JString& region) {
    ClientCore& c = *m_core;
    if (c.state != STATE_SELECTING_REGION || c.regionSelected || c.disconnectRequested) return false;
    bool offered = false;
    // The name must equal an offered one exactly; an empty list rejects every name.
    for (unsigned int i = 0; i < c.regionNames.size(); ++i) offered = offered || c.regionNames[i] == region;
    if (!offered) return false;
    c.log.add("call:selectRegion " + region.toUTF8());
    c.regionSelected = true;
    return true;
}

int Client::getLocalPlayerNr() const { return m_core->localNr; }

int Client::getState() const { return m_core->state; }

}  // namespace LoadBalancing
}  // namespace ExitGames
