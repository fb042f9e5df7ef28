// The versus sends of the Mahjong scene: every inner message goes to the opponent as
// {"cmd":"sndmsg","rmsg":<styled text>}; the turn record goes as binary data.
#include <json/json.h>

#include "board/StageSolver_mh.h"
#include "scenes/PlayScreen.h"
#include "scenes/mahjong/PlayScene_mh.h"

void PlayScene_mh::sendVersusMessage(const Json::Value& message) { playscreen::sendVersusMessage(message); }

void PlayScene_mh::sendMsg_TurnEnd(bool, int, int, int remaining, int floor, int column, int row, int action) {
    playscreen::sendTurnRecord(remaining, m_solver ? m_solver->removedCount : 0, floor, column, row, action);
}

void PlayScene_mh::sendMsg_GameEnd_Wait(int result) { playscreen::sendGameEndWait(*this, result); }

void PlayScene_mh::sendMsg_GameEnd(int result) { playscreen::sendEndMessage("mg_end", result); }

void PlayScene_mh::sendMsg_initGame() {
    Json::Value message(Json::objectValue);
    message["cmd"] = "mg_int";
    message["map1"] = m_solver ? m_solver->multiMapIndex : 0;
    sendVersusMessage(message);
}

void PlayScene_mh::sendGiveup() {
    Json::Value message(Json::objectValue);
    message["cmd"] = "mg_gvup";
    sendVersusMessage(message);
}

// The host's map offer is repeated, first after 1.0 s and then every 0.5 s, until the guest
// answers (the answer unschedules it).
void PlayScene_mh::checkinitGameAckMessage(float) {
    unschedule(ENGINE_TIMER(PlayScene_mh::checkinitGameAckMessage));
    if (m_bMultiAiPlayer) return;
    sendMsg_initGame();
    schedule(ENGINE_TIMER(PlayScene_mh::checkinitGameAckMessage), 0.5f);
}
