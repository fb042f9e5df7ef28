// The exported callbacks, bound by name as the Java side binds them and called from the
// engine thread and from another thread: what they change, when, and what they drop before
// start-up has finished.
#include "core/AppFlags.h"
#include "core/SaveData_mh.h"
#include "engine/AudioPlayer.h"
#include "engine/Layer.h"
#include "foundation/TnLayer.h"
#include "javabridge/Natives.h"
#include "photon_fixture.h"

namespace {

using namespace phototest;
namespace natives = javabridge::natives;

// Both callbacks write to one list, so their relative order can be checked as well as their
// values.
struct Rewards : RewardListener {
    std::vector<std::string> calls;
    void onChangeState(bool available) override { calls.push_back(available ? "ready" : "none"); }
    void onReward(int amount) override { calls.push_back("reward " + std::to_string(amount)); }
};

class NativeCallbacks : public PhotonTest {
protected:
    // Both flags are globals that outlive a test. They are set after the base set-up, so each test
    // starts as if start-up had finished and the app were in front.
    void SetUp() override {
        PhotonTest::SetUp();
        g_bAppInitEnd = true;
        g_pauseApp = false;
    }
    void TearDown() override {
        g_bAppInitEnd = false;
        g_pauseApp = false;
        PhotonTest::TearDown();
    }
    // Tests rely on fn having finished when this returns: they read results captured by reference
    // straight afterwards.
    static void elsewhere(const std::function<void()>& fn) { testkit::World::runOnOtherThread(fn); }
};

// Java binds natives by name at run time, so a renamed export would otherwise show only when Java
// calls it.
TEST_F(NativeCallbacks, EveryExportResolvesByItsJavaName) {
    for (const char* m : {"NativeTnPlayGameMessageEnd", "NativeContinueGame", "NativeSetSoundMuteOn",
                          "NativeSetSoundMuteOff", "NativeSetSoundResume", "NativeGoEnd", "NativeCountryCode",
                          "NativeSetCloudReset", "NativeGetCloudReset", "NativeSetPause"})
        EXPECT_TRUE(javabridge::nativeResolves("com/tovelan/util/NativeMethods", m)) << m;
    EXPECT_TRUE(javabridge::nativeResolves("com/tovelan/payment/PaymentManager", "NativeonPurchasedEnd"));
    EXPECT_TRUE(javabridge::nativeResolves("com/tovelan/util/AdmobReward", "NativeVideoSet"));
    EXPECT_TRUE(javabridge::nativeResolves("com/tovelan/util/AdmobReward", "NativeVideoReward"));
}

// Game messages are queued on the caller's thread, before start-up has finished too, and
// handled in arrival order.
TEST_F(NativeCallbacks, GameMessagesFromAnyThreadAreQueuedInOrder) {
    // Two of the three messages arrive while start-up counts as unfinished, one of them from
    // another thread. Unlike the settings callbacks, these are kept, so all three must come out.
    g_bAppInitEnd = false;
    natives::tnPlayGameMessageEnd("{\"cmd\":\"onsetdata\",\"rmsg\":\"{\\\"setdatacom\\\":\\\"a\\\"}\"}");
    elsewhere([] { natives::tnPlayGameMessageEnd("{\"cmd\":\"onsetdata\",\"rmsg\":\"{\\\"setdatacom\\\":\\\"b\\\"}\"}"); });
    g_bAppInitEnd = true;
    natives::tnPlayGameMessageEnd("{\"cmd\":\"onsetdata\",\"rmsg\":\"{\\\"setdatacom\\\":\\\"c\\\"}\"}");
    world->advance(0.2f);
    EXPECT_EQ(seen.records, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(NativeCallbacks, SettingsChangesRunOnTheEngineThread) {
    manager->setMusicOn(true);
    manager->setSoundOn(true);
    elsewhere([] { natives::muteOn(); });
    // The value must still be the old one here. The change is applied during the steps that
    // follow, so the manager's settings are touched only on the engine thread.
    EXPECT_TRUE(manager->getMusicOn()) << "handed over, not applied on the Java thread";
    world->step(2);
    EXPECT_FALSE(manager->getMusicOn());
    EXPECT_FALSE(manager->getSoundOn());
    elsewhere([] { natives::muteOff(); });
    world->step(2);
    EXPECT_TRUE(manager->getMusicOn());
    EXPECT_TRUE(manager->getSoundOn());

    // Music is on again after muteOff, so finding it still on after the steps shows that the
    // request was discarded.
    g_bAppInitEnd = false;
    elsewhere([] { natives::muteOn(); });
    world->step(2);
    EXPECT_TRUE(manager->getMusicOn()) << "dropped before start-up has finished";
}

TEST_F(NativeCallbacks, CloudResetIsAnsweredAtOnceAndStoredOnTheEngineThread) {
    EXPECT_FALSE(natives::getCloudReset());
    bool answered = false;
    elsewhere([&] {
        natives::setCloudReset(true);
        // Read on the calling thread right after the write and before any engine step, so the
        // answer comes from a separate copy of the value, not from the manager.
        answered = natives::getCloudReset();
    });
    EXPECT_TRUE(answered);
    world->step(2);
    EXPECT_TRUE(manager->getCloudRest());
    // A direct write to the manager must reach that copy at once, as no step runs before the next
    // check.
    manager->setCloudRest(false);
    EXPECT_FALSE(natives::getCloudReset()) << "the mirror follows the engine thread's writes";
}

TEST_F(NativeCallbacks, SoundResumeActsOncePerTripToTheBackground) {
    auto* audio = engine::AudioPlayer::getInstance();
    audio->clearCalls();
    // g_pauseApp is the guard: the resume that finds it set clears it, so of the two calls only
    // one resumes the music.
    g_pauseApp = true;
    elsewhere([] {
        natives::soundResume();
        natives::soundResume();
    });
    world->step(2);
    EXPECT_FALSE(g_pauseApp);
    EXPECT_EQ(audio->calls("resumeMusic").size(), 1u);

    // Before start-up has finished only the flag is cleared.
    g_bAppInitEnd = false;
    // The flag is set again to show that it is still cleared early on. The music count is
    // cumulative, so staying at 1 means no second resume.
    g_pauseApp = true;
    natives::soundResume();
    world->step(2);
    EXPECT_FALSE(g_pauseApp);
    EXPECT_EQ(audio->calls("resumeMusic").size(), 1u);
}

// There is no world step anywhere in this test: these callbacks write their flags directly, on
// whichever thread calls them.
TEST_F(NativeCallbacks, FlagsAreSetAtOnce) {
    natives::countryCode(82);
    EXPECT_FALSE(m_bIsKor);
    elsewhere([] { natives::countryCode(1); });
    EXPECT_TRUE(m_bIsKor);
    natives::continueGame(true);
    EXPECT_TRUE(continueAndroidAgree);
    natives::continueGame(false);
    EXPECT_FALSE(continueAndroidAgree);
}

TEST_F(NativeCallbacks, RewardedVideoResultsReachTheListenerOnTheEngineThread) {
    Rewards rewards;
    // The manager keeps a plain pointer to an object on this test's stack, so it is set back to
    // null before the test returns.
    manager->m_rewardListener = &rewards;
    elsewhere([] {
        natives::videoSet(true);
        natives::videoReward(30);
    });
    // Nothing may reach the listener on the Java thread. Both results arrive during the steps, in
    // the order they were reported.
    EXPECT_TRUE(rewards.calls.empty());
    world->step(2);
    EXPECT_EQ(rewards.calls, (std::vector<std::string>{"ready", "reward 30"}));

    g_bAppInitEnd = false;
    natives::videoReward(5);
    world->step(2);
    // Still the two earlier entries: the reward of 5 reported before start-up had finished was
    // dropped.
    EXPECT_EQ(rewards.calls.size(), 2u);
    manager->m_rewardListener = nullptr;
}

TEST_F(NativeCallbacks, PurchaseResultsAreCreditedOnTheEngineThreadOnlyAfterStartUp) {
    SaveData_mh* save = manager->m_saveData_mh;
    // The stored amount is the yardstick: it must stay equal while the purchase is dropped or
    // waiting, and grow once the engine thread has handled it. The size of the credit is not fixed
    // here.
    const int before = save->getAppDataStored(0, 1);
    const std::string success = "{\"result\":\"success\",\"pid\":\"lorentavium2_golds_2000\"}";
    g_bAppInitEnd = false;
    elsewhere([&] { natives::purchasedEnd(success); });
    world->step(2);
    EXPECT_EQ(save->getAppDataStored(0, 1), before) << "dropped before start-up has finished";

    g_bAppInitEnd = true;
    elsewhere([&] { natives::purchasedEnd(success); });
    EXPECT_EQ(save->getAppDataStored(0, 1), before) << "not credited on the Java thread";
    world->step(2);
    EXPECT_GT(save->getAppDataStored(0, 1), before);
    const int once = save->getAppDataStored(0, 1);
    // Further steps would expose a result that stayed queued and was credited again.
    world->step(5);
    EXPECT_EQ(save->getAppDataStored(0, 1), once) << "credited once";
}

TEST_F(NativeCallbacks, PauseReachesTheMainLayerOfARunningScene) {
    struct Main : TnLayer {
        int pauses = 0;
        void onPause() override { ++pauses; }
    };
    // With no scene running this must do nothing. The steps let the request run out before the
    // layer exists, so it cannot add to the count below.
    natives::setPause();  // no scene yet
    world->step(2);

    auto* main = new Main();
    main->init();
    // Gives the reference from new to the engine's pool, so the test never deletes the layer; the
    // scene holds it as a child.
    main->autorelease();
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(main);
    world->run(scene);
    manager->setMainLayer(main);
    elsewhere([] { natives::setPause(); });
    EXPECT_EQ(main->pauses, 0);
    world->step(2);
    EXPECT_EQ(main->pauses, 1);
    // Leaves the manager without a pointer to a layer that goes away with its scene.
    manager->setMainLayer(nullptr);
}

// The call comes from another thread and the director is checked only after the engine has
// stepped, since ending it is work for the engine thread.
TEST_F(NativeCallbacks, GoEndEndsTheDirectorOnTheEngineThread) {
    elsewhere([] { natives::goEnd(); });
    world->step(3);
    EXPECT_TRUE(engine::Director::getInstance()->isEnded());
}

}  // namespace
