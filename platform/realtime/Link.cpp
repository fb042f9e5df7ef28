/*
 * Carries wire frames between the client and a room server, either through an in-process Hub or
 * over a non-blocking loopback TCP socket. openLink() picks the kind from the address, and callers
 * then drive both the same way: send() to queue, pump() to make progress, poll() until it returns
 * false, and state() to notice the end. The TCP link collects bytes in m_out and m_in, cuts the
 * input into frames in m_ready, and keeps finished frames readable after the socket has closed.
 */
#include "realtime/Link.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <deque>

#include "realtime/Standin.h"

namespace rtstandin {

namespace {

// Attaches to the hub on construction, so it starts OPEN and has nothing to pump. The shared
// pointer keeps the hub alive as long as the link.
class HubLink : public Link {
public:
    explicit HubLink(std::shared_ptr<Hub> hub) : m_hub(std::move(hub)), m_conn(m_hub->attach()) {}
    ~HubLink() override { close(false); }

    void pump() override {}
    void send(const wire::Frame& frame) override {
        if (m_state == State::OPEN) m_hub->send(m_conn, frame);
    }
    bool poll(wire::Frame& frame) override {
        if (m_state != State::OPEN) return false;
        bool closed = false;
        if (m_hub->take(m_conn, frame, closed)) return true;
        // The hub has ended the connection, so it is detached here and the later close() finds
        // nothing left to do.
        if (closed) {
            m_hub->detach(m_conn);
            m_state = State::CLOSED;
        }
        return false;
    }
    void close(bool graceful) override {
        if (m_state != State::OPEN) return;
        // BYE has to precede detach(), which gives up the connection it is sent on.
        if (graceful) m_hub->send(m_conn, wire::Writer(wire::BYE).take());
        m_hub->detach(m_conn);
        m_state = State::CLOSED;
    }
    State state() const override { return m_state; }

private:
    std::shared_ptr<Hub> m_hub;
    // Initialised from m_hub, so it must stay declared after it.
    uint32_t m_conn;
    State m_state = State::OPEN;
};

class TcpLink : public Link {
public:
    explicit TcpLink(int port) {
        // Limits the wait for the connection to 5 seconds; pump() checks it.
        m_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_fd < 0) {
            m_state = State::FAILED;
            return;
        }
        int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(static_cast<uint16_t>(port));
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A non-blocking connect normally reports EINPROGRESS, which leaves the link OPENING for
        // pump() to finish.
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) {
            m_state = State::OPEN;
        } else if (errno != EINPROGRESS) {
            fail(State::FAILED);
        }
    }
    ~TcpLink() override { close(false); }

    void pump() override {
        if (m_state == State::OPENING) {
            pollfd p{m_fd, POLLOUT, 0};
            // The zero timeout keeps pump() from waiting. A writable socket only means the attempt
            // is over; SO_ERROR tells whether it succeeded.
            if (::poll(&p, 1, 0) > 0) {
                int err = 0;
                socklen_t len = sizeof err;
                ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &err, &len);
                if (err != 0) return fail(State::FAILED);
                m_state = State::OPEN;
            } else if (std::chrono::steady_clock::now() >= m_deadline) {
                return fail(State::FAILED);
            }
        }
        if (m_state != State::OPEN) return;
        flush();
        // flush() may have closed the link, so the state is tested again before reading from the
        // socket.
        if (m_state == State::OPEN) read();
    }

    void send(const wire::Frame& frame) override {
        // Frames sent while still OPENING are kept and go out once connected; after a close or
        // failure they are dropped.
        if (m_state == State::OPENING || m_state == State::OPEN) wire::appendFramed(m_out, frame);
    }

    bool poll(wire::Frame& frame) override {
        if (m_ready.empty()) return false;
        frame = std::move(m_ready.front());
        m_ready.pop_front();
        return true;
    }

    void close(bool graceful) override {
        if (m_fd < 0) return;
        // Write side first, then unread input is drained: closing a socket with unread data can
        // reset the connection and lose the BYE. The socket is non-blocking, so the loop ends when
        // nothing more is waiting.
        if (graceful && m_state == State::OPEN) {
            wire::appendFramed(m_out, wire::Writer(wire::BYE).take());
            flush();
            ::shutdown(m_fd, SHUT_WR);
            uint8_t buf[4096];
            while (::recv(m_fd, buf, sizeof buf, 0) > 0) {
            }
        }
        ::close(m_fd);
        m_fd = -1;
        // FAILED is kept, so a link that never opened can still be told from one that closed.
        if (m_state != State::FAILED) m_state = State::CLOSED;
    }

    State state() const override { return m_state; }

private:
    // m_ready is left alone, so frames already received can still be polled.
    void fail(State s) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
        m_state = s;
    }

    void flush() {
        while (m_outPos < m_out.size()) {
            // A partial write moves m_outPos on: if 60 of 100 bytes are taken, the next attempt
            // starts at byte 60. MSG_NOSIGNAL turns a closed peer into an error return instead of
            // SIGPIPE.
            ssize_t n = ::send(m_fd, m_out.data() + m_outPos, m_out.size() - m_outPos, MSG_NOSIGNAL);
            if (n > 0) {
                m_outPos += static_cast<size_t>(n);
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                return;
            } else {
                return fail(State::CLOSED);
            }
        }
        m_out.clear();
        m_outPos = 0;
    }

    void read() {
        uint8_t buf[16384];
        for (;;) {
            ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
            if (n > 0) {
                m_in.feed(buf, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
            // Orderly close or error: keep what arrived, then report the close.
            split();
            return fail(State::CLOSED);
        }
        split();
    }

    // Moves complete frames to m_ready and leaves a partial one in m_in for the next read. Bad
    // framing closes the link, as the next frame's start can no longer be found.
    void split() {
        wire::Frame f;
        for (;;) {
            wire::FrameSplitter::Result r = m_in.next(f);
            if (r == wire::FrameSplitter::FRAME) {
                m_ready.push_back(std::move(f));
            } else {
                if (r == wire::FrameSplitter::BAD) fail(State::CLOSED);
                return;
            }
        }
    }

    int m_fd = -1;
    State m_state = State::OPENING;
    std::chrono::steady_clock::time_point m_deadline;
    std::vector<uint8_t> m_out;
    size_t m_outPos = 0;
    wire::FrameSplitter m_in;
    std::deque<wire::Frame> m_ready;
};

}  // namespace

int parseLoopbackAddress(const std::string& address) {
    const std::string prefix = "tcp://127.0.0.1:";
    if (address.compare(0, prefix.size(), prefix) != 0) return 0;
    std::string digits = address.substr(prefix.size());
    // Five digits at most keep the sum at 99999 or less, so it cannot overflow. "8080" gives 8080,
    // while "70000" passes here and is turned into 0 by the range check below.
    if (digits.empty() || digits.size() > 5) return 0;
    int port = 0;
    for (char ch : digits) {
        if (ch < '0' || ch > '9') return 0;
        port = port * 10 + (ch - '0');
    }
    return port >= 1 && port <= 65535 ? port : 0;
}

std::unique_ptr<Link> openLink(const std::string& address) {
    const std::string inproc = "inproc://";
    if (address.compare(0, inproc.size(), inproc) == 0 && address.size() > inproc.size())
        return std::make_unique<HubLink>(Hub::named(address.substr(inproc.size())));
    int port = parseLoopbackAddress(address);
    if (port) return std::make_unique<TcpLink>(port);
    return nullptr;
}

}  // namespace rtstandin
