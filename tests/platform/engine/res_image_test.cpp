// Images decided by content, the texture cache and its asynchronous loads.
#include <chrono>
#include <cstring>
#include <thread>

#include "engine/Director.h"
#include "engine/Image.h"
#include "engine/Texture.h"
#include "res_support.h"

using engine::Image;
using engine::ImageFormat;
using engine::Texture;
using engine::TextureCache;

namespace {

// Fixture for tests that read image bytes, damage copies of them and check what the engine makes
// of the result. bytesOf returns a fixture file's raw content, so a test can change single header
// bytes in memory. decodes runs such bytes through a fresh Image, so no case depends on the one
// before it. Tests of the texture cache use the same fixture, and AsyncTextureTest extends it with
// callbacks and frames.
class ImageTest : public restest::ResTest {
protected:
    static std::string bytesOf(const std::string& name) { return restest::readFile(restest::fixtureDir() + name); }
    static bool decodes(const std::string& bytes) {
        Image img;
        return img.initWithData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
};

// Checks two readings of the same file against each other: readInfo on the raw bytes, then a full
// decode through initWithFile. Both must give the size in the table.
TEST_F(ImageTest, HeaderSizesOfPngAndTheThreeWebpChunkKinds) {
    struct Case { const char* file; ImageFormat format; const char* chunk; int w, h; };
    const Case cases[] = {
        {"sheet.pvr.ccz", ImageFormat::PNG, "IHDR", 64, 32},  // PNG data under a packed-texture name
        {"lossy.webp", ImageFormat::WEBP, "VP8 ", 20, 10},
        {"lossless.webp", ImageFormat::WEBP, "VP8L", 24, 12},
        {"extended.webp", ImageFormat::WEBP, "VP8X", 24, 12},
    };
    for (const Case& c : cases) {
        std::string bytes = bytesOf(c.file);
        // The tag compared next sits in bytes 12 to 15, so the file must be longer than that
        // before substr is of any use. In PNG those bytes follow the 8-byte signature and a 4-byte
        // length; in WebP they follow "RIFF", a 4-byte size and "WEBP".
        ASSERT_GT(bytes.size(), 16u) << c.file;
        EXPECT_EQ(bytes.substr(12, 4), c.chunk) << c.file;
        engine::ImageInfo info = Image::readInfo(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        EXPECT_TRUE(info.ok) << c.file;
        EXPECT_EQ(info.format, c.format) << c.file;
        EXPECT_EQ(info.width, c.w) << c.file;
        EXPECT_EQ(info.height, c.h) << c.file;

        Image img;
        ASSERT_TRUE(img.initWithFile(c.file)) << c.file;
        EXPECT_EQ(img.getWidth(), c.w);
        EXPECT_EQ(img.getHeight(), c.h);
        ASSERT_TRUE(img.hasPixels());
        // Four bytes per pixel with no row padding: 64 x 32 gives 8192 bytes.
        EXPECT_EQ(img.getPixels().size(), size_t(c.w) * size_t(c.h) * 4);
    }
    // The PNG's first pixel is (0, 0, 128, 128): straight alpha, not premultiplied.
    Image png;
    ASSERT_TRUE(png.initWithFile("sheet.pvr.ccz"));
    // One pixel is four bytes in RGBA order. Premultiplied data would show a blue of about 64
    // here, since 128 x 128 / 255 is roughly 64.
    EXPECT_EQ(std::vector<uint8_t>(png.getPixels().begin(), png.getPixels().begin() + 4),
              (std::vector<uint8_t>{0, 0, 128, 128}));
}

TEST_F(ImageTest, CorruptOrForeignDataIsRejected) {
    std::string png = bytesOf("sheet.pvr.ccz");
    std::string webp = bytesOf("lossy.webp");
    std::string lossless = bytesOf("lossless.webp");

    std::string badIdat = png;
    // The signature (8 bytes) and the IHDR chunk (25 bytes) end at offset 33, so starting at 45
    // leaves the header readable. The last 12 bytes, the closing IEND chunk, are kept as well. XOR
    // with a nonzero value changes each byte it touches, so the damage can't miss.
    for (size_t i = 45; i < badIdat.size() - 12; ++i) badIdat[i] = static_cast<char>(badIdat[i] ^ 0x5A);
    std::string badVp8 = webp;  // the frame tag claims a first partition longer than the data
    // The frame tag is three little-endian bytes at offset 20, with the partition length in its
    // upper 19 bits. F0 FF FF gives 0xFFFFF0 >> 5 = 524287 bytes, while the low bit stays 0 and
    // still marks a key frame.
    badVp8[20] = static_cast<char>(0xF0);
    badVp8[21] = badVp8[22] = static_cast<char>(0xFF);
    std::string badStartCode = webp;
    // A VP8 key frame carries the start code 9D 01 2A right after the 3-byte tag, at offsets 23 to
    // 25.
    badStartCode[23] = 0;
    std::string badSignature = lossless;
    // Lossless data must begin with the signature byte 0x2F; 0x2E differs from it by one bit.
    badSignature[20] = 0x2E;
    std::string wrongChunk = webp;
    // Copies exactly four bytes, without the terminating zero, so the chunk's size field stays as
    // it was.
    std::memcpy(&wrongChunk[12], "ABCD", 4);
    std::string hugeCanvas = bytesOf("extended.webp");
    // The extended header stores the canvas width minus one in 24 bits from offset 24. All ones
    // therefore mean a width of 16777216.
    hugeCanvas[24] = hugeCanvas[25] = hugeCanvas[26] = '\xFF';

    struct Case { const char* what; std::string bytes; };
    const Case cases[] = {
        {"empty", ""},
        {"text", "hello, this is not an image at all"},
        {"png cut in the header", png.substr(0, 20)},
        {"png cut in the data", png.substr(0, png.size() / 2)},
        {"png with damaged data", badIdat},
        {"webp cut in the header", webp.substr(0, 24)},
        {"webp cut in the data", webp.substr(0, webp.size() - 8)},
        {"webp with damaged data", badVp8},
        {"vp8 without start code", badStartCode},
        {"vp8l without signature", badSignature},
        {"unknown chunk", wrongChunk},
        {"canvas too large", hugeCanvas},
    };
    // EXPECT keeps the loop going after a failure, and the label tells which kind of damage got
    // through.
    for (const Case& c : cases) EXPECT_FALSE(decodes(c.bytes)) << c.what;

    // The file name does not matter: corrupt data named .webp fails, PNG data named .webp loads.
    restest::writeFile(writable() + "corrupt.webp", badVp8);
    restest::writeFile(writable() + "png_inside.webp", png);
    Image img;
    EXPECT_FALSE(img.initWithFile(writable() + "corrupt.webp"));
    // The Image that has just failed to load is used again, so a failed load must leave the object
    // fit for another try.
    EXPECT_TRUE(img.initWithFile(writable() + "png_inside.webp"));
    EXPECT_EQ(img.getFormat(), ImageFormat::PNG);
}

TEST_F(ImageTest, TextureCacheKeysByFullPathAndDoesNotCacheFailures) {
    TextureCache* cache = engine::Director::getInstance()->getTextureCache();
    ASSERT_EQ(cache, TextureCache::getInstance());
    Texture* t = cache->addImage("lossy.webp");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getPixelsWide(), 20);
    EXPECT_EQ(t->getPixelsHigh(), 10);
    // The relative name and the full path must lead to one entry: the same pointer comes back and
    // the count stays at 1.
    EXPECT_EQ(cache->addImage(restest::fixtureDir() + "lossy.webp"), t);
    EXPECT_EQ(cache->getTextureForKey("lossy.webp"), t);
    EXPECT_EQ(cache->getTextureCount(), 1u);

    EXPECT_EQ(cache->addImage("missing.webp"), nullptr);
    EXPECT_TRUE(restest::hasDiag("file", "missing.webp"));
    std::string late = writable() + "late.webp";
    // This file exists but can't be decoded, unlike missing.webp above. Both failures give null,
    // and neither may leave an entry behind.
    restest::writeFile(late, "not yet an image");
    EXPECT_EQ(cache->addImage(late), nullptr);
    restest::writeFile(late, bytesOf("lossless.webp"));
    ASSERT_NE(cache->addImage(late), nullptr);  // the failure was not cached
    EXPECT_EQ(cache->getTextureCount(), 2u);

    // Our own reference is what marks this texture as used. Draining the pool first lets go of
    // autoreleased references, which could otherwise make late.webp look used too. Then
    // removeUnusedTextures drops late.webp and the count goes from 2 to 1.
    t->retain();
    engine::AutoreleasePool::drainAll();
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->getTextureCount(), 1u);
    EXPECT_EQ(cache->getTextureForKey("lossy.webp"), t);
    // The extra reference is given back before the entry goes, and t isn't touched after the
    // removal.
    t->release();
    cache->removeTextureForKey("lossy.webp");
    EXPECT_EQ(cache->getTextureCount(), 0u);
}

TEST_F(ImageTest, TexturesRecordTheDefaultFormatAndAFreshEngineStartsFromRgba8888) {
    // Set before the load, because the texture records the default that holds when it is made. The
    // setting is static, so it would reach other tests if a reset did not restore it.
    Texture::setDefaultPixelFormat(engine::PixelFormat::RGBA4444);
    Texture* t = TextureCache::getInstance()->addImage("lossy.webp");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getPixelFormat(), engine::PixelFormat::RGBA4444);
    engine::resetForTests();
    EXPECT_EQ(Texture::getDefaultPixelFormat(), engine::PixelFormat::RGBA8888);
}

// Adds a log of finished loads and a way to run single frames. Tests request loads with record(),
// call frame() and compare the log, which shows both the outcome and the order of the callbacks.
class AsyncTextureTest : public ImageTest {
protected:
    // Entries stand in the order the callbacks ran, not the order of the requests.
    std::vector<std::string> results;
    // The callback copies the name but holds a pointer to the fixture, so it must not run after
    // the fixture is gone. A null texture is logged as ":null", which keeps failures visible in
    // the order.
    std::function<void(Texture*)> record(const std::string& name) {
        return [this, name](Texture* t) { results.push_back(name + (t ? ":ok" : ":null")); };
    }
    static void frame() { engine::Director::getInstance()->mainLoop(1.f / 60.f); }
};

TEST_F(AsyncTextureTest, NextFrameCompletesInRequestOrderWithNullOnFailure) {
    TextureCache* cache = TextureCache::getInstance();
    EXPECT_EQ(cache->getAsyncMode(), TextureCache::AsyncMode::NextFrame);
    cache->addImageAsync("lossy.webp", record("a"));
    cache->addImageAsync("missing.webp", record("b"));
    cache->addImageAsync(restest::fixtureDir() + "extended.webp", record("c"));
    // The tags stand at the right offsets, so this looks like WebP, but the size fields and the
    // data are plain text.
    restest::writeFile(writable() + "corrupt.webp", "RIFF....WEBPVP8 garbage");
    cache->addImageAsync(writable() + "corrupt.webp", record("d"));
    // No callback may run inside addImageAsync, not even for a file that doesn't exist.
    EXPECT_TRUE(results.empty());
    frame();
    EXPECT_EQ(results, (std::vector<std::string>{"a:ok", "b:null", "c:ok", "d:null"}));
    EXPECT_NE(cache->getTextureForKey("lossy.webp"), nullptr);
    // A second frame must add nothing: each request is answered once.
    frame();
    EXPECT_EQ(results.size(), 4u);
}

TEST_F(AsyncTextureTest, ManualModeLetsTestsReorderAndDelayCompletions) {
    TextureCache* cache = TextureCache::getInstance();
    cache->setAsyncMode(TextureCache::AsyncMode::Manual);
    cache->addImageAsync("lossy.webp", record("a"));
    cache->addImageAsync("lossless.webp", record("b"));
    cache->addImageAsync("nothing.png", record("c"));
    // In manual mode a frame delivers nothing; the requests wait until the test completes them.
    frame();
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(cache->pendingAsyncPaths(), (std::vector<std::string>{"lossy.webp", "lossless.webp", "nothing.png"}));
    // Indexes count the requests still waiting, from 0, so 2 is "nothing.png". The call returns
    // true although the load itself fails, because a request was completed.
    EXPECT_TRUE(cache->completeAsyncAt(2));
    // Two requests are left, so index 5 is out of range and nothing is completed.
    EXPECT_FALSE(cache->completeAsyncAt(5));
    // The argument is how many to complete from the front and the result is how many were. One is
    // asked for, so "a" finishes and "b" still waits.
    EXPECT_EQ(cache->completeAsync(1), 1);
    EXPECT_EQ(results, (std::vector<std::string>{"c:null", "a:ok"}));
    // Leaving manual mode sends what waits the normal way.
    cache->setAsyncMode(TextureCache::AsyncMode::NextFrame);
    // The waiting list is empty as soon as the mode changes; the test looks for the result after
    // the next frame.
    EXPECT_EQ(cache->pendingAsyncCount(), 0u);
    frame();
    EXPECT_EQ(results.back(), "b:ok");
}

TEST_F(AsyncTextureTest, ThreadedLoadsCompleteOnTheEngineThreadInRequestOrder) {
    TextureCache* cache = TextureCache::getInstance();
    cache->setAsyncMode(TextureCache::AsyncMode::Threaded);
    std::thread::id engineThread = std::this_thread::get_id();
    bool onEngineThread = true;
    const std::vector<std::string> names = {"lossy.webp", "missing.webp", "lossless.webp", "extended.webp",
                                            "sheet.pvr.ccz"};
    for (const auto& n : names)
        cache->addImageAsync(n, [&, n](Texture* t) {
            // Once false, the flag stays false, so one callback on a wrong thread is enough to
            // fail the test.
            onEngineThread = onEngineThread && std::this_thread::get_id() == engineThread;
            results.push_back(n + (t ? ":ok" : ":null"));
        });
    // The time limit turns a lost callback into a failed comparison instead of an endless loop.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (results.size() < names.size() && std::chrono::steady_clock::now() < deadline) {
        // Finished loads are handed over while a frame runs, so the loop must keep running frames;
        // the short sleep leaves time for the loading in between.
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(results, (std::vector<std::string>{"lossy.webp:ok", "missing.webp:null", "lossless.webp:ok",
                                                 "extended.webp:ok", "sheet.pvr.ccz:ok"}));
    EXPECT_TRUE(onEngineThread);
}

TEST_F(AsyncTextureTest, AResetWithLoadsOutgoingDropsThemQuietly) {
    for (auto mode : {TextureCache::AsyncMode::NextFrame, TextureCache::AsyncMode::Threaded}) {
        // The mode is set in each pass because the reset at the end of the previous one starts a
        // fresh engine. For the same reason the cache is fetched anew each time rather than kept
        // in a variable.
        TextureCache::getInstance()->setAsyncMode(mode);
        TextureCache::getInstance()->addImageAsync("lossy.webp", record("late"));
        TextureCache::getInstance()->addImageAsync("lossless.webp", record("late"));
        engine::resetForTests();
        // Several frames give a load that was already under way the chance to show up late. The
        // log must stay empty.
        for (int i = 0; i < 5; ++i) frame();
        EXPECT_TRUE(results.empty());
    }
}

}  // namespace
