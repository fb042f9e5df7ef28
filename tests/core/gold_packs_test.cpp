// The gold-pack table, the store poll every selling screen runs, the store-result callback
// that credits the same table, counting a play, and the side panel's web addresses.
#include <climits>
#include <deque>
#include <string>
#include <vector>

#include "core/CoreConfig.h"
#include "core/GoldPacks.h"
#include "core/PlayCount.h"
#include "core/VarList.h"
#include "core/VarList_mh.h"
#include "engine/Log.h"
#include "savedata_fixture.h"

namespace {

using javabridge::JavaSide;
using javabridge::kJniMethodsClass;

const goldpacks::PollOwner kShop{"SHOP", goldpacks::GoldCounts::Mahjong};

// Fixture with a scripted payment list in place of a store: scriptPayments feeds getPayment,
// pollOnce reads it, and a confirmPayment call takes the entry out again. The helpers then read
// the results from the save, the recorded Java calls, the log and the file on disk.
class GoldPackTest : public SaveTest {
protected:
    void SetUp() override {
        SaveTest::SetUp();
        firstLaunch();
        JavaSide::instance().clearCalls();
        engine::clearLog();
    }

    // The Java side answers getPayment from this list (front first) and confirmPayment
    // drops the entry with that id.
    void scriptPayments(std::vector<std::string> answers) {
        pending.assign(answers.begin(), answers.end());
        JavaSide::instance().define(kJniMethodsClass, "getPayment", "()Ljava/lang/String;",
                                    [this](const javabridge::Args&) -> javabridge::JValue {
                                        // An empty text is the answer for no pending payment; the
                                        // front entry is only looked at here, so it is offered
                                        // again until it is confirmed.
                                        return std::optional<std::string>(pending.empty() ? "" : pending.front());
                                    });
        JavaSide::instance().define(kJniMethodsClass, "confirmPayment", "(I)V",
                                    [this](const javabridge::Args& a) -> javabridge::JValue {
                                        // The id is the number before the first bar: stoll stops
                                        // at the bar, so "41|x|..." gives 41. It throws for an
                                        // entry without a leading number, so such an entry must
                                        // not be in the list when a confirmation arrives.
                                        const int id = std::get<int32_t>(a[0]);
                                        for (auto it = pending.begin(); it != pending.end(); ++it)
                                            if (std::stoll(*it) == id) {
                                                pending.erase(it);
                                                // erase invalidates the iterator, so the loop has to
                                                // end here; of two entries with the same id only the
                                                // first goes.
                                                break;
                                            }
                                        return javabridge::JValue{};
                                    });
    }

    float gold() { return manager->m_saveData_mh->getAppData(0, 1); }
    void setGold(float g) { manager->m_saveData_mh->setAppData(0, 1, g); }
    static size_t calls(const char* method) { return JavaSide::instance().callsTo(method).size(); }
    size_t uploads() const { return commands("changejavadata").size(); }
    static int warnings() {
        int n = 0;
        for (const auto& r : engine::logRecords())
            if (r.tag == "purchase" && r.priority == engine::LogPriority::WARN) ++n;
        return n;
    }
    float goldOnDisk() const {
        SaveData_mh onDisk;
        onDisk.setData(readText("tnsave0.sav"));
        return onDisk.getAppData(0, 1);
    }

    std::deque<std::string> pending;
};

TEST(GoldPackTable, ProductIdsAndPurchaseNumbers) {
    const int numbers[6] = {2000, 5000, 10000, 30000, 50000, 100000};
    for (int k = 0; k < goldpacks::kCount; ++k) {
        const std::string id = "lorentavium2_golds_" + std::to_string(numbers[k]);
        EXPECT_EQ(goldpacks::kPacks[k].productId, id);
        EXPECT_EQ(goldpacks::kPacks[k].purchaseNumber, numbers[k]);
        EXPECT_EQ(goldpacks::packOfProductId(id), k);
        EXPECT_EQ(goldpacks::packOfPurchaseNumber(numbers[k]), k);
    }
    // Product ids match without regard to letter case; row 2 is the 10000 pack.
    EXPECT_EQ(goldpacks::packOfProductId("LORENTAVIUM2_GOLDS_10000"), 2);
    // The whole id has to match: golds_1000 is a leading part of golds_10000, the third has a
    // trailing blank and the last lacks the prefix.
    for (const char* id : {"", "lorentavium2_golds_1000", "lorentavium2_golds_2000 ", "golds_2000"})
        EXPECT_EQ(goldpacks::packOfProductId(id), -1) << id;
    // 11000 is the gold the 10000 pack pays out, as the poll test shows, not its purchase number,
    // so it finds no row.
    for (int n : {0, -2000, 11000, 150000}) EXPECT_EQ(goldpacks::packOfPurchaseNumber(n), -1) << n;
}

TEST_F(GoldPackTest, PriceTextsAndCountsComeFromEachStore) {
    for (int k = 0; k < 6; ++k) EXPECT_EQ(goldpacks::priceText(k), "BUY") << k;
    EXPECT_EQ(goldpacks::priceText(-1), "");
    EXPECT_EQ(goldpacks::priceText(6), "");
    VarList::getInstance()->setShop_ItemCnt(1, 777);
    EXPECT_EQ(goldpacks::goldCount(goldpacks::GoldCounts::ShisenSho, 1), 777);
    EXPECT_EQ(goldpacks::goldCount(goldpacks::GoldCounts::Mahjong, 1), 5000);
    EXPECT_EQ(goldpacks::goldCount(goldpacks::GoldCounts::Mahjong, 6), 0);
}

TEST_F(GoldPackTest, StartingAPurchaseNamesThePackOnlyForTableEntries) {
    EXPECT_TRUE(goldpacks::startPurchase(3));
    EXPECT_TRUE(goldpacks::startPurchaseByNumber(100000));
    EXPECT_FALSE(goldpacks::startPurchase(6));
    EXPECT_FALSE(goldpacks::startPurchase(-1));
    EXPECT_FALSE(goldpacks::startPurchaseByNumber(12345));
    const auto made = JavaSide::instance().callsTo("purchase");
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(*std::get<std::optional<std::string>>(made[0].args[1]), "lorentavium2_golds_30000");
    EXPECT_EQ(std::get<int32_t>(made[0].args[2]), 30000);
    EXPECT_EQ(*std::get<std::optional<std::string>>(made[1].args[1]), "lorentavium2_golds_100000");
    EXPECT_EQ(warnings(), 3);
}

TEST_F(GoldPackTest, PollCreditsConfirmsSavesAndUploadsOnce) {
    // The fraction matters: the balance is cut to 1234 before the 11000 of the 10000 pack is
    // added, giving 12234.
    setGold(1234.5f);
    // Five fields parted by bars: the id 41 comes first, the product id third, the flag that marks
    // a payment without gold fourth. The upper-case product id is still found, and the tracker
    // gets the table's lower-case spelling.
    scriptPayments({"41|x|LORENTAVIUM2_GOLDS_10000|0|0"});
    const goldpacks::PollRun run = goldpacks::pollOnce(kShop);
    EXPECT_EQ(run.pack, 2);
    EXPECT_TRUE(run.credited);
    EXPECT_FALSE(run.keepPolling);
    EXPECT_FLOAT_EQ(gold(), 1234 + 11000);
    // Memory and file must agree by the time pollOnce returns, because the payment is confirmed
    // and would not be offered again.
    EXPECT_FLOAT_EQ(goldOnDisk(), 1234 + 11000);
    EXPECT_EQ(uploads(), 1u);
    const auto confirmed = JavaSide::instance().callsTo("confirmPayment");
    ASSERT_EQ(confirmed.size(), 1u);
    EXPECT_EQ(std::get<int32_t>(confirmed[0].args[0]), 41);
    const auto tracked = JavaSide::instance().callsTo("sendTrackerInfo");
    ASSERT_EQ(tracked.size(), 1u);
    EXPECT_EQ(*std::get<std::optional<std::string>>(tracked[0].args[0]), "SHOP");
    EXPECT_EQ(*std::get<std::optional<std::string>>(tracked[0].args[3]), "lorentavium2_golds_10000");

    // Nothing pending: the next run changes nothing and keeps asking.
    const goldpacks::PollRun idle = goldpacks::pollOnce(kShop);
    EXPECT_TRUE(idle.keepPolling);
    EXPECT_EQ(idle.pack, -1);
    EXPECT_FLOAT_EQ(gold(), 12234);
    EXPECT_EQ(uploads(), 1u);
}

TEST_F(GoldPackTest, PollCasesByPaymentAndServerCount) {
    struct Case {
        const char* name;
        std::vector<std::string> answers;
        int shopCount0;  // server count of pack 0
        // Compared only when the case is credited; otherwise the balance has to stay at 100.75,
        // fraction included.
        float goldAfter;
        bool confirmed, credited, keepPolling;
        size_t uploads;
    } cases[] = {
        {"flag 1: confirmed without gold", {"5|x|lorentavium2_golds_2000|1|0"}, 2000, 100, true, false, false, 0},
        {"negative count adds nothing", {"5|x|lorentavium2_golds_2000|0|0"}, -500, 100, true, true, false, 1},
        {"second payment waits for the next run",
         {"5|x|lorentavium2_golds_2000|0|0", "6|x|lorentavium2_golds_2000|0|0"}, 2000, 2100, true, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A credit drops the .75 first, so the count of 2000 leads to 2100 and the count of -500
        // to plain 100.
        setGold(100.75f);
        JavaSide::instance().clearCalls();
        // The credited amount comes from this list, not from the payment text, so each case sets
        // it before polling.
        VarList_mh::getInstance()->setShop_ItemCnt(0, c.shopCount0);
        scriptPayments(c.answers);
        const goldpacks::PollRun run = goldpacks::pollOnce(kShop);
        EXPECT_EQ(run.pack, 0);
        EXPECT_EQ(run.credited, c.credited);
        // True in the third case although a payment was credited: one run takes one payment, and
        // another is still waiting.
        EXPECT_EQ(run.keepPolling, c.keepPolling);
        EXPECT_EQ(calls("confirmPayment"), c.confirmed ? 1u : 0u);
        EXPECT_EQ(calls("sendTrackerInfo"), c.credited ? 1u : 0u);
        EXPECT_EQ(uploads(), c.uploads);
        EXPECT_FLOAT_EQ(gold(), c.credited ? c.goldAfter : 100.75f);
    }
}

TEST_F(GoldPackTest, BadPaymentsAreNeitherCreditedNorConfirmed) {
    const char* answers[] = {
        "7|x|lorentavium2_golds_999|0|0",  // not a pack of the table
        "7|x|lorentavium2_golds_2000",     // three of the five fields
        "7|x|lorentavium2_golds_2000|0",   // four
    };
    setGold(500);
    for (const char* answer : answers) {
        SCOPED_TRACE(answer);
        engine::clearLog();
        JavaSide::instance().clearCalls();
        scriptPayments({answer});
        // Two runs show that a refused payment stays at the front and is refused again; each run
        // logs one warning, hence the 2 below.
        for (int i = 0; i < 2; ++i) {
            const goldpacks::PollRun run = goldpacks::pollOnce(kShop);
            EXPECT_FALSE(run.credited);
            EXPECT_TRUE(run.keepPolling);  // the store keeps offering it
        }
        EXPECT_EQ(calls("confirmPayment"), 0u);
        EXPECT_EQ(pending.size(), 1u);
        EXPECT_EQ(uploads(), 0u);
        EXPECT_FLOAT_EQ(gold(), 500);
        EXPECT_EQ(warnings(), 2);
    }
    // Nothing readable pending: an empty or non-numeric answer.
    for (const char* answer : {"", "abc|x|lorentavium2_golds_2000|0|0"}) {
        scriptPayments({answer});
        EXPECT_TRUE(goldpacks::pollOnce(kShop).keepPolling) << answer;
    }
    EXPECT_FLOAT_EQ(gold(), 500);
}

TEST_F(GoldPackTest, OwnerTimerUnschedulesWhenDoneAndAlwaysRefreshes) {
    // A node polling for itself: it hands over its own timer selector, which is how
    // purchaseBuyTimer can unschedule it once a payment is done.
    struct Owner : engine::Node {
        void poll(float) {
            goldpacks::purchaseBuyTimer(this, ENGINE_TIMER(Owner::poll), {"MENU", goldpacks::GoldCounts::Mahjong},
                                        [this] { ++refreshes; });
        }
        int refreshes = 0;
    };
    engine::Scene* scene = engine::Scene::create();
    Owner* owner = new Owner();
    owner->init();
    owner->autorelease();
    scene->addChild(owner);
    world->run(scene);
    JavaSide::instance().applyOverrides("{\"store\": true}");
    setGold(0);
    owner->schedule(ENGINE_TIMER(Owner::poll), 1.0f);
    // Two and a half seconds hold at least two of the one-second polls; with nothing bought, the
    // timer stays and each poll still refreshes.
    world->advance(2.5f);
    EXPECT_TRUE(owner->isScheduled(ENGINE_TIMER(Owner::poll)));
    EXPECT_GE(owner->refreshes, 2);
    goldpacks::startPurchase(1);
    world->advance(1.2f);
    EXPECT_FLOAT_EQ(gold(), 5000);
    EXPECT_FALSE(owner->isScheduled(ENGINE_TIMER(Owner::poll)));
    const int refreshes = owner->refreshes;
    // Three seconds would hold further polls if the timer were still scheduled, so the unchanged
    // refresh count proves it stopped.
    world->advance(3.f);
    EXPECT_EQ(owner->refreshes, refreshes);
    EXPECT_FLOAT_EQ(gold(), 5000);
    world->run(engine::Scene::create());
    world->step(2);
}

TEST_F(GoldPackTest, StoreResultForAnUnknownProductIsLoggedAndNotCredited) {
    setGold(10);
    // Neither reply names a pack, the first by an unknown product id, the second by not being
    // JSON; each leaves one warning and the gold at 10.
    manager->onPurchasedEnd("{\"result\":\"success\",\"pid\":\"lorentavium2_golds_7\"}");
    manager->onPurchasedEnd("not json");
    EXPECT_FLOAT_EQ(gold(), 10);
    EXPECT_EQ(warnings(), 2);
    manager->onPurchasedEnd("{\"result\":\"success\",\"pid\":\"lorentavium2_golds_50000\"}");
    // The 50000 pack pays 55000, and 10 + 55000 = 65010.
    EXPECT_FLOAT_EQ(gold(), 65010);
}

// ---------------------------------------------------------------- counting a play

TEST_F(GoldPackTest, CountingAPlaySendsEachMilestoneOnce) {
    manager->m_saveData->setAppDataInt(2, 14, 0);
    std::vector<std::string> events;
    // countPlay returns the count before the play, so from 0 the run number and the result agree.
    // 260 runs go just past the last expected milestone, 250.
    for (int i = 0; i < 260; ++i) {
        JavaSide::instance().clearCalls();
        EXPECT_EQ(countPlay(manager), i);
        for (const auto& call : JavaSide::instance().callsTo("sendAnalytics"))
            events.push_back(*std::get<std::optional<std::string>>(call.args[0]));
        const auto facebook = JavaSide::instance().callsTo("sendAnalyticsFacebook");
        EXPECT_EQ(facebook.size(), playMilestoneEvent(i) ? 1u : 0u) << i;
        if (!facebook.empty()) {
            EXPECT_EQ(*std::get<std::optional<std::string>>(facebook[0].args[1]), "custom");
        }
    }
    EXPECT_EQ(manager->m_saveData->getAppDataInt(2, 14), 260);
    EXPECT_EQ(events, (std::vector<std::string>{"Play_10", "Play_30", "Play_50", "Play_70", "Play_100", "Play_250"}));

    // The Play value is the new count.
    manager->m_saveData->setAppDataInt(2, 14, 9);
    JavaSide::instance().clearCalls();
    // Starting from 9, this play stores 10 and so reaches the first milestone; the event carries
    // 10, not 9.
    countPlay(manager);
    const auto sent = JavaSide::instance().callsTo("sendAnalytics");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(std::get<std::optional<std::string>>(sent[0].args[1])->find("10"), std::string::npos);

    // At INT_MAX the count stays put, since adding one would overflow a signed int. Without a
    // manager there is no count, and the answer is -1.
    manager->m_saveData->setAppDataInt(2, 14, INT_MAX);
    EXPECT_EQ(countPlay(manager), INT_MAX);
    EXPECT_EQ(manager->m_saveData->getAppDataInt(2, 14), INT_MAX);
    EXPECT_EQ(countPlay(nullptr), -1);
}

// ---------------------------------------------------------------- web addresses

TEST_F(GoldPackTest, SidePanelAddressesAreSettings) {
    EXPECT_FALSE(coreConfig().makerPageUrl.empty());
    EXPECT_FALSE(coreConfig().webSiteUrl.empty());
    EXPECT_TRUE(applyCoreConfigJson(
        R"({"makerPageUrl": "https://m.example", "helpCentreUrl": "https://help.example", "webSiteUrl": "https://w.example"})"));
    EXPECT_EQ(coreConfig().makerPageUrl, "https://m.example");
    EXPECT_EQ(coreConfig().webSiteUrl, "https://w.example");
    // Only the language part counts, in either letter case: KO_kr and ko both give ko. ja and the
    // too short k fall back to en-us.
    EXPECT_EQ(helpCentrePage("KO_kr"), "https://help.example/hc/ko");
    EXPECT_EQ(helpCentrePage("ko"), "https://help.example/hc/ko");
    EXPECT_EQ(helpCentrePage("ja"), "https://help.example/hc/en-us");
    EXPECT_EQ(helpCentrePage("k"), "https://help.example/hc/en-us");
    // A number, an empty text and an object are each refused as an address; the earlier settings
    // stay.
    for (const char* text : {R"({"webSiteUrl": 5})", R"({"helpCentreUrl": ""})", R"({"makerPageUrl": {}})"}) {
        EXPECT_FALSE(applyCoreConfigJson(text)) << text;
        EXPECT_EQ(coreConfig().webSiteUrl, "https://w.example") << text;
    }
    // The configuration is shared through coreConfig, so it is put back to its defaults before
    // another test reads it.
    resetCoreConfig();
    EXPECT_NE(coreConfig().webSiteUrl, "https://w.example");
}

}  // namespace
