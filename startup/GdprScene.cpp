/*
 * Shows the consent popup and moves on to the logo once the question is settled. With a known
 * country the popup is added at once in init. With an unknown one a spinner layer is built, and
 * checkTick polls GdprManager until the address check has ended, then adds the popup or replaces
 * the scene. The scene does not start that check itself, so checkIp has to be called before
 * polling begins; otherwise the first tick decides from the flags as they stand.
 */
#include "startup/GdprScene.h"

#include "engine/Action.h"
#include "engine/Director.h"
#include "engine/Layer.h"
#include "engine/Sprite.h"
#include "engine/Transition.h"
#include "startup/GdprManager.h"
#include "startup/GdprPopLayer.h"
#include "startup/Logo.h"

using namespace engine;

Scene* GdprScene::scene() {
    Scene* scene = Scene::create();
    if (GdprScene* layer = GdprScene::create()) scene->addChild(layer);
    return scene;
}

GdprScene* GdprScene::create() {
    GdprScene* layer = new GdprScene();
    if (!layer->init()) {
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool GdprScene::init() {
    if (!TnLayer::init()) return false;
    Sprite* page = Sprite::create();
    page->setTextureRect(Rect(0, 0, 720, 1280));
    page->setColor(Color3B(0, 0, 0));
    page->setOpacity(0);
    page->setPosition(360, 640);
    addChild(page);

    // Returning here leaves m_grayLayer null, which checkTick also tests before doing anything.
    if (!GdprManager::getInstance()->m_bCountryUnknown) {
        addConsentPopup();
        return true;
    }
    m_grayLayer = ColorLayer::create(Color4B(Color3B::GRAY.r, Color3B::GRAY.g, Color3B::GRAY.b, 255), 720, 1280);
    if (Sprite* spinner = Sprite::createFromFile("gdpr/loading.webp")) {
        spinner->setPosition(360, 640);
        // One full turn each second, repeated without end.
        spinner->runAction(RepeatForever::create(RotateBy::create(1.0f, -360.f)));
        m_grayLayer->addChild(spinner);
    }
    m_grayLayer->setVisible(GdprManager::getInstance()->m_bIpCheckPending);
    addChild(m_grayLayer);
    return true;
}

// Positions are relative to the popup's board. A missing title or text picture is skipped and the
// buttons still appear.
void GdprScene::addConsentPopup() {
    GdprPopLayer* popup = GdprPopLayer::create();
    if (!popup) return;
    if (Sprite* title = Sprite::createFromFile("gdpr/title_gdpr.webp")) {
        title->setPosition(330, 612);
        popup->m_board->addChild(title);
    }
    if (Sprite* content = Sprite::createFromFile("gdpr/content_gdpr.webp")) {
        content->setPosition(338, 435);
        popup->m_board->addChild(content);
    }
    // This uses the extra slot because opening the details must not close the popup, whereas the
    // OK slot below closes it.
    popup->addExtraBtn("gdpr/learnmore.webp", this, poplayer_selector(GdprScene::onClick_DetailView), 575, 280);
    popup->addOkBtn("gdpr/bt_agree_a.webp", this, poplayer_selector(GdprScene::onClick_Agree), 338, 130);
    popup->hide_CloseX_Btn();
    // The hide slot matters even with the close button hidden: no button fills the no slot, so the
    // back key in the popup falls through to this one and quits.
    popup->setHideClickFunc(this, poplayer_selector(GdprScene::onClick_Quit));
    addLayer(popup, true, 10);
}

void GdprScene::onEnterTransitionDone() {
    TnLayer::onEnterTransitionDone();
    // Polling starts only when the entry transition is over, so the scene is not replaced in the
    // middle of it.
    schedule(ENGINE_TIMER(GdprScene::checkTick), 1.f / 60.f);
}

void GdprScene::onExitTransitionStart() {
    TnLayer::onExitTransitionStart();
    unschedule(ENGINE_TIMER(GdprScene::checkTick));
}

void GdprScene::checkTick(float) {
    GdprManager* gdpr = GdprManager::getInstance();
    if (!gdpr->m_bCountryUnknown || !m_grayLayer) return;
    if (gdpr->m_bIpCheckPending) {
        m_grayLayer->setVisible(true);
        return;
    }
    // Stopped before acting on the result, so the popup is added or the scene replaced only once.
    unschedule(ENGINE_TIMER(GdprScene::checkTick));
    if (gdpr->m_bShowConsentPopup) {
        m_grayLayer->setVisible(false);
        addConsentPopup();
    } else {
        Director::getInstance()->replaceScene(FadeTransition::create(0.1f, Logo::scene()));
    }
}

void GdprScene::onClick_DetailView() { GdprManager::getInstance()->goDetailView(); }

void GdprScene::onClick_Agree() {
    // This also turns the stored check off, so checkGdprOn returns false from then on.
    GdprManager::getInstance()->setAgree();
    Director::getInstance()->replaceScene(FadeTransition::create(0.1f, Logo::scene()));
}

void GdprScene::onClick_Quit() { Director::getInstance()->end(); }

void GdprScene::onKeyReleased(KeyCode key, Event*) {
    if (key != KeyCode::BACK || !m_keyListener->isEnabled() || !m_bEntered) return;
    // While the address check is pending the back key does nothing; otherwise it ends the game.
    if (!GdprManager::getInstance()->m_bIpCheckPending) Director::getInstance()->end();
}
