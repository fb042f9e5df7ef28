// Render textures and their CPU model: sprites drawn through visit, read back pixel by pixel,
// with blending, colour mask, texture sampling and fragment models; drawing nodes.
#include <gtest/gtest.h>

#include <vector>

#include "engine/engine.h"
#include "testkit/World.h"

using namespace engine;
using testkit::World;

namespace {

Sprite* spriteOf(Texture* t) { return Sprite::createFromTexture(t, Rect(Vec2(), t->getContentSize())); }

Texture* solid(Color4B c, int w = 1, int h = 1) {
    std::vector<uint8_t> px;
    for (int i = 0; i < w * h; ++i) px.insert(px.end(), {c.r, c.g, c.b, c.a});
    Texture* t = Texture::createWithPixels(w, h, std::move(px));
    return t;
}

// A w x h box with its bottom-left corner at (x, y).
Sprite* boxSprite(Texture* t, float x, float y, float w, float h) {
    Sprite* s = spriteOf(t);
    s->setAnchorPoint(Vec2(0, 0));
    s->setPosition(x, y);
    s->setScale(w / t->getContentSize().width, h / t->getContentSize().height);
    return s;
}

Renderer* renderer() { return Director::getInstance()->getRenderer(); }

void drawInto(RenderTexture* rt, const std::vector<Node*>& nodes) {
    rt->begin();
    for (Node* n : nodes) n->visit(renderer(), AffineTransform::IDENTITY);
    rt->end();
    renderer()->render();
}

::testing::AssertionResult pixelIs(RenderTexture* rt, int x, int y, Color4B want) {
    Color4B got = rt->getPixel(x, y);
    if (got == want) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is (" << int(got.r) << ", " << int(got.g)
                                         << ", " << int(got.b) << ", " << int(got.a) << "), want (" << int(want.r)
                                         << ", " << int(want.g) << ", " << int(want.b) << ", " << int(want.a) << ")";
}

const Color4B kNone(0, 0, 0, 0);
const Color4B kRed(255, 0, 0, 255);

}  // namespace

TEST(GfxRender, SpriteIsReadBackInsideItsWorldBox) {
    World w;
    RenderTexture* rt = RenderTexture::create(64, 48);
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(RenderTexture::create(0, 10), nullptr);

    // A 10 x 10 sprite centred at (20, 20) inside a parent moved by (5, 0).
    Node* parent = Node::create();
    parent->setPosition(5, 0);
    Sprite* s = spriteOf(solid(kRed));
    s->setScale(10.f);
    s->setPosition(20, 20);  // anchor (0.5, 0.5): box x 20..30, y 15..25 in world space
    parent->addChild(s);

    // A reader command queued after the draw sees the drawn pixels, as a pixel reader node does.
    std::vector<uint8_t> read(3 * 1 * 4, 7);
    CustomDrawCommand reader;
    reader.init([&] { renderer()->readPixels(19, 20, 3, 1, read.data()); });

    rt->beginWithClear(0, 0, 0, 0);
    parent->visit(renderer(), AffineTransform::IDENTITY);
    renderer()->addCommand(&reader);
    rt->end();
    EXPECT_TRUE(pixelIs(rt, 20, 20, kNone)) << "nothing is drawn before the renderer runs";
    renderer()->render();

    EXPECT_TRUE(pixelIs(rt, 20, 15, kRed));
    EXPECT_TRUE(pixelIs(rt, 29, 24, kRed));
    EXPECT_TRUE(pixelIs(rt, 19, 20, kNone));
    EXPECT_TRUE(pixelIs(rt, 30, 20, kNone));
    EXPECT_TRUE(pixelIs(rt, 25, 25, kNone));
    EXPECT_TRUE(pixelIs(rt, 25, 14, kNone));
    EXPECT_EQ(read, (std::vector<uint8_t>{0, 0, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255}));

    // Outside the buffer reads give zeros; outside a render pass there is no target.
    std::vector<uint8_t> edge(2 * 4, 9);
    rt->readPixels(63, 30, 2, 1, edge.data());
    EXPECT_EQ(edge, (std::vector<uint8_t>(8, 0)));
    std::vector<uint8_t> none(4, 9);
    renderer()->readPixels(25, 20, 1, 1, none.data());
    EXPECT_EQ(none, (std::vector<uint8_t>(4, 0)));
}

TEST(GfxRender, NothingIsRasterisedOutsideARenderTexture) {
    World w;
    Sprite* s = boxSprite(solid(kRed), 0, 0, 4, 4);
    size_t before = renderer()->queuedCommands();
    s->visit(renderer(), AffineTransform::IDENTITY);
    EXPECT_EQ(renderer()->queuedCommands(), before);

    // A render texture draws again after a later begin, and a cleared one forgets.
    RenderTexture* rt = RenderTexture::create(8, 8);
    drawInto(rt, {s});
    EXPECT_TRUE(pixelIs(rt, 3, 3, kRed));
    rt->clear(0, 0, 1, 1);
    renderer()->render();
    EXPECT_TRUE(pixelIs(rt, 3, 3, Color4B(0, 0, 255, 255)));
}

TEST(GfxRender, BlendFunctionsMixWithWhatIsThere) {
    World w;
    struct Case {
        const char* name;
        BlendFunc blend;
        Color4B texel;
        Color4B want;  // over a clear of opaque blue
    } cases[] = {
        {"additive", BlendFunc::ADDITIVE, Color4B(255, 0, 0, 255), Color4B(255, 0, 255, 255)},
        {"disable", BlendFunc::DISABLE, Color4B(255, 0, 0, 128), Color4B(255, 0, 0, 128)},
        {"premultiplied", BlendFunc::ALPHA_PREMULTIPLIED, Color4B(128, 0, 0, 128), Color4B(128, 0, 127, 255)},
        {"straight", BlendFunc::ALPHA_NON_PREMULTIPLIED, Color4B(255, 0, 0, 128), Color4B(128, 0, 127, 191)},
        {"transparent", BlendFunc::ALPHA_PREMULTIPLIED, Color4B(0, 0, 0, 0), Color4B(0, 0, 255, 255)},
    };
    for (const Case& c : cases) {
        RenderTexture* rt = RenderTexture::create(4, 4);
        Sprite* s = boxSprite(solid(c.texel), 0, 0, 4, 4);
        s->setBlendFunc(c.blend);
        rt->beginWithClear(0, 0, 1, 1);
        s->visit(renderer(), AffineTransform::IDENTITY);
        rt->end();
        renderer()->render();
        EXPECT_TRUE(pixelIs(rt, 1, 1, c.want)) << c.name;
    }
}

TEST(GfxRender, ColourMaskLimitsTheChannelsInQueueOrder) {
    World w;
    RenderTexture* rt = RenderTexture::create(8, 4);
    Sprite* left = boxSprite(solid(Color4B(255, 255, 255, 255)), 0, 0, 4, 4);
    Sprite* right = boxSprite(solid(Color4B(255, 255, 255, 255)), 4, 0, 4, 4);
    left->setBlendFunc(BlendFunc::DISABLE);
    right->setBlendFunc(BlendFunc::DISABLE);

    rt->beginWithClear(0, 0, 0, 0);
    renderer()->setColorMask(true, false, false, true);  // red and alpha only
    left->visit(renderer(), AffineTransform::IDENTITY);
    renderer()->setColorMask(true, true, true, true);    // restored before the renderer runs
    right->visit(renderer(), AffineTransform::IDENTITY);
    rt->end();
    renderer()->render();

    EXPECT_TRUE(pixelIs(rt, 1, 1, Color4B(255, 0, 0, 255)));
    EXPECT_TRUE(pixelIs(rt, 5, 1, Color4B(255, 255, 255, 255)));
}

TEST(GfxRender, SpritesSampleTheirTextureNearestAndFollowFlipAndTint) {
    World w;
    // 2 x 2 texture, rows from the top: red green / blue white.
    std::vector<uint8_t> px = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    Texture* t = Texture::createWithPixels(2, 2, px);
    RenderTexture* rt = RenderTexture::create(40, 20);
    Sprite* plain = boxSprite(t, 0, 0, 20, 20);
    Sprite* flipped = boxSprite(t, 20, 0, 20, 20);
    flipped->setFlippedX(true);
    flipped->setColor(Color3B(255, 0, 255));  // tint removes green
    plain->setBlendFunc(BlendFunc::DISABLE);
    flipped->setBlendFunc(BlendFunc::DISABLE);
    drawInto(rt, {plain, flipped});

    EXPECT_TRUE(pixelIs(rt, 2, 17, Color4B(255, 0, 0, 255)));      // top left
    EXPECT_TRUE(pixelIs(rt, 17, 17, Color4B(0, 255, 0, 255)));     // top right
    EXPECT_TRUE(pixelIs(rt, 2, 2, Color4B(0, 0, 255, 255)));       // bottom left
    EXPECT_TRUE(pixelIs(rt, 17, 2, Color4B(255, 255, 255, 255)));  // bottom right
    EXPECT_TRUE(pixelIs(rt, 22, 17, Color4B(0, 0, 0, 255)));       // green, flipped to the left, tinted away
    EXPECT_TRUE(pixelIs(rt, 37, 17, Color4B(255, 0, 0, 255)));
    EXPECT_TRUE(pixelIs(rt, 22, 2, Color4B(255, 0, 255, 255)));

    // A sprite without a texture, or with one without decoded pixels, draws opaque white.
    RenderTexture* rt2 = RenderTexture::create(4, 4);
    Sprite* sizeOnly = boxSprite(Texture::createEmpty(2, 2), 0, 0, 4, 4);
    drawInto(rt2, {sizeOnly});
    EXPECT_TRUE(pixelIs(rt2, 2, 2, Color4B(255, 255, 255, 255)));
}

TEST(GfxRender, SolidColourModelPaintsEachSpriteWithTheUniformsItWasDrawnWith) {
    World w;
    ShaderProgram* solidProgram = ShaderProgram::createWithFiles("raw/solidcolorshader.vsh", "raw/solidcolorshader.fsh");
    ASSERT_NE(solidProgram, nullptr);
    ASSERT_TRUE(solidProgram->link());
    ProgramState* st = ProgramState::forProgram(solidProgram);

    // Sprite a: opaque left half, transparent right half. Sprite b overlaps a's left half.
    std::vector<uint8_t> px = {200, 200, 200, 255, 0, 0, 0, 0};
    Sprite* a = boxSprite(Texture::createWithPixels(2, 1, px), 0, 0, 20, 10);
    Sprite* b = boxSprite(solid(Color4B(9, 9, 9, 255)), 5, 0, 20, 10);
    for (Sprite* s : {static_cast<Sprite*>(a), static_cast<Sprite*>(b)}) {
        s->setProgram(solidProgram);
        s->setBlendFunc(BlendFunc::ADDITIVE);
    }

    RenderTexture* rt = RenderTexture::create(40, 10);
    rt->beginWithClear(0, 0, 0, 0);
    st->setUniform("u_color_red", 255);
    st->setUniform("u_color_blue", 0);
    a->visit(renderer(), AffineTransform::IDENTITY);
    st->setUniform("u_color_red", 0);
    st->setUniform("u_color_blue", 255);
    b->visit(renderer(), AffineTransform::IDENTITY);
    rt->end();
    renderer()->render();

    EXPECT_TRUE(pixelIs(rt, 2, 5, Color4B(255, 0, 0, 255)));    // a only
    EXPECT_TRUE(pixelIs(rt, 7, 5, Color4B(255, 0, 255, 255)));  // a and b: both channels
    EXPECT_TRUE(pixelIs(rt, 12, 5, Color4B(0, 0, 255, 255)));   // a transparent there, b
    EXPECT_TRUE(pixelIs(rt, 30, 5, kNone));

    // A registered model replaces the plain texel for its fragment file.
    CpuRaster::registerFragmentModel("raw/gray.fsh", [](Color4B t, const ProgramState&) {
        uint8_t g = static_cast<uint8_t>((t.r + t.g + t.b) / 3);
        return Color4B(g, g, g, t.a);
    });
    ShaderProgram* gray = ShaderProgram::createWithFiles("raw/vertex.vsh", "raw/gray.fsh");
    Sprite* c = boxSprite(solid(Color4B(90, 0, 0, 255)), 0, 0, 4, 4);
    c->setProgram(gray);
    c->setBlendFunc(BlendFunc::DISABLE);
    RenderTexture* rt2 = RenderTexture::create(4, 4);
    drawInto(rt2, {c});
    EXPECT_TRUE(pixelIs(rt2, 1, 1, Color4B(30, 30, 30, 255)));
}

TEST(GfxRender, DrawingNodeRecordsItsPrimitives) {
    World w;
    DrawingNode* n = DrawingNode::create();
    n->drawPoint(Vec2(3, 4), 1.f, Color4F(0, 0, 1, 1));
    n->drawRect(Vec2(0, 0), Vec2(10, 5), Color4F(1, 0, 0, 1));
    ASSERT_EQ(n->getPrimitiveCount(), 2u);
    EXPECT_EQ(n->getPrimitives()[0].kind, DrawingNode::Primitive::Kind::POINT);
    EXPECT_EQ(n->getPrimitives()[0].a, Vec2(3, 4));
    EXPECT_EQ(n->getPrimitives()[1].b, Vec2(10, 5));
    n->clear();
    EXPECT_EQ(n->getPrimitiveCount(), 0u);
}
