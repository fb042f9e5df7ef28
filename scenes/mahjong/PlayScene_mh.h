#pragma once
// The Mahjong play screen as far as the core and the board engine reach it: the play
// selection, the factory and its place among the game-message listeners, the pause switch,
// the gold labels after a purchase, the versus sends, the leaderboard and achievement
// commands, and the nodes and fields the engine uses. The screen itself (its build, overlays,
// HUD, versus reactions and results) is added by the play-scene work; until then those
// operations have neutral bodies, and tests stand in for the scene by overriding them.

#include <json/json.h>

#include <string>

#include "core/TnPlayGameListener.h"
#include "foundation/TnLayer.h"
#include "scenes/SceneLink.h"

namespace engine {
class Label;
class Node;
class Scene;
}  // namespace engine
class StageSolver_mh;
class TNZoomScrollView;

// The game messages reach SceneLink's neutral receivers until the screen brings its reactions.
class PlayScene_mh : public TnLayer, public SceneLink, public PurchasedListener {
public:
    // Play selection, written by the menu before the screen is loaded.
    static int m_gamemode;  // 0 stage, 1 versus, 2 arcade
    static int m_stageIdx;
    static int m_levelIdx;
    static bool m_bMultiAiPlayer;

    // A new scene holding a new layer; the layer joins the game-message listeners. The
    // manager's play-active flag is set either way.
    static engine::Scene* scene();

    PlayScene_mh();
    ~PlayScene_mh() override;

    void onEnterTransitionDone() override;
    void onExitTransitionStart() override;

    // ---- PurchasedListener: the gold labels show the (already credited) gold ----
    void onPurchasedEnd(std::string text) override;

    // Pause (true) or resume (false): the engine keeps its state in savedState and waits in
    // state 7; game messages wait meanwhile.
    virtual void setPaues(bool pause);

    // ---- engine calls ----
    virtual void showEffectLayer(int type, int kind);
    virtual void hideEffectLayer(float dt);
    virtual void hideOppWaitEffect(float dt);
    virtual void refreshUi();
    virtual void showStart(float dt);
    virtual void resetStarPos_Stage();
    virtual void checkReview();
    virtual void sendMsg_TurnEnd(bool, int, int, int remaining, int floor, int column, int row, int action);
    virtual void sendMsg_GameEnd_Wait(int result);
    virtual void sendMsg_GameEnd(int result);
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

    // Sends one versus message to the opponent as {"cmd":"sndmsg","rmsg":<styled text>}.
    static void sendVersusMessage(const Json::Value& message);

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
    // The gold labels of the continue offer, the result reward panel and the item-buy popup;
    // made by the screen build, null until then.
    engine::Label* m_continueGoldLabel;
    engine::Label* m_resultGoldLabel;
    engine::Label* m_itemBuyGoldLabel;
};
