// Frame-by-frame animation of a sprite.
#pragma once

#include "engine/Action.h"
#include "engine/Ref.h"

namespace engine {

class SpriteFrame;

class FrameAnimation : public Ref {
public:
    static FrameAnimation* create(const Vector<SpriteFrame*>& frames, float delayPerFrame, unsigned loops = 1);
    const Vector<SpriteFrame*>& getFrames() const { return _frames; }
    float getDelayPerUnit() const { return _delay; }
    unsigned getLoops() const { return _loops; }
    // frames x delay x loops
    float getDuration() const;

private:
    Vector<SpriteFrame*> _frames;
    float _delay = 0.f;
    unsigned _loops = 1;
};
using Animation = FrameAnimation;

// Shows the animation's frames in order on a sprite target, each for the delay per frame.
// An empty animation lasts 0 s and changes nothing.
class FrameAnimate : public ActionInterval {
public:
    static FrameAnimate* create(FrameAnimation* animation);
    FrameAnimate* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    FrameAnimation* getAnimation() const { return _animation; }
    ~FrameAnimate() override;

private:
    FrameAnimation* _animation = nullptr;
    long _shown = -1;
};
using Animate = FrameAnimate;

}  // namespace engine
