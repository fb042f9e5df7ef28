#pragma once
// The popup over a paused Shisen-sho game: effect and music switches, how-to, give up, retry
// and continue; give up and retry ask first. In versus a 20 s watchdog ends a pause that
// lasts too long.

#include <string>

#include "engine/Events.h"
#include "foundation/PopLayer.h"
#include "foundation/TnLayer.h"
#include "foundation/TouchSprite.h"

namespace engine {
class Scene;
class Touch;
}  // namespace engine
class PlayScene;
class PopLayer;

class PauseLayer : public TnLayer {
public:
    PauseLayer();
    ~PauseLayer() override;

    // A scene holding a popup without an owner.
    static engine::Scene* scene();

    bool init() override;
    void onEnter() override { TnLayer::onEnter(); }
    void onExit() override { TnLayer::onExit(); }

    bool OnClick_Sound(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool OnClick_Music(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool OnClick_HowtoPlay(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool OnClick_GameEnd(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool OnClick_Retry(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool OnClick_Continue(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool OnClick_Hide(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool OnClick_Stage(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool OnClick_Menu(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);

    // Confirm callbacks.
    void gameRetry();
    void popCancel() {}
    void OnClick_Hide_End();

    void pauseCheckTimer(float dt);
    void pauseEndTimer(float dt);

    TouchSprite* m_soundOnButton;
    TouchSprite* m_soundOffButton;
    TouchSprite* m_musicOnButton;
    TouchSprite* m_musicOffButton;
    TouchSprite* m_howToButton;
    TouchSprite* m_giveUpButton;
    TouchSprite* m_retryButton;
    TouchSprite* m_continueButton;
    TouchSprite* m_closeButton;
    engine::Node* m_panel;
    PlayScene* m_owner;  // not retained

    std::string typeNameForTests() const override { return "PauseLayer"; }

private:
    // The confirm popup over this one: message key and the yes callback.
    PopLayer* openConfirm(const char* key, engine::Ref* target, SEL_PopLayerFunc yes);
    void resumeOwner();
};
