/*
 * Carries a two-player game over a realtime client, with Impl as the client's listener. start()
 * begins the connection, and the caller must then keep calling service(): the callbacks move the
 * state from connecting through waiting for a peer to playing, and put decoded messages in an
 * inbox that poll() empties. Turn records and end texts travel under the same event code and are
 * told apart by their bytes. leave() winds the connection down and drops the client.
 */
#include "host/HostVersus.h"

#include <json/json.h>

#include <chrono>
#include <thread>

#include "engine/JsonParse.h"

#include "realtime/LoadBalancing.h"
#include "realtime/Standin.h"

namespace host {

namespace lb = ExitGames::LoadBalancing;
namespace common = ExitGames::Common;

namespace {
constexpr const char* kAppId = "lorentavium2-host";
constexpr const char* kAppVersion = "1";
}  // namespace

bool readTurnRecord(const unsigned char* d, int size, VersusLink::TurnRecord& out) {
    if (!d || size != 16 || d[0] != 'k' || d[1] != 'w' || d[2] != 'p' || d[3] != 'z') return false;
    // The casts to unsigned keep a high first byte from shifting into the sign bit. Id 1004
    // arrives as the bytes 0, 0, 3, 236, since 3 * 256 + 236 = 1004.
    const unsigned id = (unsigned(d[4]) << 24) | (unsigned(d[5]) << 16) | (unsigned(d[6]) << 8) | d[7];
    if (id != 1004) return false;
    out.remaining = (d[8] << 8) | d[9];
    out.action = d[10];
    out.removedCount = (d[11] << 8) | d[12];
    out.floor = d[13];
    out.column = d[14];
    out.row = d[15];
    // The fields are written before this last test, so out means something only when the result is
    // true.
    return out.action <= 1;
}

bool readVersusMessage(const unsigned char* data, int size, VersusLink::Incoming& out) {
    out = VersusLink::Incoming();
    if (!data || size <= 0) return false;
    // A record with the right tag but an action above 1 is not taken as a turn; it goes on to the
    // JSON parser.
    if (readTurnRecord(data, size, out.turn)) {
        out.isTurn = true;
        return true;
    }
    // Texts: {"cmd": "mg_end_w" | "mg_end", "result": 0..2}; anything else is dropped.
    Json::Value v;
    const char* text = reinterpret_cast<const char*>(data);
    // The end is passed explicitly because the received bytes carry no terminating NUL.
    if (!safejson::parse(text, text + size, v) || !v.isObject()) return false;
    const Json::Value& cmd = v["cmd"];
    const Json::Value& result = v["result"];
    if (!cmd.isString() || !result.isInt()) return false;
    out.cmd = cmd.asString();
    out.result = result.asInt();
    return (out.cmd == "mg_end_w" || out.cmd == "mg_end") && out.result >= 0 && out.result <= 2;
}

struct VersusLink::Impl : public lb::Listener {
    std::string address;
    std::string userName;
    std::unique_ptr<lb::Client> client;
    State st = State::Connecting;
    std::string why;
    int localNr = 0;
    bool first = false;
    bool reached = false;  // the relay answered
    std::deque<Incoming> inbox;

    void fail(const std::string& w) {
        // The first reason is kept, so a later disconnect cannot overwrite the error that caused
        // it.
        if (st == State::Failed) return;
        st = State::Failed;
        why = w;
    }

    void debugReturn(int, const common::JString&) override {}
    void connectionErrorReturn(int code) override {
        if (!reached) {
            // Shows what follows the last slash of the address. Without a slash, npos + 1 wraps to
            // 0 and the whole address is shown.
            fail("no relay at " + address.substr(address.rfind('/') + 1) + " (is rt_relay running there?)");
            return;
        }
        // The link went down: during a game the opponent is as good as gone.
        if (st == State::Playing) {
            // This ends as PeerLeft rather than Failed, yet failure() still returns a text.
            st = State::PeerLeft;
            why = "the link to the relay was lost";
            return;
        }
        fail("the link to the relay was lost (error " + std::to_string(code) + ")");
    }
    void connectReturn(int code, const common::JString& text, const common::JString&, const common::JString&) override {
        reached = true;
        if (code != 0) {
            fail("refused: " + text.toUTF8());
            return;
        }
        lb::RoomOptions opts(true, true, 2);
        if (!client->opJoinRandomOrCreateRoom(common::JString(), opts)) fail("cannot ask for a room");
    }
    void onAvailableRegions(const common::JVector<common::JString>& names,
                            const common::JVector<common::JString>&) override {
        reached = true;
        if (names.size() == 0 || !client->selectRegion(names[0])) fail("no region offered");
    }
    void disconnectReturn() override {
        if (st == State::Connecting || st == State::WaitingForPeer) fail("disconnected");
        if (st == State::Playing) st = State::PeerLeft;
    }
    void joinRandomOrCreateRoomReturn(int nr, const common::Hashtable&, const common::Hashtable&, int code,
                                      const common::JString& text) override {
        if (code != 0) {
            fail("no room: " + text.toUTF8());
            return;
        }
        // The join events compare against this number, so it has to be set before the player's own
        // join event is handled.
        localNr = nr;
        st = State::WaitingForPeer;
    }
    // The room's maker sees its own join with one number in the list, which sets first; when
    // player 2 joins, the list holds two and play begins with first unchanged. The second player's
    // own join already lists two, so first is false there.
    void joinRoomEventAction(int nr, const common::JVector<int>& numbers, const lb::Player&) override {
        if (numbers.size() >= 2) {
            if (nr == localNr && st == State::WaitingForPeer) first = false;
            st = State::Playing;
        } else if (nr == localNr) {
            first = true;
        }
    }
    void leaveRoomEventAction(int, bool) override {
        if (st == State::Playing || st == State::WaitingForPeer) st = State::PeerLeft;
    }
    void customEventAction(int, common::nByte code, const common::Object& content) override {
        // Code 0 is the one sendTurn() and sendText() raise; other events and content that is not
        // a byte array are ignored.
        if (code != 0 || !content.isByteArray()) return;
        const common::nByte* data = nullptr;
        int count = 0;
        if (!content.getByteArray(data, count) || !data || count <= 0) return;
        Incoming in;
        if (readVersusMessage(data, count, in)) inbox.push_back(in);
    }
};

VersusLink::VersusLink(const std::string& address, const std::string& userName) : m(new Impl) {
    m->address = address;
    m->userName = userName;
}

VersusLink::~VersusLink() = default;

bool VersusLink::start() {
    // The name server is set before the client is built and connects. A true result means only
    // that the attempt began; later failures show in state() after service() calls.
    rtstandin::setNameServer(m->address);
    m->client.reset(new lb::Client(*m, common::JString(kAppId), common::JString(kAppVersion),
                                   lb::ClientConstructOptions().setRegionSelectionMode(2)));
    lb::ConnectOptions opts;
    opts.setUsername(common::JString(m->userName));
    if (!m->client->connect(opts)) {
        m->fail("connect refused at once");
        return false;
    }
    return true;
}

void VersusLink::service() {
    if (m->client) m->client->service();
}

VersusLink::State VersusLink::state() const { return m->st; }
std::string VersusLink::failure() const { return m->why; }
bool VersusLink::firstInRoom() const { return m->first; }

// The 16 in the parameter is not enforced by the language, so the caller must supply that many
// bytes.
void VersusLink::sendTurn(const unsigned char record[16]) {
    if (!m->client) return;
    m->client->opRaiseEvent(true, common::ByteArray(record, 16), 0);
}

void VersusLink::sendText(const std::string& json) {
    if (!m->client) return;
    m->client->opRaiseEvent(true, common::ByteArray(reinterpret_cast<const common::nByte*>(json.data()),
                                                    static_cast<int>(json.size())),
                            0);
}

// Messages come out in order of arrival, one per call. The inbox is separate from the state, so
// those received before the peer left can still be read.
bool VersusLink::poll(Incoming& out) {
    if (m->inbox.empty()) return false;
    out = m->inbox.front();
    m->inbox.pop_front();
    return true;
}

void VersusLink::leave() {
    if (!m->client) return;
    // Let what is queued go out, then leave and say goodbye; bounded in passes.
    for (int i = 0; i < 5; ++i) m->client->service();
    if (m->client->getIsInRoom()) m->client->opLeaveRoom();
    m->client->disconnect();
    // Disconnecting completes through service(), hence the loop. At 2 ms a pass, 50 passes sleep
    // for about 100 ms at the least before the client is dropped anyway.
    for (int i = 0; i < 50 && m->client->getState() != lb::Client::STATE_DISCONNECTED; ++i) {
        m->client->service();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // From here service() and the send methods do nothing, and a second leave() returns at once.
    m->client.reset();
}

}  // namespace host
