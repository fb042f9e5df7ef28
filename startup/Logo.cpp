/*
 * Shows the splash picture and polls from a half-second timer until the player may move on. create
 * and init build the layer, onEnterTransitionDone starts the timer and onExitTransitionStart stops
 * it. Each tick adds to m_elapsedTime and, once time and consent allow, picks between MoreScene
 * and the menu; m_bHandedOver lets that choice happen once.
 */
#include "startup/Logo.h"

#include "bridge/JavaCalls.h"
#include "engine/Director.h"
#include "engine/Layer.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrame.h"
#include "engine/Texture.h"
#include "engine/Transition.h"
#include "startup/CrossManager.h"
#include "startup/GdprManager.h"
#include "startup/MoreManager.h"
#include "startup/MoreScene.h"
#include "startup/StartupHooks.h"

using namespace engine;

Scene* Logo::scene() {
    Scene* scene = Scene::create();
    if (Logo* layer = Logo::create()) scene->addChild(layer);
    return scene;
}

Logo* Logo::create() {
    Logo* layer = new Logo();
    if (!layer->init()) {
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

// The sheet is added before init runs, because init looks the logo frame up by name.
Logo::Logo() { SpriteFrameCache::getInstance()->addSheet("logo.plist"); }

Logo::~Logo() {
    SpriteFrameCache::getInstance()->removeSheet("logo.plist");
    TextureCache::getInstance()->removeUnusedTextures();
}

bool Logo::init() {
    if (!TnLayer::init()) return false;
    const Size visible = Director::getInstance()->getVisibleSize();
    const Vec2 centre(visible.width / 2, visible.height / 2);

    Sprite* background = Sprite::create();
    background->setTextureRect(Rect(0, 0, 720, 1280));
    background->setColor(Color3B(255, 255, 255));
    background->setPosition(centre);
    addChild(background);

    if (Sprite* logo = Sprite::createFromFrameName("logo/logo_m.webp")) {
        logo->setPosition(centre);
        addChild(logo);
    }

    sendTrackerScreenInfo("LOGO");
    sendScreenname("LOGO");
    return true;
}

void Logo::onEnterTransitionDone() {
    TnLayer::onEnterTransitionDone();
    schedule(ENGINE_TIMER(Logo::timer), 0.5f);
}

void Logo::onExitTransitionStart() {
    TnLayer::onExitTransitionStart();
    unschedule(ENGINE_TIMER(Logo::timer));
}

// With exact half-second ticks the sixth reaches 3.0 s and is still too early, so the seventh, at
// 3.5 s, is the first that can pass. A tick refused for consent is simply followed by another try
// at the next.
void Logo::timer(float dt) {
    m_elapsedTime += dt;
    if (m_elapsedTime < 3.1f || m_bHandedOver) return;
    if (!GdprManager::getInstance()->getConsentProcessEnd()) return;

    // Set before the scene change, so a tick that still arrives cannot start a second one.
    m_bHandedOver = true;
    m_touchListener->setEnabled(false);

    // The catalogue is asked last: its first answer in a run draws a random number.
    if (!starthook::loginInvited() && starthook::playCount() >= 2 && MoreManager::getInstance()->isMoreViewOk()) {
        Director::getInstance()->replaceScene(FadeTransition::create(0.5f, MoreScene::scene()));
        CrossManager::getInstance()->setCrossCDNEnable(false);
        return;
    }
    starthook::loadMenu(this);
}
