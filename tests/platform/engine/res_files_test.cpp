// The file service: search paths, absolute paths, the lookup cache, files and property lists.
#include <functional>

#include "engine/PropertyList.h"
#include "res_support.h"

using restest::writeFile;

namespace {

// Runs the file service against a small tree of real files whose text mostly names the folder they
// lie in, so the content alone shows which search path won. The base set-up runs first because
// root is built on its tmp path; then the files are written and the asset root is set. A relative
// name goes through the search path list in order and a hit is remembered, so the tests change the
// list, the root or the disk and check which answers follow. The property-list tests put parsed
// texts, files and written maps through the same service.
class FileServiceTest : public restest::ResTest {
protected:
    void SetUp() override {
        restest::ResTest::SetUp();
        // Keep the trailing slash: the tests join names straight onto root and compare the first
        // search path with this exact text.
        root = tmp + "assets/";
        writeFile(root + "raw/only_root.txt", "root");
        writeFile(root + "gfx/game/small/mh/common.plist", "small");
        writeFile(root + "gfx/game/kor/lang.plist", "kor");
        writeFile(root + "gfx/game/en/lang.plist", "en");
        // This name exists in the English folder alone, while lang.plist is in both language
        // folders. Together they show the Korean file winning and English filling the gap.
        writeFile(root + "gfx/game/en/mh/lang.plist", "en-mh");
        writeFile(root + "a/both.txt", "a");
        writeFile(root + "b/both.txt", "b");
        writeFile(root + "b/only_b.txt", "b");
        fs()->setAssetRoot(root);
    }
    std::string root;
};

TEST_F(FileServiceTest, SearchPathsAreTriedInOrderAfterTheAssetRoot) {
    // The launch order: resolution folder, language folder, English fallback.
    fs()->addSearchPath("gfx/game/small");
    fs()->addSearchPath("gfx/game/kor");
    fs()->addSearchPath("gfx/game/en");
    std::vector<std::string> paths = fs()->getSearchPaths();
    // The asset root takes the first slot as a full path; the three added folders follow it in the
    // relative form they were given.
    ASSERT_EQ(paths.size(), 4u);
    EXPECT_EQ(paths[0], root);
    EXPECT_EQ(std::vector<std::string>(paths.begin() + 1, paths.end()),
              (std::vector<std::string>{"gfx/game/small", "gfx/game/kor", "gfx/game/en"}));

    // An empty expected path means not found. An empty name also gives that, and not the root
    // folder itself.
    struct Case { const char* name; std::string expected; };
    // The first entry spells out Case to give the braced list its element type; the other entries
    // convert to it.
    for (const Case& c : {Case{"raw/only_root.txt", root + "raw/only_root.txt"},
                          {"mh/common.plist", root + "gfx/game/small/mh/common.plist"},
                          {"lang.plist", root + "gfx/game/kor/lang.plist"},     // language first
                          {"mh/lang.plist", root + "gfx/game/en/mh/lang.plist"},  // English backs up
                          {"nowhere.plist", ""},
                          {"", ""}})
        EXPECT_EQ(fs()->fullPath(c.name), c.expected) << c.name;
    EXPECT_EQ(fs()->readText("lang.plist"), "kor");
}

TEST_F(FileServiceTest, DuplicatesAreKeptAndFrontInsertionWins) {
    fs()->addSearchPath("gfx/game/en");
    fs()->addSearchPath("gfx/game/en");  // English devices add English twice
    EXPECT_EQ(fs()->getSearchPaths().size(), 3u);
    EXPECT_EQ(fs()->fullPath("lang.plist"), root + "gfx/game/en/lang.plist");

    // The order is now root, English twice, a, b. both.txt is in a and b, so a wins; only_b.txt
    // falls through to b.
    fs()->addSearchPath("a");
    fs()->addSearchPath("b");
    EXPECT_EQ(fs()->readText("both.txt"), "a");
    EXPECT_EQ(fs()->readText("only_b.txt"), "b");
    // The second argument puts the path at the front, even before the asset root, although b is
    // already last in the list. both.txt was answered from a just before, so this also checks that
    // the remembered answer is dropped.
    fs()->addSearchPath("b", true);
    EXPECT_EQ(fs()->getSearchPaths().front(), "b");
    EXPECT_EQ(fs()->readText("both.txt"), "b");
}

TEST_F(FileServiceTest, CachedLookupsFollowSearchPathChanges) {
    fs()->addSearchPath("a");
    EXPECT_EQ(fs()->fullPath("both.txt"), root + "a/both.txt");
    EXPECT_EQ(fs()->fullPath("only_b.txt"), "");

    // This replaces the whole list. The relative entries still resolve under the asset root, so
    // both.txt moves from a to b, and only_b.txt, a miss before, is now found.
    fs()->setSearchPaths({"b", "a"});
    EXPECT_EQ(fs()->fullPath("both.txt"), root + "b/both.txt");
    EXPECT_EQ(fs()->fullPath("only_b.txt"), root + "b/only_b.txt");

    // A new asset root replaces the root entry and drops the cached answers.
    std::string other = tmp + "other/";
    writeFile(other + "b/both.txt", "other-b");
    fs()->setAssetRoot(other);
    EXPECT_EQ(fs()->readText("both.txt"), "other-b");

    // A miss is not remembered: a file that appears later is found.
    EXPECT_EQ(fs()->fullPath("late.txt"), "");
    writeFile(other + "b/late.txt", "late");
    EXPECT_EQ(fs()->fullPath("late.txt"), other + "b/late.txt");
}

TEST_F(FileServiceTest, KeptTextsAreReadOnceUntilAChangeTheServiceSees) {
    fs()->addSearchPath("a");
    auto first = fs()->readCachedText("both.txt");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->path, root + "a/both.txt");
    EXPECT_EQ(first->text, "a");
    // Compares the handles, not the texts: a second read of equal content would not pass.
    EXPECT_EQ(fs()->readCachedText("both.txt"), first);  // the same copy, not read again

    // Edited behind the service's back: the kept copy stays until a purge.
    writeFile(root + "a/both.txt", "a2");
    EXPECT_EQ(fs()->readCachedText("both.txt")->text, "a");
    // The purge makes the service forget its copy but leaves the object alone, so first goes on
    // holding "a" while the next call reads "a2".
    fs()->purgeCachedFiles();
    EXPECT_EQ(fs()->readCachedText("both.txt")->text, "a2");
    EXPECT_EQ(first->text, "a");  // a holder's copy is never changed under it

    // Every write, removal or rename through the service, and every search path change, drops
    // the kept texts (each step starts from a kept copy).
    struct Step {
        const char* what;
        std::function<void()> change;
        std::string expected;  // "-" for not found
    };
    const std::string file = root + "a/both.txt";
    // The order of the steps matters. Rename leaves "a4" in a/both.txt, the new search order then
    // picks b, and the other root has no such file at all. Adding the full path of a finds "a4"
    // again, and the last step removes that file.
    const Step steps[] = {
        {"write", [&] { fs()->writeText(file, "a3"); }, "a3"},
        {"rename", [&] { writeFile(tmp + "new.txt", "a4"); fs()->renameFile(tmp + "new.txt", file); }, "a4"},
        {"search paths", [&] { fs()->setSearchPaths({"b", "a"}); }, "b"},
        {"asset root", [&] { fs()->setAssetRoot(tmp + "other"); }, "-"},
        {"search path added", [&] { fs()->addSearchPath(root + "a", true); }, "a4"},
        // The lookup still names the removed file (as fullPath does): read, it is empty.
        {"remove", [&] { fs()->removeFile(file); }, ""},
    };
    for (const Step& st : steps) {
        st.change();
        auto t = fs()->readCachedText("both.txt");
        // The dash keeps a name that was not found apart from a file that was found but reads as
        // empty, which is what the remove step expects.
        EXPECT_EQ(t ? t->text : std::string("-"), st.expected) << st.what;
    }

    // Absolute names are read every time; missing names are not remembered.
    writeFile(tmp + "abs.txt", "1");
    EXPECT_EQ(fs()->readCachedText(tmp + "abs.txt")->text, "1");
    writeFile(tmp + "abs.txt", "2");
    EXPECT_EQ(fs()->readCachedText(tmp + "abs.txt")->text, "2");
    EXPECT_FALSE(fs()->readCachedText("late.txt"));
    // The asset root is still tmp/other here. The file is found through the full path of a, which
    // the earlier step put at the front of the list.
    writeFile(root + "a/late.txt", "late");
    ASSERT_TRUE(fs()->readCachedText("late.txt"));
    EXPECT_EQ(fs()->readCachedText("late.txt")->text, "late");
    EXPECT_FALSE(fs()->readCachedText(""));
}

TEST_F(FileServiceTest, AbsolutePathsAreCheckedAtEveryCall) {
    std::string file = writable() + "img_1.webp";
    EXPECT_TRUE(fs()->isAbsolute(file));
    EXPECT_FALSE(fs()->isAbsolute("raw/x"));
    // The file is not written yet, so an absolute name is checked on disk and not simply handed
    // back. After the removal below the answer is empty again, so the hit in between was not
    // remembered.
    EXPECT_EQ(fs()->fullPath(file), "");
    EXPECT_TRUE(fs()->writeText(file, "abc"));
    EXPECT_EQ(fs()->fullPath(file), file);
    EXPECT_EQ(fs()->fileSize(file), 3);
    EXPECT_TRUE(fs()->removeFile(file));
    EXPECT_EQ(fs()->fullPath(file), "");
    // A missing file has size -1, and removing it a second time reports false.
    EXPECT_EQ(fs()->fileSize(file), -1);
    EXPECT_FALSE(fs()->removeFile(file));
    // An absolute search path is used as it is.
    fs()->addSearchPath(root + "b");
    EXPECT_EQ(fs()->fullPath("only_b.txt"), root + "b/only_b.txt");
}

TEST_F(FileServiceTest, FilesInTheWritableDirectory) {
    EXPECT_EQ(fs()->writablePath(), writable());
    std::string file = fs()->writablePath() + "save.bin";
    // The zero and the 255 would show a read or write that treated the bytes as text.
    std::vector<uint8_t> bytes = {0, 1, 2, 255};
    EXPECT_TRUE(fs()->writeBytes(file, bytes));
    EXPECT_EQ(fs()->readBytes(file), bytes);
    EXPECT_TRUE(fs()->renameFile(file, file + ".old"));
    // A missing file reads as an empty vector, so callers can't tell it from an empty file by this
    // result.
    EXPECT_TRUE(fs()->readBytes(file).empty());
    EXPECT_EQ(fs()->readBytes(file + ".old"), bytes);
    // Writing does not create missing parent folders; createDirectory does, here two levels in one
    // call.
    EXPECT_FALSE(fs()->writeText(tmp + "no/such/dir/file", "x"));
    EXPECT_TRUE(fs()->createDirectory(writable() + "deep/er"));
    EXPECT_TRUE(fs()->directoryExists(writable() + "deep/er"));
    EXPECT_TRUE(fs()->readText("missing.txt").empty());
}

// Uses the shared base without the file tree above; these tests parse texts directly or write
// their files to the writable directory.
class PropertyListTest : public restest::ResTest {};

TEST_F(PropertyListTest, ReadsEveryValueKind) {
    const std::string doc = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>s</key><string>a &amp; b|c</string>
  <key>i</key><integer>-42</integer>
  <key>big</key><integer>5000000000</integer>
  <key>r</key><real>0.25</real>
  <key>t</key><true/>
  <key>f</key><false/>
  <key>d</key><date>2024-01-02T03:04:05Z</date>
  <key>bin</key><data>
    AAEC
  </data>
  <key>empty</key><string></string>
  <key>arr</key><array><integer>1</integer><string>two</string><dict><key>k</key><string>v</string></dict></array>
</dict></plist>)";
    engine::ValueMap m = fs()->parsePropertyListMap(std::vector<uint8_t>(doc.begin(), doc.end()));
    // Must come before the lookups below, since m[...] on a missing key would quietly add an
    // entry.
    ASSERT_EQ(m.size(), 10u);
    EXPECT_EQ(m["s"].asString(), "a & b|c");
    EXPECT_EQ(m["i"].asInt(), -42);
    // Five thousand million does not fit in 32 bits, so it is read as a double, which holds it
    // exactly.
    EXPECT_EQ(m["big"].asDouble(), 5000000000.0);
    EXPECT_EQ(m["r"].asDouble(), 0.25);
    EXPECT_TRUE(m["t"].asBool());
    EXPECT_FALSE(m["f"].asBool());
    EXPECT_EQ(m["d"].asString(), "2024-01-02T03:04:05Z");
    // Data stays as its base64 text with the surrounding line breaks and spaces removed; it is not
    // turned into bytes.
    EXPECT_EQ(m["bin"].asString(), "AAEC");
    // An empty string element keeps its type and does not become a null value.
    EXPECT_EQ(m["empty"].getType(), engine::Value::Type::STRING);
    const engine::ValueVector& arr = m["arr"].asValueVector();
    ASSERT_EQ(arr.size(), 3u);
    EXPECT_EQ(arr[0].asInt(), 1);
    EXPECT_EQ(arr[1].asString(), "two");
    EXPECT_EQ(arr[2].asValueMap().at("k").asString(), "v");
    EXPECT_TRUE(engine::diagnostics().empty());
}

TEST_F(PropertyListTest, MalformedOrMissingListsGiveEmptyResults) {
    const std::vector<std::string> bad = {
        "",
        "not xml at all",
        "<plist version=\"1.0\"><dict><key>a</key><string>x</string>",  // cut off
        "<plist version=\"1.0\"><dict><string>no key</string></dict></plist>",
        "<dict><key>a</key><string>x</string></dict>",  // no plist root
        "<plist><dict></dict><dict></dict></plist>",    // two roots
    };
    for (const std::string& doc : bad) {
        // Cleared for each text, so that a message left by an earlier one can't satisfy the check.
        engine::clearDiagnostics();
        EXPECT_TRUE(fs()->parsePropertyListMap(std::vector<uint8_t>(doc.begin(), doc.end())).empty()) << doc;
        EXPECT_FALSE(engine::diagnostics("file").empty()) << doc;
    }
    EXPECT_TRUE(fs()->readPropertyListMap("raw/missing.plist").empty());
    EXPECT_TRUE(restest::hasDiag("file", "raw/missing.plist"));

    // An array root is not a map, but reads as an array.
    writeFile(writable() + "arr.plist", "<plist><array><string>x</string></array></plist>");
    EXPECT_TRUE(fs()->readPropertyListMap(writable() + "arr.plist").empty());
    ASSERT_EQ(fs()->readPropertyListArray(writable() + "arr.plist").size(), 1u);
}

TEST_F(PropertyListTest, WrittenListsReadBack) {
    engine::ValueMap m;
    // The angle brackets and the ampersand only survive the round trip if the writer escapes them
    // and the reader turns them back.
    m["text"] = engine::Value("<a & b>");
    m["n"] = engine::Value(7);
    m["yes"] = engine::Value(true);
    m["list"] = engine::Value(engine::ValueVector{engine::Value(1.5), engine::Value("x")});
    std::string file = writable() + "out.plist";
    ASSERT_TRUE(fs()->writePropertyList(file, m));
    engine::ValueMap back = fs()->readPropertyListMap(file);
    EXPECT_EQ(back, m);
}

}  // namespace
