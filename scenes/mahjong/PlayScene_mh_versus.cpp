// Versus play in the Mahjong scene: the messages to the opponent and the reactions to his, the
// map handshake with its resend, the end exchange, rematch, the room events and errors of the
// realtime service, and the link test. Every peer text is read through the checked helpers of
// core/MessageJson.h: what does not parse, or carries an unknown "cmd", is dropped.
#include <json/json.h>

#include <string>

#include "board/StageSolver_mh.h"
#include "bridge/JavaCalls.h"
#include "bridge/TnPlayGameMessage.h"
#include "core/AppManager.h"
#include "core/MessageJson.h"
#include "core/PlayerDataInfo.h"
#include "engine/engine.h"
#include "foundation/PopLayer.h"
#include "foundation/tnutils.h"
#include "scenes/PlayScreen.h"
#include "scenes/SceneText.h"
#include "scenes/VersusRules.h"
#include "scenes/mahjong/PlayScene_mh.h"

namespace {

using tnutils::iequals;

// Both waits are in seconds: how long the wait effect shows after a rematch request, and the pause
// before the scene is left to search for another match.
constexpr float kOppWaitSeconds = 5.0f;
constexpr float kResearchDelay = 2.5f;
constexpr float kRetryPoll = 0.1f;

AppManager* app() { return AppManager::peekAppManager(); }


using scenetext::keyText;
using scenetext::popText;

}  // namespace

// ---------------------------------------------------------------- sends

void PlayScene_mh::leaveMatchCommand() {
    // Set before the leave is sent, so that a room notice arriving afterwards is ignored by
    // onSetData and opens no popup over the way out.
    m_bMatchOver = true;
    closeRetryQuestion();
    playscreen::sendLeaveMatch();
}

void PlayScene_mh::sendVersusMessage(const Json::Value& message) { playscreen::sendVersusMessage(message); }

// The unnamed parameters are ignored. The number of removed tiles comes from the solver instead,
// and is 0 without one.
void PlayScene_mh::sendMsg_TurnEnd(bool, int, int, int remaining, int floor, int column, int row, int action) {
    playscreen::sendTurnRecord(remaining, m_solver ? m_solver->removedCount : 0, floor, column, row, action);
}

void PlayScene_mh::sendMsg_GameEnd_Wait(int result) { playscreen::sendGameEndWait(*this, result); }

void PlayScene_mh::sendMsg_GameEnd(int result) { playscreen::sendEndMessage("mg_end", result); }

// Offer and answer carry the same map index and differ only in the command; onInitGame handles
// both and tells them apart by its offer flag.
void PlayScene_mh::sendMsg_initGame() { playscreen::sendMapMessage("mg_int", m_solver ? m_solver->multiMapIndex : 0); }

void PlayScene_mh::sendMsg_initGameEnd() { playscreen::sendMapMessage("mg_int_a", m_solver ? m_solver->multiMapIndex : 0); }

void PlayScene_mh::sendMsg_TurnEnd_ACk() { playscreen::sendVersusCommand("mg_trnd_a"); }
void PlayScene_mh::sendGiveup() { playscreen::sendVersusCommand("mg_gvup"); }
void PlayScene_mh::sendRetry() { playscreen::sendVersusCommand("mg_rty"); }
void PlayScene_mh::sendMsg_TimeOver() { playscreen::sendVersusCommand("mg_tmovr"); }
void PlayScene_mh::sendMsg_Pause() { playscreen::sendVersusCommand("mg_pas"); }
void PlayScene_mh::sendMsg_Resume() { playscreen::sendVersusCommand("mg_res"); }

// The host's map offer is repeated, first after 1.0 s and then every 0.5 s, until the guest
// answers (the answer unschedules it).
void PlayScene_mh::checkinitGameAckMessage(float) {
    // Dropping the timer and scheduling it again replaces the longer first interval with 0.5 s.
    unschedule(ENGINE_TIMER(PlayScene_mh::checkinitGameAckMessage));
    // The timer is already off at this point, so a game against the computer player sends no offer
    // and ends the repeats.
    if (m_bMultiAiPlayer) return;
    sendMsg_initGame();
    schedule(ENGINE_TIMER(PlayScene_mh::checkinitGameAckMessage), 0.5f);
}

// ---------------------------------------------------------------- receiving

const PlayScene_mh::VersusReaction* PlayScene_mh::versusReactions(int* count) {
    // Tested in this order; any other "cmd" is ignored.
    static const VersusReaction kReactions[] = {
        {"ping", nullptr},
        {"pingack", [](PlayScene_mh& s, const Json::Value&) { s.checkPingAckMessage(); }},
        {"sendmydata", nullptr},
        {"sendsavedata", [](PlayScene_mh& s, const Json::Value& m) { s.onOppSaveData(m); }},
        {"mg_int", [](PlayScene_mh& s, const Json::Value& m) { s.onInitGame(m, true); }},
        {"mg_int_a", [](PlayScene_mh& s, const Json::Value& m) { s.onInitGame(m, false); }},
        {"mg_trnd", [](PlayScene_mh& s, const Json::Value& m) { s.onOppTurn(m); }},
        {"mg_trnd_a", nullptr},
        {"mg_tmovr",
         [](PlayScene_mh& s, const Json::Value&) {
             // The first argument of endGameBattleForced is the outcome for this side: the
             // opponent ran out of time, so this side wins.
             if (m_gamemode == 1 && s.m_solver && !s.m_solver->isGameEndPorcess())
                 s.m_solver->endGameBattleForced(true, false);
         }},
        {"mg_pas", [](PlayScene_mh& s, const Json::Value&) { s.setPaues(true); }},
        {"mg_res", [](PlayScene_mh& s, const Json::Value&) { s.setPaues(false); }},
        {"mg_gvup",
         [](PlayScene_mh& s, const Json::Value&) {
             if (s.m_solver == nullptr) return;
             s.m_solver->m_bOppGaveUp = true;
             s.m_solver->m_bResultSet = true;
         }},
        {"mg_rty", [](PlayScene_mh& s, const Json::Value&) { s.setOppRetry(true); }},
        {"mg_end", [](PlayScene_mh& s, const Json::Value& m) { s.onOppEnd(m); }},
        {"mg_end_w", [](PlayScene_mh& s, const Json::Value& m) { s.onOppEndWait(m); }},
    };
    *count = static_cast<int>(sizeof kReactions / sizeof kReactions[0]);
    // The table is static, so the pointer stays valid after the return.
    return kReactions;
}

void PlayScene_mh::onMessage(std::string text) {
    AppManager* a = app();
    // The handlers for the map, turn and end messages use m_solver without a test of their own and
    // rely on this one.
    if (a == nullptr || !a->m_bPlayActive || m_solver == nullptr) return;
    Json::Value m;
    if (!msgjson::parse(text, m)) return;
    const std::string cmd = msgjson::stringMember(m, "cmd");
    int count = 0;
    const VersusReaction* reactions = versusReactions(&count);
    for (int i = 0; i < count; ++i) {
        if (!iequals(cmd, reactions[i].cmd)) continue;
        // A null reaction marks a command that is known but needs no action; the search still ends
        // here.
        if (reactions[i].react) reactions[i].react(*this, m);
        return;
    }
}

void PlayScene_mh::onOppSaveData(const Json::Value& m) { versusrules::takeOppWinLose(m); }

// "mg_int" (offer) and "mg_int_a" (answer). Either stops this side's resend; only a scene still
// waiting for its map loads it. A map outside the versus maps is not loaded at all, and the
// offer keeps coming.
void PlayScene_mh::onInitGame(const Json::Value& m, bool offer) {
    AppManager* a = app();
    // The default of -1 fails the range test below, so a message without a usable map is dropped
    // like one with a wrong index. With 10 versus maps, 0 to 9 pass.
    const int map = msgjson::intMember(m, "map1", -1);
    if (a == nullptr || map < 0 || map >= a->m_multiStageCount_mh) return;
    unschedule(ENGINE_TIMER(PlayScene_mh::checkinitGameAckMessage));
    // Once the map is loaded the state has moved on, so a repeated offer does not deal the board a
    // second time.
    if (m_solver->state != StageSolver_mh::kVersusWait) return;
    if (!loadVersusMap(map)) return;
    // Answered only after the load succeeded, because the answer takes its index from
    // multiMapIndex, which loadVersusMap has just set. An answer is not answered again, or the two
    // sides would keep replying to each other.
    if (offer) sendMsg_initGameEnd();
    m_solver->changeState(StageSolver_mh::kReady);
    refreshUi();
}

// Needs an index already checked by the caller. A false return means nothing was dealt; onInitGame
// then sends no answer and leaves the state alone.
bool PlayScene_mh::loadVersusMap(int map) {
    m_solver->multiMapIndex = map;
    m_stageIdx = map;
    m_solver->resetGame();
    if (leaveWhenNothingDealt()) return false;
    initMultiMyBoard();
    initOppBoard();
    m_solver->m_bOppBoardTinted = false;
    // All counters start from the freshly dealt board: with 72 tiles left each becomes 72. From
    // then on onOppTurn overwrites oppRemaining with the count the opponent reports.
    m_solver->multiTileTotal = m_solver->myRemaining = m_solver->oppRemaining = m_solver->remaining;
    return true;
}

// One opponent tile removed (cd 0) or put back (cd 1); the counter first.
void PlayScene_mh::onOppTurn(const Json::Value& m) {
    // Taken from every turn message, even when the slot below is refused and the mini-board stays
    // as it is.
    m_solver->oppRemaining = msgjson::intMember(m, "cn");
    const int action = msgjson::intMember(m, "cd");
    const int floor = msgjson::intMember(m, "l1");
    const int row = msgjson::intMember(m, "r1");
    const int column = msgjson::intMember(m, "c1");
    // The floor, row and column come from the peer, so they are checked before they reach the
    // mini-board. Other action values skip the check because they touch no tile.
    if ((action == 0 || action == 1) && !versusrules::recordSlot(floor, row, column)) {
        // not from a record: no mini-board change
    } else if (action == 1) {
        addOppBlockSprite(floor, row, column);
    } else if (action == 0) {
        removeOppBlockSprite(floor, row, column);
    }
    const int ki = msgjson::intMember(m, "ki");
    const int ti = msgjson::intMember(m, "ti");
    // With ki 0 the turn is accepted whatever its index. With ki 1 the index must grow: after ti
    // 7, another 7 brings no refresh and no acknowledgement, while 8 brings both.
    if (ki == 0 || (ki == 1 && ti > m_lastTurnIndex)) {
        m_lastTurnIndex = ti;
        refreshUi();
        sendMsg_TurnEnd_ACk();
    }
}

// The opponent answered this side's end: the bookkeeping follows.
void PlayScene_mh::onOppEnd(const Json::Value&) {
    // This side had finished and was waiting, so the wait effect and the opponent's tiles are
    // cleared first. Otherwise the message ends a game still in play, unless an end is already
    // under way.
    if (m_solver->state == StageSolver_mh::kVersusEndWait) {
        hideEffectLayer(0);
        removeOppAllBlock();
        m_solver->changeState(StageSolver_mh::kBookkeeping);
    } else if (!m_solver->isGameEndPorcess()) {
        m_solver->changeState(StageSolver_mh::kBookkeeping);
    }
}

// The opponent's game is over: result 0 he won, 1 he did not. A side still playing takes the
// other outcome; a side already ending keeps its own and only answers.
void PlayScene_mh::onOppEndWait(const Json::Value& m) {
    const int result = msgjson::intMember(m, "result");
    if (m_solver->isGameEndPorcess()) {
        // The answer repeats the result just received; this side's own outcome is not sent.
        sendMsg_GameEnd(result);
        return;
    }
    hideEffectLayer(0);
    removeOppAllBlock();
    sendMsg_GameEnd(result);
    // The result is told from the opponent's side and has to be turned round: 1 means he did not
    // win, so this side ends with true; 0 ends it with false.
    m_solver->endGameBattleForced(result == 1, false);
}

// ---------------------------------------------------------------- room events, errors, invitations

// A message popup of the versus game: text, OK only, panel low on the screen.
void PlayScene_mh::showVersusPopup(const char* name, const std::string& text, SEL_PopLayerFunc ok) {
    PopLayer* pop = PopLayer::create();
    if (pop == nullptr) return;
    pop->setName(name);
    pop->hide_Back_Btn();
    pop->setMessage(popText(text).c_str());
    // Centres the button on the panel: a width of 600 puts it at x 300. Without a panel the width
    // counts as 0.
    const float w = pop->m_panel ? pop->m_panel->getContentSize().width : 0.f;
    pop->addOkBtnFrame("common/mh/btn_ok.webp", w * 0.5f, 82, this, ok);
    if (pop->m_panel) pop->m_panel->setPosition(360, 320);
    addLayer(pop, true, 0);
    if (AppManager* a = app()) a->playSoundEffect("MH_POP_WARN");
}

void PlayScene_mh::onSetData(std::string text) {
    AppManager* a = app();
    if (a == nullptr || !a->m_bPlayActive || m_solver == nullptr) return;
    Json::Value m;
    if (!msgjson::parse(text, m)) return;
    // Room notices concern only a versus game against a real opponent; other modes and games
    // against the computer player ignore them.
    if (m_gamemode != 1 || m_bMultiAiPlayer) return;
    const std::string com = msgjson::stringMember(m, "setdatacom");
    // Recorded before the match-over test below, so the opponent's leaving is noted even when the
    // match has already ended.
    if (iequals(com, "oppout")) m_bOppLeft = true;
    // Whichever of the two notices comes first sets m_bMatchOver, so the other one neither stops
    // the game again nor opens a second popup.
    if ((iequals(com, "disconroom") || iequals(com, "oppout")) && m_bMatchOver) return;
    if (iequals(com, "disconroom")) {
        m_bMatchOver = true;
        m_solver->stopGame();
        showVersusPopup("roomDisconnectedPop", keyText("roomdisconnected"),
                        static_cast<SEL_PopLayerFunc>(&PlayScene_mh::OnClick_Quit_End));
    } else if (iequals(com, "oppout")) {
        m_bMatchOver = true;
        // Read before stopGame, so that the forced win depends on whether a game was running when
        // the notice arrived.
        const bool running = m_solver->isRunning;
        m_solver->stopGame();
        // The engine's end bookkeeping books the one win (and sends its scores).
        if (running) m_solver->endGameBattleForced(true, false);
        showVersusPopup("oppOutPop", keyText("oppout"), static_cast<SEL_PopLayerFunc>(&PlayScene_mh::OnClick_Quit_End));
    } else if (iequals(com, "myoutend")) {
        // Only noted; this side's own departure stops nothing here and shows no popup.
        m_bMyLeft = true;
    }
}

void PlayScene_mh::onError(std::string text) {
    if (m_gamemode != 1 || m_bMultiAiPlayer || m_solver == nullptr) return;
    // The error text is shown as it came, never read as a format.
    showVersusPopup("playErrorPop", keyText("playgameerror") + "|[" + text + "]",
                    static_cast<SEL_PopLayerFunc>(&PlayScene_mh::onErrorEndClicked));
}

// In versus play, OK leaves the match and the scene only once the game is ending; while it still
// runs, the click changes nothing here.
void PlayScene_mh::onErrorEndClicked() {
    if (m_gamemode != 1) {
        leaveToMenu();
    } else if (m_solver && m_solver->isGameEndPorcess()) {
        leaveMatchCommand();
        leaveToMenu();
    }
}

void PlayScene_mh::onInvited() {
    if (m_solver) m_solver->m_bInvitedInPlay = true;
}

void PlayScene_mh::OnClick_Invite_End() {
    // A versus match has to be left through the service, which also closes an open rematch
    // question; the other modes only stop the game.
    if (m_gamemode == 1)
        leaveMatchCommand();
    else
        stopGame();
    leaveToMenu();
}

void PlayScene_mh::OnClick_Invite_Cancel() {
    if (AppManager* a = app()) a->m_bInvited = false;
}

// ---------------------------------------------------------------- result buttons and rematch

bool PlayScene_mh::multiResultClick(tagCLICK_EVENT_ID event, bool inside, void (PlayScene_mh::*then)()) {
    if (!isTouchSwitchOn() || !inside) return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    if (AppManager* a = app()) a->playSoundEffect("MH_BTN_CLICK");
    // Both effects are hidden before the action runs, because a rematch or a new search raises one
    // of them again; hiding them afterwards would remove the new one.
    hideEffectLayer(0);
    hideOppWaitEffect(0);
    (this->*then)();
    // The touch counts as taken even when the action does nothing, as with a second press on
    // rematch.
    return true;
}

bool PlayScene_mh::OnClick_multiresult_menu(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    return multiResultClick(event, inside, &PlayScene_mh::multi_result_goMenu);
}

bool PlayScene_mh::OnClick_multiresult_retry(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    return multiResultClick(event, inside, &PlayScene_mh::mulit_result_goRetry);
}

bool PlayScene_mh::OnClick_multiresult_research(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int,
                                                bool inside) {
    return multiResultClick(event, inside, &PlayScene_mh::mulit_result_goResearch);
}

void PlayScene_mh::multi_result_goMenu() {
    if (m_gamemode == 1) leaveMatchCommand();
    leaveToMenu();
}

void PlayScene_mh::mulit_result_goRetry() {
    // Reached from the result button and from Yes in the rematch question. m_bMyRetry lets only
    // the first request through, so the opponent is not sent a second one.
    if (m_gamemode != 1 || m_solver == nullptr || m_solver->m_bMyRetry) return;
    showOppWaitEffect(kOppWaitSeconds);
    sendRetry();
    toast("Wait for other players.");
    m_solver->m_bMyRetry = true;
    // If the opponent asked first, both wishes are now known and the game restarts here. If not,
    // setOppRetry restarts it when his request comes in.
    if (m_solver->isEnded && m_solver->m_bOppRetry) {
        m_solver->stopGame();
        resetGame();
    }
    // The computer player sends no rematch request, so the popup reports the opponent as gone
    // instead of leaving the player waiting.
    if (m_bMultiAiPlayer)
        showVersusPopup("oppOutPop", keyText("oppout"), static_cast<SEL_PopLayerFunc>(&PlayScene_mh::OnClick_Quit_End));
}

void PlayScene_mh::mulit_result_goResearch() {
    if (m_gamemode == 1) leaveMatchCommand();
    showEffectLayer(1, 0);
    // The scene stays up for another 2.5 s after the match was left, so touches are switched off
    // to keep its buttons from acting meanwhile.
    setTouchSwitch(false);
    // Held by AppManager and not by the scene, since the scene is about to be left.
    if (AppManager* a = app()) a->m_bResearchMatch = true;
    scheduleOnce(ENGINE_TIMER(PlayScene_mh::OnClick_mulit_result_goResearch_timer), kResearchDelay);
}

void PlayScene_mh::OnClick_mulit_result_goResearch_timer(float) {
    unschedule(ENGINE_TIMER(PlayScene_mh::OnClick_mulit_result_goResearch_timer));
    leaveToMenu();
}

// Three cases once the opponent asks: with the game over and this player's wish known, restart at
// once; with the game over but no wish yet, show the question; with the game still running, poll
// until it ends.
void PlayScene_mh::setOppRetry(bool retry) {
    if (m_solver == nullptr) return;
    m_solver->m_bOppRetry = retry;
    // A withdrawn wish only clears the flag; a poll already scheduled tests that flag and does not
    // restart.
    if (!retry) return;
    if (m_solver->isEnded && m_solver->m_bMyRetry) {
        m_solver->stopGame();
        resetGame();
    } else if (m_solver->isEnded) {
        if (retryQuestion() != nullptr) return;  // one question at a time
        PopLayer* pop = PopLayer::create();
        if (pop == nullptr) return;
        pop->setName("retryQuestPop");
        pop->hide_Back_Btn();
        pop->setMessage(popText(keyText("multi_retry_quest")).c_str());
        const float w = pop->m_panel ? pop->m_panel->getContentSize().width : 0.f;
        // Yes sits at three quarters of the panel width and No at one quarter: 450 and 150 on a
        // panel 600 wide.
        pop->addYesBtnFrame("common/mh/btn_yes.webp", w * 0.75f, 82, this,
                            static_cast<SEL_PopLayerFunc>(&PlayScene_mh::mulit_result_goRetry));
        pop->addNoBtnFrame("common/mh/btn_no.webp", w * 0.25f, 82, this,
                           static_cast<SEL_PopLayerFunc>(&PlayScene_mh::multi_result_goMenu));
        if (pop->m_panel) {
            pop->m_panel->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
            pop->m_panel->setPosition(360, 640);
        }
        pop->setMessageDimension(400, 250);
        pop->setMessagePositionX(0.5f);
        pop->setMessagePositionY(0.5f);
        addLayer(pop, true, 0);
        if (AppManager* a = app()) a->playSoundEffect("MH_POP_WARN");
    } else {
        // Checked every 0.1 s by setOppRetryCheckTimer, which takes itself off the schedule when
        // it restarts the game.
        schedule(ENGINE_TIMER(PlayScene_mh::setOppRetryCheckTimer), kRetryPoll);
    }
}

// The opponent's open rematch question (one that is closing does not count).
PopLayer* PlayScene_mh::retryQuestion() const {
    for (const _LayerData* d : m_upperLayers) {
        // The upper layers may be of other kinds, for which the cast gives null; the name then
        // tells the rematch question from other popups.
        auto* pop = dynamic_cast<PopLayer*>(d->layer);
        if (pop && !pop->m_bClosing && pop->getName() == "retryQuestPop") return pop;
    }
    return nullptr;
}

// A restart or leaving answers the question: left open, it would lie over the next board.
void PlayScene_mh::closeRetryQuestion() {
    // Without an open question this does nothing, so it can be called on every way out of a match.
    if (PopLayer* pop = retryQuestion()) pop->OnClick_Hide_End();
}

// The opponent asked while this game still ran: both start again once it has ended and this
// player asked too.
void PlayScene_mh::setOppRetryCheckTimer(float) {
    // All three conditions are read afresh at each tick, so the order in which the game ends and
    // the player asks does not matter.
    if (m_solver == nullptr || !m_solver->isEnded || !m_solver->m_bMyRetry || !m_solver->m_bOppRetry) return;
    unschedule(ENGINE_TIMER(PlayScene_mh::setOppRetryCheckTimer));
    m_solver->stopGame();
    resetGame();
}

// Sets this player's wish without telling the opponent, unlike mulit_result_goRetry, which also
// sends it. The toast appears only when the wish changes from off to on.
void PlayScene_mh::setMyRetry(bool retry) {
    if (m_solver == nullptr) return;
    if (retry && !m_solver->m_bMyRetry) toast("Wait for other players.");
    m_solver->m_bMyRetry = retry;
    if (retry && m_solver->isEnded && m_solver->m_bOppRetry) {
        m_solver->stopGame();
        resetGame();
    }
}

void PlayScene_mh::setGiveup(bool gaveUp) {
    if (m_solver == nullptr) return;
    m_solver->m_bOppGaveUp = gaveUp;
    // Set for either value of gaveUp, so the call marks the result as set even when it clears the
    // flag.
    m_solver->m_bResultSet = true;
}

// Books a loss for this side. The game is stopped and the flags are put in their lost state before
// endGameBattleForced runs, so the forced end finds them already settled.
void PlayScene_mh::setMyGiveup() {
    if (m_solver == nullptr) return;
    m_solver->stopGame();
    m_solver->isEnded = true;
    m_solver->m_bMyRetry = m_solver->m_bOppRetry = false;
    m_solver->m_bResultSet = true;
    m_solver->isWin = m_solver->secondResult = m_solver->isRunning = false;
    m_solver->endGameBattleForced(false, false);
}

void PlayScene_mh::batttle_winlose_reset() {}
void PlayScene_mh::makeBattleGame() {}

// A new game on the map the message names ("lv", 0 when missing or not a number).
void PlayScene_mh::setBattleGame(Json::Value message) { versusrules::setBattleGame(*this, message); }

void PlayScene_mh::setTimeOver() {
    // Does nothing once the game has ended or is ending, so a late timeout cannot replace an
    // outcome already reached.
    if (m_gamemode != 1 || m_solver == nullptr || m_solver->isEnded || m_solver->isGameEndPorcess()) return;
    m_solver->endGameBattleForced(true, false);
}

void PlayScene_mh::showOppWaitEffect(float seconds) {
    showObject(m_oppWaitLayer);
    // The effect goes away by itself after the given seconds; a result button hides it sooner.
    scheduleOnce(ENGINE_TIMER(PlayScene_mh::hideOppWaitEffect), seconds);
}

// ---------------------------------------------------------------- link test (nothing starts it)

void PlayScene_mh::sendPingMessage() {
    AppManager* a = app();
    // An answered ping allows the next at once, while unanswered ones are counted. Starting from
    // 0, four pings without a reply raise the count to 4, and the fifth call asks the player
    // instead of sending.
    if (m_bPingAnswered || m_missedPings < 4) {
        playscreen::sendVersusCommand("ping");
        m_bPingAnswered = false;
        m_missedPings += 1;
        // Overwritten by each ping, so a reply is timed from the latest one sent.
        m_pingSentMs = a ? a->m_clockMs : 0;
        return;
    }
    // The count starts afresh before the question is shown, so a later call begins with a new
    // ping.
    m_bPingAnswered = true;
    m_linkRating = 0;
    m_missedPings = 0;
    unschedule(ENGINE_TIMER(PlayScene_mh::pingTick));
    PopLayer* pop = PopLayer::create();
    if (pop == nullptr) return;
    pop->setName("pingErrorPop");
    pop->hide_Back_Btn();
    pop->setMessage(popText(keyText("pingerror")).c_str());
    const float w = pop->m_panel ? pop->m_panel->getContentSize().width : 0.f;
    pop->addYesBtnFrame("common/mh/btn_yes.webp", w * 0.75f, 82, this,
                        static_cast<SEL_PopLayerFunc>(&PlayScene_mh::onPingErrorEndYesClicked));
    pop->addNoBtnFrame("common/mh/btn_no.webp", w * 0.25f, 82, this,
                       static_cast<SEL_PopLayerFunc>(&PlayScene_mh::onPingErrorEndNoClicked));
    if (pop->m_panel) pop->m_panel->setPosition(360, 320);
    pop->setMessagePositionY(0.5f);
    addLayer(pop, true, 0);
    if (a) a->playSoundEffect("MH_POP_WARN");
}

int PlayScene_mh::linkRatingFor(long long replyMs) { return versusrules::linkRating(replyMs); }

void PlayScene_mh::checkPingAckMessage() {
    AppManager* a = app();
    m_bPingAnswered = true;
    m_missedPings = 0;
    // Reply time in milliseconds: a ping sent at clock 1000 and answered at 1180 is rated for 180.
    m_linkRating = linkRatingFor((a ? a->m_clockMs : 0) - m_pingSentMs);
}

void PlayScene_mh::pingTick(float) {}
void PlayScene_mh::onPingErrorEndYesClicked() {}

void PlayScene_mh::onPingErrorEndNoClicked() {
    // The match must be left before the scene goes, so the leave is sent first.
    if (m_gamemode == 1) leaveMatchCommand();
    leaveToMenu();
}

bool CompareTickIncSort(const std::string& a, const std::string& b) {
    Json::Value ma, mb;
    if (!msgjson::parse(a, ma) || !msgjson::parse(b, mb)) return true;
    // Compares the turn indexes as numbers, lowest first, so 9 comes before 10, which a comparison
    // of the texts would reverse.
    return msgjson::intMember(ma, "ti") < msgjson::intMember(mb, "ti");
}
