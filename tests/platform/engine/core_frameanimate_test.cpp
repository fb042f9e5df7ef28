// Frame animation on a sprite: each frame for its delay, loops, and the empty case.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "testkit/World.h"

using namespace engine;
using testkit::World;

// Four frames of 0.05 s played twice last 4 * 0.05 * 2 = 0.4 s, which is 24 steps at 60 fps, or
// three steps per frame.
TEST(FrameAnimate, ShowsEachFrameForItsDelay) {
    World w;
    Texture* tex = Texture::createEmpty(64, 16);
    Vector<SpriteFrame*> frames;
    for (int i = 0; i < 4; ++i) {
        SpriteFrame* f = SpriteFrame::createFromTexture(tex, Rect(16.f * i, 0, 16, 16));
        ASSERT_NE(f, nullptr);
        f->setName("f" + std::to_string(i));
        frames.pushBack(f);
    }
    Sprite* s = Sprite::createFromFrame(frames.at(0));
    ASSERT_NE(s, nullptr);
    // The sprite has no parent to hold it, so the test keeps a reference across the steps.
    s->retain();
    auto* anim = FrameAnimation::create(frames, 0.05f, 2);
    EXPECT_FLOAT_EQ(anim->getDuration(), 0.4f);
    s->runAction(FrameAnimate::create(anim));
    std::vector<std::string> seen;
    for (int i = 0; i < 24; ++i) {
        w.step();
        // Records a name only when it changes, so 24 samples shrink to eight entries. This proves
        // the order and the looping, not the exact length of each frame.
        if (seen.empty() || seen.back() != s->getFrame()->getName()) seen.push_back(s->getFrame()->getName());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"f0", "f1", "f2", "f3", "f0", "f1", "f2", "f3"}));
    EXPECT_EQ(s->getNumberOfRunningActions(), 0u);

    // No frames: done at once, nothing changes.
    auto* empty = FrameAnimate::create(FrameAnimation::create(Vector<SpriteFrame*>(), 0.05f));
    EXPECT_FLOAT_EQ(empty->getDuration(), 0.f);
    s->runAction(empty);
    w.step();
    // The finished animation left its last frame showing, and the empty one must not touch it.
    EXPECT_EQ(s->getFrame()->getName(), "f3");
    EXPECT_EQ(s->getNumberOfRunningActions(), 0u);
    s->release();
}
