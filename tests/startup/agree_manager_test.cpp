// The launch decision of the terms agreement, the policy document and the stored agreement.
#include "StartupFixture.h"

#include "engine/Clock.h"

namespace {

// Checks when the agreement screen is due, when the policy document is fetched and what is stored
// as a result. The decision rests on the language and on a stored record of save time, policy
// version and day count. Tests write that record, ask the manager for its decision and then answer
// the pending request by hand. Tests that loop over cases close the manager each time for a fresh
// instance, while the key-value store and the request count carry over.
constexpr const char* kAgree = "com/tovelan/util/AgreeManager";
constexpr int64_t kDay = 86400;

class AgreeTest : public StartupTest {
 protected:
    void SetUp() override {
        StartupTest::SetUp();
        language("ko_KR");
        now = int64_t(engine::Clock::nowSeconds());
    }
    void language(const std::string& l) {
        java().defineConst(kAgree, "agm_getLanguage", "()Ljava/lang/String;", jstr(l));
    }
    void stored(int64_t savedTime, int version, int chkday) {
        kvs()->setString("AGREE_SAVETIME", std::to_string(savedTime));
        kvs()->setInt("POLICY_VER", version);
        kvs()->setInt("CDN_CHKDAY", chkday);
    }
    // Counts every request since the fixture was set up, so looping tests compare it with a value
    // taken before the call.
    size_t fetches() const { return fake->requestCount(); }
    void answer(const std::string& body, int status = 200) {
        // Calling front on an empty list would be undefined, so a missing request has to stop the
        // helper here.
        ASSERT_FALSE(fake->pending().empty());
        fake->reply(fake->pending().front(), status, body);
        world.step(2);
    }
    AgreeManager* agree() { return AgreeManager::getInstance(); }
    int64_t now = 0;
};

TEST_F(AgreeTest, OnlyKoreanLanguagesCount) {
    struct {
        const char* lang;
        // The first two letters decide, in either case: KO and kor count as Korean, while a lone k
        // is too short.
        bool korean;
    } cases[] = {{"ko_KR", true}, {"KO", true}, {"kor", true}, {"en", false}, {"k", false}, {"", false}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.lang);
        AgreeManager::closeInstance();
        // Without a saved time each case is a first launch, even after an earlier case has run.
        kvs()->remove("AGREE_SAVETIME");
        language(c.lang);
        const size_t before = fetches();
        EXPECT_EQ(agree()->is_AgreeSceneView(), c.korean);
        EXPECT_EQ(fetches() - before, c.korean ? 1u : 0u);
        EXPECT_EQ(agree()->m_packageName.empty(), !c.korean);
    }
    EXPECT_FALSE(kvs()->hasKey("POLICY_VER"));
}

TEST_F(AgreeTest, FirstLaunchOkBeforeTheAnswerStoresTheFallbackAgreement) {
    EXPECT_TRUE(agree()->is_AgreeSceneView());
    ASSERT_EQ(fetches(), 1u);
    EXPECT_EQ(fake->request(0).url, "http://127.0.0.1:8080/policy_ver_check/policy.json");
    EXPECT_EQ(fake->request(0).method, http::Method::GET);

    // OK comes while the request is still open, so the fallback version and day count are stored.
    agree()->cdn_data_save();
    EXPECT_EQ(kvs()->getInt("POLICY_VER", 0), 20220101);
    EXPECT_EQ(kvs()->getInt("CDN_CHKDAY", 0), 7);
    EXPECT_EQ(kvs()->getString("AGREE_SAVETIME", ""), std::to_string(now));

    engine::Clock::advance(100);
    answer(R"({"version":20240501,"chkday":14})");
    EXPECT_EQ(kvs()->getInt("POLICY_VER", 0), 20220101) << "a late answer only rewrites the time";
    EXPECT_EQ(kvs()->getInt("CDN_CHKDAY", 0), 7);
    EXPECT_EQ(kvs()->getString("AGREE_SAVETIME", ""), std::to_string(now));
}

TEST_F(AgreeTest, AnswerBeforeOkGivesTheDocumentsValues) {
    EXPECT_TRUE(agree()->is_AgreeSceneView());
    // The explicit length keeps the text behind the zero byte: 32 characters of JSON, the zero and
    // 7 letters make 40. The parser has to stop at the zero and still accept the document.
    answer(std::string("{\"version\":20240501,\"chkday\":14}\0garbage", 40));
    EXPECT_EQ(agree()->m_cdnState, 1);
    EXPECT_EQ(kvs()->getString("AGREE_SAVETIME", ""), std::to_string(now));
    EXPECT_FALSE(kvs()->hasKey("POLICY_VER")) << "the screen is up: nothing else until OK";
    agree()->cdn_data_save();
    EXPECT_EQ(kvs()->getInt("POLICY_VER", 0), 20240501);
    EXPECT_EQ(kvs()->getInt("CDN_CHKDAY", 0), 14);
}

TEST_F(AgreeTest, StoredAgreementByAgeAndDocument) {
    // The limit is inclusive: with a day count of 7, an age of exactly 7 days fetches and 3 days
    // does not. A negative age, from a clock set back, does not fetch either. A new version sets
    // the stored one to 0 and leaves the day count at 7, although the document says 30; with the
    // same version, the 30 is taken over.
    struct {
        const char* what;
        int64_t age;
        const char* doc;  // null: no fetch expected
        int policyAfter, chkdayAfter;
    } cases[] = {
        {"3 days of 7: nothing", 3 * kDay, nullptr, 20230101, 7},
        {"7 days, same document", 7 * kDay, R"({"version":20230101,"chkday":7})", 20230101, 7},
        {"8 days, new version", 8 * kDay, R"({"version":20240101,"chkday":30})", 0, 7},
        {"7 days, new day count", 7 * kDay, R"({"version":20230101,"chkday":30})", 20230101, 30},
        {"clock set back", -5 * kDay, nullptr, 20230101, 7},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        AgreeManager::closeInstance();
        stored(now - c.age, 20230101, 7);
        const size_t before = fetches();
        // The screen stays away even when the document turns out to have a new version. The stored
        // 0 makes the record incomplete, so a later launch shows the screen.
        EXPECT_FALSE(agree()->is_AgreeSceneView());
        ASSERT_EQ(fetches() - before, c.doc ? 1u : 0u);
        if (c.doc) {
            answer(c.doc);
            EXPECT_EQ(kvs()->getString("AGREE_SAVETIME", ""), std::to_string(now));
        }
        // The default of -1 tells a missing key from a stored 0.
        EXPECT_EQ(kvs()->getInt("POLICY_VER", -1), c.policyAfter);
        EXPECT_EQ(kvs()->getInt("CDN_CHKDAY", -1), c.chkdayAfter);
    }
}

TEST_F(AgreeTest, IncompleteRecordShowsTheScreen) {
    struct {
        const char* time;
        // Each row spoils one part of the record: a time that is no number, an empty time, version
        // 0, day count 0. One bad part is enough to show the screen.
        int version, chkday;
    } cases[] = {{"abc", 20230101, 7}, {"", 20230101, 7}, {"1700000000", 0, 7}, {"1700000000", 20230101, 0}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.time);
        AgreeManager::closeInstance();
        kvs()->setString("AGREE_SAVETIME", c.time);
        kvs()->setInt("POLICY_VER", c.version);
        kvs()->setInt("CDN_CHKDAY", c.chkday);
        EXPECT_TRUE(agree()->is_AgreeSceneView());
    }
}

TEST_F(AgreeTest, BadDocumentsAreHarmless) {
    // Nine days exceed the count of 7, so the launch sends a request that can be answered.
    stored(now - 9 * kDay, 20230101, 7);
    EXPECT_FALSE(agree()->is_AgreeSceneView());
    answer("not json", 200);
    // The first request has been used up by its answer, so a new one is needed. This time the JSON
    // is well formed and the status 404 alone must cause the rejection.
    agree()->cdn_connect();
    answer(R"({"version":1})", 404);
    EXPECT_EQ(kvs()->getString("AGREE_SAVETIME", ""), std::to_string(now - 9 * kDay)) << "nothing stored";

    // Members of the wrong kind read as their defaults: version 0, chkday 7.
    agree()->json_proc(R"({"version":"abc","chkday":{}})");
    EXPECT_EQ(agree()->m_cdnPolicyVer, 0);
    EXPECT_EQ(agree()->m_cdnChkDay, 7);
    // The version read as 0 differs from the stored 20230101, so it is treated as a new policy and
    // the stored version is cleared.
    EXPECT_EQ(kvs()->getInt("POLICY_VER", -1), 0);
    agree()->json_proc("[1,2]");
    EXPECT_EQ(agree()->m_cdnPolicyVer, 0);
}

TEST_F(AgreeTest, PolicyPagesCarryPackageAndPlatform) {
    // The decision comes first because it fills in the package name that the page addresses carry.
    // The language is set as ko_KR, yet the addresses hold just ko.
    agree()->is_AgreeSceneView();
    agree()->click_service_policy();
    agree()->click_personal_policy();
    auto calls = java().callsTo("agm_openUrl");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args.at(0), jstr("http://127.0.0.1:8081/terms?game=com.tovelan.lorentavium2&lang=ko&os=aos"));
    EXPECT_EQ(calls[1].args.at(0), jstr("http://127.0.0.1:8081/personal?game=com.tovelan.lorentavium2&lang=ko&os=aos"));
}

}  // namespace
