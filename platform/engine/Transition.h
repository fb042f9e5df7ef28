// Fade transition between two scenes, on simulated time.
#pragma once

#include "engine/Layer.h"

namespace engine {

// Keeps a reference to both scenes and to the fade layer until it is destroyed. The incoming scene
// is required, since init fails without one; the outgoing scene may stay null, and its uses are
// guarded.
class FadeTransition : public Scene {
public:
    static FadeTransition* create(float duration, Scene* in);
    static FadeTransition* create(float duration, Scene* in, const Color3B& colour);
    // A duration that is not above zero is stored as 0. On failure create deletes the object while
    // its scene and layer pointers are still null.
    bool initWithDuration(float duration, Scene* in, const Color3B& colour);

    bool isTransition() const override { return true; }
    float getDuration() const { return _duration; }
    Scene* getInScene() const { return _in; }
    Scene* getOutScene() const { return _out; }
    bool isFinished() const { return _finished; }
    const Color3B& getFadeColor() const { return _colour; }
    ColorLayer* getFadeLayer() const { return _fadeLayer; }

    // Director use: the scene being left.
    void setOutScene(Scene* out);

    void onEnter() override;
    void onEnterTransitionDone() override;
    void onExitTransitionStart() override;
    void onExit() override;
    void cleanup() override;
    void visit(Renderer* renderer, const AffineTransform& parentTransform) override;

    FadeTransition();
    ~FadeTransition() override;

private:
    void hideOutShowIn();
    void finish();

    float _duration = 0.f;
    Scene* _in = nullptr;
    Scene* _out = nullptr;
    Color3B _colour = Color3B::BLACK;
    ColorLayer* _fadeLayer = nullptr;
    // Selects the scene that visit draws: outgoing while false, incoming once true. It is not
    // reset, so an instance plays once.
    bool _secondHalf = false;
    bool _finished = false;
};
using TransitionFade = FadeTransition;

}  // namespace engine
