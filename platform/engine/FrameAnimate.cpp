/*
 * Shows the frames of a shared FrameAnimation on a sprite by turning the action's progress t into
 * a frame number.
 */
#include "engine/FrameAnimate.h"

#include <cmath>

#include "engine/Log.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrame.h"

namespace engine {

FrameAnimation* FrameAnimation::create(const Vector<SpriteFrame*>& frames, float delayPerFrame, unsigned loops) {
    auto* a = new FrameAnimation();
    a->_frames = frames;
    // A negative or NaN delay becomes 0, so the duration cannot be negative.
    a->_delay = delayPerFrame > 0.f ? delayPerFrame : 0.f;
    a->_loops = loops;
    a->autorelease();
    return a;
}

float FrameAnimation::getDuration() const {
    return static_cast<float>(_frames.size()) * _delay * static_cast<float>(_loops);
}

FrameAnimate* FrameAnimate::create(FrameAnimation* animation) {
    if (!animation) {
        diag("action", "FrameAnimate without an animation");
        return nullptr;
    }
    auto* a = new FrameAnimate();
    a->initWithDuration(animation->getDuration());
    a->_animation = animation;
    // Held until the destructor releases it; clones retain the same animation.
    animation->retain();
    a->autorelease();
    return a;
}

FrameAnimate::~FrameAnimate() {
    if (_animation) _animation->release();
}

FrameAnimate* FrameAnimate::clone() const { return FrameAnimate::create(_animation); }

void FrameAnimate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // -1 matches no frame number, so the first update() after a start does not skip its frame.
    _shown = -1;
}

void FrameAnimate::update(float t) {
    const auto& frames = _animation->getFrames();
    const size_t n = frames.size();
    if (n == 0 || _animation->getLoops() == 0) return;
    auto* sprite = dynamic_cast<Sprite*>(_target);
    if (!sprite) return;
    const double total = static_cast<double>(n) * _animation->getLoops();
    // Counts steps over all loops: 4 frames in 2 loops make 8 steps, so t = 0.5 gives step 4,
    // which is frame 0 again. The 1e-4 keeps rounding from holding a step back: 0.7f * 10 is just
    // under 7.
    long k = static_cast<long>(std::floor(static_cast<double>(t) * total + 1e-4));
    // With those 8 steps t = 1 would give step 8; it stays on the last one, 7.
    if (k >= static_cast<long>(total)) k = static_cast<long>(total) - 1;
    if (k < 0) k = 0;
    if (k == _shown) return;
    _shown = k;
    sprite->setFrame(frames.at(static_cast<size_t>(k) % n));
}

}  // namespace engine
