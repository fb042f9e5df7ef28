#pragma once
// The Shisen-sho play screen as far as the core and the board engine reach it: the play
// selection, the factory and its place among the game-message listeners, the pause switch,
// the gold labels after a purchase, the versus sends, and the nodes and fields the engine
// uses. The screen itself (its build, overlays, HUD, versus reactions and results) is added by
// the play-scene work; until then those operations have neutral bodies, and tests stand in
// for the scene by overriding them.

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
class StageSolver;
class TNZoomScrollView;

// The game messages reach SceneLink's neutral receivers until the screen brings its reactions.
class PlayScene : public TnLayer, public SceneLink, public PurchasedListener {
public:
    // Play selection, written by the menu before the screen is loaded.
    static int m_gamemode;  // 0 stage, 1 versus, 2 arcade
    static int m_stageIdx;
    static int m_levelIdx;
    static bool m_bMultiAiPlayer;

    // A new scene holding a new layer; the layer joins the game-message listeners. The
    // manager's play-active flag is set either way.
    static engine::Scene* scene();

    PlayScene();
    ~PlayScene() override;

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
    virtual void showArcadeReset(float dt);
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
    virtual void sendLeaderBoardScore_MultiWin();
    virtual void sendLeaderBoardScore_ArcadeScore();
    virtual void sendMultiAchievement();
    virtual void sendSingleAchievement();
    virtual void sendSingleAchievement2();
    virtual void sendProgressAchievement();
    virtual void sendMultiWinProgressAchievement();

    // The screen's touch switch: tile taps are refused while it is off.
    bool isTouchSwitchOn() const;
    // The screen's base scale: the board view's current zoom (1 without a view).
    virtual float baseScale() const;

    std::string typeNameForTests() const override { return "PlayScene"; }

    // Sends one versus message to the opponent as {"cmd":"sndmsg","rmsg":<styled text>}.
    static void sendVersusMessage(const Json::Value& message);

    // ---- scene members the engine uses ----
    StageSolver* m_solver;
    engine::Node* m_tileLayer;          // board node: tile and barricade images
    engine::Node* m_effectFollowLayer;  // effect layer over the board
    engine::Node* m_itemUseLayer;       // the two item-use overlay nodes
    engine::Node* m_itemUseLayer2;
    engine::Node* m_itemIndicator[3];   // armed marks: bomb, row missile, column missile
    engine::Node* m_hudLayer;           // item bar (undo start point)
    engine::Node* m_versusHud;          // versus panel (undo start point in versus)
    TNZoomScrollView* m_boardScroll;
    bool m_bFirstClear;
    int m_tutorPage;
    int m_lastTurnIndex;
    // The gold labels of the no-moves offer, the time-over offer and the result; made by the
    // screen build, null until then.
    engine::Label* m_noMoveGoldLabel;
    engine::Label* m_noTimeGoldLabel;
    engine::Label* m_resultGoldLabel;
};
