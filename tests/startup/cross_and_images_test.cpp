// Cross-promotion settings and the image downloader.
#include "StartupFixture.h"

#include "engine/Layer.h"
#include "engine/Sprite.h"
#include "javabridge/Natives.h"

namespace {

using CrossTest = StartupTest;

// Exercises the cross-promotion settings through the CrossManager singleton and the key-value
// store, then image downloads from request to placed sprite. The settings tests compare getters,
// stored keys and the store's flush counter, so a value that was not written to disk shows up. The
// downloader tests share a scene and a target node built in SetUp. A request goes to the fake
// transport, is answered by its index, and world.step lets the answer reach the main loop before
// files, children and the list of pending downloaders are checked.
TEST_F(CrossTest, DefaultsOfTheSettings) {
    CrossManager* c = CrossManager::getInstance();
    EXPECT_FALSE(c->getCrossOn());
    EXPECT_EQ(c->getCrossCnt(), 0);
    // Index 7 was not written, so both lookups answer with the word "empty" rather than an empty
    // string.
    EXPECT_EQ(c->getCrossUrl(7), "empty");
    EXPECT_EQ(c->getCrossPackage(7), "empty");
    EXPECT_TRUE(c->getNotiOn());
    EXPECT_EQ(c->getCrossCDNOrientation(), "col");
    c->setCrossCDNOrientation(ORIENTAL_ROW);
    EXPECT_EQ(c->getCrossCDNOrientation(), "row");
}

TEST_F(CrossTest, EnableFlagAndSwitchingOff) {
    CrossManager* c = CrossManager::getInstance();
    c->setCrossOn(true);
    c->setCrossCnt(3);
    c->setCrossIndex(2);
    c->setCrossUrl(0, "http://127.0.0.1/x.png");
    // Taken after the setters above, which flush by themselves, so the comparison below shows just
    // what setCrossCDNEnable(true) does.
    const int flushes = kvs()->getFlushCount();
    c->setCrossCDNEnable(true);
    EXPECT_TRUE(c->getCrossCDNEnable());
    EXPECT_EQ(kvs()->getFlushCount(), flushes) << "switching on touches no setting";
    EXPECT_TRUE(c->getCrossOn());

    // Switching off puts the count 3 and the index 2 back to 0 but keeps the address of entry 0,
    // so code that reads entries has to go by the count and not by whether an address is present.
    c->setCrossCDNEnable(false);
    EXPECT_FALSE(c->getCrossCDNEnable());
    EXPECT_FALSE(c->getCrossOn());
    EXPECT_EQ(c->getCrossCnt(), 0);
    EXPECT_EQ(c->getCrossIndex(), 0);
    EXPECT_EQ(c->getCrossUrl(0), "http://127.0.0.1/x.png") << "entries stay";
}

// No explicit flush follows the two setters, so their values survive the reset only if the setters
// write to disk themselves. The index becomes part of the key: 4 gives CDN_CROSS_PACKAGE4.
TEST_F(CrossTest, SettersFlushAtOnce) {
    CrossManager* c = CrossManager::getInstance();
    c->setNotiOnKoreanAppname("Lorentavium 2");
    c->setCrossPackage(4, "com.other");
    engine::KeyValueStore::resetForTests();  // a restart reads the file
    EXPECT_EQ(kvs()->getString("CDN_CROSS_NOTION_KOAPPNAME", ""), "Lorentavium 2");
    EXPECT_EQ(kvs()->getString("CDN_CROSS_PACKAGE4", ""), "com.other");
}

TEST_F(CrossTest, StorePageAndNativeEntry) {
    cross_goMarketApp(4, "com.other.app");
    auto calls = java().callsTo("cross_goMarketApp");
    ASSERT_EQ(calls.size(), 1u);
    // JNI notation for an int and a String, returning void. It has to agree with the Java method
    // exactly, or the lookup finds nothing.
    EXPECT_EQ(calls[0].sig, "(ILjava/lang/String;)V");
    EXPECT_EQ(calls[0].args.at(0), javabridge::JValue(int32_t(4)));
    EXPECT_EQ(calls[0].args.at(1), jstr("com.other.app"));

    const int flushes = kvs()->getFlushCount();
    // The entry is called off the game's thread, and the step gives work posted to the main loop
    // its chance to run. The unchanged flush count and the missing key then show that nothing was
    // stored.
    testkit::World::runOnOtherThread(
        [] { EXPECT_EQ(javabridge::natives::crossSet("a", "b", "c", 9, "d", "e"), 0); });
    world.step();
    EXPECT_EQ(kvs()->getFlushCount(), flushes);
    EXPECT_FALSE(kvs()->hasKey("CDN_CROSS_URL0"));
}

class ImageDownloaderTest : public StartupTest {
 protected:
    // init creates the list that listed() reads through a static pointer, so it runs before the
    // first request. The hook collects reported file names, which lets a test tell a stored
    // download from a failed one.
    void SetUp() override {
        StartupTest::SetUp();
        ImageDownloader::init();
        startupHooks().addDownImgFile = [this](const std::string& name) { recorded.push_back(name); };
        scene = engine::Scene::create();
        target = engine::Layer::create();
        target->setContentSize(engine::Size(120, 90));
        scene->addChild(target);
        world.run(scene);
    }
    size_t listed() const { return ImageDownloader::s_imageDownLoaderArray->size(); }
    std::vector<std::string> recorded;
    engine::Scene* scene = nullptr;
    engine::Layer* target = nullptr;
};

TEST_F(ImageDownloaderTest, PlacedOnTheNodeWhenItArrives) {
    // The image is 60 wide, so the requested width of 30 gives a scale of 30 / 60 = 0.5, while -1
    // leaves the height at scale 1.
    ImageDownloader* d = ImageDownloader::SendHttpRequest("http://127.0.0.1/i/a.png", target, "a.png", 30, -1, true,
                                                          10, 20, 0.5f, 0.5f);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(listed(), 1u);
    ASSERT_EQ(fake->requestCount(), 1u);
    EXPECT_EQ(fake->request(0).tag, "a.png");
    fake->reply(0, 200, fixtureBytes("icon60.png"));
    world.step(2);
    EXPECT_EQ(listed(), 0u);
    EXPECT_EQ(recorded, std::vector<std::string>{"a.png"});
    ASSERT_EQ(target->getChildren().size(), 1u);
    engine::Node* sprite = target->getChildren().at(0);
    EXPECT_FLOAT_EQ(sprite->getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(sprite->getScaleY(), 1.f);
    EXPECT_FLOAT_EQ(sprite->getPositionX(), 10.f);

    // Present now: placed at once, nothing requested.
    EXPECT_EQ(ImageDownloader::SendHttpRequest("http://127.0.0.1/i/a.png", target, "a.png"), nullptr);
    EXPECT_EQ(fake->requestCount(), 1u);
    EXPECT_EQ(target->getChildren().size(), 2u);
    EXPECT_FLOAT_EQ(target->getChildren().at(1)->getScaleX(), 2.f) << "the node's own size: 120 / 60";
}

TEST_F(ImageDownloaderTest, UnsafeOrEmptyNamesAreRefused) {
    putWritable("tnsi.sav", "user list");
    // The explicit length of 13 keeps the NUL inside the last name. Passed on through c_str() it
    // reads as tnsi.sav, the file written above, whose contents must come through unchanged.
    const std::string names[] = {"", ".", "..", "../tnsi.sav", "a\\b", std::string("tnsi.sav\0.png", 13)};
    for (const std::string& n : names) {
        EXPECT_EQ(ImageDownloader::SendHttpRequestdown("http://127.0.0.1/i/x.png", n.c_str()), nullptr);
        std::string withNul = n;
        EXPECT_EQ(ImageDownloader::SendHttpRequest("http://127.0.0.1/i/x.png", target, withNul.c_str()), nullptr);
    }
    EXPECT_EQ(ImageDownloader::SendHttpRequestdown("", "ok.png"), nullptr);
    EXPECT_EQ(fake->requestCount(), 0u);
    EXPECT_EQ(readWritable("tnsi.sav"), "user list");
}

TEST_F(ImageDownloaderTest, FailedAnswerWritesNothingAndForgetsTheObserver) {
    ImageDownloader::SendHttpRequest("http://127.0.0.1/i/b.png", target, "b.png");
    fake->reply(0, 404, "no");
    world.step(2);
    // The 404 carries a body, "no". Were it stored as b.png, the next call would take the file as
    // present and not ask again.
    EXPECT_FALSE(writableExists("b.png"));
    EXPECT_TRUE(recorded.empty());
    EXPECT_TRUE(target->getChildren().empty());
    EXPECT_EQ(listed(), 0u);
}

TEST_F(ImageDownloaderTest, PlainDownloadAndExistingFile) {
    ASSERT_NE(ImageDownloader::SendHttpRequestdown("http://127.0.0.1/i/c.png", "c.png"), nullptr);
    fake->reply(0, 200, "bytes");
    world.step(2);
    EXPECT_EQ(readWritable("c.png"), "bytes");
    // The stored body is not an image, yet the second call makes no request: the file's presence
    // is enough here.
    EXPECT_EQ(ImageDownloader::SendHttpRequestdown("http://127.0.0.1/i/c.png", "c.png"), nullptr);
    EXPECT_EQ(fake->requestCount(), 1u);
}

TEST_F(ImageDownloaderTest, DetachedTargetsAndDestroyedListAreSafe) {
    ImageDownloader::SendHttpRequest("http://127.0.0.1/i/d.png", target, "d.png");
    ImageDownloader::SendHttpRequest("http://127.0.0.1/i/e.png", target, "e.png");
    // Both requests are still open. After this call their target node may be removed, and the
    // first answer still writes its file.
    ImageDownloader::setNowArrayNoAvailable();
    scene->removeChild(target);  // the node may go now
    fake->reply(0, 200, fixtureBytes("icon60.png"));
    world.step(2);
    EXPECT_TRUE(writableExists("d.png"));

    ImageDownloader::destroy();
    fake->reply(1, 200, fixtureBytes("icon60.png"));
    world.step(2);
    EXPECT_FALSE(writableExists("e.png")) << "answers after the list is gone are dropped";
    // Rebuilds the list after destroy, so the static state is again as SetUp left it.
    ImageDownloader::init();
}

}  // namespace
