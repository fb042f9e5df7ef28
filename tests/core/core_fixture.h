// A fresh world with the application manager built on it, torn down before the world goes.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "core/AppManager.h"
#include "core/CoreConfig.h"
#include "core/VarList.h"
#include "core/VarList_mh.h"
#include "engine/FileService.h"
#include "javabridge/JavaSide.h"
#include "testkit/World.h"

inline std::string coreFixtureDir(const std::string& name) {
    const char* root = std::getenv("GAME_SOURCE_DIR");
    return std::string(root ? root : ".") + "/tests/core/fixtures/" + name;
}

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Device time is read as local time; keep the calendar independent of the machine.
        setenv("TZ", "UTC", 1);
        tzset();
    }

    void TearDown() override { tearDownManager(); }

    // The Java side answers as a desktop device of the profile.
    void makeWorld(const testkit::WorldOptions& options = testkit::WorldOptions(),
                   javabridge::Profile profile = javabridge::Profile::En) {
        world.reset(new testkit::World(options));
        javabridge::JavaSide::instance().reset();
        javabridge::JavaSide::instance().loadProfile(profile);
    }

    // The world (the repository's asset tree unless options say otherwise) and the manager.
    AppManager* start(const testkit::WorldOptions& options = testkit::WorldOptions(),
                      javabridge::Profile profile = javabridge::Profile::En) {
        makeWorld(options, profile);
        manager = AppManager::sharedAppManager();
        return manager;
    }

    void tearDownManager() {
        AppManager::purgeSharedAppManager();
        AppManager::allowRecreateForTests();
        VarList_mh::purgeSharedVarLIst();
        VarList::purgeSharedVarLIst();
        resetCoreConfig();
        manager = nullptr;
        world.reset();
        javabridge::JavaSide::instance().reset();
    }

    std::unique_ptr<testkit::World> world;
    AppManager* manager = nullptr;
};
