#pragma once
// The HTTP client: requests go out in send order on one worker thread and each completion is
// handed to the engine thread, where the request's callback runs at the start of a frame.
//
// Only loopback hosts (127.0.0.0/8, ::1, localhost) are reached, plus the hosts of the allow
// list the host program sets; any other URL fails at once with status 0 and the error
// "host not allowed", as does a URL without a scheme or host, or with a scheme other than
// http or https. The rule applies to every transport, the fake one too.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "http/Request.h"
#include "http/Response.h"
#include "http/Transport.h"

namespace engine {
class Director;
}

namespace http {

class Client {
public:
    static Client* getInstance();
    // Shuts the client down and deletes it; the next getInstance() makes a fresh one.
    static void destroyInstance();

    // Engine thread only, like the rest of the client's operations. Retains the request and
    // returns at once; the callback never runs inside send. A null request is ignored.
    void send(Request* request);

    // Client-wide, in seconds (defaults 30 and 60); requests sent afterwards use the new values.
    // The read time-out ends an exchange when no byte has arrived for that long; 0 means none.
    void setConnectTimeout(int seconds);
    void setReadTimeout(int seconds);
    int getConnectTimeout() const { return m_connectTimeout; }
    int getReadTimeout() const { return m_readTimeout; }

    // Hosts outside loopback that may be reached (the host program's --http-allow).
    // Compared without regard to case.
    void setAllowedHosts(std::vector<std::string> hosts);
    std::vector<std::string> getAllowedHosts() const;
    // Whether a request to this URL would be let through.
    bool isUrlAllowed(const std::string& url) const;

    // Replaces the transport; what the old one had pending is cancelled and never called back.
    void useTransport(std::unique_ptr<Transport> transport);
    Transport* getTransport() const { return m_transport.get(); }

    // Cancels every request not yet called back (none of them will be) and stops the worker.
    // Requests sent afterwards are performed again.
    void shutdown();

    // Requests sent and not yet called back or cancelled.
    size_t pendingCount() const;

    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

private:
    Client();
    ~Client();

    struct Inbox;

    void cancelPending();
    void deliver(uint64_t id, Outcome outcome);
    void postDelivery(uint64_t id, Outcome outcome);
    void ensurePump();
    void pump();

    const uint64_t m_serial;
    int m_connectTimeout = 30;
    int m_readTimeout = 60;
    std::vector<std::string> m_allowedHosts;
    std::unique_ptr<Transport> m_transport;
    std::map<uint64_t, Request*> m_pending;  // engine thread only
    // Completions from other threads wait here for the engine thread's pump task, so that no
    // other thread ever touches the director.
    std::shared_ptr<Inbox> m_inbox;
    bool m_pumpQueued = false;
    engine::Director* m_pumpDirector = nullptr;
};

}  // namespace http
