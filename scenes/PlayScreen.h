#pragma once
// The parts of the two play screens that follow the same rules in both games: the way in and
// out, the pause switch, the gold labels, and the versus sends. Each screen passes itself; the
// differences (the Shisen-sho floor byte, the end states, the commands) stay with the screens.

#include <json/json.h>

#include <initializer_list>
#include <string>
#include <type_traits>

#include "bridge/JavaCalls.h"
#include "bridge/TnPlayGameMessage.h"
#include "core/AppManager.h"
#include "core/LoadingLayer.h"
#include "core/SaveData_mh.h"
#include "engine/Label.h"
#include "foundation/PopLayer.h"
#include "foundation/TouchSprite.h"
#include "foundation/tnutils.h"
#include "scenes/SceneText.h"
#include "scenes/mahjong/TurnEndRecord.h"

namespace playscreen {

// The gold both games share (held by the Mahjong progress); 0 without it.
inline int gold() {
    AppManager* app = AppManager::peekAppManager();
    return app && app->m_saveData_mh ? static_cast<int>(app->m_saveData_mh->getAppData(0, 1)) : 0;
}

inline void setGold(int value) {
    AppManager* app = AppManager::peekAppManager();
    if (app && app->m_saveData_mh) app->m_saveData_mh->setAppData(0, 1, static_cast<float>(value));
}

// The play-active flag is set when the scene is made, whether or not its layer could be built.
inline void markPlayActive() {
    if (AppManager* app = AppManager::peekAppManager()) app->m_bPlayActive = true;
}

// The app's pause and resume reach the main layer.
inline void becomeMainLayer(TnLayer* layer) {
    if (AppManager* app = AppManager::peekAppManager()) app->setMainLayer(layer);
}

// Leaving through a transition: the play is no longer active and no purchase result is owed
// to the screen.
inline void leavePlay() {
    if (AppManager* app = AppManager::peekAppManager()) {
        app->m_bPlayActive = false;
        app->setPurchasedListener(nullptr);
    }
}

// The interstitial of the way out: shown once two points were collected and the review prompt
// was handled, unless an invitation came during the game, one is pending or a new search is
// due; the points are then spent. True when it was shown.
inline bool spendFullAdOnExit(bool invitedInPlay, bool reviewHandled) {
    AppManager* app = AppManager::peekAppManager();
    if (app == nullptr || invitedInPlay) return false;
    if (app->m_bInvited || app->m_bLoginInvited || app->m_bResearchMatch) return false;
    if (!reviewHandled || app->getFullAdPoint() < 2) return false;
    app->setFullAdPoint(0);
    showFullAd();
    return true;
}

// The interstitial before a restart from a result: shown once two points were collected and
// the review prompt was handled; the points are then spent. True when it was shown (the
// caller restarts 0.5 s later, without awaiting the ad).
inline bool spendFullAdBeforeRestart(bool reviewHandled) {
    AppManager* app = AppManager::peekAppManager();
    if (app == nullptr || !reviewHandled || app->getFullAdPoint() < 2) return false;
    app->setFullAdPoint(0);
    showFullAd();
    return true;
}

inline void sendLeaveMatch() {
    Json::Value leave(Json::objectValue);
    leave["cmd"] = "leavematch";
    tnPlayGameMessage(leave);
}

// The screen goes: the game is no longer paused, and a versus game always leaves the match.
inline void endPlay(bool versus) {
    if (AppManager* app = AppManager::peekAppManager()) app->m_bGamePaused = false;
    if (versus) sendLeaveMatch();
}

// Pause (true) or resume (false). The engine keeps its state in savedState and waits in its
// pause state; the manager's pause flag holds game messages meanwhile. The pause popup and its
// animations come with the screen.
template <class Screen>
void switchPause(Screen& screen, bool paused) {
    auto* solver = screen.m_solver;
    if (solver == nullptr) return;
    using Solver = std::remove_pointer_t<decltype(solver)>;
    AppManager* app = AppManager::peekAppManager();
    if (solver->state == Solver::kPause) {
        if (paused) return;
        if (Screen::m_gamemode == 1)
            hideAd();
        else
            showAd(0);
        hideMidAd();
        childAllResumeActionScheduler(&screen);
        screen.resume();
        solver->resumeGame();
        solver->state = solver->savedState;
        if (app) app->m_bGamePaused = false;
    } else {
        if (!paused) return;
        if (app) app->m_bGamePaused = true;
        childAllPauseActionScheduler(&screen);
        screen.pause();
        solver->pauseGame();
        solver->savedState = solver->state;
        solver->state = Solver::kPause;
        hideAd();
        showMidAd(0);
    }
}

// Gold is shared by both games: Mahjong app data (0, 1), already credited when a purchase ends.
inline void showGold(std::initializer_list<engine::Label*> labels) {
    AppManager* app = AppManager::peekAppManager();
    if (app == nullptr || app->m_saveData_mh == nullptr) return;
    const std::string gold = std::to_string(static_cast<int>(app->m_saveData_mh->getAppData(0, 1)));
    for (engine::Label* label : labels)
        if (label) label->setString(gold);
}

// One versus message to the opponent as {"cmd":"sndmsg","rmsg":<styled text>}.
inline void sendVersusMessage(const Json::Value& message) {
    Json::Value command(Json::objectValue);
    command["cmd"] = "sndmsg";
    command["rmsg"] = Json::StyledWriter().write(message);
    tnPlayGameMessage(command);
}

// A versus message that is its command alone ("mg_trnd_a", "mg_rty", "mg_tmovr", ...).
inline void sendVersusCommand(const char* cmd) {
    Json::Value message(Json::objectValue);
    message["cmd"] = cmd;
    sendVersusMessage(message);
}

// The board maker's map offer ("mg_int") and the guest's answer ("mg_int_a").
inline void sendMapMessage(const char* cmd, int map) {
    Json::Value message(Json::objectValue);
    message["cmd"] = cmd;
    message["map1"] = map;
    sendVersusMessage(message);
}

// "mg_end_w" (the sender's game is over) and "mg_end" (the answer); result 0 the sender won,
// 1 lost, 2 draw.
inline void sendEndMessage(const char* cmd, int result) {
    Json::Value message(Json::objectValue);
    message["cmd"] = cmd;
    message["result"] = result;
    sendVersusMessage(message);
}

// The turn record of one removed or restored tile, as binary data to the opponent.
inline void sendTurnRecord(int remaining, int removedCount, int floor, int column, int row, int action) {
    unsigned char record[kTurnEndRecordSize];
    buildTurnEndRecord(remaining, removedCount, floor, column, row, action, record);
    sendMultiByte(record, kTurnEndRecordSize);
}

// The end of this side's versus game. No peer answers the computer opponent: the exchange
// completes here, and the engine goes on to its bookkeeping.
template <class Screen>
void sendGameEndWait(Screen& screen, int result) {
    sendEndMessage("mg_end_w", result);
    if (Screen::m_bMultiAiPlayer) {
        screen.sendMsg_GameEnd(result);
        if (auto* solver = screen.m_solver) solver->changeState(std::remove_pointer_t<decltype(solver)>::kBookkeeping);
    }
}

// Versus give-up question over the running game: yes leaves through `yes` on the screen, no
// just closes the question.
inline void openGiveUpPopup(TnLayer* screen, SEL_PopLayerFunc yes) {
    PopLayer* pop = PopLayer::create();
    if (pop == nullptr) return;
    pop->setName("giveUpPop");
    pop->hide_Back_Btn();
    pop->setMessage(scenetext::keyLines("gamegiveup").c_str());
    const float w = pop->m_panel ? pop->m_panel->getContentSize().width : 0.f;
    pop->addYesBtnFrame("common/mh/btn_yes.webp", w * 0.75f, 82, screen, yes);
    pop->addNoBtnFrame("common/mh/btn_no.webp", w * 0.25f, 82, pop, poplayer_selector(PopLayer::OnClick_Hide_End));
    if (pop->m_panel) {
        pop->m_panel->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        pop->m_panel->setPosition(360, 640);
    }
    pop->setMessagePositionY(0.5f);
    pop->setMessageColor(0, 0, 0);
    screen->addLayer(pop, true, 0);
}

// The versus pause ran out: the player is told, leaves the match through the screen (which
// marks it over, so the transport's report of this leave shows nothing) and goes to the menu.
// Runs on the pause popup, which may be off the stage while the app is in the background.
template <class Screen>
void versusPauseExpired(TnLayer* popup, Screen* owner) {
    AppManager* app = AppManager::peekAppManager();
    if (app) toast(app->getstringDataStr("pausegametimeerror").c_str());
    if (owner) {
        owner->leaveMatchCommand();
        owner->setTouchSwitch(false);
    } else {
        sendLeaveMatch();
    }
    if (app && app->m_loadingLayer) app->m_loadingLayer->loadScene(popup, LOADING_MENU);
}

}  // namespace playscreen
