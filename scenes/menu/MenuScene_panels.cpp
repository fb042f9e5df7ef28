// The two side panels: game services from the left (sign in and out, achievements,
// leaderboards) and options from the right (effects, music, the reward door, social pages,
// review, help, share, privacy, the version); their slides and swipes, the sign-in with the
// request it carries, and the top bar's links.
#include <json/json.h>

#include <string>

#include "bridge/JavaCalls.h"
#include "bridge/TnPlayGameMessage.h"
#include "core/AppManager.h"
#include "core/CoreConfig.h"
#include "core/VarList_mh.h"
#include "engine/Action.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "scenes/menu/MenuScene.h"
#include "startup/GdprManager.h"

namespace {

// Runs the menu's two side panels, which share one dimmer. buildSidePanels must come before any
// slide, since the slide functions use its members unchecked. Showing or hiding sets a moving
// flag, slides the panel and ends in a function that settles the open flag; click handlers test
// these states through guardPasses, and swipePanel tests them directly. A request that needs
// sign-in leaves its follow-up in m_afterLoginAction, which onLoginSuccess carries out and both
// login results reset. The sound and music switches store their state in AppManager and swap on
// and off buttons lying at the same spot.
AppManager* app() { return AppManager::peekAppManager(); }

// Silently does nothing when there is no manager, so handlers can call it unchecked.
void play(const char* sound) {
    if (AppManager* manager = app()) manager->playSoundEffect(sound);
}

// Sends a JSON object with the single field cmd, for example {"cmd": "googlelogin"}.
void sendCommand(const char* cmd) {
    Json::Value command(Json::objectValue);
    command["cmd"] = cmd;
    tnPlayGameMessage(command);
}

// Where each panel rests: parked off screen, open on screen (anchor (0, 0)).
constexpr float kGplusParkedX = -489.f;
// Both panels travel the same distance: from -489 to 0 on the left, from 720 to 231 on the right.
constexpr float kGplusOpenX = 0.f;
constexpr float kOptionParkedX = 720.f;
constexpr float kOptionOpenX = 231.f;
// A swipe closes a panel after this much finger travel within this time.
constexpr float kSwipeDistance = 70.f;
// The comparison includes this value: 499 ms still closes a panel, 500 ms does not.
constexpr long long kSwipeMaxMs = 499;
// The panel follows the finger at this fraction once it has left this dead zone.
constexpr float kFollow = 0.3f;
// Measured after scaling by kFollow, so the finger has to travel about 70 units (21 / 0.3) before
// the panel moves, much the same as kSwipeDistance.
constexpr float kFollowDeadZone = 21.f;

// The version text: the release and the two letters after the first of the build code.
std::string versionText() {
    // Characters 1 and 2 of the code are "GG", which makes the text "Ver 1.3.9GG".
    const std::string code = "AGGF";
    return "Ver 1.3.9" + code.substr(1, 2);
}

// The coordinates are relative to the panel, so the button moves along with it. fromFile loads the
// picture as a file of its own instead of looking it up among the sprite frames.
TouchSprite* panelButton(engine::Node* panel, const char* name, const char* frame, float x, float y, MenuScene* menu,
                         SEL_ClickEvent handler, bool fromFile = false) {
    TouchSprite* b = fromFile ? TouchSprite::create(frame, nullptr, nullptr, menu, handler)
                              : TouchSprite::createWithSpriteFrameName(frame, nullptr, nullptr, menu, handler);
    b->setSelectedImageAutoCreate();
    b->setName(name);
    b->setPosition(engine::Vec2(x, y));
    panel->addChild(b);
    return b;
}

// The greyed look of a disabled panel button: the same frame, half transparent and darker.
void greyDisabledLook(TouchSprite* b, const char* frame) {
    // If the frame is missing, the button simply gets no special disabled picture.
    if (engine::Sprite* grey = engine::Sprite::createFromFrameName(frame)) {
        grey->setOpacity(128);
        grey->setColor(engine::Color3B(120, 120, 120));
        b->setDisabledImage(grey);
    }
}

}  // namespace

#define BTN(m) click_selector(MenuScene::m)

// ---------------------------------------------------------------- building

void MenuScene::buildSidePanels() {
    // Added before both panels so that it is drawn beneath them. One dimmer serves both, and its
    // handler works out which panel to close.
    m_sideDim = TouchSprite::create(nullptr, nullptr, nullptr, this, BTN(onClick_GplusBlackBack));
    m_sideDim->setName("sideDim");
    m_sideDim->setTextureRect(engine::Rect(0, 0, 720, 1280));
    m_sideDim->setColor(engine::Color3B(0, 0, 0));
    m_sideDim->setOpacity(196);
    m_sideDim->setPosition(engine::Vec2(360, 640));
    AppManager* manager = app();
    // A missing manager or a zero scale counts as 1, which keeps the divisions below valid. A
    // scale of 0.8 stretches the dimmer by 1.25.
    const float sx = manager && manager->m_screenScaleX != 0.f ? manager->m_screenScaleX : 1.f;
    const float sy = manager && manager->m_screenScaleY != 0.f ? manager->m_screenScaleY : 1.f;
    m_sideDim->setScale(1.f / sx, 1.f / sy);
    addChild(m_sideDim);

    m_gplusPanel = TouchSprite::createWithSpriteFrameName("menu/mh/slide.webp", nullptr, nullptr, this,
                                                          BTN(onClick_GplusBack));
    m_gplusPanel->setName("gplusPanel");
    // Both panels use the same picture; the left one is mirrored so that it faces the other way.
    if (auto* image = dynamic_cast<engine::Sprite*>(m_gplusPanel->getNormalImage())) image->setFlippedX(true);
    m_gplusPanel->setAnchorPoint(engine::Vec2(0, 0));
    m_gplusPanel->setPosition(engine::Vec2(kGplusParkedX, 0));
    addChild(m_gplusPanel);
    panelButton(m_gplusPanel, "gplusCloseBtn", "menu/mh/menu_google.webp", 54, 1077, this, BTN(onClick_GplusClose));
    m_slideAchieveBtn = panelButton(m_gplusPanel, "slideAchieveBtn", "menu/mh/slide_achieve.webp", 245, 810, this,
                                    BTN(onClick_GameAchiv));
    // Shown while checkGoogleLogin has the button disabled, that is, while the player is signed
    // out.
    greyDisabledLook(m_slideAchieveBtn, "menu/mh/slide_achieve.webp");
    m_slideLeaderBtn = panelButton(m_gplusPanel, "slideLeaderBtn", "menu/mh/slide_leader.webp", 245, 680, this,
                                   BTN(onClick_GameLeader));
    greyDisabledLook(m_slideLeaderBtn, "menu/mh/slide_leader.webp");
    // Occupies the same place as the sign-out button; checkGoogleLogin shows one of the two.
    m_signInBtn = panelButton(m_gplusPanel, "signInBtn", "menu/mh/slide_signin.webp", 245, 182, this,
                              BTN(onClick_GooLogin));
    m_signOutBtn = panelButton(m_gplusPanel, "signOutBtn", "menu/mh/slide_signout.webp", 245, 182, this,
                               BTN(onClick_GooLogout));

    m_optionPanel = TouchSprite::createWithSpriteFrameName("menu/mh/slide.webp", nullptr, nullptr, this,
                                                           BTN(onClick_OptionBack));
    m_optionPanel->setName("optionPanel");
    m_optionPanel->setAnchorPoint(engine::Vec2(0, 0));
    m_optionPanel->setPosition(engine::Vec2(kOptionParkedX, 0));
    addChild(m_optionPanel);
    // One button of the option panel. The member pointer says which scene field receives the
    // button, and null means that none needs it.
    struct Row {
        const char* name;
        const char* picture;
        float x, y;
        SEL_ClickEvent handler;
        TouchSprite* MenuScene::*member;
        bool fromFile;
    };
    // The sound, music and social page buttons come in pairs at one position, and the visibility
    // choices at the end of this function leave one of each pair showing. A new single row needs a
    // place of its own.
    const Row rows[] = {
        {"optionCloseBtn", "menu/mh/menu_option.webp", 432, 1077, BTN(onClick_OptionExit), nullptr, false},
        {"soundOnBtn", "common/mh/pause_btn_effect_on.webp", 140, 940, BTN(onClick_Sound), &MenuScene::m_soundOnBtn,
         false},
        {"soundOffBtn", "common/mh/pause_btn_effect_off.webp", 140, 940, BTN(onClick_Sound), &MenuScene::m_soundOffBtn,
         false},
        {"musicOnBtn", "common/mh/pause_btn_bgm_on.webp", 350, 940, BTN(OnClick_Music), &MenuScene::m_musicOnBtn, false},
        {"musicOffBtn", "common/mh/pause_btn_bgm_off.webp", 350, 940, BTN(OnClick_Music), &MenuScene::m_musicOffBtn,
         false},
        {"doorBtn", "menu/mh/slide_reward.webp", 245, 810, BTN(onClick_uuid), &MenuScene::m_doorBtn, false},
        {"optionFaceBtn", "menu/mh/slide_connect_facebook.webp", 245, 680, BTN(onClick_OptionGoFaceUrl),
         &MenuScene::m_optionFaceBtn, false},
        {"optionYoutubeBtn", "menu/mh/slide_connect_youtube.webp", 245, 680, BTN(onClick_OptionGoYoutube),
         &MenuScene::m_optionYoutubeBtn, false},
        {"reviewBtn", "menu/mh/slide_review.webp", 245, 550, BTN(onClick_GameReview), &MenuScene::m_reviewBtn, false},
        {"helpBtn", "menu/mh/slide_help.webp", 245, 420, BTN(onClick_GoZendesk), &MenuScene::m_helpBtn, false},
        {"optionShareBtn", "menu/mh/slide_share.webp", 245, 290, BTN(onClick_OptionGoShare), &MenuScene::m_optionShareBtn,
         false},
        {"gdprBtn", "gdpr/mh/bt_option_gdpr.webp", 245, 160, BTN(onClick_Gdpr), &MenuScene::m_gdprBtn, true},
    };
    for (const Row& r : rows) {
        TouchSprite* b = panelButton(m_optionPanel, r.name, r.picture, r.x, r.y, this, r.handler, r.fromFile);
        // Fills the scene's field through the pointer to member. The code below uses m_doorBtn and
        // the paired buttons, so it has to come after this loop.
        if (r.member) this->*r.member = b;
    }
    // The device identity on the reward door (shown as intended).
    const std::string uuid = manager ? manager->getUUID() : std::string();
    if (engine::Label* id = engine::Label::createWithBitmapFont("fonts/tnarial.fnt", uuid)) {
        id->setName("uuidLabel");
        id->setScale(0.5f);
        id->setColor(engine::Color3B(255, 255, 255));
        // Half the button's width centres the text: a 400 wide button puts it at x 200.
        id->setPosition(engine::Vec2(m_doorBtn->getContentSize().width / 2, 35));
        m_doorBtn->addChild(id);
    }
    if (engine::Label* version = engine::Label::createWithBitmapFont("fonts/tnarial.fnt", versionText())) {
        version->setName("versionLabel");
        version->setScale(0.5625f);
        version->setAnchorPoint(engine::Vec2(0, 0));
        version->setPosition(engine::Vec2(31, 31));
        m_optionPanel->addChild(version);
    }

    // Choices by state.
    const bool youtube = manager && manager->getYoutubeShowOn();
    // Exactly one of the two social buttons shows; without a manager it is the Facebook one.
    m_optionFaceBtn->setVisible(!youtube);
    m_optionYoutubeBtn->setVisible(youtube);
    m_gdprBtn->setVisible(GdprManager::getInstance()->getConsentOn());
    // Without a manager both sound and music are shown as on.
    const bool sound = !manager || manager->getSoundOn();
    m_soundOnBtn->setVisible(sound);
    m_soundOffBtn->setVisible(!sound);
    const bool music = !manager || manager->getMusicOn();
    m_musicOnBtn->setVisible(music);
    m_musicOffBtn->setVisible(!music);
}

// ---------------------------------------------------------------- slides

void MenuScene::slidePanel(engine::Node* panel, float x, void (MenuScene::*done)()) {
    // Stopping the actions also cancels the end callback of a slide still under way, so just the
    // newest slide reports its end. The callback runs after 0.25 seconds of movement and a 0.01
    // second pause.
    panel->stopAllActions();
    panel->runAction(engine::Sequence::create(engine::MoveTo::create(0.25f, engine::Vec2(x, 0)),
                                              engine::DelayTime::create(0.01f),
                                              engine::Call::create([this, done] { (this->*done)(); })));
}

// Stops whatever still runs on the panel, then makes it both transparent and invisible. The show
// functions therefore have to restore opacity as well as visibility.
void MenuScene::parkPanel(engine::Node* panel, float x) {
    panel->stopAllActions();
    panel->setOpacity(0);
    panel->setPosition(engine::Vec2(x, 0));
    panel->setVisible(false);
}

// The open flag stays unset until showGplusEnd, so the close button, which requires it, does not
// respond while the panel slides in.
void MenuScene::showGplus() {
    m_bGplusMoving = true;
    // Clears what an earlier swipe left behind; swipePanel sets its start point and time anew at
    // the next touch.
    m_touchBegin = m_touchMove = engine::Vec2(0, 0);
    m_swipeBeginMs = 0;
    // The maps stay fixed under the panel until hideGplusEnd releases them.
    setMapsScrollable(false);
    m_sideDim->setVisible(true);
    m_gplusPanel->setOpacity(255);
    m_gplusPanel->setVisible(true);
    m_gplusPanel->setPosition(engine::Vec2(kGplusParkedX, 0));
    slidePanel(m_gplusPanel, kGplusOpenX, &MenuScene::showGplusEnd);
}

void MenuScene::showGplusEnd() {
    // From here the close button, the dimmer and the swipe can act on the panel.
    m_bGplusOpen = true;
    m_bGplusMoving = false;
}

// Slides from the open position whatever the state, so the callers here check that the panel is
// open first.
void MenuScene::hideGplus() {
    m_bGplusMoving = true;
    m_gplusPanel->setOpacity(255);
    m_gplusPanel->setVisible(true);
    // A swipe may have dragged the panel aside: at -30 it returns to 0 and then slides the full
    // way.
    m_gplusPanel->setPosition(engine::Vec2(kGplusOpenX, 0));
    slidePanel(m_gplusPanel, kGplusParkedX, &MenuScene::hideGplusEnd);
}

void MenuScene::hideGplusEnd() {
    m_sideDim->setVisible(false);
    parkPanel(m_gplusPanel, kGplusParkedX);
    // Both flags clear together after the slide. Until then the panel counts as open and moving,
    // and the moving flag turns a second close away.
    m_bGplusOpen = m_bGplusMoving = false;
    setMapsScrollable(true);
}

// Mirrors showGplus from the right edge, with flags of its own.
void MenuScene::showOption() {
    m_bOptionMoving = true;
    m_touchBegin = m_touchMove = engine::Vec2(0, 0);
    m_swipeBeginMs = 0;
    setMapsScrollable(false);
    m_sideDim->setVisible(true);
    m_optionPanel->setOpacity(255);
    m_optionPanel->setVisible(true);
    m_optionPanel->setPosition(engine::Vec2(kOptionParkedX, 0));
    slidePanel(m_optionPanel, kOptionOpenX, &MenuScene::showOptionEnd);
}

void MenuScene::showOptionEnd() {
    m_bOptionOpen = true;
    m_bOptionMoving = false;
}

void MenuScene::hideOption() {
    // Closed already: only parked (the screen build starts this way).
    if (!m_bOptionOpen) {
        m_optionPanel->setPosition(engine::Vec2(kOptionParkedX, 0));
        return;
    }
    m_bOptionMoving = true;
    m_optionPanel->setOpacity(255);
    m_optionPanel->setVisible(true);
    m_optionPanel->setPosition(engine::Vec2(kOptionOpenX, 0));
    slidePanel(m_optionPanel, kOptionParkedX, &MenuScene::hideOptionEnd);
}

// Normally the end of the slide, but onClick_Gdpr calls it directly to drop the panel without one.
// It therefore does the whole clean-up by itself.
void MenuScene::hideOptionEnd() {
    m_sideDim->setVisible(false);
    parkPanel(m_optionPanel, kOptionParkedX);
    m_bOptionOpen = m_bOptionMoving = false;
    setMapsScrollable(true);
}

// ---------------------------------------------------------------- opening and closing

bool MenuScene::onClick_Gplus(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    // The mask names the states that turn the click away. All five means no message popup and
    // neither side panel open or moving.
    if (!guardPasses(inside, kAllFive)) return false;
    // Press and movement are accepted without effect and the action waits for the release. Any
    // other event is refused. The click handlers below follow the same pattern.
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    play("MH_SND_MENU_SIDE_MENU_OPEN");
    showGplus();
    return true;
}

bool MenuScene::onClick_Option(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    if (!guardPasses(inside, kAllFive)) return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    play("MH_SND_MENU_SIDE_MENU_OPEN");
    showOption();
    return true;
}

bool MenuScene::onClick_GplusClose(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    // kGplusOpen is left out of the mask because this button works only while its own panel is
    // open, which the first test demands.
    if (!m_bGplusOpen || !guardPasses(inside, kMsgPop | kGplusMoving | kOptionMoving | kOptionOpen)) return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    play("MH_SND_MENU_SIDE_MENU_CLOSE");
    hideGplus();
    return true;
}

bool MenuScene::onClick_OptionExit(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    // The counterpart for the option panel: its own open flag is required, and the other panel's
    // states block the click.
    if (!m_bOptionOpen || !guardPasses(inside, kMsgPop | kGplusOpen | kGplusMoving | kOptionMoving)) return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    play("MH_SND_MENU_SIDE_MENU_CLOSE");
    hideOption();
    return true;
}

bool MenuScene::onClick_GplusBlackBack(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    // Neither open flag is in the mask, because the dimmer shows precisely while one of the panels
    // is out.
    if (!guardPasses(inside, kMsgPop | kGplusMoving | kOptionMoving)) return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    // If neither panel is open, the release is still accepted but closes nothing.
    if (m_bGplusOpen) {
        play("MH_SND_MENU_SIDE_MENU_CLOSE");
        hideGplus();
    } else if (m_bOptionOpen) {
        play("MH_SND_MENU_SIDE_MENU_CLOSE");
        hideOption();
    }
    return true;
}

// ---------------------------------------------------------------- swipes

bool MenuScene::onClick_GplusBack(engine::Ref*, engine::Touch* touch, tagCLICK_EVENT_ID event, int, bool inside) {
    // The left panel closes leftwards, hence -1. swipePanel multiplies finger travel by it, so a
    // movement towards the closing side comes out positive for either panel.
    return swipePanel(m_gplusPanel, kGplusOpenX, -1.f, m_bGplusOpen, m_bOptionOpen, &MenuScene::hideGplus, touch,
                      event, inside);
}

bool MenuScene::onClick_OptionBack(engine::Ref*, engine::Touch* touch, tagCLICK_EVENT_ID event, int, bool inside) {
    return swipePanel(m_optionPanel, kOptionOpenX, 1.f, m_bOptionOpen, m_bGplusOpen, &MenuScene::hideOption, touch,
                      event, inside);
}

// An open panel follows the finger towards its closing side (direction -1 left, +1 right) and
// closes on a quick swipe that way; otherwise it springs back.
bool MenuScene::swipePanel(engine::Node* panel, float openX, float direction, bool open, bool otherOpen,
                           void (MenuScene::*hide)(), engine::Touch* touch, tagCLICK_EVENT_ID event, bool inside) {
    // Refuses the touch unless this panel alone is open and at rest with no message popup over it.
    // hideGplus checks nothing itself and depends on this.
    if (!touchInputOn() || !open || otherOpen || m_bMsgPopOpen || m_bGplusMoving || m_bOptionMoving) return false;
    // A finger that leaves the panel ends the drag: the panel jumps back to its open position.
    if (!inside) {
        panel->setPositionX(openX);
        return false;
    }
    // Measured in the scene's space rather than the panel's, so the panel's own movement does not
    // alter the finger distance.
    const engine::Vec2 p = convertTouchToNodeSpace(touch);
    AppManager* manager = app();
    // Without a manager the clock stays at 0, so the time limit is met each time and distance
    // alone decides.
    const long long now = manager ? manager->m_clockMs : 0;
    switch (event) {
    case CLICK_EVENT_BEGAN:
        m_swipeBeginMs = now;
        m_touchBegin = p;
        return true;
    case CLICK_EVENT_MOVED: {
        m_touchMove = p;
        // On the left panel, a finger going from x 300 to 200 gives d = -30; times -1 that is 30,
        // above 21, so the panel moves to -30. After 60 units d is -18 and the panel stays put.
        const float d = (p.x - m_touchBegin.x) * kFollow;
        if (d * direction > kFollowDeadZone) panel->setPositionX(openX + d);
        return true;
    }
    case CLICK_EVENT_ENDED:
        // Uses the full finger travel, not the scaled one. On the option panel 80 units to the
        // right in 300 ms close it, while the same travel in 600 ms, or exactly 70 units, springs
        // back.
        if ((p.x - m_touchBegin.x) * direction > kSwipeDistance && now - m_swipeBeginMs <= kSwipeMaxMs) {
            play("MH_SND_MENU_SIDE_MENU_CLOSE");
            (this->*hide)();
        } else {
            panel->setPositionX(openX);
        }
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------- sign-in and the game services

void MenuScene::checkGoogleLogin() {
    AppManager* manager = app();
    const bool in = manager && manager->m_bLoggedIn;
    if (m_signInBtn) m_signInBtn->setVisible(!in);
    if (m_signOutBtn) m_signOutBtn->setVisible(in);
    if (m_slideLeaderBtn) m_slideLeaderBtn->setEnabled(in);
    if (m_slideAchieveBtn) m_slideAchieveBtn->setEnabled(in);
    // Input was turned off when the request went out. It comes back here unless a modal layer lies
    // on top, which should keep the menu beneath it from reacting.
    if (!isUpLayerExistAndModal()) setTouchInput(true);
    refresh_ui();
}

// The common way into sign-in. It records no follow-up: callers that want one set
// m_afterLoginAction and m_bLoginRequested themselves.
void MenuScene::OnClick_GooLogin_End() {
    hideMidAd();
    // Blocks further taps while the request is out. A login result restores input through
    // checkGoogleLogin, and changeTouchEnable is scheduled at 3 seconds besides.
    setTouchInput(false);
    schedule(ENGINE_TIMER(MenuScene::changeTouchEnable), 3.0f);
    sendCommand("googlelogin");
}

bool MenuScene::onClick_GooLogin(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    // kGplusOpen is not in the mask, since the button sits in that panel.
    if (!guardPasses(inside, kGplusMoving | kOptionMoving | kOptionOpen)) return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    play("MH_BTN_CLICK");
    OnClick_GooLogin_End();
    return true;
}

bool MenuScene::onClick_GooLogout(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    if (!m_bGplusOpen || !guardPasses(inside, kMsgPop | kGplusMoving | kOptionMoving | kOptionOpen)) return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    play("MH_BTN_CLICK");
    // Input is blocked and the timer scheduled just as for signing in; onLogoutSuccess and
    // onLogoutFail both lead back to checkGoogleLogin.
    setTouchInput(false);
    schedule(ENGINE_TIMER(MenuScene::changeTouchEnable), 3.0f);
    sendCommand("googlelogout");
    return true;
}

bool MenuScene::onClick_GameAchiv(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    if (!guardPasses(inside, kGplusMoving | kOptionMoving | kOptionOpen)) return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    play("MH_BTN_CLICK");
    if (app() && app()->m_bLoggedIn) {
        // onLoginSuccess sends the same string for the delayed case, so the two have to be changed
        // together.
        sendCommand("googleachivement");
    } else {
        // Signed out, the request is kept as number 1 and sign-in starts instead; onLoginSuccess
        // then sends the achievements command.
        m_afterLoginAction = 1;
        OnClick_GooLogin_End();
        m_bLoginRequested = true;
    }
    return true;
}

bool MenuScene::onClick_GameLeader(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    if (!guardPasses(inside, kMsgPop | kGplusMoving | kOptionMoving | kOptionOpen)) return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    play("MH_BTN_CLICK");
    if (app() && app()->m_bLoggedIn) {
        sendCommand("googleleaderboard");
    } else {
        // Number 2 stands for the leaderboard, which onLoginSuccess opens once the player is
        // signed in.
        m_afterLoginAction = 2;
        OnClick_GooLogin_End();
        m_bLoginRequested = true;
    }
    return true;
}

// Carries out what was waiting for the sign-in: 0 starts a match search, 1 opens the achievements,
// 2 the leaderboard, and -1 nothing. A sign-in without m_bLoginRequested just refreshes the
// buttons.
void MenuScene::onLoginSuccess() {
    checkGoogleLogin();
    if (m_bLoginRequested) {
        // The two service commands are sent only if the manager really reports a login; the match
        // search does not depend on it.
        const bool in = app() && app()->m_bLoggedIn;
        if (m_afterLoginAction == 0)
            startMatchSearch();
        else if (m_afterLoginAction == 1 && in)
            sendCommand("googleachivement");
        else if (m_afterLoginAction == 2 && in)
            sendCommand("googleleaderboard");
    }
    // Cleared after use, so that a later plain sign-in does not repeat an old request.
    m_bLoginRequested = false;
    m_afterLoginAction = -1;
}

// A failed sign-in drops the waiting request instead of keeping it for the next attempt.
void MenuScene::onLoginFail() {
    checkGoogleLogin();
    m_bLoginRequested = false;
    m_afterLoginAction = -1;
}

void MenuScene::onLogoutSuccess() { checkGoogleLogin(); }
void MenuScene::onLogoutFail() { checkGoogleLogin(); }

// Sets the request flag but leaves m_afterLoginAction as it is, so a caller that wants a follow-up
// has to choose it beforehand; at -1 nothing follows.
void MenuScene::showGoogleLoginPopup() {
    OnClick_GooLogin_End();
    m_bLoginRequested = true;
}

// Closes the popup before asking for sign-in and, unlike showGoogleLoginPopup, does not set the
// request flag.
void MenuScene::popCloseAndGoSignIn() {
    popClose();
    OnClick_GooLogin_End();
}

void MenuScene::OnClick_GooLogin_Cancel() { hideMidAd(); }

// ---------------------------------------------------------------- the option panel's switches and links

bool MenuScene::onClick_Sound(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    if (!m_bOptionOpen || !guardPasses(inside, kOptionButtons)) return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    AppManager* manager = app();
    if (manager == nullptr) return true;
    // Both sound buttons share this handler, so the new state comes from the manager's setting and
    // not from the button that was touched.
    const bool on = !manager->getSoundOn();
    manager->setSoundOn(on);
    m_soundOnBtn->setVisible(on);
    m_soundOffBtn->setVisible(!on);
    // Played after the setting has changed, so the click is heard as confirmation when sound comes
    // on and turning it off stays silent.
    if (on) manager->playSoundEffect("MH_BTN_CLICK");
    return true;
}

bool MenuScene::OnClick_Music(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    if (!m_bOptionOpen || !guardPasses(inside, kOptionButtons)) return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    AppManager* manager = app();
    if (manager == nullptr) return true;
    // Flips the stored setting in the same way as onClick_Sound, with one handler for both music
    // buttons.
    const bool on = !manager->getMusicOn();
    manager->setMusicOn(on);
    m_musicOnBtn->setVisible(on);
    m_musicOffBtn->setVisible(!on);
    // The track starts or stops at once; storing the setting is kept separate from playing.
    if (on)
        manager->playBackgroundTrack("mh/snd01.wav");
    else
        manager->stopBackgroundTrack();
    return true;
}

bool MenuScene::onClick_uuid(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    if (!m_bOptionOpen || !guardPasses(inside, kOptionButtons)) return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    play("MH_BTN_CLICK");
    if (AppManager* manager = app()) {
        // Reset before connecting, so that no amount from an earlier visit is left when
        // receivedGift is called back.
        manager->m_doorReward = 0;
        // connectDoor takes a member function of engine::Ref, hence the cast. It is valid because
        // the object passed along is this MenuScene.
        manager->connectDoor(this, static_cast<void (engine::Ref::*)()>(&MenuScene::receivedGift));
    }
    return true;
}

bool MenuScene::onClick_OptionGoFaceUrl(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    if (!m_bOptionOpen || !guardPasses(inside, kOptionButtons)) return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    play("MH_BTN_CLICK");
    // The same page as the top bar's onClick_GoFaceUrl; the difference is that this button needs
    // the option panel open.
    openUrl(coreConfig().makerPageUrl);
    return true;
}

bool MenuScene::onClick_OptionGoYoutube(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    if (!m_bOptionOpen || !guardPasses(inside, kOptionButtons)) return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    play("MH_BTN_CLICK");
    goTovelanYouTube();
    return true;
}

bool MenuScene::onClick_GameReview(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    if (!m_bOptionOpen || !guardPasses(inside, kOptionButtons)) return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    play("MH_BTN_CLICK");
    gomyapp();
    return true;
}

bool MenuScene::onClick_OptionGoShare(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    if (!m_bOptionOpen || !guardPasses(inside, kOptionButtons)) return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    play("MH_BTN_CLICK");
    // The same call as in onClick_GoShare, so both share buttons behave alike.
    goshare(4);
    return true;
}

bool MenuScene::onClick_GoZendesk(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    // This one does not wait for the option panel's own slide.
    if (!m_bOptionOpen || !guardPasses(inside, kMsgPop | kGplusOpen | kGplusMoving)) return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    play("MH_BTN_CLICK");
    // The page depends on the language held in VarList_mh, read at the time of the tap.
    openUrl(helpCentrePage(VarList_mh::getInstance()->getSVR_VAR_Language()));
    return true;
}

bool MenuScene::onClick_Gdpr(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    if (!m_bOptionOpen || !guardPasses(inside, kOptionButtons)) return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    play("MH_BTN_CLICK");
    // The panel goes at once; the maps stay still until the next panel or popup closes.
    hideOptionEnd();
    // Has to follow hideOptionEnd, which ends by turning map scrolling back on.
    setMapsScrollable(false);
    GdprManager::getInstance()->showPrivacyOptions();
    return true;
}

// This and the next two take no touch event, so they act without any guard or click sound.
void MenuScene::OnClick_Help_End() { openUrl(coreConfig().webSiteUrl); }
void MenuScene::OnClick_Review_End() { gomyapp(); }
void MenuScene::OnClick_Review_Cancel() {}

void MenuScene::optionUpdateCancel() {
    // Runs before the flag is cleared, so it still finds m_bLoginInvited at its old value.
    checkGoogleInvite();
    if (AppManager* manager = app()) manager->m_bLoginInvited = false;
}

// ---------------------------------------------------------------- top-bar links

bool MenuScene::onClick_GoShare(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    // The top bar lies outside the panels, so its links require all five states to be clear where
    // the option panel's buttons require their panel to be open.
    if (!guardPasses(inside, kAllFive)) return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    play("MH_BTN_CLICK");
    goshare(4);
    return true;
}

bool MenuScene::onClick_GoFaceUrl(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    if (!guardPasses(inside, kAllFive)) return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    play("MH_BTN_CLICK");
    openUrl(coreConfig().makerPageUrl);
    return true;
}

bool MenuScene::onClick_GoYoutube(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    if (!guardPasses(inside, kAllFive)) return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    play("MH_BTN_CLICK");
    // Leads to the same place as the option panel's YouTube button.
    goTovelanYouTube();
    return true;
}

bool MenuScene::onClick_GoMyApp(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    if (!guardPasses(inside, kAllFive)) return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    play("MH_BTN_CLICK");
    // Shares its target with the review button in the option panel and OnClick_Review_End.
    gomyapp();
    return true;
}

bool MenuScene::onClick_More(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    if (!guardPasses(inside, kAllFive)) return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    play("MH_BTN_CLICK");
    openMoreGames();
    return true;
}

// ---------------------------------------------------------------- edit box (the menu builds none)

void MenuScene::editBoxReturn(engine::ui::EditBox* box) {
    // Reacts only to the box tagged 9898; a null box or any other is left alone.
    if (box == nullptr || box->getTag() != 9898) return;
    AppManager* manager = app();
    // Copied into a string of its own before the box is hidden, then used for both the manager and
    // the label.
    const std::string code = box->getText();
    if (manager) manager->m_couponCode = code;
    box->setVisible(false);
    // The label is looked up beside the box, by tag 1212 under the same parent. If it is absent or
    // not a Label, the code is still stored.
    if (engine::Node* parent = box->getParent())
        if (auto* label = dynamic_cast<engine::Label*>(parent->getChildByTag(1212))) label->setString(code);
    showMidAd(0);
}

#undef BTN
