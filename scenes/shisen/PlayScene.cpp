#include "scenes/shisen/PlayScene.h"

#include "board/StageSolver.h"
#include "engine/engine.h"
#if __has_include("foundation/TNZoomScrollView.h")
#include "foundation/TNZoomScrollView.h"
#define SS_HAVE_ZOOM 1
#endif

int PlayScene::m_gamemode = 0;
int PlayScene::m_stageIdx = 0;
int PlayScene::m_levelIdx = 0;
bool PlayScene::m_bMultiAiPlayer = false;

PlayScene::PlayScene()
    : m_solver(nullptr), m_tileLayer(nullptr), m_effectFollowLayer(nullptr), m_itemUseLayer(nullptr),
      m_itemUseLayer2(nullptr), m_itemIndicator{nullptr, nullptr, nullptr}, m_hudLayer(nullptr),
      m_versusHud(nullptr), m_boardScroll(nullptr), m_bFirstClear(false), m_tutorPage(0), m_lastTurnIndex(0) {}

PlayScene::~PlayScene() {
    if (m_solver) m_solver->release();
}

// The factory belongs to the screen build (listener registration, play-active flag, the screen
// itself); until that exists it returns a scene holding a bare layer.
engine::Scene* PlayScene::scene() {
    engine::Scene* s = engine::Scene::create();
    auto* layer = new PlayScene();
    if (!layer->init()) {
        delete layer;
        return s;
    }
    layer->autorelease();
    s->addChild(layer);
    return s;
}

bool PlayScene::isTouchSwitchOn() const { return m_touchListener && m_touchListener->isEnabled(); }

float PlayScene::baseScale() const {
#ifdef SS_HAVE_ZOOM
    if (m_boardScroll) return m_boardScroll->m_zoom;
#endif
    return 1.0f;
}

// Neutral bodies: what each of these shows, sends or stores is the screen's work.
void PlayScene::setPaues(bool) {}
void PlayScene::onPurchasedEnd(std::string) {}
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
void PlayScene::sendMsg_TurnEnd(bool, int, int, int, int, int, int, int) {}
void PlayScene::sendMsg_GameEnd_Wait(int) {}
void PlayScene::removeOppBlockSprite(int, int, int) {}
void PlayScene::addMultiMyBlockSprite(int, int, int) {}
void PlayScene::removeMultiMyBlockSprite(int, int, int) {}
void PlayScene::reFreshOppBoard() {}
void PlayScene::reFreshMultiMyBoard() {}
void PlayScene::sendLeaderBoardScore_SingleClear() {}
void PlayScene::sendLeaderBoardScore_SingleStar() {}
void PlayScene::sendLeaderBoardScore_MultiWin() {}
void PlayScene::sendLeaderBoardScore_ArcadeScore() {}
void PlayScene::sendMultiAchievement() {}
void PlayScene::sendSingleAchievement() {}
void PlayScene::sendSingleAchievement2() {}
void PlayScene::sendProgressAchievement() {}
void PlayScene::sendMultiWinProgressAchievement() {}
