// The relay program on loopback: two clients on their own threads play through it over real
// TCP; refusals, limits, malformed input and peer loss; the relay always ends by itself.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "Support.h"

// Runs the relay as a child process and judges it from outside: by the port it prints, its exit
// code and what happens to its connections. RelayProcess starts the program, learns the port and
// reaps it, so start() must succeed before address() or port() is of use. Side clients play
// through it, while rawConnect opens plain sockets for bytes no proper client would send. Every
// wait for a client, a socket or the relay has a time limit, so a stuck relay fails a test instead
// of hanging it.
extern char** environ;

using namespace rttest;
using ::testing::ElementsAre;

namespace {

class RelayProcess {
public:
    // Covers tests that end early on a failed assertion. waitExit sets m_pid to -1 after reaping,
    // so a process ID the system may have reused is never signalled.
    ~RelayProcess() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        // Kept open for the relay's whole life, because writing to a pipe without a reader would
        // raise SIGPIPE in the relay.
        if (m_out >= 0) ::close(m_out);
    }

    // Starts rt_relay with the arguments; for a listening relay, reads its port.
    bool start(std::vector<std::string> args, bool expectListening = true) {
        int fds[2];
        // Close-on-exec keeps both original descriptors out of the relay; the copy made on
        // descriptor 1 lacks that flag and survives as its standard output. The parent closes its
        // own write end after the spawn, so that read() reports end of file if the relay dies.
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        args.insert(args.begin(), RT_RELAY_PATH);
        // The pointers refer to the strings inside args, so they are collected only after the
        // program name has been inserted, which may move those strings.
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        int rc = posix_spawn(&m_pid, RT_RELAY_PATH, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        m_out = fds[0];
        if (rc != 0) {
            // The process ID is unspecified after a failed spawn, and the destructor would
            // otherwise act on it.
            m_pid = -1;
            return false;
        }
        if (!expectListening) return true;
        std::string line;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // A line may arrive in pieces, so they are gathered until the newline. Polling in 100 ms
        // steps lets the deadline be checked even if nothing is printed, and end of file leaves
        // the loop with whatever was read.
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{m_out, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[128];
            ssize_t n = ::read(m_out, buf, sizeof buf);
            if (n <= 0) break;
            line.append(buf, static_cast<size_t>(n));
        }
        const std::string prefix = "LISTENING 127.0.0.1:";
        if (line.compare(0, prefix.size(), prefix) != 0) return false;
        m_port = std::atoi(line.c_str() + prefix.size());
        return m_port > 0;
    }

    std::string address() const { return "tcp://127.0.0.1:" + std::to_string(m_port); }
    int port() const { return m_port; }

    // The exit code, or -1 when the relay is still running after the bound.
    int waitExit(double maxWallSeconds) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxWallSeconds);
        while (m_pid > 0) {
            int status = 0;
            pid_t r = ::waitpid(m_pid, &status, WNOHANG);
            if (r == m_pid) {
                m_pid = -1;
                // Death by a signal is mapped above 128, for example 137 for SIGKILL (9), so it
                // cannot pass for a clean exit with 0.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() >= deadline) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    int m_port = 0;
};

int rawConnect(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return -1;
    }
    // Bounds each recv in closedByRelay to five seconds; a relay that keeps the connection open
    // then gives false.
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
}

// True when the relay closed the connection (end of stream before the receive timeout).
bool closedByRelay(int fd) {
    char buf[256];
    for (;;) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n == 0) return true;
        // A reset counts as closed, because TCP may send one instead of an orderly end when a
        // socket is closed with unread input. A timeout gives a different errno and counts as
        // still open.
        if (n < 0) return errno == ECONNRESET;
    }
}

// Has to return void, because ASSERT_TRUE leaves the function without a value.
void enter(Side& s, const std::string& address) {
    ASSERT_TRUE(s.connect(address));
    ASSERT_TRUE(serviceUntil({&s}, [&] { return s.client.getIsInRoom(); }, 10));
}

// Compares the whole recorded string, arguments included, not just the callback name.
bool has(const Recorder& r, const std::string& call) {
    return std::find(r.calls.begin(), r.calls.end(), call) != r.calls.end();
}

TEST(Relay, TwoClientsOnTheirOwnThreadsPlayThroughItAndItExitsWhenIdle) {
    RelayProcess relay;
    ASSERT_TRUE(relay.start({"--port", "0", "--idle-exit", "1"}));
    const std::string address = relay.address();
    constexpr int kEvents = 200;
    std::atomic<bool> firstInRoom{false};

    // Each thread owns its client; the first is in the room before the second connects.
    auto play = [&](const std::string& name, int ownNr, const std::string& other) {
        Side s(name);
        enter(s, address);
        if (ownNr == 1) firstInRoom = true;
        EXPECT_EQ(s.client.getLocalPlayerNr(), ownNr);
        // Both sides wait for the same text, "joinRoomEventAction 2 [1,2] bob 2": alice sees bob
        // arrive, and bob sees his own join. No event is raised before that, so none can miss a
        // player who is not in yet.
        const std::string bothIn = ownNr == 1 ? "joinRoomEventAction 2 [1,2] " + other + " 2"
                                              : "joinRoomEventAction 2 [1,2] " + name + " 2";
        ASSERT_TRUE(serviceUntil({&s}, [&] { return has(s.rec, bothIn); }, 10));
        for (int i = 0; i < kEvents; ++i) {
            ASSERT_TRUE(s.raise(name + ":" + std::to_string(i)));
            // Services the client at i = 0, 20, ..., 180, so sending and receiving overlap instead
            // of all events being queued first.
            if (i % 20 == 0) s.service();
        }
        ASSERT_TRUE(serviceUntil({&s}, [&] { return s.rec.events.size() >= kEvents; }, 10));
        // Events must arrive in the order sent. 3 - ownNr is the other player: 2 for player 1, and
        // 1 for player 2.
        for (int i = 0; i < kEvents; ++i)
            EXPECT_EQ(s.rec.events[i], std::make_pair(3 - ownNr, other + ":" + std::to_string(i)));
        s.rec.react["leaveRoomReturn"] = [&] { s.client.disconnect(); };
        ASSERT_TRUE(s.client.opLeaveRoom());
        ASSERT_TRUE(serviceUntil({&s}, [&] { return has(s.rec, "disconnectReturn"); }, 10));
        // The earlier wait accepted 200 or more; checking again after the disconnect also catches
        // duplicates that came late.
        EXPECT_EQ(s.rec.events.size(), static_cast<size_t>(kEvents)) << "exactly once";
    };

    std::thread first([&] { play("alice", 1, "bob"); });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The time limit lets the test go on to the joins even if the first client never gets in.
    while (!firstInRoom && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::thread second([&] { play("bob", 2, "alice"); });
    first.join();
    second.join();
    EXPECT_EQ(relay.waitExit(15), 0) << "the relay ends by itself once idle";
}

TEST(Relay, RefusesOtherApplicationsAndTheClientReportsTheDisconnect) {
    RelayProcess relay;
    ASSERT_TRUE(relay.start({"--port", "0", "--idle-exit", "1", "--app-id", "the-game"}));
    Side a("alice", "another-game");
    // connect() still returns true here; the refusal arrives later through the callbacks.
    ASSERT_TRUE(a.connect(relay.address()));
    ASSERT_TRUE(serviceUntil({&a}, [&] { return has(a.rec, "disconnectReturn"); }, 10));
    EXPECT_THAT(a.rec.calls, ElementsAre("connectReturn error", "disconnectReturn"));

    Side b("bob", "the-game");
    enter(b, relay.address());
    // Number 1 shows that the refused client took no place in the room.
    EXPECT_EQ(b.client.getLocalPlayerNr(), 1);
}

TEST(Relay, AnUnreachableRelayFailsTheConnect) {
    // A port that nobody listens on: bound, then released.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in sa is zero, so the system picks a free one, and getsockname then writes it back
    // into sa.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    ::close(fd);
    Side a("alice");
    ASSERT_TRUE(a.connect("tcp://127.0.0.1:" + std::to_string(ntohs(sa.sin_port))));
    ASSERT_TRUE(serviceUntil({&a}, [&] { return has(a.rec, "disconnectReturn"); }, 10));
    EXPECT_THAT(a.rec.calls, ElementsAre("connectionErrorReturn 1", "disconnectReturn"));
}

TEST(Relay, MalformedInputClosesOnlyThatConnectionAndALostPeerIsALeave) {
    RelayProcess relay;
    ASSERT_TRUE(relay.start({"--port", "0", "--idle-exit", "1", "--max-frame", "1000"}));
    Side a("alice"), b("bob");
    enter(a, relay.address());
    enter(b, relay.address());

    // Each entry starts with a four-byte length, high byte first: 0x03E9 is 3 * 256 + 233 = 1001.
    // That entry carries no body, so the relay has to refuse it on the length alone.
    const std::vector<std::vector<uint8_t>> bad = {
        {0, 0, 0, 0},                    // empty frame
        {0, 0, 0x03, 0xE9},              // 1001 bytes: above this relay's limit
        {0, 0, 0, 1, 0x77},              // unknown type
        {0, 0, 0, 3, 0x10, 0, 9},        // join before hello, and cut short
    };
    for (const auto& bytes : bad) {
        int fd = rawConnect(relay.port());
        ASSERT_GE(fd, 0);
        // MSG_NOSIGNAL turns a write to an already closed connection into an error instead of a
        // SIGPIPE that would end the test program.
        ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
        EXPECT_TRUE(closedByRelay(fd));
        ::close(fd);
    }

    ASSERT_TRUE(a.raise("still here"));
    ASSERT_TRUE(serviceUntil({&a, &b}, [&] { return !b.rec.events.empty(); }, 10));
    EXPECT_EQ(b.rec.events[0], std::make_pair(1, std::string("still here")));

    // Cuts the connection without a leave request; the other player must still see player 2 leave.
    rtstandin::dropLink(b.client);
    ASSERT_TRUE(serviceUntil({&a, &b}, [&] { return has(a.rec, "leaveRoomEventAction 2"); }, 10));
    EXPECT_TRUE(has(b.rec, "connectionErrorReturn 1"));
    EXPECT_EQ(b.rec.calls.back(), "disconnectReturn");
}

TEST(Relay, ConnectionsAboveTheLimitAreTurnedAway) {
    RelayProcess relay;
    ASSERT_TRUE(relay.start({"--port", "0", "--idle-exit", "1", "--max-clients", "1"}));
    Side a("alice"), b("bob");
    enter(a, relay.address());
    ASSERT_TRUE(b.connect(relay.address()));
    ASSERT_TRUE(serviceUntil({&a, &b}, [&] { return has(b.rec, "disconnectReturn"); }, 10));
    // Asserted rather than expected, because the next line indexes the list.
    ASSERT_EQ(b.rec.calls.size(), 2u);
    // rfind with position 0 tests for a prefix, which leaves the error number open.
    EXPECT_EQ(b.rec.calls[0].rfind("connectionErrorReturn", 0), 0u);
}

TEST(Relay, EndsAfterItsLifetimeEvenWithAConnectionOpen) {
    RelayProcess relay;
    // The idle limit of 60 seconds lies beyond the 15-second wait, so only the lifetime limit can
    // end the relay in time.
    ASSERT_TRUE(relay.start({"--port", "0", "--idle-exit", "60", "--max-lifetime", "1"}));
    int fd = rawConnect(relay.port());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(relay.waitExit(15), 0);
    ::close(fd);
}

TEST(Relay, RejectsBadOptions) {
    const std::vector<std::vector<std::string>> cases = {
        {"--port", "x"}, {"--port", "70000"}, {"--max-frame", "80000"}, {"--bind", "0.0.0.0"}, {"--port"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0]);
        RelayProcess relay;
        // No listening line is awaited, since these relays should exit with code 2 before opening
        // a port.
        ASSERT_TRUE(relay.start(args, false));
        EXPECT_EQ(relay.waitExit(10), 2);
    }
}

}  // namespace
