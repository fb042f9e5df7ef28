// Outside files the engine reads: images whose header asks for huge memory, property lists
// nested thousands deep, and the settings store forcing its bytes and its rename to disk.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/DurableFile.h"
#include "engine/Image.h"
#include "engine/KeyValueStore.h"
#include "engine/PropertyList.h"
#include "engine/SpriteFrame.h"
#include "engine/Texture.h"
#include "res_support.h"

using engine::Image;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

// Builds oversized or deeply nested inputs in memory and checks that the engine turns them down
// with a diagnostic or an empty result. The helpers make image bytes whose headers declare a
// chosen size, and property lists or value trees of a chosen depth; the tests pass them to the
// decoders, the file service and the caches above. Refused sizes and depths are paired with
// accepted ones, so a limit set too low fails as well. The last test records the disk steps of the
// settings store through a trace hook and checks their order.
void be32(std::string& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((v >> s) & 0xFF);
}

// The length counts the data alone, but the CRC covers the four type letters and the data. Length,
// type and CRC add 12 bytes, so the empty IEND chunk is 12 bytes long. type must have at least
// four characters.
void chunk(std::string& out, const char* type, const std::string& data) {
    be32(out, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    be32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// A well-formed PNG header (valid CRCs) declaring w x h pixels, with a token IDAT: 69 bytes.
std::string pngDeclaring(uint32_t w, uint32_t h) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    be32(ihdr, w);
    be32(ihdr, h);
    // The explicit length is needed because the literal holds zero bytes; without it the string
    // would end after the second byte. With these 5 the header data is 13 bytes, and the whole
    // image is 8 + 25 + 24 + 12 = 69.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", std::string("\x78\x9c\x63\x00\x00\x00\x01\x00\x01\x00\x00\x00", 12));
    chunk(png, "IEND", "");
    return png;
}

// A lossless WebP container declaring w x h (14 bits each, minus one).
std::string webpDeclaring(uint32_t w, uint32_t h) {
    std::string data("\x2f", 1);
    // Width minus one fills the low 14 bits and height minus one the next 14. 16384 becomes 16383,
    // all 14 bits set, so it is the largest side that fits; a side of 0 would wrap around.
    const uint32_t bits = (w - 1) | ((h - 1) << 14);
    for (int i = 0; i < 4; ++i) data += static_cast<char>((bits >> (8 * i)) & 0xFF);
    data += std::string(16, '\0');
    std::string body = "WEBPVP8L";
    const uint32_t n = static_cast<uint32_t>(data.size());
    for (int i = 0; i < 4; ++i) body += static_cast<char>((n >> (8 * i)) & 0xFF);
    body += data;
    std::string riff = "RIFF";
    // The RIFF size counts what follows it, from the WEBP letters on: 8 + 4 + 21 = 33 bytes here.
    const uint32_t size = static_cast<uint32_t>(body.size());
    for (int i = 0; i < 4; ++i) riff += static_cast<char>((size >> (8 * i)) & 0xFF);
    return riff + body;
}

using HostileTest = restest::ResTest;

TEST_F(HostileTest, HugeDeclaredImagesAreRefusedBeforeDecoding) {
    const std::string png = pngDeclaring(16384, 16384);
    ASSERT_EQ(png.size(), 69u);
    // 4096 x 4096, or 16777216 pixels, is accepted further down. 4097 x 4096 is one column more,
    // and 16384 x 1025 is one row more than the same area. 100000 x 1 has few pixels, so a limit
    // on area alone would let it through.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"png 16384 x 16384", png},
        {"png 4097 x 4096", pngDeclaring(4097, 4096)},
        {"png 16384 x 1025", pngDeclaring(16384, 1025)},
        {"png 100000 x 1", pngDeclaring(100000, 1)},
        {"webp 16384 x 16384", webpDeclaring(16384, 16384)},
        {"webp 8192 x 4097", webpDeclaring(8192, 4097)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::clearDiagnostics();
        Image img;
        EXPECT_FALSE(img.initWithData(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()));
        EXPECT_TRUE(restest::hasDiag("image", "refused before decoding"));
        engine::DecodedImage d;
        // The static decoder is called directly as well, since it must refuse the image by itself
        // and leave no pixels in the result.
        EXPECT_FALSE(Image::decode(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), d));
        EXPECT_TRUE(d.pixels.empty());
    }
    // Within the cap the header passes and only the broken pixel data fails.
    engine::clearDiagnostics();
    const std::string ok = pngDeclaring(4096, 4096);
    Image img;
    EXPECT_FALSE(img.initWithData(reinterpret_cast<const uint8_t*>(ok.data()), ok.size()));
    EXPECT_FALSE(restest::hasDiag("image", "refused before decoding"));

    // Such a file on disk becomes no texture, and the game goes on.
    restest::writeFile(writable() + "icon.png", png);
    EXPECT_EQ(engine::TextureCache::getInstance()->addImage(writable() + "icon.png"), nullptr);
}

// Each dict level needs a key before its value; without it the text would be refused for its form
// and not for its depth. All levels are closed again, so depth is the only thing wrong with it.
std::string nestedPlist(int depth, const char* container) {
    std::string open = std::string("<") + container + ">";
    std::string close = std::string("</") + container + ">";
    std::string s = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>frames</key>";
    for (int i = 0; i < depth; ++i) s += open + (std::string(container) == "dict" ? "<key>k</key>" : "");
    s += "<integer>1</integer>";
    for (int i = 0; i < depth; ++i) s += close;
    return s + "</dict></plist>";
}

// Builds from the inside out: each turn moves the value so far into a new one-element list. Depth
// 0 gives the plain number 1.
Value nestedValue(int depth) {
    Value v(1);
    for (int i = 0; i < depth; ++i) {
        ValueVector vec;
        vec.push_back(std::move(v));
        v = Value(std::move(vec));
    }
    return v;
}

TEST_F(HostileTest, DeepPropertyListsAreRefusedOnReadAndWrite) {
    for (const char* container : {"array", "dict"}) {
        SCOPED_TRACE(container);
        const std::string deep = nestedPlist(5000, container);
        // Starts as 7 so that the null check proves a failed parse clears the result and leaves no
        // old value in it.
        Value root(7);
        EXPECT_FALSE(engine::parsePropertyList(deep, root));
        EXPECT_TRUE(root.isNull());
        restest::writeFile(writable() + "deep.plist", deep);
        EXPECT_TRUE(fs()->readPropertyListMap(writable() + "deep.plist").empty());
        EXPECT_TRUE(restest::hasDiag("file", "malformed property list"));
        // A sheet file of that shape adds nothing.
        EXPECT_FALSE(engine::SpriteFrameCache::getInstance()->addSheet(writable() + "deep.plist"));

        // Nesting of real documents still reads.
        Value fine;
        EXPECT_TRUE(engine::parsePropertyList(nestedPlist(20, container), fine));
    }

    // The writer refuses what a read would refuse, and keeps whatever file was there.
    ValueMap deep;
    deep["k"] = nestedValue(1000);
    // The writer reports a refusal as an empty text, and writePropertyList below must turn that
    // into false before it touches the file.
    EXPECT_EQ(engine::propertyListText(Value(deep)), "");
    restest::writeFile(writable() + "out.plist", "old");
    EXPECT_FALSE(fs()->writePropertyList(writable() + "out.plist", deep));
    EXPECT_EQ(restest::readFile(writable() + "out.plist"), "old");

    ValueMap shallow;
    shallow["k"] = nestedValue(20);
    ASSERT_TRUE(fs()->writePropertyList(writable() + "out.plist", shallow));
    EXPECT_EQ(fs()->readPropertyListMap(writable() + "out.plist"), shallow);
}

// record is a plain function with nowhere to keep state, so the steps go into a global, which the
// test clears before it starts.
std::vector<std::string> g_steps;
void record(const char* step, const std::string& path) { g_steps.push_back(std::string(step) + " " + path); }

TEST_F(HostileTest, SettingsAreSyncedBeforeTheRenameAndTheFolderAfter) {
    g_steps.clear();
    engine::durable::setTraceForTests(record);
    engine::KeyValueStore::getInstance()->setInt("A", 1);
    const bool flushed = engine::KeyValueStore::getInstance()->flush();
    // The hook comes off before the first assertion, because a failed ASSERT leaves the test at
    // once and would keep it installed for later tests.
    engine::durable::setTraceForTests(nullptr);
    ASSERT_TRUE(flushed);
    ASSERT_EQ(g_steps.size(), 3u);
    // rfind from position 0 is a test for a prefix; the end of the temporary name is left open.
    // Syncing this file before the rename keeps a crash from leaving the real name on unwritten
    // data.
    EXPECT_EQ(g_steps[0].rfind("fsync " + writable() + "settings.kvs.tmp-", 0), 0u) << g_steps[0];
    EXPECT_EQ(g_steps[1], "rename " + writable() + "settings.kvs");
    // The trace names the folder without the slash that writable() ends in. Syncing the folder
    // last is what makes the rename itself survive a power loss.
    std::string folder = writable();
    folder.pop_back();
    EXPECT_EQ(g_steps[2], "fsync-folder " + folder);
}

}  // namespace
