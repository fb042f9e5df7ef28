// The Mahjong play scene as an object: play selection, construction, the factory, entering and
// leaving the stage, the per-frame update and destruction.
#include "scenes/mahjong/PlayScene_mh.h"

#include <cstdio>
#include <string>

#include "board/StageSolver_mh.h"
#include "bridge/JavaCalls.h"
#include "bridge/TnPlayGameMessage.h"
#include "core/AppManager.h"
#include "core/LoadingLayer.h"
#include "core/PlayerDataInfo.h"
#include "core/SaveData_mh.h"
#include "core/SaveJson.h"
#include "core/VarList_mh.h"
#include "engine/engine.h"
#include "foundation/ProgressTimerProc.h"
#include "foundation/tnutils.h"
#include "scenes/PlayScreen.h"
#include "scenes/mahjong/PauseLayer_mh.h"
#include "scenes/mahjong/TurnEndRecord.h"
#include "scenes/shop/ShopScene_mh.h"

int PlayScene_mh::m_gamemode = 0;
int PlayScene_mh::m_stageIdx = 0;
int PlayScene_mh::m_levelIdx = 0;
bool PlayScene_mh::m_bMultiAiPlayer = false;

namespace {

// The sheet of the equipped tile set, app data (0, 2): 0..7 -> card1..card8.
std::string tileSheet(SaveData_mh* save) {
    int set = save ? static_cast<int>(save->getAppData(0, 2)) : 0;
    if (set < 0 || set > 7) set = 0;
    char name[40];
    std::snprintf(name, sizeof name, "mh/card/card%d/card.plist", set + 1);
    return name;
}

const char* const kBackgroundTracks[5] = {"mh/snd02.wav", "mh/snd26.wav", "mh/snd27.wav", "mh/snd28.wav",
                                          "mh/snd29.wav"};

}  // namespace

// Fields only: a bare scene (the engine's tests) never reaches the manager.
PlayScene_mh::PlayScene_mh(bool screen)
    : m_bgmIndex(0), m_bMyLeft(false), m_bOppLeft(false), m_bShopBuilt(false), m_bShopShown(false),
      m_myWinsAtStart(0), m_oppWinsAtStart(0), m_linkRating(4), m_missedPings(0), m_bPingAnswered(true),
      m_pingSentMs(0), m_itemBuyKind(0), m_treasureIndex(0), m_lastTurnIndex(0), m_tutorialPage(0),
      m_countAnimator(nullptr), m_oppBoardTiles(nullptr), m_myBoardTiles(nullptr), m_solver(nullptr),
      m_pauseLayer(nullptr), m_shop(nullptr), m_hotTimeClock(0.f), m_videoHotSnapshot(0), m_rewardCooldown(0.f),
      m_videoPurpose(0), m_bFirstClear(false), m_rootLayer(nullptr), m_background(nullptr), m_boardArea(nullptr),
      m_boardScroll(nullptr), m_boardContent(nullptr), m_boardBackLayer(nullptr), m_boardBackButton(nullptr),
      m_tileLayer(nullptr), m_hudLayer(nullptr), m_effectFollowLayer(nullptr), m_itemBuyLayer(nullptr),
      m_messageLayer(nullptr), m_messageText(nullptr), m_continueLayer(nullptr), m_resultLayer(nullptr),
      m_treasureLayer(nullptr), m_stageClearGiftPop(nullptr), m_effectLayer(nullptr), m_countdownLayer(nullptr),
      m_countdownAnim(nullptr), m_freeShuffleLayer(nullptr), m_tutorialLayer(nullptr), m_tutorialContent(nullptr),
      m_tutorialAni(nullptr), m_tutorialText(nullptr), m_tutorialNextBtn(nullptr), m_tutorialNextBtn2(nullptr),
      m_oppWaitLayer(nullptr), m_spinnerLayer(nullptr), m_stageHud(nullptr), m_arcadeHud(nullptr),
      m_versusHud(nullptr), m_versusRail(nullptr), m_stageLabel(nullptr), m_remainLabel(nullptr),
      m_scoreLabel(nullptr), m_gaugeFrame(nullptr), m_gaugeFill(nullptr), m_arcadeFills{}, m_starMarks{},
      m_stars{}, m_myFlag(nullptr), m_oppFlag(nullptr), m_myMiniBoard(nullptr), m_oppMiniBoard(nullptr),
      m_oppNameLabel(nullptr), m_pauseButton(nullptr), m_itemBtn{}, m_itemPic{}, m_itemCountPanel{},
      m_itemCount{}, m_itemLock{}, m_continueGoldLabel(nullptr), m_resultGoldLabel(nullptr),
      m_itemBuyGoldLabel(nullptr), m_resultVideoHot(nullptr), m_resultHotBanner(nullptr),
      m_continueVideoHot(nullptr), m_continueHotBanner(nullptr), m_resultVideoBtn(nullptr),
      m_resultVideoAni(nullptr), m_continueVideoBtn(nullptr), m_continueGoldVideoBtn(nullptr),
      m_bConstructed(false), m_bScreen(screen), m_bLeaveOnEntry(false) {}

engine::Scene* PlayScene_mh::scene() {
    engine::Scene* s = engine::Scene::create();
    if (PlayScene_mh* layer = addToScene(s, new (std::nothrow) PlayScene_mh(true))) layer->joinListeners();
    playscreen::markPlayActive();
    return s;
}

bool PlayScene_mh::init() {
    // A bare scene (or one without a manager) stays the plain layer the engine's tests drive.
    if (!m_bScreen || AppManager::peekAppManager() == nullptr) return TnLayer::init();
    construct();
    return buildScreen();
}

// Stage mode: each item whose unlock stage has been reached is unlocked (item 3 has no button).
void PlayScene_mh::unlockReachedItems() {
    AppManager* app = AppManager::peekAppManager();
    if (m_gamemode != 0 || app == nullptr || app->m_saveData_mh == nullptr) return;
    for (int k : {0, 1, 2, 4})
        if (m_stageIdx >= VarList_mh::getInstance()->get_ItemOpenStage(k)) app->m_saveData_mh->setAppData(2, k + 1, 1);
}

void PlayScene_mh::construct() {
    AppManager* app = AppManager::peekAppManager();
    unlockReachedItems();
    engine::SpriteFrameCache::getInstance()->addSheet(tileSheet(app->m_saveData_mh));
    app->saveSaveData();
    m_bgmIndex = static_cast<int>(tnutils::rand() % 5);
    m_shop = nullptr;
    m_videoPurpose = 0;
    m_countAnimator = ProgressTimerProc::create();
    m_oppBoardTiles = new std::vector<engine::Node*>();
    m_myBoardTiles = new std::vector<engine::Node*>();
    if ((m_gamemode == 0 || m_gamemode == 2) && app->m_oppInfo) {
        app->m_oppInfo->m_name = "Computer";
        app->m_oppInfo->m_country = "com";
    }
    schedule(ENGINE_TIMER(PlayScene_mh::tick), 1.0f / 60.0f);
    app->m_bResearchMatch = false;
    m_bConstructed = true;
}

void PlayScene_mh::onEnter() {
    TnLayer::onEnter();
    m_bEntered = false;  // the back key waits for the end of the enter transition
}

void PlayScene_mh::playBackground() {
    if (AppManager* app = AppManager::peekAppManager())
        app->playBackgroundTrack(kBackgroundTracks[m_bgmIndex >= 0 && m_bgmIndex < 5 ? m_bgmIndex : 0]);
}

void PlayScene_mh::onEnterTransitionDone() {
    TnLayer::onEnterTransitionDone();
    m_bEntered = true;
    m_hotTimeClock = 0.f;
    AppManager* app = AppManager::peekAppManager();
    if (!m_bConstructed || app == nullptr) return;
    playBackground();
    if (m_gamemode == 1)
        hideAd();
    else
        showAd(0);
    app->m_rewardListener = this;
    ::getRewardVideoState();
    playscreen::becomeMainLayer(this);
    if (m_bLeaveOnEntry) {
        m_bLeaveOnEntry = false;
        leaveToMenu();
    }
}

void PlayScene_mh::onExitTransitionStart() {
    m_bEntered = false;
    leaveListeners(this, this);
    playscreen::leavePlay();
    AppManager* app = AppManager::peekAppManager();
    if (m_bConstructed && app) {
        app->stopBackgroundTrack();
        hideAd();
        hideMidAd();
        const bool invited = (m_solver && m_solver->m_bInvitedInPlay) || app->m_bInvited || app->m_bLoginInvited;
        const bool reviewed = app->m_saveData_mh && app->m_saveData_mh->getReviewClicked();
        if (!invited && !app->m_bResearchMatch && reviewed && app->getFullAdPoint() >= 2) {
            app->setFullAdPoint(0);
            showFullAd();
        }
    }
    TnLayer::onExitTransitionStart();
    if (m_bConstructed && app) {
        if (app->m_rewardListener == static_cast<RewardListener*>(this)) app->m_rewardListener = nullptr;
        app->saveSaveData();
        app->syncSavedGameData();
    }
}

void PlayScene_mh::update(float dt) {
    TnLayer::update(dt);
    if (m_rewardCooldown >= 0.f) m_rewardCooldown -= dt;
}

PlayScene_mh::~PlayScene_mh() {
    leaveListeners(this, this);
    AppManager* app = AppManager::peekAppManager();
    if (m_bConstructed && app) {
        // A versus game left while it ran counts as a loss. The quit popup's resume sets the
        // running flag again, so neither a game whose end was already booked nor one stopped
        // before its count-down ended is booked here.
        if (m_gamemode == 1 && m_solver && m_solver->isRunning && m_solver->playStarted && !m_solver->endMarked &&
            app->m_saveData_mh) {
            app->m_saveData_mh->setLose(saturateInt32(static_cast<long long>(app->m_saveData_mh->getLose()) + 1));
            if (app->m_myInfo) app->m_myInfo->m_lose = saturateInt32(static_cast<long long>(app->m_myInfo->m_lose) + 1);
            app->saveSaveData();
        }
        if (app->m_rewardListener == static_cast<RewardListener*>(this)) app->m_rewardListener = nullptr;
    }
    unscheduleAllCallbacks();  // tick, the count-down one-shots, the overlay and versus timers
    unscheduleUpdate();
    if (app) app->m_bGamePaused = false;
    if (m_pauseLayer) {
        m_pauseLayer->m_owner = nullptr;
        m_pauseLayer->release();
        m_pauseLayer = nullptr;
    }
    if (m_bConstructed && m_gamemode == 1) playscreen::endPlay(true);
    if (m_countAnimator) m_countAnimator->destroy();
    if (m_solver) m_solver->release();
    freeMiniBoardTags();
    delete m_oppBoardTiles;
    delete m_myBoardTiles;
    if (m_shop) m_shop->release();  // its own destructor stops its poll
    if (m_bConstructed && app) {
        engine::SpriteFrameCache::getInstance()->removeSheet(tileSheet(app->m_saveData_mh));
        app->cleanupCache();
    }
}

void PlayScene_mh::makeTurnEndRecord(int remaining, int removedCount, int floor, int column, int row, int action,
                                     unsigned char out[16]) {
    buildTurnEndRecord(remaining, removedCount, floor, column, row, action, out);
}

bool PlayScene_mh::isTouchSwitchOn() const { return m_touchListener && m_touchListener->isEnabled(); }
void PlayScene_mh::setTouchSwitch(bool on) {
    if (m_touchListener) m_touchListener->setEnabled(on);
}
bool PlayScene_mh::isKeySwitchOn() const { return m_keyListener && m_keyListener->isEnabled(); }
void PlayScene_mh::setKeySwitch(bool on) {
    if (m_keyListener) m_keyListener->setEnabled(on);
}

void PlayScene_mh::leaveToMenu() {
    setTouchSwitch(false);
    AppManager* app = AppManager::peekAppManager();
    if (app && app->m_loadingLayer) app->m_loadingLayer->loadScene(this, LOADING_MENU);
}

void PlayScene_mh::showObject(engine::Node* node) {
    if (node) node->setVisible(true);
}
void PlayScene_mh::hideObject(engine::Node* node) {
    if (node == nullptr) return;
    node->stopAllActions();
    node->setVisible(false);
}
void PlayScene_mh::removeObject(engine::Node* node) {
    if (node == nullptr) return;
    node->stopAllActions();
    node->removeFromParentAndCleanup(true);
}
