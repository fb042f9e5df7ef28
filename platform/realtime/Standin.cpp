/*
 * Keeps the process-wide test configuration and implements the in-process hub that carries frames
 * between clients and a RoomServer. A link attaches, sends frames and polls take() for replies,
 * then detaches; each send runs the server at once and sorts its output into per-connection
 * inboxes. One mutex guards the configuration, and each hub has its own for its server and
 * inboxes.
 */
#include "realtime/Standin.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "engine/Log.h"

namespace rtstandin {

namespace {

struct Config {
    std::mutex mutex;
    std::string nameServer;
    std::map<std::string, Faults> faults;
    std::map<std::string, std::shared_ptr<Hub>> hubs;
};

Config& config() {
    // Created on first use and never deleted, so it stays usable during static destruction. The
    // reset hook is registered once, along with it.
    static Config* c = [] {
        Config* made = new Config;
        engine::registerResetHook([] { resetForTests(); });
        return made;
    }();
    return *c;
}

}  // namespace

void setNameServer(const std::string& address) {
    Config& c = config();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.nameServer = address;
}

std::string nameServer() {
    Config& c = config();
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.nameServer;
}

std::string resolveNameServer() {
    std::string address = nameServer();
    // An address set in code wins over the environment variable.
    if (!address.empty()) return address;
    const char* env = std::getenv("GAME_RT_ADDR");
    return env ? std::string(env) : std::string();
}

void setFaults(const std::string& userNamePrefix, const Faults& faults) {
    Config& c = config();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.faults[userNamePrefix] = faults;
}

void clearFaults() {
    Config& c = config();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.faults.clear();
}

Faults faultsFor(const std::string& userName) {
    Config& c = config();
    std::lock_guard<std::mutex> lock(c.mutex);
    const Faults* best = nullptr;
    size_t bestLength = 0;
    for (auto& entry : c.faults) {
        const std::string& prefix = entry.first;
        // An empty prefix matches every name. With faults set for "" and "bo", the user "bob" gets
        // those of "bo", since length 2 beats 0.
        if (userName.compare(0, prefix.size(), prefix) == 0 && (!best || prefix.size() >= bestLength)) {
            best = &entry.second;
            bestLength = prefix.size();
        }
    }
    return best ? *best : Faults();
}

void resetForTests() {
    Config& c = config();
    std::map<std::string, std::shared_ptr<Hub>> hubs;
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        c.nameServer.clear();
        c.faults.clear();
        // The hubs are moved into a local declared outside the locked block, so any hub destroyed
        // here goes after the mutex is released.
        hubs.swap(c.hubs);
    }
    // Links still holding a hub keep it alive; new connects get a fresh one.
}

std::shared_ptr<Hub> Hub::named(const std::string& name) {
    Config& c = config();
    std::lock_guard<std::mutex> lock(c.mutex);
    // Indexing creates an empty slot for a new name, which is filled below; later calls with that
    // name share the hub.
    std::shared_ptr<Hub>& hub = c.hubs[name];
    if (!hub) hub = std::make_shared<Hub>();
    return hub;
}

size_t Hub::connectionCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_server.connectionCount();
}

size_t Hub::roomCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_server.roomCount();
}

uint32_t Hub::attach() {
    std::lock_guard<std::mutex> lock(m_mutex);
    uint32_t conn = m_server.open();
    m_inboxes[conn] = Inbox();
    return conn;
}

void Hub::route(std::vector<RoomServer::Outgoing>& out) {
    for (RoomServer::Outgoing& o : out) {
        auto it = m_inboxes.find(o.conn);
        // Frames for a closed or detached connection are dropped.
        if (it != m_inboxes.end() && !it->second.closed) it->second.frames.push_back(std::move(o.frame));
    }
    // Emptying the list lets send() pass the same one on to closeLocked without routing anything
    // twice.
    out.clear();
}

void Hub::closeLocked(uint32_t conn, std::vector<RoomServer::Outgoing>& out) {
    auto it = m_inboxes.find(conn);
    if (it == m_inboxes.end() || it->second.closed) return;
    // Expects m_mutex to be held. Marking the inbox closed first makes a repeated close do
    // nothing, so the others hear of the loss once.
    it->second.closed = true;
    m_server.onClose(conn, out);
    route(out);
}

void Hub::send(uint32_t conn, const wire::Frame& frame) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_inboxes.find(conn);
    if (it == m_inboxes.end() || it->second.closed) return;
    std::vector<RoomServer::Outgoing> out;
    RoomServer::Verdict verdict = m_server.onFrame(conn, frame, out);
    if (verdict == RoomServer::Verdict::CLOSE_NOW) {
        // On CLOSE_NOW the sender gets none of the frames this call produced, but those already in
        // its inbox stay readable.
        out.erase(std::remove_if(out.begin(), out.end(),
                                 [conn](const RoomServer::Outgoing& o) { return o.conn == conn; }),
                  out.end());
    }
    // Routing has to come before closing, because a closed inbox accepts nothing and a REFUSED
    // reply would be lost.
    route(out);
    if (verdict != RoomServer::Verdict::KEEP) closeLocked(conn, out);
}

bool Hub::take(uint32_t conn, wire::Frame& frame, bool& closed) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_inboxes.find(conn);
    if (it == m_inboxes.end()) {
        closed = true;
        return false;
    }
    // Waiting frames are handed out before the close is reported; closed is left untouched while
    // there are any.
    if (!it->second.frames.empty()) {
        frame = std::move(it->second.frames.front());
        it->second.frames.pop_front();
        return true;
    }
    closed = it->second.closed;
    return false;
}

void Hub::detach(uint32_t conn) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<RoomServer::Outgoing> out;
    // This tells the room if the connection was still open, and does nothing if the server had
    // already closed it.
    closeLocked(conn, out);
    m_inboxes.erase(conn);
}

}  // namespace rtstandin
