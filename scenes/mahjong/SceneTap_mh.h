// The rule of the scene's buttons: no touch while the layer's touch input is off or outside the
// button; began and moved are taken without effect; the ended touch acts.
#pragma once

#include "foundation/TouchSprite.h"

namespace scenetap_mh {

enum class Tap { Refuse, Take, Act };

inline Tap tapOf(bool touchOn, tagCLICK_EVENT_ID event, bool inside) {
    if (!touchOn || !inside) return Tap::Refuse;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return Tap::Take;
    return event == CLICK_EVENT_ENDED ? Tap::Act : Tap::Refuse;
}

}  // namespace scenetap_mh
