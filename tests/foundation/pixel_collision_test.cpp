/*
 * Compares overlap by bounding boxes with overlap by visible pixels. The sprites share a 20 by 10
 * picture that is opaque in its left half only, so their boxes can meet where nothing visible
 * does. Further checks cover a single point, the form that draws marks into a node, and the plain
 * rectangle helpers.
 */
#include "engine/DrawingNode.h"
#include "foundation/PixelCollision.h"
#include "node_fixture.h"

namespace {

// Sprites over textures with real pixels: an opaque left half and a transparent right half.
class PixelCollisionTest : public NodeTest {
protected:
    // The collision object is a singleton; destroying it gives the next test a new one.
    void TearDown() override { PixelCollision::destroyInstance(); }

    engine::Sprite* halfSprite(float x, float y) {
        engine::Sprite* s = engine::Sprite::createFromFile(fixture());
        EXPECT_NE(s, nullptr);
        s->setPosition(x, y);
        screen->addChild(s);
        return s;
    }
    static std::string fixture() {
        const char* src = std::getenv("GAME_SOURCE_DIR");
        return (src != nullptr ? std::string(src) + "/tests/foundation"
                               : std::string(__FILE__).substr(0, std::string(__FILE__).rfind('/'))) +
               "/fixtures/half20x10.png";
    }
};

TEST_F(PixelCollisionTest, BoxesAloneAndPixelExact) {
    PixelCollision* pc = PixelCollision::getInstance();
    engine::Sprite* a = halfSprite(100, 100);  // covers 90..110, opaque 90..100
    engine::Sprite* b = halfSprite(115, 100);  // covers 105..125, opaque 105..115
    // Boxes overlap over 105..110, where a is transparent.
    EXPECT_TRUE(pc->collidesWithSprite(a, b, false));
    // Without the third argument the pixels decide, and the same pair that collided by boxes no
    // longer does.
    EXPECT_FALSE(pc->collidesWithSprite(a, b));
    EXPECT_EQ(a->getPosition().x, 100);  // positions given back
    EXPECT_EQ(a->getBlendFunc().src, engine::BlendFunc::ALPHA_PREMULTIPLIED.src);

    b->setPosition(102, 100);  // b's opaque half now over a's opaque half (92..100)
    EXPECT_TRUE(pc->collidesWithSprite(a, b));

    b->setPosition(300, 300);
    EXPECT_FALSE(pc->collidesWithSprite(a, b));
}

TEST_F(PixelCollisionTest, PointTestAndDebugForms) {
    PixelCollision* pc = PixelCollision::getInstance();
    engine::Sprite* a = halfSprite(100, 100);
    // The sprite covers 90 to 110: x 95 is in the opaque half, 105 is inside the box but
    // transparent, and 200 is outside the box.
    EXPECT_TRUE(pc->collidesWithPoint(a, {95, 100}));
    EXPECT_FALSE(pc->collidesWithPoint(a, {105, 100}));
    EXPECT_FALSE(pc->collidesWithPoint(a, {200, 200}));

    engine::Sprite* b = halfSprite(102, 100);
    engine::DrawingNode* marks = engine::DrawingNode::create();
    // The cast gives the null the type of a sprite pointer, which a bare nullptr does not have.
    EXPECT_TRUE(pc->collidesWithSpriteDraw(marks, a, b, static_cast<engine::Sprite*>(nullptr)));
    EXPECT_GT(marks->getPrimitiveCount(), 0u);

    // The overlap runs from 5 to 10 across and from 2 to 10 upwards, hence a size of 5 by 8.
    engine::Rect r = pc->getIntersection(engine::Rect(0, 0, 10, 10), engine::Rect(5, 2, 10, 10));
    EXPECT_EQ(r.origin.x, 5);
    EXPECT_EQ(r.origin.y, 2);
    EXPECT_EQ(r.size.width, 5);
    EXPECT_EQ(r.size.height, 8);
    EXPECT_EQ(pc->drawRect(r, engine::Color4F(1, 0, 0, 1))->getPrimitiveCount(), 1u);
}

}  // namespace
