// What the menu opens by itself on entering, under the fixed game clock: the first due popup
// of the chain on each dated case, the gifts and the 28-day attendance across a month's end,
// the treasure notice, the cross-promotion images from the writable folder, the reward door's
// answer (through the HTTP client, also to a loopback server) and the search again.
#include <fstream>
#include <memory>

#include "../../platform/http/LoopbackServer.h"
#include "core/AppFlags.h"
#include "core/GameDataConfig.h"
#include "core/SaveInfoData_mh.h"
#include "core/VarList_mh.h"
#include "foundation/PopLayer.h"
#include "http/Client.h"
#include "http/FakeTransport.h"
#include "http/Transport.h"
#include "menu_fixture.h"
#include "startup/CrossManager.h"

namespace {

using menutest::MenuTest;

long long msOf(int year, int mon, int mday, int hour = 12) {
    _timeData t = {};
    t.year = year;
    t.mon = mon - 1;
    t.mday = mday;
    t.hour = hour;
    return tnutils::_gettimems(&t);
}

std::string fixture(const std::string& name) {
    const char* root = std::getenv("GAME_SOURCE_DIR");
    std::ifstream in(std::string(root ? root : ".") + "/tests/scenes/menu/fixtures/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class PopupTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        g_bAppInitEnd = true;
        manager->m_bMenuChecked = false;  // the first menu of the run checks the day
        javabridge::JavaSide::instance().clearCalls();
    }
    void TearDown() override {
        g_bAppInitEnd = false;
        MenuTest::TearDown();
    }

    // The game clock on `now`, the last login on `last` (days of 2026, at noon).
    void dates(int lastMon, int lastDay, int mon, int day) {
        manager->m_clockMs = msOf(2026, mon, day);
        mh()->setLoginTime(msOf(2026, lastMon, lastDay));
    }
    void newDay() { dates(1, 14, 1, 15); }
    void sameDay() { dates(1, 15, 1, 15); }
    void launches(int n) { world->settings()->setInt("plcnt", n); }

    CrossManager* cross() { return CrossManager::getInstance(); }
    // Entries with their addresses; a fixture name puts that picture at the address's file.
    void crossEntries(const std::vector<std::pair<std::string, std::string>>& entries) {
        cross()->setCrossOn(true);
        cross()->setCrossCnt(static_cast<int>(entries.size()));
        cross()->setCrossIndex(0);
        for (size_t i = 0; i < entries.size(); ++i) {
            cross()->setCrossUrl(static_cast<int>(i), entries[i].first);
            cross()->setCrossPackage(static_cast<int>(i), "com.example.game" + std::to_string(i));
            if (!entries[i].second.empty()) {
                const std::string& url = entries[i].first;
                const size_t slash = url.rfind('/');
                std::ofstream(world->writableDir() + "/" + (slash == std::string::npos ? url : url.substr(slash + 1)),
                              std::ios::binary)
                    << fixture(entries[i].second);
            }
        }
    }
    bool crossReset() { return !cross()->getCrossOn() && cross()->getCrossCnt() == 0 && cross()->getCrossIndex() == 0; }

    PopLayer* popup(const char* name) const { return dynamic_cast<PopLayer*>(world->find(std::string("**/") + name)); }
    // What the chain shows now: "noti", "door", "cross", "treasure", "daily" or "none".
    std::string shown() const {
        if (popup("notiGiftPop")) return "noti";
        if (popup("doorPop")) return "door";
        if (popup("crossPop")) return "cross";
        if (world->isShown(menu->m_treasurePop)) return "treasure";
        if (world->isShown(menu->m_dayGiftPop)) return "daily";
        if (world->isShown(menu->m_multiPop)) return "lobby";
        return world->isShown(menu->m_popBack) ? "empty backdrop" : "none";
    }
    float gold() { return mh()->getAppData(0, 1); }
    // The progress as a relaunch reads it: a fresh model from the file.
    std::unique_ptr<SaveData_mh> progressFile() {
        auto fresh = std::make_unique<SaveData_mh>();
        EXPECT_TRUE(fresh->setData(manager->loadSaveDataIndex(manager->m_userIndex)));
        return fresh;
    }
    SaveInfoData_mh* info() { return manager->m_saveInfoData; }
    bool mapsScroll() const {
        return menu->m_stageScroll_mh->m_multiTouchListener->isEnabled() &&
               menu->m_stageScroll->m_multiTouchListener->isEnabled();
    }
    // A tap on a popup's button named `name` (its OK, yes or no), then the popup's removal.
    void tapIn(PopLayer* pop, const char* name = nullptr) {
        ASSERT_NE(pop, nullptr);
        TouchSprite* button = nullptr;
        if (name)
            button = dynamic_cast<TouchSprite*>(world->find(pop, std::string("**/") + name));
        else
            for (engine::Node* n : world->findAll([](engine::Node* n) { return dynamic_cast<TouchSprite*>(n); }, pop))
                if (world->isShown(n) && n != pop->m_closeButton) button = static_cast<TouchSprite*>(n);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(world->tapNode(button));
        world->step(3);
    }
};

TEST_F(PopupTest, EnteringTheMenuOpensTheFirstDuePopupOnEachDatedCase) {
    struct Case {
        const char* what;
        int launches;
        bool newDay;
        int notiGift;
        int crossEntries;  // -1 none stored; else entries stored, the first with its picture when 1
        bool picture;
        const char* expect;
        bool crossResetAfter;
    };
    const Case cases[] = {
        {"first launch, new day, entries waiting", 1, true, 0, 1, true, "daily", false},
        {"first launch, same day, entries waiting", 1, false, 0, 1, true, "none", true},
        {"second launch, same day, nothing waiting", 2, false, 0, -1, false, "none", true},
        {"second launch, new day, an entry with its picture", 2, true, 0, 1, true, "cross", false},
        {"second launch, new day, an entry without its picture", 2, true, 0, 1, false, "daily", false},
        {"second launch, new day, a notification gift", 2, true, 500, -1, false, "noti", false},
    };
    for (const Case& c : cases) {
        manager->m_bMenuChecked = false;
        launches(c.launches);
        c.newDay ? newDay() : sameDay();
        mh()->setNotiGiftCnt(1, c.notiGift);
        cross()->setCrossCDNEnable(false);
        if (c.crossEntries > 0) crossEntries({{"https://img.example/promo/p" + std::to_string(&c - cases) + ".png",
                                               c.picture ? "promo600x1000.png" : ""}});
        buildMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(shown(), c.expect) << c.what;
        if (c.crossResetAfter) {
            EXPECT_TRUE(crossReset()) << c.what;
        }
        if (c.crossEntries > 0 && c.launches > 1) {
            EXPECT_FALSE(cross()->getCrossOn()) << c.what;  // the last entry switches them off
            EXPECT_EQ(cross()->getCrossIndex(), 1) << c.what;
            EXPECT_FALSE(javabridge::JavaSide::instance().callsTo("hideAd").empty()) << c.what;
        }
        // An entry shown first leaves the day's gift for the next run of the chain.
        if (std::string(c.expect) == "cross") {
            EXPECT_TRUE(menu->m_bDayGiftDue) << c.what;
        }
    }
}

TEST_F(PopupTest, TheNotificationGiftPaysOnceAndTheDailyGiftFollowsItsOk) {
    launches(2);
    newDay();
    mh()->setAppData(0, 1, 120.7f);
    mh()->setNotiGiftCnt(1, 500);
    const long long saves = mh()->getSaveIdx();
    buildMenu();
    PopLayer* noti = popup("notiGiftPop");
    ASSERT_NE(noti, nullptr);
    EXPECT_EQ(testkit::World::labelText(noti->getMessageLabel()),
              "500 Gold!! \n " + manager->getstringDataStr("giftreceived"));
    EXPECT_FLOAT_EQ(gold(), 620.f);
    EXPECT_EQ(mh()->getNotiGiftCnt(1), 0);
    EXPECT_GT(mh()->getSaveIdx(), saves);
    EXPECT_FLOAT_EQ(progressFile()->getAppData(0, 1), 620.f);
    EXPECT_EQ(progressFile()->getNotiGiftCnt(1), 0);
    EXPECT_TRUE(menu->m_bMsgPopOpen);
    EXPECT_FALSE(mapsScroll());
    EXPECT_FALSE(touchOn());  // the modal popup holds the menu's input

    tapIn(noti);
    EXPECT_EQ(popup("notiGiftPop"), nullptr);
    EXPECT_FALSE(menu->m_bMsgPopOpen);
    EXPECT_TRUE(mapsScroll());
    EXPECT_EQ(shown(), "daily");
    EXPECT_EQ(testkit::World::labelText(menu->m_dayGiftLabel), "20");

    // The daily gift: paid once, the button then stays disabled; no chain run after it.
    ASSERT_TRUE(world->tapNode(menu->m_dayGiftOkBtn));
    EXPECT_FLOAT_EQ(gold(), 640.f);
    EXPECT_EQ(testkit::World::labelText(menu->m_goldLabel), "640");
    EXPECT_FLOAT_EQ(progressFile()->getAppData(0, 1), 640.f);
    EXPECT_FALSE(menu->m_dayGiftOkBtn->isEnabled());
    EXPECT_EQ(shown(), "none");
    menu->showPop(1);
    world->tapNode(menu->m_dayGiftOkBtn);
    EXPECT_FLOAT_EQ(gold(), 640.f);

    // Coming back from the background adds nothing: every due flag was taken.
    menu->hidePop();
    menu->onResume();
    EXPECT_EQ(shown(), "none");
}

TEST_F(PopupTest, TheDailyGiftAndAttendanceMarkTheirDaysAcrossAMonthsEnd) {
    // 31 January after 30 January: the eleventh day of the cycle.
    dates(1, 30, 1, 31);
    info()->setAppData(1, 0, 10.f);
    for (int i = 0; i < 10; ++i) info()->setAppData(2, i, 1.f);
    buildMenu();
    ASSERT_EQ(shown(), "daily");
    const float before = gold();
    ASSERT_TRUE(world->tapNode(menu->m_dayGiftOkBtn));
    EXPECT_FLOAT_EQ(gold(), before + 20.f);
    EXPECT_EQ(info()->getAppData(1, 0), 11.f);
    for (int i = 0; i < 28; ++i) EXPECT_EQ(info()->getAppData(2, i), i <= 10 ? 1.f : 0.f) << i;
    EXPECT_FLOAT_EQ(progressFile()->getAppData(0, 1), before + 20.f);
    ASSERT_TRUE(manager->loadSaveDataInfo());
    EXPECT_EQ(info()->getAppData(1, 0), 11.f);
    for (int i = 0; i < 28; ++i) EXPECT_EQ(info()->getAppData(2, i), i <= 10 ? 1.f : 0.f) << i;

    // The next run on 1 February: the month's end clears the record, day one is marked. With
    // the review handled the backdrop goes half a second after the gift.
    manager->m_bMenuChecked = false;
    dates(1, 31, 2, 1);
    mh()->setReviewClicked(true);
    buildMenu();
    ASSERT_EQ(shown(), "daily");
    EXPECT_EQ(info()->getAppData(1, 0), 1.f);
    for (int i = 0; i < 28; ++i) EXPECT_EQ(info()->getAppData(2, i), i == 0 ? 1.f : 0.f) << i;
    ASSERT_TRUE(world->tapNode(menu->m_dayGiftOkBtn));
    EXPECT_FLOAT_EQ(gold(), before + 40.f);
    EXPECT_TRUE(world->isShown(menu->m_popBack));
    world->advance(0.6f);
    EXPECT_FALSE(world->isShown(menu->m_popBack));
    ASSERT_TRUE(manager->loadSaveDataInfo());
    EXPECT_EQ(manager->m_saveInfoData->getAppData(1, 0), 1.f);

    // Another menu of the same run on 2 February: no gift until the application restarts.
    manager->m_clockMs = msOf(2026, 2, 2);
    buildMenu();
    EXPECT_EQ(shown(), "none");
    EXPECT_FLOAT_EQ(gold(), before + 40.f);
}

TEST_F(PopupTest, TheTreasureNoticeCountsDownAndItsCloseRunsTheChain) {
    sameDay();
    buildMenu();
    ASSERT_EQ(shown(), "none");
    mh()->setEventOn(true);
    mh()->setEventEndTime(manager->m_clockMs + ((1 * 60 + 2) * 60 + 3) * 1000LL + 500);
    menu->m_bTreasureDue = true;
    menu->m_bDayGiftDue = true;
    EXPECT_TRUE(menu->checkPopUpProcess());
    EXPECT_EQ(shown(), "treasure");
    EXPECT_FALSE(menu->m_bTreasureDue);
    EXPECT_EQ(testkit::World::labelText(menu->m_treasureTimeLabel), "01:02:03");
    EXPECT_EQ(testkit::World::labelText(world->find(menu->m_treasurePop, "**/treasureText")),
              manager->getstringDataStr("treasurefind"));

    ASSERT_TRUE(world->tapNode(world->find(menu->m_treasurePop, "**/treasureCloseBtn")));
    EXPECT_EQ(shown(), "daily");

    // The event runs out while the panel stays built: zeros, and the event is off.
    mh()->setEventEndTime(manager->m_clockMs - 1);
    world->advance(0.2f);
    EXPECT_EQ(testkit::World::labelText(menu->m_treasureTimeLabel), "00:00:00");
    EXPECT_FALSE(mh()->getEventOn());
}

TEST_F(PopupTest, CrossPromotionShowsEachEntryInTurnThenTheGifts) {
    launches(2);
    newDay();
    crossEntries({{"https://img.example/a/promo1.png", "promo600x1000.png"},
                  {"promo2.png", "promo1000x500.png"},
                  {"https://img.example/a/gone.png", ""}});
    buildMenu();
    PopLayer* pop = popup("crossPop");
    ASSERT_NE(pop, nullptr);
    EXPECT_EQ(cross()->getCrossIndex(), 1);
    // 600 x 1000 fills the width: scale 1.2, 720 x 1200, the close button in the top-right corner.
    EXPECT_FLOAT_EQ(pop->m_popSize.width, 720.f);
    EXPECT_FLOAT_EQ(pop->m_popSize.height, 1200.f);
    engine::Node* image = world->find(pop, "**/crossImageBtn");
    ASSERT_NE(image, nullptr);
    EXPECT_FLOAT_EQ(image->getScale(), 1.2f);
    engine::Node* close = world->find(pop, "**/crossCloseBtn");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->getPosition(), engine::Vec2(720, 1200));
    EXPECT_EQ(close->getAnchorPoint(), engine::Vec2(1, 1));
    EXPECT_EQ(pop->getBackdrop()->getOpacity(), 204);
    EXPECT_EQ(pop->m_panel->getOpacity(), 0);

    // The image opens the store page of its own entry; the chain waits for the next visit.
    tapIn(pop, "crossImageBtn");
    const auto market = javabridge::JavaSide::instance().callsTo("cross_goMarketApp");
    ASSERT_EQ(market.size(), 1u);
    EXPECT_EQ(std::get<std::optional<std::string>>(market[0].args[1]).value_or(""), "com.example.game0");
    EXPECT_EQ(shown(), "none");

    // Back from the store: the second entry, an address without "/": 1000 x 500 at 0.72.
    menu->onResume();
    pop = popup("crossPop");
    ASSERT_NE(pop, nullptr);
    EXPECT_FLOAT_EQ(pop->m_popSize.width, 720.f);
    EXPECT_FLOAT_EQ(pop->m_popSize.height, 360.f);
    EXPECT_FLOAT_EQ(world->find(pop, "**/crossImageBtn")->getScale(), 0.72f);

    // Its close runs the chain: the third entry has no picture and is passed over, the entries
    // are done and the day's gift shows at once.
    tapIn(pop, "crossCloseBtn");
    EXPECT_FALSE(cross()->getCrossOn());
    EXPECT_EQ(cross()->getCrossIndex(), 3);
    EXPECT_EQ(shown(), "daily");
}

TEST_F(PopupTest, APopupStillOpenWhenTheMenuGoesCallsNothingOnIt) {
    launches(2);
    sameDay();
    crossEntries({{"promo1.png", "promo600x1000.png"}, {"promo2.png", "promo1000x500.png"}});
    buildMenu();
    ASSERT_NE(popup("crossPop"), nullptr);
    world->run(engine::Scene::create());  // the menu is torn down under its open popup
    world->step(2);
    EXPECT_EQ(world->runningLayer<MenuScene>(), nullptr);
    EXPECT_EQ(cross()->getCrossIndex(), 1);  // its close did not run the chain
    EXPECT_TRUE(cross()->getCrossOn());
}

TEST_F(PopupTest, ThousandsOfEntriesWithoutPicturesAreSkippedInOneRun) {
    launches(2);
    sameDay();
    buildMenu();
    cross()->setCrossOn(true);
    cross()->setCrossCnt(10000);
    cross()->setCrossIndex(0);
    EXPECT_FALSE(menu->checkPopUpProcess());
    EXPECT_TRUE(crossReset());
    EXPECT_EQ(shown(), "none");
}

TEST_F(PopupTest, TheRewardDoorShowsItsAnswerAndOkRunsTheChain) {
    sameDay();
    buildMenu();
    mh()->setAppData(0, 1, 100.f);
    ASSERT_TRUE(world->tapNode(menu->m_optionBtn));
    world->advance(0.4f);
    ASSERT_TRUE(world->tapNode(menu->m_doorBtn));
    http::FakeTransport& fake = world->http();
    ASSERT_TRUE(world->stepUntil([&] { return !fake.pending().empty(); }, 1));
    EXPECT_EQ(fake.requests().back().bodyText(), "idx=" + manager->getUUID() + "&gameid=1292");
    fake.reply(fake.pending().front(), 200, "50");
    ASSERT_TRUE(world->stepUntil([this] { return popup("doorPop") != nullptr; }, 1));
    EXPECT_FALSE(menu->m_bOptionOpen);  // the option panel went at once
    EXPECT_FALSE(world->isShown(menu->m_sideDim));
    EXPECT_FLOAT_EQ(gold(), 150.f);
    PopLayer* door = popup("doorPop");
    EXPECT_EQ(testkit::World::labelText(world->find(door, "**/doorAmount")), "50");
    EXPECT_NE(world->find(door, "**/doorCoin"), nullptr);
    EXPECT_TRUE(menu->m_bMsgPopOpen);
    tapIn(door);
    EXPECT_FALSE(menu->m_bMsgPopOpen);
    EXPECT_EQ(testkit::World::labelText(menu->m_goldLabel), "150");
    EXPECT_TRUE(mapsScroll());
    EXPECT_EQ(shown(), "none");
}

TEST_F(PopupTest, ARewardDoorServerAnsweringNoGoldShowsTheNoRewardText) {
    LoopbackServer server;
    http::Client::getInstance()->useTransport(http::makeCurlTransport());
    gameDataConfig().rewardServer = server.url("/ok");  // answers "hello": no gold
    sameDay();
    buildMenu();
    ASSERT_TRUE(world->tapNode(menu->m_optionBtn));
    world->advance(0.4f);
    ASSERT_TRUE(world->tapNode(menu->m_doorBtn));
    ASSERT_TRUE(world->stepUntil([this] { return popup("doorPop") != nullptr; }, 30, 10));
    PopLayer* door = popup("doorPop");
    std::string text = manager->getstringDataStr("no_reward_error");
    tnutils::ReplaceString(text, "|", "\n");
    EXPECT_EQ(testkit::World::labelText(door->getMessageLabel()), text);
    EXPECT_EQ(world->find(door, "**/doorCoin"), nullptr);
    EXPECT_EQ(manager->m_doorReward, 0);
    tapIn(door);
    http::Client::getInstance()->shutdown();
    server.stop();
}

TEST_F(PopupTest, SearchAgainStartsTheSearchFirstAndTheNextRunGoesOn) {
    newDay();
    manager->m_bResearchMatch = true;
    buildMenu();
    EXPECT_FALSE(manager->m_bResearchMatch);
    EXPECT_NE(PhotonManager::getInstance()->getState(), 0);  // the realtime search started
    EXPECT_EQ(shown(), "lobby");
    EXPECT_TRUE(menu->m_bDayGiftDue);

    // Asked again while the menu is up (back from the background): input waits up to 3 s.
    manager->m_bResearchMatch = true;
    EXPECT_FALSE(menu->checkPopUpProcess());
    EXPECT_FALSE(touchOn());
    world->advance(3.2f);
    EXPECT_TRUE(touchOn());
    menu->onResume();
    EXPECT_EQ(shown(), "daily");
}

}  // namespace
