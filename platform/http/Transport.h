#pragma once
// The part of the client that moves bytes. The client checks the URL, keeps the requests and
// hands completions to the engine thread; a transport only performs exchanges.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "http/Request.h"
#include "http/Response.h"

namespace http {

// A copy of what a request asks for, so that a transport never touches the reference-counted
// request (its count belongs to the engine thread).
struct Exchange {
    Method method = Method::GET;
    std::string url;
    std::vector<char> body;
    std::vector<std::string> headers;
    std::string tag;
    int connectTimeout = 0;  // seconds
    int readTimeout = 0;     // seconds
};

class Transport {
public:
    // Called at most once per exchange, from any thread.
    using Done = std::function<void(Outcome)>;

    virtual ~Transport() = default;

    // Called on the engine thread; returns at once.
    virtual void perform(Exchange exchange, Done done) = 0;

    // Drops every exchange not yet done; when it returns, no earlier `done` will be called.
    virtual void cancelAll() = 0;

    // cancelAll() and let go of threads; a later perform() starts again.
    virtual void stop() { cancelAll(); }
};

// The real transport: libcurl's easy interface on one worker thread, exchanges in order.
std::unique_ptr<Transport> makeCurlTransport();

}  // namespace http
