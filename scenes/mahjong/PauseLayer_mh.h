#pragma once
// The popup over a paused Mahjong game: effect and music switches, give up, retry and continue.
// It also carries the versus watchdog, a timer on the popup itself so that it runs while the
// scene it belongs to is paused or the app is away.

#include <string>

#include "foundation/TnLayer.h"
#include "foundation/TouchSprite.h"

namespace engine {
class Scene;
}
class PlayScene_mh;

class PauseLayer_mh : public TnLayer {
public:
    PauseLayer_mh();
    ~PauseLayer_mh() override;

    // The popup without a screen scale; false only when the layer cannot initialise.
    bool init() override;
    static engine::Scene* scene();

    bool OnClick_Sound(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool OnClick_Music(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool OnClick_GameEnd(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool OnClick_Retry(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool OnClick_Continue(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool OnClick_Hide(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool OnClick_Stage(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool OnClick_Menu(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    void OnClick_Hide_End();

    // Yes and no of the confirm popups.
    void gameRetry();
    void popCancel();
    void goGameEnd();
    void goStage();
    void goMenu();

    // The versus watchdog: runs once per arming.
    void pauseCheckTimer(float dt);
    void pauseEndTimer(float dt);

    std::string typeNameForTests() const override { return "PauseLayer_mh"; }

    TouchSprite* m_soundOnButton;
    TouchSprite* m_soundOffButton;
    TouchSprite* m_musicOnButton;
    TouchSprite* m_musicOffButton;
    TouchSprite* m_giveUpButton;
    TouchSprite* m_retryButton;
    TouchSprite* m_continueButton;
    PlayScene_mh* m_owner;  // not retained: the scene outlives its popup

private:
    // The button guard: no touch while input is off or outside; began and moved taken.
    bool takes(tagCLICK_EVENT_ID event, bool inside, bool* act) const;
    void confirm(const char* key, void (PauseLayer_mh::*yes)());
    void showSwitches();
};
