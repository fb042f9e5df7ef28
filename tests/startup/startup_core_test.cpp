// The start-up screens with the application's manager and loading layer, no hooks set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "core/AppManager.h"
#include "core/LoadingLayer.h"
#include "core/VarList.h"
#include "core/VarList_mh.h"
#include "engine/FileService.h"
#include "engine/KeyValueStore.h"
#include "http/FakeTransport.h"
#include "javabridge/JavaSide.h"
#include "startup/CrossManager.h"
#include "startup/GdprManager.h"
#include "startup/Logo.h"
#include "startup/MoreManager.h"
#include "startup/StartupHooks.h"
#include "testkit/World.h"

namespace {

// Runs the logo screen against the real application manager and loading layer, with the start-up
// hooks reset to their defaults. SetUp builds the world, the Java side and the transport before
// the manager, then loads the sheets the screens draw from. The test follows control from the logo
// to the loading layer. TearDown purges the singletons while the world still exists, so no state
// passes to another test.
class StartupWithCore : public ::testing::Test {
 protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        world.reset(new testkit::World());
        javabridge::JavaSide::instance().reset();
        javabridge::JavaSide::instance().loadProfile(javabridge::Profile::En);
        http::FakeTransport::install();
        startupHooks() = StartupHooks();
        engine::FileService::getInstance()->addSearchPath("gfx/game/small");
        engine::FileService::getInstance()->addSearchPath("gfx/game/en");
        manager = AppManager::sharedAppManager();
        manager->loadResource(0);  // the start-up sheets, as the launch loads them
    }
    void TearDown() override {
        GdprManager::purgeGdprManager();
        CrossManager::purgeCrossManager();
        MoreManager::closeInstance();
        AppManager::purgeSharedAppManager();
        // Comes after the purge, so that a later SetUp can obtain a new manager.
        AppManager::allowRecreateForTests();
        VarList_mh::purgeSharedVarLIst();
        VarList::purgeSharedVarLIst();
        world.reset();
        javabridge::JavaSide::instance().reset();
    }
    std::unique_ptr<testkit::World> world;
    AppManager* manager = nullptr;
};

TEST_F(StartupWithCore, LogoHandsOverToTheMenuThroughTheLoadingLayer) {
    ASSERT_NE(manager->m_loadingLayer, nullptr);
    world->run(Logo::scene());
    Logo* logo = world->runningLayer<Logo>();
    ASSERT_NE(logo, nullptr);
    // The handover is only a request: the logo is still running here, so the target can be checked
    // before the replacement.
    ASSERT_TRUE(world->stepUntil([logo] { return logo->m_bHandedOver; }, 5));
    EXPECT_EQ(manager->m_loadingLayer->m_target, LOADING_MENU);
    // Asks the world for the running layer instead of reading the logo pointer, which may dangle
    // once the scene is replaced.
    EXPECT_TRUE(world->stepUntil([this] { return world->runningLayer<Logo>() == nullptr; }, 70))
        << "the loading layer replaces the logo";
}

}  // namespace
