/*
 * Links one player to one opponent through a load-balancing client and turns the client's
 * callbacks into a state and a queue of messages. start() only begins the connection; service()
 * then has to be called again and again, because the connection, region, room and peer steps are
 * reported from there. Received events are decoded into the inbox, which poll() empties one
 * message at a time. State, failure text and inbox are shared without a lock, so all calls belong
 * on one thread.
 */
#include "host/HostVersus.h"

#include <chrono>
#include <thread>

#include "realtime/LoadBalancing.h"
#include "realtime/Standin.h"

namespace host {

namespace lb = ExitGames::LoadBalancing;
namespace common = ExitGames::Common;

namespace {
constexpr const char* kAppId = "lorentavium2-host";
constexpr const char* kAppVersion = "1";
}  // namespace

// Reads big-endian fields: bytes 0, 0, 3, 236 at offset 4 give 3 * 256 + 236 = 1004, the one id
// accepted. The casts to unsigned keep a top byte of 128 or more from overflowing int. If the
// action is above 1 the result is false although out has already been filled.
bool readTurnRecord(const unsigned char* d, int size, VersusLink::TurnRecord& out) {
    if (!d || size != 16 || d[0] != 'k' || d[1] != 'w' || d[2] != 'p' || d[3] != 'z') return false;
    const unsigned id = (unsigned(d[4]) << 24) | (unsigned(d[5]) << 16) | (unsigned(d[6]) << 8) | d[7];
    if (id != 1004) return false;
    out.remaining = (d[8] << 8) | d[9];
    out.action = d[10];
    out.removedCount = (d[11] << 8) | d[12];
    out.floor = d[13];
    out.column = d[14];
    out.row = d[15];
    return out.action <= 1;
}

struct VersusLink::Impl : public lb::Listener {
    std::string address;
    std::string userName;
    std::unique_ptr<lb::Client> client;
    State st = State::Connecting;
    std::string why;
    int localNr = 0;
    bool first = false;
    std::deque<Incoming> inbox;

    // The first failure wins: later ones leave the reason as it was, so failure() reports the
    // cause and not its after-effects.
    void fail(const std::string& w) {
        if (st == State::Failed) return;
        st = State::Failed;
        why = w;
    }

    void debugReturn(int, const common::JString&) override {}
    void connectionErrorReturn(int code) override { fail("connection error " + std::to_string(code)); }
    void connectReturn(int code, const common::JString& text, const common::JString&, const common::JString&) override {
        if (code != 0) {
            fail("refused: " + text.toUTF8());
            return;
        }
        // Two players at most, so a third client is given another room.
        lb::RoomOptions opts(true, true, 2);
        if (!client->opJoinRandomOrCreateRoom(common::JString(), opts)) fail("cannot ask for a room");
    }
    void onAvailableRegions(const common::JVector<common::JString>& names,
                            const common::JVector<common::JString>&) override {
        // The size test comes first because names[0] needs at least one entry.
        if (names.size() == 0 || !client->selectRegion(names[0])) fail("no region offered");
    }
    void disconnectReturn() override {
        if (st == State::Connecting || st == State::WaitingForPeer) fail("disconnected");
    }
    void joinRandomOrCreateRoomReturn(int nr, const common::Hashtable&, const common::Hashtable&, int code,
                                      const common::JString& text) override {
        if (code != 0) {
            fail("no room: " + text.toUTF8());
            return;
        }
        // joinRoomEventAction() compares against this number to tell the own join from the peer's,
        // so it must be stored before that event is handled.
        localNr = nr;
        st = State::WaitingForPeer;
    }
    void joinRoomEventAction(int nr, const common::JVector<int>& numbers, const lb::Player&) override {
        // The first player sees numbers {1} with nr 1, sets first and keeps waiting; when the peer
        // joins it sees {1, 2} with nr 2, keeps first and starts playing. The second player sees
        // {1, 2} with its own nr, so first becomes false.
        if (numbers.size() >= 2) {
            if (nr == localNr && st == State::WaitingForPeer) first = false;
            st = State::Playing;
        } else if (nr == localNr) {
            first = true;
        }
    }
    void leaveRoomEventAction(int, bool) override {
        // Failed is kept as it is, and the inbox is not cleared, so messages that came before the
        // peer left can still be polled.
        if (st == State::Playing || st == State::WaitingForPeer) st = State::PeerLeft;
    }
    void customEventAction(int, common::nByte code, const common::Object& content) override {
        if (code != 0 || !content.isByteArray()) return;
        const common::nByte* data = nullptr;
        int count = 0;
        if (!content.getByteArray(data, count) || !data || count <= 0) return;
        Incoming in;
        // The binary form is tried first; whatever it rejects is then read as text.
        if (readTurnRecord(data, count, in.turn)) {
            in.isTurn = true;
            inbox.push_back(in);
            return;
        }
        // Texts: {"cmd": "...", "result": n}; anything else is dropped.
        std::string text(reinterpret_cast<const char*>(data), static_cast<size_t>(count));
        // Finds "name": and takes what follows, a quoted string up to the next quote or a run of
        // digits and minus signs. From {"cmd": "mg_end", "result": 2} it yields mg_end and 2. The
        // colon must directly follow the name's closing quote; a missing key gives an empty
        // string.
        auto field = [&text](const std::string& name) -> std::string {
            const std::string key = "\"" + name + "\":";
            size_t p = text.find(key);
            if (p == std::string::npos) return "";
            p += key.size();
            while (p < text.size() && text[p] == ' ') ++p;
            size_t e = p;
            if (p < text.size() && text[p] == '"') {
                e = text.find('"', p + 1);
                return e == std::string::npos ? "" : text.substr(p + 1, e - p - 1);
            }
            while (e < text.size() && (text[e] == '-' || (text[e] >= '0' && text[e] <= '9'))) ++e;
            return text.substr(p, e - p);
        };
        in.cmd = field("cmd");
        const std::string r = field("result");
        // The limit of two characters keeps atoi far from overflow; "12" and "-1" pass here and
        // are dropped by the range test below.
        if ((in.cmd != "mg_end_w" && in.cmd != "mg_end") || r.empty() || r.size() > 2) return;
        in.result = std::atoi(r.c_str());
        if (in.result < 0 || in.result > 2) return;
        inbox.push_back(in);
    }
};

VersusLink::VersusLink(const std::string& address, const std::string& userName) : m(new Impl) {
    m->address = address;
    m->userName = userName;
}

VersusLink::~VersusLink() = default;

bool VersusLink::start() {
    // Must precede connect(), which looks up the server through this address.
    rtstandin::setNameServer(m->address);
    m->client.reset(new lb::Client(*m, common::JString(kAppId), common::JString(kAppVersion),
                                   lb::ClientConstructOptions().setRegionSelectionMode(2)));
    lb::ConnectOptions opts;
    opts.setUsername(common::JString(m->userName));
    if (!m->client->connect(opts)) {
        m->fail("connect refused at once");
        return false;
    }
    // True means the attempt is under way; success or refusal shows later in state().
    return true;
}

void VersusLink::service() {
    if (m->client) m->client->service();
}

VersusLink::State VersusLink::state() const { return m->st; }
std::string VersusLink::failure() const { return m->why; }
bool VersusLink::firstInRoom() const { return m->first; }

void VersusLink::sendTurn(const unsigned char record[16]) {
    if (!m->client) return;
    // Sent reliably with event code 0, the one code customEventAction() accepts.
    m->client->opRaiseEvent(true, common::ByteArray(record, 16), 0);
}

void VersusLink::sendText(const std::string& json) {
    if (!m->client) return;
    m->client->opRaiseEvent(true, common::ByteArray(reinterpret_cast<const common::nByte*>(json.data()),
                                                    static_cast<int>(json.size())),
                            0);
}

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
    // Waits for the disconnect for at most 50 passes of 2 ms, about 100 ms of sleep, so a dead
    // connection cannot hang the caller.
    for (int i = 0; i < 50 && m->client->getState() != lb::Client::STATE_DISCONNECTED; ++i) {
        m->client->service();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // From here service() and the send methods do nothing, while state() and poll() still work.
    m->client.reset();
}

}  // namespace host
