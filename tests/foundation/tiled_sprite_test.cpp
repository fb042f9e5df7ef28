/*
 * Exercises two sprites that switch between a list of frames by index: the plain TiledSprite and
 * the touchable TouchTiledSprite. The tests build lists from cached frames, move the index in and
 * out of range, and check which frame is shown, how the list changes and who holds references to
 * it. The last test sends touches through the fixture's world to see which events reach the button
 * callback.
 */
#include "foundation/TiledSprite.h"
#include "foundation/TouchTiledSprite.h"
#include "node_fixture.h"

namespace {

// Registers three frames of different widths, 10, 20 and 30, so that a content width also tells
// which frame is meant.
class TiledTest : public NodeTest {
protected:
    void SetUp() override {
        NodeTest::SetUp();
        addFrame("t/a.webp", 10, 10);
        addFrame("t/b.webp", 20, 20);
        addFrame("t/c.webp", 30, 30);
    }
    static engine::SpriteFrame* frame(const char* n) { return engine::SpriteFrameCache::getInstance()->getFrame(n); }
};

TEST_F(TiledTest, TileIndexChoosesTheFrame) {
    // A null const char* ends the list of names. A name with no frame is passed over and does not
    // end the list, so the two names after it are still added.
    TiledSprite* s = TiledSprite::createWithSpriteFrameName("t/a.webp", "t/missing.webp", "t/b.webp", "t/c.webp",
                                                            static_cast<const char*>(nullptr));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getCount(), 3);  // the missing name is skipped
    EXPECT_EQ(s->getFrame(), frame("t/a.webp"));

    // An index outside 0..count-1 falls back to 0. Each bad index follows a valid one other than
    // 0, so a fallback can be told from an index left unchanged: 2 then 3 must show 0, and 1 then
    // -1 must show 0.
    struct Case {
        int index, shown;
    } cases[] = {{2, 2}, {3, 0}, {1, 1}, {-1, 0}};
    const char* names[] = {"t/a.webp", "t/b.webp", "t/c.webp"};
    for (const Case& c : cases) {
        s->setTileIndex(c.index);
        EXPECT_EQ(s->getTileIndex(), c.shown);
        EXPECT_EQ(s->getFrame(), frame(names[c.shown]));
    }
    EXPECT_EQ(s->getContentSize().width, 10);

    s->addFrame(nullptr);
    EXPECT_EQ(s->getCount(), 3);
    // Half of the width 10, to the left of the origin.
    EXPECT_EQ(s->rect().origin.x, -5);
}

TEST_F(TiledTest, NoFramesNothingShown) {
    TiledSprite* s = TiledSprite::createWithSpriteFrameName("t/none1.webp", "t/none2.webp",
                                                            static_cast<const char*>(nullptr));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getCount(), 0);
    // With an empty list index 1 is out of range too, so the index stays 0.
    s->setTileIndex(1);
    EXPECT_EQ(s->getTileIndex(), 0);
    EXPECT_EQ(s->getContentSize().width, 0);

    TiledSprite* files = TiledSprite::create("no/such/file.png", static_cast<const char*>(nullptr));
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->getCount(), 0);
}

TEST_F(TiledTest, FramesAreRetainedWhileListed) {
    engine::SpriteFrame* f = engine::SpriteFrame::createFromTexture(engine::Texture::createEmpty(4, 4),
                                                                    engine::Rect(0, 0, 4, 4));
    // The test's own reference keeps the frame alive, so that its count can still be read after
    // the sprite is gone.
    f->retain();
    int before = f->getReferenceCount();
    // Made with new and not autoreleased, so the release below drops the last reference and
    // destroys the sprite at once.
    TiledSprite* s = new TiledSprite();
    s->init();
    s->addFrame(f);
    EXPECT_EQ(f->getReferenceCount(), before + 1);
    s->release();  // destruction releases the frames
    EXPECT_EQ(f->getReferenceCount(), before);
    f->release();
}

// Accepts each report and counts it, so one complete tap adds two: began and ended.
class Sink : public engine::Ref {
public:
    bool onButton(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID, int, bool) {
        ++reports;
        return true;
    }
    int reports = 0;
};

TEST_F(TiledTest, TouchTiledSpriteFrameOperations) {
    Sink sink;
    TouchTiledSprite* t = new TouchTiledSprite();
    t->init();
    t->autorelease();
    t->initWithNormalSprite(solid(40, 40), nullptr, nullptr, &sink, click_selector(Sink::onButton));
    EXPECT_EQ(t->getCount(), 0);

    t->addFrame(frame("t/a.webp"));
    t->addFrame(frame("t/c.webp"));
    // Inserting at 1 moves the later frame up: a, c becomes a, b, c.
    t->addFrame(frame("t/b.webp"), 1);
    t->addFrame(frame("t/b.webp"), 9);  // outside 0..count: nothing
    ASSERT_EQ(t->getCount(), 3);
    EXPECT_EQ((*t->m_pFrames)[1], frame("t/b.webp"));

    t->setTileIndex(2);
    auto* normal = dynamic_cast<engine::Sprite*>(t->getNormalImage());
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(normal->getFrame(), frame("t/c.webp"));
    // Out of range again, so frame 0 is shown. The same normal sprite changes its frame; it is not
    // replaced by another node.
    t->setTileIndex(5);
    EXPECT_EQ(normal->getFrame(), frame("t/a.webp"));

    engine::SpriteFrame* stranger = engine::SpriteFrame::createFromTexture(engine::Texture::createEmpty(2, 2),
                                                                           engine::Rect(0, 0, 2, 2));
    // Removing a frame that is not in the list, or an index past its end, leaves the list alone.
    t->removeFrame(stranger);
    EXPECT_EQ(t->getCount(), 3);
    t->removeFrame(7);
    EXPECT_EQ(t->getCount(), 3);
    t->replaceFrame(frame("t/a.webp"), stranger);
    EXPECT_EQ((*t->m_pFrames)[0], stranger);
    // Now that it has taken the first place, the stranger is found and removed, leaving b, c.
    // Removing index 0 then leaves c alone.
    t->removeFrame(stranger);
    t->removeFrame(0);
    EXPECT_EQ(t->getCount(), 1);
}

TEST_F(TiledTest, TouchTiledSpriteIgnoresTwoFingerEvents) {
    Sink sink;
    TouchTiledSprite* t = new TouchTiledSprite();
    t->init();
    t->autorelease();
    engine::Sprite* normal = solid(100, 100);
    engine::Sprite* pressed = solid(100, 100);
    t->initWithNormalSprite(normal, pressed, nullptr, &sink, click_selector(Sink::onButton));
    t->setPosition(300, 300);
    screen->addChild(t);

    // Both fingers lie on the button, which covers 250..350 each way, so it is their number and
    // not their place that rules the event out.
    world.touches(engine::TouchPhase::BEGAN, {{1, {300, 300}}, {2, {310, 310}}});
    EXPECT_EQ(sink.reports, 0);
    EXPECT_FALSE(pressed->isVisible());
    world.touches(engine::TouchPhase::ENDED, {{1, {300, 300}}, {2, {310, 310}}});
    EXPECT_EQ(sink.reports, 0);

    // A single finger still works afterwards, giving began and ended, so the ignored event left no
    // half-finished press behind.
    world.tap({300, 300});
    EXPECT_EQ(sink.reports, 2);
}

}  // namespace
