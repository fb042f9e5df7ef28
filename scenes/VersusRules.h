#pragma once
// Versus rules the two play screens follow alike: the link rating of an answered ping, the
// slots a turn record can name, the opponent's record from his "sendsavedata", and the set-up
// offered by message. Each screen passes itself; what differs stays with the screens.

#include <json/json.h>

#include "core/AppManager.h"
#include "core/MessageJson.h"
#include "core/PlayerDataInfo.h"
#include "engine/Log.h"

namespace versusrules {

// The link rating of a ping answered after replyMs: 4 (fast) down to 0.
inline int linkRating(long long replyMs) {
    if (replyMs <= 500) return 4;
    if (replyMs <= 1000) return 3;
    if (replyMs <= 3000) return 2;
    if (replyMs <= 5000) return 1;
    return 0;
}

// A turn record carries floor, row and column in one byte each: a value outside 0..255 names
// no slot of any board, and such a text changes no mini board (logged).
inline bool recordSlot(int floor, int row, int column) {
    const auto byte = [](int v) { return v >= 0 && v <= 255; };
    if (byte(floor) && byte(row) && byte(column)) return true;
    engine::log(engine::LogPriority::WARN, "versus", "turn text for floor %d, row %d, column %d lies outside a record: no mini-board change",
                floor, row, column);
    return false;
}

// "sendsavedata": the opponent's wins and losses ("win", "lose"; 0 when missing or not an
// integer) into the opponent's record.
inline void takeOppWinLose(const Json::Value& message) {
    AppManager* app = AppManager::peekAppManager();
    if (app == nullptr || app->m_oppInfo == nullptr) return;
    app->m_oppInfo->m_win = msgjson::intMember(message, "win");
    app->m_oppInfo->m_lose = msgjson::intMember(message, "lose");
}

// The set-up offered by message (nothing sends it): the map index of "lv" (0 when missing or
// not an integer), the engine stopped, a new versus set-up.
template <class Screen>
void setBattleGame(Screen& screen, const Json::Value& message) {
    Screen::m_stageIdx = msgjson::intMember(message, "lv", 0);
    if (screen.m_solver) screen.m_solver->stopGame();
    screen.resetGame();
}

}  // namespace versusrules
