#pragma once
// The Mahjong play screen: one game in stage, tutorial, arcade or versus play. The scene owns
// its board engine and drives it every frame; the engine calls back to show overlays, refresh
// the HUD and start the game.
//
// Construction seam, as in the Shisen-sho twin: the factory `scene()` makes the real screen,
// whose init() does everything that needs the manager (saves, the tile sheet, the animator, the
// opponent record, the tick, the engine itself and the screen). A plain `new PlayScene_mh()`
// holds fields only and its init() sets up the bare layer: the board engine's tests, the
// benchmarks and the host's stand-in give it their nodes and engine and override the virtual
// engine calls. A bare scene needs no manager, and its destructor none either.

#include <json/json.h>

#include <map>
#include <string>
#include <vector>

#include "core/TnPlayGameListener.h"
#include "foundation/PopLayer.h"
#include "foundation/TnLayer.h"
#include "foundation/TouchSprite.h"
#include "scenes/SceneLink.h"
#include "scenes/shop/ShopOwner.h"

namespace engine {
class Label;
class Node;
class Scene;
class Sprite;
namespace skel {
class SkeletonNode;
}
}  // namespace engine
class PauseLayer_mh;
class ShopScene_mh;
class TiledSprite;
class PopLayer;
class ProgressTimerProc;
class StageSolver_mh;
class TNZoomScrollView;

class PlayScene_mh : public TnLayer,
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

    // A new scene holding a new, built layer that joins the game-message listeners; a layer that
    // fails to build is deleted and nothing is registered. The play-active flag is set either way.
    static engine::Scene* scene();

    explicit PlayScene_mh(bool screen = false);
    ~PlayScene_mh() override;

    // The construction work and the screen build. Without a manager: the bare layer only.
    bool init() override;

    void onEnter() override;
    void onEnterTransitionDone() override;
    void onExitTransitionStart() override;
    void update(float dt) override;
    void onKeyReleased(engine::KeyCode key, engine::Event* event) override;

    // ---- LayerListener ----
    void onResume() override;
    void onPause() override;
    void onRemovedLayer() override;

    // ---- PurchasedListener, RewardListener: their flows come with the in-play economy ----
    void onPurchasedEnd(std::string text) override;
    void onChangeState(bool available) override;
    void onReward(int amount) override;

    // ---- set-up, count-down and the 1/60 s tick ----
    void initGame();
    void resetGame();
    void tick(float dt);
    void showStartSound(float dt);
    void showStartEnd(float dt);
    void pauseGame();
    void resumeGame();
    void stopGame();

    // ---- pause, back key and the ways out ----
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
    // The back key's rules in their order: the first that holds acts; true when one did.
    bool backKey();
    // Touch input off and the loading layer asked for the menu.
    void leaveToMenu();

    // ---- HUD ----
    void refreshUiTick(float dt);
    void refreshItemOpen();


    // ---- tutorial ----
    void makeTutorialContents(int stageNumber);
    void makeTutorialStage1();
    void makeTutorialStage2();
    void makeTutorialStage3();
    void makeTutorialStage4();
    void makeTutorialStage5();
    void makeTutorialStage6();
    void initTutorialStage();
    bool OnClick_tutor_end(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);

    // ---- review ----
    void onClick_GameReviewEnd();

    // ---- screen helpers ----
    void scrollEvent(engine::Ref* sender, int eventType);
    bool OnClick_stage_back(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool onClick_BlackBack(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    void showObject(engine::Node* node);
    void hideObject(engine::Node* node);
    void removeObject(engine::Node* node);
    // The nine overlay layers hidden together, in their order.
    void hideAllOverlays();
    // The effect-follow layer takes the board's zoom and the tile layer's place.
    void followBoard();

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

    // ---- calls into the flows of the in-play economy, the results and versus play; their
    // bodies come with those flows ----
    virtual void showResultLayer(int type);          // stage and arcade results (types 4, 6)
    virtual void showTreasureLayer(int index);       // treasure (type 5)
    virtual void showMultiResultLayer(int kind);     // versus result (type 7)
    virtual void showContinueOffer();                // no-moves continue offer (type 3, kind 2)
    virtual engine::Node* createStageClearGiftPop();  // stage-clear gift popup
    virtual void closeStageClearGiftPop();
    virtual void initMultiMyBoard();                 // versus mini boards
    virtual void initOppBoard();
    virtual void sendMsg_initGame();                 // versus "mg_int"
    virtual void checkinitGameAckMessage(float dt);  // its resend timer
    virtual void setOppRetry(bool retry);
    virtual void sendGiveup();                       // "mg_gvup"

    // Button callbacks of the item bar, the item-buy popup, the continue offer, the treasure and
    // the result panels.
    bool OnClick_Shuffle(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID, int, bool);
    bool OnClick_Hint(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID, int, bool);
    bool OnClick_Undo(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID, int, bool);
    bool OnClick_Bomb(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID, int, bool);
    bool OnClick_Item_BuyClose(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID, int, bool);
    bool OnClick_Item_Buy(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID, int, bool);
    bool OnClick_gameendnomove_continuebyitem(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID, int, bool);
    bool OnClick_gameendnomove_continuebygold(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID, int, bool);
    bool OnClick_gameendnomove_exit(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID, int, bool);
    bool onClick_ContinueRewardContinuePop(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID, int, bool);
    bool onClick_ContinueRewardPop(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID, int, bool);
    bool onClick_RewardPop(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID, int, bool);
    bool OnClick_treasure_open(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID, int, bool);
    bool OnClick_treasure_get(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID, int, bool);
    bool OnClick_playerresult_menu(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID, int, bool);
    bool OnClick_playerresult_retry(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID, int, bool);
    bool OnClick_playerresult_next(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID, int, bool);
    bool onClick_GoShare(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID, int, bool);
    bool OnClick_arcaderesult_menu(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID, int, bool);
    bool OnClick_arcaderesult_retry(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID, int, bool);
    bool OnClick_multiresult_menu(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID, int, bool);
    bool OnClick_multiresult_retry(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID, int, bool);

    // ---- results, items, continue offers, the in-play shop, treasure and the stage-clear gift ----
    void OnClick_playerresult_retry_fullad_timer(float dt);
    void OnClick_playerresult_next_fullad_timer(float dt);
    void showStarAniNormal(engine::Node* star);
    void showStarAniEnd(engine::Node* star);
    void showItemBuyLayer(int kind);
    void hideItemBuyLayer();
    void multiContinueByNoGoldGameOver();
    void showRewardPop();
    void onClickReward();
    void noGoldEnd();
    void closeShop() override;
    void purchaseBuyTimer(float dt);
    void purchaseSuccess(int pack);
    void purchaseFail(int pack);
    void show_treasure();
    void open_treasure();
    void get_treasure();
    void close_treasure();
    bool OnClick_treasure_exit(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID, int, bool);
    void OnClick_treasure_close_fullad_timer(float dt);
    void showStageClearGiftPop();
    void hideStageClearGiftPop();
    bool onClick_PopStageClearGiftGet(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID, int, bool);

    // Result panels.
    engine::Node* m_resultGoldLayer = nullptr;
    engine::Node* m_stageResultLayer = nullptr;
    engine::Node* m_stageClearLayer = nullptr;
    engine::Node* m_stageFailLayer = nullptr;
    engine::Label* m_stageGainLabel = nullptr;
    engine::skel::SkeletonNode* m_resultStar[3] = {};
    TouchSprite* m_resultMenuBtn = nullptr;
    TouchSprite* m_resultRetryBtn = nullptr;
    TouchSprite* m_resultNextBtn = nullptr;
    TouchSprite* m_resultShareBtn = nullptr;
    engine::Node* m_arcadeResultLayer = nullptr;
    engine::Node* m_arcadeNewMark = nullptr;
    engine::Label* m_arcadeScoreLabel = nullptr;
    engine::Label* m_arcadeGainLabel = nullptr;
    TouchSprite* m_arcadeMenuBtn = nullptr;
    TouchSprite* m_arcadeRetryBtn = nullptr;
    engine::Node* m_multiResultLayer = nullptr;
    engine::Node* m_multiEmptyLayer = nullptr;
    engine::Node* m_multiWinLayer = nullptr;
    engine::Node* m_multiLoseLayer = nullptr;
    engine::Label* m_multiGainLabel = nullptr;
    TouchSprite* m_multiRetryBtn = nullptr;
    // Item-buy popup.
    TiledSprite* m_itemBuyPicture = nullptr;
    engine::Label* m_itemBuyCountLabel = nullptr;
    engine::Label* m_itemBuyText = nullptr;
    engine::Label* m_itemBuyPriceLabel = nullptr;
    // Continue offer.
    engine::Label* m_continueStockLabel = nullptr;
    engine::Label* m_continueText = nullptr;
    TouchSprite* m_continueItemBtn = nullptr;
    TouchSprite* m_continueGoldBtn = nullptr;
    engine::Label* m_continuePriceLabel = nullptr;
    // Treasure.
    engine::Label* m_treasureText = nullptr;
    engine::skel::SkeletonNode* m_treasureIdleAni = nullptr;
    engine::skel::SkeletonNode* m_treasureOpenAni = nullptr;
    engine::Node* m_treasureGoldIcon = nullptr;
    engine::Node* m_treasureHintIcon = nullptr;
    engine::Node* m_treasureShuffleIcon = nullptr;
    engine::Node* m_treasureBombIcon = nullptr;
    engine::Label* m_treasureGoldLabel = nullptr;
    engine::Label* m_treasureHintLabel = nullptr;
    engine::Label* m_treasureShuffleLabel = nullptr;
    engine::Label* m_treasureBombLabel = nullptr;
    TouchSprite* m_treasureOpenBtn = nullptr;
    TouchSprite* m_treasureGetBtn = nullptr;
    // Stage-clear gift popup (m_stageClearGiftPop is its layer).
    engine::Node* m_giftPanel = nullptr;
    engine::Node* m_giftBox[4] = {};
    engine::Sprite* m_giftIcon[4] = {};
    engine::Label* m_giftCount[4] = {};
    TouchSprite* m_giftOkBtn = nullptr;
    engine::skel::SkeletonNode* m_giftFirework[3] = {};

    // The 16-byte big-endian versus turn record: "kwpz", record id 1004, remaining tiles (2),
    // action (1: 0 removed, 1 restored), removed-tile count (2), floor, column, row (1 each).
    static void makeTurnEndRecord(int remaining, int removedCount, int floor, int column, int row, int action,
                                  unsigned char out[16]);

    // The screen's touch switch: tile taps are refused while it is off.
    bool isTouchSwitchOn() const;
    void setTouchSwitch(bool on);
    void setKeySwitch(bool on);
    bool isKeySwitchOn() const;

    // ---- versus play (PlayScene_mh_versus.cpp, PlayScene_mh_miniboard.cpp) ----
    void onMessage(std::string text) override;
    void onSetData(std::string text) override;
    void onError(std::string text) override;
    void onInvited() override;
    void onErrorEndClicked();
    void OnClick_Invite_End();
    void OnClick_Invite_Cancel();
    void sendMsg_initGameEnd();
    void sendMsg_TurnEnd_ACk();
    void sendRetry();
    void sendMsg_TimeOver();
    void sendMsg_Pause();
    void sendMsg_Resume();
    void sendPingMessage();
    void checkPingAckMessage();
    void pingTick(float dt);
    void onPingErrorEndYesClicked();
    void onPingErrorEndNoClicked();
    // The link rating of a ping answered after replyMs: 4 (fast) down to 0.
    static int linkRatingFor(long long replyMs);
    bool OnClick_multiresult_research(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID, int, bool);
    void multi_result_goMenu();
    void mulit_result_goRetry();
    void mulit_result_goResearch();
    void OnClick_mulit_result_goResearch_timer(float dt);
    void setOppRetryCheckTimer(float dt);
    void setMyRetry(bool retry);
    void setGiveup(bool gaveUp);
    void setMyGiveup();
    void setTimeOver();
    // Offered; nothing calls them.
    void batttle_winlose_reset();
    void makeBattleGame();
    void setBattleGame(Json::Value message);
    void showOppWaitEffect(float seconds);
    void addOppBlockSprite(int floor, int row, int column);
    void removeMultiMyAllBlock();
    void removeOppAllBlock();
    void removeMultiMypBlock(engine::Node* tile);
    void removeOppBlock(engine::Node* tile);
    // The reactions to the opponent's messages, in the order "cmd" is tested; a null reaction
    // means the message is taken and ignored.
    struct VersusReaction {
        const char* cmd;
        void (*react)(PlayScene_mh&, const Json::Value&);
    };
    static const VersusReaction* versusReactions(int* count);
    // This scene's match is over (left, or ended by a room event): the transport's later report
    // of the same connection's end shows nothing more.
    bool m_bMatchOver = false;
    // Every way out of a versus game leaves the match here: {"cmd":"leavematch"}, and the
    // match is marked over.
    void leaveMatchCommand();

    std::string typeNameForTests() const override { return "PlayScene_mh"; }

    // Sends one versus message to the opponent as {"cmd":"sndmsg","rmsg":<styled text>}.
    static void sendVersusMessage(const Json::Value& message);

    // ---- members ----
    int m_bgmIndex;
    bool m_bMyLeft;
    bool m_bOppLeft;
    bool m_bShopBuilt;
    bool m_bShopShown;
    int m_myWinsAtStart;
    int m_oppWinsAtStart;
    int m_linkRating;
    int m_missedPings;
    bool m_bPingAnswered;
    long long m_pingSentMs;
    int m_itemBuyKind;
    int m_treasureIndex;
    int m_lastTurnIndex;
    int m_tutorialPage;
    ProgressTimerProc* m_countAnimator;
    std::vector<engine::Node*>* m_oppBoardTiles;
    std::vector<engine::Node*>* m_myBoardTiles;
    StageSolver_mh* m_solver;
    PauseLayer_mh* m_pauseLayer;
    ShopScene_mh* m_shop;  // the in-play shop, made on first need
    float m_hotTimeClock;
    int m_videoHotSnapshot;
    float m_rewardCooldown;
    int m_videoPurpose;
    bool m_bFirstClear;

    // Screen nodes (owned by the scene tree; null on a bare scene).
    engine::Node* m_rootLayer;
    engine::Node* m_background;
    engine::Node* m_boardArea;
    TNZoomScrollView* m_boardScroll;
    engine::Node* m_boardContent;
    engine::Node* m_boardBackLayer;
    TouchSprite* m_boardBackButton;
    engine::Node* m_tileLayer;           // parent of every tile image
    engine::Node* m_hudLayer;
    engine::Node* m_effectFollowLayer;   // flying tiles, the match effect, points labels
    engine::Node* m_itemBuyLayer;
    engine::Node* m_messageLayer;
    engine::Label* m_messageText;
    engine::Node* m_continueLayer;
    engine::Node* m_resultLayer;
    engine::Node* m_treasureLayer;
    engine::Node* m_stageClearGiftPop;
    engine::Node* m_effectLayer;
    engine::Node* m_countdownLayer;
    engine::skel::SkeletonNode* m_countdownAnim;
    engine::Node* m_freeShuffleLayer;
    engine::Node* m_tutorialLayer;
    engine::Node* m_tutorialContent;
    engine::skel::SkeletonNode* m_tutorialAni;
    engine::Label* m_tutorialText;
    TouchSprite* m_tutorialNextBtn;
    TouchSprite* m_tutorialNextBtn2;
    engine::Node* m_oppWaitLayer;
    engine::Node* m_spinnerLayer;
    // HUD: the stage, arcade and versus panels; the goal and gauge nodes are those of the
    // current mode's panel.
    engine::Node* m_stageHud;
    engine::Node* m_arcadeHud;
    engine::Node* m_versusHud;
    engine::Node* m_versusRail;          // versus panel: target (315, 12)
    engine::Label* m_stageLabel;
    engine::Label* m_remainLabel;
    engine::Label* m_scoreLabel;
    engine::Node* m_gaugeFrame;
    engine::Sprite* m_gaugeFill;
    engine::Sprite* m_arcadeFills[4];    // gauge5, gauge4, gauge3, gauge2
    engine::Node* m_starMarks[3];
    engine::Node* m_stars[3];
    engine::Node* m_myFlag;
    engine::Node* m_oppFlag;
    engine::Node* m_myMiniBoard;
    engine::Node* m_oppMiniBoard;
    engine::Label* m_oppNameLabel;
    TouchSprite* m_pauseButton;
    // Item bar, left to right: shuffle, hint, undo, bomb.
    TouchSprite* m_itemBtn[4];
    engine::Node* m_itemPic[4];
    engine::Node* m_itemCountPanel[4];
    engine::Label* m_itemCount[4];
    engine::Node* m_itemLock[4];
    // The gold labels of the continue offer, the result reward panel and the item-buy popup.
    engine::Label* m_continueGoldLabel;
    engine::Label* m_resultGoldLabel;
    engine::Label* m_itemBuyGoldLabel;
    // Hot-time marks: result reward panel, then continue offer.
    engine::Node* m_resultVideoHot;
    engine::Node* m_resultHotBanner;
    engine::Node* m_continueVideoHot;
    engine::Node* m_continueHotBanner;
    TouchSprite* m_resultVideoBtn;
    engine::skel::SkeletonNode* m_resultVideoAni;
    TouchSprite* m_continueVideoBtn;
    TouchSprite* m_continueGoldVideoBtn;

private:
    void construct();
    bool buildScreen();
    void buildNodes();
    void buildVersusHud();
    void bindNodes(const std::map<std::string, engine::Node*>& nodes);
    void unlockReachedItems();
    void versusSetUp();
    void startPlay();
    void cancelCountDown();
    bool leaveWhenNothingDealt();
    void playBackground();
    void openVersusGiveUp();
    void runTutorialBuilder(int stageNumber);
    void bindEconomyNodes(const std::map<std::string, engine::Node*>& nodes);
    // Gold (Mahjong app data (0, 1)) and its change, saved by the callers.
    int gold() const;
    void addGold(int amount);
    // Retry and next: the full-screen ad first when it is due, then the restart.
    void restartAfterResult(bool next);
    void continueWithGold(bool orShop);
    // versus play
    void onOppSaveData(const Json::Value& message);
    void onInitGame(const Json::Value& message, bool offer);
    bool loadVersusMap(int map);
    void onOppTurn(const Json::Value& message);
    void onOppEnd(const Json::Value& message);
    void onOppEndWait(const Json::Value& message);
    void showVersusPopup(const char* name, const std::string& text, SEL_PopLayerFunc ok);
    PopLayer* retryQuestion() const;
    void closeRetryQuestion();
    bool multiResultClick(tagCLICK_EVENT_ID event, bool inside, void (PlayScene_mh::*then)());
    void fillMiniBoard(engine::Node* board, std::vector<engine::Node*>* list);
    void freeMiniBoardTags();

    // Set once the manager-side construction ran (a bare scene never sets it).
    bool m_bConstructed;
    bool m_bScreen;  // made by the factory: init() builds the screen
    // A set-up that dealt nothing while the screen was being built: leave once it is shown.
    bool m_bLeaveOnEntry;
};

// Two versus message texts ordered by their "ti" member (missing: 0); true when either text does
// not parse.
bool CompareTickIncSort(const std::string& a, const std::string& b);
