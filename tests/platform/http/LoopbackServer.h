/*
 * Accepts connections on the loopback address, records each request it reads and answers it by its
 * path, so a test can check both ends of an exchange. The constructor binds the socket and starts
 * the acceptor thread, which starts a thread running serve(int) for each connection. These threads
 * and the test share the received requests, the added routes and the thread list under m_mutex.
 * stop() raises m_stop, which the loops poll, and joins the threads before the members go away.
 */
#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 with an ephemeral port, one thread per connection,
// for the client's tests. Routes:
//   /ok...      200 "hello"
//   /missing    404 "not here"
//   /echo       200 with the request body as it arrived
//   /binary     200 with a body holding zero bytes
//   /redirect   302 to /ok
//   /hang       never answers; the connection is held until the server stops
// and any path given to serve(), with its body.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class LoopbackServer {
public:
    // One request as read from the socket; header lines are kept in arrival order, without their
    // line ends.
    struct Received {
        std::string method;
        std::string path;
        std::vector<std::string> headers;
        std::string body;

        // Finds the first line with this name, ignoring case, and returns its value without
        // leading spaces: "content-length" on "Content-Length: 5" gives "5". A missing header and
        // an empty one both give an empty string.
        std::string header(const std::string& name) const {
            for (const std::string& line : headers) {
                // The line must be longer than the name, which keeps the colon check inside the
                // string. The colon stops a name from matching a longer one that starts with it.
                if (line.size() > name.size() && strncasecmp(line.c_str(), name.c_str(), name.size()) == 0 &&
                    line[name.size()] == ':') {
                    size_t start = name.size() + 1;
                    while (start < line.size() && line[start] == ' ') ++start;
                    return line.substr(start);
                }
            }
            return std::string();
        }
    };

    LoopbackServer() {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port; getsockname() below reads back which one it
        // chose.
        addr.sin_port = 0;
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listen, 16) != 0) {
            std::abort();
        }
        socklen_t len = sizeof addr;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        // Started last, because the loop uses the listening socket at once; by now all members,
        // also those declared after the thread, are constructed.
        m_acceptor = std::thread([this] { acceptLoop(); });
    }

    ~LoopbackServer() { stop(); }

    // Ends all threads and then closes the listening socket. A second call returns at once, so the
    // destructor may follow an explicit stop().
    void stop() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopped) return;
            m_stopped = true;
            // Set while holding the mutex, so a /hang thread cannot test the flag, miss the
            // notification and then sleep for good.
            m_stop.store(true);
        }
        m_wake.notify_all();
        // The acceptor goes first: once it has ended, no further thread can be added to the list
        // taken below.
        m_acceptor.join();
        std::vector<std::thread> connections;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The threads are moved out so that they can be joined without the lock; they take the
            // same mutex themselves, and joining under it could deadlock.
            connections.swap(m_connections);
        }
        for (auto& t : connections) t.join();
        ::close(m_listen);
    }

    // Answers GET or POST of path with 200 and body (before the fixed routes).
    void serve(const std::string& path, const std::string& body) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_routes.emplace_back(path, body);
    }

    int port() const { return m_port; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

    // Returns a copy made under the lock, so the test can read it while connection threads go on
    // appending.
    std::vector<Received> received() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }
    size_t receivedCount() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received.size();
    }

    // A port on 127.0.0.1 where nothing listens.
    static int closedPort() {
        // Binds to a free port without ever listening, notes the number and closes the socket.
        // Connections there are refused as long as no other socket takes the port.
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        ::close(fd);
        return ntohs(addr.sin_port);
    }

private:
    void acceptLoop() {
        while (!m_stop.load()) {
            pollfd p{m_listen, POLLIN, 0};
            // Waits at most 50 ms at a time, so m_stop is looked at again even when nobody
            // connects.
            if (::poll(&p, 1, 50) <= 0) continue;
            int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0) continue;
            std::lock_guard<std::mutex> lock(m_mutex);
            // The descriptor is captured by value, because the local variable ends with this pass
            // of the loop. The lock covers the list that stop() swaps out.
            m_connections.emplace_back([this, fd] { serve(fd); });
        }
    }

    // Reads with a short poll so that a stop is noticed; false on end of stream or stop.
    bool readSome(int fd, std::string& buffer) {
        while (!m_stop.load()) {
            pollfd p{fd, POLLIN, 0};
            int r = ::poll(&p, 1, 50);
            if (r < 0) return false;
            if (r == 0) continue;
            char chunk[4096];
            ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) return false;
            buffer.append(chunk, static_cast<size_t>(n));
            return true;
        }
        return false;
    }

    // Handles one request and then closes the connection, on each path out of the function.
    void serve(int fd) {
        std::string data;
        size_t headerEnd;
        // Searches the whole buffer again after each read, since the blank line that ends the
        // headers may be split between two chunks.
        while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
            if (!readSome(fd, data)) {
                ::close(fd);
                return;
            }
        }
        Received req;
        std::string head = data.substr(0, headerEnd);
        size_t lineEnd = head.find("\r\n");
        std::string requestLine = head.substr(0, lineEnd);
        // For "GET /ok HTTP/1.1" the spaces are at 3 and 7, so the method is the first 3
        // characters and the path is 7 - 3 - 1 = 3 characters from position 4.
        size_t sp1 = requestLine.find(' ');
        size_t sp2 = requestLine.find(' ', sp1 + 1);
        req.method = requestLine.substr(0, sp1);
        req.path = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
        // Without header lines there is no line end in the head; starting at its end skips the
        // loop.
        size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
        while (pos < head.size()) {
            size_t next = head.find("\r\n", pos);
            // The last header line has no line end here, because the head was cut just before it.
            if (next == std::string::npos) next = head.size();
            req.headers.push_back(head.substr(pos, next - pos));
            pos = next + 2;
        }
        const std::string lengthText = req.header("Content-Length");
        const size_t length = lengthText.empty() ? 0 : std::strtoul(lengthText.c_str(), nullptr, 10);
        // The reads above may already have taken in part of the body; it starts after the four
        // bytes of the blank line.
        std::string body = data.substr(headerEnd + 4);
        // If the stream ends early, the request goes on with the part of the body that arrived.
        while (body.size() < length) {
            if (!readSome(fd, body)) break;
        }
        req.body = body.substr(0, length);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Recorded before any answer is sent, so a client that has its reply can count on
            // finding the request in received().
            m_received.push_back(req);
        }

        // Comes after the recording, so a test can wait for receivedCount() to know that the
        // request is being held.
        if (req.path == "/hang") {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop.load(); });
            lock.unlock();
            ::close(fd);
            return;
        }
        int status = 200;
        std::string reason = "OK";
        std::string extra;
        std::string reply;
        bool routed = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The search does not stop at a match, so for a path added twice the later body is
            // sent.
            for (const auto& r : m_routes)
                if (r.first == req.path) {
                    reply = r.second;
                    routed = true;
                }
        }
        if (routed) {
        } else if (req.path.compare(0, 3, "/ok") == 0) {
            // Only the first three characters are compared, so /ok1 and /ok2 get this answer too
            // and a test can tell its requests apart.
            reply = "hello";
        } else if (req.path == "/echo") {
            reply = req.body;
        } else if (req.path == "/binary") {
            // The length is given because a plain C string would end at the zero byte.
            reply = std::string("ab\0cd", 5);
        } else if (req.path == "/redirect") {
            status = 302;
            reason = "Found";
            extra = "Location: " + url("/ok") + "\r\n";
        } else {
            status = 404;
            reason = "Not Found";
            reply = "not here";
        }
        std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Length: " +
                          std::to_string(reply.size()) + "\r\nConnection: close\r\nX-Test: yes\r\n" + extra +
                          "\r\n" + reply;
        size_t sent = 0;
        while (sent < out.size()) {
            // send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns a
            // connection closed by the client into an error return instead of a SIGPIPE that would
            // end the test program.
            ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        ::close(fd);
    }

    int m_listen = -1;
    int m_port = 0;
    // Atomic because the accept and read loops check it without taking the mutex.
    std::atomic<bool> m_stop{false};
    bool m_stopped = false;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_acceptor;
    std::vector<std::thread> m_connections;
    std::vector<Received> m_received;
    std::vector<std::pair<std::string, std::string>> m_routes;
};
