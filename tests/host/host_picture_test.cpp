// The picture painter against scenes built as the game builds them: where sprites land and in
// which colours, opacity, tints, hidden nodes, draw order, nine-slice edges, bitmap and
// system-font labels, and the PNG files it writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "host/picture/Picture.h"
#include "testkit/World.h"

using namespace engine;
using picture::Canvas;
using picture::Painter;
using testkit::World;

namespace {

const Color4B kRed(255, 0, 0, 255), kBlue(0, 0, 255, 255), kGreen(0, 255, 0, 255), kWhite(255, 255, 255, 255),
    kBlack(0, 0, 0, 255);

Canvas makeCanvas(int w, int h, Color4B fill) {
    Canvas c;
    c.width = w;
    c.height = h;
    c.rgba.clear();
    for (int i = 0; i < w * h; ++i) c.rgba.insert(c.rgba.end(), {fill.r, fill.g, fill.b, fill.a});
    return c;
}

void put(Canvas& c, int x, int y, Color4B v) {
    uint8_t* p = c.rgba.data() + (size_t(y) * size_t(c.width) + size_t(x)) * 4;
    p[0] = v.r;
    p[1] = v.g;
    p[2] = v.b;
    p[3] = v.a;
}

// 20 x 10: the left half red, the right half blue, the top two rows green.
std::string writeQuad(const World& w) {
    Canvas c = makeCanvas(20, 10, kRed);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) put(c, x, y, y < 2 ? kGreen : x < 10 ? kRed : kBlue);
    const std::string path = w.tempDir() + "/quad.png";
    std::string err;
    EXPECT_TRUE(picture::writePng(c, path, err)) << err;
    return path;
}

::testing::AssertionResult near(Color4B got, Color4B want, int tol = 2) {
    auto d = [](int a, int b) { return std::abs(a - b); };
    if (d(got.r, want.r) <= tol && d(got.g, want.g) <= tol && d(got.b, want.b) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << int(got.r) << ", " << int(got.g) << ", " << int(got.b)
                                         << ") want (" << int(want.r) << ", " << int(want.g) << ", " << int(want.b)
                                         << ")";
}

Color4B paintAt(Painter& p, float x, float y) {
    p.paint(Director::getInstance()->getRunningScene());
    return p.canvas().atDesign(x, y);
}

TEST(Picture, SpritesLandWhereTheTreePutsThemInTheirTexturesColours) {
    World w;
    const std::string quad = writeQuad(w);
    Scene* s = Scene::create();
    Node* holder = Node::create();
    holder->setPosition(50, 100);
    s->addChild(holder);
    Sprite* a = Sprite::createFromFile(quad);
    ASSERT_NE(a, nullptr);
    a->setPosition(50, 100);  // world centre (100, 200)
    a->setScale(2.f);         // 40 x 20: x 80-120, y 190-210
    holder->addChild(a);
    Sprite* r = Sprite::createFromFile(quad);
    r->setPosition(300, 300);
    r->setRotation(90.f);  // a quarter clockwise: the image's left side on top
    s->addChild(r);
    Sprite* f = Sprite::createFromFile(quad);
    f->setPosition(500, 300);
    f->setFlippedX(true);
    s->addChild(f);
    w.run(s);

    Painter p;
    p.paint(s);
    const Canvas& c = p.canvas();
    ASSERT_EQ(c.width, 720);
    ASSERT_EQ(c.height, 1280);
    EXPECT_TRUE(near(c.atDesign(85, 195), kRed));
    EXPECT_TRUE(near(c.atDesign(115, 195), kBlue));
    EXPECT_TRUE(near(c.atDesign(85, 208), kGreen));
    EXPECT_TRUE(near(c.atDesign(78, 195), kBlack));
    EXPECT_TRUE(near(c.atDesign(122, 195), kBlack));
    EXPECT_TRUE(near(c.atDesign(300, 307), kRed));
    EXPECT_TRUE(near(c.atDesign(300, 293), kBlue));
    EXPECT_TRUE(near(c.atDesign(304.5f, 300), kGreen));
    EXPECT_TRUE(near(c.atDesign(495, 298), kBlue));  // mirrored
    EXPECT_TRUE(near(c.atDesign(505, 298), kRed));
    EXPECT_EQ(p.stats().sprites, 3);
}

TEST(Picture, OpacityTintVisibilityAndDrawOrder) {
    World w;
    const std::string quad = writeQuad(w);
    Scene* s = Scene::create();
    ColorLayer* back = ColorLayer::create(Color4B(255, 255, 255, 255));
    s->addChild(back, -5);
    // Half-transparent red over white.
    Sprite* half = Sprite::createFromFile(quad);
    half->setPosition(100, 100);
    half->setOpacity(128);
    s->addChild(half);
    // A dimmer (no texture, a texture rect) tinted green; a button that only has a content
    // size draws nothing of its own.
    Sprite* dimmer = Sprite::create();
    dimmer->setTextureRect(Rect(0, 0, 40, 40));
    dimmer->setColor(Color3B(0, 255, 0));
    dimmer->setPosition(200, 100);
    s->addChild(dimmer);
    Sprite* button = Sprite::create();
    button->setContentSize(Size(40, 40));
    button->setPosition(300, 100);
    s->addChild(button);
    // Hidden: neither it nor its child shows.
    Sprite* hidden = Sprite::createFromFile(quad);
    hidden->setPosition(400, 100);
    hidden->setVisible(false);
    Sprite* under = Sprite::createFromFile(quad);
    hidden->addChild(under);
    s->addChild(hidden);
    // Order: the later of two equal z on top, a higher z over a later sibling, a child with a
    // negative z under its parent.
    Sprite* first = Sprite::create();
    first->setTextureRect(Rect(0, 0, 20, 20));
    first->setColor(Color3B(255, 0, 0));
    first->setPosition(500, 100);
    Sprite* second = Sprite::create();
    second->setTextureRect(Rect(0, 0, 20, 20));
    second->setColor(Color3B(0, 0, 255));
    second->setPosition(500, 100);
    s->addChild(first, 3);
    s->addChild(second, 3);
    Sprite* top = Sprite::create();
    top->setTextureRect(Rect(0, 0, 20, 20));
    top->setColor(Color3B(0, 255, 0));
    top->setPosition(600, 100);
    Sprite* later = Sprite::create();
    later->setTextureRect(Rect(0, 0, 20, 20));
    later->setColor(Color3B(255, 0, 0));
    later->setPosition(600, 100);
    s->addChild(top, 2);
    s->addChild(later, 1);
    Sprite* parent = Sprite::create();
    parent->setTextureRect(Rect(0, 0, 20, 20));
    parent->setPosition(650, 300);
    Sprite* below = Sprite::create();
    below->setTextureRect(Rect(0, 0, 40, 40));
    below->setColor(Color3B(0, 0, 255));
    below->setPosition(10, 10);
    parent->addChild(below, -1);
    s->addChild(parent);
    w.run(s);

    Painter p;
    EXPECT_TRUE(near(paintAt(p, 95, 97), Color4B(255, 127, 127, 255)));
    EXPECT_TRUE(near(paintAt(p, 200, 100), kGreen));
    EXPECT_TRUE(near(paintAt(p, 300, 100), kWhite));
    EXPECT_TRUE(near(paintAt(p, 400, 100), kWhite));
    EXPECT_TRUE(near(paintAt(p, 500, 100), kBlue));
    EXPECT_TRUE(near(paintAt(p, 600, 100), kGreen));
    EXPECT_TRUE(near(paintAt(p, 650, 300), kWhite));  // the parent over its child
    EXPECT_TRUE(near(paintAt(p, 665, 315), kBlue));   // the child's part outside the parent
    hidden->setVisible(true);
    EXPECT_TRUE(near(paintAt(p, 395, 102), kRed));
}

TEST(Picture, NineSliceKeepsItsCornersAndStretchesTheMiddle) {
    World w;
    // 30 x 30: red 10 x 10 corners, white elsewhere.
    Canvas img = makeCanvas(30, 30, kWhite);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            if ((x < 10 || x >= 20) && (y < 10 || y >= 20)) put(img, x, y, kRed);
    std::string err;
    const std::string path = w.tempDir() + "/panel.png";
    ASSERT_TRUE(picture::writePng(img, path, err)) << err;
    Scene* s = Scene::create();
    NineSliceSprite* n = NineSliceSprite::createFromFile(path, Rect(10, 10, 10, 10));
    ASSERT_NE(n, nullptr);
    n->setContentSize(Size(300, 90));
    n->setPosition(360, 640);  // x 210-510, y 595-685
    s->addChild(n);
    w.run(s);

    Painter p;
    p.paint(s);
    const Canvas& c = p.canvas();
    EXPECT_TRUE(near(c.atDesign(215, 680), kRed));
    EXPECT_TRUE(near(c.atDesign(505, 600), kRed));
    EXPECT_TRUE(near(c.atDesign(222, 680), kWhite));  // past the 10-point corner
    EXPECT_TRUE(near(c.atDesign(215, 672), kWhite));
    EXPECT_TRUE(near(c.atDesign(360, 640), kWhite));
    EXPECT_TRUE(near(c.atDesign(205, 640), kBlack));
    EXPECT_EQ(p.stats().nineSlices, 1);
}

TEST(Picture, LabelsDrawTheirGlyphs) {
    World w;
    // A bitmap font: "A" white and "B" red, 8 x 8 each on a 16 x 8 page.
    Canvas page = makeCanvas(16, 8, kWhite);
    for (int y = 0; y < 8; ++y)
        for (int x = 8; x < 16; ++x) put(page, x, y, kRed);
    std::string err;
    ASSERT_TRUE(picture::writePng(page, w.tempDir() + "/ab.png", err)) << err;
    std::ofstream(w.tempDir() + "/ab.fnt")
        << "info face=\"ab\" size=8\n"
           "common lineHeight=10 base=8 scaleW=16 scaleH=8 pages=1 packed=0\n"
           "page id=0 file=\"ab.png\"\n"
           "chars count=2\n"
           "char id=65 x=0 y=0 width=8 height=8 xoffset=0 yoffset=1 xadvance=9 page=0 chnl=15\n"
           "char id=66 x=8 y=0 width=8 height=8 xoffset=0 yoffset=1 xadvance=9 page=0 chnl=15\n";
    Scene* s = Scene::create();
    Label* ab = Label::createWithBitmapFont(w.tempDir() + "/ab.fnt", "AB");
    ASSERT_NE(ab, nullptr);
    ab->setPosition(200, 100);  // 18 x 10: x 191-209, y 95-105; glyphs y 96-104
    s->addChild(ab);
    Label* tinted = Label::createWithBitmapFont(w.tempDir() + "/ab.fnt", "A");
    tinted->setColor(Color3B(0, 0, 255));
    tinted->setPosition(300, 100);
    s->addChild(tinted);
    Label* text = Label::createWithSystemFont("HELLO", "", 40);
    text->setPosition(360, 640);
    s->addChild(text);
    w.run(s);

    Painter p;
    ASSERT_FALSE(p.systemFontFile().empty()) << "no system font (fonts-dejavu-core)";
    p.paint(s);
    const Canvas& c = p.canvas();
    EXPECT_TRUE(near(c.atDesign(195, 100), kWhite));
    EXPECT_TRUE(near(c.atDesign(204, 100), kRed));
    EXPECT_TRUE(near(c.atDesign(199.5f, 100), kBlack));  // the gap the advance leaves
    EXPECT_TRUE(near(c.atDesign(195, 104.5f), kBlack));  // the glyph's offset from the line top
    EXPECT_TRUE(near(c.atDesign(300, 100), kBlue));
    // The system-font text: light pixels inside its box, none outside it.
    const Rect box = text->getWorldBoundingBox();
    int inside = 0, outside = 0;
    for (int y = 560; y < 720; ++y)
        for (int x = 200; x < 520; ++x) {
            if (c.atDesign(float(x), float(y)).r < 128) continue;
            if (box.containsPoint(Vec2(x + 0.5f, y + 0.5f)))
                ++inside;
            else
                ++outside;
        }
    EXPECT_GT(inside, 200);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(p.stats().labels, 3);
    EXPECT_GE(p.stats().glyphs, 3 + 5);
}

// Sheet frames as packers store them: turned a quarter in the texture, or trimmed with an
// offset inside their untrimmed box; a nine-slice panel from a turned frame.
TEST(Picture, RotatedAndTrimmedSheetFrames) {
    World w;
    // The upright 20 x 10 image of writeQuad, stored turned a quarter clockwise: 10 x 20,
    // texel (x, y) = upright (y, 9 - x).
    std::vector<uint8_t> px;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 10; ++x) {
            const int ux = y, uy = 9 - x;
            const Color4B c = uy < 2 ? kGreen : ux < 10 ? kRed : kBlue;
            px.insert(px.end(), {c.r, c.g, c.b, c.a});
        }
    Texture* turned = Texture::createWithPixels(10, 20, px);
    ASSERT_NE(turned, nullptr);
    SpriteFrame* frame = SpriteFrame::createFromTexture(turned, Rect(0, 0, 20, 10), true, Vec2(0, 0), Size(20, 10));
    // 30 x 30 untrimmed; only a 10 x 10 red square is stored, 5 right of and 5 below the centre.
    std::vector<uint8_t> redPx;
    for (int i = 0; i < 100; ++i) redPx.insert(redPx.end(), {255, 0, 0, 255});
    SpriteFrame* trimmed =
        SpriteFrame::createFromTexture(Texture::createWithPixels(10, 10, redPx), Rect(0, 0, 10, 10), false,
                                       Vec2(5, -5), Size(30, 30));
    // A 30 x 30 panel with four corner colours, stored turned.
    const Color4B corner[4] = {kRed, kBlue, kGreen, Color4B(255, 255, 0, 255)};  // tl, tr, bl, br
    std::vector<uint8_t> panel;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            const int ux = y, uyTop = 29 - x;
            Color4B c(128, 128, 128, 255);
            if (ux < 10 && uyTop < 10) c = corner[0];
            if (ux >= 20 && uyTop < 10) c = corner[1];
            if (ux < 10 && uyTop >= 20) c = corner[2];
            if (ux >= 20 && uyTop >= 20) c = corner[3];
            panel.insert(panel.end(), {c.r, c.g, c.b, c.a});
        }
    SpriteFrameCache::getInstance()->addFrame(
        SpriteFrame::createFromTexture(Texture::createWithPixels(30, 30, panel), Rect(0, 0, 30, 30), true, Vec2(0, 0),
                                       Size(30, 30)),
        "test/panel_turned.png");

    Scene* s = Scene::create();
    Sprite* a = Sprite::createFromFrame(frame);
    a->setPosition(100, 100);  // x 90-110, y 95-105
    s->addChild(a);
    Sprite* t = Sprite::createFromFrame(trimmed);
    t->setPosition(300, 300);  // box x 285-315, y 285-315; the square x 300-310, y 290-300
    s->addChild(t);
    NineSliceSprite* n = NineSliceSprite::createFromFrameName("test/panel_turned.png", Rect(10, 10, 10, 10));
    ASSERT_NE(n, nullptr);
    n->setContentSize(Size(200, 100));
    n->setPosition(400, 700);  // x 300-500, y 650-750
    s->addChild(n);
    w.run(s);

    Painter p;
    p.paint(s);
    const Canvas& c = p.canvas();
    EXPECT_TRUE(near(c.atDesign(95, 97), kRed));
    EXPECT_TRUE(near(c.atDesign(105, 97), kBlue));
    EXPECT_TRUE(near(c.atDesign(95, 104), kGreen));
    EXPECT_TRUE(near(c.atDesign(305, 295), kRed));
    EXPECT_TRUE(near(c.atDesign(295, 295), kBlack));
    EXPECT_TRUE(near(c.atDesign(305, 305), kBlack));
    EXPECT_TRUE(near(c.atDesign(305, 745), corner[0]));
    EXPECT_TRUE(near(c.atDesign(495, 745), corner[1]));
    EXPECT_TRUE(near(c.atDesign(305, 655), corner[2]));
    EXPECT_TRUE(near(c.atDesign(495, 655), corner[3]));
    EXPECT_TRUE(near(c.atDesign(400, 700), Color4B(128, 128, 128, 255)));
}

// Labels with a box: lines placed by their horizontal and vertical alignment, as the layout
// measured and wrapped them.
TEST(Picture, LabelLinesFollowTheirAlignment) {
    World w;
    Canvas page = makeCanvas(8, 8, kWhite);
    std::string err;
    ASSERT_TRUE(picture::writePng(page, w.tempDir() + "/a.png", err)) << err;
    std::ofstream(w.tempDir() + "/a.fnt") << "common lineHeight=10 base=8 scaleW=8 scaleH=8 pages=1\n"
                                              "page id=0 file=\"a.png\"\n"
                                              "char id=65 x=0 y=0 width=8 height=10 xoffset=0 yoffset=0 xadvance=10\n"
                                              "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=10\n";
    Scene* s = Scene::create();
    struct Case {
        TextHAlign h;
        float x;  // where the one glyph of the second line starts, in the 100-wide box
    };
    const Case cases[] = {{TextHAlign::LEFT, 0.f}, {TextHAlign::CENTER, 45.f}, {TextHAlign::RIGHT, 90.f}};
    std::vector<Label*> labels;
    for (int i = 0; i < 3; ++i) {
        Label* l = Label::createWithBitmapFont(w.tempDir() + "/a.fnt", "AAA\nA", cases[i].h);
        ASSERT_NE(l, nullptr);
        l->setDimensions(100, 40);
        l->setVerticalAlignment(TextVAlign::CENTER);
        l->setAnchorPoint(Vec2(0, 0));
        l->setPosition(100, 100 + 100 * i);  // box x 100-200; text 20 high, centred: y +10 to +30
        s->addChild(l);
        labels.push_back(l);
    }
    w.run(s);
    ASSERT_EQ(labels[0]->getLines().size(), 2u);
    Painter p;
    p.paint(s);
    const Canvas& c = p.canvas();
    for (int i = 0; i < 3; ++i) {
        const float y0 = 100.f + 100 * i;
        EXPECT_TRUE(near(c.atDesign(100 + cases[i].x + 4, y0 + 15), kWhite)) << i;   // second line's glyph
        EXPECT_TRUE(near(c.atDesign(100 + cases[i].x + 4, y0 + 5), kBlack)) << i;    // below the text block
        EXPECT_TRUE(near(c.atDesign(100 + cases[i].x + 4, y0 + 35), kBlack)) << i;   // above it
    }
    EXPECT_TRUE(near(c.atDesign(150, 115), kBlack));    // left: nothing in the middle of line 2
    EXPECT_TRUE(near(c.atDesign(104, 225), kBlack));    // centre: the first line starts at 35
    EXPECT_TRUE(near(c.atDesign(139, 225), kWhite));
}

TEST(Picture, PngFilesReadBackAsPaintedAndFailuresAreReported) {
    World w;
    Canvas c = makeCanvas(7, 5, kBlack);
    put(c, 0, 0, kRed);
    put(c, 6, 4, kBlue);
    std::string err;
    const std::string path = w.tempDir() + "/sub/dir/shot.png";
    ASSERT_TRUE(picture::writePng(c, path, err)) << err;
    Image img;
    ASSERT_TRUE(img.initWithFile(path));
    ASSERT_EQ(img.getWidth(), 7);
    ASSERT_EQ(img.getHeight(), 5);
    const auto& px = img.getPixels();
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 0);
    const size_t last = (size_t(4) * 7 + 6) * 4;
    EXPECT_EQ(px[last + 2], 255);
    EXPECT_EQ(px[last], 0);

    std::ofstream(w.tempDir() + "/file") << "x";
    EXPECT_FALSE(picture::writePng(c, w.tempDir() + "/file/shot.png", err));
    EXPECT_NE(err.find("cannot write"), std::string::npos);
    EXPECT_FALSE(picture::writePng(Canvas(), w.tempDir() + "/empty.png", err));
}

}  // namespace
