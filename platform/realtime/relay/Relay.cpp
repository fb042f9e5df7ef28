/*
 * Serves loopback TCP clients from a single thread: poll() wakes the loop, bytes are cut into
 * frames, each frame goes to the room server, and the frames it answers with are queued on the
 * connections they are meant for. The id handed out by the room server is also the key of the
 * connection map, which ties a socket to its place in a room. A pass runs in a fixed order:
 * accept, read, flush, sweep. In between, a failing connection is only marked dead; sweep() alone
 * closes and erases it, so references into the map stay valid during the pass.
 */
#include "Relay.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "realtime/RoomServer.h"
#include "realtime/Wire.h"

namespace rtrelay {

namespace {

// Written by the signal handler and read by the loop; volatile sig_atomic_t is a type the language
// lets a handler assign.
volatile sig_atomic_t g_stop = 0;

// Does nothing but set the flag. The loop sees it when poll() is interrupted or, at the latest,
// after its 100 ms timeout.
void onSignal(int) { g_stop = 1; }

bool parseNumber(const std::string& text, double minValue, double maxValue, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (!end || *end != '\0' || !(v >= minValue && v <= maxValue)) return false;
    out = v;
    return true;
}

// A slow reader that lets this much pile up is cut off.
constexpr size_t kMaxPendingOut = 8u << 20;

// One client socket with its two buffers. It goes from open to dead either directly through
// kill(), or by way of closing, when queued frames must still be sent first.
struct Connection {
    int fd = -1;
    rtstandin::wire::FrameSplitter in;
    std::vector<uint8_t> out;
    // Bytes before outPos are already sent; the unsent part runs from outPos to the end of out.
    size_t outPos = 0;
    bool closing = false;  // close once out is sent
    bool dead = false;
    explicit Connection(uint32_t maxFrame) : in(maxFrame) {}
};

// Owns the listening socket, the client sockets and the log, and releases them in its destructor
// whichever way run() ends.
class Server {
public:
    explicit Server(const Options& o) : m_options(o), m_rooms(o.appId, static_cast<size_t>(o.maxRooms)) {
        // If the file can't be opened, m_log stays null and note() writes nothing; the relay still
        // runs.
        if (!o.logFile.empty()) m_log = std::fopen(o.logFile.c_str(), "a");
    }
    // Clients still connected when the loop ends are closed here without another flush, so frames
    // left in their queues are dropped.
    ~Server() {
        for (auto& entry : m_conns)
            if (entry.second.fd >= 0) ::close(entry.second.fd);
        if (m_listen >= 0) ::close(m_listen);
        if (m_log) std::fclose(m_log);
    }

    // Returns 0 after a signal, the idle limit or the lifetime limit, and 1 when setting up the
    // socket or polling fails.
    int run() {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_listen < 0) return fatal("socket");
        // Lets a restarted relay bind a fixed port while old connections on it are still in
        // TIME_WAIT.
        int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(static_cast<uint16_t>(m_options.port));
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // loopback only, never any other address
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) return fatal("bind");
        if (::listen(m_listen, 16) != 0) return fatal("listen");
        // With port 0 the kernel picks the port at bind(), so it has to be read back before it can
        // be printed.
        socklen_t len = sizeof sa;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&sa), &len);
        std::printf("LISTENING 127.0.0.1:%d\n", ntohs(sa.sin_port));
        // Output to a pipe is buffered, so without the flush a parent process waiting for this
        // line could wait forever.
        std::fflush(stdout);
        note("listening on port %d", ntohs(sa.sin_port));

        using clock = std::chrono::steady_clock;
        const clock::time_point start = clock::now();
        // Counting starts at launch, so a relay that nobody ever connects to also exits after the
        // idle time.
        clock::time_point idleSince = start;
        while (!g_stop) {
            // Both lists are rebuilt on each pass. Slot 0 is the listener, and fds[i] belongs to
            // ids[i - 1]; the read loop below relies on that shift.
            std::vector<pollfd> fds;
            std::vector<uint32_t> ids;
            fds.push_back({m_listen, POLLIN, 0});
            for (auto& entry : m_conns) {
                short events = POLLIN;
                // Asked for only while bytes are waiting. An idle socket is nearly always
                // writable, so asking every time would make poll() return at once and the loop
                // spin.
                if (entry.second.outPos < entry.second.out.size()) events |= POLLOUT;
                fds.push_back({entry.second.fd, events, 0});
                ids.push_back(entry.first);
            }
            // The 100 ms limit keeps the stop flag and the two time limits checked when there is
            // no traffic.
            int ready = ::poll(fds.data(), fds.size(), 100);
            if (ready < 0 && errno != EINTR) return fatal("poll");

            const clock::time_point now = clock::now();
            if (std::chrono::duration<double>(now - start).count() >= m_options.maxLifetimeSeconds) {
                note("lifetime over");
                break;
            }
            if (ready > 0) {
                // Clients accepted here have no slot in fds yet, so they are first read in the
                // next pass.
                if (fds[0].revents & POLLIN) acceptAll();
                for (size_t i = 1; i < fds.size(); ++i) {
                    // Looked up again by id because handling an earlier client's frame may have
                    // killed this one through route().
                    auto it = m_conns.find(ids[i - 1]);
                    if (it == m_conns.end() || it->second.dead) continue;
                    // Hang-ups and errors also go through recv(), which delivers bytes still
                    // waiting before it reports the end.
                    if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) readFrom(it->first, it->second);
                }
            }
            // Flushing after the reads sends answers in the same pass. Sweeping comes last because
            // flushAll() can mark more connections dead.
            flushAll();
            sweep();
            if (!m_conns.empty()) {
                idleSince = now;
            } else if (std::chrono::duration<double>(now - idleSince).count() >= m_options.idleExitSeconds) {
                note("idle, exiting");
                break;
            }
        }
        return 0;
    }

private:
    // Reads errno, so it must be called straight after the failing call.
    int fatal(const char* what) {
        std::fprintf(stderr, "rt_relay: %s failed: %s\n", what, std::strerror(errno));
        return 1;
    }

    // The arguments go to fprintf() as they are, so they must match the format and be plain
    // values, not std::string. Each line is flushed so that it survives an abrupt end of the
    // process.
    template <typename... Args>
    void note(const char* fmt, Args... args) {
        if (!m_log) return;
        std::fprintf(m_log, fmt, args...);
        std::fputc('\n', m_log);
        std::fflush(m_log);
    }

    // Takes waiting connections until accept4() fails, which on this non-blocking listener is
    // normally because none are left.
    void acceptAll() {
        for (;;) {
            int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) return;
            // A client over the limit is accepted and closed at once, so it sees the connection
            // end instead of hanging in the backlog.
            if (static_cast<int>(m_conns.size()) >= m_options.maxClients) {
                note("refused a connection: %d clients", m_options.maxClients);
                ::close(fd);
                continue;
            }
            // Turns off the delay TCP may put on small writes, which would hold back short frames.
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            uint32_t id = m_rooms.open();
            Connection& c = m_conns.emplace(id, Connection(m_options.maxFrame)).first->second;
            c.fd = fd;
            note("connection %u opened", id);
        }
    }

    // First drains the socket, then handles the complete frames. A client that sends its last
    // frames and disconnects still has them processed before it is killed.
    void readFrom(uint32_t id, Connection& c) {
        uint8_t buf[16384];
        bool gone = false;
        for (;;) {
            ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
            if (n > 0) {
                c.in.feed(buf, static_cast<size_t>(n));
                continue;
            }
            // Nothing is lost by stopping here: poll() reports the socket again as long as unread
            // bytes remain.
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
            gone = true;
            break;
        }
        rtstandin::wire::Frame frame;
        // Both flags are tested for each frame, since routing an answer can kill this very
        // connection, and frames after a closing verdict must not be handled.
        while (!c.dead && !c.closing) {
            rtstandin::wire::FrameSplitter::Result r = c.in.next(frame);
            if (r == rtstandin::wire::FrameSplitter::NEED_MORE) break;
            // After a bad length the start of the next frame is unknown, so the stream can't be
            // picked up again.
            if (r == rtstandin::wire::FrameSplitter::BAD) {
                note("connection %u: bad frame length", id);
                kill(id);
                return;
            }
            std::vector<rtstandin::RoomServer::Outgoing> out;
            rtstandin::RoomServer::Verdict v = m_rooms.onFrame(id, frame, out);
            if (v == rtstandin::RoomServer::Verdict::CLOSE_NOW) {
                // BYE may end in this verdict too, but as an ordinary goodbye it isn't logged as
                // malformed.
                if (rtstandin::wire::typeOf(frame) != rtstandin::wire::BYE)
                    note("connection %u: malformed frame type %u", id, unsigned(frame[0]));
                route(out);
                kill(id);
                return;
            }
            route(out);
            // The client leaves its room now, while its socket stays until the queued frames are
            // sent; flushAll() then marks it dead.
            if (v == rtstandin::RoomServer::Verdict::CLOSE_AFTER_SEND) {
                c.closing = true;
                std::vector<rtstandin::RoomServer::Outgoing> left;
                m_rooms.onClose(id, left);
                route(left);
            }
        }
        if (gone && !c.dead) kill(id);
    }

    // Queues each frame on its target and skips targets that are gone or dead. It can call kill(),
    // which calls route() again with its own list; the recursion ends because each kill() marks
    // one more connection dead.
    void route(std::vector<rtstandin::RoomServer::Outgoing>& out) {
        for (auto& o : out) {
            auto it = m_conns.find(o.conn);
            if (it == m_conns.end() || it->second.dead) continue;
            rtstandin::wire::appendFramed(it->second.out, o.frame);
            // Only unsent bytes count towards the limit of 8 388 608 (8 MiB).
            if (it->second.out.size() - it->second.outPos > kMaxPendingOut) {
                note("connection %u: reader too slow", o.conn);
                kill(o.conn);
            }
        }
        out.clear();
    }

    // Closes at once; the others in its room are told.
    void kill(uint32_t id) {
        auto it = m_conns.find(id);
        if (it == m_conns.end() || it->second.dead) return;
        // Set before the others are told, so that frames for this id are skipped and a nested
        // kill() of it returns at once.
        it->second.dead = true;
        std::vector<rtstandin::RoomServer::Outgoing> out;
        m_rooms.onClose(id, out);
        route(out);
    }

    void flushAll() {
        for (auto& entry : m_conns) {
            Connection& c = entry.second;
            if (c.dead) continue;
            while (c.outPos < c.out.size()) {
                // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of
                // SIGPIPE.
                ssize_t n = ::send(c.fd, c.out.data() + c.outPos, c.out.size() - c.outPos, MSG_NOSIGNAL);
                if (n > 0) {
                    c.outPos += static_cast<size_t>(n);
                } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                    // The rest stays queued, and the next pass asks for POLLOUT because of it.
                    break;
                } else {
                    // This can queue frames on connections already flushed in this loop; they go
                    // out in the next pass.
                    kill(entry.first);
                    break;
                }
            }
            if (c.outPos == c.out.size()) {
                c.out.clear();
                c.outPos = 0;
                // Set directly, not through kill(), because readFrom() already reported the
                // departure to the room server.
                if (c.closing) c.dead = true;
            }
        }
    }

    void sweep() {
        for (auto it = m_conns.begin(); it != m_conns.end();) {
            if (it->second.dead) {
                ::close(it->second.fd);
                note("connection %u closed", it->first);
                // erase() returns the following entry, which keeps the loop valid after a removal.
                it = m_conns.erase(it);
            } else {
                ++it;
            }
        }
    }

    Options m_options;
    rtstandin::RoomServer m_rooms;
    std::map<uint32_t, Connection> m_conns;
    int m_listen = -1;
    std::FILE* m_log = nullptr;
};

}  // namespace

// Reads the arguments as pairs of name and value. A repeated option overrides the earlier one, and
// values read before an error stay in o, so the result is to be used only when this returns true.
bool parseOptions(int argc, char** argv, Options& o, std::string& error) {
    static const char* const kKnown[] = {"--port", "--idle-exit", "--max-lifetime", "--max-clients",
                                         "--max-rooms", "--max-frame", "--app-id", "--log"};
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool known = false;
        // The name is checked before the value, so an unknown option at the end is reported as
        // unknown and not as lacking a value.
        for (const char* k : kKnown) known = known || arg == k;
        if (!known) {
            error = "unknown option " + arg;
            return false;
        }
        if (i + 1 >= argc) {
            error = "missing value for " + arg;
            return false;
        }
        std::string value = argv[++i];
        double v = 0;
        if (arg == "--port") {
            if (!parseNumber(value, 0, 65535, v)) { error = "bad port"; return false; }
            o.port = static_cast<int>(v);
        } else if (arg == "--idle-exit") {
            if (!parseNumber(value, 0, 86400, v)) { error = "bad idle time"; return false; }
            o.idleExitSeconds = v;
        } else if (arg == "--max-lifetime") {
            // The upper limit is 604 800 seconds, one week.
            if (!parseNumber(value, 0, 7 * 86400, v)) { error = "bad lifetime"; return false; }
            o.maxLifetimeSeconds = v;
        } else if (arg == "--max-clients") {
            if (!parseNumber(value, 1, 1024, v)) { error = "bad client limit"; return false; }
            o.maxClients = static_cast<int>(v);
        } else if (arg == "--max-rooms") {
            if (!parseNumber(value, 1, 1024, v)) { error = "bad room limit"; return false; }
            o.maxRooms = static_cast<int>(v);
        } else if (arg == "--max-frame") {
            if (!parseNumber(value, 16, rtstandin::wire::kMaxFrame, v)) { error = "bad frame limit"; return false; }
            o.maxFrame = static_cast<uint32_t>(v);
        } else if (arg == "--app-id") {
            o.appId = value;
        } else if (arg == "--log") {
            o.logFile = value;
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    return true;
}

// The handlers are installed before the server is built, so a signal during set-up already ends
// the loop before its first pass.
int run(const Options& options) {
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // Covers writes without MSG_NOSIGNAL, such as the LISTENING line going to a closed pipe.
    signal(SIGPIPE, SIG_IGN);
    Server server(options);
    return server.run();
}

}  // namespace rtrelay
