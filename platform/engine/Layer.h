// Layers, colour layers and scenes.
#pragma once

#include <vector>

#include "engine/Events.h"
#include "engine/Node.h"

namespace engine {

// Anchor (0.5, 0.5), anchor ignored for position, content size = visible size.
// The input handlers are empty: subclasses bind them to their own listeners.
class Layer : public Node {
public:
    static Layer* create();
    bool init() override;

    virtual void onTouchesBegan(const std::vector<Touch*>&, Event*) {}
    virtual void onTouchesMoved(const std::vector<Touch*>&, Event*) {}
    virtual void onTouchesEnded(const std::vector<Touch*>&, Event*) {}
    virtual void onTouchesCancelled(const std::vector<Touch*>&, Event*) {}
    virtual bool onTouchBegan(Touch*, Event*) { return false; }
    virtual void onTouchMoved(Touch*, Event*) {}
    virtual void onTouchEnded(Touch*, Event*) {}
    virtual void onTouchCancelled(Touch*, Event*) {}
    virtual void onKeyPressed(KeyCode, Event*) {}
    virtual void onKeyReleased(KeyCode, Event*) {}


    Layer();
};

class ColorLayer : public Layer {
public:
    static ColorLayer* create();
    static ColorLayer* create(const Color4B& color);
    static ColorLayer* create(const Color4B& color, float width, float height);
    // Transparent black over the visible size.
    bool init() override;
    virtual bool initWithColor(const Color4B& color);
    virtual bool initWithColor(const Color4B& color, float width, float height);
};
using LayerColor = ColorLayer;

class Scene : public Node {
public:
    static Scene* create();
    bool init() override;
    // True for transition scenes.
    virtual bool isTransition() const { return false; }

    Scene();
};

}  // namespace engine
