// The shops over stand-in owners: a layer implementing ShopOwner that shows its shop as the
// menu (owner kind 0) or a play scene (owner kind 1) does, with its own purchase poll and a
// child whose timer shows whether the owner's subtree stands still.
#pragma once

#include <gtest/gtest.h>
#include <jni.h>

#include <string>
#include <vector>

#include "../../core/savedata_fixture.h"
#include "core/AppFlags.h"
#include "core/GoldPacks.h"
#include "engine/Director.h"
#include "engine/FileService.h"
#include "engine/SpriteFrame.h"
#include "foundation/TnLayer.h"
#include "foundation/TouchSprite.h"
#include "scenes/shop/ShopOwner.h"
#include "scenes/shop/ShopScene.h"
#include "scenes/shop/ShopScene_mh.h"

// The store's result callback reaches the game by its exported name: keep it in the program.
extern "C" JNIEXPORT void JNICALL Java_com_tovelan_payment_PaymentManager_NativeonPurchasedEnd(JNIEnv*, jclass,
                                                                                              jstring);
inline void* const kKeepPurchaseCallback =
    reinterpret_cast<void*>(&Java_com_tovelan_payment_PaymentManager_NativeonPurchasedEnd);

namespace shoptest {

// A child of the owner that counts its own timer's runs.
class Ticker : public engine::Node {
public:
    void tick(float) { ++ticks; }
    int ticks = 0;
};

class StandInOwner : public TnLayer, public ShopOwner {
public:
    // kind 0 polls as the menu, 1 as a play scene; shisen picks the Shisen-sho shop.
    static StandInOwner* create(int kind, bool shisen) {
        StandInOwner* o = new StandInOwner();
        o->init();
        o->autorelease();
        o->m_kind = kind;
        o->m_shisen = shisen;
        o->m_ticker = new Ticker();
        o->m_ticker->init();
        o->m_ticker->autorelease();
        o->addChild(o->m_ticker);
        o->m_ticker->schedule(ENGINE_TIMER(Ticker::tick), 0.f);
        return o;
    }

    ~StandInOwner() override {
        unschedule(ENGINE_TIMER(StandInOwner::purchaseBuyTimer));
        if (m_shop != nullptr) m_shop->release();
    }

    ShopBase* shop() {
        if (m_shop == nullptr) {
            m_shop = m_shisen ? static_cast<ShopBase*>(ShopScene::create()) : ShopScene_mh::create();
            m_shop->retain();
        }
        return m_shop;
    }

    // As the owners do it: owner kind, own subtree paused, the shop added as a modal layer, key
    // input on so that the back key reaches the shop, the owner's own poll started.
    void openShop() {
        ShopBase* s = shop();
        s->m_ownerKind = m_kind;
        childAllPauseActionScheduler(this);
        addLayer(s, true, 0);
        m_keyListener->setEnabled(true);
        schedule(ENGINE_TIMER(StandInOwner::purchaseBuyTimer), 1.0f);
    }

    bool shopShown() const { return m_shop != nullptr && m_shop->getParent() == this; }

    void closeShop() override {
        ++m_closes;
        m_tickerResumedAtClose = !m_ticker->isPaused();
    }

    void onKeyReleased(engine::KeyCode key, engine::Event* event) override {
        if (shopShown() && m_shop->m_bEntered) m_shop->onKeyReleased(key, event);
    }

    void purchaseBuyTimer(float) {
        const goldpacks::PollOwner owner{m_kind == 0 ? "MENU" : "PLAYSCENE",
                                         m_shisen ? goldpacks::GoldCounts::ShisenSho : goldpacks::GoldCounts::Mahjong};
        goldpacks::purchaseBuyTimer(this, ENGINE_TIMER(StandInOwner::purchaseBuyTimer), owner, [this] { ++m_refreshes; });
    }

    int m_kind = 0;
    bool m_shisen = false;
    ShopBase* m_shop = nullptr;
    Ticker* m_ticker = nullptr;
    int m_closes = 0;
    bool m_tickerResumedAtClose = false;
    int m_refreshes = 0;
};

class ShopTest : public SaveTest {
protected:
    void SetUp() override {
        SaveTest::SetUp();
        firstLaunch();
        engine::FileService::getInstance()->addSearchPath("gfx/game/small");
        engine::FileService::getInstance()->addSearchPath("gfx/game/en");
        manager->loadResource(0);
        engine::SpriteFrameCache::getInstance()->addSheet("mh/shop.plist");
        engine::SpriteFrameCache::getInstance()->addSheet("shop.plist");
        g_bAppInitEnd = true;  // the store's result callback is taken only after start-up
        javabridge::JavaSide::instance().clearCalls();
    }

    void TearDown() override {
        world->run(engine::Scene::create());
        world->step(2);
        g_bAppInitEnd = false;
        SaveTest::TearDown();
    }

    // A scene running the owner.
    StandInOwner* runOwner(int kind, bool shisen) {
        engine::Scene* scene = engine::Scene::create();
        StandInOwner* o = StandInOwner::create(kind, shisen);
        scene->addChild(o);
        world->run(scene);
        return o;
    }

    float gold() { return manager->m_saveData_mh->getAppData(0, 1); }
    void setGold(float g) { manager->m_saveData_mh->setAppData(0, 1, g); }
    int mh(int main, int sub) { return static_cast<int>(manager->m_saveData_mh->getAppData(main, sub)); }
    int ss(int main, int sub) { return manager->m_saveData->getAppDataInt(main, sub); }
    long long saves() { return manager->m_saveData_mh->getSaveIdx(); }

    static TouchSprite* buttonOn(engine::Node* page, int tag) {
        return dynamic_cast<TouchSprite*>(page->getChildByTag(tag));
    }
    bool tap(engine::Node* node) {
        const bool ok = world->tapNode(node);
        world->step();
        return ok;
    }
    // The no-gold popup's OK button, when the popup is up.
    TouchSprite* popupOk() {
        engine::Node* pop = world->find("**/[PopLayer]");
        if (pop == nullptr) return nullptr;
        for (engine::Node* n : world->findAll([](engine::Node* n) { return dynamic_cast<TouchSprite*>(n) != nullptr; }, pop))
            if (world->isShown(n)) return static_cast<TouchSprite*>(n);
        return nullptr;
    }
    static std::string text(engine::Node* label) { return testkit::World::labelText(label); }
};

}  // namespace shoptest
