#pragma once
// The main menu of both games: game tabs, the two stage maps, gold, the top and bottom bars,
// the side panels, the popups it opens by itself, the rewarded video and the shop, starting a
// game, the back key and the quit popup. One menu exists per visit; the loading layer makes
// it and a later scene change destroys it.
//
// Files: MenuScene.cpp (object, lifecycle, timer, tabs), MenuScene_screen.cpp (the screen
// build), MenuScene_maps.cpp (stage maps), MenuScene_start.cpp (starting a game),
// MenuScene_back.cpp (back key, quit popup, scene touches), MenuScene_panels.cpp (side panels,
// sign-in, links), MenuScene_popups.cpp (the popup chain, gifts, reward door, cross
// promotion), MenuScene_shop.cpp (rewarded video, the shop, the store poll),
// MenuScene_lobby.cpp (the versus lobby).

#include <string>
#include <vector>

#include "core/TnPlayGameListener.h"
#include "engine/EditBox.h"
#include "engine/Types.h"
#include "foundation/TnLayer.h"
#include "foundation/TouchSprite.h"
#include "scenes/SceneLink.h"
#include "scenes/shop/ShopOwner.h"

namespace engine {
class Label;
class Scene;
class Sprite;
}  // namespace engine
class PlayerDataInfo;
class SaveDataBase;
class ShopScene;
class ShopScene_mh;
class TNZoomScrollView;

class MenuScene : public TnLayer,
                  public SceneLink,
                  public engine::ui::EditBoxDelegate,
                  public RewardListener,
                  public PurchasedListener,
                  public ShopOwner {
public:
    // A new scene holding a new menu; the menu joins the game-message listeners and is marked
    // active. A menu whose build fails is left out and joins nothing.
    static engine::Scene* scene();

    MenuScene();
    ~MenuScene() override;

    // The screen build.
    bool init() override;
    void onEnter() override;
    void onEnterTransitionDone() override;
    void onExitTransitionStart() override;
    void update(float dt) override;

    void onResume() override;
    void onPause() override;

    // ---- edit-box delegate: the menu builds no edit box ----
    void editBoxEditingDidBegin(engine::ui::EditBox* box) override;
    void editBoxEditingDidEnd(engine::ui::EditBox* box) override;
    void editBoxTextChanged(engine::ui::EditBox* box, const std::string& text) override;
    void editBoxReturn(engine::ui::EditBox* box) override;

    // ---- RewardListener, PurchasedListener ----
    void onChangeState(bool available) override;
    void onReward(int amount) override;
    void onPurchasedEnd(std::string text) override;

    // ---- scene-wide touches and keys ----
    void onTouchesBegan(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
    void onTouchesMoved(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
    void onTouchesEnded(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
    void onTouchesCancelled(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
    void onKeyPressed(engine::KeyCode key, engine::Event* event) override;
    void onKeyReleased(engine::KeyCode key, engine::Event* event) override;

    // ---- refresh, timers ----
    void refresh_ui();
    void refresh_timeui();
    void onTimer(float dt);
    void changeTouchEnable(float dt);

    // ---- tabs ----
    bool onClick_GameSelect(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool onClick_PopBlackBack(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag,
                              bool inside);
    void showMahjong();
    void showSecondApp();
    void checkVarVersion();

    // ---- stage maps ----
    void addScrollLayer();
    void addScrollLayer_secondApp();
    TouchSprite* addStageBackSprite(int index, int x, int y);
    TouchSprite* addStageBackSprite_secondApp(int index, int x, int y);
    void scrollEvent(engine::Ref* sender, int eventType);
    void scrollEvent_secondApp(engine::Ref* sender, int eventType);
    void refresh_stageinfo();
    void refresh_stageinfo_secondApp();
    bool removeStageBackSprite(int index);
    bool removeStageBackSprite_secondApp(int index);
    bool OnClick_worldMap(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);

    // ---- starting a game ----
    bool OnClick_stageBack(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool OnClick_stageBack_secondApp(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag,
                                     bool inside);
    bool onClick_Arcade(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool OnClick_stageCursor(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag,
                             bool inside);
    bool OnClick_stageCursor_secondApp(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag,
                                       bool inside);

    // ---- back key and quit popup ----
    bool onClick_Back(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    void OnClick_Quit_End();
    void OnClick_Quit_Cancel();
    bool onClick_MoreQuit(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    void hideObject(engine::Node* node);
    void removeObject(engine::Node* node);
    // The back-key rule that applies now (first that holds), or -1 when none: the rules in
    // their order are listed in MenuScene_back.cpp.
    int backKeyRule();
    static const char* backKeyRuleName(int rule);

    // ---- top-bar links ----
    bool onClick_GoShare(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool onClick_GoFaceUrl(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool onClick_GoYoutube(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool onClick_GoMyApp(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool onClick_More(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);

    // ---- side panels (MenuScene_panels.cpp) ----
    bool onClick_Gplus(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool onClick_Option(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool onClick_GplusClose(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool onClick_OptionExit(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool onClick_GplusBlackBack(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag,
                                bool inside);
    bool onClick_GplusBack(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool onClick_OptionBack(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool onClick_GooLogin(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool onClick_GooLogout(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool onClick_GameAchiv(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool onClick_GameLeader(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag,
                            bool inside);
    bool onClick_Sound(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool OnClick_Music(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool onClick_uuid(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool onClick_OptionGoFaceUrl(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag,
                                 bool inside);
    bool onClick_OptionGoYoutube(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag,
                                 bool inside);
    bool onClick_GameReview(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool onClick_OptionGoShare(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag,
                               bool inside);
    bool onClick_GoZendesk(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool onClick_Gdpr(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    void buildSidePanels();
    void showGplus();
    void showGplusEnd();
    void hideGplus();
    void hideGplusEnd();
    void showOption();
    void showOptionEnd();
    void hideOption();
    void hideOptionEnd();
    void checkGoogleLogin();
    void OnClick_GooLogin_End();
    void showGoogleLoginPopup();
    void popCloseAndGoSignIn();
    void OnClick_GooLogin_Cancel();
    void OnClick_Help_End();
    void OnClick_Review_End();
    void OnClick_Review_Cancel();
    void optionUpdateCancel();
    void onLoginSuccess() override;
    void onLoginFail() override;
    void onLogoutSuccess() override;
    void onLogoutFail() override;

    // ---- popup chain, gifts, cross promotion (MenuScene_popups.cpp) ----
    // Shows at most one popup: true when a gift or cross-promotion popup was opened.
    bool checkPopUpProcess();
    void showPop(int kind);
    void hidePop();
    void createTreasurePop();
    void createDayGiftPop();
    void receivedNotiGift();
    void receivedGift();
    void popClose();
    bool onClick_PopClose(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool onClick_PopDayGiftGet(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag,
                               bool inside);
    void closeDaygiftPop();
    void OnClick_daygift_get_fullad_timer(float dt);
    void cross_ok();
    void cross_close();
    bool onClick_CrossBack(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    void OnClick_PopEnd_hideMidAd();

    // ---- rewarded video, purchases, the shop (MenuScene_shop.cpp) ----
    bool onClick_rubyback(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool onClick_goldback(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool onClick_starback(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool onClick_RewardPop(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    void showRewardPop();
    void onClickReward();
    void closeShop() override;
    void purchaseBuyTimer(float dt);
    void purchaseSuccess(int pack);
    void purchaseFail(int pack);
    void onClick_Agree();
    void onClick_DisAgree();
    void onClick_Gdpr_Notice_Yes();
    void onClick_Gdpr_Notice_No();
    void onDisAgreeStart();
    void onDisAgreeEnd();
    void onClick_DetailView();

    // ---- versus lobby (MenuScene_lobby.cpp) ----
    bool onClick_MultiPlayer(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag,
                             bool inside);
    void showMultiUi();
    // True when an invitation was acknowledged.
    bool checkGoogleInvite();
    void leaveMatch();
    void checkinitGameAckMessage(float dt);
    void doMultiAi(float dt);
    void goMultiGameAi(float dt);
    void goMultiGame(float dt);
    void createMultiUi();
    void changeMultiUi();
    bool onClick_MultiPopClose(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag,
                               bool inside);
    void onSetData(std::string text) override;
    void onMessage(std::string text) override;
    void onError(std::string text) override;
    void onLoginInvited() override;
    void onInvited() override;
    bool onClick_Invite(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool onClick_InviteView(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag,
                            bool inside);
    void hideMultiUi();
    void multiOppin();
    void multiOppSearch();
    // True when, at the first position below the shorter length where the texts differ, a's
    // character is the larger (signed bytes), and when no position differs.
    static bool strCompareLeftBig(const char* a, const char* b);
    // Whether this device makes the versus board, from both players' records.
    static bool isBoardMaker(const PlayerDataInfo& my, const PlayerDataInfo& opp);

    std::string typeNameForTests() const override { return "MenuScene"; }

    // ---- members ----
    TouchSprite* m_rewardBtn;
    engine::Sprite* m_hotTimeBadge;
    int m_bRewardDoubled;
    engine::Sprite* m_hotTimeBanner;
    float m_hotTimeAcc;
    bool m_bMatchConnected, m_bMultiStarting, m_bOppDataReceived, m_bMyDataAcked;
    // The lobby left its match: the end report of that connection is not news to the player.
    bool m_bMatchLeft = false;
    // A connection the lobby left is still being left by the transport: its end report has not
    // come yet, so what comes is of that connection, even after the lobby was opened again.
    bool m_bLeftMatchEnding = false;
    bool m_bLoginRequested;
    int m_afterLoginAction;  // -1 nothing, 0 versus lobby, 1 achievements, 2 leaderboards
    bool m_bMsgPopOpen;
    bool m_bGplusOpen, m_bGplusMoving;
    bool m_bOptionOpen, m_bOptionMoving;
    bool m_bDayGiftDue;
    bool m_bQuitPopOpen;
    engine::Vec2 m_touchBegin, m_touchMove;
    long long m_swipeBeginMs;
    std::vector<TouchSprite*> m_stageBtnList_mh;
    bool m_bTreasureDue;
    // The shops are layers built on the first shop opening and kept for the menu's life.
    bool m_bShopsBuilt;
    ShopScene_mh* m_shop_mh;
    ShopScene* m_shop;
    TnLayer* m_popBack;
    TnLayer *m_treasurePop, *m_dayGiftPop, *m_multiPop;
    engine::LayerColor* m_bgLayer;
    engine::LayerColor* m_mapLayer_mh;
    engine::LayerColor* m_uiLayer;
    TNZoomScrollView* m_stageScroll_mh;
    engine::LayerColor *m_stageLineLayer_mh, *m_stageBtnLayer_mh;
    TouchSprite* m_worldMapArea_mh;
    float m_mapHeight_mh;
    bool m_bMapBuilt_mh;
    TouchSprite* m_sideDim;
    engine::Sprite *m_bgSprite, *m_titleLogo;
    engine::Sprite *m_topBar, *m_modeBar;
    TouchSprite *m_gplusBtn, *m_multiBtn, *m_arcadeBtn, *m_shopBtn, *m_achieveBtn, *m_leaderBtn, *m_shareBtn,
        *m_faceBtn, *m_youtubeBtn, *m_moreBtn, *m_optionBtn, *m_exitBtn;
    TouchSprite* m_goldPanel;
    engine::Label* m_goldLabel;
    TouchSprite *m_gplusPanel, *m_slideLeaderBtn, *m_slideAchieveBtn, *m_signInBtn, *m_signOutBtn;
    TouchSprite *m_optionPanel, *m_soundOnBtn, *m_soundOffBtn, *m_musicOnBtn, *m_musicOffBtn, *m_gdprBtn,
        *m_reviewBtn, *m_helpBtn, *m_optionShareBtn, *m_optionFaceBtn, *m_optionYoutubeBtn, *m_doorBtn;
    engine::Sprite* m_dayGiftCoin;
    engine::Label* m_dayGiftLabel;
    TouchSprite* m_dayGiftOkBtn;
    bool m_bTreasurePopBuilt, m_bDayGiftPopBuilt, m_bMultiPopBuilt;
    engine::Label* m_treasureTimeLabel;
    engine::Node *m_multiPanel, *m_multiCancelBtn, *m_myNamePanel, *m_myNameLabel, *m_oppNamePanel, *m_oppNameLabel,
        *m_searchMarkA, *m_searchMarkB, *m_myLobbyFlag, *m_oppLobbyFlag;
    std::vector<TouchSprite*> m_stageBtnList;
    engine::LayerColor* m_mapLayer;
    TNZoomScrollView* m_stageScroll;
    engine::LayerColor *m_stageLineLayer, *m_stageBtnLayer;
    TouchSprite* m_worldMapArea;
    float m_mapHeight;
    bool m_bMapBuilt;
    TouchSprite* m_tabOffBtn_mh;
    engine::Sprite* m_tabOn;
    TouchSprite* m_tabOffBtn;
    engine::Sprite* m_tabOn_mh;

private:
    bool swipePanel(engine::Node* panel, float openX, float direction, bool open, bool otherOpen,
                    void (MenuScene::*hide)(), engine::Touch* touch, tagCLICK_EVENT_ID event, bool inside);
    struct BackRule {
        const char* name;
        bool (*when)(MenuScene&);
        void (*then)(MenuScene&);
    };
    static const BackRule* backRules(int* count);

    // One stage map's members and save values, so that both maps share one implementation.
    struct MapSide {
        int game;  // 0 Mahjong, 1 Shisen-sho
        TNZoomScrollView*& scroll;
        engine::LayerColor*& lineLayer;
        engine::LayerColor*& btnLayer;
        std::vector<TouchSprite*>& list;
        TouchSprite*& area;
        float& height;
        bool& built;
        SaveDataBase* save;
        int stageCount;
        int quest;  // the next stage to clear
        SEL_ClickEvent handler;
    };
    MapSide side(int game);
    void buildMap(MapSide s);
    void addMapView(MapSide s, engine::LayerColor* mapLayer);
    void listenToMap(MapSide s, void (MenuScene::*handler)(engine::Ref*, int));
    TouchSprite* addStageButton(MapSide s, int i, int x, int y);
    void onMapScrolled(MapSide s, int eventType);
    void centreMap(MapSide s);
    bool removeStageButton(MapSide s, int i);
    void freeStageButtons(std::vector<TouchSprite*>& list);

    bool startStage(int game, engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, bool inside);
    bool movedTooFar(TouchSprite* button) const;
    bool clickRule(TouchSprite* button, engine::Touch* touch, tagCLICK_EVENT_ID event, bool* clicked);

    void buildScreen();
    void buildTabs();
    void applyStateChoices();
    void showGame(bool mahjong);
    void openQuitPopup(bool fromBackKey);
    void setMapsScrollable(bool on);
    void openMoreGames();
    void checkNewDay();
    void leaveManager();
    // Side panels: the panel slides to x, then `done` runs.
    void slidePanel(engine::Node* panel, float x, void (MenuScene::*done)());
    void parkPanel(engine::Node* panel, float x);
    // Starting a versus search (the chain's search again and the sign-in's lobby request).
    void startMatchSearch();
    // Versus lobby.
    void openLobbyFromButton();
    void cancelLobbyTimers();
    void closeLobby();
    void noteMatchLeft();
    // "startmatch", at once or once a connection the lobby left has ended (leftBefore: the
    // lobby had left its match before this search).
    void requestMatchSearch(bool leftBefore);
    void startSearchAfterLeftMatch(float dt);
    void showLobbyPopup(const char* name, const std::string& text, float y, float messageY = -1.f);
    void startVersusGame();
    void loadVersusPlay(const char* stageFormat, const char* multiplay);
    bool inviteClick(tagCLICK_EVENT_ID event, bool inside, bool view);
    // The whole part of the shared gold plus `amount` (not saved here).
    void addGold(int amount);
    // One cross-promotion entry: 1 shown, 0 skipped (its picture missing or unreadable).
    int showCrossEntry();

    // The menu button guard: touch input on (unless skipped), inside, and the given panel flags
    // clear. Began and moved are taken; ended runs the work.
    enum PanelFlag { kMsgPop = 1, kGplusOpen = 2, kGplusMoving = 4, kOptionOpen = 8, kOptionMoving = 16, kAllFive = 31,
                     // the option panel's own buttons (which also need the panel open)
                     kOptionButtons = kMsgPop | kGplusOpen | kGplusMoving | kOptionMoving };
    bool guardPasses(bool inside, int clearFlags, bool testTouchInput = true) const;
    bool guardedClick(bool inside, int clearFlags, tagCLICK_EVENT_ID event, void (MenuScene::*work)(),
                      bool testTouchInput = true);
    bool touchInputOn() const;
    void setTouchInput(bool on);
};
