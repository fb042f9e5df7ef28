// Downloaded documents built to break the JSON reader (comments hiding deep brackets, bare
// deep nesting), served over a real loopback HTTP server: the policy version, the more-games
// catalogue and its category, the cross-promotion lists. Each is refused as an unreadable
// answer would be; the launch goes on and nothing stored changes.
#include <chrono>
#include <thread>

#include "StartupFixture.h"
#include "http/Request.h"
#include "http/Response.h"
#include "http/Transport.h"
#include "tests/platform/engine/hostile_json.h"
#include "tests/platform/http/LoopbackServer.h"

namespace {

constexpr const char* kAgree = "com/tovelan/util/AgreeManager";

class HostileDocumentTest : public StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        http::Client::getInstance()->useTransport(http::makeCurlTransport());
        startupConfig().documentServer = server.url("");
    }
    void TearDown() override {
        http::Client::getInstance()->useTransport(nullptr);
        StartupTest::TearDown();
        server.stop();
    }
    // Frames with real time between them until every request was answered and handled; the
    // bound only ends a run that went wrong, so a loaded machine has room.
    bool settle(size_t requests) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            world.step(1);
            if (server.receivedCount() >= requests && http::Client::getInstance()->pendingCount() == 0) {
                world.step(2);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // The body as the server gave it, fetched by the game's HTTP client.
    std::string fetch(const std::string& path) {
        std::string body;
        http::Request* r = http::Request::create();
        r->setUrl(server.url(path));
        r->setMethod(http::Method::GET);
        r->setCallback([&body](http::Client*, http::Response* response) {
            body.assign(response->body().begin(), response->body().end());
        });
        http::Client::getInstance()->send(r);
        const size_t before = server.receivedCount();
        EXPECT_TRUE(settle(before + 1));
        return body;
    }

    LoopbackServer server;
};

TEST_F(HostileDocumentTest, PolicyVersion) {
    java().defineConst(kAgree, "agm_getLanguage", "()Ljava/lang/String;", jstr("ko_KR"));
    std::vector<HostileJson> docs = hostileJsonTexts("\"version\":9,\"chkday\":3");
    docs.push_back({"ShallowComment", "{\"version\":9, /* server */ \"chkday\":3}"});
    int served = 0;
    for (const HostileJson& h : docs) {
        SCOPED_TRACE(h.label);
        AgreeManager::closeInstance();
        const std::string path = "/p" + std::to_string(served) + "/policy_ver_check/policy.json";
        server.serve(path, h.text);
        startupConfig().documentServer = server.url("/p" + std::to_string(served));
        kvs()->setString("AGREE_SAVETIME", "100");
        kvs()->setInt("POLICY_VER", 4);
        kvs()->setInt("CDN_CHKDAY", 7);
        AgreeManager::getInstance()->is_AgreeSceneView();
        ASSERT_TRUE(settle(static_cast<size_t>(++served)));
        EXPECT_EQ(server.received().back().path, path);
        // As if no answer had come: nothing taken, nothing stored.
        EXPECT_EQ(AgreeManager::getInstance()->m_cdnState, 0);
        EXPECT_EQ(kvs()->getInt("POLICY_VER", -1), 4);
        EXPECT_EQ(kvs()->getInt("CDN_CHKDAY", -1), 7);
        EXPECT_EQ(kvs()->getString("AGREE_SAVETIME", ""), "100");
    }
    // A sound document afterwards is taken.
    AgreeManager::closeInstance();
    server.serve("/good/policy_ver_check/policy.json", "{\"version\":9,\"chkday\":3}");
    startupConfig().documentServer = server.url("/good");
    AgreeManager::getInstance()->is_AgreeSceneView();
    ASSERT_TRUE(settle(static_cast<size_t>(served + 1)));
    EXPECT_EQ(AgreeManager::getInstance()->m_cdnState, 1);
}

TEST_F(HostileDocumentTest, MoreGamesCatalogueAndCategory) {
    // A hostile catalogue: no category is asked for.
    for (const HostileJson& h : hostileJsonTexts("\"APPS\":{\"com.own.game\":\"puzzle\"}")) {
        SCOPED_TRACE(h.label);
        MoreManager::closeInstance();
        server.serve("/moregame/main.json", h.text);
        const size_t before = server.receivedCount();
        MoreManager::getInstance()->connect_cdn(TOVE_OS_ANDROID, TOVE_IMGTYPE_PNG, TOVE_SCREEN_COL, "com.own.game",
                                                "kr", true);
        ASSERT_TRUE(settle(before + 1));
        EXPECT_EQ(server.receivedCount(), before + 1);
        EXPECT_TRUE(MoreManager::getInstance()->m_icons.empty());
        EXPECT_FALSE(MoreManager::getInstance()->m_bReady);
    }
    // A sound catalogue naming a hostile category: the category is fetched and refused.
    int n = 0;
    for (const HostileJson& h : hostileJsonTexts("\"RATE\":100,\"PACKAGE\":[]")) {
        SCOPED_TRACE(h.label);
        MoreManager::closeInstance();
        const std::string category = "/moregame/cat" + std::to_string(n++) + ".json";
        const std::string main = "/m" + std::to_string(n) + "/moregame/main.json";
        server.serve(main, "{\"APPS\":{\"com.own.game\":\"puzzle\"},\"CATEGORYS\":{\"puzzle\":\"" +
                               server.url(category) + "\"}}");
        server.serve(category, h.text);
        startupConfig().documentServer = server.url("/m" + std::to_string(n));
        const size_t before = server.receivedCount();
        MoreManager::getInstance()->connect_cdn(TOVE_OS_ANDROID, TOVE_IMGTYPE_PNG, TOVE_SCREEN_COL, "com.own.game",
                                                "kr", true);
        ASSERT_TRUE(settle(before + 2));
        EXPECT_EQ(server.received().back().path, category);
        EXPECT_TRUE(MoreManager::getInstance()->m_icons.empty());
        EXPECT_FALSE(MoreManager::getInstance()->m_bReady);
    }
}

TEST_F(HostileDocumentTest, CrossPromotionLists) {
    CrossManager* c = CrossManager::getInstance();
    c->setAID("com.own.game");
    c->setCountry("KR");
    c->setCrossImgExt("webp");
    c->setCrossSize("IMG_720");
    c->setCrossOs("AOS_PACKAGE");
    c->setPlayCnt(5);
    const int count = c->getCrossCnt();
    int n = 0;
    for (const HostileJson& h : hostileJsonTexts(
             "\"START_PLAY_COUNT\":1,\"PACKAGE\":[{\"AOS_PACKAGE\":\"com.a\",\"IMG_720\":\"http://127.0.0.1/c/a\"}],"
             "\"notilist\":[{\"url\":\"http://127.0.0.1/n/a\",\"id\":\"n1\"}]")) {
        SCOPED_TRACE(h.label);
        const std::string path = "/cross" + std::to_string(n++) + ".json";
        server.serve(path, h.text);
        const std::string body = fetch(path);
        ASSERT_EQ(body, h.text);
        const size_t before = server.receivedCount();
        c->setCrossJson(body);
        c->setCrossCDNJson(body);
        EXPECT_EQ(c->getCrossCnt(), count);
        EXPECT_FALSE(c->getCrossOn());
        world.step(2);
        EXPECT_EQ(server.receivedCount(), before) << "no image asked for";
    }
}

}  // namespace
