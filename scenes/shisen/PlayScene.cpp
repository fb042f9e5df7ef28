#include "scenes/shisen/PlayScene.h"

#include <string>

#include "board/StageSolver.h"
#include "bridge/JavaCalls.h"
#include "bridge/TnPlayGameMessage.h"
#include "core/AppManager.h"
#include "core/SaveData_mh.h"
#include "engine/engine.h"
#include "foundation/TouchSprite.h"
#include "scenes/mahjong/TurnEndRecord.h"
#if __has_include("foundation/TNZoomScrollView.h")
#include "foundation/TNZoomScrollView.h"
#define SS_HAVE_ZOOM 1
#endif

int PlayScene::m_gamemode = 0;
int PlayScene::m_stageIdx = 0;
int PlayScene::m_levelIdx = 0;
bool PlayScene::m_bMultiAiPlayer = false;

PlayScene::PlayScene()
    : m_solver(nullptr), m_tileLayer(nullptr), m_effectFollowLayer(nullptr), m_itemUseLayer(nullptr),
      m_itemUseLayer2(nullptr), m_itemIndicator{nullptr, nullptr, nullptr}, m_hudLayer(nullptr),
      m_versusHud(nullptr), m_boardScroll(nullptr), m_bFirstClear(false), m_tutorPage(0), m_lastTurnIndex(0),
      m_noMoveGoldLabel(nullptr), m_noTimeGoldLabel(nullptr), m_resultGoldLabel(nullptr), m_bListening(false) {}

PlayScene::~PlayScene() {
    leaveManager();
    if (AppManager* app = AppManager::peekAppManager()) app->m_bGamePaused = false;
    // A versus game always leaves the match when its screen goes.
    if (m_gamemode == 1) {
        Json::Value leave(Json::objectValue);
        leave["cmd"] = "leavematch";
        tnPlayGameMessage(leave);
    }
    if (m_solver) m_solver->release();
}

engine::Scene* PlayScene::scene() {
    engine::Scene* s = engine::Scene::create();
    AppManager* app = AppManager::peekAppManager();
    auto* layer = new PlayScene();
    if (!layer->init()) {
        delete layer;
    } else {
        layer->autorelease();
        s->addChild(layer);
        if (app) {
            app->addTnPlayGameListener(layer);
            layer->m_bListening = true;
        }
    }
    if (app) app->m_bPlayActive = true;
    return s;
}

void PlayScene::onEnterTransitionDone() {
    TnLayer::onEnterTransitionDone();
    // The app's pause and resume reach the main layer.
    if (AppManager* app = AppManager::peekAppManager()) app->setMainLayer(this);
}

void PlayScene::onExitTransitionStart() {
    if (AppManager* app = AppManager::peekAppManager()) {
        leaveManager();
        app->m_bPlayActive = false;
        app->setPurchasedListener(nullptr);
    }
    TnLayer::onExitTransitionStart();
}

// Out of the manager's listeners and hooks: on the way out, and at destruction for a scene
// that never left through a transition, so that nothing calls a scene that is gone.
void PlayScene::leaveManager() {
    AppManager* app = AppManager::peekAppManager();
    if (app == nullptr) return;
    if (m_bListening) {
        app->removeTnPlayGameListener(this);
        m_bListening = false;
    }
    if (app->getMainLayer() == this) app->setMainLayer(nullptr);
    if (app->m_purchasedListener == static_cast<PurchasedListener*>(this)) app->setPurchasedListener(nullptr);
}

bool PlayScene::isTouchSwitchOn() const { return m_touchListener && m_touchListener->isEnabled(); }

float PlayScene::baseScale() const {
#ifdef SS_HAVE_ZOOM
    if (m_boardScroll) return m_boardScroll->m_zoom;
#endif
    return 1.0f;
}

// The pause popup, its versus watchdog and the progress timer come with the screen; the rest
// of the switch is here.
void PlayScene::setPaues(bool paused) {
    if (m_solver == nullptr) return;
    AppManager* app = AppManager::peekAppManager();
    if (m_solver->state == StageSolver::kPause) {
        if (paused) return;
        if (m_gamemode == 1)
            hideAd();
        else
            showAd(0);
        hideMidAd();
        childAllResumeActionScheduler(this);
        resume();
        m_solver->resumeGame();
        m_solver->state = m_solver->savedState;
        if (app) app->m_bGamePaused = false;
    } else {
        if (!paused) return;
        if (app) app->m_bGamePaused = true;
        childAllPauseActionScheduler(this);
        pause();
        m_solver->pauseGame();
        m_solver->savedState = m_solver->state;
        m_solver->state = StageSolver::kPause;
        hideAd();
        showMidAd(0);
    }
}

// Gold is shared by both games: Mahjong app data (0, 1).
void PlayScene::onPurchasedEnd(std::string) {
    AppManager* app = AppManager::peekAppManager();
    if (app == nullptr || app->m_saveData_mh == nullptr) return;
    const std::string gold = std::to_string(static_cast<int>(app->m_saveData_mh->getAppData(0, 1)));
    for (engine::Label* label : {m_noMoveGoldLabel, m_noTimeGoldLabel, m_resultGoldLabel})
        if (label) label->setString(gold);
}

void PlayScene::sendVersusMessage(const Json::Value& message) {
    Json::Value command(Json::objectValue);
    command["cmd"] = "sndmsg";
    command["rmsg"] = Json::StyledWriter().write(message);
    tnPlayGameMessage(command);
}

// One flat grid: the record's floor byte is always 0.
void PlayScene::sendMsg_TurnEnd(bool, int, int, int remaining, int, int column, int row, int action) {
    unsigned char record[kTurnEndRecordSize];
    buildTurnEndRecord(remaining, m_solver ? m_solver->removedCount : 0, 0, column, row, action, record);
    sendMultiByte(record, kTurnEndRecordSize);
}

// result: 0 the sender won, 1 lost, 2 draw.
void PlayScene::sendMsg_GameEnd_Wait(int result) {
    Json::Value message(Json::objectValue);
    message["cmd"] = "mg_end_w";
    message["result"] = result;
    sendVersusMessage(message);
    // No peer answers the computer opponent: the exchange completes here.
    if (m_bMultiAiPlayer) {
        sendMsg_GameEnd(result);
        if (m_solver) m_solver->changeState(StageSolver::kBookkeeping);
    }
}

void PlayScene::sendMsg_GameEnd(int result) {
    Json::Value message(Json::objectValue);
    message["cmd"] = "mg_end";
    message["result"] = result;
    sendVersusMessage(message);
}

// Neutral bodies: the versus reactions, room events, overlays, HUD and mini boards are the
// screen's work.
void PlayScene::onLoginSuccess() {}
void PlayScene::onLoginFail() {}
void PlayScene::onLogoutSuccess() {}
void PlayScene::onLogoutFail() {}
void PlayScene::onLoginInvited() {}
void PlayScene::onInvited() {}
void PlayScene::onError(std::string) {}
void PlayScene::onMessage(std::string) {}
void PlayScene::onSetData(std::string) {}
// The overlays are the screen's; disarming the items on every overlay is what the engine
// relies on.
void PlayScene::showEffectLayer(int, int) {
    if (m_solver) m_solver->setNotUseItemState();
}
void PlayScene::hideEffectLayer(float) { unschedule(ENGINE_TIMER(PlayScene::hideEffectLayer)); }
void PlayScene::hideOppWaitEffect(float) { unschedule(ENGINE_TIMER(PlayScene::hideOppWaitEffect)); }
void PlayScene::refreshUi() {}
void PlayScene::showStart(float) {}
void PlayScene::showArcadeReset(float) {}
void PlayScene::resetStarPos_Stage() {}
void PlayScene::checkReview() {}
void PlayScene::removeOppBlockSprite(int, int, int) {}
void PlayScene::addMultiMyBlockSprite(int, int, int) {}
void PlayScene::removeMultiMyBlockSprite(int, int, int) {}
void PlayScene::reFreshOppBoard() {}
void PlayScene::reFreshMultiMyBoard() {}
// The Shisen-sho game reports nothing to the leaderboards or achievements.
void PlayScene::sendLeaderBoardScore_SingleClear() {}
void PlayScene::sendLeaderBoardScore_SingleStar() {}
void PlayScene::sendLeaderBoardScore_MultiWin() {}
void PlayScene::sendLeaderBoardScore_ArcadeScore() {}
void PlayScene::sendMultiAchievement() {}
void PlayScene::sendSingleAchievement() {}
void PlayScene::sendSingleAchievement2() {}
void PlayScene::sendProgressAchievement() {}
void PlayScene::sendMultiWinProgressAchievement() {}
