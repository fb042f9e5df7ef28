// A later launch through the native entry, with each desktop profile, reaches a menu that shows
// the saved gold, star totals and both stage maps, and a tap on an open stage starts its game.
#include <gtest/gtest.h>
#include <jni.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "core/AppFlags.h"
#include "core/AppManager.h"
#include "core/CoreConfig.h"
#include "core/GameApplication.h"
#include "core/SaveData.h"
#include "core/SaveData_mh.h"
#include "core/VarList.h"
#include "core/VarList_mh.h"
#include "engine/Application.h"
#include "engine/KeyValueStore.h"
#include "engine/Label.h"
#include "engine/Texture.h"
#include "foundation/TNZoomScrollView.h"
#include "javabridge/JavaSide.h"
#include "javabridge/Jni.h"
#include "scenes/mahjong/PlayScene_mh.h"
#include "scenes/menu/MenuScene.h"
#include "scenes/shisen/PlayScene.h"
#include "startup/AgreeManager.h"
#include "testkit/World.h"

namespace fs = std::filesystem;

namespace {

// These files are copied byte for byte from the first world's directory to the second's, so the
// second launch starts from what the first one really wrote.
const char* const kSaveFiles[] = {"tnsi.sav", "tnsave0.sav", "scsave.sav"};

// A file that cannot be opened gives an empty string and no failure here; writeBytes would then
// create an empty file of that name.
std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Binary mode keeps the save bytes as they are, and trunc replaces whatever the new world's
// directory already holds under that name.
void writeBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

class MenuLaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The zone is fixed so that local dates do not depend on the machine running the test;
        // tzset makes the C library read the changed variable.
        setenv("TZ", "UTC", 1);
        tzset();
    }
    // The test body also ends with shutDown, so on a passing run it happens twice in a row, the
    // second time with no world; everything it calls has to bear that.
    void TearDown() override { shutDown(); }

    // The ASSERT leaves only this helper, not the test that called it, so the caller still has to
    // check that the application exists.
    void launch(javabridge::Profile profile) {
        testkit::WorldOptions o;
        o.javaProfile = profile;
        world.reset(new testkit::World(o));
        native_entry(javabridge::Jni::env());
        ASSERT_EQ(engine::Application::getInstance()->run(), 0);
    }
    // Both launches of a profile run in one process, so everything process-wide has to go back to
    // its first state: the singletons, the core configuration, the global flags, the texture
    // format and the Java side's records. The world is destroyed only after native_exit has run.
    void shutDown() {
        native_exit();
        AgreeManager::closeInstance();
        AppManager::allowRecreateForTests();
        resetCoreConfig();
        g_bAppInitEnd = false;
        g_pauseApp = false;
        engine::Texture::setDefaultPixelFormat(engine::PixelFormat::RGBA8888);
        world.reset();
        javabridge::JavaSide::instance().reset();
    }
    static std::string starTotal(engine::Node* tab) {
        engine::Node* l = tab ? tab->getChildByName("starTotal") : nullptr;
        return l ? testkit::World::labelText(l) : "<none>";
    }
    static std::string picture(engine::Node* layer, int stage) {
        auto* b = layer ? dynamic_cast<TouchSprite*>(layer->getChildByTag(stage)) : nullptr;
        return b ? testkit::World::frameName(b->getNormalImage()) : "<none>";
    }

    std::unique_ptr<testkit::World> world;
};

TEST_F(MenuLaunchTest, EachProfileReachesTheMenuWithTheSavedProgressAndStartsAGame) {
    const std::pair<javabridge::Profile, const char*> profiles[] = {
        {javabridge::Profile::En, "en"}, {javabridge::Profile::Ko, "ko"}, {javabridge::Profile::Eu, "eu"}};
    for (const auto& profile : profiles) {
        // Names the profile in a failure; a failed ASSERT leaves the whole test, so the profiles
        // after it are not tried.
        SCOPED_TRACE(profile.second);
        // A first run, then progress: gold, two Mahjong stages and one Shisen-sho stage.
        launch(profile.first);
        AppManager* app = AppManager::peekAppManager();
        ASSERT_NE(app, nullptr);
        app->m_saveData_mh->setAppData(0, 1, 777.f);
        app->m_saveData_mh->setSingleStageCleared(0, 0, 0, 1);
        app->m_saveData_mh->setSingleStageStarPoint(0, 0, 0, 3);
        // Despite the setter's name, 1 means open: this stage is expected with the unlock picture
        // below, while stage 2, left untouched, shows the lock.
        app->m_saveData_mh->setSingleStageLocked(0, 0, 1, 1);
        app->m_saveData_mh->setQuestIndex(0, 0, 1);
        app->m_saveData->setSingleStageCleared(0, 0, 0, 1);
        app->m_saveData->setSingleStageStarPoint(0, 0, 0, 2);
        app->saveSaveData();
        std::map<std::string, std::string> files;
        // The files and the UUID have to be read before shutDown destroys the world they belong
        // to.
        for (const char* name : kSaveFiles) files[name] = readBytes(fs::path(world->writableDir()) / name);
        const std::string uuid = world->settings()->getString("UUID", "");
        shutDown();

        // The next run, the terms agreed on an earlier one.
        testkit::WorldOptions o;
        o.javaProfile = profile.first;
        // launch() cannot be used here, because the files and settings must be put in place after
        // the world is made and before native_entry starts the application.
        world.reset(new testkit::World(o));
        for (const auto& f : files) writeBytes(fs::path(world->writableDir()) / f.first, f.second);
        world->settings()->setInt("plcnt", 1);
        world->settings()->setString("UUID", uuid);
        world->settings()->setString("AGREE_SAVETIME", std::to_string(static_cast<long long>(o.clockEpoch)));
        world->settings()->setInt("POLICY_VER", 1);
        world->settings()->setInt("CDN_CHKDAY", 30);
        native_entry(javabridge::Jni::env());
        ASSERT_EQ(engine::Application::getInstance()->run(), 0);

        // runningLayer gives null while another scene runs. The menu's mere presence is not
        // enough: the wait lasts until its enter transition has ended.
        ASSERT_TRUE(world->stepUntil(
            [this] {
                MenuScene* m = world->runningLayer<MenuScene>();
                return m != nullptr && m->m_bEntered;
            },
            70, 20));
        MenuScene* menu = world->runningLayer<MenuScene>();
        EXPECT_EQ(testkit::World::labelText(menu->m_goldLabel), "777");
        EXPECT_EQ(starTotal(menu->m_tabOn_mh), "3");
        EXPECT_EQ(starTotal(menu->m_tabOffBtn), "2");
        // Three stars show as stage_clear2 here, and the two stars of the other game's stage 0 as
        // stage_clear1.
        EXPECT_EQ(picture(menu->m_stageBtnLayer_mh, 0), "menu/mh/stage_clear2.webp");
        EXPECT_EQ(picture(menu->m_stageBtnLayer_mh, 1), "menu/mh/stage_unlock.webp");
        EXPECT_EQ(picture(menu->m_stageBtnLayer_mh, 2), "menu/mh/stage_lock.webp");
        EXPECT_EQ(picture(menu->m_stageBtnLayer, 0), "menu/mh/stage_clear1.webp");
        // Only stage 0 was marked cleared in this save and nothing was opened, so stage 1 stays
        // locked; the setter for clearing does not open the next stage.
        EXPECT_EQ(picture(menu->m_stageBtnLayer, 1), "menu/mh/stage_lock.webp");
        EXPECT_TRUE(world->isShown(menu->m_stageScroll_mh));

        // The first menu day of this profile: the daily gift comes first and pays.
        ASSERT_TRUE(world->isShown(menu->m_dayGiftPop));
        ASSERT_TRUE(world->tapNode(menu->m_dayGiftOkBtn));
        // The gift pays 20: 777 + 20 = 797.
        EXPECT_EQ(testkit::World::labelText(menu->m_goldLabel), "797");
        EXPECT_FALSE(world->isShown(menu->m_popBack));

        ASSERT_TRUE(world->tapNode(menu->m_stageBtnLayer_mh->getChildByTag(1)));
        ASSERT_TRUE(world->stepUntil([this] { return world->runningLayer<PlayScene_mh>() != nullptr; }, 5));
        // Stage 1 is the one that was opened but not cleared, so the index shows that the tapped
        // button, and not a default of 0, chose the board.
        EXPECT_EQ(PlayScene_mh::m_stageIdx, 1);
        shutDown();
    }
}

}  // namespace
