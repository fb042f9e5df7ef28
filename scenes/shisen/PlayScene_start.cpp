// Game set-up, the per-frame tick, the "start" count-down and the restart of a game.
#include <algorithm>

#include "board/StageSolver.h"
#include "bridge/JavaCalls.h"
#include "core/AppManager.h"
#include "core/LoadingLayer.h"
#include "core/SaveData.h"
#include "core/VarList.h"
#include "engine/Skeleton.h"
#include "engine/engine.h"
#include "foundation/TNZoomScrollView.h"
#include "scenes/shisen/PlayScene.h"

namespace {

SaveData* save() {
    AppManager* app = AppManager::peekAppManager();
    return app ? app->m_saveData : nullptr;
}

}  // namespace

void PlayScene::initGame() {
    if (!m_solver) return;
    SaveData* sd = save();
    m_gaugeStartPoints = sd ? sd->getAppDataInt(2, 13) : 0;
    m_gaugeTargetPoints = m_gaugeStartPoints;
    // No second gauge pass is due until a result wraps the gauge.
    m_bGaugeSettled = true;
    m_bBonus100Given = m_bBonus200Given = false;
    m_gaugeShownGold = 0;
    m_solver->initGame();
    if (m_gamemode == 1) {
        m_solver->m_bOppGaveUp = m_solver->m_bMyRetry = m_solver->m_bOppRetry = false;
        m_solver->decided = true;
    }
    AppManager* app = AppManager::peekAppManager();
    const bool host = app && app->m_bHost && *app->m_bHost;
    m_solver->m_bHostFlag = host;
    m_solver->m_bGuestFlag = !host;
    m_solver->m_bThirdFlag = false;

    hideEffectLayer(0);
    unschedule(ENGINE_TIMER(PlayScene::hideOppWaitEffect));
    hideObject(m_oppWaitLayer);
    hideObject(m_itemUseLayer);
    hideObject(m_itemUseLayer2);
    m_solver->setNotUseItemState();
    hideObject(m_helpLayer);
    m_helpPageIdx = 0;
    hideObject(m_multiNoGoldLayer);
    hideObject(m_giftLayer);

    if (m_gamemode == 1) {
        m_solver->changeState(StageSolver::kVersusWait);
        startVersusSetUp();
        showObject(m_oppWaitLayer);
        scheduleOnce(ENGINE_TIMER(PlayScene::hideOppWaitEffect), 5.0f);
    } else {
        if (m_gamemode == 0) {
            for (engine::Node* star : m_starIcon) showObject(star);
            hideObject(m_starLostAni);
        }
        dealAndGetReady();
    }
    placeEffectFollowLayer();
}

// Stage and arcade: the deal, then the tutorial's intro or the count-down; a stage that deals
// nothing is left.
void PlayScene::dealAndGetReady() {
    m_solver->resetGame();
    if (!m_solver->hasLayout())
        leaveWithoutLayout();
    else if (m_gamemode == 0 && m_solver->isTutorialStage())
        m_solver->changeState(StageSolver::kIntro);
    else
        m_solver->changeState(StageSolver::kReady);
}

// A stage that deals nothing is not played: back to the menu, nothing booked.
// A screen still on its way in leaves once its enter transition has finished.
void PlayScene::leaveWithoutLayout() {
    setTouchSwitch(false);
    if (m_bShown)
        leaveToMenu();
    else
        m_bLeaveWhenShown = true;
}

void PlayScene::tick(float dt) {
    if (m_solver && !(m_helpLayer && m_helpLayer->isVisible())) m_solver->onTimer(dt);
    refreshUiTick(dt);
}

void PlayScene::showStart(float) {
    if (!m_solver) return;
    const float t = m_solver->stateTime;
    if (t == 0.0f) {
        float d = 0.0f;
        if (m_startAni) {
            m_startAni->clearTracks();
            m_startAni->setToSetupPose();
            if (engine::skel::TrackEntry* e = m_startAni->addAnimation(0, "start", false, 0.0f)) d = e->getEndTime();
        }
        cancelCountDown();
        scheduleOnce(ENGINE_TIMER(PlayScene::showStartEnd), std::max(0.0f, d));
        scheduleOnce(ENGINE_TIMER(PlayScene::showStartSound), std::max(0.0f, d - 1.5f));
        scheduleOnce(ENGINE_TIMER(PlayScene::showStartSoundGo), std::max(0.0f, d - 0.4f));
        return;
    }
    if (t < 3.0f) return;
    startPlay();
    SaveData* sd = save();
    AppManager* app = AppManager::peekAppManager();
    if (app && sd && sd->getReviewClicked()) {
        int n = 2;
        if (m_gamemode == 0) n = sd->getSingleStageStarAllTotalPoint(0) >= 300 ? 3 : 1;
        app->setFullAdPoint(app->getFullAdPoint() + n);
    }
}

void PlayScene::showStartSound(float) {
    unschedule(ENGINE_TIMER(PlayScene::showStartSound));
    if (AppManager* app = AppManager::peekAppManager()) app->playSoundEffect("SND_GAME_READYGO_READY");
}

void PlayScene::showStartSoundGo(float) {
    unschedule(ENGINE_TIMER(PlayScene::showStartSoundGo));
    if (AppManager* app = AppManager::peekAppManager()) app->playSoundEffect("SND_GAME_READYGO_GO");
}

void PlayScene::showStartEnd(float) {
    unschedule(ENGINE_TIMER(PlayScene::showStartEnd));
    if (m_solver) m_solver->stateTime = 3.0f;
}

void PlayScene::showArcadeReset(float) {
    if (m_solver && m_solver->stateTime >= 0.1f) startPlay();
}

void PlayScene::cancelCountDown() {
    unschedule(ENGINE_TIMER(PlayScene::showStartEnd));
    unschedule(ENGINE_TIMER(PlayScene::showStartSound));
    unschedule(ENGINE_TIMER(PlayScene::showStartSoundGo));
}

void PlayScene::clearPlayOverlays() {
    hideEffectLayer(0);
    unschedule(ENGINE_TIMER(PlayScene::hideOppWaitEffect));
    hideObject(m_oppWaitLayer);
    hideObject(m_itemUseLayer);
    hideObject(m_itemUseLayer2);
    hideObject(m_helpLayer);
    m_helpPageIdx = 0;
    hideObject(m_multiNoGoldLayer);
}

void PlayScene::startPlay() {
    // A count-down left from an earlier deal must not cut the next one short.
    cancelCountDown();
    clearPlayOverlays();
    // The engine placed the effect layer by the tile layer's own position when it dealt (the
    // next arcade board too); play starts with it over the tiles as the board view shows them.
    placeEffectFollowLayer();
    m_bVersusPlayed = m_gamemode == 1;
    if (m_solver) m_solver->startGame();
}

void PlayScene::resetGame() {
    if (!m_solver) return;
    SaveData* sd = save();
    m_bGaugeSettled = true;
    m_gaugeStartPoints = sd ? sd->getAppDataInt(2, 13) : 0;
    cancelCountDown();
    if (m_gamemode == 1) {
        m_solver->changeState(StageSolver::kVersusWait);
        startVersusSetUp();
    } else {
        if (m_gamemode == 0 && sd) {
            for (int i = 0; i < 4; ++i)
                if (m_stageIdx >= VarList::getInstance()->get_ItemOpenStage(i)) sd->setAppDataInt(2, i + 1, 1);
            refreshItemOpen();
        }
        dealAndGetReady();
        if (m_gamemode == 0) {
            for (engine::Node* star : m_starIcon) showObject(star);
            hideObject(m_starLostAni);
        }
    }
    m_solver->turn = 0;
    getRewardVideoState();
    if (m_boardScroll) m_boardScroll->setZoom(1.0f);
    placeEffectFollowLayer();
    refreshUi();
}
