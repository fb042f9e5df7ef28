// A fresh headless platform for the start-up tests: the test kit's world, the HTTP client on
// the fake transport, the Java side with the default answers, and the start-up singletons
// dropped after each test.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/FileService.h"
#include "engine/KeyValueStore.h"
#include "http/Client.h"
#include "http/FakeTransport.h"
#include "javabridge/JavaSide.h"
#include "startup/AgreeManager.h"
#include "startup/CrossManager.h"
#include "startup/GdprManager.h"
#include "startup/ImageDownloader.h"
#include "startup/MoreManager.h"
#include "startup/StartupConfig.h"
#include "startup/StartupHooks.h"
#include "testkit/World.h"

// Gives the start-up tests a common ground: fixture files read from the source tree, and a base
// class that puts the Java side, HTTP transport, configuration and hooks into a known state around
// each test. A missing source variable leaves a path starting at the root, and a file that cannot
// be opened yields an empty string. Derived fixtures must call the base SetUp before their own
// settings, since it overwrites configuration, hooks and Java answers.
inline std::string fixtureBytes(const std::string& name) {
    const char* src = std::getenv("GAME_SOURCE_DIR");
    std::ifstream in(std::string(src ? src : "") + "/tests/startup/fixtures/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class StartupTest : public ::testing::Test {
 protected:
    void SetUp() override {
        javabridge::JavaSide::instance().reset();
        javabridge::JavaSide::instance().loadProfile(javabridge::Profile::En);
        fake = http::FakeTransport::install();
        startupConfig() = StartupConfig();
        startupHooks() = StartupHooks();
    }
    void TearDown() override {
        // The singletons are dropped here, while world is still alive; members are destroyed only
        // after TearDown has returned.
        AgreeManager::closeInstance();
        GdprManager::purgeGdprManager();
        CrossManager::purgeCrossManager();
        MoreManager::closeInstance();
        ImageDownloader::destroy();
        startupHooks() = StartupHooks();
        javabridge::JavaSide::instance().reset();
    }

    engine::KeyValueStore* kvs() { return engine::KeyValueStore::getInstance(); }
    javabridge::JavaSide& java() { return javabridge::JavaSide::instance(); }
    std::string writable(const std::string& name) {
        return engine::FileService::getInstance()->writablePath() + name;
    }
    bool writableExists(const std::string& name) {
        // A negative size stands for a missing file, so an empty file still counts as existing.
        return engine::FileService::getInstance()->fileSize(writable(name)) >= 0;
    }
    void putWritable(const std::string& name, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes are written out
        // before the caller goes on.
        std::ofstream(writable(name), std::ios::binary) << bytes;
    }
    std::string readWritable(const std::string& name) {
        std::ifstream in(writable(name), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static javabridge::JValue jstr(const std::string& s) { return std::optional<std::string>(s); }

    testkit::World world;
    http::FakeTransport* fake = nullptr;
};
