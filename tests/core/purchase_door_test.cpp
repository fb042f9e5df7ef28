// Gold from the store, the reward door and coupons: crediting, saving and uploading, the
// request bodies and every shape of reply.
#include <climits>
#include <string>
#include <vector>

#include "core/GameDataConfig.h"
#include "core/VarList_mh.h"
#include "http/Client.h"
#include "http/FakeTransport.h"
#include "savedata_fixture.h"

namespace {

// Keeps the texts as delivered, so a test can compare them with what it sent and count the
// notifications.
struct Listener : PurchasedListener {
    std::vector<std::string> texts;
    void onPurchasedEnd(std::string json) override { texts.push_back(json); }
};

struct Target : engine::Ref {
    int calls = 0;
    void done() { ++calls; }
};

// Starts from a finished first launch, with the network replaced by a fake transport that a test
// answers by hand.
class GoldTest : public SaveTest {
protected:
    void SetUp() override {
        SaveTest::SetUp();
        firstLaunch();
        fake = http::FakeTransport::install();
        // Comes last, so that commands sent during the launch do not count in the tests.
        javabridge::JavaSide::instance().clearCalls();
    }

    // The stored form counts hundredths of a gold: 15000 means 150 gold. Tests compare it because
    // it shows the fraction that a credit drops.
    int storedGold() { return manager->m_saveData_mh->getAppDataStored(0, 1); }
    void setStoredGold(int v) { manager->m_saveData_mh->setAppDataStored(0, 1, v); }
    // Saving and uploading both raise this index, so an unchanged value shows that neither
    // happened.
    long long index() { return manager->m_saveData_mh->getSaveIdx(); }

    // The cast turns a Target method into the engine's general callback type. Calling it is
    // defined only on an object that really is a Target.
    static void (engine::Ref::*doneFn())() { return static_cast<void (engine::Ref::*)()>(&Target::done); }

    // Sends the request, answers it and runs frames until the reply was handled.
    void answerNext(int status, const std::string& body, bool failing = false) {
        // A failed assertion here returns from this helper only; the calling test goes on.
        ASSERT_TRUE(world->stepUntil([this] { return !fake->pending().empty(); }, 1));
        size_t i = fake->pending().front();
        if (failing)
            fake->fail(i);
        else
            fake->reply(i, status, body);
        // The client must have no request left, and one more frame runs after that, before the
        // caller looks at the results.
        world->stepUntil([this] { return http::Client::getInstance()->pendingCount() == 0; }, 1);
        world->step(1);
    }

    http::FakeTransport* fake = nullptr;
};

TEST_F(GoldTest, PurchaseResults) {
    VarList_mh::getInstance()->setShop_ItemCnt(0, 2000);
    VarList_mh::getInstance()->setShop_ItemCnt(1, 5000);
    Listener listener;
    manager->setPurchasedListener(&listener);

    setStoredGold(15000);
    manager->onPurchasedEnd("{\"result\":\"success\",\"pid\":\"lorentavium2_golds_2000\"}");
    // 2000 gold is 200000 hundredths, added to 15000.
    EXPECT_EQ(storedGold(), 215000);
    // Capitals in both members still credit, the fraction of the gold is dropped.
    setStoredGold(12345);
    manager->onPurchasedEnd("{\"result\":\"SUCCESS\",\"pid\":\"LORENTAVIUM2_GOLDS_5000\"}");
    // 12345 is 123.45 gold. Dropping the fraction leaves 12300, and 5000 gold adds 500000.
    EXPECT_EQ(storedGold(), 512300);
    EXPECT_EQ(listener.texts.size(), 2u);
    EXPECT_EQ(commands("changejavadata").size(), 2u);
    // A separate model reads the file back, so the check covers what was written and not just the
    // manager's memory.
    SaveData_mh onDisk;
    onDisk.setData(readText("tnsave0.sav"));
    EXPECT_EQ(onDisk.getAppDataStored(0, 1), 512300);

    // Not credited, but the listener hears of it: a failure, an unknown product, wrong kinds.
    const long long before = index();
    for (const char* text : {"{\"result\":\"fail\",\"pid\":\"lorentavium2_golds_2000\"}",
                             "{\"result\":\"success\",\"pid\":\"lorentavium2_golds_2000x\"}",
                             "{\"result\":{},\"pid\":5}", "[1,2]"}) {
        manager->onPurchasedEnd(text);
        EXPECT_EQ(storedGold(), 512300) << text;
        EXPECT_EQ(listener.texts.back(), text);
    }
    EXPECT_EQ(index(), before);
    // Not JSON, or a comment in the Java side's text: dropped without a word.
    listener.texts.clear();
    manager->onPurchasedEnd("success lorentavium2_golds_2000");
    manager->onPurchasedEnd("{\"result\":\"success\",\"pid\":\"lorentavium2_golds_2000\"} /* store */");
    EXPECT_TRUE(listener.texts.empty());
    EXPECT_EQ(storedGold(), 512300);
    EXPECT_EQ(index(), before);

    // A negative amount credits nothing but still saves and uploads.
    VarList_mh::getInstance()->setShop_ItemCnt(0, -50);
    // The balance is already whole, so dropping the fraction changes nothing here and only the
    // index moves.
    manager->onPurchasedEnd("{\"result\":\"success\",\"pid\":\"lorentavium2_golds_2000\"}");
    EXPECT_EQ(storedGold(), 512300);
    EXPECT_GT(index(), before);

    // Without a listener the purchase is still credited; past the cell's limit it saturates.
    manager->setPurchasedListener(nullptr);
    VarList_mh::getInstance()->setShop_ItemCnt(5, 150000);
    // 21400000 gold is 2140000000 hundredths. The purchase adds 15000000, giving 2155000000, which
    // is above INT_MAX (2147483647), so the sum must be clamped and not wrap to a negative
    // balance.
    manager->m_saveData_mh->setAppData(0, 1, 21400000.f);
    manager->onPurchasedEnd("{\"result\":\"success\",\"pid\":\"lorentavium2_golds_100000\"}");
    EXPECT_EQ(storedGold(), INT_MAX);
}

TEST_F(GoldTest, PriceRequestNamesTheSixProducts) {
    manager->requestItemPriceData();
    auto sent = commands("reqitemprice");
    ASSERT_EQ(sent.size(), 1u);
    // The count is sent beside the array and has to agree with its size.
    EXPECT_EQ(sent[0]["pidscnt"].asInt(), 6);
    ASSERT_EQ(sent[0]["pids"].size(), 6u);
    EXPECT_EQ(sent[0]["pids"][0]["pid"].asString(), "lorentavium2_golds_2000");
    EXPECT_EQ(sent[0]["pids"][5]["pid"].asString(), "lorentavium2_golds_100000");
}

TEST_F(GoldTest, RewardDoor) {
    manager->setUUID("F2E-2F6F03048758");
    Target target;
    struct Case {
        int gold;
        std::string reply;
        int reward, goldAfter;
    };
    // The reply is read as a leading number: spaces and a plus sign are accepted, text after the
    // digits is ignored, no number gives 0 and a too large one becomes INT_MAX. The fraction goes
    // even when the reward is 0, so 10050 becomes 10000, and 12345 with 50 becomes 12300 + 5000 =
    // 17300. Unlike a purchase, a negative reward does take gold: 10000 - 2000 = 8000.
    const Case cases[] = {
        {12345, "50", 50, 17300},
        {10000, "-20", -20, 8000},
        {10050, "abc", 0, 10000},
        {10000, "  +7 gold", 7, 10700},
        {10000, "99999999999", INT_MAX, INT_MAX},
    };
    for (const Case& c : cases) {
        setStoredGold(c.gold);
        target.calls = 0;
        const long long before = index();
        javabridge::JavaSide::instance().clearCalls();
        manager->connectDoor(&target, doneFn());
        answerNext(200, c.reply);
        EXPECT_EQ(manager->m_doorReward, c.reward) << c.reply;
        EXPECT_EQ(storedGold(), c.goldAfter) << c.reply;
        EXPECT_EQ(target.calls, 1) << c.reply;
        // The callback serves one successful reply; a later request has to set it again.
        EXPECT_EQ(manager->m_doorEndCallback.target, nullptr);
        // Holds for the reply without a number too: a reward of 0 is still saved and uploaded.
        EXPECT_GT(index(), before);
        EXPECT_EQ(commands("changejavadata").size(), 1u);
        EXPECT_FALSE(javabridge::JavaSide::instance().callsTo("checkNet").empty());
    }
    const auto sent = fake->requests();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].method, http::Method::POST);
    EXPECT_EQ(sent[0].url, gameDataConfig().rewardServer + "/TovelanGameData/GameReward.aspx");
    EXPECT_EQ(sent[0].bodyText(), "idx=F2E-2F6F03048758&gameid=1292");

    // A failed request or an error status: no gold, no save, the callback stays.
    for (bool failing : {true, false}) {
        setStoredGold(10000);
        target.calls = 0;
        const long long before = index();
        manager->connectDoor(&target, doneFn());
        // The body would be a valid reward of 500, so unchanged gold in the 404 round shows that
        // the status is checked before the body is read.
        answerNext(404, "500", failing);
        EXPECT_EQ(storedGold(), 10000);
        EXPECT_EQ(index(), before);
        EXPECT_EQ(target.calls, 0);
        EXPECT_EQ(manager->m_doorEndCallback.target, &target);
    }
    // The menu clears the callback when it leaves; the reply then only credits.
    manager->setTNDoorEndCallback(nullptr, doneFn());
    EXPECT_EQ(manager->m_doorEndCallback.target, nullptr);
}

TEST_F(GoldTest, FormBodiesCannotAddFields) {
    EXPECT_EQ(AppManager::formBody("coupon=%s", "A&gameid=9", ""), "coupon=A%26gameid%3D9");
    EXPECT_EQ(AppManager::formBody("idx=%s&gameid=%s", "1777262808680620", "1292"), "idx=1777262808680620&gameid=1292");
    EXPECT_EQ(AppManager::formBody("coupon=%s", "a b+c%", ""), "coupon=a%20b%2Bc%25");
    // At most 255 characters, never ending in a cut escape.
    const std::string body = AppManager::formBody("coupon=%s", std::string(300, '&'), "");
    EXPECT_LE(body.size(), 255u);
    // "coupon=" takes 7 characters and an escaped "&" takes 3. Of the 248 left, 82 whole escapes
    // fit (246), so the body can reach 253; filling it to 255 would cut an escape in two.
    EXPECT_EQ((body.size() - 7) % 3, 0u);

    manager->m_couponCode = "A&gameid=9";
    // Neither target nor function is needed, since the test looks at the request and never answers
    // it.
    manager->connectCoupon(nullptr, nullptr);
    ASSERT_TRUE(world->stepUntil([this] { return fake->requestCount() > 0; }, 1));
    EXPECT_EQ(fake->request(0).bodyText(), "coupon=A%26gameid%3D9");
    EXPECT_EQ(fake->request(0).url, gameDataConfig().rewardServer + "/TovelanGameData/CouponCheck.aspx");
}

TEST_F(GoldTest, CouponReplies) {
    Target target;
    struct Case {
        std::string reply;
        int kind, result, goldAdded;
    };
    // After "OK", the third character is free and the fourth picks the kind, A to E giving 0 to 4
    // in either case; another letter or none gives -1 and no gold. After "ERR", 99, 98 and 03 are
    // kept as the result, while 07 and the single digit 5 become 1. A text with neither prefix
    // changes nothing.
    const Case cases[] = {
        {"OKxB", 1, 0, 400}, {"ok?e", 4, 0, 100},  {"OK-A", 0, 0, 200}, {"OKxC", 2, 0, 50},
        {"OKxD", 3, 0, 50},  {"OKxZ", -1, 0, 0},   {"OK", -1, 0, 0},    {"ERR99", 7, 99, 0},
        {"ERR98", 7, 98, 0}, {"err03", 7, 3, 0},   {"ERR07", 7, 1, 0},  {"ERR5", 7, 1, 0},
        {"hello", 7, 42, 0},
    };
    for (const Case& c : cases) {
        setStoredGold(10050);
        manager->m_couponKind = 7;
        // 7 and 42 are marks that no OK reply in the table produces, so finding them afterwards
        // means the reply left that field alone.
        manager->m_couponResult = 42;
        if (c.kind != 7) manager->m_couponKind = 7;
        target.calls = 0;
        manager->m_couponCode = "CODE";
        manager->connectCoupon(&target, doneFn());
        answerNext(200, c.reply);
        EXPECT_EQ(manager->m_couponKind, c.kind) << c.reply;
        EXPECT_EQ(manager->m_couponResult, c.result) << c.reply;
        // The fraction is dropped only when gold is added: 400 gold turns 10050 into 10000 + 40000
        // = 50000, while a refused coupon leaves 10050. The door differs, as its reward of 0 still
        // rounds down.
        EXPECT_EQ(storedGold(), c.goldAdded ? 10000 + c.goldAdded * 100 : 10050) << c.reply;
        // The callback also runs for refused and unrecognised replies; only a failed request,
        // below, leaves it uncalled.
        EXPECT_EQ(target.calls, 1) << c.reply;
    }
    // A failed request: nothing, no callback.
    target.calls = 0;
    manager->connectCoupon(&target, doneFn());
    answerNext(0, "", true);
    EXPECT_EQ(target.calls, 0);
}

}  // namespace
