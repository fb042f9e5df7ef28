/*
 * Builds the application manager on a simulated world and checks its fields, getters and side
 * effects directly, without drawing a real screen. Most tests call start(), which creates the
 * world first and the manager on it, then drive the manager through tick(), scheduler frames or
 * its own methods. The same state is reached from several sides: the manager's fields, the flushed
 * settings store, files in the writable directory and the two game service seams. World options
 * such as the clock, frame size and asset root must be set before start(), because the manager
 * takes them in while it is built. The fixture purges the manager before the world after each
 * test.
 */
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>

#include "board/GameServices.h"
#include "board/GameServices_mh.h"
#include "core/LoadingLayer.h"
#include "core/PlayerDataInfo.h"
#include "core_fixture.h"
#include "engine/Director.h"
#include "engine/KeyValueStore.h"
#include "engine/Layer.h"
#include "engine/SpriteFrame.h"
#include "engine/Texture.h"
#include "engine/Transition.h"
#include "foundation/AppLink.h"
#include "scenes/menu/MenuScene.h"

namespace {

// ---------------------------------------------------------------- singleton

TEST_F(CoreTest, ManagerIsBuiltOnceAndGoneAfterPurge) {
    // The first call to sharedAppManager() happens inside start(), so the comparison with a second
    // call shows that later calls return the same object.
    AppManager* m = start();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(AppManager::sharedAppManager(), m);
    // The manager is the first and only game-message listener.
    ASSERT_NE(m->m_gameListenerList, nullptr);
    ASSERT_EQ(m->m_gameListenerList->size(), 1u);
    EXPECT_EQ(m->m_gameListenerList->front(), static_cast<TnPlayGameListener*>(m));
    ASSERT_NE(m->m_loadingLayer, nullptr);
    EXPECT_EQ(m->m_loadingLayer->m_target, LOADING_IDLE);
    EXPECT_NE(m->m_myInfo, nullptr);
    EXPECT_NE(m->m_oppInfo, nullptr);
    EXPECT_EQ(m->m_myInfo->m_country, VarList_mh::getInstance()->getSVR_VAR_Country());
    // The manager also installs itself as the application link. The purge has to clear that
    // pointer, or tnapp::getLink() would lead to a destroyed object.
    EXPECT_EQ(tnapp::getLink(), static_cast<TnAppLink*>(m));
    EXPECT_FALSE(*m->m_bHost);

    AppManager::purgeSharedAppManager();
    EXPECT_EQ(AppManager::sharedAppManager(), nullptr);
    EXPECT_EQ(AppManager::peekAppManager(), nullptr);
    EXPECT_EQ(tnapp::getLink(), nullptr);
    AppManager::purgeSharedAppManager();  // nothing left: no effect
    world->step(2);                       // timers of the gone manager never run
}

// ---------------------------------------------------------------- clock

TEST_F(CoreTest, ClockStartsAtWholeSecondsAndTicksInTruncatedMilliseconds) {
    testkit::WorldOptions options;
    // The fraction is dropped at start: 1767268800.75 s becomes 1767268800000 ms, not
    // 1767268800750.
    options.clockEpoch = 1767268800.75;  // 2026-01-01 12:00:00.750
    AppManager* m = start(options);
    EXPECT_EQ(m->m_clockMs, 1767268800000LL);
    EXPECT_EQ(m->m_clockMs % 1000, 0);
    EXPECT_EQ(m->m_time.year, 2026);
    EXPECT_EQ(m->m_time.hour, 12);

    const int64_t start = m->m_clockMs;
    // One frame of 0.0166 s is 16.6 ms, and the clock takes only 16.
    m->tick(0.0166f);
    EXPECT_EQ(m->m_clockMs - start, 16);
    // The lost 0.6 ms is not carried to the next frame: 60 ticks give 60 * 16 = 960 ms, where a
    // running remainder would give about 996.
    for (int i = 1; i < 60; ++i) m->tick(0.0166f);
    EXPECT_EQ(m->m_clockMs - start, 960);

    // Frame times whose product rounds up to a whole millisecond in single precision (and lies
    // just below it in double precision) count that whole millisecond.
    const struct {
        float dt;
        int64_t ms;
    } frames[] = {{0.017f, 17}, {0.015f, 15}};
    // The order of multiplying and truncating matters here. 0.015f is stored slightly below 0.015,
    // so a double product would be cut to 14, while the float product is rounded to 15 before the
    // cut.
    for (const auto& f : frames) {
        const int64_t before = m->m_clockMs;
        m->tick(f.dt);
        EXPECT_EQ(m->m_clockMs - before, f.ms) << f.dt;
    }
}

TEST_F(CoreTest, ClockAdvancesOnlyWithSchedulerFrames) {
    AppManager* m = start();
    const int64_t start = m->m_clockMs;
    world->step(60);  // 1/60 s frames: 16 ms each after truncation
    EXPECT_EQ(m->m_clockMs - start, 960);

    // The clock follows the scheduler, not the device, so the 30 frames stepped during the pause
    // add nothing. After resume a single frame adds its usual 16 ms, from 960 to 976, with no
    // catching up.
    engine::Director::getInstance()->pause();
    world->step(30);
    EXPECT_EQ(m->m_clockMs - start, 960);
    engine::Director::getInstance()->resume();
    world->step(1);
    EXPECT_EQ(m->m_clockMs - start, 976);
    EXPECT_EQ(m->getTime()->year, 2026);
}

TEST_F(CoreTest, ClockPast2038StaysPositive) {
    testkit::WorldOptions options;
    // This many seconds is more than 2147483647, the largest signed 32-bit value, so a 32-bit step
    // anywhere in the conversion would turn the time negative or shift the date.
    options.clockEpoch = 2208988800.0;  // 2040-01-01 00:00:00
    AppManager* m = start(options);
    EXPECT_EQ(m->m_clockMs, 2208988800000LL);
    EXPECT_EQ(m->m_time.year, 2040);
    // Months count from 0 in the time structure, while days of the month count from 1 and the year
    // is written in full.
    EXPECT_EQ(m->m_time.mon, 0);
    EXPECT_EQ(m->m_time.mday, 1);
    EXPECT_EQ(m->m_time.hour, 0);

    // The argument is in seconds in spite of the method's name: 2208988800 + 86400 = 2209075200 s
    // is stored as 2209075200000 ms. The calendar fields are refreshed by the same call, without
    // waiting for a tick.
    m->setSvrTimeMs(2208988800LL + 86400);
    EXPECT_EQ(m->m_clockMs, 2209075200000LL);
    EXPECT_EQ(m->m_time.mday, 2);
}

// ---------------------------------------------------------------- scale, counts, rewards

TEST_F(CoreTest, ScreenScaleKeepsTheDesignAspectOnAStretchedFrame) {
    testkit::WorldOptions options;
    options.frame = engine::Size(1080.f, 2340.f);
    AppManager* m = start(options);
    EXPECT_FLOAT_EQ(m->m_screenScaleX, 1.0f);
    // 0.8205 is 1920 / 2340: a 9:16 picture that is 1080 wide would be 1920 high, and this frame
    // is 2340 high. The width needs no correction, so X stays at 1.
    EXPECT_NEAR(m->m_screenScaleY, 0.8205f, 0.00005f);
    EXPECT_FLOAT_EQ(tnapp::screenScaleX(), 1.0f);
    // The loading layer carries the inverse factor, about 1.219, so the two scales cancel out on
    // it.
    EXPECT_NEAR(m->m_loadingLayer->getScaleY(), 1.f / 0.8205f, 0.0005f);
}

TEST_F(CoreTest, StageCountsFromTheStageFiles) {
    AppManager* m = start();
    // The number of files depends on the asset tree, so only a positive count is required. The
    // exact check is that the stage count equals the file count, which holds when stages are
    // added.
    EXPECT_GT(m->m_stageFileCount_mh, 0);
    EXPECT_EQ(m->m_stageCount_mh, m->m_stageFileCount_mh);
    EXPECT_GT(m->m_stageFileCount, 0);
    EXPECT_EQ(m->m_stageCount, m->m_stageFileCount);
    EXPECT_GT(m->m_multiStageCount_mh, 0);
    EXPECT_EQ(m->m_multiStageCount, 0);
    EXPECT_EQ(m->m_stageLoop_mh, 0);
}

TEST_F(CoreTest, MissingStageFilesCountZero) {
    testkit::WorldOptions options;
    options.assetRoot = coreFixtureDir("strings");  // a tree without stage files
    // Nothing found is a normal result: the manager still starts and its counts are 0.
    AppManager* m = start(options);
    EXPECT_EQ(m->m_multiStageCount_mh, 0);
    EXPECT_EQ(m->m_stageFileCount_mh, 0);
    EXPECT_EQ(m->m_stageCount, 0);
}

// Counts the calls and keeps the last amount, so a test can tell a reward that was delivered from
// one that was held back.
struct RecordingRewards : RewardListener {
    int rewards = 0;
    int lastAmount = 0;
    int states = 0;
    void onChangeState(bool) override { ++states; }
    void onReward(int amount) override {
        ++rewards;
        lastAmount = amount;
    }
};

TEST_F(CoreTest, RewardsWithoutReceiverArePending) {
    AppManager* m = start();
    // With no listener set, the amount is kept in m_pendingReward for later, while a state change
    // has no such store and is dropped.
    m->onReward(30);
    m->onChangeState(true);  // nobody to tell
    EXPECT_EQ(m->m_pendingReward, 30);

    RecordingRewards r;
    m->m_rewardListener = &r;
    m->onReward(20);
    m->onChangeState(false);
    // The 20 went straight to the listener and was not added to the pending 30. Assigning the
    // listener field does not hand over the pending amount either, so r.rewards is 1.
    EXPECT_EQ(m->m_pendingReward, 30);
    EXPECT_EQ(r.rewards, 1);
    EXPECT_EQ(r.lastAmount, 20);
    EXPECT_EQ(r.states, 1);
    // The listener is a local object and the manager lives on until TearDown(), so the pointer is
    // cleared before the object goes out of scope.
    m->m_rewardListener = nullptr;
}

// ---------------------------------------------------------------- settings

TEST_F(CoreTest, SettingsDefaultsOnAFreshStore) {
    AppManager* m = start();
    EXPECT_TRUE(m->getMusicOn());
    EXPECT_TRUE(m->getSoundOn());
    EXPECT_FALSE(m->getAgree());
    EXPECT_FALSE(m->getReviewOk());
    EXPECT_EQ(m->getReviewPlayCnt(), 0);
    EXPECT_FALSE(m->getCloudRest());
    EXPECT_EQ(m->getPlayCnt(), 0);
    EXPECT_EQ(m->getFullAdPoint(), 0);
    EXPECT_EQ(m->getMenuShowKInd(), 0);
    EXPECT_EQ(m->getUUID(), "1777262808680620");
    EXPECT_FALSE(m->getStageOpenOn());
    EXPECT_FALSE(m->getSavedPopEnd());
    EXPECT_EQ(m->getEventRegistered(3), 0);
    EXPECT_FALSE(m->getTutorLocalEnd_mh(1));
    EXPECT_FALSE(m->getAchivRegistered(2));
    // Written by every start.
    EXPECT_FALSE(m->getVerIng());
    EXPECT_TRUE(world->settings()->hasKey("vrfyxprded"));
    EXPECT_TRUE(m->getYoutubeShowOn());
}

TEST_F(CoreTest, EverySettingIsFlushedOnWrite) {
    AppManager* m = start();
    engine::KeyValueStore* store = world->settings();
    // Starting the manager already writes settings, so the count is taken here and only the
    // difference is compared.
    const int before = store->getFlushCount();
    m->setSoundOn(false);
    m->setPlayCnt(1);
    m->setUUID("ABCDEF0123456789");
    m->setEventRegistered(12, 1);
    m->setTutorLocalEnd(1, true);
    m->setTutorPlayCnt(0, 5);
    m->setGameSpeed(3);
    // Seven setters give seven flushes, one for each write. Values collected and flushed together
    // would be lost if the application ended in between.
    EXPECT_EQ(store->getFlushCount() - before, 7);
    EXPECT_EQ(m->m_gameSpeed, 0);  // read once at start

    // A restart reads what was flushed.
    engine::KeyValueStore::resetForTests();
    EXPECT_FALSE(m->getSoundOn());
    EXPECT_EQ(m->getPlayCnt(), 1);
    EXPECT_EQ(m->getUUID(), "ABCDEF0123456789");
    EXPECT_EQ(m->getEventRegistered(12), 1);
    // The store is fetched again through the world, because the pointer in store was obtained
    // before the reset. The key is a fixed prefix followed by the index, here 12.
    EXPECT_TRUE(world->settings()->hasKey("FRBEVNTLG12"));
    EXPECT_TRUE(m->getTutorLocalEnd(1));
    EXPECT_TRUE(world->settings()->hasKey("SC_TTRLCND1"));
    // The total takes in the 5 plays stored under index 0; no other index was written in this
    // test.
    EXPECT_EQ(m->getTutorTotalPlayCnt(), 5);
    // The getter reads the stored 3, although the m_gameSpeed field still holds the value read at
    // start.
    EXPECT_EQ(m->getGameSpeed(), 3);
}

// ---------------------------------------------------------------- configuration

TEST_F(CoreTest, ConfigurationOverridesAreTypeChecked) {
    // This is a copy, not a reference, so it keeps the default values while the live configuration
    // changes below.
    const CoreConfig defaults = coreConfig();
    EXPECT_EQ(defaults.saveScrambleKey.size(), 3u);

    // The texts sit just outside the accepted forms: 256 is one past a byte, 4294967296 is one
    // past 32 unsigned bits, and the packed texture key needs four numbers. The seed key has to be
    // text of sixteen digits, so fifteen digits, letters or a plain number are refused.
    const char* rejected[] = {
        "", "[]", "not json", R"({"downListKey": 256})", R"({"downListKey": -1})", R"({"downListKey": "7"})",
        R"({"saveScrambleKey": "abcd"})", R"({"saveScrambleKey": 5})", R"({"packedTextureKey": [1, 2, 3]})",
        R"({"packedTextureKey": [1, 2, 3, -4]})", R"({"packedTextureKey": [1, 2, 3, 4294967296]})",
        R"({"downListKey": 7, "saveScrambleKey": "ab"})",  // one bad member: nothing changes
        R"({"seedKey": "123456789012345"})", R"({"seedKey": "12345678901234ab"})", R"({"seedKey": 1234567890123456})",
    };
    // Members are compared after each text and not only at the end, so a partly applied override
    // is reported with the text that caused it.
    for (const char* text : rejected) {
        EXPECT_FALSE(applyCoreConfigJson(text)) << text;
        EXPECT_EQ(coreConfig().downListKey, defaults.downListKey) << text;
        EXPECT_EQ(coreConfig().saveScrambleKey, defaults.saveScrambleKey) << text;
        EXPECT_EQ(coreConfig().seedKey, defaults.seedKey) << text;
    }
    EXPECT_EQ(defaults.seedKey.size(), 16u);
    // Since the seed key is text, its leading zeros survive.
    EXPECT_TRUE(applyCoreConfigJson(R"({"seedKey": "0000111122223333"})"));
    EXPECT_EQ(coreConfig().seedKey, "0000111122223333");
    EXPECT_TRUE(applyCoreConfigJson(R"({"downListKey": 7, "packedTextureKey": [1, 2, 3, 4294967295]})"));
    EXPECT_EQ(coreConfig().downListKey, 7);
    // A member that the text does not name keeps its current value, so an override can be partial.
    EXPECT_EQ(coreConfig().saveScrambleKey, defaults.saveScrambleKey);
    EXPECT_EQ(coreConfig().packedTextureKey[3], 4294967295u);
    resetCoreConfig();
    EXPECT_EQ(coreConfig().downListKey, defaults.downListKey);
}

// ---------------------------------------------------------------- downloaded images

std::string readAll(const std::string& path) {
    // Binary mode keeps the scrambled bytes exactly as written. A file that cannot be opened gives
    // an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(CoreTest, DownloadListIsScrambledWithTheConfiguredKey) {
    AppManager* m = start();
    // The key is replaced after the manager has started, so the list code has to look it up when
    // it writes.
    ASSERT_TRUE(applyCoreConfigJson(R"({"downListKey": 90})"));
    const std::string dir = world->writableDir();
    m->addDownImgFiles("a.png");
    m->addDownImgFiles("b.png");
    std::string bytes = readAll(dir + "/kdownlist.lst");
    // Two names of five characters, each with a closing comma, make 12 bytes, which also shows
    // that the second call appended to the list.
    ASSERT_EQ(bytes.size(), 12u);
    std::string plain;
    // XOR with the same key undoes itself, so the loop that reads the list back is the one that
    // would scramble it. The commas are scrambled too.
    for (char c : bytes) plain.push_back(static_cast<char>(c ^ 90));
    EXPECT_EQ(plain, "a.png,b.png,");

    // Every listed file goes, a missing one is skipped, then the list itself.
    std::ofstream(dir + "/a.png") << "x";
    m->checkDownImgFiles();
    EXPECT_FALSE(std::ifstream(dir + "/a.png").good());
    EXPECT_FALSE(std::ifstream(dir + "/kdownlist.lst").good());
    m->checkDownImgFiles();  // no list: nothing happens
}

// ---------------------------------------------------------------- frame animations

TEST_F(CoreTest, AnimationFramesSkipMissingNumbers) {
    AppManager* m = start();
    engine::Texture* tex = engine::Texture::createEmpty(4, 4);
    // Number 02 is left out on purpose to make a gap in the sequence.
    for (const char* name : {"anim_01.webp", "anim_03.webp"})
        engine::SpriteFrameCache::getInstance()->addFrame(
            engine::SpriteFrame::createFromTexture(tex, engine::Rect(0, 0, 4, 4)), name);
    // Numbers 1 to 3 are tried. The missing one adds no null entry, so anim_03 moves up to
    // position 1 and the result can be shorter than the range asked for.
    engine::Vector<engine::SpriteFrame*> frames = m->getAnimation("anim_%02d.webp", 3, 1);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames.at(0), engine::SpriteFrameCache::getInstance()->getFrame("anim_01.webp"));
    EXPECT_EQ(frames.at(1), engine::SpriteFrameCache::getInstance()->getFrame("anim_03.webp"));
    // A count of zero or below gives an empty list, not an error.
    EXPECT_TRUE(m->getAnimation("anim_%02d.webp", 0, 1).empty());
    EXPECT_TRUE(m->getAnimation("anim_%02d.webp", -2, 1).empty());
}

// ---------------------------------------------------------------- board engines' seams

TEST_F(CoreTest, BoardEnginesReachTheManagerWhileItLives) {
    AppManager* m = start();
    GameServices_mh* mh = gameServices_mh();
    GameServices* ss = gameServices();
    EXPECT_EQ(mh->getStageFileCount(), m->m_stageFileCount_mh);
    EXPECT_EQ(ss->getStageCount(), m->m_stageCount);
    // Each seam writes its own loop field, so the two games do not overwrite each other's value.
    mh->setStageLoop(3);
    ss->setStageLoop(4);
    EXPECT_EQ(m->m_stageLoop_mh, 3);
    EXPECT_EQ(m->m_stageLoop, 4);
    EXPECT_NE(mh->playSoundEffect("MH_BTN_CLICK"), 0u);
    mh->setReviewPlayCnt(10);
    EXPECT_EQ(m->getReviewPlayCnt(), 10);
    mh->setEventRegistered(2, 1);
    EXPECT_TRUE(mh->getEventRegistered(2));
    // Unlike the loop counters, the win and loss record is shared: both seams change the same
    // m_myInfo.
    mh->addMyInfoWin(1);
    ss->addMyInfoLose(2);
    EXPECT_EQ(m->m_myInfo->m_win, 1);
    EXPECT_EQ(m->m_myInfo->m_lose, 2);

    AppManager::purgeSharedAppManager();
    // The accessors are called again here, because mh and ss were obtained while the manager was
    // alive. The neutral answers are 0 for a count and 0 for a sound handle.
    EXPECT_EQ(gameServices_mh()->getStageFileCount(), 0);  // the neutral base again
    EXPECT_EQ(gameServices()->playSoundEffect("BTN_CLICK"), 0u);
}

// A record at the 32-bit maximum (a save or a cloud copy can carry one): one more win or loss
// keeps it there, in both games' seams.
TEST_F(CoreTest, ThePlayerRecordStopsAtTheInt32Maximum) {
    AppManager* m = start();
    const int max = std::numeric_limits<int>::max();
    m->m_myInfo->m_win = m->m_myInfo->m_lose = max;
    gameServices_mh()->addMyInfoWin(1);
    gameServices_mh()->addMyInfoLose(1);
    gameServices()->addMyInfoWin(1);
    gameServices()->addMyInfoLose(1);
    // Each field received two additions, one from each seam. A seam that added without the limit
    // would push 2147483647 past the range of int.
    EXPECT_EQ(m->m_myInfo->m_win, max);
    EXPECT_EQ(m->m_myInfo->m_lose, max);
}

// ---------------------------------------------------------------- menu registration

TEST_F(CoreTest, MenuJoinsTheListenersWhileShown) {
    AppManager* m = start();
    engine::Scene* menu = MenuScene::scene();
    // The menu registers while it is being built, before the scene runs, so flag and list are
    // checked ahead of run().
    EXPECT_TRUE(m->m_bMenuActive);
    ASSERT_EQ(m->m_gameListenerList->size(), 2u);
    world->run(menu);
    MenuScene* layer = world->runningLayer<MenuScene>();
    ASSERT_NE(layer, nullptr);
    // New listeners go to the end, which leaves the manager in front.
    EXPECT_EQ(m->m_gameListenerList->back(), static_cast<TnPlayGameListener*>(layer));

    engine::Scene* other = engine::Scene::create();
    engine::Director::getInstance()->replaceScene(engine::FadeTransition::create(0.5f, other));
    // One second outlasts the 0.5 s fade, so the old scene is gone by then and the menu has taken
    // itself off the list. A listener left behind would be a dangling pointer.
    world->advance(1.f);
    EXPECT_FALSE(m->m_bMenuActive);
    EXPECT_EQ(m->m_gameListenerList->size(), 1u);
    EXPECT_EQ(m->getMainLayer(), nullptr);
}

}  // namespace
