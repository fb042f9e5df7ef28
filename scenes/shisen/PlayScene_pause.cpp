// Pause and resume, the back key, the ways back to the menu and the shop's close.
#include <string>

#include "board/BlockData.h"
#include "board/StageSolver.h"
#include "bridge/JavaCalls.h"
#include "core/AppManager.h"
#include "core/LoadingLayer.h"
#include "core/SaveData.h"
#include "engine/engine.h"
#include "foundation/PopLayer.h"
#include "foundation/ProgressTimerProc.h"
#include "foundation/TNZoomScrollView.h"
#include "foundation/tnutils.h"
#include "scenes/PlayScreen.h"
#include "scenes/shisen/PauseLayer.h"
#include "scenes/shisen/PlayScene.h"
#include "scenes/shisen/PlaySceneRules.h"

namespace {

// Handles whatever interrupts or ends a running game: the pause popup, the app going to the
// background, the back key, the exits to the menu and the return from the shop. Pausing and
// resuming go through setPaues, which acts when the solver's state differs from the request, and
// the exits end in leaveToMenu. The back key walks an ordered table of conditions and actions, and
// the first condition that holds decides. Versus play is mode 1 and takes its own way: going to
// the background gives the match up instead of pausing it.
void sound(const char* key) {
    if (AppManager* app = AppManager::peekAppManager()) app->playSoundEffect(key);
}

bool shown(const engine::Node* n) { return n && n->isVisible(); }

}  // namespace

// ---------------------------------------------------------------- pause switch

void PlayScene::setPaues(bool pause) {
    // The solver's own state is the record of being paused, so a repeated request changes nothing
    // and the popup cannot be added twice. Without a solver there is nothing to pause.
    if (!m_solver) return;
    const bool paused = m_solver->state == StageSolver::kPause;
    if (paused == pause) return;
    if (!pause) {
        // The popup goes first; its removal also drops its timers (the watchdog).
        if (m_pauseLayer && m_pauseLayer->getParent() == this) removeLayer(m_pauseLayer);
        playscreen::switchPause(*this, false);
        // The progress timer carries its own pause flag, so it has to be switched here as well as
        // through switchPause, in both directions.
        if (m_progressTimer) m_progressTimer->m_bPaused = false;
        return;
    }
    playscreen::switchPause(*this, true);
    if (m_pauseLayer) {
        addLayer(m_pauseLayer, true, 0);
        // The modal popup switched the scene's keys off; the back key must still reach it.
        m_keyListener->setEnabled(true);
        // In versus a pause is watched: pauseCheckTimer runs on the popup every 20 seconds until
        // cancelWatchdog or the popup's removal stops it.
        if (m_gamemode == 1) m_pauseLayer->schedule(ENGINE_TIMER(PauseLayer::pauseCheckTimer), 20.0f);
    }
    if (m_progressTimer) m_progressTimer->m_bPaused = true;
}

// Needed besides the popup's removal, because onPause also schedules this timer, and it may do so
// while the popup is not on screen.
void PlayScene::cancelWatchdog() {
    if (m_pauseLayer) m_pauseLayer->unschedule(ENGINE_TIMER(PauseLayer::pauseCheckTimer));
}

// Returning true for the press and the moves keeps the touch here until its release. The guards
// run again for each event, so a game that ends between press and release is not paused, and a
// release outside the button does nothing.
bool PlayScene::OnClick_Pause(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    if (!isTouchSwitchOn()) return false;
    if (event == CLICK_EVENT_ENDED && !inside) return false;
    if (!m_solver || m_solver->isGameEndPorcess() || !m_solver->canUserInput()) return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    sound("BTN_CLICK");
    setPaues(true);
    return true;
}

void PlayScene::onPause() {
    TnLayer::onPause();
    AppManager* app = AppManager::peekAppManager();
    if (m_gamemode == 1) {
        m_bMyLeft = true;
        // Leaving a running match counts as a loss. The outcome flags are written first, then the
        // forced end is run, then the give-up is sent. As running is cleared, a second trip to the
        // background does not give up the same match again.
        if (m_solver && m_solver->running) {
            m_solver->stopGame();
            m_solver->ended = m_solver->decided = true;
            m_solver->running = m_solver->win = m_solver->draw = false;
            m_solver->m_bMyRetry = m_solver->m_bOppRetry = false;
            m_solver->endGameBattleForced(false, false);
            sendGiveup();
        }
        if (m_pauseLayer) m_pauseLayer->schedule(ENGINE_TIMER(PauseLayer::pauseCheckTimer), 20.0f);
    } else if (m_solver && !m_solver->isGameEndPorcess() && !m_bShopOpen) {
        // A stage or arcade game is paused, unless it is already ending or the shop is open; in
        // the shop case closeShop resumes the game later.
        setPaues(true);
    }
    // Saved at this point because the system may end a background process without further notice.
    if (app) {
        app->saveSaveData();
        app->syncSavedGameData();
    }
}

// Does not lift the pause set by onPause: a stage or arcade game stays behind its popup until the
// player resumes it.
void PlayScene::onResume() {
    TnLayer::onResume();
    cancelWatchdog();
    if (m_bShopOpen) playscreen::showGold({m_noMoveGoldLabel, m_noTimeGoldLabel, m_resultGoldLabel});
    if (m_gamemode == 1 && m_multiRetryBtn) {
        m_multiRetryBtn->setVisible(true);
        // onPause sets m_bMyLeft, so after a trip to the background the retry button comes back
        // visible but disabled, unless the flag was reset in between.
        m_multiRetryBtn->setEnabled(!m_bMyLeft && !m_bOppLeft);
    }
}

void PlayScene::onAddedLayer() { TnLayer::onAddedLayer(); }

void PlayScene::onRemovedLayer() {
    TnLayer::onRemovedLayer();
    if (m_boardScroll) m_boardScroll->initTouchesZoom();
}

// ---------------------------------------------------------------- touches and keys

void PlayScene::onTouchesBegan(const std::vector<engine::Touch*>&, engine::Event*) {}
void PlayScene::onTouchesMoved(const std::vector<engine::Touch*>&, engine::Event*) {}
void PlayScene::onTouchesEnded(const std::vector<engine::Touch*>&, engine::Event*) {}
void PlayScene::onTouchesCancelled(const std::vector<engine::Touch*>&, engine::Event*) {}

void PlayScene::onKeyPressed(engine::KeyCode key, engine::Event* event) { TnLayer::onKeyPressed(key, event); }

void PlayScene::onKeyReleased(engine::KeyCode key, engine::Event* event) {
    // A modal popup switches this listener off, which is why setPaues enables it again after
    // adding the pause popup; without that, back would stop here.
    if (!m_keyListener->isEnabled() || !m_bShown) return;
    if (key != engine::KeyCode::BACK) {
        TnLayer::onKeyReleased(key, event);
        return;
    }
    // Rule actions receive just the scene, so the event is parked in a member for the length of
    // the call; the shop rule passes it on. It is cleared afterwards so that no pointer to a
    // finished event remains.
    m_lastBackEvent = event;
    onBackKey();
    m_lastBackEvent = nullptr;
}

void PlayScene::onBackKey() {
    // No match is a normal result, for example in a versus game whose state is neither playing,
    // paused nor ending. The key then does nothing.
    const BackKeyRule* rule = ssrules::firstBackKeyRule(*this);
    if (rule) rule->act(*this);
}

void PlayScene::openGiveUpPopup() {
    // Confirming runs the same handler as the pause popup's menu button. If the game was not
    // paused, the setPaues(false) in there falls through without effect.
    playscreen::openGiveUpPopup(this, poplayer_selector(PlayScene::OnClick_Pause_GoMenu));
}

// ---------------------------------------------------------------- ways out

void PlayScene::leaveToMenu() {
    // Touches go off before loading starts, so a further tap on the pause button is refused while
    // the menu is on its way.
    setTouchSwitch(false);
    AppManager* app = AppManager::peekAppManager();
    if (app && app->m_loadingLayer) app->m_loadingLayer->loadScene(this, LOADING_MENU);
}

// The common exit. Versus has to leave the match by command, the other modes just stop the solver,
// and both then load the menu.
void PlayScene::OnClick_Stage_End() {
    if (m_gamemode == 1) {
        leaveMatchCommand();
    } else if (m_solver) {
        m_solver->stopGame();
    }
    leaveToMenu();
}

void PlayScene::OnClick_Game_End() { OnClick_Stage_End(); }
void PlayScene::OnClick_Menu_End() { OnClick_Stage_End(); }

void PlayScene::OnClick_Pause_GoMenu() {
    if (m_gamemode == 1) cancelWatchdog();
    // The pause is lifted before leaving, so the popup is removed and the solver is out of its
    // paused state when the exit stops it.
    setPaues(false);
    OnClick_Menu_End();
}

void PlayScene::OnClick_Pause_GoStage() {
    if (m_gamemode == 1) cancelWatchdog();
    setPaues(false);
    OnClick_Stage_End();
}

void PlayScene::OnClick_Pause_GoGameEnd() {
    if (m_gamemode == 1) cancelWatchdog();
    setPaues(false);
    // Both branches currently end in OnClick_Stage_End; the split just keeps separate entry
    // points.
    if (m_gamemode == 2)
        OnClick_Menu_End();
    else
        OnClick_Game_End();
}

void PlayScene::OnClick_Quit_End() {
    // Undoes a scene-wide pause first: the children's actions and timers, then the scene, then the
    // solver.
    childAllResumeActionScheduler(this);
    resume();
    if (m_solver) m_solver->resumeGame();
    if (m_gamemode != 1) {
        if (m_solver) m_solver->stopGame();
        leaveToMenu();
        return;
    }
    leaveMatchCommand();
    // Read before stopGame so that stopping cannot change the answer. A match that was already
    // ending goes to the menu from here; otherwise this method leaves the match without loading
    // the menu.
    const bool over = m_solver && m_solver->isGameEndPorcess();
    if (m_solver) m_solver->stopGame();
    if (over) leaveToMenu();
}

void PlayScene::OnClick_Quit_Cancel() {}

void PlayScene::closeShop() {
    // A second close is ignored, so the game is not resumed twice.
    if (!m_bShopOpen) return;
    showAd(0);
    m_bShopOpen = false;
    if (m_progressTimer) m_progressTimer->m_bPaused = false;
    if (m_solver) m_solver->resumeGame();
    playscreen::showGold({m_noMoveGoldLabel, m_noTimeGoldLabel, m_resultGoldLabel});
    AppManager* app = AppManager::peekAppManager();
    SaveData* sd = app ? app->m_saveData : nullptr;
    if (sd && m_solver) {
        int set = sd->getAppDataInt(0, 2);
        // Valid tile sets are 0 to 7; a stored 9 or -1 falls back to 0.
        if (set < 0 || set > 7) set = 0;
        if (set != m_solver->tileSet) {
            engine::SpriteFrameCache* cache = engine::SpriteFrameCache::getInstance();
            // A negative m_loadedTileSet means that no sheet is loaded yet, so there is none to
            // remove.
            if (m_loadedTileSet >= 0) cache->removeSheet(tileSheet(m_loadedTileSet));
            cache->addSheet(tileSheet(set));
            m_loadedTileSet = set;
            // The new sheet is loaded and the new number stored before the tiles reload their
            // sprites. Keep this order, or tiles could be rebuilt from the old set.
            m_solver->tileSet = set;
            for (BlockData* t : m_solver->tileList) t->reloadBlockSprite();
        }
    }
    if (app) app->saveSaveData();
    if (m_solver) m_solver->reloadSelBlockSprite();
    refreshUi();
}

// Scene-level switches nothing in the game calls.
void PlayScene::pauseGame() {
    childAllPauseActionScheduler(this);
    pause();
    if (m_solver) m_solver->pauseGame();
}

void PlayScene::resumeGame() {
    childAllResumeActionScheduler(this);
    resume();
    if (m_solver) m_solver->resumeGame();
}

void PlayScene::stopGame() {
    if (m_solver) m_solver->stopGame();
}

// ---------------------------------------------------------------- the back-key rules

namespace ssrules {

namespace {

bool stageOrArcade() { return PlayScene::m_gamemode != 1; }
bool versusMode() { return PlayScene::m_gamemode == 1; }
int stateOf(const PlayScene& s) { return s.m_solver ? s.m_solver->state : 0; }
bool endProcess(const PlayScene& s) { return s.m_solver && s.m_solver->isGameEndPorcess(); }

// First match wins.
const BackKeyRule kBackKeyRules[] = {
    {"shop shown: the shop's own back key",
     [](const PlayScene& s) { return s.m_bShopCreated && s.m_shop && s.m_bShopOpen && s.m_shop->isVisible(); },
     [](PlayScene& s) { s.m_shop->onKeyReleased(engine::KeyCode::BACK, s.m_lastBackEvent); }},
    {"stage-clear gift shown: close it", [](const PlayScene& s) { return shown(s.m_giftLayer); },
     [](PlayScene& s) { s.closeStageClearGiftPop(); }},
    {"paused, confirm open over the popup: nothing",
     [](const PlayScene& s) {
         // A disabled key listener on the popup means that something modal lies above it. This
         // rule must stand before the resume rule, or back would resume the game underneath an
         // open confirmation.
         return stateOf(s) == StageSolver::kPause && s.m_pauseLayer && !s.m_pauseLayer->m_keyListener->isEnabled();
     },
     [](PlayScene&) {}},
    {"paused: resume (stage, arcade)",
     [](const PlayScene& s) { return stateOf(s) == StageSolver::kPause && stageOrArcade(); },
     [](PlayScene& s) { s.setPaues(false); }},
    {"paused: nothing (versus)", [](const PlayScene& s) { return stateOf(s) == StageSolver::kPause; },
     [](PlayScene&) {}},
    // Before the end-process rule, which also holds the two offer states.
    {"no-moves or time-over offer shown: decline, the game ends lost",
     [](const PlayScene& s) {
         // The offer's layer must be visible too. With state kNoMovesOffer and the layer hidden,
         // this rule fails and the later "game ending: nothing" rule takes the key.
         return stageOrArcade() && ((stateOf(s) == StageSolver::kNoMovesOffer && shown(s.m_noMoveLayer)) ||
                                    (stateOf(s) == StageSolver::kArcadeTimeOver && shown(s.m_noTimeLayer)));
     },
     [](PlayScene& s) {
         s.hideEffectLayer(0);
         s.m_solver->endGame(false, false);
     }},
    {"game over, final state: to the menu (stage, arcade)",
     [](const PlayScene& s) { return stageOrArcade() && endProcess(s) && stateOf(s) == StageSolver::kFinal; },
     [](PlayScene& s) { s.OnClick_Stage_End(); }},
    {"game ending: nothing (stage, arcade)", [](const PlayScene& s) { return stageOrArcade() && endProcess(s); },
     [](PlayScene&) {}},
    {"shop open: nothing", [](const PlayScene& s) { return stageOrArcade() && s.m_bShopOpen; }, [](PlayScene&) {}},
    {"tutorial shown: skip it, the count-down starts",
     [](const PlayScene& s) { return stageOrArcade() && shown(s.m_tutorialLayer); },
     [](PlayScene& s) { s.m_solver->changeState(StageSolver::kReady); }},
    {"item armed: disarm", [](const PlayScene& s) { return stageOrArcade() && shown(s.m_itemUseLayer2); },
     [](PlayScene& s) { s.m_solver->setNotUseItemState(); }},
    {"help shown: close it", [](const PlayScene& s) { return stageOrArcade() && shown(s.m_helpLayer); },
     [](PlayScene& s) {
         s.hideObject(s.m_helpLayer);
         // The page index goes back to 0 so that help does not reopen on the page last read.
         s.m_helpPageIdx = 0;
     }},
    {"no-gold shown: hide it", [](const PlayScene& s) { return shown(s.m_multiNoGoldLayer) && !endProcess(s); },
     [](PlayScene& s) { s.hideObject(s.m_multiNoGoldLayer); }},
    {"playing: pause (stage, arcade)",
     [](const PlayScene& s) { return stageOrArcade() && stateOf(s) == StageSolver::kPlay; },
     [](PlayScene& s) { s.setPaues(true); }},
    {"otherwise nothing (stage, arcade)", [](const PlayScene&) { return stageOrArcade(); }, [](PlayScene&) {}},
    {"versus over, final state: leave the match, to the menu",
     [](const PlayScene& s) { return versusMode() && endProcess(s) && stateOf(s) == StageSolver::kFinal; },
     [](PlayScene& s) {
         // The same two steps that OnClick_Stage_End takes in versus.
         s.leaveMatchCommand();
         s.leaveToMenu();
     }},
    {"versus ending: nothing", [](const PlayScene& s) { return versusMode() && endProcess(s); }, [](PlayScene&) {}},
    {"versus playing: ask to give up",
     [](const PlayScene& s) { return versusMode() && stateOf(s) == StageSolver::kPlay; },
     [](PlayScene& s) { s.openGiveUpPopup(); }},
};

}  // namespace

const BackKeyRule* backKeyRules(size_t* count) {
    // The count comes from the array itself, so adding a rule needs no other change. Callers that
    // do not want it may pass null.
    if (count) *count = sizeof(kBackKeyRules) / sizeof(kBackKeyRules[0]);
    return kBackKeyRules;
}

const BackKeyRule* firstBackKeyRule(const PlayScene& scene) {
    size_t n = 0;
    const BackKeyRule* rules = backKeyRules(&n);
    // Conditions lean on the earlier ones having failed. The "paused: nothing (versus)" rule tests
    // just the state, because stage and arcade were caught right before it. Check the neighbours
    // when moving or inserting a rule.
    for (size_t i = 0; i < n; ++i)
        if (rules[i].when(scene)) return &rules[i];
    // Reached in versus alone, since the "otherwise nothing" rule matches the remaining modes.
    return nullptr;
}

}  // namespace ssrules
