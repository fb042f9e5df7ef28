#include "scenes/mahjong/PlayScene_mh.h"

#include <string>

#include "board/StageSolver_mh.h"
#include "bridge/TnPlayGameMessage.h"
#include "core/AppManager.h"
#include "core/PlayerDataInfo.h"
#include "core/SaveData_mh.h"
#include "engine/engine.h"
#include "scenes/PlayScreen.h"
#include "scenes/mahjong/TurnEndRecord.h"

int PlayScene_mh::m_gamemode = 0;
int PlayScene_mh::m_stageIdx = 0;
int PlayScene_mh::m_levelIdx = 0;
bool PlayScene_mh::m_bMultiAiPlayer = false;

namespace {

void sendCommand(const Json::Value& command) { tnPlayGameMessage(command); }

void sendLeaderBoard(const char* cmd, const Json::Value& value) {
    Json::Value command(Json::objectValue);
    command["cmd"] = cmd;
    command["value"] = value;
    sendCommand(command);
}

void sendAchievement(const char* id, int subvalue) {
    Json::Value command(Json::objectValue);
    command["cmd"] = "unlockachivement";
    command["value"] = id;
    command["subvalue"] = subvalue;
    sendCommand(command);
}

SaveData_mh* progress() {
    AppManager* app = AppManager::peekAppManager();
    return app ? app->m_saveData_mh : nullptr;
}

}  // namespace

PlayScene_mh::PlayScene_mh()
    : m_solver(nullptr), m_tileLayer(nullptr), m_effectFollowLayer(nullptr), m_stageHud(nullptr),
      m_arcadeHud(nullptr), m_versusHud(nullptr), m_versusRail(nullptr), m_boardScroll(nullptr),
      m_treasureIndex(0), m_tutorialPage(0), m_lastTurnIndex(0), m_bFirstClear(false),
      m_continueGoldLabel(nullptr), m_resultGoldLabel(nullptr), m_itemBuyGoldLabel(nullptr) {}

PlayScene_mh::~PlayScene_mh() {
    leaveListeners(this, this);
    playscreen::endPlay(m_gamemode == 1);
    if (m_solver) m_solver->release();
}

engine::Scene* PlayScene_mh::scene() {
    engine::Scene* s = engine::Scene::create();
    if (PlayScene_mh* layer = addToScene(s, new PlayScene_mh())) layer->joinListeners();
    playscreen::markPlayActive();
    return s;
}

void PlayScene_mh::onEnterTransitionDone() {
    TnLayer::onEnterTransitionDone();
    playscreen::becomeMainLayer(this);
}

void PlayScene_mh::onExitTransitionStart() {
    leaveListeners(this, this);
    playscreen::leavePlay();
    TnLayer::onExitTransitionStart();
}

void PlayScene_mh::makeTurnEndRecord(int remaining, int removedCount, int floor, int column, int row, int action,
                                     unsigned char out[16]) {
    buildTurnEndRecord(remaining, removedCount, floor, column, row, action, out);
}

bool PlayScene_mh::isTouchSwitchOn() const { return m_touchListener && m_touchListener->isEnabled(); }

// The pause popup, its versus watchdog and the count animator come with the screen.
void PlayScene_mh::setPaues(bool paused) { playscreen::switchPause(*this, paused); }

void PlayScene_mh::onPurchasedEnd(std::string) {
    playscreen::showGold({m_continueGoldLabel, m_resultGoldLabel, m_itemBuyGoldLabel});
}

void PlayScene_mh::sendVersusMessage(const Json::Value& message) { playscreen::sendVersusMessage(message); }

void PlayScene_mh::sendMsg_TurnEnd(bool, int, int, int remaining, int floor, int column, int row, int action) {
    playscreen::sendTurnRecord(remaining, m_solver ? m_solver->removedCount : 0, floor, column, row, action);
}

void PlayScene_mh::sendMsg_GameEnd_Wait(int result) { playscreen::sendGameEndWait(*this, result); }

void PlayScene_mh::sendMsg_GameEnd(int result) { playscreen::sendEndMessage("mg_end", result); }

void PlayScene_mh::sendLeaderBoardScore_SingleClear() {
    if (SaveData_mh* save = progress()) sendLeaderBoard("changeleaderboard_1", save->getQuestIndex(0, 0));
}

void PlayScene_mh::sendLeaderBoardScore_SingleStar() {
    if (SaveData_mh* save = progress())
        sendLeaderBoard("changeleaderboard_2", save->getSingleStageStarAllTotalPoint(0));
}

// The command name is written only for the arcade board (index 0, always so in arcade).
void PlayScene_mh::sendLeaderBoardScore_ArcadeScore() {
    SaveData_mh* save = progress();
    if (save == nullptr) return;
    Json::Value command(Json::objectValue);
    if (m_stageIdx == 0) command["cmd"] = "changeleaderboard_3";
    command["value"] = static_cast<Json::Int64>(save->getSingleStageScore(2, 0, m_stageIdx));
    sendCommand(command);
}

void PlayScene_mh::sendLeaderBoardScore_MultiWin() {
    if (SaveData_mh* save = progress()) sendLeaderBoard("changeleaderboard_4", save->getWin());
}

void PlayScene_mh::sendSingleAchievement() {
    SaveData_mh* save = progress();
    if (save == nullptr) return;
    const int cleared = save->getQuestIndex(0, 0);
    const int wonStageGames = static_cast<int>(save->getAppData(3, 0));
    if (cleared > 0) sendAchievement("achievement_1_firstclear", cleared);
    if (wonStageGames > 0) sendAchievement("achievement_5_first3starstage", wonStageGames);
}

void PlayScene_mh::sendProgressAchievement() {
    SaveData_mh* save = progress();
    if (save == nullptr) return;
    const int cleared = save->getQuestIndex(0, 0);
    const int stars = save->getSingleStageStarAllTotalPoint(0);
    if (cleared >= 1 && cleared <= 50) sendAchievement("achievement_2_50thclear_p", cleared);
    if (stars >= 1 && stars <= 300) sendAchievement("achievement_6_300starcollect_p", stars);
    if (stars >= 1 && stars <= 600) sendAchievement("achievement_7_600starcollect_p", stars);
    if (stars >= 1 && stars <= 1200) sendAchievement("achievement_8_1200starcollect_p", stars);
}

void PlayScene_mh::sendMultiAchievement() {
    AppManager* app = AppManager::peekAppManager();
    if (app == nullptr || app->m_myInfo == nullptr) return;
    if (app->m_myInfo->m_win > 0) sendAchievement("achievement_3_firstwinmulti", app->m_myInfo->m_win);
}

void PlayScene_mh::sendMultiWinProgressAchievement() {
    AppManager* app = AppManager::peekAppManager();
    if (app == nullptr || app->m_myInfo == nullptr) return;
    const int wins = app->m_myInfo->m_win;
    if (wins >= 1 && wins <= 100) sendAchievement("achievement_4_100winmulti_p", wins);
}

// Neutral bodies: the overlays, HUD and mini boards are the screen's work.
void PlayScene_mh::showEffectLayer(int, int) {}
void PlayScene_mh::hideEffectLayer(float) { unschedule(ENGINE_TIMER(PlayScene_mh::hideEffectLayer)); }
void PlayScene_mh::hideOppWaitEffect(float) { unschedule(ENGINE_TIMER(PlayScene_mh::hideOppWaitEffect)); }
void PlayScene_mh::refreshUi() {}
void PlayScene_mh::showStart(float) {}
void PlayScene_mh::resetStarPos_Stage() {}
void PlayScene_mh::checkReview() {}
void PlayScene_mh::removeOppBlockSprite(int, int, int) {}
void PlayScene_mh::addMultiMyBlockSprite(int, int, int) {}
void PlayScene_mh::removeMultiMyBlockSprite(int, int, int) {}
void PlayScene_mh::reFreshOppBoard() {}
void PlayScene_mh::reFreshMultiMyBoard() {}
