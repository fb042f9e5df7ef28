// Ingest of cross-promotion documents and the notification topics.
#include "StartupFixture.h"

namespace {

// Feeds hand-built cross-promotion documents to CrossManager and checks what passes its filters,
// then checks the push topics derived from the language. SetUp stores the own app id, the country
// and the field names first, because setCrossJson filters by them and reads each entry through the
// keys AOS_PACKAGE and IMG_720. DENY_APPID and the play count decide whether a document is taken
// at all, and entries that are taken lead to image requests on the fake transport. For the topics,
// setLanguage feeds getNotiTopic and checkPushTopic, whose effects are read from the recorded Java
// calls.
class CrossIngestTest : public StartupTest {
 protected:
    void SetUp() override {
        StartupTest::SetUp();
        c = CrossManager::getInstance();
        c->setAID("com.own.game");
        c->setCountry("KR");
        c->setCrossImgExt("webp");
        c->setCrossSize("IMG_720");
        c->setCrossOs("AOS_PACKAGE");
    }
    // PACKAGE follows head directly, so head must be empty or end with a comma.
    std::string doc(const std::string& head, const std::string& entries) {
        return "{" + head + R"("PACKAGE":[)" + entries + "]}";
    }
    static std::string entry(const std::string& pkg, const std::string& allow = "all",
                             const std::string& img = "http://127.0.0.1/c/") {
        return R"({"AOS_PACKAGE":")" + pkg + R"(","IMG_720":")" + img + pkg + R"(","ALLOW_CONTRY_CODE":")" + allow +
               R"("})";
    }
    CrossManager* c = nullptr;
};

TEST_F(CrossIngestTest, EntriesForThisCountryAndNotThisApp) {
    c->setPlayCnt(5);
    c->setCrossJson(doc(R"("START_PLAY_COUNT":1,"EXEC_PLAY_COUNT":0,)",
                        entry("com.a", "US|KR") + "," + entry("com.own.game") + "," + entry("com.b", "US") + "," +
                            entry("com.c") + "," + entry("..\\\\x")));
    // com.a passes because its list holds KR, and com.c because it is open to all. The own id, the
    // US entry com.b and the id that JSON reads as ..\x drop out, so com.c moves up to index 1.
    EXPECT_EQ(c->getCrossCnt(), 2);
    EXPECT_EQ(c->getCrossIndex(), 0);
    EXPECT_TRUE(c->getCrossOn());
    EXPECT_EQ(c->getCrossUrl(0), "http://127.0.0.1/c/com.a.webp");
    EXPECT_EQ(c->getCrossPackage(1), "com.c");
    EXPECT_EQ(fake->requestCount(), 2u) << "the two images are fetched";
    fake->reply(0, 200, "img");
    world.step(2);
    EXPECT_EQ(readWritable("com.a.webp"), "img");
}

TEST_F(CrossIngestTest, PlayCountGate) {
    const std::string d = doc(R"("START_PLAY_COUNT":3,"EXEC_PLAY_COUNT":2,)", entry("com.a"));
    c->setPlayCnt(2);
    c->setCrossJson(d);
    EXPECT_FALSE(c->getCDNCrossStartOn());
    EXPECT_EQ(c->getCrossCnt(), 0);

    c->setPlayCnt(3);
    // With a start of 3 and an interval of 2, the document is taken at first, skipped once, then
    // taken again. getCDNCrossStartOn stays true on the skipped run, so it does not tell whether
    // entries were taken.
    struct {
        bool taken;
    } runs[] = {{true}, {false}, {true}};
    for (auto& r : runs) {
        // Puts the count back to 0; otherwise the skipped run would still show the 1 of the run
        // before.
        c->setCrossCDNEnable(false);
        c->setCrossJson(d);
        EXPECT_TRUE(c->getCDNCrossStartOn());
        EXPECT_EQ(c->getCrossCnt(), r.taken ? 1 : 0);
    }
}

TEST_F(CrossIngestTest, DenyListOfThisAppEndsIt) {
    c->setPlayCnt(9);
    c->setCrossJson(doc(R"("DENY_APPID":"x|COM.OWN.GAME","START_PLAY_COUNT":1,)", entry("com.a")));
    // The id matches despite the capitals. The missing key shows that the deny list is consulted
    // before the start count is stored.
    EXPECT_FALSE(kvs()->hasKey("CDN_CROSS_START_CNT"));
    EXPECT_EQ(c->getCrossCnt(), 0);
}

TEST_F(CrossIngestTest, NotificationList) {
    c->setCrossCDNJson(R"({"notilist":[{"url":"http://127.0.0.1/n/a","id":"1"},{"url":"empty","id":"2"},
                                       {"url":"http://127.0.0.1/n/b"},{"url":"http://127.0.0.1/n/c","id":7}]})");
    // The second item drops out for its url "empty" and the third for its missing id, so n/c lands
    // at index 1. Its numeric id 7 is read as text.
    EXPECT_EQ(c->getCrossCnt(), 2);
    EXPECT_EQ(c->getCrossUrl(1), "http://127.0.0.1/n/c.webp");
    EXPECT_EQ(c->getCrossPackage(1), "7");
}

TEST_F(CrossIngestTest, TopicByLanguage) {
    // Case is ignored and the region cut off, except for Chinese, where TW or Hant selects
    // notion_zh_tw. Both id and in lead to notion_in.
    struct {
        const char* lang;
        const char* topic;
    } cases[] = {{"ko_KR", "notion_ko"}, {"JA", "notion_ja"},       {"id", "notion_in"},    {"in_ID", "notion_in"},
                 {"zh_TW", "notion_zh_tw"}, {"zh-Hant", "notion_zh_tw"}, {"zh", "notion_zh_cn"}, {"nl", "notion_en"},
                 {"", "notion_en"}};
    for (auto& t : cases) {
        c->setLanguage(t.lang);
        EXPECT_EQ(c->getNotiTopic(), t.topic) << t.lang;
    }
}

TEST_F(CrossIngestTest, PushTopicsFirstRunAndLanguageChange) {
    c->setLanguage("ko");
    c->setNotiOnKoreanAppname("Lorentavium 2");
    c->checkPushTopic();
    auto subs = java().callsTo("cross_setSubscribeTopic");
    ASSERT_EQ(subs.size(), 1u);
    EXPECT_EQ(subs[0].args.at(0), jstr("notion_ko"));
    auto toast = java().callsTo("cross_makeToast");
    ASSERT_EQ(toast.size(), 1u);
    EXPECT_EQ(toast[0].args.at(0), jstr("[Lorentavium 2] 푸시 수신동의가 처리되었습니다. (2026-01-01)"));

    c->checkPushTopic();
    EXPECT_EQ(java().callsTo("cross_setSubscribeTopic").size(), 1u) << "same language: nothing";

    c->setLanguage("fr");
    c->checkPushTopic();
    auto unsubs = java().callsTo("cross_setUnsubscribeTopic");
    // callsTo returns the calls since the start of the test, so subscription 0 is still notion_ko
    // from the first run, and 1 and 2 belong to the change to French.
    ASSERT_EQ(unsubs.size(), 2u);
    EXPECT_EQ(unsubs[0].args.at(0), jstr("notion_ko"));
    subs = java().callsTo("cross_setSubscribeTopic");
    ASSERT_EQ(subs.size(), 3u);
    EXPECT_EQ(subs[1].args.at(0), jstr("notion_fr"));
    EXPECT_EQ(subs[2].args.at(0), jstr("notion_other"));
    EXPECT_EQ(c->getNotiOnLang(), "notion_fr");
}

}  // namespace
