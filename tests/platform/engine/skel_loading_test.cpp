// Skeleton files: the game's assets, durations and events read from the data, skins in their
// three spellings, parse counts, and every failure giving null instead of a crash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "skel_support.h"
#include "testkit/World.h"

using namespace engine;
using namespace engine::skel;
using skeltest::fixture;
using skeltest::load;
using testkit::World;

// Loads the game's real assets, not fixtures, and looks up the animations and skins by name.
// Renaming one in the data fails here with the file and name in the message.
TEST(SkelLoading, ReadsEveryGameSkeletonWithTheAnimationsAndSkinsItNames) {
    World w;
    struct Case {
        std::string file;
        std::vector<std::string> animations;
        std::vector<std::string> skins;
    } cases[] = {
        {"spine/mahjong", {"hint", "match_count", "count", "blank", "result_star", "treasurebox_idle", "trasurebox_open"},
         {"multi", "stage"}},
        {"spine/ui", {"tile_light1", "tile_boomlight", "start", "guideline_vertical", "result_bestscore"}, {}},
        {"spine/reward", {"animation"}, {}},
        {"spine/ui_effect", {"firecracker"}, {"blue", "green", "purple", "yellow", "red"}},
        {"spine/tutorial", {"tutorial1_1", "tutorial_shuffle", "tutorial_bomb"}, {}},
    };
    for (const Case& c : cases) {
        std::string json = c.file + ".json";
        SkeletonData* d = load(json, c.file + ".atlas");
        ASSERT_NE(d, nullptr) << c.file;
        for (const std::string& a : c.animations) EXPECT_NE(d->findAnimation(a), nullptr) << c.file << " " << a;
        EXPECT_TRUE(d->findSkin("default")) << c.file;
        for (const std::string& s : c.skins) EXPECT_TRUE(d->findSkin(s)) << c.file << " " << s;
        // Parses are counted by path, so the string must be the same one that was given to load().
        EXPECT_EQ(stats().parses(json), 1) << c.file;
        // Disposed within the loop, as the live count at the end has to come down to zero.
        SkeletonData::dispose(d);
    }
    // The count-down animations end before the 3 s count-down, the blank one at once.
    SkeletonData* mj = load("spine/mahjong.json", "spine/mahjong.atlas");
    SkeletonData* ui = load("spine/ui.json", "spine/ui.atlas");
    ASSERT_TRUE(mj && ui);
    EXPECT_GT(mj->findAnimation("count")->getDuration(), 0.7f);
    EXPECT_LT(mj->findAnimation("count")->getDuration(), 3.0f);
    EXPECT_LT(ui->findAnimation("start")->getDuration(), 3.0f);
    EXPECT_EQ(mj->findAnimation("blank")->getDuration(), 0.f);
    // One parse from the loop and one from the load above: a second load reads the file again.
    EXPECT_EQ(stats().parses("spine/mahjong.json"), 2);
    SkeletonData::dispose(mj);
    SkeletonData::dispose(ui);
    EXPECT_TRUE(w.diagnostics().empty()) << w.diagnosticsText();
    // Holds only because each load in this test is matched by a dispose.
    EXPECT_EQ(SkeletonData::liveCount(), 0);
}

TEST(SkelLoading, DurationsEventsAndSkinsComeFromTheFile) {
    World w;
    // Loaded at half scale, yet the durations below are the full ones: scale does not touch times.
    SkeletonData* d = load(fixture("anim.json"), fixture("anim.atlas"), nullptr, 0.5f);
    ASSERT_NE(d, nullptr);
    // The name comes from the data and not from the file name, which is "anim".
    EXPECT_EQ(d->getName(), "probe");
    EXPECT_FLOAT_EQ(d->getScale(), 0.5f);
    EXPECT_FLOAT_EQ(d->findAnimation("intro")->getDuration(), 1.0f);
    EXPECT_FLOAT_EQ(d->findAnimation("timed")->getDuration(), 1.5f);  // the latest key
    EXPECT_FLOAT_EQ(d->findAnimation("still")->getDuration(), 0.f);
    EXPECT_EQ(d->findAnimation("nothing"), nullptr);

    // Events sorted by time, with declared defaults unless the key overrides them.
    const auto& evs = d->findAnimation("intro")->getEvents();
    // Stops the test here on a wrong count, since the lines below index both entries.
    ASSERT_EQ(evs.size(), 2u);
    EXPECT_FLOAT_EQ(evs[0].getTime(), 0.25f);
    EXPECT_EQ(evs[0].getInt(), 1);
    EXPECT_EQ(evs[0].getString(), "plain");
    EXPECT_FLOAT_EQ(evs[1].getTime(), 0.75f);
    EXPECT_EQ(evs[1].getInt(), 7);
    EXPECT_FLOAT_EQ(evs[1].getFloat(), 0.5f);
    EXPECT_EQ(evs[1].getString(), "late");
    ASSERT_NE(d->findEvent("tick"), nullptr);
    EXPECT_EQ(d->findEvent("boom"), nullptr);
    SkeletonData::dispose(d);

    // Skins as an object, an array of objects, or an array of names; "default" is implied.
    const char* forms[] = {
        R"({"skins": {"blue": {}}, "animations": {}})",
        R"({"skins": [{"name": "default"}, {"name": "blue", "attachments": {}}]})",
        R"({"skins": ["blue"]})",
    };
    // The forms share one path, so each round also needs the file to be read anew. The first and
    // third leave "default" out and the second spells it out; the expected list has it once, in
    // front, for all three.
    for (const char* text : forms) {
        std::string path = w.tempDir() + "/skins.json";
        skeltest::writeFile(path, text);
        SkeletonData* s = load(path, fixture("anim.atlas"));
        ASSERT_NE(s, nullptr) << text;
        EXPECT_EQ(s->getSkinNames(), (std::vector<std::string>{"default", "blue"})) << text;
        SkeletonData::dispose(s);
    }
    EXPECT_TRUE(w.diagnostics().empty()) << w.diagnosticsText();
}

TEST(SkelLoading, BadOrMissingFilesGiveNullWithAReason) {
    World w;
    // The reason is a fragment looked up in the reader's error text, so the wording around it may
    // change but the fragment itself may not.
    struct Case {
        const char* name;
        const char* text;  // null: no file at all
        const char* reason;
    } cases[] = {
        {"missing", nullptr, "missing"},
        {"empty", "", "missing or empty"},
        {"not json", "{\"animations\": ", "not JSON"},
        {"array root", "[1, 2]", "root is not an object"},
        {"animations of the wrong type", R"({"animations": "intro"})", "\"animations\" is not an object"},
        {"animation of the wrong type", R"({"animations": {"intro": 3}})", "animation \"intro\""},
        {"events of the wrong type", R"({"events": [1]})", "\"events\" is not an object"},
        {"skins of the wrong type", R"({"skins": 5})", "\"skins\""},
    };
    // Nesting deeper than any skeleton (plain, or behind comments that hide the brackets):
    // refused by the reader as not JSON, never a throw.
    const std::string deep = std::string(2000, '[') + std::string(2000, ']');
    // The line comment ends in a bare carriage return. A depth check that waits for a line feed
    // would take the 300 brackets for comment text and let them through.
    const std::string hidden = "{\"animations\": // note\r" + std::string(300, '[') + std::string(300, ']') + "}";
    // The lone quote sits inside a block comment. A depth check that does not know comments would
    // see a string open there and skip the brackets after it.
    const std::string quoted = "{\"animations\": /* \" */ " + std::string(300, '[') + std::string(300, ']') + "}";
    for (const std::string* text : {&deep, &hidden, &quoted}) {
        clearDiagnostics();
        std::string path = w.tempDir() + "/deep.json";
        skeltest::writeFile(path, *text);
        std::string error;
        SkeletonData* d = nullptr;
        // The assignment is inside the macro, so a throw is reported as a failure and d stays null
        // for the check below.
        EXPECT_NO_THROW(d = load(path, fixture("anim.atlas"), &error));
        EXPECT_EQ(d, nullptr);
        EXPECT_NE(error.find("not JSON"), std::string::npos) << error;
    }
    for (const Case& c : cases) {
        clearDiagnostics();
        std::string path = w.tempDir() + "/bad.json";
        // The cases share one path, so the file of the case before has to go, or a case without
        // text would find it.
        std::remove(path.c_str());
        if (c.text) skeltest::writeFile(path, c.text);
        std::string error;
        SkeletonData* d = load(path, fixture("anim.atlas"), &error);
        EXPECT_EQ(d, nullptr) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        // Files that are valid JSON but have the wrong shape are not counted either: the count
        // covers successful loads only.
        EXPECT_EQ(stats().parses(path), 0) << c.name;
        // d is null here, so this checks that a failed load can be handed on and gives no node.
        EXPECT_EQ(SkeletonNode::createWithData(d), nullptr) << c.name;
    }
    clearDiagnostics();

    // A missing atlas stops the chain: no loader, no reader, no data, no node.
    EXPECT_EQ(Atlas::createFromFile("spine/nothing.atlas"), nullptr);
    // Each step takes the null of the one before and returns null itself. load() relies on this,
    // as it does not check the atlas or the loader before passing them on.
    EXPECT_EQ(AttachmentLoader::create(nullptr), nullptr);
    EXPECT_EQ(SkeletonJson::create(nullptr), nullptr);
    EXPECT_EQ(load(fixture("anim.json"), "spine/nothing.atlas"), nullptr);
    EXPECT_TRUE(w.hasDiagnostic("skeleton", "spine/nothing.atlas"));
    clearDiagnostics();

    // A missing page image is reported but the atlas loads.
    std::string atlas = w.tempDir() + "/nopage.atlas";
    // Blank lines before the page name are accepted. The image is named here but not created in
    // the temporary directory.
    skeltest::writeFile(atlas, "\n\ngone.png\nsize: 4,4\n");
    Atlas* a = Atlas::createFromFile(atlas);
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->isPageFound());
    EXPECT_TRUE(w.hasDiagnostic("skeleton", "gone.png"));
    Atlas::dispose(a);
    clearDiagnostics();

    // An event key of an undeclared name is reported and left out.
    std::string json = w.tempDir() + "/undeclared.json";
    // The file has no top-level "events" object, so "boom" is used by the animation without being
    // declared.
    skeltest::writeFile(json, R"({"animations": {"a": {"duration": 1, "events": [{"name": "boom", "time": 0.5}]}}})");
    SkeletonData* d = load(json, fixture("anim.atlas"));
    ASSERT_NE(d, nullptr);
    // Only the event key is dropped: the animation itself still loads.
    EXPECT_TRUE(d->findAnimation("a")->getEvents().empty());
    EXPECT_TRUE(w.hasDiagnostic("skeleton", "undeclared event \"boom\""));
    SkeletonData::dispose(d);
    clearDiagnostics();
    // Covers the failed loads as well: none of them may leave a data object behind.
    EXPECT_EQ(SkeletonData::liveCount(), 0);
}
