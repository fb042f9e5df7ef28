// The versus branches of the Shisen-sho screen: the board maker's set-up with its "mg_int"
// resend, the opponent's messages and room events, the end exchange with draws and the
// time-over rule, the two mini boards, and the versus no-gold overlay and popup.
#include <algorithm>
#include <string>

#include "board/StageData.h"
#include "board/StageSolver.h"
#include "bridge/JavaCalls.h"
#include "bridge/TnPlayGameMessage.h"
#include "core/AppManager.h"
#include "core/MessageJson.h"
#include "engine/engine.h"
#include "foundation/PopLayer.h"
#include "foundation/tnutils.h"
#include "scenes/PlayScreen.h"
#include "scenes/SceneText.h"
#include "scenes/VersusRules.h"
#include "scenes/shisen/PlayScene.h"
#include "scenes/shisen/PlayScreenParts.h"

namespace {

// Runs the two-player side of the screen. The host picks a map and offers it, both sides load it
// through loadVersusMap, and from then on onMessage applies the opponent's turns, pauses and end
// reports to the solver and the mini boards. onSetData handles room events, and the retry methods
// restart the game once both players have asked and the game has ended. The solver holds the
// shared state: its state value and its ended, win, draw and retry flags decide which messages
// still count. leaveMatchCommand marks the match as over, which silences later room reports.
void sound(const char* key) {
    if (AppManager* app = AppManager::peekAppManager()) app->playSoundEffect(key);
}

bool isCmd(const std::string& cmd, const char* name) { return tnutils::iequals(cmd, name); }

}  // namespace

// ---------------------------------------------------------------- set-up

// The board maker's set-up. Against the computer the map is drawn among the versus maps (the
// first when there are none) and play starts with the simulated opponent; against a human the
// map index goes to the peer in "mg_int", resent until answered.
void PlayScene::startVersusSetUp() {
    AppManager* app = AppManager::peekAppManager();
    // Back to 0, so that the numbered turn records of the new game, starting from 1, count as
    // newer than the last one seen.
    m_lastTurnIndex = 0;
    m_bVersusPlayed = false;
    // A rematch question still open belongs to the game that has just ended, so it goes before the
    // next one is set up.
    closeRetryQuestion();
    showObject(m_oppWaitLayer);
    scheduleOnce(ENGINE_TIMER(PlayScene::hideOppWaitEffect), 5.0f);
    if (m_solver) {
        m_solver->m_bMyRetry = false;
        m_solver->m_bOppRetry = false;
        m_solver->m_bOppGaveUp = false;
        m_solver->decided = true;
    }
    const bool host = app && app->m_bHost && *app->m_bHost;
    // A guest stops here and waits in kVersusWait; its map comes with the host's "mg_int".
    if (!m_solver || !host) return;
    if (!m_bMultiAiPlayer) {
        // Gives 0 to 9, the same range that onMessage accepts from the peer. The host does not
        // load the map yet: it does so when the answer arrives.
        m_solver->multiMapIndex = static_cast<int>(tnutils::rand() % 10u);
        sendMsg_initGame();
        schedule(ENGINE_TIMER(PlayScene::checkinitGameAckMessage), 1.0f);
        return;
    }
    const int maps = app->m_multiStageCount;
    // The test for zero maps also avoids a remainder by zero. With 6 maps, for example, the draw
    // gives 0 to 5.
    const int map = maps > 0 ? static_cast<int>(tnutils::rand() % static_cast<unsigned>(maps)) : 0;
    // On failure loadVersusMap has already arranged the way back to the menu, so the simulated
    // opponent must not be started.
    if (!loadVersusMap(map)) return;
    m_solver->aiActive = true;
    m_solver->m_bOppRetry = false;
}

// Resend of the board maker's "mg_int": first after 1 s, then every 0.5 s until answered.
void PlayScene::checkinitGameAckMessage(float) {
    // Removing the timer first lets the schedule below replace the 1 second interval with half a
    // second. It also means that the early return leaves no timer running.
    unschedule(ENGINE_TIMER(PlayScene::checkinitGameAckMessage));
    if (m_bMultiAiPlayer || !m_solver) return;
    sendMsg_initGame();
    schedule(ENGINE_TIMER(PlayScene::checkinitGameAckMessage), 0.5f);
}

// Loads versus map `map`, fills both mini boards and sets the counters; false (and back to
// the menu) when the map deals nothing.
bool PlayScene::loadVersusMap(int map) {
    // Both indices are set before resetGame deals, so the solver and the scene agree on the map.
    m_solver->multiMapIndex = map;
    m_stageIdx = map;
    m_solver->resetGame();
    if (!m_solver->hasLayout()) {
        leaveWithoutLayout();
        return false;
    }
    // The mini boards copy the solver's cells, so they are filled after the deal and after the
    // check that there is a layout.
    initMultiMyBoard(map);
    initOppBoard(map);
    m_solver->m_bOppBoardTinted = false;
    // Both players start from the same deal, so the total and both remaining counts take the
    // solver's own count of tiles.
    m_solver->multiTileTotal = m_solver->myRemaining = m_solver->oppRemaining = m_solver->remaining;
    m_solver->changeState(StageSolver::kReady);
    return true;
}

// ---------------------------------------------------------------- mini boards

namespace {

// Returns the node that carries a board's small tiles, creating it on first use and finding it by
// name afterwards. Scale and offset are set on this holder, so the board node itself stays as it
// is.
engine::Node* miniTiles(engine::Node* board) {
    if (!board) return nullptr;
    engine::Node* holder = board->getChildByName("miniTiles");
    if (!holder) {
        holder = engine::Node::create();
        holder->setName("miniTiles");
        holder->setAnchorPoint(engine::Vec2(0, 0));
        board->addChild(holder);
    }
    return holder;
}

// Gives back the reference that addMiniTile took for the list, after detaching the tile from its
// parent. Clearing the list at the end keeps the released pointers from being used again.
void dropMiniTiles(std::vector<engine::Node*>& tiles) {
    for (engine::Node* t : tiles) {
        t->removeFromParent();
        t->release();
    }
    tiles.clear();
}

}  // namespace

bool PlayScene::fillMiniBoard(engine::Node* board, std::vector<engine::Node*>& tiles) {
    // The old tiles go before any check, so a missing board or solver leaves an empty list and not
    // tiles of an earlier game.
    dropMiniTiles(tiles);
    engine::Node* holder = miniTiles(board);
    if (!holder || !m_solver) return false;
    holder->removeAllChildren();
    const int W = m_solver->NC, H = m_solver->NR;
    if (W <= 0 || H <= 0) return false;
    // Fits the grid into 88 by 106 with one scale for both directions. For W 18 and H 10, a is 161
    // and b is 105, so s is the smaller of 0.547 and 1.01. A grid with a single row or column
    // makes a or b negative, and the scale is then 1.
    const float a = 10.0f * W - 19, b = 13.0f * H - 25;
    const float s = (a > 0 && b > 0) ? std::min(88.0f / a, 106.0f / b) : 1.0f;
    m_miniBoardScale = s;
    // Centres the scaled grid and adds a fixed offset of 14 and 25. In the 18 by 10 example the
    // width fills all 88, so x is 14; the height is about 57.4, which puts y at about 49.3.
    holder->setPosition((88 - s * a) * 0.5f + 14, (106 - s * b) * 0.5f + 25);
    holder->setScale(s);
    for (int row = H - 1; row >= 0; --row)
        for (int column = W - 1; column >= 0; --column) {
            const size_t i = static_cast<size_t>(row * W + column);
            // Cells are stored row by row, so with W 18, row 2 and column 3 are at index 39. The
            // size test guards against a cell list shorter than the grid, and only cells of type 1
            // get a tile.
            if (i < m_solver->cellTypes.size() && m_solver->cellTypes[i] == 1) addMiniTile(board, tiles, 0, row, column);
        }
    return true;
}

void PlayScene::addMiniTile(engine::Node* board, std::vector<engine::Node*>& tiles, int floor, int row, int column) {
    engine::Node* holder = miniTiles(board);
    if (!holder || !m_solver) return;
    const int W = m_solver->NC, H = m_solver->NR;
    engine::Sprite* t = ssparts::image("game/mini_card.webp", "miniTile");
    // Rows count downwards while y grows upwards, hence H minus row. With H 10, row 0 lies at y
    // 105 and row 1 at 92.
    t->setPosition(10.0f * column - 5, 13.0f * (H - row) - 25);
    // The tag is built from floor, row and column, and is how removeMiniTile finds the tile again.
    t->setTag(miniTileTag(floor, row, column));
    // Each cell gets its own z-order: with W 18, row 0 uses 1 to 18 and row 1 uses 19 to 36. Lower
    // rows thus cover higher ones, and within a row the left tile covers its right neighbour.
    holder->addChild(t, W * (row + 1) - column);
    t->retain();  // the list holds its tiles
    tiles.push_back(t);
}

void PlayScene::removeMiniTile(std::vector<engine::Node*>& tiles, int floor, int row, int column) {
    const int tag = miniTileTag(floor, row, column);
    auto it = std::find_if(tiles.begin(), tiles.end(), [tag](engine::Node* n) { return n->getTag() == tag; });
    // A cell without a tile in the list is ignored, so a repeated removal changes nothing.
    if (it == tiles.end()) return;
    (*it)->removeFromParent();
    (*it)->release();
    tiles.erase(it);
}

namespace {

// Removes a tile by its pointer and not by its cell. A pointer that is not in this list is left
// alone, so a tile of the other board cannot be released here. The entry is erased before the
// release, which may free the tile.
void removeGivenTile(std::vector<engine::Node*>& tiles, engine::Node* tile) {
    if (!tile) return;
    auto it = std::find(tiles.begin(), tiles.end(), tile);
    if (it == tiles.end()) return;
    tiles.erase(it);
    tile->removeFromParent();
    tile->release();
}

}  // namespace

void PlayScene::removeMultiMypBlock(engine::Node* tile) { removeGivenTile(m_myBoardTiles, tile); }
void PlayScene::removeOppBlock(engine::Node* tile) { removeGivenTile(m_oppBoardTiles, tile); }

void PlayScene::removeOppAllBlock() {
    dropMiniTiles(m_oppBoardTiles);
    if (m_oppMiniBoard) {
        // The board node outlives the tiles, so a running action or a tint on it would carry over
        // into the next game. White restores the normal colours.
        m_oppMiniBoard->stopAllActions();
        m_oppMiniBoard->setColor(engine::Color3B(255, 255, 255));
    }
}

void PlayScene::initMultiMyBoard(int) { fillMiniBoard(m_myMiniBoard, m_myBoardTiles); }
void PlayScene::initOppBoard(int) {
    // Called for the reset of actions and colour; the tiles alone would be dropped by
    // fillMiniBoard as well.
    removeOppAllBlock();
    fillMiniBoard(m_oppMiniBoard, m_oppBoardTiles);
}
void PlayScene::removeMultiMyAllBlock() { dropMiniTiles(m_myBoardTiles); }

void PlayScene::removeOppBlockSprite(int floor, int row, int column) { removeMiniTile(m_oppBoardTiles, floor, row, column); }
void PlayScene::addOppBlockSprite(int floor, int row, int column) {
    addMiniTile(m_oppMiniBoard, m_oppBoardTiles, floor, row, column);
}
void PlayScene::addMultiMyBlockSprite(int floor, int row, int column) {
    addMiniTile(m_myMiniBoard, m_myBoardTiles, floor, row, column);
}
void PlayScene::removeMultiMyBlockSprite(int floor, int row, int column) {
    removeMiniTile(m_myBoardTiles, floor, row, column);
}
void PlayScene::reFreshOppBoard() {}
void PlayScene::reFreshMultiMyBoard() {}

// ---------------------------------------------------------------- sends

void PlayScene::sendGiveup() {
    Json::Value message(Json::objectValue);
    message["cmd"] = "mg_gvup";
    sendVersusMessage(message);
}
// One flat grid: the record's floor byte is always 0.
void PlayScene::sendMsg_TurnEnd(bool, int, int, int remaining, int, int column, int row, int action) {
    playscreen::sendTurnRecord(remaining, m_solver ? m_solver->removedCount : 0, 0, column, row, action);
}
void PlayScene::sendMsg_GameEnd_Wait(int result) { playscreen::sendGameEndWait(*this, result); }
void PlayScene::sendMsg_GameEnd(int result) { playscreen::sendEndMessage("mg_end", result); }

// The offer and its answer differ in the command and both carry the map index, so the receiver of
// either one can load the map from the message itself.
void PlayScene::sendMsg_initGame() { playscreen::sendMapMessage("mg_int", m_solver ? m_solver->multiMapIndex : 0); }
void PlayScene::sendMsg_initGameEnd() { playscreen::sendMapMessage("mg_int_a", m_solver ? m_solver->multiMapIndex : 0); }
void PlayScene::sendMsg_TurnEnd_ACk() { playscreen::sendVersusCommand("mg_trnd_a"); }
void PlayScene::sendRetry() { playscreen::sendVersusCommand("mg_rty"); }
void PlayScene::sendMsg_TimeOver() { playscreen::sendVersusCommand("mg_tmovr"); }
void PlayScene::sendMsg_Pause() { playscreen::sendVersusCommand("mg_pas"); }
void PlayScene::sendMsg_Resume() { playscreen::sendVersusCommand("mg_res"); }

// ---------------------------------------------------------------- the opponent's messages

void PlayScene::onMessage(std::string text) {
    AppManager* app = AppManager::peekAppManager();
    // Messages that arrive while no play is active, or before the solver exists, are dropped
    // unread.
    if (!app || !app->m_bPlayActive || !m_solver) return;
    Json::Value m;
    if (!msgjson::parse(text, m) || !m.isObject()) return;
    const std::string cmd = msgjson::stringMember(m, "cmd");
    StageSolver* e = m_solver;
    if (isCmd(cmd, "pingack")) {
        checkPingAckMessage();
    } else if (isCmd(cmd, "sendsavedata")) {
        versusrules::takeOppWinLose(m);
    } else if (isCmd(cmd, "mg_int") || isCmd(cmd, "mg_int_a")) {
        // The peer's index chooses a record: only an index of the ten versus maps is taken; any
        // other text changes nothing, and this side's own offer keeps coming.
        const int map = msgjson::intMember(m, "map1", -1);
        if (map < 0 || map >= 10) return;
        // Either message settles the map, so this side stops offering its own.
        unschedule(ENGINE_TIMER(PlayScene::checkinitGameAckMessage));
        // Loading is allowed only while waiting for a map. A repeated offer that arrives after the
        // load finds another state and cannot deal the board again in the middle of a game.
        if (e->state != StageSolver::kVersusWait) return;
        if (!loadVersusMap(map)) return;
        // The offer is answered but the answer is not, so the exchange ends here. The host loads
        // its own board when it receives that answer.
        if (isCmd(cmd, "mg_int")) sendMsg_initGameEnd();
        refreshUi();
    } else if (isCmd(cmd, "mg_trnd")) {
        e->oppRemaining = msgjson::intMember(m, "cn");
        const int action = msgjson::intMember(m, "cd");
        const int floor = msgjson::intMember(m, "l1"), row = msgjson::intMember(m, "r1"),
                  column = msgjson::intMember(m, "c1");
        // Action 1 puts a tile back on the opponent's mini board and 0 takes one off; other values
        // leave the board alone. The slot numbers come from the peer, so recordSlot has to accept
        // them before they are used.
        if ((action == 0 || action == 1) && versusrules::recordSlot(floor, row, column)) {
            if (action == 1)
                addOppBlockSprite(floor, row, column);
            else
                removeOppBlockSprite(floor, row, column);
        }
        const int ki = msgjson::intMember(m, "ki"), ti = msgjson::intMember(m, "ti");
        // A record with ki 0 is accepted whatever its index; with ki 1 its index must be above the
        // last one. After index 7, a repeated 7 is neither counted nor acknowledged, while 8 is.
        if (ki == 0 || (ki == 1 && ti > m_lastTurnIndex)) {
            m_lastTurnIndex = ti;
            e->oppRemoved = msgjson::intMember(m, "sc");
            refreshUi();
            sendMsg_TurnEnd_ACk();
        }
    } else if (isCmd(cmd, "mg_tmovr")) {
        // A report that comes after the game has ended, or while it is ending, must not decide the
        // result a second time.
        if (m_gamemode == 1 && !e->ended && !e->isGameEndPorcess()) setTimeOver();
    } else if (isCmd(cmd, "mg_pas")) {
        setPaues(true);
    } else if (isCmd(cmd, "mg_res")) {
        setPaues(false);
    } else if (isCmd(cmd, "mg_gvup")) {
        e->m_bOppGaveUp = true;
        e->decided = true;
    } else if (isCmd(cmd, "mg_rty")) {
        setOppRetry(true);
    } else if (isCmd(cmd, "mg_end")) {
        // Counts only while this side waits for the end exchange. The bookkeeping state then takes
        // over from the waiting state.
        if (e->state != StageSolver::kVersusEndWait) return;
        hideEffectLayer(0);
        removeOppAllBlock();
        e->changeState(StageSolver::kBookkeeping);
    } else if (isCmd(cmd, "mg_end_w")) {
        const int result = msgjson::intMember(m, "result");
        if (!e->ended && !e->isGameEndPorcess()) {
            hideEffectLayer(0);
            removeOppAllBlock();
            // The result is stored before the state changes, so that it is in place when the
            // bookkeeping begins. A result of 1 is a win for this side, 2 is a draw, and any other
            // value is a loss.
            e->decided = e->ended = e->endMarked = true;
            e->win = result == 1;
            e->draw = result == 2;
            e->running = false;
            e->m_bOppGaveUp = e->m_bMyRetry = e->m_bOppRetry = false;
            e->changeState(StageSolver::kBookkeeping);
        }
        // Sent even when this side had already ended, because the peer leaves its waiting state
        // when "mg_end" arrives.
        sendMsg_GameEnd(result);
    }
}

// Time over in versus play: the side with fewer tiles left wins, equal counts draw.
void PlayScene::setTimeOver() {
    if (m_gamemode != 1 || !m_solver || m_solver->ended || m_solver->isGameEndPorcess()) return;
    // Starts at 0, which counts as a loss for this side; 1 is passed on as a win and 2 as a draw.
    int result = 0;
    m_solver->multiTimeOverResultCheck(&result);
    m_solver->endGameBattleForced(result == 1, result == 2);
}

// ---------------------------------------------------------------- room events

namespace {

// A popup with one OK; the text is shown as it is (never used as a format).
void okPopup(PlayScene& scene, const char* name, std::string text, SEL_PopLayerFunc ok) {
    PopLayer* pop = PopLayer::create();
    if (!pop) return;
    pop->setName(name);
    pop->hide_Back_Btn();
    pop->setMessage(scenetext::lines(std::move(text)).c_str());
    // The button is centred on the panel's width, or on an assumed width of 640 when there is no
    // panel, which puts it at x 320.
    const float w = pop->m_panel ? pop->m_panel->getContentSize().width : 640;
    pop->addOkBtnFrame("common/bt_ok.webp", w * 0.5f, 82, &scene, ok);
    if (pop->m_panel) pop->m_panel->setPosition(360, 320);
    scene.addLayer(pop, true, 0);
    sound("POP_WARN");
}

// Looks up the text by key and uses OK to run OnClick_Quit_End, so this suits events after which
// the match cannot go on.
void roomPopup(PlayScene& scene, const char* name, const char* key) {
    okPopup(scene, name, scenetext::keyText(key), poplayer_selector(PlayScene::OnClick_Quit_End));
}

}  // namespace

void PlayScene::onSetData(std::string text) {
    AppManager* app = AppManager::peekAppManager();
    if (!app || !app->m_bPlayActive || !m_solver) return;
    Json::Value m;
    if (!msgjson::parse(text, m) || !m.isObject()) return;
    // Room events matter only in a match against a human; other modes and the computer opponent
    // ignore them.
    if (m_gamemode != 1 || m_bMultiAiPlayer) return;
    const std::string event = msgjson::stringMember(m, "setdatacom");
    // Noted before the test for a finished match, so the opponent's leaving is recorded even when
    // no popup follows.
    if (isCmd(event, "oppout")) m_bOppLeft = true;
    // Once this match is over (left, or already ended by a report), the transport's later
    // reports of the same connection show nothing more.
    if ((isCmd(event, "disconroom") || isCmd(event, "oppout")) && m_bMatchOver) return;
    if (isCmd(event, "disconroom")) {
        m_bMatchOver = true;
        m_solver->stopGame();
        roomPopup(*this, "roomDisconnectedPop", "roomdisconnected");
    } else if (isCmd(event, "oppout")) {
        m_bMatchOver = true;
        // Read before stopGame, because the question is whether play was under way when the
        // opponent left. A win is given only in that case.
        const bool wasRunning = m_solver->running;
        m_solver->stopGame();
        // The engine's end bookkeeping records the one win.
        if (wasRunning) m_solver->endGameBattleForced(true, false);
        roomPopup(*this, "oppOutPop", "oppout");
    } else if (isCmd(event, "myoutend")) {
        m_bMyLeft = true;
    }
}

// ---------------------------------------------------------------- no gold in versus play

void PlayScene::showMultiNoGoldLayer() { showObject(m_multiNoGoldLayer); }
void PlayScene::hideMultiNoGoldLayer() { hideObject(m_multiNoGoldLayer); }

bool PlayScene::OnClick_multiNoGoldEnd(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    if (!isTouchSwitchOn() || !inside) return false;
    // Began and moved return true without acting, so the click can go on to its end. The overlay
    // closes when the touch ends inside the button.
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    sound("BTN_CLICK");
    hideMultiNoGoldLayer();
    return true;
}

void PlayScene::multiContinueByNoGoldGameOver() {
    hideEffectLayer(0);
    // Win and draw are both false, so the game ends as a loss.
    if (m_solver && m_gamemode >= 0 && m_gamemode <= 2) m_solver->endGame(false, false);
}

// ---------------------------------------------------------------- errors and invitations

void PlayScene::onError(std::string text) {
    if (m_gamemode != 1 || m_bMultiAiPlayer) return;
    // The "|" puts the reported text on a line of its own, in square brackets, below the general
    // message.
    okPopup(*this, "playErrorPop", scenetext::popText(scenetext::keyText("playgameerror") + "|[" + text + "]"),
            poplayer_selector(PlayScene::onErrorEndClicked));
}

// Outside versus play, or once the versus game is ending, the error leaves for the menu; a
// running versus game goes on.
void PlayScene::onErrorEndClicked() {
    if (m_gamemode == 1) {
        if (!m_solver || !m_solver->isGameEndPorcess()) return;
        leaveMatchCommand();
    }
    leaveToMenu();
}

void PlayScene::onInvited() {
    if (m_solver) m_solver->m_bInvitedInPlay = true;
}

// ---------------------------------------------------------------- versus result and rematch

namespace {

// Shared touch handling for the versus result buttons. The effect layer and the waiting overlay
// are hidden before act runs, because act may show them again: the rematch shows the waiting
// overlay and the new search shows the effect layer.
template <class F>
bool resultClick(PlayScene& scene, tagCLICK_EVENT_ID event, bool inside, F act) {
    if (!scene.isTouchSwitchOn() || !inside) return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    sound("BTN_CLICK");
    scene.hideEffectLayer(0);
    scene.hideObject(scene.m_oppWaitLayer);
    act();
    return true;
}

}  // namespace

bool PlayScene::OnClick_multiresult_menu(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    return resultClick(*this, event, inside, [this] { multi_result_goMenu(); });
}
bool PlayScene::OnClick_multiresult_retry(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    return resultClick(*this, event, inside, [this] { mulit_result_goRetry(); });
}

void PlayScene::multi_result_goMenu() {
    if (m_gamemode == 1) leaveMatchCommand();
    leaveToMenu();
}

// This player's rematch request; the game restarts once both asked and the game has ended.
void PlayScene::mulit_result_goRetry() {
    // A second tap on rematch finds m_bMyRetry set and sends nothing more.
    if (m_gamemode != 1 || !m_solver || m_solver->m_bMyRetry) return;
    showObject(m_oppWaitLayer);
    scheduleOnce(ENGINE_TIMER(PlayScene::hideOppWaitEffect), 5.0f);
    sendRetry();
    toast("Wait for other players.");
    m_solver->m_bMyRetry = true;
    // Covers the case where the opponent asked first. If this player is first, setOppRetry does
    // the restart when the other request arrives. In both cases resetGame leads to
    // startVersusSetUp, which clears the two flags.
    if (m_solver->ended && m_solver->m_bOppRetry) {
        m_solver->stopGame();
        resetGame();
    }
    // The computer opponent sends no rematch request, so the player is told that the opponent has
    // left, and OK leads out.
    if (m_bMultiAiPlayer) roomPopup(*this, "oppOutPop", "oppout");
}

// The opponent's rematch request.
void PlayScene::setOppRetry(bool retry) {
    if (!m_solver) return;
    m_solver->m_bOppRetry = retry;
    if (!retry) return;
    // Both have asked and the game is over, so the restart needs no question.
    if (m_solver->ended && m_solver->m_bMyRetry) {
        m_solver->stopGame();
        resetGame();
    } else if (m_solver->ended) {
        // One question at a time: a further request while it is open changes nothing.
        if (upperPopup("retryQuestPop")) return;
        PopLayer* pop = PopLayer::create();
        if (!pop) return;
        pop->setName("retryQuestPop");
        pop->hide_Back_Btn();
        pop->setMessage(scenetext::keyLines("multi_retry_quest").c_str());
        // Yes and no sit at three quarters and one quarter of the panel. With the width of 640
        // used when there is no panel, that is x 480 and x 160.
        const float w = pop->m_panel ? pop->m_panel->getContentSize().width : 640;
        pop->addYesBtnFrame("common/mh/btn_yes.webp", w * 0.75f, 82, this,
                            poplayer_selector(PlayScene::mulit_result_goRetry));
        pop->addNoBtnFrame("common/mh/btn_no.webp", w * 0.25f, 82, this,
                           poplayer_selector(PlayScene::multi_result_goMenu));
        if (pop->m_panel) {
            pop->m_panel->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
            pop->m_panel->setPosition(360, 640);
        }
        pop->setMessageDimension(400, 250);
        pop->setMessagePositionX(0.5f);
        pop->setMessagePositionY(0.5f);
        addLayer(pop, true, 0);
        sound("POP_WARN");
    } else {
        // Polls ten times a second, since the request may come before this game's end and before
        // this player's own answer.
        schedule(ENGINE_TIMER(PlayScene::setOppRetryCheckTimer), 0.1f);
    }
}

// The opponent asked while this game still ran: the rematch waits for both and for the end.
void PlayScene::setOppRetryCheckTimer(float) {
    // The timer keeps running until the game has ended and both flags are set. It is removed
    // before the restart, so one agreement restarts the game once.
    if (!m_solver || !m_solver->ended || !m_solver->m_bMyRetry || !m_solver->m_bOppRetry) return;
    unschedule(ENGINE_TIMER(PlayScene::setOppRetryCheckTimer));
    m_solver->stopGame();
    resetGame();
}

// The versus result's menu and rematch buttons.
void PlayScene::buildVersusButtons() {
    if (!m_multiResultLayer) return;
    m_multiMenuBtn = ssparts::button("common/mh/result_btn_menu.webp", "multiMenuBtn", this,
                                     click_selector(PlayScene::OnClick_multiresult_menu));
    m_multiMenuBtn->setPosition(180, 240);
    m_multiResultLayer->addChild(m_multiMenuBtn);
    m_multiRetryBtn = ssparts::button("common/mh/result_btn_retry.webp", "multiRetryBtn", this,
                                      click_selector(PlayScene::OnClick_multiresult_retry));
    m_multiRetryBtn->setPosition(540, 240);
    // Hidden at first while the menu button is visible; whoever shows the result has to turn it
    // on.
    m_multiRetryBtn->setVisible(false);
    m_multiResultLayer->addChild(m_multiRetryBtn);
}

void PlayScene::OnClick_mulit_result_goResearch_timer(float) {
    unschedule(ENGINE_TIMER(PlayScene::OnClick_mulit_result_goResearch_timer));
    leaveToMenu();
}

bool PlayScene::OnClick_multiresult_research(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int,
                                             bool inside) {
    return resultClick(*this, event, inside, [this] { mulit_result_goResearch(); });
}

// Search again: out of the match, the spinner, and the menu reopens the lobby.
void PlayScene::mulit_result_goResearch() {
    if (m_gamemode == 1) leaveMatchCommand();
    showEffectLayer(1, 0);
    // Touches stay off for the 2.5 seconds until the menu opens, so no other button can start a
    // second way out.
    setTouchSwitch(false);
    // Set before the screen is left, so the flag is in place by the time the menu opens.
    if (AppManager* app = AppManager::peekAppManager()) app->m_bResearchMatch = true;
    scheduleOnce(ENGINE_TIMER(PlayScene::OnClick_mulit_result_goResearch_timer), 2.5f);
}

void PlayScene::setMyRetry(bool retry) {
    if (!m_solver) return;
    // The notice appears when the flag goes from false to true, not on a repeated call.
    if (retry && !m_solver->m_bMyRetry) toast("Wait for other players.");
    m_solver->m_bMyRetry = retry;
    if (retry && m_solver->ended && m_solver->m_bOppRetry) {
        m_solver->stopGame();
        resetGame();
    }
}

void PlayScene::setGiveup(bool gaveUp) {
    if (!m_solver) return;
    m_solver->m_bOppGaveUp = gaveUp;
    m_solver->decided = true;
}

void PlayScene::setMyGiveup() {
    if (!m_solver) return;
    // The game is stopped first, then marked as ended and decided with no rematch wanted. The
    // forced end is given neither win nor draw, so giving up counts as a loss.
    m_solver->stopGame();
    m_solver->ended = true;
    m_solver->m_bMyRetry = m_solver->m_bOppRetry = false;
    m_solver->decided = true;
    m_solver->win = m_solver->draw = m_solver->running = false;
    m_solver->endGameBattleForced(false, false);
}

void PlayScene::showOppWaitEffect(float seconds) {
    showObject(m_oppWaitLayer);
    scheduleOnce(ENGINE_TIMER(PlayScene::hideOppWaitEffect), seconds);
}

void PlayScene::OnClick_Invite_End() {
    // A versus game has a peer and leaves through the match command; in the other modes stopping
    // the solver is enough.
    if (m_gamemode == 1) {
        leaveMatchCommand();
    } else if (m_solver) {
        m_solver->stopGame();
    }
    leaveToMenu();
}

void PlayScene::OnClick_Invite_Cancel() {
    if (AppManager* app = AppManager::peekAppManager()) app->m_bInvited = false;
}

// ---------------------------------------------------------------- link test

void PlayScene::sendPingMessage() {
    AppManager* app = AppManager::peekAppManager();
    // Without answers the count goes 1, 2, 3, 4 over four pings, and the fifth call gives up the
    // link. An answer in between sets the count back to 0, so only silence in a row leads to the
    // popup.
    if (m_bPingAnswered || m_missedPings < 4) {
        playscreen::sendVersusCommand("ping");
        m_bPingAnswered = false;
        ++m_missedPings;
        // The send time is kept for checkPingAckMessage, which takes the difference as the round
        // trip.
        m_lastPingTime = app ? app->m_clockMs : 0;
        return;
    }
    // The counters return to their starting values, so a later link test begins afresh. The rating
    // of 0 stays until an answer is measured.
    m_bPingAnswered = true;
    m_linkRating = 0;
    m_missedPings = 0;
    unschedule(ENGINE_TIMER(PlayScene::pingTick));
    PopLayer* pop = PopLayer::create();
    if (!pop) return;
    pop->setName("pingErrorPop");
    pop->hide_Back_Btn();
    pop->setMessage(scenetext::popText(scenetext::keyText("pingerror")).c_str());
    const float w = pop->m_panel ? pop->m_panel->getContentSize().width : 640;
    pop->addYesBtnFrame("common/mh/btn_yes.webp", w * 0.75f, 82, this,
                        poplayer_selector(PlayScene::onPingErrorEndYesClicked));
    pop->addNoBtnFrame("common/mh/btn_no.webp", w * 0.25f, 82, this,
                       poplayer_selector(PlayScene::onPingErrorEndNoClicked));
    if (pop->m_panel) pop->m_panel->setPosition(360, 320);
    pop->setMessagePositionY(0.5f);
    addLayer(pop, true, 0);
    sound("POP_WARN");
}

void PlayScene::checkPingAckMessage() {
    AppManager* app = AppManager::peekAppManager();
    m_bPingAnswered = true;
    m_missedPings = 0;
    // The rating comes from the time since the latest ping. A late answer to an earlier ping is
    // therefore measured from the newer one.
    m_linkRating = versusrules::linkRating((app ? app->m_clockMs : 0) - m_lastPingTime);
}

void PlayScene::pingTick(float) {}
void PlayScene::onPingErrorEndYesClicked() {}
void PlayScene::onPingErrorEndNoClicked() {
    if (m_gamemode == 1) leaveMatchCommand();
    leaveToMenu();
}

// ---------------------------------------------------------------- leaving the match

void PlayScene::leaveMatchCommand() {
    // Set before the leave message goes out, so that onSetData shows no popup for room reports
    // caused by this departure.
    m_bMatchOver = true;
    closeRetryQuestion();
    playscreen::sendLeaveMatch();
}

PopLayer* PlayScene::upperPopup(const char* name) const {
    // The cast skips upper layers that are not popups. The name alone identifies the popup, so it
    // must match the one given to setName when it was created.
    for (const _LayerData* d : m_upperLayers)
        if (auto* pop = dynamic_cast<PopLayer*>(d->layer); pop && pop->getName() == name) return pop;
    return nullptr;
}

// Closed as its own buttons close it (later in the frame), so that a question whose yes is
// running the restart is not freed under its own handler.
void PlayScene::closeRetryQuestion() {
    if (PopLayer* pop = upperPopup("retryQuestPop")) pop->OnClick_Hide_End();
}

// ---------------------------------------------------------------- offered; nothing calls them

void PlayScene::batttle_winlose_reset() {}
void PlayScene::makeBattleGame() {}
void PlayScene::setBattleGame(Json::Value message) { versusrules::setBattleGame(*this, message); }
