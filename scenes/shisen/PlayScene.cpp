// The Shisen-sho play scene as an object: play selection, construction, the factory, the
// stage callbacks and destruction.
#include "scenes/shisen/PlayScene.h"

#include <cstdio>
#include <string>

#include "board/StageSolver.h"
#include "bridge/JavaCalls.h"
#include "core/AppManager.h"
#include "core/PlayerDataInfo.h"
#include "core/SaveData.h"
#include "core/SaveJson.h"
#include "core/VarList.h"
#include "engine/engine.h"
#include "foundation/ProgressTimerProc.h"
#include "foundation/TNZoomScrollView.h"
#include "scenes/PlayScreen.h"
#include "scenes/shisen/PauseLayer.h"

// Runs the life of one play screen, from reading the static play selection to the final teardown.
// scene() builds a layer whose init() either runs construct() and the screen build or stops at the
// plain layer. The enter and exit callbacks then start and stop music, ads, listeners and saving
// around the transitions, and the destructor gives back what the screen holds. m_bShown is true
// only from the end of the enter transition to the start of the exit one. Outside construct() the
// manager may be null, so its uses are tested.
int PlayScene::m_gamemode = 0;
int PlayScene::m_stageIdx = 0;
int PlayScene::m_levelIdx = 0;
bool PlayScene::m_bMultiAiPlayer = false;

// The tile set starts at -1 rather than 0, because 0 is a real atlas: the destructor removes a
// sheet only when the index is 0 or more.
PlayScene::PlayScene(bool screen)
    : m_bMyLeft(false), m_bOppLeft(false), m_bShopCreated(false), m_bShopOpen(false), m_myWinsAtStart(0),
      m_oppWinsAtStart(0), m_linkRating(4), m_missedPings(0), m_bPingAnswered(true), m_lastPingTime(0), m_tutorPage(0),
      m_bGaugeSettled(false), m_gaugeStartPoints(0), m_gaugeTargetPoints(0), m_bBonus100Given(false),
      m_bBonus200Given(false), m_gaugeShownGold(0), m_progressTimer(nullptr), m_solver(nullptr), m_pauseLayer(nullptr),
      m_shop(nullptr), m_videoPurpose(0), m_hotTickAcc(0), m_videoHotSnapshot(0), m_videoCooldown(0),
      m_bFirstClear(false), m_helpPageIdx(0), m_lastTurnIndex(0), m_loadedTileSet(-1), m_bScreen(screen),
      m_bShown(false), m_bLeaveWhenShown(false), m_lastBackEvent(nullptr), m_rootLayer(nullptr), m_background(nullptr),
      m_hudLayer(nullptr), m_topBar(nullptr), m_stageHud(nullptr), m_arcadeHud(nullptr), m_versusHud(nullptr),
      m_itemUseLayer(nullptr), m_itemUseLayer2(nullptr), m_itemIndicator{nullptr, nullptr, nullptr},
      m_boardArea(nullptr), m_boardScroll(nullptr), m_boardContent(nullptr), m_boardBackLayer(nullptr),
      m_boardBackButton(nullptr), m_tileLayer(nullptr), m_effectFollowLayer(nullptr), m_messageLayer(nullptr),
      m_messageText(nullptr), m_gameOverImage(nullptr), m_noMoveLayer(nullptr), m_noTimeLayer(nullptr),
      m_videoContinueLayer(nullptr), m_resultLayer(nullptr), m_rewardGaugeLayer(nullptr), m_resultGoldLayer(nullptr),
      m_giftLayer(nullptr), m_startLayer(nullptr), m_startAniLayer(nullptr), m_startAni(nullptr),
      m_tutorialLayer(nullptr), m_oppWaitLayer(nullptr), m_helpLayer(nullptr), m_multiNoGoldLayer(nullptr),
      m_prepareLayer(nullptr),
      m_pauseButton(nullptr), m_itemBtn{}, m_itemCountLabels{}, m_itemBuyIcons{}, m_itemPriceLabels{},
      m_stageLabel(nullptr), m_scoreLabel(nullptr), m_pairsLabel(nullptr), m_gaugeFrame(nullptr),
      m_timeGauge(nullptr), m_starMark{}, m_starIcon{}, m_starLostAni(nullptr), m_multiRail(nullptr),
      m_multiTimeLabel(nullptr), m_myFlag(nullptr), m_oppFlag(nullptr), m_myMiniBoard(nullptr), m_oppMiniBoard(nullptr),
      m_multiRetryBtn(nullptr), m_noMoveGoldLabel(nullptr), m_noTimeGoldLabel(nullptr), m_resultGoldLabel(nullptr),
      m_noMovePriceLabel(nullptr), m_noTimePriceLabel(nullptr) {}

// The index counts from 0 and the folders from 1, so tile set 2 gives "card/card3/card.plist".
// Clamping to one digit keeps the path at 21 characters, well inside the buffer.
std::string PlayScene::tileSheet(int tileSet) {
    if (tileSet < 0 || tileSet > 7) tileSet = 0;
    char path[32];
    std::snprintf(path, sizeof(path), "card/card%d/card.plist", tileSet + 1);
    return path;
}

bool PlayScene::init() {
    // A bare scene (or one without a manager) stays the plain layer the engine's tests drive.
    if (!m_bScreen || AppManager::peekAppManager() == nullptr) return TnLayer::init();
    // construct() uses the manager without testing it, so it may run only after the check above.
    construct();
    return buildScreen();
}

void PlayScene::construct() {
    AppManager* app = AppManager::peekAppManager();
    SaveData* save = app->m_saveData;
    if (m_gamemode == 0 && save) {
        // Item i is opened by writing 1 under key i + 1 once the selected stage reaches its
        // opening stage. With an opening stage of 5, stage index 5 sets the flag and 4 leaves it
        // alone. Nothing here writes 0, so replaying an early stage does not lock an item again.
        for (int i = 0; i < 4; ++i)
            if (m_stageIdx >= VarList::getInstance()->get_ItemOpenStage(i)) save->setAppDataInt(2, i + 1, 1);
    }
    // The index is kept in a member, already clamped, so that the destructor removes the same
    // sheet that is added here even if the saved choice changes during play. A saved 9 becomes 0.
    m_loadedTileSet = save ? save->getAppDataInt(0, 2) : 0;
    if (m_loadedTileSet < 0 || m_loadedTileSet > 7) m_loadedTileSet = 0;
    engine::SpriteFrameCache::getInstance()->addSheet(tileSheet(m_loadedTileSet));
    app->saveSaveData();
    m_shop = nullptr;
    m_videoPurpose = 0;
    m_progressTimer = ProgressTimerProc::create();
    m_oppBoardTiles.clear();
    m_myBoardTiles.clear();
    // Versus keeps the opponent details it already has; the other modes overwrite them with the
    // computer's.
    if (m_gamemode != 1 && app->m_oppInfo) {
        app->m_oppInfo->m_name = "Computer";
        app->m_oppInfo->m_country = "com";
    }
    schedule(ENGINE_TIMER(PlayScene::tick), 1.0f / 60.0f);
    app->m_bResearchMatch = false;
}

engine::Scene* PlayScene::scene() {
    engine::Scene* s = engine::Scene::create();
    if (PlayScene* layer = addToScene(s, new PlayScene(true))) layer->joinListeners();
    playscreen::markPlayActive();
    return s;
}

void PlayScene::onEnter() {
    TnLayer::onEnter();
    m_bShown = false;
}

void PlayScene::onEnterTransitionDone() {
    TnLayer::onEnterTransitionDone();
    m_bShown = true;
    m_hotTickAcc = 0;
    AppManager* app = AppManager::peekAppManager();
    if (app) app->playBackgroundTrack("snd2.wav");
    if (m_gamemode == 1)
        hideAd();
    else
        showAd(0);
    if (app) app->m_rewardListener = this;
    getRewardVideoState();
    playscreen::becomeMainLayer(this);
    // A request to leave that came before the screen was shown waits in this flag until the
    // transition is over. It is cleared before leaving, so it acts once.
    if (m_bLeaveWhenShown) {
        m_bLeaveWhenShown = false;
        leaveToMenu();
    }
}

void PlayScene::onExit() { TnLayer::onExit(); }

void PlayScene::onExitTransitionStart() {
    m_bShown = false;
    leaveListeners(this, this);
    playscreen::leavePlay();
    AppManager* app = AppManager::peekAppManager();
    if (app) app->stopBackgroundTrack();
    hideAd();
    hideMidAd();
    playscreen::spendFullAdOnExit(m_solver && m_solver->m_bInvitedInPlay,
                                  app && app->m_saveData && app->m_saveData->getReviewClicked());
    TnLayer::onExitTransitionStart();
    if (app) {
        // The slot is emptied only if it still points here; another screen may have registered
        // itself in the meantime.
        if (app->m_rewardListener == this) app->m_rewardListener = nullptr;
        app->saveSaveData();
        app->syncSavedGameData();
    }
}

void PlayScene::update(float dt) {
    TnLayer::update(dt);
    // Counts down in seconds and stops once below zero, so a finished cooldown rests slightly
    // negative: 0.01 less a frame of 0.016 stays at -0.006. Code that tests for the end must not
    // compare with exactly 0.
    if (m_videoCooldown >= 0) m_videoCooldown -= dt;
}

PlayScene::~PlayScene() {
    AppManager* app = AppManager::peekAppManager();
    // A versus game left while it was in play counts as a loss. One whose end was already
    // booked, or one that never got past its count-down, is not booked: the quit popup's
    // resume sets the running flag again in both. The count stops at the int32 maximum.
    if (app && m_gamemode == 1 && m_solver && m_bVersusPlayed && m_solver->running && !m_solver->endMarked) {
        // The loss goes into both the save data and the player info, so the two counts move
        // together. Each is widened before 1 is added, since adding to an int already at its
        // maximum would overflow before the clamp.
        if (app->m_saveData)
            app->m_saveData->setLose(saturateInt32(static_cast<long long>(app->m_saveData->getLose()) + 1));
        if (app->m_myInfo) app->m_myInfo->m_lose = saturateInt32(static_cast<long long>(app->m_myInfo->m_lose) + 1);
        app->saveSaveData();
    }
    unscheduleAllCallbacks();
    unscheduleUpdate();
    // Repeated from onExitTransitionStart() for a scene that is destroyed without having gone
    // through an exit transition.
    leaveListeners(this, this);
    if (app && app->m_rewardListener == this) app->m_rewardListener = nullptr;
    if (m_pauseLayer) {
        // The popup's owner pointer is not retained. Release drops only this scene's reference, so
        // a popup still held elsewhere would otherwise keep a dangling pointer.
        m_pauseLayer->m_owner = nullptr;
        m_pauseLayer->release();
        m_pauseLayer = nullptr;
    }
    // Clears the manager's pause flag; a versus game leaves the match.
    if (app) playscreen::endPlay(m_gamemode == 1);
    if (m_progressTimer) m_progressTimer->destroy();
    m_progressTimer = nullptr;
    if (m_solver) m_solver->release();
    m_solver = nullptr;
    // The lists hold raw pointers with one reference per tile, so each must be released before
    // clear(), which would only forget them.
    for (engine::Node* n : m_oppBoardTiles) n->release();
    for (engine::Node* n : m_myBoardTiles) n->release();
    m_oppBoardTiles.clear();
    m_myBoardTiles.clear();
    if (m_shop) m_shop->release();
    m_shop = nullptr;
    if (m_loadedTileSet >= 0) engine::SpriteFrameCache::getInstance()->removeSheet(tileSheet(m_loadedTileSet));
    // The screen's skeleton nodes go before the cache that holds their data.
    removeAllChildrenWithCleanup(true);
    if (app) app->cleanupCache();
}

// ---------------------------------------------------------------- node helpers

void PlayScene::showObject(engine::Node* node) {
    if (node) node->setVisible(true);
}

// Actions are stopped as well as hiding the node, because a running action carries on while its
// node is invisible and could change it or show it again.
void PlayScene::hideObject(engine::Node* node) {
    if (!node) return;
    node->stopAllActions();
    node->setVisible(false);
}

void PlayScene::removeObject(engine::Node* node) {
    if (!node) return;
    node->stopAllActions();
    node->removeFromParentAndCleanup(true);
}

// Without a listener the switch reads as off, and setTouchSwitch(true) does not change that.
bool PlayScene::isTouchSwitchOn() const { return m_touchListener && m_touchListener->isEnabled(); }

void PlayScene::setTouchSwitch(bool on) {
    if (m_touchListener) m_touchListener->setEnabled(on);
}

float PlayScene::baseScale() const {
    if (m_boardScroll) return m_boardScroll->m_zoom;
    return 1.0f;
}

void PlayScene::placeEffectFollowLayer() {
    if (!m_effectFollowLayer || !m_tileLayer) return;
    const float boardScale = m_solver ? m_solver->boardScale : 1.0f;
    // The two scales multiply: a zoom of 1.5 with a board scale of 0.8 gives 1.2. Without an
    // engine the board scale counts as 1.
    m_effectFollowLayer->setScale(baseScale() * boardScale);
    engine::Node* parent = m_effectFollowLayer->getParent();
    // The two layers need not share a parent, so the tile layer's origin goes through world space
    // into the effect layer's parent space. Copying the position directly would be wrong once the
    // board is scrolled or zoomed.
    const engine::Vec2 world = m_tileLayer->convertToWorldSpace(engine::Vec2(0, 0));
    m_effectFollowLayer->setPosition(parent ? parent->convertToNodeSpace(world) : world);
}

void PlayScene::scrollEvent(engine::Ref*, int eventType) {
    if (eventType == 9) placeEffectFollowLayer();
}

void PlayScene::sendVersusMessage(const Json::Value& message) { playscreen::sendVersusMessage(message); }
