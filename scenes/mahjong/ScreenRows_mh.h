#pragma once
// One row per node of a screen: what it is, where it hangs and where it stands. The screen
// build walks its rows in order, so a parent's row comes before its children's, and the
// children of one parent are added in row order.

#include <functional>
#include <map>
#include <string>

#include "engine/Node.h"
#include "foundation/TouchSprite.h"

namespace screenrows {

enum class Kind {
    Layer,       // an empty layer
    Frame,       // a sprite of a sheet frame
    Cover,       // a full-screen sprite frame, scaled against the layer's screen scale
    File,        // a sprite of an image file
    Dimmer,      // black 720 x 1280 backdrop at opacity 196 that swallows touches
    Backdrop,    // invisible white button of the given size (width x size) that lets touches through
    Button,      // a button of a sheet frame, pressed image made automatically
    ButtonAll,   // the same, also with the disabled image made automatically
    FileButton,  // a button of an image file, pressed image made automatically
    Font,        // a bitmap-font label (asset = font file), text "0"
    Text,        // a system-font label (asset = string key), black unless white
    WhiteText,   // a system-font label in white, text empty
    Skeleton,    // a skeleton node (asset = the skeleton file without ".json")
};

// Places a child at its parent's centre.
constexpr float kCentre = -100000.f;

struct Row {
    const char* name;
    const char* parent;  // null: the screen layer itself
    Kind kind;
    const char* asset;
    float x = 0.f;
    float y = 0.f;
    bool shown = true;
    SEL_ClickEvent click = nullptr;
    float size = 0.f;   // system font size, or backdrop height
    float width = 0.f;  // system text width, or backdrop width
    float ax = 0.5f;
    float ay = 0.5f;
};

// What a build needs from the screen: the target of its buttons, the texts of string keys,
// the skeletons, and the layer's screen scale.
struct Context {
    engine::Ref* target = nullptr;
    SEL_ClickEvent dimmerClick = nullptr;
    std::function<std::string(const char*)> text;
    std::function<engine::Node*(const char*)> skeleton;
    float scaleX = 1.f;
    float scaleY = 1.f;
};

// Builds the rows under `screen`; nodes get their row's name and are listed by it. A row whose
// asset cannot be made, or whose parent is missing, is left out with its children.
void build(engine::Node* screen, const Row* rows, size_t count, const Context& context,
           std::map<std::string, engine::Node*>& nodes);

template <size_t N>
void build(engine::Node* screen, const Row (&rows)[N], const Context& context,
           std::map<std::string, engine::Node*>& nodes) {
    build(screen, rows, N, context, nodes);
}

}  // namespace screenrows
