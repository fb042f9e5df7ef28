// The EU consent state: the launch decision by device country, the stored keys, the Java
// side's consent calls and the IP check with its 3 s limit.
#include "StartupFixture.h"

namespace {

// Drives GdprManager along its ways to a consent state: the launch decision by country, the agree
// and disagree calls, and the IP check over HTTP. The singleton asks Java for the country when it
// is created, so a test defines that answer before getInstance and purges the instance to imitate
// a new launch. Results appear in the manager's flags and in the stored keys GDPR_AGREE and
// GDPR_CHECK_ON; the latter, stored as false, makes a later launch skip the decision. The IP tests
// answer the fake transport before or after the time limit by moving the world's clock.
constexpr const char* kGdpr = "com/tovelan/util/GdprManager";

class GdprTest : public StartupTest {
 protected:
    void country(const std::string& c) { java().defineConst(kGdpr, "gdpr_getCountry", "()Ljava/lang/String;", jstr(c)); }
};

// One row of the country table. An unknown country takes the same path as one outside the EU, so
// no row has both flags set.
struct CountryCase {
    const char* country;
    bool eu;
    bool unknown;
};

class GdprCountry : public GdprTest, public ::testing::WithParamInterface<CountryCase> {};

TEST_P(GdprCountry, LaunchDecisionFollowsTheFirstTwoLetters) {
    const CountryCase& c = GetParam();
    country(c.country);
    GdprManager* g = GdprManager::getInstance();
    EXPECT_EQ(g->getCountry(), c.country) << "the Java side's answer is stored";
    EXPECT_EQ(g->m_bEuCountry, c.eu);
    EXPECT_EQ(g->m_bCountryUnknown, c.unknown);

    EXPECT_EQ(g->checkGdprOn(), c.eu);
    if (c.eu) {
        EXPECT_TRUE(g->m_bConsentOn);
        EXPECT_TRUE(g->m_bShowConsentPopup);
        EXPECT_FALSE(kvs()->hasKey("GDPR_AGREE"));
        EXPECT_FALSE(kvs()->hasKey("GDPR_CHECK_ON"));
    } else {
        EXPECT_FALSE(g->m_bConsentOn);
        // The default passed to getBool is the opposite of the expected value, so a key that was
        // not written fails the check.
        EXPECT_FALSE(kvs()->getBool("GDPR_AGREE", true));
        EXPECT_FALSE(kvs()->getBool("GDPR_CHECK_ON", true));
    }
}

// Case is ignored and longer codes are cut, so DEU counts as DE. The list is wider than EU
// membership, since gb and no are on it. A single letter matches nothing but still counts as
// known, unlike an empty answer or the text NULL.
INSTANTIATE_TEST_SUITE_P(Countries, GdprCountry,
                         ::testing::Values(CountryCase{"gb", true, false}, CountryCase{"fr_FR", true, false},
                                           CountryCase{"DEU", true, false}, CountryCase{"no", true, false},
                                           CountryCase{"us", false, false}, CountryCase{"d", false, false},
                                           CountryCase{"NULL", false, true}, CountryCase{"", false, true}));

TEST_F(GdprTest, OutsideTheEuIsNeverTestedAgain) {
    country("us");
    GdprManager::getInstance()->checkGdprOn();
    // Drops the instance but not the store, so the next getInstance starts from the keys written
    // above.
    GdprManager::purgeGdprManager();

    // Next launch: now in the EU, with an agreement stored by hand.
    country("DE");
    kvs()->setBool("GDPR_AGREE", true);
    GdprManager* g = GdprManager::getInstance();
    EXPECT_TRUE(g->m_bEuCountry);
    // The first launch stored GDPR_CHECK_ON as false, and that outweighs the new country:
    // m_bEuCountry is true, yet no popup becomes due.
    EXPECT_FALSE(g->checkGdprOn());
    EXPECT_TRUE(g->m_bConsentOn) << "left at the value read from GDPR_AGREE";
    EXPECT_FALSE(g->m_bShowConsentPopup);
}

TEST_F(GdprTest, MissingJavaMethodsReadAsNeutral) {
    java().clear();
    GdprManager* g = GdprManager::getInstance();
    EXPECT_TRUE(g->m_bCountryUnknown);
    EXPECT_FALSE(g->checkGdprOn());
    EXPECT_FALSE(g->getConsentProcessEnd());
    EXPECT_FALSE(g->getConsentOn());
    // These two calls have no expectation of their own; they pass by returning although no Java
    // method is defined.
    GdprManager::consentRequest();
    g->showPrivacyOptions();
}

TEST_F(GdprTest, ConsentCallsReachTheJavaSide) {
    GdprManager* g = GdprManager::getInstance();
    EXPECT_TRUE(g->getConsentProcessEnd());  // the default profile has ended its process
    GdprManager::consentRequest();
    g->showPrivacyOptions();
    g->goDetailView();
    EXPECT_EQ(java().callsTo("consentRequest").size(), 1u);
    EXPECT_EQ(java().callsTo("showPrivacyOptions").size(), 1u);
    auto open = java().callsTo("gdpr_openUrl");
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].args.at(0), jstr("http://127.0.0.1:33364/GdprServer/aosdesc.html"));
}

// After either call the two keys hold opposite values, unlike the launch decision outside the EU,
// which stores both as false.
TEST_F(GdprTest, AgreeDisagreeAndNoEuWriteBothKeys) {
    GdprManager* g = GdprManager::getInstance();
    g->setAgree();
    EXPECT_TRUE(kvs()->getBool("GDPR_AGREE", false));
    EXPECT_FALSE(kvs()->getBool("GDPR_CHECK_ON", true));
    EXPECT_TRUE(g->m_bConsentOn);
    g->setDisAgree();
    EXPECT_FALSE(kvs()->getBool("GDPR_AGREE", true));
    EXPECT_TRUE(kvs()->getBool("GDPR_CHECK_ON", false));
    EXPECT_FALSE(g->m_bConsentOn);
}

class GdprIpCheck : public GdprTest {
 protected:
    void start() {
        // A client value of 30 makes the 3 s on the request distinguishable from the client's own
        // setting.
        http::Client::getInstance()->setConnectTimeout(30);
        g = GdprManager::getInstance();
        g->checkIp("http://127.0.0.1/ipcheck");
        // ASSERT leaves just this helper when it fails; the calling test carries on.
        ASSERT_EQ(fake->requestCount(), 1u);
    }
    GdprManager* g = nullptr;
};

TEST_F(GdprIpCheck, PostWithoutBodyAndThreeSecondTimeouts) {
    start();
    auto r = fake->request(0);
    EXPECT_EQ(r.method, http::Method::POST);
    EXPECT_TRUE(r.body.empty());
    EXPECT_EQ(r.connectTimeout, 3);
    EXPECT_EQ(r.readTimeout, 3);
    EXPECT_EQ(http::Client::getInstance()->getConnectTimeout(), 30) << "later requests keep the client's value";
}

TEST_F(GdprIpCheck, YesWithinTheLimitMakesTheConsentPopupDue) {
    start();
    world.advance(2.f);
    fake->reply(0, 200, "yes");
    world.step(2);
    EXPECT_FALSE(g->m_bIpCheckPending);
    EXPECT_TRUE(g->m_bConsentOn);
    EXPECT_TRUE(g->m_bShowConsentPopup);
    // Brings the total to 4 s, past the limit of 3 s. If the answer had not ended the timer, this
    // would set m_bIpCheckTimedOut and store GDPR_CHECK_ON as false.
    world.advance(2.f);
    EXPECT_FALSE(g->m_bIpCheckTimedOut);
    EXPECT_FALSE(kvs()->hasKey("GDPR_CHECK_ON"));
}

TEST_F(GdprIpCheck, AnswerAfterTheLimitIsIgnored) {
    start();
    world.advance(4.f);
    EXPECT_TRUE(g->m_bIpCheckTimedOut);
    EXPECT_FALSE(kvs()->getBool("GDPR_CHECK_ON", true)) << "a timed-out check counts as outside the EU";
    // The outcome was settled when the limit passed, so this late answer must not change the
    // flags.
    fake->reply(0, 200, "Y");
    world.step(2);
    EXPECT_FALSE(g->m_bShowConsentPopup);
    EXPECT_FALSE(g->m_bConsentOn);
}

TEST_F(GdprIpCheck, OtherBodiesAndFailuresCountAsOutside) {
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // Starts the key at true so that the false below has to come from this pass and not from
        // the one before.
        kvs()->setBool("GDPR_CHECK_ON", true);
        g = GdprManager::getInstance();
        // The fake's list grows over both passes, so the count before checkIp is the index of the
        // request it is about to make.
        const size_t n = fake->requestCount();
        g->checkIp("http://127.0.0.1/ipcheck");
        if (i == 0)
            fake->reply(n, 200, "no");
        else
            fake->fail(n);
        world.step(2);
        EXPECT_FALSE(g->m_bShowConsentPopup);
        EXPECT_FALSE(kvs()->getBool("GDPR_CHECK_ON", true));
    }
}

TEST_F(GdprIpCheck, AnswerAfterPurgeTouchesNothing) {
    start();
    // The request is still open here. Its answer, or the running time limit, must not reach the
    // purged manager; the missing key shows that no outcome was stored.
    GdprManager::purgeGdprManager();
    fake->reply(0, 200, "Y");
    world.step(200);
    EXPECT_FALSE(kvs()->hasKey("GDPR_CHECK_ON"));
}

}  // namespace
