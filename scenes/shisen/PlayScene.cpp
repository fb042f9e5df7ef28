#include "scenes/shisen/PlayScene.h"

#include <string>

#include "board/StageSolver.h"
#include "engine/engine.h"
#include "foundation/TNZoomScrollView.h"
#include "scenes/PlayScreen.h"

int PlayScene::m_gamemode = 0;
int PlayScene::m_stageIdx = 0;
int PlayScene::m_levelIdx = 0;
bool PlayScene::m_bMultiAiPlayer = false;

PlayScene::PlayScene()
    : m_solver(nullptr), m_tileLayer(nullptr), m_effectFollowLayer(nullptr), m_itemUseLayer(nullptr),
      m_itemUseLayer2(nullptr), m_itemIndicator{nullptr, nullptr, nullptr}, m_hudLayer(nullptr),
      m_versusHud(nullptr), m_boardScroll(nullptr), m_bFirstClear(false), m_tutorPage(0), m_lastTurnIndex(0),
      m_noMoveGoldLabel(nullptr), m_noTimeGoldLabel(nullptr), m_resultGoldLabel(nullptr) {}

PlayScene::~PlayScene() {
    leaveListeners(this, this);
    playscreen::endPlay(m_gamemode == 1);
    if (m_solver) m_solver->release();
}

engine::Scene* PlayScene::scene() {
    engine::Scene* s = engine::Scene::create();
    if (PlayScene* layer = addToScene(s, new PlayScene())) layer->joinListeners();
    playscreen::markPlayActive();
    return s;
}

void PlayScene::onEnterTransitionDone() {
    TnLayer::onEnterTransitionDone();
    playscreen::becomeMainLayer(this);
}

void PlayScene::onExitTransitionStart() {
    leaveListeners(this, this);
    playscreen::leavePlay();
    TnLayer::onExitTransitionStart();
}

bool PlayScene::isTouchSwitchOn() const { return m_touchListener && m_touchListener->isEnabled(); }

float PlayScene::baseScale() const {
    if (m_boardScroll) return m_boardScroll->m_zoom;
    return 1.0f;
}

// The pause popup, its versus watchdog and the progress timer come with the screen.
void PlayScene::setPaues(bool paused) { playscreen::switchPause(*this, paused); }

void PlayScene::onPurchasedEnd(std::string) {
    playscreen::showGold({m_noMoveGoldLabel, m_noTimeGoldLabel, m_resultGoldLabel});
}

void PlayScene::sendVersusMessage(const Json::Value& message) { playscreen::sendVersusMessage(message); }

// One flat grid: the record's floor byte is always 0.
void PlayScene::sendMsg_TurnEnd(bool, int, int, int remaining, int, int column, int row, int action) {
    playscreen::sendTurnRecord(remaining, m_solver ? m_solver->removedCount : 0, 0, column, row, action);
}

void PlayScene::sendMsg_GameEnd_Wait(int result) { playscreen::sendGameEndWait(*this, result); }

void PlayScene::sendMsg_GameEnd(int result) { playscreen::sendEndMessage("mg_end", result); }

// Neutral bodies: the overlays, HUD and mini boards are the screen's work.
// The overlays are the screen's; disarming the items on every overlay is what the engine
// relies on.
void PlayScene::showEffectLayer(int, int) {
    if (m_solver) m_solver->setNotUseItemState();
}
void PlayScene::hideEffectLayer(float) { unschedule(ENGINE_TIMER(PlayScene::hideEffectLayer)); }
void PlayScene::hideOppWaitEffect(float) { unschedule(ENGINE_TIMER(PlayScene::hideOppWaitEffect)); }
void PlayScene::refreshUi() {}
void PlayScene::showStart(float) {}
void PlayScene::showArcadeReset(float) {}
void PlayScene::resetStarPos_Stage() {}
void PlayScene::checkReview() {}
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
