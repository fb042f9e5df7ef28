/*
 * Builds layers, colour layers and scenes in two steps: the constructor sets the anchor, then a
 * virtual init sets the size and can report failure. Each create() passes both results to
 * finish(), which returns the object or null. The colour variants all end in the initWithColor()
 * that takes a size.
 */
#include "engine/Layer.h"

#include "engine/Director.h"

namespace engine {

namespace {
Size visibleSize() {
    Director* d = Director::getInstance();
    return d ? d->getVisibleSize() : Size::ZERO;
}
// Deletes the object when its init failed, so callers of create() get null and have nothing to
// free.
template <class T>
T* finish(T* obj, bool ok) {
    if (ok) {
        obj->autorelease();
        return obj;
    }
    delete obj;
    return nullptr;
}
}  // namespace

Layer::Layer() {
    _anchorPoint = Vec2(0.5f, 0.5f);
    _ignoreAnchor = true;
}

Layer* Layer::create() {
    Layer* l = new Layer();
    return finish(l, l->init());
}

bool Layer::init() {
    setContentSize(visibleSize());
    return true;
}

ColorLayer* ColorLayer::create() {
    ColorLayer* l = new ColorLayer();
    return finish(l, l->init());
}

ColorLayer* ColorLayer::create(const Color4B& color) {
    ColorLayer* l = new ColorLayer();
    return finish(l, l->initWithColor(color));
}

ColorLayer* ColorLayer::create(const Color4B& color, float width, float height) {
    ColorLayer* l = new ColorLayer();
    return finish(l, l->initWithColor(color, width, height));
}

bool ColorLayer::init() { return initWithColor(Color4B(0, 0, 0, 0)); }

bool ColorLayer::initWithColor(const Color4B& color) {
    Size s = visibleSize();
    return initWithColor(color, s.width, s.height);
}

bool ColorLayer::initWithColor(const Color4B& color, float width, float height) {
    // The qualified call matters: a virtual init() would come back here through ColorLayer::init()
    // without end. It sets the visible size, so the requested size must be set after it.
    Layer::init();
    setColor(Color3B(color.r, color.g, color.b));
    setOpacity(color.a);
    setContentSize(Size(width, height));
    return true;
}

Scene::Scene() {
    _anchorPoint = Vec2(0.5f, 0.5f);
    _ignoreAnchor = true;
}

Scene* Scene::create() {
    Scene* s = new Scene();
    return finish(s, s->init());
}

bool Scene::init() {
    setContentSize(visibleSize());
    return true;
}

}  // namespace engine
