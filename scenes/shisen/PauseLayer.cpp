/*
 * Shows the pause popup over a shisen game and turns its buttons into actions on the play scene. A
 * table drives the building of the buttons, and each button handler first passes PAUSE_GUARD, so
 * it acts on a touch that ends inside the button. Sound and music are switched in place; continue
 * and help lift the owner's pause directly, while giving up and retrying first ask through
 * openConfirm. Everything that reaches the game goes through m_owner, which starts null and is
 * tested before use. In versus mode, leaving the pause also has to stop pauseCheckTimer, or it
 * could fire after play has resumed.
 */
#include "scenes/shisen/PauseLayer.h"

#include <string>

#include "board/StageSolver.h"
#include "bridge/JavaCalls.h"
#include "bridge/TnPlayGameMessage.h"
#include "core/AppManager.h"
#include "core/LoadingLayer.h"
#include "engine/engine.h"
#include "foundation/AppLink.h"
#include "foundation/PopLayer.h"
#include "foundation/tnutils.h"
#include "scenes/PlayScreen.h"
#include "scenes/SceneText.h"
#include "scenes/shisen/PlayScene.h"
#include "scenes/shisen/PlayScreenParts.h"

namespace {

// The popup's buttons on its panel: (member, picture, position, handler).
struct ButtonRow {
    // A pointer to member, so that one loop in init can store each new button in its own field of
    // the layer.
    TouchSprite* PauseLayer::*handle;
    const char* name;
    const char* asset;
    float x, y;
    SEL_ClickEvent callback;
};

// The on and off pictures of a setting share one position, and visibility decides which is seen.
// The close button uses the same handler as continue.
const ButtonRow kButtons[] = {
    {&PauseLayer::m_soundOnButton, "soundOn", "common/slide_effecton.webp", 150, 519,
     click_selector(PauseLayer::OnClick_Sound)},
    {&PauseLayer::m_soundOffButton, "soundOff", "common/slide_effectoff.webp", 150, 519,
     click_selector(PauseLayer::OnClick_Sound)},
    {&PauseLayer::m_musicOnButton, "musicOn", "common/slide_bgmon.webp", 332, 519,
     click_selector(PauseLayer::OnClick_Music)},
    {&PauseLayer::m_musicOffButton, "musicOff", "common/slide_bgmoff.webp", 332, 519,
     click_selector(PauseLayer::OnClick_Music)},
    {&PauseLayer::m_howToButton, "howTo", "common/option_how.webp", 238, 408,
     click_selector(PauseLayer::OnClick_HowtoPlay)},
    {&PauseLayer::m_giveUpButton, "giveUp", "common/option_menu.webp", 238, 296,
     click_selector(PauseLayer::OnClick_GameEnd)},
    {&PauseLayer::m_retryButton, "retry", "common/option_retry.webp", 238, 184,
     click_selector(PauseLayer::OnClick_Retry)},
    {&PauseLayer::m_continueButton, "continue", "common/option_continue.webp", 238, 72,
     click_selector(PauseLayer::OnClick_Continue)},
    {&PauseLayer::m_closeButton, "close", "common/bt_exit.webp", 465, 584,
     click_selector(PauseLayer::OnClick_Continue)},
};

// Without an app manager the click is simply silent.
void sound(const char* key) {
    if (AppManager* app = AppManager::peekAppManager()) app->playSoundEffect(key);
}

// The mode is read afresh at each call from the play scene's static selection; 1 is the match
// against an opponent.
bool versus() { return PlayScene::m_gamemode == 1; }

}  // namespace

PauseLayer::PauseLayer()
    : m_soundOnButton(nullptr), m_soundOffButton(nullptr), m_musicOnButton(nullptr), m_musicOffButton(nullptr),
      m_howToButton(nullptr), m_giveUpButton(nullptr), m_retryButton(nullptr), m_continueButton(nullptr),
      m_closeButton(nullptr), m_panel(nullptr), m_owner(nullptr) {}

// Both timers are removed so that neither can be called on a destroyed layer.
PauseLayer::~PauseLayer() {
    unschedule(ENGINE_TIMER(PauseLayer::pauseCheckTimer));
    unschedule(ENGINE_TIMER(PauseLayer::pauseEndTimer));
}

engine::Scene* PauseLayer::scene() {
    engine::Scene* s = engine::Scene::create();
    PauseLayer* layer = new PauseLayer();
    // On success autorelease gives up the reference from new and the scene keeps the layer alive.
    // On failure the layer is deleted, and the caller gets an empty scene, not null.
    if (layer->init()) {
        layer->autorelease();
        s->addChild(layer);
    } else {
        delete layer;
    }
    return s;
}

bool PauseLayer::init() {
    if (!TnLayer::init(false)) return false;
    m_touchListener->setEnabled(true);
    m_keyListener->setEnabled(true);
    // A sprite without a picture, given a size of 720 by 1280 and painted black at opacity 196 of
    // 255, darkens the game to about a quarter of its brightness.
    engine::Sprite* back = engine::Sprite::create();
    back->setName("dimmer");
    back->setTextureRect(engine::Rect(0, 0, 720, 1280));
    back->setColor(engine::Color3B(0, 0, 0));
    back->setOpacity(196);
    back->setPosition(360, 640);
    const float sx = tnapp::screenScaleX(), sy = tnapp::screenScaleY();
    // Undoes the screen scale so the dimmer keeps covering the screen: a scale of 0.8 gives 1.25.
    // A scale of zero or less falls back to 1 and avoids the division.
    back->setScale(sx > 0 ? 1.0f / sx : 1.0f, sy > 0 ? 1.0f / sy : 1.0f);
    addChild(back);

    m_panel = ssparts::image("common/option_pop.webp", "panel");
    m_panel->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    m_panel->setPosition(360, 322);
    addChild(m_panel);
    // Every row must name its own member: the code below and the toggle handlers use the four
    // sound and music buttons without a null test.
    for (const ButtonRow& row : kButtons) {
        TouchSprite* b = ssparts::button(row.asset, row.name, this, row.callback);
        b->setPosition(row.x, row.y);
        m_panel->addChild(b);
        this->*row.handle = b;
    }
    // Without a manager both settings count as on, the same default the toggle handlers use.
    AppManager* app = AppManager::peekAppManager();
    const bool soundOn = app ? app->getSoundOn() : true;
    const bool musicOn = app ? app->getMusicOn() : true;
    // Each pair gets opposite values, so exactly one of its two pictures shows.
    m_soundOnButton->setVisible(soundOn);
    m_soundOffButton->setVisible(!soundOn);
    m_musicOnButton->setVisible(musicOn);
    m_musicOffButton->setVisible(!musicOn);
    return true;
}

// Relies on the handler's parameters being named event and inside, and returns from the handler
// itself. Code after it runs for an ended touch inside the button with the layer's touches
// enabled. It expands to several statements, the last one closed by the caller's semicolon, so it
// cannot be the body of an if without braces.
#define PAUSE_GUARD()                                                          \
    if (!m_touchListener->isEnabled() || !inside) return false;                \
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true; \
    if (event != CLICK_EVENT_ENDED) return false

bool PauseLayer::OnClick_Sound(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    PAUSE_GUARD();
    AppManager* app = AppManager::peekAppManager();
    // Holds the setting before the press; the new setting and both pictures are derived from it.
    // If effects were on, they go off and the off picture appears.
    const bool was = app ? app->getSoundOn() : true;
    if (app) app->setSoundOn(!was);
    m_soundOnButton->setVisible(!was);
    m_soundOffButton->setVisible(was);
    // The click is heard only when effects were just switched on.
    if (!was) sound("BTN_CLICK");
    return true;
}

bool PauseLayer::OnClick_Music(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    PAUSE_GUARD();
    AppManager* app = AppManager::peekAppManager();
    const bool was = app ? app->getMusicOn() : true;
    if (app) app->setMusicOn(!was);
    m_musicOnButton->setVisible(!was);
    m_musicOffButton->setVisible(was);
    // The setting alone does not touch the track that is playing, so it is stopped or started here
    // to match.
    if (app) {
        if (was)
            app->stopBackgroundTrack();
        else
            app->playBackgroundTrack("snd2.wav");
    }
    return true;
}

// Leaves the pause for the help pages. The pause is lifted first, then the help layer is shown,
// and the page index goes back to 0 before the refresh so that the help opens on its first page.
bool PauseLayer::OnClick_HowtoPlay(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    PAUSE_GUARD();
    if (versus()) unschedule(ENGINE_TIMER(PauseLayer::pauseCheckTimer));
    PlayScene* owner = m_owner;
    if (owner) {
        owner->setPaues(false);
        owner->showObject(owner->m_helpLayer);
        owner->m_helpPageIdx = 0;
        owner->refreshHelpLayer();
    }
    sound("BTN_CLICK");
    return true;
}

// Opens a yes or no question over the popup. Yes calls the given function on target, which may be
// the play scene or this layer; No comes back to this layer. Returns null when the popup cannot be
// created.
PopLayer* PauseLayer::openConfirm(const char* key, engine::Ref* target, SEL_PopLayerFunc yes) {
    PopLayer* pop = PopLayer::create();
    if (!pop) return nullptr;
    pop->hide_Back_Btn();
    pop->setMessage(scenetext::keyLines(key).c_str());
    // Places the buttons by the panel's width. Without a panel 640 is assumed, which puts Yes at
    // 480 and No at 160.
    const float w = pop->m_panel ? pop->m_panel->getContentSize().width : 640;
    pop->addYesBtnFrame("common/mh/btn_yes.webp", w * 0.75f, 82, target, yes);
    pop->addNoBtnFrame("common/mh/btn_no.webp", w * 0.25f, 82, this, poplayer_selector(PauseLayer::popCancel));
    if (pop->m_panel) {
        pop->m_panel->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        pop->m_panel->setPosition(360, 320);
    }
    pop->setMessagePositionY(0.5f);
    pop->setMessageColor(0, 0, 0);
    addLayer(pop, true, 0);
    return pop;
}

bool PauseLayer::OnClick_GameEnd(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    PAUSE_GUARD();
    sound("BTN_CLICK");
    // Yes is handled by the play scene itself, so without an owner there is nobody to answer and
    // no question is asked.
    if (m_owner) openConfirm("gamegiveup", m_owner, poplayer_selector(PlayScene::OnClick_Pause_GoGameEnd));
    return true;
}

// Asks the same question as OnClick_GameEnd, but Yes leads to the play scene's stage handler.
bool PauseLayer::OnClick_Stage(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    PAUSE_GUARD();
    sound("BTN_CLICK");
    if (m_owner) openConfirm("gamegiveup", m_owner, poplayer_selector(PlayScene::OnClick_Pause_GoStage));
    return true;
}

// Again the give-up question, this time with Yes leading to the play scene's menu handler.
bool PauseLayer::OnClick_Menu(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    PAUSE_GUARD();
    sound("BTN_CLICK");
    if (m_owner) openConfirm("gamegiveup", m_owner, poplayer_selector(PlayScene::OnClick_Pause_GoMenu));
    return true;
}

bool PauseLayer::OnClick_Retry(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    PAUSE_GUARD();
    sound("BTN_CLICK");
    // The target is this layer, so the question opens even without an owner; gameRetry makes that
    // test later.
    openConfirm("gameretry", this, poplayer_selector(PauseLayer::gameRetry));
    return true;
}

bool PauseLayer::OnClick_Continue(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    PAUSE_GUARD();
    sound("BTN_CLICK");
    // Stopped before the pause is lifted, so the limit on a versus pause cannot run out during
    // play.
    if (versus()) unschedule(ENGINE_TIMER(PauseLayer::pauseCheckTimer));
    if (m_owner) m_owner->setPaues(false);
    return true;
}

// Hiding the popup by touch means the same as continuing.
bool PauseLayer::OnClick_Hide(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag,
                              bool inside) {
    return OnClick_Continue(sender, touch, event, tag, inside);
}

void PauseLayer::resumeOwner() {
    if (m_owner) m_owner->setPaues(false);
}

// The counterpart of OnClick_Continue for callers without a touch event: it resumes in the same
// order, but without the guard and the click sound.
void PauseLayer::OnClick_Hide_End() {
    if (versus()) unschedule(ENGINE_TIMER(PauseLayer::pauseCheckTimer));
    resumeOwner();
}

// Runs after Yes to the retry question. It clears the waiting effects and lifts the pause, then
// restarts a single game, or gives up a versus match.
void PauseLayer::gameRetry() {
    PlayScene* owner = m_owner;
    if (!owner) return;
    owner->hideEffectLayer(0);
    // The timer that would hide the opponent-wait layer is cancelled because the layer is hidden
    // right here.
    owner->unschedule(ENGINE_TIMER(PlayScene::hideOppWaitEffect));
    owner->hideObject(owner->m_oppWaitLayer);
    if (versus()) unschedule(ENGINE_TIMER(PauseLayer::pauseCheckTimer));
    owner->setPaues(false);
    StageSolver* e = owner->m_solver;
    // Without a solver there is no game to restart, so the retry amounts to resuming.
    if (!e) return;
    if (!versus()) {
        e->stopGame();
        owner->resetGame();
        // Cleared after the reset, so that the new game does not start with the old result.
        e->win = e->draw = false;
    } else {
        e->stopGame();
        // A versus match cannot be replayed by one side, so it is closed: ended and decided are
        // set, and running, the result and both retry wishes are cleared before the forced end.
        // The give-up message goes out last.
        e->ended = e->decided = true;
        e->running = e->win = e->draw = false;
        e->m_bMyRetry = e->m_bOppRetry = false;
        e->endGameBattleForced(false, false);
        owner->sendGiveup();
    }
}

// Fires once, since it removes itself first. In versus mode it passes the expired pause to the
// shared handler; in other modes it does nothing more.
void PauseLayer::pauseCheckTimer(float) {
    unschedule(ENGINE_TIMER(PauseLayer::pauseCheckTimer));
    if (!versus()) return;
    playscreen::versusPauseExpired(this, m_owner);
}

// Also fires once: it removes itself and then lifts the owner's pause.
void PauseLayer::pauseEndTimer(float) {
    unschedule(ENGINE_TIMER(PauseLayer::pauseEndTimer));
    resumeOwner();
}
