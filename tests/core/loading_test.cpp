/*
 * Drives the loading layer through a whole change of screen. loadScene lays it over the current
 * screen, blocks that screen's touches and has the manager load the sheets of the target; a timer
 * then polls the manager and, once the sheets are in, starts the fade and takes the layer off
 * again. Texture loads finish only when a test completes them by hand, so each test decides when a
 * poll succeeds, and simulated steps carry the time. Other cases give up after a minute or change
 * the target midway.
 */
#include "core/LoadingLayer.h"
#include "core_fixture.h"
#include "engine/Director.h"
#include "engine/Layer.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrame.h"
#include "engine/Texture.h"
#include "foundation/TnLayer.h"

namespace {

using engine::SpriteFrameCache;
using engine::TextureCache;

// The manager on the shipped asset tree with the resolution folder searched, texture loads
// completed by hand, and a running screen to switch from.
class LoadingTest : public CoreTest {
protected:
    // The search paths and the manual texture mode come before the manager, since loading its
    // startup sheets already looks up files.
    void SetUp() override {
        CoreTest::SetUp();
        makeWorld();
        engine::FileService::getInstance()->addSearchPath("gfx/game/small");
        engine::FileService::getInstance()->addSearchPath("gfx/game/en");
        TextureCache::getInstance()->setAsyncMode(TextureCache::AsyncMode::Manual);
        manager = AppManager::sharedAppManager();
        manager->loadResource(0);
        layer = manager->m_loadingLayer;
        screen = makeScreen();
    }

    TnLayer* makeScreen() {
        engine::Scene* scene = engine::Scene::create();
        TnLayer* s = TnLayer::create();
        scene->addChild(s);
        world->run(scene);
        return s;
    }

    // Sheets load in a chain, the next texture being requested when one finishes, so the pending
    // count is read again after each one rather than once at the start. The return value is the
    // number completed.
    static int completeAll() {
        int n = 0;
        while (TextureCache::getInstance()->pendingAsyncCount() > 0 && n < 50) n += TextureCache::getInstance()->completeAsync(1);
        return n;
    }

    // Counts entries instead of looking for one, so a layer put on the stack twice shows as 2.
    static int stackCount(TnLayer* parent, TnLayer* child) {
        int n = 0;
        for (_LayerData* d : parent->m_upperLayers) n += d->layer == child;
        return n;
    }

    // The texture a sheet's first frame was registered with.
    static std::string textureOfSheet(const std::string& plist) {
        engine::ValueMap sheet = engine::FileService::getInstance()->readPropertyListMap(plist);
        const engine::ValueMap& frames = sheet["frames"].asValueMap();
        if (frames.empty()) return "";
        engine::SpriteFrame* f = SpriteFrameCache::getInstance()->getFrame(frames.begin()->first);
        return f && f->getTexture() ? f->getTexture()->getPath() : "";
    }

    // The length test comes first because the unsigned subtraction would wrap for a text shorter
    // than the tail.
    static bool endsWith(const std::string& s, const std::string& tail) {
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    }

    LoadingLayer* layer = nullptr;
    TnLayer* screen = nullptr;
};

TEST_F(LoadingTest, StartupSheetsLoadAtOnce) {
    // Nothing was completed by hand, so a finished load here means the startup sheets do not wait
    // in the manual queue.
    EXPECT_TRUE(manager->checkLoadResourceEnd());
    EXPECT_TRUE(SpriteFrameCache::getInstance()->isSheetLoaded("mh/lang.plist"));
    manager->loadResource(5);
    EXPECT_TRUE(manager->checkLoadResourceEnd());
}

TEST_F(LoadingTest, CachedMenuSheetsSwitchOnTheFirstPollWithAHalfSecondFade) {
    // Loading the menu sheets beforehand leaves the layer nothing to wait for, so its first poll
    // finds the load complete.
    manager->loadResource(1);
    EXPECT_EQ(completeAll(), 6);
    ASSERT_TRUE(manager->checkLoadResourceEnd());
    const size_t switches = world->transitions().size();

    layer->loadScene(screen, LOADING_MENU);
    EXPECT_EQ(layer->getParent(), screen);
    EXPECT_EQ(stackCount(screen, layer), 1);
    EXPECT_FALSE(screen->m_touchListener->isEnabled());  // modal over the screen
    ASSERT_NE(layer->m_spinner, nullptr);
    EXPECT_EQ(testkit::World::frameName(layer->m_spinner), "common/mh/loading.webp");
    EXPECT_FLOAT_EQ(layer->m_spinner->getPositionX(), 360.f);
    EXPECT_FLOAT_EQ(layer->m_spinner->getPositionY(), 640.f);
    EXPECT_EQ(layer->m_spinner->getOpacity(), 196);
    EXPECT_EQ(layer->getOpacity(), 196);
    EXPECT_EQ(layer->getColor().r, 0);
    const float angle = layer->m_spinner->getRotation();
    // Steps of a sixtieth of a second: 3 + 2 pass without a switch, and the sixth completes the
    // 0.1 s to the first poll.
    world->step(3);
    EXPECT_NE(layer->m_spinner->getRotation(), angle);  // turning

    world->step(2);
    EXPECT_EQ(world->transitions().size(), switches);
    world->step(1);  // 0.1 s: the first poll
    ASSERT_EQ(world->transitions().size(), switches + 1);
    const engine::TransitionRecord& r = world->transitions().back();
    EXPECT_EQ(r.kind, "fade");
    EXPECT_FLOAT_EQ(r.duration, 0.5f);
    EXPECT_EQ(r.incomingType, "MenuScene");
    // Back to idle and detached at the moment of the switch, not after the fade, so the manager's
    // one layer is free for the next load.
    EXPECT_EQ(layer->m_target, LOADING_IDLE);
    EXPECT_EQ(layer->getParent(), nullptr);
    EXPECT_EQ(stackCount(screen, layer), 0);
    EXPECT_TRUE(manager->m_bMenuActive);

    world->advance(1.f);
    EXPECT_NE(world->runningLayer<TnLayer>(), nullptr);
    EXPECT_NE(world->runningLayer<TnLayer>(), screen);
}

TEST_F(LoadingTest, PollWaitsForEverySheetOfThePlayLoad) {
    layer->loadScene(screen, LOADING_PLAY_MH);
    EXPECT_EQ(manager->m_loadKind, 2);
    // Same target again while it runs: nothing changes.
    layer->loadScene(screen, LOADING_PLAY_MH);
    EXPECT_EQ(stackCount(screen, layer), 1);
    EXPECT_EQ(TextureCache::getInstance()->pendingAsyncCount(), 1u);

    const size_t switches = world->transitions().size();
    for (int sheet = 0; sheet < 3; ++sheet) {
        TextureCache::getInstance()->completeAsync(1);
        // Half a second holds about five polls, so with one to three sheets in, several polls have
        // seen an unfinished load and held back.
        world->advance(0.5f);
        EXPECT_EQ(world->transitions().size(), switches) << sheet;
        EXPECT_FALSE(layer->m_touchListener->isEnabled());
    }
    EXPECT_EQ(manager->m_loadCount, 3);
    TextureCache::getInstance()->completeAsync(1);
    EXPECT_EQ(manager->m_loadCount, 4);
    EXPECT_EQ(TextureCache::getInstance()->pendingAsyncCount(), 0u);
    world->step(6);
    ASSERT_EQ(world->transitions().size(), switches + 1);
    EXPECT_EQ(world->transitions().back().incomingType, "PlayScene_mh");
    EXPECT_TRUE(layer->m_touchListener->isEnabled());
    EXPECT_TRUE(endsWith(textureOfSheet("mh/gameui.plist"), "mh/gameui.pvr.ccz"));
}

TEST_F(LoadingTest, GivesUpAfterSixtySecondsAndAcceptsTheTargetAgain) {
    const size_t switches = world->transitions().size();
    layer->loadScene(screen, LOADING_PLAY);
    // No texture is completed here, so the load cannot end by itself: at 59 s the layer still
    // waits, at 61 s it has given up.
    world->advance(59.f);
    EXPECT_EQ(layer->getParent(), screen);
    EXPECT_FALSE(layer->m_bPollDone);
    EXPECT_FALSE(screen->m_touchListener->isEnabled());

    world->advance(2.f);
    EXPECT_TRUE(layer->m_bPollDone);
    EXPECT_EQ(layer->getParent(), nullptr);
    EXPECT_EQ(stackCount(screen, layer), 0);
    EXPECT_TRUE(screen->m_touchListener->isEnabled());  // the screen is usable again
    EXPECT_EQ(world->transitions().size(), switches);
    // The idle target matters for the second loadScene: while a load runs, the same target again
    // is ignored.
    EXPECT_EQ(layer->m_target, LOADING_IDLE);
    EXPECT_TRUE(layer->m_touchListener->isEnabled());

    layer->loadScene(screen, LOADING_PLAY);
    EXPECT_EQ(layer->m_target, LOADING_PLAY);
    EXPECT_EQ(layer->getParent(), screen);
    completeAll();
    world->step(6);
    ASSERT_EQ(world->transitions().size(), switches + 1);
    EXPECT_EQ(world->transitions().back().incomingType, "PlayScene");
}

TEST_F(LoadingTest, RetargetingIgnoresTheOlderLoad) {
    layer->loadScene(screen, LOADING_MENU);
    EXPECT_EQ(TextureCache::getInstance()->pendingAsyncPaths(), (std::vector<std::string>{"bg.pvr.ccz"}));
    layer->loadScene(screen, LOADING_PLAY);
    EXPECT_EQ(stackCount(screen, layer), 1);
    EXPECT_EQ(screen->getChildren().size(), 1u);

    // The menu's texture arrives late: it is not taken for a play sheet, and no second chain runs.
    EXPECT_EQ(completeAll(), 5);
    // Five textures were completed, the late menu one and the four play sheets, and only the four
    // are counted by the manager.
    EXPECT_EQ(manager->m_loadCount, 4);
    EXPECT_FALSE(SpriteFrameCache::getInstance()->isSheetLoaded("bg.plist"));
    EXPECT_TRUE(endsWith(textureOfSheet("game.plist"), "/game.pvr.ccz"));
    EXPECT_TRUE(endsWith(textureOfSheet("gameui.plist"), "/gameui.pvr.ccz"));
    EXPECT_TRUE(endsWith(textureOfSheet("mh/game.plist"), "mh/game.pvr.ccz"));
    EXPECT_TRUE(endsWith(textureOfSheet("mh/gameui.plist"), "mh/gameui.pvr.ccz"));

    world->step(6);
    EXPECT_EQ(world->transitions().back().incomingType, "PlayScene");
}

TEST_F(LoadingTest, RetargetingFromAnotherScreenMovesTheLayer) {
    TnLayer* other = TnLayer::create();
    screen->addLayer(other, false, 1);
    layer->loadScene(screen, LOADING_MENU);
    layer->loadScene(other, LOADING_PLAY_MH);
    EXPECT_EQ(layer->getParent(), other);
    // The layer must leave the first screen's stack as well as its child list, so that one screen
    // holds it at a time.
    EXPECT_EQ(stackCount(screen, layer), 0);
    EXPECT_EQ(stackCount(other, layer), 1);
    completeAll();
    world->step(6);
    EXPECT_EQ(world->transitions().back().incomingType, "PlayScene_mh");
    EXPECT_EQ(layer->getParent(), nullptr);
}

}  // namespace
