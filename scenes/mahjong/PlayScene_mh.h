#pragma once
// The Mahjong play screen as far as the board engine reaches it: the play selection, the
// operations the engine calls and the nodes and fields it uses. The screen itself (its build,
// overlays, HUD, versus exchange and results) is added by the play-scene work; until then the
// operations below have neutral bodies, and tests stand in for the scene by overriding them.

#include <string>

#include "foundation/TnLayer.h"

namespace engine {
class Node;
class Scene;
}  // namespace engine
class StageSolver_mh;
class TNZoomScrollView;

class PlayScene_mh : public TnLayer {
public:
    // Play selection, written by the menu before the screen is loaded.
    static int m_gamemode;  // 0 stage, 1 versus, 2 arcade
    static int m_stageIdx;
    static int m_levelIdx;
    static bool m_bMultiAiPlayer;

    static engine::Scene* scene();

    PlayScene_mh();
    ~PlayScene_mh() override;

    // ---- engine calls ----
    virtual void setPaues(bool pause);
    virtual void onPurchasedEnd(std::string text);
    virtual void showEffectLayer(int type, int kind);
    virtual void hideEffectLayer(float dt);
    virtual void hideOppWaitEffect(float dt);
    virtual void refreshUi();
    virtual void showStart(float dt);
    virtual void resetStarPos_Stage();
    virtual void checkReview();
    virtual void sendMsg_TurnEnd(bool, int, int, int remaining, int floor, int column, int row, int action);
    virtual void sendMsg_GameEnd_Wait(int result);
    virtual void removeOppBlockSprite(int floor, int row, int column);
    virtual void addMultiMyBlockSprite(int floor, int row, int column);
    virtual void removeMultiMyBlockSprite(int floor, int row, int column);
    virtual void reFreshOppBoard();
    virtual void reFreshMultiMyBoard();
    virtual void sendLeaderBoardScore_SingleClear();
    virtual void sendLeaderBoardScore_SingleStar();
    virtual void sendLeaderBoardScore_ArcadeScore();
    virtual void sendLeaderBoardScore_MultiWin();
    virtual void sendSingleAchievement();
    virtual void sendProgressAchievement();
    virtual void sendMultiAchievement();
    virtual void sendMultiWinProgressAchievement();

    // The 16-byte big-endian versus turn record: "kwpz", record id 1004, remaining tiles (2),
    // action (1: 0 removed, 1 restored), removed-tile count (2), floor, column, row (1 each).
    static void makeTurnEndRecord(int remaining, int removedCount, int floor, int column, int row, int action,
                                  unsigned char out[16]);

    // The screen's touch switch: tile taps are refused while it is off.
    bool isTouchSwitchOn() const;

    std::string typeNameForTests() const override { return "PlayScene_mh"; }

    // ---- scene members the engine uses ----
    StageSolver_mh* m_solver;
    engine::Node* m_tileLayer;           // parent of every tile image
    engine::Node* m_effectFollowLayer;   // flying tiles, the match effect, points labels
    engine::Node* m_stageHud;            // top panel: tile-counter target (46, 1100)
    engine::Node* m_arcadeHud;
    engine::Node* m_versusHud;
    engine::Node* m_versusRail;          // versus panel: target (315, 12)
    TNZoomScrollView* m_boardScroll;
    int m_treasureIndex;
    int m_tutorialPage;
    int m_lastTurnIndex;
    bool m_bFirstClear;
};
