// The client on its real transport against a server on 127.0.0.1.

#include <gtest/gtest.h>

#include <cstdlib>

#include "HttpTestSupport.h"
#include "LoopbackServer.h"

using http::Method;

namespace {

// Each test gets its own server and port. GoogleTest runs TearDown() before it destroys the
// fixture, so the engine is reset while the server is still up.
class HttpClientTest : public HttpTest {
protected:
    LoopbackServer server;
};

TEST_F(HttpClientTest, GetSucceedsAndIsCalledBackOnTheEngineThreadInAFrame) {
    step();  // the engine thread is the one that runs frames
    send(Method::GET, server.url("/ok"), "first");
    EXPECT_TRUE(seen.empty()) << "send returns before any answer";

    // The assertion ends the test on a time-out, before seen[0] would read an empty vector.
    ASSERT_TRUE(stepUntil([&] { return !seen.empty(); }));
    const Seen& s = seen[0];
    EXPECT_TRUE(s.succeeded);
    EXPECT_EQ(200, s.status);
    EXPECT_EQ("hello", s.body);
    EXPECT_EQ("first", s.tag);
    EXPECT_TRUE(s.hasHeader("X-Test: yes"));
    EXPECT_TRUE(s.onEngineThread);
    // step() runs the frames on the test's own thread, so the callback must report that same
    // thread.
    EXPECT_EQ(std::this_thread::get_id(), s.thread);
    EXPECT_EQ(0u, client()->pendingCount());

    ASSERT_EQ(1u, server.receivedCount());
    EXPECT_EQ("GET", server.received()[0].method);
    EXPECT_EQ("/ok", server.received()[0].path);
}

TEST_F(HttpClientTest, FailuresAreNotSuccesses) {
    // Nothing listens on this port, so the connection fails and there is no HTTP status to report,
    // only an error text.
    const std::string refused = "http://127.0.0.1:" + std::to_string(LoopbackServer::closedPort()) + "/ok";
    struct Case {
        std::string url;
        int status;
        std::string body;
    } cases[] = {
        {server.url("/missing"), 404, "not here"},
        {server.url("/redirect"), 302, ""},  // redirects are not followed
        {refused, 0, ""},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that the wait below ends on this request's answer and seen[0]
        // belongs to it.
        seen.clear();
        send(Method::GET, c.url);
        ASSERT_TRUE(stepUntil([&] { return !seen.empty(); })) << c.url;
        EXPECT_FALSE(seen[0].succeeded) << c.url;
        EXPECT_EQ(c.status, seen[0].status) << c.url;
        EXPECT_EQ(c.body, seen[0].body) << c.url;
        // 404 and 302 are real answers from the server; only the refused connection has to explain
        // itself with an error text.
        if (c.status == 0) {
            EXPECT_FALSE(seen[0].error.empty());
        }
    }
    // Only the redirect's first leg reached the server.
    int okHits = 0;
    for (const auto& r : server.received()) okHits += r.path == "/ok";
    EXPECT_EQ(0, okHits);
}

TEST_F(HttpClientTest, BodiesTravelByteExactBothWays) {
    // The length is explicit because of the zero byte inside: 8 characters, 3 raw bytes and 12
    // characters make 23.
    const std::string payload("idx=1777\0\x01\xff&gameid=1292", 23);
    http::Request* post = request(Method::POST, server.url("/echo"), "post");
    post->setBody(payload.data(), payload.size());
    client()->send(post);
    send(Method::POST, server.url("/echo"), "empty");  // a POST without a body
    send(Method::GET, server.url("/binary"), "binary");

    ASSERT_TRUE(stepUntil([&] { return seen.size() == 3; }));
    auto received = server.received();
    ASSERT_EQ(3u, received.size());
    EXPECT_EQ("POST", received[0].method);
    EXPECT_EQ(payload, received[0].body);
    EXPECT_EQ(std::to_string(payload.size()), received[0].header("Content-Length"));
    EXPECT_EQ(payload, seen[0].body);
    EXPECT_EQ("POST", received[1].method);
    // A POST without a body must still state its length as 0, not leave the header out.
    EXPECT_EQ("0", received[1].header("Content-Length"));
    EXPECT_EQ("", received[1].body);
    EXPECT_EQ(std::string("ab\0cd", 5), seen[2].body);
    EXPECT_TRUE(seen[2].succeeded);
}

TEST_F(HttpClientTest, CompletionsArriveInSendOrder) {
    step();
    // The list mixes successes with a 404, so a failed status in the middle must not disturb the
    // order. Each path is also the request's tag, which ties every callback to its request.
    const char* paths[] = {"/ok1", "/missing", "/echo", "/ok2", "/binary"};
    for (const char* p : paths) send(Method::GET, server.url(p), p);
    ASSERT_TRUE(stepUntil([&] { return seen.size() == 5; }));
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(paths[i], seen[i].tag);
        // The server handles each connection on its own thread, so this also checks that the
        // requests reached it in the order they were sent.
        EXPECT_EQ(paths[i], server.received()[i].path);
        EXPECT_TRUE(seen[i].onEngineThread);
    }
}

TEST_F(HttpClientTest, ReadTimeOutEndsAnUnansweredRequest) {
    // /hang never answers while the server runs, so this time-out has to end the request before
    // stepUntil() gives up after 15 seconds.
    client()->setReadTimeout(1);
    send(Method::GET, server.url("/hang"), "hang");
    send(Method::GET, server.url("/ok"), "after");
    ASSERT_TRUE(stepUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ("hang", seen[0].tag);
    EXPECT_FALSE(seen[0].succeeded);
    EXPECT_EQ(0, seen[0].status);
    EXPECT_FALSE(seen[0].error.empty());
    EXPECT_TRUE(seen[1].succeeded) << "the worker goes on after a time-out";
}

TEST_F(HttpClientTest, HostsOutsideLoopbackAreRefusedWithoutTouchingTheNetwork) {
    const std::string port = std::to_string(server.port());
    struct Case {
        std::string url;
        bool allowed;
    } cases[] = {
        {"http://127.0.0.1:" + port + "/ok", true},
        {"https://127.0.0.1/x", true},
        {"http://127.3.4.5/x", true},
        {"http://localhost:" + port + "/ok", true},
        {"http://LOCALHOST/x", true},
        {"http://[::1]:" + port + "/x", true},
        {"http://example.com/", false},
        {"http://10.0.0.1/", false},
        {"http://128.0.0.1/", false},
        {"http://127.0.0.1.example.com/", false},
        {"http://127.0.0.1@example.com/", false},
        {"http://localhost.example.com/", false},
        {"http://[::2]/", false},
        {"ftp://127.0.0.1/", false},
        {"file:///etc/passwd", false},
        {"127.0.0.1/ok", false},
        {"http:///ok", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.allowed, client()->isUrlAllowed(c.url)) << c.url;
    }

    // A refused request is not dropped silently: its callback still comes in a frame, with status
    // 0 and a fixed error text.
    send(Method::GET, "http://example.com/ok", "remote");
    send(Method::POST, "noscheme", "noscheme");
    ASSERT_TRUE(stepUntil([&] { return seen.size() == 2; }));
    for (const Seen& s : seen) {
        EXPECT_FALSE(s.succeeded);
        EXPECT_EQ(0, s.status);
        EXPECT_EQ("host not allowed", s.error);
        EXPECT_TRUE(s.onEngineThread);
    }

    // The host program's allow list lets a named host through (compared without case).
    client()->setAllowedHosts({"Example.COM"});
    EXPECT_TRUE(client()->isUrlAllowed("http://example.com/x"));
    EXPECT_TRUE(client()->isUrlAllowed("https://EXAMPLE.com/x"));
    // An entry stands for exactly that host, so a subdomain of it stays refused.
    EXPECT_FALSE(client()->isUrlAllowed("http://www.example.com/x"));
}

TEST_F(HttpClientTest, ProxySettingsOfTheEnvironmentAreIgnored) {
    // A proxy address where nothing listens: a client that obeyed these variables could not
    // connect, so a success shows that it went straight to the server.
    const std::string proxy = "http://127.0.0.1:" + std::to_string(LoopbackServer::closedPort());
    const char* names[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "all_proxy", "ALL_PROXY"};
    for (const char* n : names) setenv(n, proxy.c_str(), 1);
    send(Method::GET, server.url("/ok"));
    // The result is kept and asserted only after the variables are removed; a failing ASSERT
    // leaves the test at once and would leave them set for later tests in the same process.
    const bool done = stepUntil([&] { return !seen.empty(); });
    for (const char* n : names) unsetenv(n);
    ASSERT_TRUE(done);
    EXPECT_TRUE(seen[0].succeeded) << seen[0].error;
    EXPECT_EQ(1u, server.receivedCount());
}

TEST_F(HttpClientTest, ShutdownCancelsPendingRequestsForGood) {
    http::Request* held = request(Method::GET, server.url("/hang"), "held");
    // The test's own reference keeps the request alive past shutdown(), so that its count can
    // still be read.
    held->retain();
    client()->send(held);
    send(Method::GET, server.url("/ok"), "queued");  // waits behind the held one
    // Once the server has recorded the request, its transfer is surely under way and not just
    // queued.
    ASSERT_TRUE(stepUntil([&] { return server.receivedCount() == 1; }));
    // The count includes the request in transfer as well as the one waiting.
    EXPECT_EQ(2u, client()->pendingCount());

    client()->shutdown();
    EXPECT_EQ(0u, client()->pendingCount());
    // The one reference left is the test's own, released on the next line.
    EXPECT_EQ(1u, held->getReferenceCount()) << "the client let go of the request";
    held->release();
    // Thirty frames give a late callback the chance to show up before `seen` is checked.
    step(30);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(1u, server.receivedCount()) << "the queued request was never sent";

    // The client works again afterwards.
    send(Method::GET, server.url("/ok"), "later");
    ASSERT_TRUE(stepUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ("later", seen[0].tag);
}

TEST_F(HttpClientTest, DirectorEndCancelsPendingRequests) {
    send(Method::GET, server.url("/hang"), "held");
    // Makes sure that end() meets a transfer in progress, not a request that has yet to start.
    ASSERT_TRUE(stepUntil([&] { return server.receivedCount() == 1; }));
    director()->end();
    step();
    EXPECT_TRUE(director()->isEnded());
    EXPECT_EQ(0u, client()->pendingCount());
    EXPECT_TRUE(seen.empty());
}

TEST_F(HttpClientTest, ResetDuringATransferIsClean) {
    send(Method::GET, server.url("/hang"), "held");
    ASSERT_TRUE(stepUntil([&] { return server.receivedCount() == 1; }));
    // The server is still holding the connection, so the reset has to break off a running
    // transfer. TearDown() then resets a second time.
    engine::resetForTests();
    step(3);
    EXPECT_TRUE(seen.empty());
    // client() asks for the instance anew on each call, so no pointer from before the reset is
    // used here.
    EXPECT_EQ(0u, client()->pendingCount());
}

}  // namespace
