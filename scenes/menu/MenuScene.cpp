#include "scenes/menu/MenuScene.h"

#include "core/AppManager.h"
#include "engine/Layer.h"

engine::Scene* MenuScene::scene() {
    engine::Scene* s = engine::Scene::create();
    MenuScene* layer = new MenuScene();
    if (!layer->init()) {
        delete layer;
        return s;
    }
    layer->autorelease();
    s->addChild(layer);
    if (AppManager* manager = AppManager::peekAppManager()) {
        manager->addTnPlayGameListener(layer);
        layer->m_bListening = true;
        manager->m_bMenuActive = true;
    }
    return s;
}

MenuScene::MenuScene() : m_bListening(false) {}

MenuScene::~MenuScene() { leaveManager(); }

bool MenuScene::init() { return TnLayer::init(); }

void MenuScene::onEnterTransitionDone() {
    TnLayer::onEnterTransitionDone();
    if (AppManager* manager = AppManager::peekAppManager()) {
        manager->setMainLayer(this);
        manager->m_rewardListener = this;
    }
}

void MenuScene::onExitTransitionStart() {
    leaveManager();
    TnLayer::onExitTransitionStart();
}

// Leaving the screen (or being destroyed without leaving) takes the menu out of the manager's
// listeners, so that nothing calls a menu that is gone.
void MenuScene::leaveManager() {
    AppManager* manager = AppManager::peekAppManager();
    if (manager == nullptr) return;
    if (m_bListening) {
        manager->removeTnPlayGameListener(this);
        manager->m_bMenuActive = false;
        m_bListening = false;
    }
    if (manager->getMainLayer() == this) manager->setMainLayer(nullptr);
    if (manager->m_rewardListener == this) manager->m_rewardListener = nullptr;
}

// Neutral bodies: the lobby, invitations, rewards and purchases are the menu screen's work.
void MenuScene::onLoginSuccess() {}
void MenuScene::onLoginFail() {}
void MenuScene::onLogoutSuccess() {}
void MenuScene::onLogoutFail() {}
void MenuScene::onLoginInvited() {}
void MenuScene::onInvited() {}
void MenuScene::onError(std::string) {}
void MenuScene::onMessage(std::string) {}
void MenuScene::onSetData(std::string) {}
void MenuScene::onChangeState(bool) {}
void MenuScene::onReward(int) {}
void MenuScene::onPurchasedEnd(std::string) {}
