// The more-games catalogue: the two documents, the country and own-app filters, the image
// cache and its final check, readiness and the automatic-show draw.
#include "StartupFixture.h"

#include <set>

#include "javabridge/Natives.h"
#include "startup/CacheName.h"

namespace {

// Follows the more-games catalogue from its address to the icons on disk. The main document maps
// the own app id to a category, the category document lists art and apps, filters drop entries,
// and the images land in a file cache that is checked at the end. connect_cdn starts this chain
// and stores the country, image type and layout that parsing depends on, so tests call start()
// before they pass a document in directly. The fake transport serves documents and images by rule
// or is answered by hand. m_bReady is the result, and isMoreViewOk builds on it.
const std::string kMain = "http://127.0.0.1:8080/moregame/main.json";
const std::string kCategory = "http://127.0.0.1:8080/moregame/cat_puzzle.json";
const std::string kImg = "http://127.0.0.1/img/";

// One app entry for category(). An empty allow list and the word "empty" as deny list both count
// as open, so an entry with the defaults passes the country filter.
struct App {
    std::string id;
    std::string img;
    std::string allow = "";
    std::string deny = "empty";
};

std::string esc(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\0')
            out += "\\u0000";
        else if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out;
}

// Id and image share a number, so the fourteenth app, com.other.app13, is cached as app13.png. The
// addresses carry no extension because the manager appends it.
std::vector<App> apps(int n) {
    std::vector<App> v;
    for (int i = 0; i < n; ++i) v.push_back({"com.other.app" + std::to_string(i), kImg + "app" + std::to_string(i)});
    return v;
}

// extra stands before the art fields and must be empty or end with a comma. The default rate of
// 100 makes the automatic-show draw certain, so readiness alone decides.
std::string category(const std::vector<App>& list, const std::string& extra = "\"RATE\":100,") {
    std::string s = "{" + extra + R"("BG_IMG_URL_COL":")" + kImg + R"(bg","BG_IMG_URL_ROW":")" + kImg +
                    R"(bgrow","GOTIT_IMG_URL":")" + kImg + R"(gotit","ICONBACK_IMG_URL":")" + kImg +
                    R"(frame","MORE_IMG_URL":")" + kImg + R"(more","START_IMG_URL":")" + kImg +
                    R"(start","X_IMG_URL":")" + kImg + R"(close","PACKAGE":[)";
    for (size_t i = 0; i < list.size(); ++i) {
        if (i) s += ",";
        s += R"({"AOS_PACKAGE":")" + esc(list[i].id) + R"(","IMG_URL":")" + esc(list[i].img) +
             R"(","AOS_ALLOW_CONTRY_CODE":")" + list[i].allow + R"(","AOS_DENY_CONTRY_CODE":")" + list[i].deny +
             R"("})";
    }
    return s + "]}";
}

// The address in here has to equal kCategory, or the rule set in serveDocs would not answer the
// second request.
const std::string kMainDoc =
    R"({"APPS":{"com.own.game":"puzzle"},"CATEGORYS":{"puzzle":"http://127.0.0.1:8080/moregame/cat_puzzle.json"}})";

class MoreTest : public StartupTest {
 protected:
    MoreManager* more() { return MoreManager::getInstance(); }
    void start(const std::string& country = "kr", bool noAutoShow = false) {
        more()->connect_cdn(TOVE_OS_ANDROID, TOVE_IMGTYPE_PNG, TOVE_SCREEN_COL, "com.own.game", country, noAutoShow);
    }
    // The rule names the common start of the image addresses, so it answers for app icons and art
    // alike, with the same 60-pixel picture.
    void serveImages() { fake->on(http::Method::GET, kImg).reply(200, fixtureBytes("icon60.png")); }
    void serveDocs(const std::string& categoryDoc) {
        fake->on(http::Method::GET, kMain).reply(200, kMainDoc);
        fake->on(http::Method::GET, kCategory).reply(200, categoryDoc);
    }
    // Steps several frames because the chain runs in stages: the category is requested after the
    // main document's answer, and the images after the category's.
    void settle() { world.step(4); }
    std::vector<std::string> keptIds() {
        std::vector<std::string> ids;
        for (auto& i : more()->m_icons) ids.push_back(i.id);
        return ids;
    }
};

TEST_F(MoreTest, CountryFilter) {
    // The allow list comes first: empty or "all" leaves the choice to the deny list, while a list
    // of countries settles it alone. With no country set, open lists pass but a named allow list
    // cannot match. KR_kr and kr_KR both shrink to kr.
    struct {
        const char* what;
        const char* country;
        const char* allow;
        const char* deny;
        bool kept;
    } cases[] = {
        {"allow holds the country", "kr", "US|KR", "empty", true},
        {"allow without it; deny not consulted", "kr", "US", "KR", false},
        {"allow open, deny holds it", "kr", "all", "kr|jp", false},
        {"allow open, deny without it", "kr", "all", "jp", true},
        {"both open", "kr", "", "empty", true},
        {"both open, no country", "", "", "empty", true},
        {"allow list, no country", "", "US", "empty", false},
        {"region suffix counts by two letters", "KR_kr", "kr_KR", "empty", true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.country);
        App a{"com.other.x", kImg + "x", c.allow, c.deny};
        more()->setMoreJson(category({a}));
        // The icon list is rebuilt for each document, so a kept icon from the row before does not
        // count here.
        EXPECT_EQ(more()->m_icons.size(), c.kept ? 1u : 0u);
    }
}

TEST_F(MoreTest, SkipsOwnAppAndEmptyEntries) {
    start();
    // COM.OWN.GAME is the own id, compared without regard to case. The id "empty" and the blank
    // image address both count as no value, which leaves com.b.
    std::vector<App> list = {{"COM.OWN.GAME", kImg + "own"}, {"empty", kImg + "e"}, {"com.a", ""},
                             {"com.b", kImg + "b"}};
    more()->setMoreJson(category(list));
    EXPECT_EQ(keptIds(), std::vector<std::string>{"com.b"});
    ASSERT_EQ(more()->m_icons.size(), 1u);
    EXPECT_EQ(more()->m_icons[0].path, kImg + "b.png") << "the image type's extension is appended";
}

TEST_F(MoreTest, DenyListWithOwnIdStopsBeforeTheRate) {
    start();
    more()->setMoreJson(category(apps(3), R"("DENY_APPID":"com.x|Com.Own.Game","RATE":50,)"));
    // The rate is still the default 10 and not the document's 50, and the first art slot is blank,
    // so the deny list is checked before either is read.
    EXPECT_EQ(more()->m_rate, 10);
    EXPECT_TRUE(g_etcInfo[0].path.empty());
    EXPECT_TRUE(more()->m_icons.empty());
}

TEST_F(MoreTest, MainDocumentWithoutOwnCategoryEndsThere) {
    // Five ways to end up without a category: the app is not listed, the category's value is not
    // an address, the category is named none, both fields have the wrong kind, or the text is not
    // JSON.
    struct {
        const char* doc;
    } cases[] = {{R"({"APPS":{"com.else":"puzzle"},"CATEGORYS":{"puzzle":"http://127.0.0.1/c.json"}})"},
                 {R"({"APPS":{"com.own.game":"puzzle"},"CATEGORYS":{"puzzle":"NONE_YET"}})"},
                 {R"({"APPS":{"com.own.game":"none"},"CATEGORYS":{"none":"http://127.0.0.1/c.json"}})"},
                 {R"({"APPS":"com.own.game","CATEGORYS":[]})"},
                 {R"(not json)"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.doc);
        start();
        // start() asks for the main document itself, so the count is taken after it; a further
        // request would be one for a category.
        const size_t before = fake->requestCount();
        more()->setMoreJson_main(c.doc);
        EXPECT_EQ(fake->requestCount(), before + 0u - 0u) << "no category request";
    }
    start();
    more()->setMoreJson_main(kMainDoc);
    EXPECT_EQ(fake->requests().back().url, kCategory);
}

TEST_F(MoreTest, FourteenAppsBecomeReadyAndTwelveAreDrawn) {
    serveImages();
    serveDocs(category(apps(14)));
    start();
    settle();
    EXPECT_TRUE(more()->m_bReady);
    // The category document has seven art addresses, but the column and row backgrounds are
    // alternatives, so six are used.
    EXPECT_EQ(more()->m_artCount, 6);
    EXPECT_EQ(more()->m_iconCount, 14);
    EXPECT_TRUE(writableExists("app13.png"));
    EXPECT_TRUE(writableExists("bg.png"));
    EXPECT_FALSE(writableExists("bgrow.png")) << "the column layout takes the column background";

    _IconInfo icons[12];
    _MoreEtcImgInfo art;
    more()->getIconlist(icons, art);
    EXPECT_EQ(art.path[ETC_BG], writable("bg.png"));
    EXPECT_EQ(art.path[ETC_CLOSE], writable("close.png"));
    // A set drops duplicates, so a size of 12 proves that no app was drawn twice.
    std::set<std::string> ids;
    for (auto& i : icons) {
        // Which apps are drawn is random, so the path is compared with the writable folder plus
        // its own last part. That shows the draw hands out local files and not addresses.
        EXPECT_EQ(i.path, writable(cachename::lastPathPart(i.path)));
        EXPECT_EQ(i.state, 0) << "nothing installed";
        ids.insert(i.id);
    }
    EXPECT_EQ(ids.size(), 12u);

    // The next launch uses the cache: no image is fetched again.
    MoreManager::closeInstance();
    const size_t before = fake->requestCount();
    start();
    settle();
    EXPECT_TRUE(more()->m_bReady);
    EXPECT_EQ(fake->requestCount() - before, 2u) << "only the two documents";
}

TEST_F(MoreTest, ElevenAppsNeverBecomeReady) {
    serveImages();
    serveDocs(category(apps(11)));
    start();
    settle();
    // The eleven icons load and are counted, but getIconlist fills 12 slots, so the catalogue is
    // one short and must not become ready.
    EXPECT_EQ(more()->m_iconCount, 11);
    EXPECT_FALSE(more()->m_bReady);
    EXPECT_FALSE(more()->isMoreViewOk());
}

TEST_F(MoreTest, InstalledAppsAreMarkedIgnoringCase) {
    serveImages();
    serveDocs(category(apps(12)));
    // Set before the documents arrive; the final state of 1 for app3 shows that the mark is
    // applied once the catalogue has been read.
    more()->m_installed.push_back("COM.OTHER.APP3");
    start();
    settle();
    ASSERT_TRUE(more()->m_bReady);
    for (auto& i : more()->m_icons) EXPECT_EQ(i.state, i.id == "com.other.app3" ? 1 : 0) << i.id;
}

TEST_F(MoreTest, SecondAnswerForASharedImageChangesNothingOnceReady) {
    // No image rule: answers come by hand, the shared image's second answer last.
    std::vector<App> list = apps(13);
    // Two entries now share app0.png, so two requests go out for one file.
    list[1].img = list[0].img;
    serveDocs(category(list));
    more()->m_installed.push_back("com.other.app0");
    start();
    settle();
    const std::string icon = fixtureBytes("icon60.png");
    std::vector<size_t> sharedAnswers;
    // Answers the other images first and holds back the two shared requests, which puts the order
    // of the last two answers in the test's hands.
    for (size_t i : fake->pending()) {
        if (fake->request(i).url == kImg + "app0.png") {
            sharedAnswers.push_back(i);
            continue;
        }
        fake->reply(i, 200, icon);
    }
    ASSERT_EQ(sharedAnswers.size(), 2u);
    // One shared answer completes the set, since its file serves both entries. The catalogue is
    // ready while a request is still open.
    fake->reply(sharedAnswers[0], 200, icon);
    settle();
    ASSERT_TRUE(more()->m_bReady);
    ASSERT_EQ(more()->m_icons[0].state, 1);

    // This answer arrives after readiness and must not reset the marks. Entry 0 keeps its 1; entry
    // 1 has the same file but another id, so it stays at 0.
    fake->reply(sharedAnswers[1], 200, icon);
    settle();
    EXPECT_TRUE(more()->m_bReady);
    EXPECT_EQ(more()->m_icons[0].state, 1) << "installed mark kept";
    EXPECT_EQ(more()->m_icons[1].state, 0);
}

TEST_F(MoreTest, UnsafeImageNamesAreSkippedAndTouchNothing) {
    putWritable("tnsi.sav", "user list");
    serveImages();
    std::vector<App> list = apps(12);
    list.push_back({"com.nul", kImg + std::string("tnsi.sav\0", 9)});
    list.push_back({"com.backslash", kImg + "..\\tnsi.sav"});
    serveDocs(category(list));
    start();
    settle();
    // The two extra entries are dropped one by one and not the whole document: the twelve plain
    // apps remain, just enough for readiness.
    EXPECT_TRUE(more()->m_bReady);
    EXPECT_EQ(more()->m_icons.size(), 12u);
    for (auto& i : more()->m_icons) {
        EXPECT_NE(i.id, "com.nul");
        EXPECT_NE(i.id, "com.backslash");
    }
    EXPECT_EQ(readWritable("tnsi.sav"), "user list");
}

TEST_F(MoreTest, CachedImageThatDoesNotLoadIsDeleted) {
    // A file that is present is not requested, so the wrong content comes to light only when the
    // images are loaded for the final check.
    putWritable("app5.png", "not an image");
    serveImages();
    serveDocs(category(apps(12)));
    start();
    settle();
    EXPECT_FALSE(more()->m_bReady);
    EXPECT_FALSE(writableExists("app5.png")) << "the next launch fetches it again";
}

TEST_F(MoreTest, ArtListEndsAtTheFirstEmptyValue) {
    start();
    more()->setMoreJson(R"({"BG_IMG_URL_COL":"http://127.0.0.1/img/bg","GOTIT_IMG_URL":"empty",
                            "ICONBACK_IMG_URL":"http://127.0.0.1/img/frame",
                            "PACKAGE":[{"AOS_PACKAGE":"com.a","IMG_URL":"http://127.0.0.1/img/a"}]})");
    // Art is read in a fixed order. The background fills slot 0, and the word "empty" is stored in
    // slot 1 without an extension and ends the reading, so slot 2 stays blank although the
    // document has an address for it.
    EXPECT_EQ(g_etcInfo[0].path, kImg + "bg.png");
    EXPECT_EQ(g_etcInfo[1].path, "empty");
    EXPECT_TRUE(g_etcInfo[2].path.empty());
    EXPECT_TRUE(more()->m_icons.empty()) << "apps are not read either";
}

TEST_F(MoreTest, WrongKindsReadAsDefaults) {
    start();
    // An object as deny list and a text as rate fall back to their defaults, so parsing goes on
    // and m_rate is 10. The number 7 becomes text and gets the extension like an address.
    more()->setMoreJson(R"({"DENY_APPID":{"a":1},"RATE":"x","BG_IMG_URL_COL":7,"PACKAGE":{"AOS_PACKAGE":"a"}})");
    EXPECT_EQ(more()->m_rate, 10);
    EXPECT_EQ(g_etcInfo[0].path, "7.png") << "a number reads in its text form";
    more()->setMoreJson(R"([{"PACKAGE":[]}])");
    // Fills all six art fields so that reading gets as far as PACKAGE, whose items are a number, a
    // text, an array and null; none of them yields an icon.
    more()->setMoreJson(R"({"RATE":1,"BG_IMG_URL_COL":"b","GOTIT_IMG_URL":"c","ICONBACK_IMG_URL":"d",
                            "MORE_IMG_URL":"e","START_IMG_URL":"f","X_IMG_URL":"g","PACKAGE":[1,"x",[],null]})");
    EXPECT_TRUE(more()->m_icons.empty());
}

TEST_F(MoreTest, AutomaticShowDraw) {
    struct {
        int rate;
        bool noAuto;
        bool first;
    } cases[] = {{100, false, true}, {0, false, false}, {100, true, false}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.rate);
        MoreManager::closeInstance();
        // A rule left from the row before could still serve the category document with the old
        // rate.
        fake->clearRules();
        serveImages();
        serveDocs(category(apps(12), "\"RATE\":" + std::to_string(c.rate) + ","));
        start("kr", c.noAuto);
        settle();
        ASSERT_TRUE(more()->m_bReady);
        // The order of these two calls matters. The first uses up the draw, so at rate 0 or with
        // automatic show off it answers false, and the second then answers true because the
        // catalogue is ready.
        EXPECT_EQ(more()->isMoreViewOk(), c.first);
        EXPECT_TRUE(more()->isMoreViewOk()) << "later checks answer readiness";
    }
}

TEST(CacheName, OnlyPlainNamesAreUsed) {
    // The name is what follows the last slash, or the whole text without one. Empty names, one or
    // two dots, and names with a backslash or NUL are refused; ...png passes because it names no
    // folder. The lengths 15 and 6 keep the NUL in the strings.
    struct {
        std::string url, name;
        bool safe;
    } cases[] = {{"http://h/a/b.png", "b.png", true}, {"b.png", "b.png", true},   {"http://h/a/", "", false},
                 {"http://h/.", ".", false},          {"http://h/..", "..", false}, {"http://h/..\\x", "..\\x", false},
                 {std::string("http://h/x\0.png", 15), std::string("x\0.png", 6), false}, {"http://h/...png", "...png", true}};
    for (auto& c : cases) {
        EXPECT_EQ(cachename::lastPathPart(c.url), c.name);
        EXPECT_EQ(cachename::isSafe(c.name), c.safe) << c.url;
    }
}

TEST_F(MoreTest, ParseSplitsWithoutEmptyTail) {
    // Empty items at the front or in the middle are kept, so a||b gives three, but a separator at
    // the end adds none: a|b| gives two.
    struct {
        const char* text;
        std::vector<std::string> items;
    } cases[] = {{"", {}}, {"a", {"a"}}, {"a|b|", {"a", "b"}}, {"a||b", {"a", "", "b"}}, {"|a", {"", "a"}}};
    for (auto& c : cases) {
        std::vector<std::string> out;
        MoreManager::parse(out, c.text, '|');
        EXPECT_EQ(out, c.items) << c.text;
    }
}

TEST_F(MoreTest, JavaEntriesValidateAndStart) {
    using javabridge::natives::moreSet;
    // The first call fails on the OS name and the second on the image type. Both return 0 just as
    // the accepted call below does, so the result does not tell success; the request count does.
    EXPECT_EQ(moreSet("AOS", "png", "kr", "com.own.game", "x", 1, 0), 0);
    EXPECT_EQ(moreSet("AOS_PACKAGE", "jpg", "kr", "com.own.game", "x", 1, 0), 0);
    world.step();
    EXPECT_EQ(fake->requestCount(), 0u) << "invalid arguments start nothing";

    // With 0 and 1 as its last arguments, this call leads to the row layout with automatic show
    // off, as checked below.
    EXPECT_EQ(moreSet("AOS_PACKAGE", "webp", "kr", "com.own.game", "x", 0, 1), 0);
    testkit::World::runOnOtherThread([] { javabridge::natives::installPackage("com.other.app1"); });
    // The request and the installed id are checked after a frame, which gives work handed over
    // from the other thread time to run on the main loop.
    world.step();
    ASSERT_EQ(fake->requestCount(), 1u);
    EXPECT_EQ(fake->request(0).url, kMain);
    EXPECT_EQ(more()->m_imgExt, ".webp");
    EXPECT_EQ(more()->m_screen, TOVE_SCREEN_ROW);
    EXPECT_TRUE(more()->m_bNoAutoShow);
    EXPECT_EQ(more()->m_installed, std::vector<std::string>{"com.other.app1"});
}

}  // namespace
