// Sprite sheets in the frame cache, sprites and nine-slice sprites.
#include "engine/Director.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrame.h"
#include "engine/Texture.h"
#include "res_support.h"

using engine::Rect;
using engine::Size;
using engine::Sprite;
using engine::SpriteFrame;
using engine::SpriteFrameCache;
using engine::Vec2;

namespace {

// Fixture for sprite sheets and the sprites made from them. frames() asks for the cache on each
// call instead of storing it, so a test never holds on to a cache from before a reset.
class SheetTest : public restest::ResTest {
protected:
    static SpriteFrameCache* frames() { return SpriteFrameCache::getInstance(); }
};

TEST_F(SheetTest, FramesAreFoundByNameWithTheirSizes) {
    ASSERT_TRUE(frames()->addSheet("sheet.plist"));
    EXPECT_TRUE(frames()->isSheetLoaded("sheet.plist"));
    // A sheet that loads properly reports nothing.
    EXPECT_TRUE(engine::diagnostics().empty());

    SpriteFrame* btn = frames()->getFrame("ui/btn.webp");
    ASSERT_NE(btn, nullptr);
    EXPECT_EQ(btn->getName(), "ui/btn.webp");
    EXPECT_EQ(btn->getRect(), Rect(0, 0, 20, 10));
    EXPECT_FALSE(btn->isRotated());
    EXPECT_EQ(btn->getOriginalSize(), Size(20, 10));

    // Stored turned by 90 degrees and trimmed: the untrimmed size is what a sprite shows.
    SpriteFrame* rot = frames()->getFrame("ui/rot.webp");
    ASSERT_NE(rot, nullptr);
    EXPECT_TRUE(rot->isRotated());
    // Width and height are those of the upright picture although it is stored turned: 30 by 12 is
    // what remains of 32 by 14 after trimming. The offset (1, -1) places that part within the full
    // size.
    EXPECT_EQ(rot->getRect(), Rect(20, 0, 30, 12));
    EXPECT_EQ(rot->getOffset(), Vec2(1, -1));
    EXPECT_EQ(rot->getOriginalSize(), Size(32, 14));

    // The texture named by the sheet holds PNG data under a packed-texture name.
    ASSERT_NE(btn->getTexture(), nullptr);
    // Frames of one sheet share a single texture object.
    EXPECT_EQ(btn->getTexture(), rot->getTexture());
    EXPECT_EQ(btn->getTexture()->getPixelsWide(), 64);
    // The name in the sheet was resolved to a full path in the sheet's own directory.
    EXPECT_EQ(btn->getTexture()->getPath(), restest::fixtureDir() + "sheet.pvr.ccz");

    EXPECT_EQ(frames()->getFrame("ui/none.webp"), nullptr);
}

TEST_F(SheetTest, LastSheetWinsAndRemovingASheetRemovesItsNames) {
    ASSERT_TRUE(frames()->addSheet("sheet.plist"));
    Sprite* held = Sprite::createFromFrameName("ui/btn.webp");
    ASSERT_NE(held, nullptr);
    // Our reference keeps the sprite alive through the changes to the cache; it is released at the
    // end of the test.
    held->retain();

    // No texture name in the metadata: the sheet's own name with ".png".
    ASSERT_TRUE(frames()->addSheet("plain.plist"));
    SpriteFrame* replaced = frames()->getFrame("ui/btn.webp");
    ASSERT_NE(replaced, nullptr);
    // Both sheets have "ui/btn.webp"; the one added later replaced the 20 by 10 frame with its own
    // of 8 by 8.
    EXPECT_EQ(replaced->getOriginalSize(), Size(8, 8));
    EXPECT_EQ(replaced->getTexture()->getPath(), restest::fixtureDir() + "plain.png");

    // Removal goes by name. It takes out the names this sheet lists and does not bring back the
    // frames they replaced.
    frames()->removeSheet("plain.plist");
    EXPECT_FALSE(frames()->isSheetLoaded("plain.plist"));
    EXPECT_EQ(frames()->getFrame("ui/plain.webp"), nullptr);
    // The name is gone, though the first sheet had it too; the other names stay.
    EXPECT_EQ(frames()->getFrame("ui/btn.webp"), nullptr);
    EXPECT_NE(frames()->getFrame("ui/rot.webp"), nullptr);

    // A sprite keeps the frame it shows.
    EXPECT_EQ(held->getContentSize(), Size(20, 10));
    EXPECT_EQ(held->getFrameName(), "ui/btn.webp");
    held->release();
}

TEST_F(SheetTest, BrokenSheetsAddNothing) {
    // A copy of the working sheet in a directory that lacks its texture, so only the texture
    // lookup can fail.
    restest::writeFile(writable() + "notex.plist", restest::readFile(restest::fixtureDir() + "sheet.plist"));
    struct Case { std::string sheet; const char* diagText; };
    const Case cases[] = {
        {"missing.plist", "not found: missing.plist"},
        {"format3.plist", "format 3"},
        {writable() + "notex.plist", "texture of sprite sheet not found"},  // sheet.pvr.ccz not beside it
    };
    for (const Case& c : cases) {
        // Cleared for each case, so a message left by an earlier one can't satisfy the check.
        engine::clearDiagnostics();
        EXPECT_FALSE(frames()->addSheet(c.sheet)) << c.sheet;
        EXPECT_FALSE(frames()->isSheetLoaded(c.sheet));
        EXPECT_TRUE(restest::hasDiag("sheet", c.diagText)) << c.sheet;
    }
    // Still zero after all the failures: a sheet adds either its frames or nothing, even if its
    // list was readable and only the texture was missing.
    EXPECT_EQ(frames()->getFrameCount(), 0u);
    // The cast selects the overload that takes a texture. A null texture is refused, and so is the
    // name of a file that doesn't exist, although sheet.plist on its own would load.
    EXPECT_FALSE(frames()->addSheet("sheet.plist", static_cast<engine::Texture*>(nullptr)));
    EXPECT_FALSE(frames()->addSheet("sheet.plist", std::string("missing.png")));
    EXPECT_EQ(frames()->getFrameCount(), 0u);

    // With an explicit texture the metadata name is not needed.
    ASSERT_TRUE(frames()->addSheet(writable() + "notex.plist", std::string("plain.png")));
    // A width of 8 shows that plain.png was used rather than the 64 pixel wide texture the sheet
    // names.
    EXPECT_EQ(frames()->getFrame("ui/rot.webp")->getTexture()->getPixelsWide(), 8);
}

TEST_F(SheetTest, SpritesFromFramesFilesAndTextures) {
    ASSERT_TRUE(frames()->addSheet("sheet.plist"));
    Sprite* rot = Sprite::createFromFrameName("ui/rot.webp");
    ASSERT_NE(rot, nullptr);
    EXPECT_EQ(rot->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(rot->getContentSize(), Size(32, 14));
    EXPECT_TRUE(rot->isTextureRectRotated());
    EXPECT_EQ(rot->describeForTests(), "ui/rot.webp");
    // Changing the frame also changes the size: from 32 by 14, stored turned, to 20 by 10.
    rot->setFrame("ui/btn.webp");
    EXPECT_EQ(rot->getContentSize(), Size(20, 10));
    EXPECT_EQ(rot->getFrame(), frames()->getFrame("ui/btn.webp"));
    rot->setFrame("ui/unknown.webp");  // changes nothing
    EXPECT_EQ(rot->getFrameName(), "ui/btn.webp");

    // An unknown name gives null and a diagnostic, not an empty sprite.
    EXPECT_EQ(Sprite::createFromFrameName("ui/unknown.webp"), nullptr);
    EXPECT_TRUE(restest::hasDiag("frame", "ui/unknown.webp"));

    Sprite* file = Sprite::createFromFile("lossy.webp");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getContentSize(), Size(20, 10));
    // A sprite made from a file has a frame too: it bears the name that was passed in and covers
    // the whole texture.
    EXPECT_EQ(file->getFrameName(), "lossy.webp");
    SpriteFrame* whole = file->getFrame();
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->getRect(), Rect(0, 0, 20, 10));
    // A second sprite on the same texture; a crop by width (gauges).
    Sprite* twin = Sprite::createFromTexture(file->getTexture());
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->getTexture(), file->getTexture());
    // The sprite takes the size of the rect, so narrowing the rect from 20 to 7 narrows the
    // sprite. The texture is shared and stays as it is.
    twin->setTextureRect(Rect(0, 0, 7, 10));
    EXPECT_EQ(twin->getContentSize(), Size(7, 10));
    EXPECT_EQ(Sprite::createFromFile("lossy.webp", Rect(2, 2, 5, 4))->getContentSize(), Size(5, 4));

    // Has the outer tags of a WebP file but no valid image data, so it is found and then fails to
    // decode.
    restest::writeFile(writable() + "corrupt.webp", "RIFF0000WEBPVP8 broken");
    EXPECT_EQ(Sprite::createFromFile(writable() + "corrupt.webp"), nullptr);
    EXPECT_EQ(Sprite::createFromFile("gone.webp"), nullptr);
    EXPECT_EQ(Sprite::createFromTexture(nullptr), nullptr);

    // A plain sprite becomes a solid quad of the rect's size (dimmers).
    Sprite* dimmer = Sprite::create();
    ASSERT_NE(dimmer, nullptr);
    EXPECT_EQ(dimmer->getContentSize(), Size(0, 0));
    EXPECT_EQ(dimmer->getTexture(), nullptr);
    // With no texture to cut from, the rect only gives the size.
    dimmer->setTextureRect(Rect(0, 0, 720, 1280));
    EXPECT_EQ(dimmer->getContentSize(), Size(720, 1280));
}

TEST_F(SheetTest, NineSliceSpritesRecordInsetsAndSize) {
    ASSERT_TRUE(frames()->addSheet("sheet.plist"));
    auto* panel = engine::NineSliceSprite::createFromFrameName("ui/rot.webp", Rect(10, 5, 2, 2));
    ASSERT_NE(panel, nullptr);
    // Before a size is set, the panel has the frame's untrimmed size, as a plain sprite would.
    EXPECT_EQ(panel->getContentSize(), Size(32, 14));
    EXPECT_EQ(panel->getCapInsets(), Rect(10, 5, 2, 2));
    // Only the content size changes; the frame stays the same.
    panel->setPreferredSize(Size(300, 200));
    EXPECT_EQ(panel->getContentSize(), Size(300, 200));
    EXPECT_EQ(panel->getFrameName(), "ui/rot.webp");

    auto* fromFile = engine::NineSliceSprite::createFromFile("lossless.webp", Rect(1, 1, 1, 1));
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(fromFile->getContentSize(), Size(24, 12));
    // A missing frame or file gives null, as it does for plain sprites.
    EXPECT_EQ(engine::NineSliceSprite::createFromFrameName("ui/none.webp", Rect()), nullptr);
    EXPECT_EQ(engine::NineSliceSprite::createFromFile("none.webp", Rect()), nullptr);
}

TEST_F(SheetTest, ResetGivesFreshCaches) {
    ASSERT_TRUE(frames()->addSheet("sheet.plist"));
    ASSERT_NE(engine::TextureCache::getInstance()->getTextureCount(), 0u);
    // Counted while the sheet, its frames and its texture are alive, so the number must fall when
    // the reset lets go of them.
    long before = engine::Ref::liveCount();
    engine::resetForTests();
    EXPECT_LT(engine::Ref::liveCount(), before);
    // The caches are fetched again after the reset and must start out empty, with no frames,
    // sheets or textures carried over.
    EXPECT_EQ(SpriteFrameCache::getInstance()->getFrame("ui/btn.webp"), nullptr);
    EXPECT_FALSE(SpriteFrameCache::getInstance()->isSheetLoaded("sheet.plist"));
    EXPECT_EQ(engine::TextureCache::getInstance()->getTextureCount(), 0u);
}

}  // namespace
