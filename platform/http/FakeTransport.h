#pragma once
// Test double of the transport: records every exchange and answers by rules or by hand, so a
// test chooses what comes back and in which order. Answers travel the same engine-thread path
// as real ones (they reach the callback at the next frame). Without a matching rule an
// exchange stays pending until answered by hand.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "http/Transport.h"

namespace http {

class FakeTransport : public Transport {
public:
    struct Rule {
        Method method = Method::GET;
        std::string urlPrefix;
        bool failing = false;
        int status = 200;
        std::string body;
        std::vector<std::string> headers;
        std::string error;
        int delay = 0;

        Rule& reply(int status, std::string body = std::string(), std::vector<std::string> headers = {});
        Rule& fail(std::string error = "request failed");
        // Holds the answer back for that many extra frames.
        Rule& delayFrames(int frames);
    };

    enum class State { Pending, Scheduled, Answered, Cancelled };

    struct Record {
        size_t index = 0;
        Method method = Method::GET;
        std::string url;
        std::vector<char> body;
        std::vector<std::string> headers;
        std::string tag;
        int connectTimeout = 0;
        int readTimeout = 0;
        uint64_t frame = 0;  // the director's frame count when it was sent
        State state = State::Pending;

        std::string bodyText() const { return std::string(body.begin(), body.end()); }
    };

    FakeTransport();
    ~FakeTransport() override;

    // Makes a fake the client's transport and returns it (owned by the client).
    static FakeTransport* install();

    // Rules are tried in the order they were added; the first whose method matches and whose
    // prefix starts the URL answers.
    Rule& on(Method method, const std::string& urlPrefix);
    void clearRules();

    std::vector<Record> requests() const;
    size_t requestCount() const;
    Record request(size_t index) const;
    // Indices of the exchanges waiting for a hand-made answer, oldest first.
    std::vector<size_t> pending() const;
    // False when the index is unknown or the exchange is not pending.
    bool reply(size_t index, int status, std::string body = std::string(),
               std::vector<std::string> headers = {});
    bool fail(size_t index, std::string error = "request failed");

    void perform(Exchange exchange, Done done) override;
    void cancelAll() override;

private:
    struct Core;
    // Shared with the delayed answers queued on the engine thread, which may outlive the fake.
    std::shared_ptr<Core> m_core;
};

}  // namespace http
