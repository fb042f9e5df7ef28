#include "scenes/menu/MenuScene.h"

#include "core/AppManager.h"
#include "core/SaveData_mh.h"
#include "core/SaveInfoData_mh.h"
#include "engine/Layer.h"

engine::Scene* MenuScene::scene() {
    engine::Scene* s = engine::Scene::create();
    MenuScene* layer = addToScene(s, new MenuScene());
    if (layer && layer->joinListeners()) AppManager::peekAppManager()->m_bMenuActive = true;
    return s;
}

MenuScene::MenuScene() : m_bDayGiftDue(false), m_bTreasureDue(false) { checkNewDay(); }

// Once per run, on the first menu: a new login day counts one attendance day in the 28-slot
// cycle and makes the daily gift due (the popups that show them come with the screen).
void MenuScene::checkNewDay() {
    AppManager* app = AppManager::peekAppManager();
    if (app == nullptr || app->m_bMenuChecked || app->m_saveData_mh == nullptr || app->m_saveInfoData == nullptr)
        return;
    if (app->checkLogIn()) {
        SaveInfoData_mh* info = app->m_saveInfoData;
        const int d = static_cast<int>(info->getAppData(1, 0));
        m_bDayGiftDue = true;
        info->setAppData(1, 0, static_cast<float>(d + 1));
        const int slot = d % 28;
        if (slot == 0) {
            for (int i = 0; i < 28; ++i) {
                info->setAppData(2, i, 0.f);
                info->setAppData(3, i, 0.f);
            }
        }
        info->setAppData(2, slot, 1.f);
        const bool eventWasOn = app->m_saveData_mh->getEventOn();
        app->treasureEventCheck();
        m_bTreasureDue = !eventWasOn && app->m_saveData_mh->getEventOn();
        app->saveSaveData();
        // The attendance lives in the user list, which the progress save does not write.
        app->saveSaveDataInfo();
    }
    app->saveSaveData();
    app->m_bMenuChecked = true;
}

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
// listeners and hooks, so that nothing calls a menu that is gone.
void MenuScene::leaveManager() {
    AppManager* manager = AppManager::peekAppManager();
    if (manager == nullptr) return;
    if (leaveListeners(this, this)) manager->m_bMenuActive = false;
    if (manager->m_rewardListener == this) manager->m_rewardListener = nullptr;
}

// Neutral bodies: the rewards and purchases are the menu screen's work.
void MenuScene::onChangeState(bool) {}
void MenuScene::onReward(int) {}
void MenuScene::onPurchasedEnd(std::string) {}
