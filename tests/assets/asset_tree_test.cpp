// The committed asset tree read through the engine stand-in's own loaders: every sheet,
// frame, image file, font and property list the manifest lists resolves without a
// diagnostic.
#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/FileService.h"
#include "engine/Image.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/SpriteFrame.h"

namespace {

// Without the variable the paths are relative to the working directory, so the tests then have to
// run from the repository root.
std::string repo() {
    const char* root = std::getenv("GAME_SOURCE_DIR");
    return root ? root : ".";
}

// A missing or malformed manifest is recorded as a failure, but the function still returns a
// value. The loops of the tests then have nothing to walk, so this failure is the one to look for
// first.
Json::Value manifest() {
    std::ifstream in(repo() + "/platform/assetgen/assets_manifest.json");
    Json::Value root;
    Json::CharReaderBuilder b;
    std::string err;
    if (!Json::parseFromStream(b, in, &root, &err)) ADD_FAILURE() << "manifest: " << err;
    return root;
}

// Joining the diagnostics into one text lets a comparison with "" both demand that there are none
// and print them when there are.
std::string diagText() {
    std::ostringstream out;
    for (const auto& d : engine::diagnostics()) out << d.category << ": " << d.message << "\n";
    return out.str();
}

class AssetTree : public ::testing::Test {
protected:
    // State left by an earlier test goes first; the asset root and search paths are set on the
    // fresh engine afterwards.
    void SetUp() override {
        engine::resetForTests();
        m = manifest();
        fs()->setAssetRoot(repo() + "/assets/");
        // the search order after launch, English device
        fs()->setSearchPaths({"", m["sheet_folder"].asString(), "gfx/game/en"});
    }
    void TearDown() override { engine::resetForTests(); }
    static engine::FileService* fs() { return engine::FileService::getInstance(); }
    Json::Value m;
};

TEST_F(AssetTree, EveryFrameResolvesOnceItsSheetIsLoaded) {
    auto* cache = engine::SpriteFrameCache::getInstance();
    auto check = [&](const Json::Value& sheets) {
        for (const auto& plist : sheets.getMemberNames()) {
            EXPECT_TRUE(cache->addSheet(plist)) << plist;
            const Json::Value& frames = sheets[plist]["frames"];
            for (const auto& name : frames.getMemberNames()) {
                // The lookup takes only a frame name, not a sheet, so a frame of the same name
                // left from an earlier sheet would answer for this one.
                engine::SpriteFrame* f = cache->getFrame(name);
                // An ASSERT inside the lambda leaves only the lambda: a missing frame ends this
                // group of sheets, and the second group is still checked.
                ASSERT_NE(f, nullptr) << plist << ": " << name;
                EXPECT_EQ(f->getOriginalSize().width, frames[name][0].asFloat()) << name;
                EXPECT_EQ(f->getOriginalSize().height, frames[name][1].asFloat()) << name;
            }
            // the tile sets share frame names; each set is checked on its own
            if (plist.find("card.plist") != std::string::npos) cache->removeSheet(plist);
        }
    };
    check(m["sheets"]);
    check(m["language_sheets"]);
    EXPECT_EQ(diagText(), "");
}

TEST_F(AssetTree, LanguageSheetsComeFromTheLanguageFolder) {
    for (const auto& lang : m["languages"]) {
        const std::string folder = lang[1].asString();
        // The language folder stands before the English one. A sheet missing from it would still
        // be found through the English fallback, which is why the test looks at the resolved path
        // and not just at whether the sheet exists.
        fs()->setSearchPaths({"", m["sheet_folder"].asString(), "gfx/game/" + folder, "gfx/game/en"});
        for (const auto& plist : m["language_sheets"].getMemberNames())
            EXPECT_NE(fs()->fullPath(plist).find("/gfx/game/" + folder + "/"), std::string::npos)
                << folder << ": " << plist;
    }
}

TEST_F(AssetTree, ImageFilesDecodeAtTheirSizeAndTheCorruptOneDoesNot) {
    const Json::Value& files = m["files"];
    for (const auto& name : files.getMemberNames()) {
        // An image made with new holds one reference, given back by release below. The checks in
        // between are EXPECT, not ASSERT, so a failed one does not skip the release.
        engine::Image* img = new engine::Image();
        EXPECT_TRUE(img->initWithFile(fs()->fullPath(name))) << name;
        EXPECT_EQ(img->getWidth(), files[name][0].asInt()) << name;
        EXPECT_EQ(img->getHeight(), files[name][1].asInt()) << name;
        img->release();
    }
    for (const auto& rel : m["corrupt_files"]) {
        engine::Image* img = new engine::Image();
        EXPECT_FALSE(img->initWithFile(repo() + "/assets/" + rel.asString()));
        img->release();
    }
    engine::clearDiagnostics();  // the corrupt image is reported, as it should be
}

TEST_F(AssetTree, FontsLoadWithTheirPages) {
    for (const auto& fnt : m["fonts"].getMemberNames()) {
        engine::Label* l = engine::Label::createWithBitmapFont(fnt, "0123456789");
        ASSERT_NE(l, nullptr) << fnt;
        // A positive width shows that the digits found glyphs in the font, not merely that a label
        // object was made.
        EXPECT_GT(l->getContentSize().width, 0.f) << fnt;
    }
    EXPECT_EQ(diagText(), "");
}

TEST_F(AssetTree, SoundAndStringTablesHoldEveryKey) {
    engine::ValueMap sounds = fs()->readPropertyListMap(m["sound_table"].asString());
    // Equal sizes together with the key loop below rule out both missing and extra entries.
    EXPECT_EQ(sounds.size(), m["sounds"].size());
    for (const auto& key : m["sounds"].getMemberNames()) {
        // Presence is checked before the value is read, so a missing key stops the test under its
        // own name instead of showing up as a wrong file path.
        ASSERT_EQ(sounds.count(key), 1u) << key;
        EXPECT_TRUE(fs()->exists("mfx/" + sounds[key].asString())) << key;
    }
    for (const auto& lang : m["languages"]) {
        for (const auto& table : m["strings"].getMemberNames()) {
            // The first element of a language entry is the suffix of its table files; the second,
            // used for the sheets, is its folder.
            const std::string file = "raw/" + table + "_" + lang[0].asString() + ".xml";
            engine::ValueMap texts = fs()->readPropertyListMap(file);
            EXPECT_EQ(texts.size(), m["strings"][table].size()) << file;
            for (const auto& key : m["strings"][table])
                EXPECT_NE(texts[key.asString()].asString().find('|'), std::string::npos)
                    << file << ": " << key.asString();
        }
    }
    EXPECT_EQ(diagText(), "");
}

}  // namespace
