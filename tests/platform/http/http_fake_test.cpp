// The fake transport: rules, hand-made answers, the records, and cancellation.

#include <gtest/gtest.h>

#include "HttpTestSupport.h"
#include "http/FakeTransport.h"

using http::FakeTransport;
using http::Method;

namespace {

// Tests a fake HTTP transport through the client: requests are sent, frames are stepped by hand,
// and the answers are read from `seen`. Answers come either from rules set up beforehand with
// on(), or by hand with reply() and fail(), which name a request by its zero-based place among
// those that reached the transport. Sending only records a request, and its callback runs in a
// later step, so the tests step before they look for an answer. The base fixture is set up first
// and the fake is then installed anew for each test.
class HttpFakeTest : public HttpTest {
protected:
    void SetUp() override {
        HttpTest::SetUp();
        fake = FakeTransport::install();
    }
    FakeTransport* fake = nullptr;
};

TEST_F(HttpFakeTest, RulesAnswerThroughTheEngineThreadPath) {
    // The length 12 is given because the body has a zero byte inside: 7 characters of JSON, the
    // zero and the 4 of "tail". Without it the string would end after the 7.
    fake->on(Method::GET, "http://127.0.0.1/doc").reply(200, std::string("{\"v\":1}\0tail", 12), {"X-A: 1"});
    fake->on(Method::GET, "http://127.0.0.1/doc").reply(500);  // shadowed by the first
    fake->on(Method::POST, "http://127.0.0.1/door").fail("offline");
    fake->on(Method::GET, "http://127.0.0.1/slow").reply(200, "late").delayFrames(3);

    step();
    const uint64_t sentAt = director()->getTotalFrames();
    // The rule's URL works as a prefix, so /doc also answers /doc/policy.json, with the 200 of the
    // rule added first.
    send(Method::GET, "http://127.0.0.1/doc/policy.json", "doc");
    send(Method::POST, "http://127.0.0.1/door", "door");
    send(Method::GET, "http://127.0.0.1/slow", "slow");
    send(Method::POST, "http://127.0.0.1/doc", "unmatched");  // method differs: stays pending
    EXPECT_TRUE(seen.empty()) << "answers never arrive inside send";

    step();
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ("doc", seen[0].tag);
    EXPECT_TRUE(seen[0].succeeded);
    EXPECT_EQ(std::string("{\"v\":1}\0tail", 12), seen[0].body);
    EXPECT_TRUE(seen[0].hasHeader("X-A: 1"));
    EXPECT_EQ("door", seen[1].tag);
    EXPECT_FALSE(seen[1].succeeded);
    // fail() produces an answer without an HTTP status, so the status is 0 and the reason is found
    // in `error`.
    EXPECT_EQ(0, seen[1].status);
    EXPECT_EQ("offline", seen[1].error);

    step(2);
    EXPECT_EQ(2u, seen.size()) << "the delayed answer waits three more frames";
    step();
    ASSERT_EQ(3u, seen.size());
    EXPECT_EQ("slow", seen[2].tag);
    // An undelayed answer comes one frame after the send and delayFrames(3) adds three, which
    // gives sentAt + 1 + 3. The steps above add up to the same: 1, then 2, then 1.
    EXPECT_EQ(sentAt + 4, seen[2].frame);

    // Indexes count all four sends, so the unmatched POST is number 3, and the client must agree
    // that one request is still open.
    EXPECT_EQ(std::vector<size_t>{3}, fake->pending());
    EXPECT_EQ(1u, client()->pendingCount());
}

TEST_F(HttpFakeTest, HandMadeAnswersComeInTheOrderTheTestChooses) {
    send(Method::GET, "http://127.0.0.1/a", "a");
    send(Method::GET, "http://127.0.0.1/b", "b");
    send(Method::GET, "http://127.0.0.1/c", "c");
    step(5);
    EXPECT_TRUE(seen.empty()) << "without a rule a request stays pending";
    EXPECT_EQ((std::vector<size_t>{0, 1, 2}), fake->pending());

    // Request 2 is answered before request 0, and the callbacks below must follow this order and
    // not the order of sending.
    EXPECT_TRUE(fake->reply(2, 200, "third"));
    EXPECT_TRUE(fake->fail(0, "gone"));
    EXPECT_FALSE(fake->reply(2, 200, "again")) << "answered once only";
    EXPECT_FALSE(fake->reply(7, 200)) << "no such request";
    step();
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ("c", seen[0].tag);
    EXPECT_EQ("third", seen[0].body);
    EXPECT_EQ("a", seen[1].tag);
    EXPECT_EQ("gone", seen[1].error);
    EXPECT_EQ(std::vector<size_t>{1}, fake->pending());

    // Index 1 still means "b" after 2 and 0 were answered: indexes are not renumbered.
    EXPECT_TRUE(fake->reply(1, 404, "nope"));
    step();
    ASSERT_EQ(3u, seen.size());
    EXPECT_FALSE(seen[2].succeeded) << "404 is no success";
    EXPECT_EQ(404, seen[2].status);
}

TEST_F(HttpFakeTest, RecordsWhatWasSent) {
    client()->setConnectTimeout(3);
    client()->setReadTimeout(3);
    step(2);
    http::Request* r = request(Method::POST, "http://127.0.0.1/ip", "ip");
    r->setBody("k=v\0w", 5);
    r->setHeaders({"X-One: 1"});
    client()->send(r);
    client()->setReadTimeout(9);  // applies to later requests only
    send(Method::GET, "http://127.0.0.1/img.png", "img.png");

    // No step is needed before reading the records, because they are made during the send itself.
    ASSERT_EQ(2u, fake->requestCount());
    const FakeTransport::Record first = fake->request(0);
    EXPECT_EQ(Method::POST, first.method);
    EXPECT_EQ("http://127.0.0.1/ip", first.url);
    EXPECT_EQ(std::string("k=v\0w", 5), first.bodyText());
    EXPECT_EQ(std::vector<std::string>{"X-One: 1"}, first.headers);
    EXPECT_EQ("ip", first.tag);
    EXPECT_EQ(3, first.connectTimeout);
    EXPECT_EQ(3, first.readTimeout);
    // Two steps were made before the send, and frames count from 0 in each test.
    EXPECT_EQ(2u, first.frame);
    EXPECT_EQ(9, fake->request(1).readTimeout);
    EXPECT_EQ("img.png", fake->request(1).tag);
}

TEST_F(HttpFakeTest, RefusedHostsNeverReachTheTransport) {
    fake->on(Method::GET, "").reply(200, "any");
    send(Method::GET, "http://example.com/x", "remote");
    send(Method::GET, "http://127.0.0.1/x", "local");
    step();
    // The refused request is not counted and takes no index, yet its sender still gets a callback
    // with an error, in the same step as the local answer.
    EXPECT_EQ(1u, fake->requestCount());
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ("remote", seen[0].tag);
    EXPECT_EQ("host not allowed", seen[0].error);
    EXPECT_TRUE(seen[1].succeeded);

    client()->setAllowedHosts({"example.com"});
    send(Method::GET, "http://example.com/x", "allowed");
    step();
    EXPECT_EQ(2u, fake->requestCount());
    EXPECT_TRUE(seen.back().succeeded);
}

TEST_F(HttpFakeTest, CancelledRequestsAreNeverCalledBack) {
    fake->on(Method::GET, "http://127.0.0.1/slow").reply(200).delayFrames(2);
    send(Method::GET, "http://127.0.0.1/slow", "delayed");
    send(Method::GET, "http://127.0.0.1/manual", "manual");
    fake->reply(1, 200, "now");  // already on its way to the engine thread
    client()->shutdown();
    EXPECT_FALSE(fake->reply(1, 200)) << "a cancelled request cannot be answered";
    // Five steps go well past the two-frame delay, so an empty list means that shutdown() stopped
    // both answers, not that they were still on their way.
    step(5);
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(fake->pending().empty());
    EXPECT_EQ(FakeTransport::State::Cancelled, fake->request(0).state);
}

TEST_F(HttpFakeTest, CallbackMaySendAgain) {
    fake->on(Method::GET, "http://127.0.0.1/").reply(200, "x");
    http::Request* first = request(Method::GET, "http://127.0.0.1/one", "one");
    // This replaces the recording callback that request() sets, so it must add its own blank entry
    // to be counted.
    first->setCallback([this](http::Client* c, http::Response*) {
        seen.push_back(Seen{});
        c->send(request(Method::GET, "http://127.0.0.1/two", "two"));
    });
    client()->send(first);
    step();
    // The request sent from inside the callback is not answered in the same step, so a callback
    // that keeps sending cannot hold up a frame.
    ASSERT_EQ(1u, seen.size());
    step();
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ("two", seen[1].tag);
}

}  // namespace
