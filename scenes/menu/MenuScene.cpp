// The menu object: factory, construction with the once-per-run day check, lifecycle, the menu
// timer, the refreshes and the game tabs.
#include "scenes/menu/MenuScene.h"

#include <json/json.h>

#include <cmath>
#include <cstdio>

#include "bridge/JavaCalls.h"
#include "bridge/TnPlayGameMessage.h"
#include "core/AppManager.h"
#include "core/SaveData.h"
#include "core/SaveData_mh.h"
#include "core/SaveInfoData_mh.h"
#include "engine/Label.h"
#include "engine/Layer.h"
#include "engine/Scheduler.h"
#include "engine/Sprite.h"
#include "scenes/menu/StageBtnData.h"
#include "scenes/shop/ShopScene.h"
#include "scenes/shop/ShopScene_mh.h"

namespace {
// Holds the menu's lifetime and shared state, from the factory through entry, pause and exit to
// destruction. The constructor starts the 0.1 s timer and settles the daily check, init builds the
// nodes, and the entry callbacks then open the popup chain and hook the menu into the AppManager,
// which the exit callback undoes. The timer drives the countdown texts, the hot-time pictures and
// the search mark; the refreshes test each node for null because parts of the menu may not be
// built yet. Clicks pass through one guard that combines the touch listener's state with the panel
// and popup flags.
AppManager* app() { return AppManager::peekAppManager(); }
}  // namespace

// The scene is returned whether or not the menu could be added to it. m_bMenuActive is raised only
// after the menu has joined the listeners.
engine::Scene* MenuScene::scene() {
    engine::Scene* s = engine::Scene::create();
    MenuScene* layer = addToScene(s, new MenuScene());
    if (layer && layer->joinListeners()) app()->m_bMenuActive = true;
    return s;
}

// Node pointers start null and built flags false because the timer, the refreshes and the
// destructor test them, and each of these can run before a popup, map or shop has been built.
MenuScene::MenuScene()
    : m_rewardBtn(nullptr), m_hotTimeBadge(nullptr), m_bRewardDoubled(0), m_hotTimeBanner(nullptr), m_hotTimeAcc(0.f),
      m_bMatchConnected(false), m_bMultiStarting(false), m_bOppDataReceived(false), m_bMyDataAcked(false),
      m_bLoginRequested(false), m_afterLoginAction(-1), m_bMsgPopOpen(false), m_bGplusOpen(false),
      m_bGplusMoving(false), m_bOptionOpen(false), m_bOptionMoving(false), m_bDayGiftDue(false),
      m_bQuitPopOpen(false), m_touchBegin(0, 0), m_touchMove(0, 0), m_swipeBeginMs(0), m_bTreasureDue(false),
      m_bShopsBuilt(false), m_shop_mh(nullptr), m_shop(nullptr), m_popBack(nullptr), m_treasurePop(nullptr),
      m_dayGiftPop(nullptr), m_multiPop(nullptr), m_bgLayer(nullptr), m_mapLayer_mh(nullptr), m_uiLayer(nullptr),
      m_stageScroll_mh(nullptr), m_stageLineLayer_mh(nullptr), m_stageBtnLayer_mh(nullptr),
      m_worldMapArea_mh(nullptr), m_mapHeight_mh(0.f), m_bMapBuilt_mh(false), m_sideDim(nullptr),
      m_bgSprite(nullptr), m_titleLogo(nullptr), m_topBar(nullptr), m_modeBar(nullptr), m_gplusBtn(nullptr),
      m_multiBtn(nullptr), m_arcadeBtn(nullptr), m_shopBtn(nullptr), m_achieveBtn(nullptr), m_leaderBtn(nullptr),
      m_shareBtn(nullptr), m_faceBtn(nullptr), m_youtubeBtn(nullptr), m_moreBtn(nullptr), m_optionBtn(nullptr),
      m_exitBtn(nullptr), m_goldPanel(nullptr), m_goldLabel(nullptr), m_gplusPanel(nullptr),
      m_slideLeaderBtn(nullptr), m_slideAchieveBtn(nullptr), m_signInBtn(nullptr), m_signOutBtn(nullptr),
      m_optionPanel(nullptr), m_soundOnBtn(nullptr), m_soundOffBtn(nullptr), m_musicOnBtn(nullptr),
      m_musicOffBtn(nullptr), m_gdprBtn(nullptr), m_reviewBtn(nullptr), m_helpBtn(nullptr),
      m_optionShareBtn(nullptr), m_optionFaceBtn(nullptr), m_optionYoutubeBtn(nullptr), m_doorBtn(nullptr),
      m_dayGiftCoin(nullptr), m_dayGiftLabel(nullptr), m_dayGiftOkBtn(nullptr), m_bTreasurePopBuilt(false),
      m_bDayGiftPopBuilt(false), m_bMultiPopBuilt(false), m_treasureTimeLabel(nullptr), m_multiPanel(nullptr),
      m_multiCancelBtn(nullptr), m_myNamePanel(nullptr), m_myNameLabel(nullptr), m_oppNamePanel(nullptr),
      m_oppNameLabel(nullptr), m_searchMarkA(nullptr), m_searchMarkB(nullptr), m_myLobbyFlag(nullptr),
      m_oppLobbyFlag(nullptr), m_mapLayer(nullptr), m_stageScroll(nullptr), m_stageLineLayer(nullptr),
      m_stageBtnLayer(nullptr), m_worldMapArea(nullptr), m_mapHeight(0.f), m_bMapBuilt(false),
      m_tabOffBtn_mh(nullptr), m_tabOn(nullptr), m_tabOffBtn(nullptr), m_tabOn_mh(nullptr) {
    if (AppManager* manager = app()) {
        // Registration slot 0 is marked before the event is sent, so a second menu finds it set
        // and sends nothing.
        if (manager->getEventRegistered(0) == 0) {
            manager->setEventRegistered(0, 1);
            Json::Value pair(Json::objectValue);
            pair["key"] = "Game";
            // The value is a JSON number here, whereas menuanalytics::paramsText writes strings,
            // so switching to that helper would change the event's text.
            pair["value"] = 1;
            Json::Value params(Json::objectValue);
            // Appending to a missing member turns it into an array, so "params" needs no array
            // created first.
            params["params"].append(pair);
            sendAnalytics("firstMainMenu", Json::StyledWriter().write(params));
        }
    }
    schedule(ENGINE_TIMER(MenuScene::onTimer), 0.1f);
    // Runs in the constructor so that the gift and treasure flags are settled before onEnter
    // starts the popup chain.
    checkNewDay();
}

// Once per run, on the first menu: a new login day counts one attendance day in the 28-slot
// cycle and makes the daily gift due.
void MenuScene::checkNewDay() {
    AppManager* manager = app();
    // onEnterTransitionDone sets m_bMenuChecked too, so once a menu has been fully entered, later
    // menus in the same run return here.
    if (manager == nullptr || manager->m_bMenuChecked || manager->m_saveData_mh == nullptr ||
        manager->m_saveInfoData == nullptr)
        return;
    if (manager->checkLogIn()) {
        SaveInfoData_mh* info = manager->m_saveInfoData;
        // d is the number of attendance days before today, so it also serves as today's zero-based
        // position. With d = 30 the stored count becomes 31 and the slot is 30 % 28 = 2.
        const int d = static_cast<int>(info->getAppData(1, 0));
        m_bDayGiftDue = true;
        info->setAppData(1, 0, static_cast<float>(d + 1));
        const int slot = d % 28;
        // Day 28 maps to slot 0 again and starts a new cycle: all 28 entries of lists 2 and 3 are
        // cleared. This must come before today's slot is marked, or the mark would be wiped with
        // them.
        if (slot == 0) {
            for (int i = 0; i < 28; ++i) {
                info->setAppData(2, i, 0.f);
                info->setAppData(3, i, 0.f);
            }
        }
        info->setAppData(2, slot, 1.f);
        // Read before treasureEventCheck, which may switch the event on. The treasure is due only
        // on the change from off to on, so an event already running does not set the flag again.
        const bool eventWasOn = manager->m_saveData_mh->getEventOn();
        manager->treasureEventCheck();
        m_bTreasureDue = !eventWasOn && manager->m_saveData_mh->getEventOn();
        manager->saveSaveData();
        // The attendance lives in the user list, which the progress save does not write.
        manager->saveSaveDataInfo();
    }
    manager->saveSaveData();
    manager->m_bMenuChecked = true;
}

// Timers are stopped first, then the button data is freed while the buttons can still be reached:
// this body runs before the base class destructor. The shops are released because the menu holds
// its own reference to them.
MenuScene::~MenuScene() {
    hideMidAd();
    unschedule(ENGINE_TIMER(MenuScene::purchaseBuyTimer));
    unschedule(ENGINE_TIMER(MenuScene::changeTouchEnable));
    unschedule(ENGINE_TIMER(MenuScene::onTimer));
    unschedule(ENGINE_TIMER(MenuScene::OnClick_daygift_get_fullad_timer));
    unschedule(ENGINE_TIMER(MenuScene::checkinitGameAckMessage));
    unschedule(ENGINE_TIMER(MenuScene::doMultiAi));
    unschedule(ENGINE_TIMER(MenuScene::goMultiGameAi));
    unschedule(ENGINE_TIMER(MenuScene::goMultiGame));
    freeStageButtons(m_stageBtnList_mh);
    freeStageButtons(m_stageBtnList);
    if (m_shop_mh) m_shop_mh->release();
    if (m_shop) m_shop->release();
    leaveManager();
}

void MenuScene::freeStageButtons(std::vector<TouchSprite*>& list) {
    for (TouchSprite* button : list) {
        // Each button's StageBtnData is owned by the menu, not by the button. The pointer is
        // cleared after the delete so that the button does not keep a dangling one.
        delete static_cast<StageBtnData*>(button->getUserData());
        button->setUserData(nullptr);
    }
    list.clear();
}

// A menu destroyed without leaving through a transition takes itself out of the manager's
// listeners and hooks, so that nothing calls a menu that is gone.
void MenuScene::leaveManager() {
    AppManager* manager = app();
    if (manager == nullptr) return;
    // Both resets are conditional, unlike those in onExitTransitionStart: by now another menu may
    // have taken over, and its active flag and reward hook must survive this one's destruction.
    if (leaveListeners(this, this)) manager->m_bMenuActive = false;
    if (manager->m_rewardListener == this) manager->m_rewardListener = nullptr;
}

bool MenuScene::init() {
    if (!TnLayer::init()) return false;
    buildScreen();
    return true;
}

void MenuScene::onEnter() {
    TnLayer::onEnter();
    m_bEntered = false;
    // The invitation is checked before m_bLoginInvited is cleared, the same order as in
    // checkVarVersion.
    checkGoogleInvite();
    if (AppManager* manager = app()) manager->m_bLoginInvited = false;
    hideMidAd();
    checkPopUpProcess();
}

void MenuScene::onEnterTransitionDone() {
    TnLayer::onEnterTransitionDone();
    m_bEntered = true;
    AppManager* manager = app();
    if (manager) manager->playBackgroundTrack("mh/snd01.wav");
    checkGoogleLogin();
    if (manager) {
        manager->m_bMenuChecked = true;
        manager->m_rewardListener = this;
    }
    // Asked for after m_rewardListener points to this menu, so that a state reported through that
    // hook finds it.
    getRewardVideoState();
    if (manager) manager->setMainLayer(this);
    // Restarts the one-second count, so the hot-time pictures are next updated a full second after
    // entry.
    m_hotTimeAcc = 0.f;
}

// Detaches the menu as soon as the transition starts, although the object lives on until the scene
// is destroyed. Both saves are written here because progress and the user list are stored
// separately.
void MenuScene::onExitTransitionStart() {
    TnLayer::onExitTransitionStart();
    m_bEntered = false;
    AppManager* manager = app();
    if (manager == nullptr) return;
    manager->stopBackgroundTrack();
    leaveListeners(this, this);
    manager->m_bMenuActive = false;
    manager->setMainLayer(nullptr);
    manager->setTNDoorEndCallback(nullptr, nullptr);
    plusBtn_visible(false, false);
    manager->m_rewardListener = nullptr;
    manager->setPurchasedListener(nullptr);
    manager->saveSaveData();
    manager->saveSaveDataInfo();
}

void MenuScene::update(float dt) { TnLayer::update(dt); }

void MenuScene::onResume() {
    TnLayer::onResume();
    checkPopUpProcess();
    refresh_ui();
}

void MenuScene::onPause() {
    TnLayer::onPause();
    if (AppManager* manager = app()) {
        manager->saveSaveData();
        manager->saveSaveDataInfo();
    }
    // A pause abandons the versus match: the popup backdrop is hidden and the three start timers
    // are cancelled, so no game starts after the app returns. Touch input is switched on
    // explicitly, as none of those timers will run to do it.
    leaveMatch();
    if (m_popBack) m_popBack->setVisible(false);
    setTouchInput(true);
    unschedule(ENGINE_TIMER(MenuScene::doMultiAi));
    unschedule(ENGINE_TIMER(MenuScene::goMultiGameAi));
    unschedule(ENGINE_TIMER(MenuScene::goMultiGame));
}

// ---------------------------------------------------------------- refresh and timers

void MenuScene::refresh_ui() {
    AppManager* manager = app();
    if (m_goldLabel && manager && manager->m_saveData_mh) {
        char text[32];
        // Gold is stored as a float; the cast drops any fraction for display and leaves the stored
        // value alone.
        std::snprintf(text, sizeof text, "%d", static_cast<int>(manager->m_saveData_mh->getAppData(0, 1)));
        m_goldLabel->setString(text);
    }
    refresh_timeui();
}

namespace {
// "hh:mm:ss" of a span in milliseconds (whole hours, then minutes and seconds within them).
std::string clockText(long long ms) {
    // 3,725,000 ms gives 3725 s and so "01:02:05". Hours do not wrap at 24, so 90,000,000 ms reads
    // "25:00:00", and a remainder under one second reads "00:00:00".
    const long long seconds = ms / 1000;
    char text[40];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return text;
}
}  // namespace

void MenuScene::refresh_timeui() {
    AppManager* manager = app();
    SaveData_mh* save = manager ? manager->m_saveData_mh : nullptr;
    if (save == nullptr) return;
    if (save->getEventOn() && m_stageBtnLayer_mh) {
        const int start = save->getEventStartStage();
        // The event covers three stages spaced three apart: a start of 10 gives 10, 13 and 16.
        // Stage buttons are found by using the stage number as their tag, and a button without a
        // countdown box is skipped.
        for (int s : {start, start + 3, start + 6}) {
            engine::Node* button = m_stageBtnLayer_mh->getChildByTag(s);
            engine::Node* box = button ? button->getChildByTag(999) : nullptr;
            if (box == nullptr) continue;
            const long long remaining = save->getEventEndTime() - manager->m_clockMs;
            // The loop carries on after the event is switched off, so the remaining boxes are
            // hidden in this same pass. Later calls skip the whole block because getEventOn is
            // then false.
            if (remaining < 1) {
                box->setVisible(false);
                save->setEventOn(false);
            } else if (auto* label = dynamic_cast<engine::Label*>(box->getChildByTag(66))) {
                label->setString(clockText(remaining));
            }
        }
    }
    // The popup's countdown does not depend on getEventOn, so an open popup still shows "00:00:00"
    // after the block above has ended the event.
    if (m_bTreasurePopBuilt && m_treasureTimeLabel) {
        const long long remaining = save->getEventEndTime() - manager->m_clockMs;
        if (remaining < 1) {
            m_treasureTimeLabel->setString(clockText(0));
            save->setEventOn(false);
        } else {
            m_treasureTimeLabel->setString(clockText(remaining));
        }
    }
}

void MenuScene::onTimer(float dt) {
    m_hotTimeAcc += dt;
    if (m_hotTimeAcc >= 1.f) {
        // Subtracting one second instead of resetting keeps the surplus: 1.05 leaves 0.05, so the
        // updates do not drift. After a long frame the following ticks catch up one second at a
        // time.
        m_hotTimeAcc -= 1.f;
        const bool hot = app() && app()->isHotTime();
        if (m_hotTimeBadge) m_hotTimeBadge->setVisible(hot);
        if (m_hotTimeBanner) m_hotTimeBanner->setVisible(hot);
    }
    refresh_timeui();
    if (m_bMultiPopBuilt && m_searchMarkB && m_searchMarkB->isVisible()) {
        // Circles about (90, 22) once a second, counter-clockwise.
        const engine::Vec2 c(90.f, 22.f);
        // A tick of 0.1 s turns the mark by 36 degrees, so ten ticks make a full circle.
        float degrees = dt * 360.f;
        if (degrees >= 360.f) degrees -= 360.f;
        const float r = degrees * 3.14159265f / 180.f;
        // The offset from the centre is rotated, so the radius is whatever distance the mark was
        // placed at. An offset of (10, 0) turned by 36 degrees becomes about (8.09, 5.88), which
        // puts the mark at (98.09, 27.88).
        const engine::Vec2 p = m_searchMarkB->getPosition() - c;
        m_searchMarkB->setPosition(engine::Vec2(c.x + p.x * std::cos(r) - p.y * std::sin(r),
                                                c.y + p.x * std::sin(r) + p.y * std::cos(r)));
    }
}

void MenuScene::changeTouchEnable(float) {
    // Unscheduling itself makes this a one-shot delay that ends a touch lock.
    unschedule(ENGINE_TIMER(MenuScene::changeTouchEnable));
    setTouchInput(true);
}

// ---------------------------------------------------------------- tabs

bool MenuScene::onClick_GameSelect(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int tag, bool inside) {
    // Returning true means the touch is taken. Began and moved are claimed without acting; the
    // switch happens on release inside the button.
    if (!touchInputOn() || !inside) return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    // The stored kind runs opposite to showGame's argument: tag 20 shows Shisen-sho and stores 1,
    // tag 10 shows Mahjong and stores 0. Another tag is taken without effect.
    if (tag == 20) {
        showGame(false);
        if (app()) app()->setMenuShowKInd(1);
    } else if (tag == 10) {
        showGame(true);
        if (app()) app()->setMenuShowKInd(0);
    }
    return true;
}

// Exactly one map is meant to be visible. A game's "off" button shows while the other game is
// selected, and its "on" picture replaces that button while its own map is up.
void MenuScene::showGame(bool mahjong) {
    if (m_mapLayer_mh) m_mapLayer_mh->setVisible(mahjong);
    if (m_mapLayer) m_mapLayer->setVisible(!mahjong);
    if (m_tabOffBtn_mh) m_tabOffBtn_mh->setVisible(!mahjong);
    if (m_tabOn_mh) m_tabOn_mh->setVisible(mahjong);
    if (m_tabOffBtn) m_tabOffBtn->setVisible(mahjong);
    if (m_tabOn) m_tabOn->setVisible(!mahjong);
}

// These two switch the view only; unlike a tab click, they do not store the choice in the
// AppManager.
void MenuScene::showMahjong() { showGame(true); }
void MenuScene::showSecondApp() { showGame(false); }

void MenuScene::checkVarVersion() {
    checkGoogleInvite();
    if (app()) app()->m_bLoginInvited = false;
}

bool MenuScene::onClick_PopBlackBack(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    // Takes touches inside the backdrop and does nothing with them, so they do not go on to what
    // lies beneath.
    if (!touchInputOn() || !inside) return false;
    return event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED || event == CLICK_EVENT_ENDED;
}

// ---------------------------------------------------------------- guard and input

bool MenuScene::touchInputOn() const { return m_touchListener && m_touchListener->isEnabled(); }

void MenuScene::setTouchInput(bool on) {
    if (m_touchListener) m_touchListener->setEnabled(on);
}

// Only the flags named in clearFlags have to be clear. kOptionButtons is 1 + 2 + 4 + 16 = 23 and
// leaves out kOptionOpen, so the option panel's own buttons work while it is open, whereas
// kAllFive refuses them.
bool MenuScene::guardPasses(bool inside, int clearFlags, bool testTouchInput) const {
    if (testTouchInput && !touchInputOn()) return false;
    if (!inside) return false;
    if ((clearFlags & kMsgPop) && m_bMsgPopOpen) return false;
    if ((clearFlags & kGplusOpen) && m_bGplusOpen) return false;
    if ((clearFlags & kGplusMoving) && m_bGplusMoving) return false;
    if ((clearFlags & kOptionOpen) && m_bOptionOpen) return false;
    if ((clearFlags & kOptionMoving) && m_bOptionMoving) return false;
    return true;
}

bool MenuScene::guardedClick(bool inside, int clearFlags, tagCLICK_EVENT_ID event, void (MenuScene::*work)(),
                             bool testTouchInput) {
    // The guard is tested again at every phase, so a press that began on a free menu does nothing
    // if a popup opened or a panel began to move before the release.
    if (!guardPasses(inside, clearFlags, testTouchInput)) return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    // A null work pointer is allowed: the click is taken and nothing runs.
    if (work) (this->*work)();
    return true;
}

// ---------------------------------------------------------------- edit box (none is built)

void MenuScene::editBoxEditingDidBegin(engine::ui::EditBox*) {}
void MenuScene::editBoxEditingDidEnd(engine::ui::EditBox*) {}
void MenuScene::editBoxTextChanged(engine::ui::EditBox*, const std::string&) {}
