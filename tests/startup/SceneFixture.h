// The start-up screens on the stand-ins: the asset tree's resolution folder on the search
// path, the core's hooks recorded, and a ready more-games catalogue on demand.
#pragma once

#include "StartupFixture.h"

#include "engine/Director.h"
#include "engine/FileService.h"
#include "engine/Menu.h"
#include "engine/Transition.h"

// Extends the start-up fixture so that whole screens can run. Once the base SetUp has reset the
// hooks, it adds two art folders to the search path and installs hooks that read or write the
// fixture's own members, which the tests set beforehand or check afterwards. readyCatalogue writes
// art files to the writable folder and then hands the more-games manager a matching document.
class SceneTest : public StartupTest {
 protected:
    void SetUp() override {
        StartupTest::SetUp();
        engine::FileService::getInstance()->addSearchPath("gfx/game/small");
        engine::FileService::getInstance()->addSearchPath("gfx/game/en");
        // These lambdas hold this, so they must not outlive the fixture; the base TearDown puts
        // the default hooks back. The members are read at call time, so a test can change
        // playCount or loginInvited after SetUp.
        startupHooks().loadMenu = [this](TnLayer* parent) { menuParents.push_back(parent); };
        startupHooks().playCount = [this] { return playCount; };
        startupHooks().loginInvited = [this] { return loginInvited; };
        startupHooks().setAgree = [this](bool on) { agreed = on; };
        startupHooks().stringFor = [](const char* key) { return std::string("text:") + key; };
    }

    // Twelve cached apps and the six art images, answered by the catalogue at once.
    void readyCatalogue(TOVE_SCREEN screen, int rate = 100, const std::string& bg = "bg1080x1920.png",
                        const std::vector<std::string>& installed = {}) {
        const std::string icon = fixtureBytes("icon60.png");
        putWritable("bg.png", fixtureBytes(bg));
        for (const char* a : {"gotit.png", "frame.png", "more.png", "start.png", "close.png"}) putWritable(a, icon);
        // The column and row backgrounds share one address, so the single bg.png serves both.
        std::string doc = R"({"RATE":)" + std::to_string(rate) +
                          R"(,"BG_IMG_URL_COL":"http://127.0.0.1/bg","BG_IMG_URL_ROW":"http://127.0.0.1/bg",)"
                          R"("GOTIT_IMG_URL":"http://127.0.0.1/gotit","ICONBACK_IMG_URL":"http://127.0.0.1/frame",)"
                          R"("MORE_IMG_URL":"http://127.0.0.1/more","START_IMG_URL":"http://127.0.0.1/start",)"
                          R"("X_IMG_URL":"http://127.0.0.1/close","PACKAGE":[)";
        for (int i = 0; i < 12; ++i) {
            putWritable("app" + std::to_string(i) + ".png", icon);
            // The comma precedes each entry but the first; i = 3 adds com.app3 with the address
            // ending in /app3, matching app3.png.
            doc += std::string(i ? "," : "") + R"({"AOS_PACKAGE":"com.app)" + std::to_string(i) +
                   R"(","IMG_URL":"http://127.0.0.1/app)" + std::to_string(i) + R"("})";
        }
        doc += "]}";
        MoreManager* more = MoreManager::getInstance();
        // Set before the document is handed in, so the list is in place when the document is
        // processed.
        more->m_installed = installed;
        more->connect_cdn(TOVE_OS_ANDROID, TOVE_IMGTYPE_PNG, screen, "com.own.game", "kr", false);
        more->setMoreJson(doc);
        ASSERT_TRUE(more->m_bReady);
    }

    template <class T>
    T* layer() {
        return world.runningLayer<T>();
    }

    std::vector<TnLayer*> menuParents;
    int playCount = 1;
    bool loginInvited = false;
    bool agreed = false;
};
