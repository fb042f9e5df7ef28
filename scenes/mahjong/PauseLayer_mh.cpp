#include "scenes/mahjong/PauseLayer_mh.h"

#include <string>

#include "board/StageSolver_mh.h"
#include "bridge/JavaCalls.h"
#include "bridge/TnPlayGameMessage.h"
#include "core/AppManager.h"
#include "core/LoadingLayer.h"
#include "engine/engine.h"
#include "foundation/PopLayer.h"
#include "foundation/tnutils.h"
#include "scenes/PlayScreen.h"
#include "scenes/SceneText.h"
#include "scenes/mahjong/PlayScene_mh.h"
#include "scenes/mahjong/ScreenRows_mh.h"

namespace {

using screenrows::Kind;
using screenrows::Row;

#define CLICK(m) click_selector(PauseLayer_mh::m)

// The popup: every button sits on the panel, pressed images made automatically.
const Row kPauseRows[] = {
    {"pauseDimmer", nullptr, Kind::Dimmer, nullptr, 360, 640},
    {"pausePanel", nullptr, Kind::Frame, "common/mh/pause_panel.webp", 360, 322},
    {"pauseTitle", "pausePanel", Kind::Frame, "game/mh/pause_txt.webp", 260, 586},
    {"soundOn", "pausePanel", Kind::Button, "common/mh/pause_btn_effect_on.webp", 150, 455, true, CLICK(OnClick_Sound)},
    {"soundOff", "pausePanel", Kind::Button, "common/mh/pause_btn_effect_off.webp", 150, 455, true, CLICK(OnClick_Sound)},
    {"musicOn", "pausePanel", Kind::Button, "common/mh/pause_btn_bgm_on.webp", 365, 455, true, CLICK(OnClick_Music)},
    {"musicOff", "pausePanel", Kind::Button, "common/mh/pause_btn_bgm_off.webp", 365, 455, true, CLICK(OnClick_Music)},
    {"retry", "pausePanel", Kind::Button, "common/option_retry.webp", 260, 335, true, CLICK(OnClick_Retry)},
    {"giveUp", "pausePanel", Kind::Button, "common/option_menu.webp", 260, 215, true, CLICK(OnClick_GameEnd)},
    {"continue", "pausePanel", Kind::Button, "common/option_continue.webp", 260, 95, true, CLICK(OnClick_Continue)},
    {"close", "pausePanel", Kind::Button, "common/mh/btn_close.webp", 465, 584, true, CLICK(OnClick_Continue)},
};

#undef CLICK

const char* const kBackgroundTracks[5] = {"mh/snd02.wav", "mh/snd26.wav", "mh/snd27.wav", "mh/snd28.wav",
                                          "mh/snd29.wav"};

}  // namespace

PauseLayer_mh::PauseLayer_mh()
    : m_soundOnButton(nullptr), m_soundOffButton(nullptr), m_musicOnButton(nullptr), m_musicOffButton(nullptr),
      m_giveUpButton(nullptr), m_retryButton(nullptr), m_continueButton(nullptr), m_owner(nullptr) {}

PauseLayer_mh::~PauseLayer_mh() {
    unschedule(ENGINE_TIMER(PauseLayer_mh::pauseCheckTimer));
    unschedule(ENGINE_TIMER(PauseLayer_mh::pauseEndTimer));
}

engine::Scene* PauseLayer_mh::scene() {
    engine::Scene* s = engine::Scene::create();
    PauseLayer_mh* layer = new (std::nothrow) PauseLayer_mh();
    if (layer && !layer->init()) {
        delete layer;
        layer = nullptr;
    }
    if (layer) {
        layer->autorelease();
        s->addChild(layer);
    }
    return s;
}

bool PauseLayer_mh::init() {
    if (!TnLayer::init()) return false;
    if (m_touchListener) m_touchListener->setEnabled(true);
    if (m_keyListener) m_keyListener->setEnabled(true);
    AppManager* app = AppManager::peekAppManager();
    screenrows::Context context;
    context.target = this;
    context.scaleX = app && app->m_screenScaleX > 0 ? app->m_screenScaleX : 1.f;
    context.scaleY = app && app->m_screenScaleY > 0 ? app->m_screenScaleY : 1.f;
    std::map<std::string, engine::Node*> nodes;
    screenrows::build(this, kPauseRows, context, nodes);
    auto button = [&nodes](const char* name) {
        auto it = nodes.find(name);
        return it == nodes.end() ? nullptr : dynamic_cast<TouchSprite*>(it->second);
    };
    m_soundOnButton = button("soundOn");
    m_soundOffButton = button("soundOff");
    m_musicOnButton = button("musicOn");
    m_musicOffButton = button("musicOff");
    m_retryButton = button("retry");
    m_giveUpButton = button("giveUp");
    m_continueButton = button("continue");
    showSwitches();
    return true;
}

void PauseLayer_mh::showSwitches() {
    AppManager* app = AppManager::peekAppManager();
    const bool sound = app ? app->getSoundOn() : true;
    const bool music = app ? app->getMusicOn() : true;
    if (m_soundOnButton) m_soundOnButton->setVisible(sound);
    if (m_soundOffButton) m_soundOffButton->setVisible(!sound);
    if (m_musicOnButton) m_musicOnButton->setVisible(music);
    if (m_musicOffButton) m_musicOffButton->setVisible(!music);
}

bool PauseLayer_mh::takes(tagCLICK_EVENT_ID event, bool inside, bool* act) const {
    *act = false;
    if (m_touchListener == nullptr || !m_touchListener->isEnabled() || !inside) return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    *act = true;
    return true;
}

bool PauseLayer_mh::OnClick_Sound(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    bool act = false;
    const bool taken = takes(event, inside, &act);
    AppManager* app = AppManager::peekAppManager();
    if (!act || app == nullptr) return taken;
    const bool on = !app->getSoundOn();
    app->setSoundOn(on);
    showSwitches();
    if (on) app->playSoundEffect("MH_BTN_CLICK");  // heard only when effects come back on
    return true;
}

bool PauseLayer_mh::OnClick_Music(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    bool act = false;
    const bool taken = takes(event, inside, &act);
    AppManager* app = AppManager::peekAppManager();
    if (!act || app == nullptr) return taken;
    const bool on = !app->getMusicOn();
    app->setMusicOn(on);
    showSwitches();
    if (!on) {
        app->stopBackgroundTrack();
    } else if (m_owner) {
        const int i = m_owner->m_bgmIndex;
        app->playBackgroundTrack(kBackgroundTracks[i >= 0 && i < 5 ? i : 0]);
    }
    return true;
}

// The confirm popup of give up and retry, over this popup.
void PauseLayer_mh::confirm(const char* key, void (PauseLayer_mh::*yes)()) {
    PopLayer* pop = PopLayer::create();
    if (pop == nullptr) return;
    pop->setName("pauseConfirm");
    pop->hide_Back_Btn();
    pop->setMessage(scenetext::keyLines(key).c_str());
    const float w = pop->m_panel ? pop->m_panel->getContentSize().width : 0.f;
    pop->addYesBtnFrame("common/mh/btn_yes.webp", w * 0.75f, 82, this, static_cast<SEL_PopLayerFunc>(yes));
    pop->addNoBtnFrame("common/mh/btn_no.webp", w * 0.25f, 82, this,
                       static_cast<SEL_PopLayerFunc>(&PauseLayer_mh::popCancel));
    if (pop->m_panel) {
        pop->m_panel->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        pop->m_panel->setPosition(360, 320);
    }
    pop->setMessagePositionY(0.5f);
    pop->setMessageColor(0, 0, 0);
    addLayer(pop, true, 0);
}

bool PauseLayer_mh::OnClick_GameEnd(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    bool act = false;
    const bool taken = takes(event, inside, &act);
    if (!act) return taken;
    if (AppManager* app = AppManager::peekAppManager()) app->playSoundEffect("MH_BTN_CLICK");
    confirm("gamegiveup", &PauseLayer_mh::goGameEnd);
    return true;
}

bool PauseLayer_mh::OnClick_Retry(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    bool act = false;
    const bool taken = takes(event, inside, &act);
    if (!act) return taken;
    if (AppManager* app = AppManager::peekAppManager()) app->playSoundEffect("MH_BTN_CLICK");
    confirm("gameretry", &PauseLayer_mh::gameRetry);
    return true;
}

bool PauseLayer_mh::OnClick_Continue(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    bool act = false;
    const bool taken = takes(event, inside, &act);
    if (!act) return taken;
    if (AppManager* app = AppManager::peekAppManager()) app->playSoundEffect("MH_BTN_CLICK");
    OnClick_Hide_End();
    return true;
}

bool PauseLayer_mh::OnClick_Hide(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag,
                                 bool inside) {
    return OnClick_Continue(sender, touch, event, tag, inside);
}

bool PauseLayer_mh::OnClick_Stage(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    bool act = false;
    const bool taken = takes(event, inside, &act);
    if (!act) return taken;
    if (AppManager* app = AppManager::peekAppManager()) app->playSoundEffect("MH_BTN_CLICK");
    confirm("gamegiveup", &PauseLayer_mh::goStage);
    return true;
}

bool PauseLayer_mh::OnClick_Menu(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    bool act = false;
    const bool taken = takes(event, inside, &act);
    if (!act) return taken;
    if (AppManager* app = AppManager::peekAppManager()) app->playSoundEffect("MH_BTN_CLICK");
    confirm("gamegiveup", &PauseLayer_mh::goMenu);
    return true;
}

void PauseLayer_mh::OnClick_Hide_End() {
    if (PlayScene_mh::m_gamemode == 1) unschedule(ENGINE_TIMER(PauseLayer_mh::pauseCheckTimer));
    if (m_owner) m_owner->setPaues(false);
}

void PauseLayer_mh::goGameEnd() {
    if (m_owner) m_owner->OnClick_Pause_GoGameEnd();
}
void PauseLayer_mh::goStage() {
    if (m_owner) m_owner->OnClick_Pause_GoStage();
}
void PauseLayer_mh::goMenu() {
    if (m_owner) m_owner->OnClick_Pause_GoMenu();
}
void PauseLayer_mh::popCancel() {}

void PauseLayer_mh::gameRetry() {
    PlayScene_mh* owner = m_owner;
    if (owner == nullptr) return;
    owner->unschedule(ENGINE_TIMER(PlayScene_mh::hideEffectLayer));
    owner->hideAllOverlays();
    owner->unschedule(ENGINE_TIMER(PlayScene_mh::hideOppWaitEffect));
    if (owner->m_oppWaitLayer) owner->m_oppWaitLayer->setVisible(false);
    if (PlayScene_mh::m_gamemode == 1) unschedule(ENGINE_TIMER(PauseLayer_mh::pauseCheckTimer));
    retain();  // the resume takes this popup off the scene
    owner->setPaues(false);
    StageSolver_mh* solver = owner->m_solver;
    if (solver) {
        if (PlayScene_mh::m_gamemode == 1) {
            solver->stopGame();
            solver->endGameBattleForced(false, false);
            owner->sendGiveup();
        } else {
            solver->stopGame();
            owner->resetGame();
            solver->isWin = false;
            solver->secondResult = false;
        }
    }
    release();
}

void PauseLayer_mh::pauseCheckTimer(float) {
    unschedule(ENGINE_TIMER(PauseLayer_mh::pauseCheckTimer));
    if (PlayScene_mh::m_gamemode != 1) return;
    playscreen::versusPauseExpired(this, m_owner);
}

void PauseLayer_mh::pauseEndTimer(float) {
    unschedule(ENGINE_TIMER(PauseLayer_mh::pauseEndTimer));
    if (m_owner) m_owner->setPaues(false);
}
