// Starting a game and keeping it running: the first set-up and the restarts, the 1/60 s tick,
// the count-down of the ready state, and the overlay switch the engine calls on its states.
#include <string>

#include "board/StageSolver_mh.h"
#include "bridge/JavaCalls.h"
#include "core/AppManager.h"
#include "core/SaveData_mh.h"
#include "engine/engine.h"
#include "foundation/TNZoomScrollView.h"
#include "foundation/tnutils.h"
#include "scenes/mahjong/PlayScene_mh.h"

namespace {

// Play starts at this state time even when the count-down animation runs longer.
constexpr float kCountDownCap = 3.0f;
// The start sound leads the end of the count-down by this much.
constexpr float kStartSoundLead = 0.7f;

}  // namespace

// Drives a game from set-up to play. initGame or resetGame deals a board and puts the solver into
// the intro, ready or versus-wait state; tick then advances the solver, and showStart runs the
// count-down until startPlay calls the solver's startGame. The solver's stateTime is the shared
// clock: showStartEnd ends the count-down by moving it to the cap. Overlays are exclusive, so this
// function clears them before another is shown; it leaves out m_itemBuyLayer, which callers hide
// themselves.
void PlayScene_mh::hideAllOverlays() {
    for (engine::Node* layer : {m_effectLayer, m_countdownLayer, m_freeShuffleLayer, m_tutorialLayer, m_oppWaitLayer,
                                m_spinnerLayer, m_resultLayer, m_continueLayer, m_messageLayer})
        if (layer) layer->setVisible(false);
}

// Unschedules itself, so a schedule() call for it acts once instead of repeating.
void PlayScene_mh::hideEffectLayer(float) {
    unschedule(ENGINE_TIMER(PlayScene_mh::hideEffectLayer));
    hideAllOverlays();
}

// One-shot in the same way. It hides the waiting notice alone and leaves other overlays as they
// are.
void PlayScene_mh::hideOppWaitEffect(float) {
    unschedule(ENGINE_TIMER(PlayScene_mh::hideOppWaitEffect));
    if (m_oppWaitLayer) m_oppWaitLayer->setVisible(false);
}

// Every overlay hidden, then the one asked for.
void PlayScene_mh::showEffectLayer(int type, int kind) {
    // A hide still pending from an earlier overlay would otherwise take away the one about to be
    // shown.
    unschedule(ENGINE_TIMER(PlayScene_mh::hideEffectLayer));
    hideAllOverlays();
    if (m_itemBuyLayer) m_itemBuyLayer->setVisible(false);
    AppManager* app = AppManager::peekAppManager();
    // type picks the overlay and kind its variant. An unknown type leaves all of them hidden.
    switch (type) {
        case 0:
            showObject(m_effectLayer);
            if (m_countdownLayer) m_countdownLayer->setVisible(false);
            if (m_freeShuffleLayer) m_freeShuffleLayer->setVisible(false);
            // Within type 0, kind 2 is the free shuffle, kind 1 the wait for the opponent and kind
            // 0 the count-down. The wait notice goes away after 5 seconds, or sooner when the
            // count-down replaces it.
            if (kind == 2) {
                showObject(m_freeShuffleLayer);
            } else if (kind == 1) {
                showObject(m_oppWaitLayer);
                schedule(ENGINE_TIMER(PlayScene_mh::hideOppWaitEffect), 5.0f);
            } else if (kind == 0) {
                unschedule(ENGINE_TIMER(PlayScene_mh::hideOppWaitEffect));
                if (m_oppWaitLayer) m_oppWaitLayer->setVisible(false);
                showObject(m_countdownLayer);
            }
            break;
        case 1:
            showObject(m_spinnerLayer);
            break;
        case 2:
            showObject(m_tutorialLayer);
            makeTutorialContents(kind);
            break;
        case 3: {
            if (m_messageLayer) m_messageLayer->setVisible(false);
            if (m_continueLayer) m_continueLayer->setVisible(false);
            std::string text;
            // The continue offer replaces the message, so the message layer stays hidden and its
            // text is left alone.
            if (kind == 2) {
                showContinueOffer();
            } else if (kind == 1 || kind == 0) {
                // kind 0 is a win and kind 1 a loss. A loss in mode 2 with elapsed at or over
                // timeLimit says time is up: 120 of 120 seconds already counts. Mode 1 has its own
                // win and lose texts.
                const char* key = kind == 0 ? (m_gamemode == 1 ? "multi_result_win" : "message_clear")
                                            : "mh_message_failed";
                if (kind == 1 && m_gamemode == 2 && m_solver && m_solver->elapsed >= m_solver->timeLimit)
                    key = "message_timeover";
                if (kind == 1 && m_gamemode == 1) key = "multi_result_lose";
                showObject(m_messageLayer);
                if (app) text = app->getstringDataStr(key);
            }
            // With no app, or a kind outside 0 to 2, text is still empty and clears what the label
            // showed before.
            if (m_messageText && kind != 2) m_messageText->setString(text);
            break;
        }
        case 4:
        case 6:
            showResultLayer(type);
            break;
        case 5:
            showTreasureLayer(kind);
            break;
        case 7:
            showMultiResultLayer(kind);
            break;
        default:
            break;
    }
}

// First set-up of the screen. The solver is initialised before the versus flags are set and before
// the deal. In modes 0 and 2 the board is dealt first and the state chosen afterwards, so an empty
// deal leaves before any state starts.
void PlayScene_mh::initGame() {
    if (m_solver == nullptr) return;
    m_solver->initGame();
    if (m_gamemode == 1) {
        m_solver->m_bOppGaveUp = false;
        m_solver->m_bMyRetry = false;
        m_solver->m_bOppRetry = false;
        m_solver->m_bResultSet = true;
    }
    unschedule(ENGINE_TIMER(PlayScene_mh::hideEffectLayer));
    hideAllOverlays();
    unschedule(ENGINE_TIMER(PlayScene_mh::hideOppWaitEffect));
    if (m_oppWaitLayer) m_oppWaitLayer->setVisible(false);
    if (m_itemBuyLayer) m_itemBuyLayer->setVisible(false);
    if (m_stageClearGiftPop) m_stageClearGiftPop->setVisible(false);
    if (m_gamemode == 0) {
        for (engine::Node* star : m_stars)
            if (star) star->setVisible(true);
        m_solver->resetGame();
        if (leaveWhenNothingDealt()) return;
        // A tutorial stage goes through the intro state first; other stages go straight to the
        // count-down.
        m_solver->changeState(m_solver->isTutorialStage() ? StageSolver_mh::kIntro : StageSolver_mh::kReady);
    } else if (m_gamemode == 2) {
        m_solver->resetGame();
        if (leaveWhenNothingDealt()) return;
        m_solver->changeState(StageSolver_mh::kReady);
    } else {
        // The wait state must come before versusSetUp, which moves on to kReady against the
        // computer. The other way round, that game would fall back to waiting.
        m_solver->changeState(StageSolver_mh::kVersusWait);
        versusSetUp();
    }
}

// The board maker picks the map: any versus map against the computer, maps 0..9 against a
// real opponent, who then answers; the guest waits for the map.
void PlayScene_mh::versusSetUp() {
    AppManager* app = AppManager::peekAppManager();
    // m_bHost is a pointer: null counts as guest, just like false.
    const bool host = app && app->m_bHost && *app->m_bHost;
    if (host) {
        if (m_bMultiAiPlayer) {
            const int maps = app->m_multiStageCount_mh;
            // With 7 maps the result is 0 to 6. With a count of zero the map is 0 and the modulo
            // is not evaluated, which avoids a division by zero.
            const int map = maps > 0 ? static_cast<int>(tnutils::rand() % static_cast<unsigned>(maps)) : 0;
            m_solver->multiMapIndex = map;
            m_stageIdx = map;
            m_solver->resetGame();
            if (leaveWhenNothingDealt()) return;
            m_solver->m_bOppBoardTinted = false;
            // Must follow resetGame, since the tile counts of both sides are copied from the
            // freshly dealt board.
            m_solver->multiTileTotal = m_solver->myRemaining = m_solver->oppRemaining = m_solver->remaining;
            initMultiMyBoard();
            initOppBoard();
            m_solver->changeState(StageSolver_mh::kReady);
            m_solver->aiActive = true;
            m_solver->m_bOppRetry = false;
        } else {
            // Against a real opponent nothing is dealt here. The map index is chosen before the
            // message goes out, and the acknowledgement is then checked at one-second intervals.
            m_solver->multiMapIndex = static_cast<int>(tnutils::rand() % 10);
            sendMsg_initGame();
            schedule(ENGINE_TIMER(PlayScene_mh::checkinitGameAckMessage), 1.0f);
        }
    }
    showObject(m_oppWaitLayer);
    schedule(ENGINE_TIMER(PlayScene_mh::hideOppWaitEffect), 5.0f);
}

// A reset that dealt nothing is not played: back to the menu, nothing booked.
bool PlayScene_mh::leaveWhenNothingDealt() {
    // Must be called after a deal, because it asks the solver whether a layout exists. True means
    // the player is leaving and the caller must stop; without a solver it returns false.
    if (m_solver == nullptr || m_solver->hasLayout()) return false;
    if (isRunning())
        leaveToMenu();
    else
        m_bLeaveOnEntry = true;  // the screen is still being built: it leaves once shown
    return true;
}

// Restart of a game already on screen. The old count-down is cancelled first, since its pending
// showStartEnd would cut the new one short.
void PlayScene_mh::resetGame() {
    if (m_solver == nullptr) return;
    cancelCountDown();
    if (m_gamemode == 2) {
        m_solver->resetGame();
    } else if (m_gamemode == 1) {
        closeRetryQuestion();
        m_solver->changeState(StageSolver_mh::kVersusWait);
        versusSetUp();
        m_solver->m_bMyRetry = false;
        setOppRetry(false);
        m_solver->m_bOppGaveUp = false;
        m_solver->m_bResultSet = true;
    } else {
        unlockReachedItems();
        refreshItemOpen();
        m_solver->resetGame();
    }
    // Versus is left out because versusSetUp makes this check itself, and against a real opponent
    // no board has been dealt yet at this point.
    if (m_gamemode != 1 && leaveWhenNothingDealt()) return;
    if (m_gamemode == 2) {
        m_solver->changeState(StageSolver_mh::kReady);
    } else if (m_gamemode == 0) {
        m_solver->changeState(m_solver->isTutorialStage() ? StageSolver_mh::kIntro : StageSolver_mh::kReady);
        for (engine::Node* star : m_stars)
            if (star) star->setVisible(true);
    }
    ::getRewardVideoState();
    // The zoom returns to 1 before followBoard, so the new board is placed at its normal scale.
    if (m_boardScroll) m_boardScroll->setZoom(1.0f);
    followBoard();
    refreshUi();
}

// The solver moves first, so the display refresh works with the state of this frame and not the
// last.
void PlayScene_mh::tick(float dt) {
    if (m_solver == nullptr) return;
    m_solver->onTimer(dt);
    refreshUiTick(dt);
}

// A restart drops the one-shots of a count-down still pending.
void PlayScene_mh::cancelCountDown() {
    unschedule(ENGINE_TIMER(PlayScene_mh::showStartEnd));
    unschedule(ENGINE_TIMER(PlayScene_mh::showStartSound));
}

// Called every frame of the dealt ready state, before the engine adds the frame time.
void PlayScene_mh::showStart(float) {
    if (m_solver == nullptr) return;
    const float t = m_solver->stateTime;
    // stateTime is exactly zero on the first frame of the state, so the animation and both timers
    // are started once.
    if (t == 0.f) {
        float length = 0.f;
        if (m_countdownAnim) {
            // Clears the end pose left by an earlier count-down, so that a restart plays from the
            // beginning.
            m_countdownAnim->clearTracks();
            m_countdownAnim->setToSetupPose();
            if (engine::skel::TrackEntry* entry = m_countdownAnim->addAnimation(0, "count", false))
                length = entry->getEndTime();
        }
        // For an animation of 2.5 s the sound comes at 1.8 s and the end at 2.5 s. One of 4 s is
        // cut off when stateTime reaches 3.0.
        scheduleOnce(ENGINE_TIMER(PlayScene_mh::showStartEnd), length);
        scheduleOnce(ENGINE_TIMER(PlayScene_mh::showStartSound), length - kStartSoundLead);
    } else if (t >= kCountDownCap) {
        startPlay();
    }
}

// Reached from showStart, which has checked m_solver; it is used here without another test. The
// pending one-shots are dropped first, or a late showStartEnd would change stateTime in the
// running game.
void PlayScene_mh::startPlay() {
    cancelCountDown();
    unschedule(ENGINE_TIMER(PlayScene_mh::hideEffectLayer));
    hideAllOverlays();
    unschedule(ENGINE_TIMER(PlayScene_mh::hideOppWaitEffect));
    if (m_oppWaitLayer) m_oppWaitLayer->setVisible(false);
    if (m_itemBuyLayer) m_itemBuyLayer->setVisible(false);
    m_solver->startGame();
    AppManager* app = AppManager::peekAppManager();
    if (app && app->m_saveData_mh && app->m_saveData_mh->getReviewClicked())
        app->setFullAdPoint(app->getFullAdPoint() + (m_gamemode == 0 ? 1 : 2));
}

void PlayScene_mh::showStartSound(float) {
    if (AppManager* app = AppManager::peekAppManager()) app->playSoundEffect("MH_SND_GAME_READYGO");
}

// Does not start play itself. It lifts stateTime to the cap, and the next showStart call sees that
// and goes to startPlay.
void PlayScene_mh::showStartEnd(float) {
    unschedule(ENGINE_TIMER(PlayScene_mh::showStartEnd));
    if (m_solver) m_solver->stateTime = kCountDownCap;
}

// Stops the children, then this node, then the solver, so animations, timers and game logic halt
// together. resumeGame undoes it in the same order.
void PlayScene_mh::pauseGame() {
    childAllPauseActionScheduler(this);
    pause();
    if (m_solver) m_solver->pauseGame();
}

void PlayScene_mh::resumeGame() {
    childAllResumeActionScheduler(this);
    resume();
    if (m_solver) m_solver->resumeGame();
}

void PlayScene_mh::stopGame() {
    if (m_solver) m_solver->stopGame();
}
