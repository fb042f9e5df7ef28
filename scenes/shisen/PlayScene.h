#pragma once
// The Shisen-sho play screen: one game on the board engine, with its HUD, overlays, count-down,
// pause popup and the ways back to the menu.
//
// Two ways to make one. The factory `scene()` makes the real screen: its `init()` does the
// construction work (item unlocks, the tile sheet, saves, the tick) and then the screen build
// (the node tree, the pause popup, the engine and its first set-up). A plain `new PlayScene()`
// holds fields only and its `init()` sets up the bare layer: the board engine's own tests, the
// benchmarks and the host's stand-in give it their nodes and engine and override the engine
// calls; such a scene needs no manager, and its destructor none either.

#include <json/json.h>

#include <string>
#include <vector>

#include "core/TnPlayGameListener.h"
#include "engine/Events.h"
#include "foundation/TnLayer.h"
#include "foundation/TouchSprite.h"
#include "scenes/SceneLink.h"
#include "scenes/shop/ShopOwner.h"
#include "scenes/shop/ShopScene.h"

namespace engine {
class Label;
class Node;
class Scene;
class Sprite;
class Touch;
namespace skel {
class SkeletonNode;
}
}  // namespace engine
class PauseLayer;
class PopLayer;
class ProgressTimerProc;
class StageSolver;
class TNZoomScrollView;

class PlayScene : public TnLayer,
                  public SceneLink,
                  public RewardListener,
                  public PurchasedListener,
                  public ShopOwner {
public:
    // Play selection, written by the menu before the screen is loaded.
    static int m_gamemode;  // 0 stage, 1 versus, 2 arcade
    static int m_stageIdx;
    static int m_levelIdx;
    static bool m_bMultiAiPlayer;

    // A new scene holding a new, built layer that joins the game-message listeners. A layer
    // that cannot be built is released and the empty scene comes back unlisted. The manager's
    // play-active flag is set either way.
    static engine::Scene* scene();

    // A bare scene; with `screen` true (the factory) init() builds the real screen.
    explicit PlayScene(bool screen = false);
    ~PlayScene() override;

    // Construction work and the screen build of the real screen; the plain layer set-up of a
    // bare one (see the top of this file).
    bool init() override;

    void onEnter() override;
    void onEnterTransitionDone() override;
    void onExit() override;
    void onExitTransitionStart() override;
    void update(float dt) override;
    void onTouchesBegan(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
    void onTouchesMoved(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
    void onTouchesEnded(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
    void onTouchesCancelled(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
    void onKeyPressed(engine::KeyCode key, engine::Event* event) override;
    void onKeyReleased(engine::KeyCode key, engine::Event* event) override;

    // ---- LayerListener ----
    void onResume() override;
    void onPause() override;
    void onAddedLayer() override;
    void onRemovedLayer() override;

    // ---- purchases and rewarded videos ----
    void onPurchasedEnd(std::string text) override;
    void onChangeState(bool available) override;
    void onReward(int amount) override;

    // ---- node helpers (null ignored) ----
    void showObject(engine::Node* node);
    void hideObject(engine::Node* node);
    void removeObject(engine::Node* node);
    // Board view listener: the moved-container event keeps the effect layer over the tiles.
    void scrollEvent(engine::Ref* sender, int eventType);

    // ---- set-up and count-down ----
    void initGame();
    void tick(float dt);
    void showStartSound(float dt);
    void showStartSoundGo(float dt);
    void showStartEnd(float dt);
    // Restart in the current mode (retry, next stage).
    virtual void resetGame();

    // ---- pause and the ways out ----
    // Pause (true) or resume (false); the engine waits in state 7 with its state saved, the
    // manager holds game messages, and the pause popup covers the screen.
    virtual void setPaues(bool pause);
    bool OnClick_Pause(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    void OnClick_Stage_End();
    void OnClick_Game_End();
    void OnClick_Menu_End();
    void OnClick_Pause_GoMenu();
    void OnClick_Pause_GoStage();
    void OnClick_Pause_GoGameEnd();
    void OnClick_Quit_End();
    void OnClick_Quit_Cancel();
    // Called by the shop when its layer leaves the screen.
    void closeShop() override;
    void pauseGame();
    void resumeGame();
    void stopGame();

    // ---- buttons with no place of their own yet ----
    bool onClick_BlackBack(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool OnClick_stage_back(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool OnClick_Item(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);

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
    virtual void addOppBlockSprite(int floor, int row, int column);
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

    // ---- calls into the later screen work (results, items, offers, gauge, gift, help, versus) ----
    virtual void refreshUiTick(float dt);
    virtual void refreshItemOpen();
    virtual void refreshHelpLayer();
    virtual void makeTutorialContents(int stage);
    virtual void closeStageClearGiftPop();
    virtual void sendGiveup();
    virtual void startVersusSetUp();

    // The screen's touch switch: tile taps and buttons are refused while it is off.
    bool isTouchSwitchOn() const;
    void setTouchSwitch(bool on);
    // The screen's base scale: the board view's current zoom (1 without a view).
    virtual float baseScale() const;
    // Puts the effect-follow layer over the tiles: zoom x board scale, at the tile layer's anchor.
    void placeEffectFollowLayer();
    // A game that dealt nothing is not played: touch off, back to the menu once shown.
    void dealAndGetReady();
    void leaveWithoutLayout();
    // Touch input off, then the loading layer to the menu.
    void leaveToMenu();
    // The versus give-up question (yes leaves for the menu).
    void openGiveUpPopup();
    // Cancels the pause popup's versus watchdog.
    void cancelWatchdog();
    // True while the shown flag of the entered screen is set.
    bool isShown() const { return m_bShown; }

    std::string typeNameForTests() const override { return "PlayScene"; }

    // Sends one versus message to the opponent as {"cmd":"sndmsg","rmsg":<styled text>}.
    static void sendVersusMessage(const Json::Value& message);
    // The tile atlas of a tile-set index; an index outside 0..7 uses the first.
    static std::string tileSheet(int tileSet);


    // ---- items, continue offers, purchases in play and the versus exchange ----
    // Item bar: the shuffle acts at once; the bomb and the two missiles are armed for the next
    // tapped tile. An empty stock is bought for gold, one at a time; short of gold, the shop.
    bool OnClick_Shuffle(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool OnClick_RemoveOne(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool OnClick_RemoveHLine(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool OnClick_RemoveVLine(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    // Opens the shop on its gold tab (versus: the no-gold overlay instead, see noGoldPath).
    void noGoldEnd();
    void hideItemUseLayer();
    // Continue offers and videos.
    bool OnClick_gameendnomove_continuebygold(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event,
                                              int tag, bool inside);
    bool OnClick_gameendnotime_continuebygold(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event,
                                              int tag, bool inside);
    bool OnClick_gameendnomove_exit(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag,
                                    bool inside);
    bool OnClick_gameendnotime_exit(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag,
                                    bool inside);
    bool onClick_ContinueRewardContinuePop(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag,
                                           bool inside);
    bool onClick_ContinueRewardPop(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag,
                                   bool inside);
    bool onClick_RewardPop(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool onClick_rubyback(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    void purchaseBuyTimer(float dt);
    void purchaseSuccess(int index);
    void purchaseFail(int index);
    void showRewardPop();
    void onClickReward();
    void onClick_GameReviewEnd();
    // Which video button an offer shows: continue by video before the first continue, the gold
    // video after it.
    void fillContinueVideo();
    // Versus: the no-gold overlay and popup, the room and peer messages, the mini boards.
    void showMultiNoGoldLayer();
    void hideMultiNoGoldLayer();
    bool OnClick_multiNoGoldEnd(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag,
                                bool inside);
    void multiContinueByNoGoldGameOver();
    void setTimeOver();
    void onMessage(std::string message) override;
    void onSetData(std::string data) override;
    void onError(std::string text) override;
    void onInvited() override;
    void onErrorEndClicked();
    // The versus result's buttons and the rematch.
    bool OnClick_multiresult_menu(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag,
                                  bool inside);
    bool OnClick_multiresult_retry(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag,
                                   bool inside);
    void multi_result_goMenu();
    void mulit_result_goRetry();
    void setOppRetry(bool retry);
    void setOppRetryCheckTimer(float dt);
    bool OnClick_multiresult_research(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag,
                                      bool inside);
    void mulit_result_goResearch();
    void OnClick_mulit_result_goResearch_timer(float dt);
    void setMyRetry(bool retry);
    void setGiveup(bool gaveUp);
    void setMyGiveup();
    void showOppWaitEffect(float seconds);
    void OnClick_Invite_End();
    void OnClick_Invite_Cancel();
    // The link test: nothing starts it.
    void sendPingMessage();
    void pingTick(float dt);
    void onPingErrorEndYesClicked();
    void onPingErrorEndNoClicked();
    void initMultiMyBoard(int);
    void initOppBoard(int);
    void removeMultiMyAllBlock();
    void sendMsg_initGame();
    void sendMsg_initGameEnd();
    void sendMsg_TurnEnd_ACk();
    void sendRetry();
    void sendMsg_TimeOver();
    void sendMsg_Pause();
    void sendMsg_Resume();
    // Fills a mini board with the tiles of the current board; false without a layout.
    bool fillMiniBoard(engine::Node* board, std::vector<engine::Node*>& tiles);
    void addMiniTile(engine::Node* board, std::vector<engine::Node*>& tiles, int floor, int row, int column);
    // Takes the first tile of that cell off; no match: nothing.
    void removeMiniTile(std::vector<engine::Node*>& tiles, int floor, int row, int column);
    void removeOppAllBlock();
    // Take one given tile off its board (null or not on the board: nothing); nothing calls them.
    void removeMultiMypBlock(engine::Node* tile);
    void removeOppBlock(engine::Node* tile);
    // The tag of a mini-board tile: one byte each for floor, row and column, so no two slots a
    // turn record can name share a tag.
    static int miniTileTag(int floor, int row, int column) { return (floor << 16) | (row << 8) | column; }
    // Offered; nothing calls them.
    void batttle_winlose_reset();
    void makeBattleGame();
    void setBattleGame(Json::Value message);
    // "pingack": the link rated by the reply time of the last ping.
    void checkPingAckMessage();
    // Every way out of a versus game sends "leavematch" through here: the match is over, so a
    // later report of the connection's end shows nothing, and no rematch question stays open.
    void leaveMatchCommand();
    // The opponent's open rematch question, if any, closes.
    void closeRetryQuestion();
    // The message popup of that name over the screen; null when none is open.
    PopLayer* upperPopup(const char* name) const;
    // The board maker's "mg_int" resend.
    void checkinitGameAckMessage(float dt);
    // Loads a versus map, fills both mini boards, sets the counters, state 6; false without
    // a layout (the screen then goes back to the menu).
    bool loadVersusMap(int map);
    TouchSprite* m_videoContinueBtn = nullptr;
    TouchSprite* m_videoGoldContinueBtn = nullptr;
    engine::Node* m_videoGoldContinueHot = nullptr;
    engine::Node* m_continueHotBanner = nullptr;
    TouchSprite* m_multiMenuBtn = nullptr;  // the versus result's menu button
    float m_miniBoardScale = 1.0f;
    // Shop opening shared by the no-gold path (gold tab only) and the "+" buttons (all tabs).
    void openShop(bool allTabs);
    // Builds the offers' and the versus result's buttons and the armed-item marks onto the
    // overlays of the screen build.
    void buildOfferButtons();
    void buildVersusButtons();
    void buildItemMarks();

    // ---- state ----
    bool m_bMyLeft;
    bool m_bOppLeft;
    bool m_bShopCreated;
    bool m_bShopOpen;
    int m_myWinsAtStart;
    int m_oppWinsAtStart;
    int m_linkRating;
    int m_missedPings;
    bool m_bPingAnswered;
    long long m_lastPingTime;
    int m_tutorPage;
    bool m_bGaugeSettled;
    int m_gaugeStartPoints;
    int m_gaugeTargetPoints;
    bool m_bBonus100Given;
    bool m_bBonus200Given;
    int m_gaugeShownGold;
    ProgressTimerProc* m_progressTimer;
    std::vector<engine::Node*> m_oppBoardTiles;
    std::vector<engine::Node*> m_myBoardTiles;
    StageSolver* m_solver;
    PauseLayer* m_pauseLayer;
    ShopScene* m_shop;  // the in-play shop once opened (retained)
    int m_videoPurpose;
    float m_hotTickAcc;
    int m_videoHotSnapshot;
    float m_videoCooldown;
    bool m_bFirstClear;
    int m_helpPageIdx;
    int m_lastTurnIndex;
    // This scene's match is over (left, or ended by a room event).
    bool m_bMatchOver = false;
    // The count-down of this versus set-up has ended: its game was in play.
    bool m_bVersusPlayed = false;
    int m_loadedTileSet;  // the atlas whose frames this screen added (-1: none)
    bool m_bScreen;       // made by the factory: init() builds the screen
    bool m_bShown;
    bool m_bLeaveWhenShown;
    engine::Event* m_lastBackEvent;  // the back key being handled, for the shop's own handler

    // ---- nodes (null until the screen is built) ----
    engine::Node* m_rootLayer;
    engine::Sprite* m_background;
    engine::Node* m_hudLayer;  // item bar (undo start point)
    engine::Sprite* m_topBar;
    engine::Node* m_stageHud;
    engine::Node* m_arcadeHud;
    engine::Node* m_versusHud;     // versus panel (undo start point in versus)
    engine::Node* m_itemUseLayer;  // the two item-use overlay nodes
    engine::Node* m_itemUseLayer2;
    engine::Node* m_itemIndicator[3];  // armed marks: bomb, row missile, column missile
    engine::Node* m_boardArea;
    TNZoomScrollView* m_boardScroll;
    engine::Node* m_boardContent;
    engine::Node* m_boardBackLayer;
    TouchSprite* m_boardBackButton;
    engine::Node* m_tileLayer;          // board node: tile and barricade images
    engine::Node* m_effectFollowLayer;  // effect layer over the board
    engine::Node* m_messageLayer;
    engine::Label* m_messageText;
    engine::Node* m_gameOverImage;
    engine::Node* m_noMoveLayer;
    engine::Node* m_noTimeLayer;
    engine::Node* m_videoContinueLayer;
    engine::Node* m_resultLayer;
    engine::Node* m_rewardGaugeLayer;
    engine::Node* m_resultGoldLayer;
    engine::Node* m_giftLayer;
    engine::Node* m_startLayer;
    engine::Node* m_startAniLayer;
    engine::skel::SkeletonNode* m_startAni;
    engine::Node* m_tutorialLayer;
    engine::Node* m_oppWaitLayer;
    engine::Node* m_helpLayer;
    engine::Node* m_multiNoGoldLayer;
    engine::Node* m_prepareLayer;
    TouchSprite* m_pauseButton;
    TouchSprite* m_itemBtn[4];
    engine::Label* m_itemCountLabels[4];
    engine::Node* m_itemBuyIcons[4];
    engine::Label* m_itemPriceLabels[4];
    engine::Label* m_stageLabel;
    engine::Label* m_scoreLabel;
    engine::Label* m_pairsLabel;
    engine::Node* m_gaugeFrame;
    engine::Node* m_timeGauge;
    engine::Node* m_starMark[3];
    engine::Node* m_starIcon[3];
    engine::skel::SkeletonNode* m_starLostAni;
    engine::Node* m_multiRail;
    engine::Label* m_multiTimeLabel;
    engine::Node* m_myFlag;
    engine::Node* m_oppFlag;
    engine::Node* m_myMiniBoard;
    engine::Node* m_oppMiniBoard;
    TouchSprite* m_multiRetryBtn;
    // The gold labels of the no-moves offer, the time-over offer and the result.
    engine::Label* m_noMoveGoldLabel;
    engine::Label* m_noTimeGoldLabel;
    engine::Label* m_resultGoldLabel;
    engine::Label* m_noMovePriceLabel;
    engine::Label* m_noTimePriceLabel;

    // ---- results, reward gauge, stage-clear gift, tutorial and help ----
    // Node building for these overlays (called once by the screen build).
    void buildResultPanels();
    void buildRewardGauge();
    void buildTutorialPanels();
    void createStageClearGiftPop();
    // The result overlay of a win (type 4) or a loss (type 5) in stage or arcade play.
    void showResultPanel(int type);
    // The versus result: kind 0 win, 1 draw, 2 lose.
    void showVersusResult(int kind);
    bool OnClick_playerresult_menu(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool OnClick_playerresult_retry(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool OnClick_playerresult_next(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool onClick_GoShare(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool OnClick_arcaderesult_menu(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool OnClick_arcaderesult_retry(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    void OnClick_playerresult_retry_fullad_timer(float dt);
    void OnClick_playerresult_next_fullad_timer(float dt);
    void OnClick_treasure_close_fullad_timer(float dt);
    void showStarAniEnd(engine::Node* node);
    void showStarAniNormal(engine::Node* node);
    // Reward gauge and count-ups.
    void checkRewardPoints();
    void changeResultScoreProc(engine::Node* node, void* value);
    void changeStageResultScoreEnd(engine::Node* node, void* value);
    void startArcadeHighScore();
    void changeResultArcadeScoreProc(engine::Node* node, void* value);
    void changeResultArcadeScoreEnd(engine::Node* node, void* value);
    void changeRewardItem(int, int);
    // Stage-clear gift.
    void showStageClearGiftPop();
    bool onClick_PopStageClearGiftGet(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    void hideStageClearGiftPop();
    // Tutorial and help pages.
    void makeTutorialStage1();
    void makeTutorialStage2();
    void initTutorialStage();
    bool OnClick_tutor_end(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    void showHelpLayer(float dt);
    void hideHelpLayer(float dt);
    bool OnClick_help_end(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool OnClick_help_pre(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool OnClick_help_next(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);

    // Result overlay. The result's video button takes its handler from the offers' work
    // (setCallBack); until then it swallows taps.
    TouchSprite* m_resultVideoBtn = nullptr;
    engine::Node* m_resultVideoHot = nullptr;
    engine::skel::SkeletonNode* m_resultVideoAni = nullptr;
    engine::Node* m_resultHotBanner = nullptr;
    engine::Node* m_stageResultLayer = nullptr;
    engine::Label* m_resultStageLabel = nullptr;
    TouchSprite* m_resultMenuBtn = nullptr;
    TouchSprite* m_resultRetryBtn = nullptr;
    TouchSprite* m_resultNextBtn = nullptr;
    TouchSprite* m_resultShareBtn = nullptr;
    engine::Node* m_stageClearLayer = nullptr;
    engine::Node* m_stageFailLayer = nullptr;
    engine::skel::SkeletonNode* m_resultStar[3] = {nullptr, nullptr, nullptr};
    engine::Node* m_multiResultLayer = nullptr;
    engine::Node* m_multiDrawLayer = nullptr;
    engine::Node* m_multiWinLayer = nullptr;
    engine::Node* m_multiLoseLayer = nullptr;
    engine::Node* m_arcadeResultLayer = nullptr;
    engine::Label* m_arcadeBestLabel = nullptr;
    engine::skel::SkeletonNode* m_arcadeBestAni = nullptr;
    engine::Node* m_arcadeNewMark = nullptr;
    engine::Label* m_arcadeScoreLabel = nullptr;
    TouchSprite* m_arcadeMenuBtn = nullptr;
    TouchSprite* m_arcadeRetryBtn = nullptr;
    TouchSprite* m_arcadeShareBtn = nullptr;
    // Reward gauge.
    engine::Node* m_reward100Mark = nullptr;
    engine::Node* m_reward200Mark = nullptr;
    engine::Sprite* m_rewardGaugeFill = nullptr;
    // Stage-clear gift popup.
    engine::Node* m_giftPanel = nullptr;
    engine::Node* m_giftBox[4] = {nullptr, nullptr, nullptr, nullptr};
    engine::Sprite* m_giftIcon[4] = {nullptr, nullptr, nullptr, nullptr};
    engine::Label* m_giftCount[4] = {nullptr, nullptr, nullptr, nullptr};
    TouchSprite* m_giftOkBtn = nullptr;
    engine::skel::SkeletonNode* m_giftFirework[3] = {nullptr, nullptr, nullptr};
    // Tutorial panel and help pages.
    engine::Node* m_tutorialContent = nullptr;
    engine::Label* m_tutorialText = nullptr;
    TouchSprite* m_tutorialNextBtn = nullptr;
    TouchSprite* m_tutorialNextBtn2 = nullptr;
    engine::Node* m_helpPage[3] = {nullptr, nullptr, nullptr};
    engine::Label* m_helpText = nullptr;
    engine::Label* m_helpPageLabel = nullptr;

private:
    // The construction work of a real screen (needs the manager).
    void construct();
    // The screen build; false only when the layer's own set-up fails.
    bool buildScreen();
    void buildBoard();
    void buildOverlays();
    void buildHud();
    // Fills a stage or arcade block from the block table (mode bit 1 stage, 4 arcade).
    void buildModeHud(engine::Node* block, unsigned modeBit);
    void buildStageHud();
    void buildArcadeHud();
    void buildVersusHud();
    void buildItemBar();
    // The hiding done before play starts (count-down end, arcade next board, initGame).
    void clearPlayOverlays();
    // Play starts: overlays away, the engine runs.
    void startPlay();
    void cancelCountDown();
    // A click guard shared by the scene's buttons: touch switch on and inside; true on began
    // and moved; `act` on ended.
    template <class F>
    bool guardedClick(engine::Touch* touch, tagCLICK_EVENT_ID event, bool inside, F act);
    // One back-key release for the rules above the base behaviour.
    void onBackKey();
};
