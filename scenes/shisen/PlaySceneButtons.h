#pragma once
// What the result, gift, tutorial and help buttons share: the click guard and the pulse.

#include "engine/engine.h"
#include "scenes/shisen/PlayScene.h"

// Nothing while the screen's touch switch is off or the touch left the button; began and
// moved are taken without effect; `act` runs on ended.
template <class F>
bool PlayScene::guardedClick(engine::Touch*, tagCLICK_EVENT_ID event, bool inside, F act) {
    if (!isTouchSwitchOn() || !inside) return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    act();
    return true;
}

namespace ssparts {

// The endless pulse of the button the player is meant to press next.
inline engine::Action* pulse() {
    return engine::RepeatForever::create(engine::Sequence::create(
        engine::ScaleTo::create(0.35f, 1.05f), engine::DelayTime::create(0.01f), engine::ScaleTo::create(0.35f, 1.0f)));
}

}  // namespace ssparts
