#pragma once
// Node makers the Shisen-sho screen build shares between its files.

#include <string>

#include "engine/engine.h"
#include "foundation/TouchSprite.h"

class PlayScene;

namespace ssparts {

// A sprite of a sheet frame, else of an image file; an empty sprite when neither exists, so
// the tree keeps its shape on a partial asset set. Named as given.
engine::Sprite* image(const char* asset, const std::string& name);
// A button from a frame or file, pressed and disabled images made from its normal one.
TouchSprite* button(const char* asset, const std::string& name, engine::Ref* target, SEL_ClickEvent callback);
// A bitmap-font label ("fonts/..."), a system label when the font is missing.
engine::Label* label(const char* font, const std::string& name, float scale, float ax, float ay);
// The full-screen dimmer of an overlay: untextured 720 x 1280, black at 196, swallowing taps.
TouchSprite* dimmer(PlayScene* scene);
// The turning loading spinner of the waiting overlays.
engine::Sprite* spinner(const std::string& name);

}  // namespace ssparts
