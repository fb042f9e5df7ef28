#include "scenes/mahjong/PlayScene_mh.h"

#include "board/StageSolver_mh.h"
#include "engine/engine.h"
#include "foundation/ByteOrder.h"

int PlayScene_mh::m_gamemode = 0;
int PlayScene_mh::m_stageIdx = 0;
int PlayScene_mh::m_levelIdx = 0;
bool PlayScene_mh::m_bMultiAiPlayer = false;

PlayScene_mh::PlayScene_mh()
    : m_solver(nullptr), m_tileLayer(nullptr), m_effectFollowLayer(nullptr), m_stageHud(nullptr),
      m_arcadeHud(nullptr), m_versusHud(nullptr), m_versusRail(nullptr), m_boardScroll(nullptr),
      m_treasureIndex(0), m_tutorialPage(0), m_lastTurnIndex(0), m_bFirstClear(false) {}

PlayScene_mh::~PlayScene_mh() {
    if (m_solver) m_solver->release();
}

// The factory belongs to the screen build (listener registration, play-active flag, the screen
// itself); until that exists it returns a scene holding a bare layer.
engine::Scene* PlayScene_mh::scene() {
    engine::Scene* s = engine::Scene::create();
    auto* layer = new PlayScene_mh();
    if (!layer->init()) {
        delete layer;
        return s;
    }
    layer->autorelease();
    s->addChild(layer);
    return s;
}

void PlayScene_mh::makeTurnEndRecord(int remaining, int removedCount, int floor, int column, int row, int action,
                                     unsigned char out[16]) {
    out[0] = 'k';
    out[1] = 'w';
    out[2] = 'p';
    out[3] = 'z';
    intToByte(1004, out + 4, 4);
    intToByte(remaining, out + 8, 2);
    intToByte(action, out + 10, 1);
    intToByte(removedCount, out + 11, 2);
    intToByte(floor, out + 13, 1);
    intToByte(column, out + 14, 1);
    intToByte(row, out + 15, 1);
}

bool PlayScene_mh::isTouchSwitchOn() const { return m_touchListener && m_touchListener->isEnabled(); }

// Neutral bodies: what each of these shows, sends or stores is the screen's work.
void PlayScene_mh::setPaues(bool) {}
void PlayScene_mh::onPurchasedEnd(std::string) {}
void PlayScene_mh::showEffectLayer(int, int) {}
void PlayScene_mh::hideEffectLayer(float) { unschedule(ENGINE_TIMER(PlayScene_mh::hideEffectLayer)); }
void PlayScene_mh::hideOppWaitEffect(float) { unschedule(ENGINE_TIMER(PlayScene_mh::hideOppWaitEffect)); }
void PlayScene_mh::refreshUi() {}
void PlayScene_mh::showStart(float) {}
void PlayScene_mh::resetStarPos_Stage() {}
void PlayScene_mh::checkReview() {}
// The record is built by makeTurnEndRecord; handing it to the transport is the versus work.
void PlayScene_mh::sendMsg_TurnEnd(bool, int, int, int, int, int, int, int) {}
void PlayScene_mh::sendMsg_GameEnd_Wait(int) {}
void PlayScene_mh::removeOppBlockSprite(int, int, int) {}
void PlayScene_mh::addMultiMyBlockSprite(int, int, int) {}
void PlayScene_mh::removeMultiMyBlockSprite(int, int, int) {}
void PlayScene_mh::reFreshOppBoard() {}
void PlayScene_mh::reFreshMultiMyBoard() {}
void PlayScene_mh::sendLeaderBoardScore_SingleClear() {}
void PlayScene_mh::sendLeaderBoardScore_SingleStar() {}
void PlayScene_mh::sendLeaderBoardScore_ArcadeScore() {}
void PlayScene_mh::sendLeaderBoardScore_MultiWin() {}
void PlayScene_mh::sendSingleAchievement() {}
void PlayScene_mh::sendProgressAchievement() {}
void PlayScene_mh::sendMultiAchievement() {}
void PlayScene_mh::sendMultiWinProgressAchievement() {}
