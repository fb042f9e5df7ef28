/*
 * Runs a scene change as a fade through a solid colour: a colour layer fades in over the outgoing
 * scene, the scenes swap while it is opaque, and it fades out over the incoming one. The
 * transition is itself a scene, so its enter and exit hooks also drive the hooks of both scenes.
 * The outgoing scene has to be set before onEnter, or it misses its onExitTransitionStart call.
 */
#include "engine/Transition.h"

#include "engine/Action.h"
#include "engine/Director.h"
#include "engine/Log.h"

namespace engine {

FadeTransition::FadeTransition() = default;

FadeTransition::~FadeTransition() {
    if (_fadeLayer) _fadeLayer->release();
    if (_in) _in->release();
    if (_out) _out->release();
}

FadeTransition* FadeTransition::create(float duration, Scene* in) { return create(duration, in, Color3B::BLACK); }

FadeTransition* FadeTransition::create(float duration, Scene* in, const Color3B& colour) {
    auto* t = new FadeTransition();
    if (t->initWithDuration(duration, in, colour)) {
        t->autorelease();
        return t;
    }
    delete t;
    return nullptr;
}

bool FadeTransition::initWithDuration(float duration, Scene* in, const Color3B& colour) {
    if (!in) {
        diag("transition", "fade transition without an incoming scene");
        return false;
    }
    if (!Scene::init()) return false;
    _duration = duration > 0.f ? duration : 0.f;
    _in = in;
    _in->retain();
    _colour = colour;
    _fadeLayer = ColorLayer::create(Color4B(colour, 0));
    _fadeLayer->retain();
    addChild(_fadeLayer, 1000);
    return true;
}

// Retaining before releasing keeps the scene alive when the same one is set again.
void FadeTransition::setOutScene(Scene* out) {
    if (out) out->retain();
    if (_out) _out->release();
    _out = out;
}

void FadeTransition::onEnter() {
    Scene::onEnter();
    if (_out) _out->onExitTransitionStart();
    _in->setVisible(false);
    _in->onEnter();
    const float half = _duration / 2.f;
    // Each fade takes half the duration, so a 1 second transition swaps the scenes at 0.5 seconds,
    // when the layer's opacity is 255.
    _fadeLayer->runAction(Sequence::create(FadeTo::create(half, 255), Call::create([this] { hideOutShowIn(); }),
                                           FadeTo::create(half, 0), Call::create([this] { finish(); }), nullptr));
}

void FadeTransition::hideOutShowIn() {
    _secondHalf = true;
    if (_out) _out->setVisible(false);
    _in->setVisible(true);
}

void FadeTransition::finish() {
    if (_finished) return;
    _finished = true;
    // Covers an end reached before the swap, so the incoming scene is visible when the director is
    // told.
    if (!_secondHalf) hideOutShowIn();
    Director::getInstance()->transitionFinished(this);
}

void FadeTransition::onEnterTransitionDone() { Scene::onEnterTransitionDone(); }
void FadeTransition::onExitTransitionStart() { Scene::onExitTransitionStart(); }

void FadeTransition::onExit() {
    Scene::onExit();
    if (_out) _out->onExit();
    _in->setVisible(true);
    _in->onEnterTransitionDone();
}

void FadeTransition::cleanup() { Scene::cleanup(); }

// The scenes are not added as children, so the current one is visited by hand; Scene::visit comes
// last to draw the fade layer over it.
void FadeTransition::visit(Renderer* renderer, const AffineTransform& parentTransform) {
    if (!_secondHalf) {
        if (_out) _out->visit(renderer, parentTransform);
    } else {
        _in->visit(renderer, parentTransform);
    }
    Scene::visit(renderer, parentTransform);
}

}  // namespace engine
