// The engine's and the screen's calls whose work belongs to the results, items, offers,
// reward gauge, gift, tutorial and versus parts of the screen. Until those are built the
// calls here keep the screen consistent and do nothing more.
#include <string>

#include "board/StageSolver.h"
#include "core/AppManager.h"
#include "engine/engine.h"
#include "foundation/tnutils.h"
#include "scenes/PlayScreen.h"
#include "scenes/shisen/PlayScene.h"

// ---- purchases and rewarded videos ----
void PlayScene::onPurchasedEnd(std::string) {
    playscreen::showGold({m_noMoveGoldLabel, m_noTimeGoldLabel, m_resultGoldLabel});
}
void PlayScene::onChangeState(bool) {}
void PlayScene::onReward(int) { refreshUi(); }
void PlayScene::checkReview() {}

// ---- items ----
void PlayScene::refreshItemOpen() {}

// The full-screen dimmer takes every touch while the screen takes touches, so nothing below
// an open overlay is reached.
bool PlayScene::onClick_BlackBack(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool) {
    if (!isTouchSwitchOn()) return false;
    return event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED || event == CLICK_EVENT_ENDED;
}
// Taps on the empty board fall through to the board view.
bool PlayScene::OnClick_stage_back(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID, int, bool) { return false; }
bool PlayScene::OnClick_Item(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID, int, bool) { return false; }

// ---- versus ----
// The board maker's set-up. Against the computer the map is drawn among the versus maps (the
// first when there are none) and play starts with the simulated opponent; the exchange with a
// human opponent belongs to the versus work.
void PlayScene::startVersusSetUp() {
    AppManager* app = AppManager::peekAppManager();
    const bool host = app && app->m_bHost && *app->m_bHost;
    if (!m_solver || !host || !m_bMultiAiPlayer) return;
    const int maps = app->m_multiStageCount;
    const int map = maps > 0 ? static_cast<int>(tnutils::rand() % static_cast<unsigned>(maps)) : 0;
    m_solver->multiMapIndex = map;
    m_stageIdx = map;
    m_solver->resetGame();
    if (!m_solver->hasLayout()) {
        leaveWithoutLayout();
        return;
    }
    m_solver->m_bOppBoardTinted = false;
    m_solver->multiTileTotal = m_solver->myRemaining = m_solver->oppRemaining = m_solver->remaining;
    m_solver->changeState(StageSolver::kReady);
    m_solver->aiActive = true;
    m_solver->m_bOppRetry = false;
}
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
