// Pausing and resuming, the app going away and coming back, the back key and the ways out.
#include <functional>
#include <string>
#include <vector>

#include "board/StageSolver_mh.h"
#include "bridge/JavaCalls.h"
#include "bridge/TnPlayGameMessage.h"
#include "core/AppManager.h"
#include "core/LoadingLayer.h"
#include "engine/engine.h"
#include "foundation/PopLayer.h"
#include "foundation/ProgressTimerProc.h"
#include "foundation/TNZoomScrollView.h"
#include "foundation/tnutils.h"
#include "scenes/PlayScreen.h"
#include "scenes/mahjong/PauseLayer_mh.h"
#include "scenes/mahjong/PlayScene_mh.h"
#include "scenes/shop/ShopScene_mh.h"

namespace {

constexpr float kWatchdog = 20.0f;

}  // namespace

// A pause is recorded in three places at once: the engine waits in state 7 with its state saved,
// the manager holds the game messages, and the popup lies over the scene, whose own timers and
// actions (and those of its whole tree) stand still.
void PlayScene_mh::setPaues(bool pause) {
    StageSolver_mh* solver = m_solver;
    if (solver == nullptr) return;
    AppManager* app = AppManager::peekAppManager();
    if (solver->state == StageSolver_mh::kPause) {
        if (pause) return;
        if (m_gamemode == 1)
            hideAd();
        else
            showAd(0);
        hideMidAd();
        if (m_pauseLayer && m_pauseLayer->getParent() == this) removeLayer(m_pauseLayer);
        childAllResumeActionScheduler(this);
        resume();
        solver->resumeGame();
        solver->state = solver->savedState;
        if (app) app->m_bGamePaused = false;
        if (m_countAnimator) m_countAnimator->m_bPaused = false;
    } else {
        if (!pause) return;
        if (app) app->m_bGamePaused = true;
        childAllPauseActionScheduler(this);
        this->pause();
        solver->pauseGame();
        solver->savedState = solver->state;
        solver->state = StageSolver_mh::kPause;
        hideAd();
        showMidAd(0);
        if (m_pauseLayer) addLayer(m_pauseLayer, true, 0);
        setKeySwitch(true);  // the back key still reaches the scene
        if (m_gamemode == 1 && m_pauseLayer)
            m_pauseLayer->schedule(ENGINE_TIMER(PauseLayer_mh::pauseCheckTimer), kWatchdog);
        if (m_countAnimator) m_countAnimator->m_bPaused = true;
    }
}

bool PlayScene_mh::OnClick_Pause(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    if (!isTouchSwitchOn() || !inside || m_solver == nullptr) return false;
    if (m_solver->isGameEndPorcess() || !m_solver->canUserInput()) return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    if (AppManager* app = AppManager::peekAppManager()) app->playSoundEffect("MH_BTN_CLICK");
    setPaues(true);
    return true;
}

// The app goes to the background. Versus never shows the popup: a running game is given up at
// once, and the watchdog on the popup ends the match if the app stays away.
void PlayScene_mh::onPause() {
    TnLayer::onPause();
    AppManager* app = AppManager::peekAppManager();
    if (!m_bConstructed || m_solver == nullptr || app == nullptr) return;
    if (m_gamemode == 1) {
        if (m_solver->isRunning) {
            m_bMyLeft = true;
            m_solver->stopGame();
            m_solver->endGameBattleForced(false, false);
            sendGiveup();
        }
        if (m_pauseLayer) m_pauseLayer->schedule(ENGINE_TIMER(PauseLayer_mh::pauseCheckTimer), kWatchdog);
    } else if (!m_solver->isGameEndPorcess() && !m_bShopShown) {
        setPaues(true);
    }
    app->saveSaveData();
    app->syncSavedGameData();
}

// The app is back; the game stays paused until the player resumes it.
void PlayScene_mh::onResume() {
    TnLayer::onResume();
    if (m_pauseLayer) m_pauseLayer->unschedule(ENGINE_TIMER(PauseLayer_mh::pauseCheckTimer));
    if (m_bShopShown) playscreen::showGold({m_continueGoldLabel, m_resultGoldLabel, m_itemBuyGoldLabel});
}

void PlayScene_mh::onRemovedLayer() {
    TnLayer::onRemovedLayer();
    if (m_boardScroll) m_boardScroll->initTouchesZoom();
}

void PlayScene_mh::onKeyReleased(engine::KeyCode key, engine::Event* event) {
    if (key == engine::KeyCode::BACK && isKeySwitchOn() && m_bEntered) backKey();
    TnLayer::onKeyReleased(key, event);
}

// The back key: the first rule whose condition holds acts; true when one did.
bool PlayScene_mh::backKey() {
    StageSolver_mh* s = m_solver;
    if (s == nullptr) return false;
    const bool versus = m_gamemode == 1;
    auto shown = [](engine::Node* n) { return n != nullptr && n->isVisible(); };
    struct Rule {
        std::function<bool()> when;
        std::function<void()> act;
    };
    const std::vector<Rule> rules = {
        // the in-play shop takes the key while it is entered
        {[&] { return m_bShopBuilt && m_shop && m_shop->m_bEntered; },
         [&] { m_shop->onKeyReleased(engine::KeyCode::BACK, nullptr); }},
        {[&] { return shown(m_stageClearGiftPop); }, [&] { closeStageClearGiftPop(); }},
        // paused: stage and arcade resume when no confirm lies over the popup; versus waits
        {[&] { return s->state == StageSolver_mh::kPause; },
         [&] {
             if (!versus && m_pauseLayer && m_pauseLayer->m_keyListener && m_pauseLayer->m_keyListener->isEnabled())
                 setPaues(false);
         }},
        {[&] { return !versus && !s->isGameEndPorcess() && m_bShopShown; }, [] {}},
        {[&] { return !versus && !s->isGameEndPorcess() && shown(m_tutorialLayer); },
         [&] { s->changeState(StageSolver_mh::kReady); }},
        {[&] { return !versus && !s->isGameEndPorcess() && shown(m_itemBuyLayer); },
         [&] { m_itemBuyLayer->setVisible(false); }},
        // the continue offer is declined: the game ends lost (tested before the end-process rule,
        // whose range holds the no-moves state)
        {[&] { return !versus && s->state == StageSolver_mh::kNoMoves && shown(m_continueLayer); },
         [&] {
             hideAllOverlays();
             s->endGame(false, false);
         }},
        {[&] { return !versus && !s->isGameEndPorcess() && s->state == StageSolver_mh::kPlay; },
         [&] { setPaues(true); }},
        {[&] { return !versus && s->isGameEndPorcess(); },
         [&] {
             if (s->state == StageSolver_mh::kFinal && !shown(m_treasureLayer)) OnClick_Stage_End();
         }},
        {[&] { return versus && s->isGameEndPorcess(); },
         [&] {
             if (s->state != StageSolver_mh::kFinal) return;
             leaveMatchCommand();
             leaveToMenu();
         }},
        {[&] { return versus && s->state == StageSolver_mh::kPlay; }, [&] { openVersusGiveUp(); }},
    };
    for (const Rule& rule : rules) {
        if (!rule.when()) continue;
        rule.act();
        return true;
    }
    return false;
}

// Versus, back key in play: asked whether to give up; the game runs on behind the question.
void PlayScene_mh::openVersusGiveUp() {
    playscreen::openGiveUpPopup(this, poplayer_selector(PlayScene_mh::OnClick_Pause_GoMenu));
}

// ---- the ways out: each ends in the exit transition, which saves and uploads ----

void PlayScene_mh::OnClick_Stage_End() {
    if (m_gamemode == 1) {
        leaveMatchCommand();  // the engine keeps running: the destruction counts the loss
    } else if (m_solver) {
        m_solver->stopGame();
    }
    leaveToMenu();
}
void PlayScene_mh::OnClick_Game_End() { OnClick_Stage_End(); }
void PlayScene_mh::OnClick_Menu_End() { OnClick_Stage_End(); }

void PlayScene_mh::OnClick_Pause_GoMenu() {
    if (m_gamemode == 1 && m_pauseLayer) m_pauseLayer->unschedule(ENGINE_TIMER(PauseLayer_mh::pauseCheckTimer));
    setPaues(false);
    OnClick_Menu_End();
}
void PlayScene_mh::OnClick_Pause_GoStage() {
    if (m_gamemode == 1 && m_pauseLayer) m_pauseLayer->unschedule(ENGINE_TIMER(PauseLayer_mh::pauseCheckTimer));
    setPaues(false);
    OnClick_Stage_End();
}
void PlayScene_mh::OnClick_Pause_GoGameEnd() {
    if (m_gamemode == 1 && m_pauseLayer) m_pauseLayer->unschedule(ENGINE_TIMER(PauseLayer_mh::pauseCheckTimer));
    setPaues(false);
    OnClick_Game_End();
}

void PlayScene_mh::OnClick_Quit_End() {
    childAllResumeActionScheduler(this);
    resume();
    if (m_solver == nullptr) return;
    m_solver->resumeGame();
    if (m_gamemode == 1) {
        leaveMatchCommand();
        const bool ending = m_solver->isGameEndPorcess();
        m_solver->stopGame();
        if (ending) leaveToMenu();  // otherwise the scene stays for the versus end
        return;
    }
    m_solver->stopGame();
    leaveToMenu();
}

void PlayScene_mh::OnClick_Quit_Cancel() {}
