// The test kit: fresh worlds, stepping, input in design coordinates, node paths and records.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "engine/AudioPlayer.h"
#include "engine/engine.h"
#include "http/Client.h"
#include "http/FakeTransport.h"
#include "http/Request.h"
#include "http/Response.h"
#include "realtime/Standin.h"
#include "testkit/World.h"

using namespace engine;
using testkit::World;

namespace {

// A scene with a layer holding a few named, tagged, typed nodes.
struct Screen {
    Scene* scene;
    Layer* layer;
    Node* button;
    Node* panel;
    Node* inner;
    // Stays null when the system font label can't be created, so tests that need it assert on it
    // first.
    Label* title = nullptr;
};

// Builds scene > layer > panel > button > inner, with the title beside the panel. Button and inner
// share tag 12 on purpose, giving tag searches two matches. The panel at (100, 100) and the button
// at (10, 10) inside it put the button's box at (110, 110) to (160, 130), the numbers that the hit
// and touch tests rely on.
Screen build(World& w) {
    Screen s;
    s.scene = Scene::create();
    s.layer = Layer::create();
    s.scene->addChild(s.layer);
    s.panel = Node::create();
    s.panel->setName("panel");
    s.panel->setTag(3);
    s.panel->setPosition(100, 100);
    s.panel->setContentSize(Size(200, 200));
    s.layer->addChild(s.panel, 1);
    s.button = Node::create();
    s.button->setName("button");
    s.button->setTag(12);
    s.button->setContentSize(Size(50, 20));
    s.button->setPosition(10, 10);
    s.panel->addChild(s.button);
    s.inner = Node::create();
    s.inner->setTag(12);
    s.inner->setName("deep");
    s.button->addChild(s.inner);
    s.title = Label::createWithSystemFont("Hello", "Arial", 20);
    if (s.title) {
        s.title->setName("title");
        s.layer->addChild(s.title, 2);
    }
    w.run(s.scene);
    return s;
}

}  // namespace

TEST(World, GivesEachTestAFreshEngineAndScratchDirectories) {
    // Declared outside the block so the path can still be checked once its world is gone.
    std::string dir;
    Director* first = nullptr;
    {
        World w;
        dir = w.tempDir();
        first = Director::getInstance();
        EXPECT_TRUE(std::filesystem::is_directory(w.writableDir()));
        EXPECT_DOUBLE_EQ(Clock::nowSeconds(), testkit::WorldOptions().clockEpoch);
        EXPECT_EQ(Director::getInstance()->getVisibleSize(), Size(720, 1280));
        w.step(5);
        EXPECT_EQ(w.frames(), 5u);
        // Left in the first world on purpose: the second one must start with no diagnostics.
        diag("test", "left behind");
    }
    // Ending the world removes its scratch directory from the disk.
    EXPECT_FALSE(std::filesystem::exists(dir));
    World w2;
    EXPECT_EQ(w2.frames(), 0u);
    EXPECT_TRUE(w2.diagnostics().empty());
    (void)first;
}

TEST(World, AdvanceRoundsUpToWholeFrames) {
    World w;
    w.advance(1.f);
    EXPECT_EQ(w.frames(), 60u);
    // 0.01 s is 0.6 of a frame at 60 frames per second and is rounded up to one, so the count goes
    // from 60 to 61.
    w.advance(0.01f);
    EXPECT_EQ(w.frames(), 61u);
    EXPECT_NEAR(w.simTime(), 61.0 / 60.0, 1e-5);
}

TEST(World, StepUntilWaitsForOtherThreadsWithinItsLimits) {
    World w;
    std::atomic<bool> flag{false};
    std::thread t([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The flag is set on the engine thread, so it changes only if the waiting loop keeps
        // stepping the engine.
        Director::getInstance()->runOnEngineThread([&] { flag = true; });
    });
    // The simulated limit is set very high, leaving the 5 seconds of real time as the limit that
    // ends a failed wait.
    EXPECT_TRUE(w.stepUntil([&] { return flag.load(); }, 1000.f, 5.0));
    t.join();
    // Simulated limit.
    const uint64_t before = w.frames();
    EXPECT_FALSE(w.stepUntil([] { return false; }, 0.5f));
    // Half a simulated second at 60 frames per second is 30 frames.
    EXPECT_EQ(w.frames() - before, 30u);
}

TEST(World, FindsNodesByPath) {
    World w;
    Screen s = build(w);
    // Paths start below the running scene: "*" stands for one level, here the layer, while "**"
    // reaches any depth.
    EXPECT_EQ(w.find("*/panel/button"), s.button);
    EXPECT_EQ(w.find("*/#3/#12"), s.button);
    EXPECT_EQ(w.find("**/#12"), s.button);  // first in draw order
    EXPECT_EQ(w.findAllPath("**/#12").size(), 2u);
    EXPECT_EQ(w.find("**/deep"), s.inner);
    // With a start node given, the path is relative to that node, so the panel itself is not
    // named.
    EXPECT_EQ(w.find(s.panel, "button/deep"), s.inner);
    EXPECT_EQ(w.find("**/nothing"), nullptr);
    EXPECT_EQ(w.find("[Layer]"), s.layer);
    ASSERT_NE(s.title, nullptr);
    EXPECT_EQ(w.find("**/[Label]"), s.title);
    EXPECT_EQ(w.find("**/{text=Hello}"), s.title);
    // Filters in one step must all match: the label exists, but its text is "Hello".
    EXPECT_EQ(w.find("**/[Label]{text=Bye}"), nullptr);
    EXPECT_EQ(World::labelText(s.title), "Hello");
    EXPECT_EQ(w.runningLayer<Layer>(), s.layer);

    // Types the kit does not know can be taught.
    World::registerType("Deep", [](Node* n) { return n->getName() == "deep"; });
    EXPECT_EQ(w.find("**/[Deep]"), s.inner);
    auto all = w.findAll([](Node* n) { return n->getTag() == 12; });
    EXPECT_EQ(all.size(), 2u);

    // Frame names hold slashes; a filter keeps them whole.
    World::registerFrameSource([](Node* n, std::string* out) {
        // A source returns false for nodes it has no frame name for. Comparing the tag alone would
        // also match inner.
        if (n->getName() != "button" || n->getTag() != 12) return false;
        *out = "game/mh/btn_pause.webp";
        return true;
    });
    EXPECT_EQ(w.find("**/{frame=game/mh/btn_pause.webp}"), s.button);
    // The slashes inside the braces belong to the frame name, and the one after the closing brace
    // starts the next step.
    EXPECT_EQ(w.find("*/panel/{frame=game/mh/btn_pause.webp}/deep"), s.inner);
    EXPECT_EQ(World::frameName(s.button), "game/mh/btn_pause.webp");
}

TEST(World, InspectsVisibilityPositionsAndHits) {
    World w;
    Screen s = build(w);
    EXPECT_TRUE(w.isShown(s.button));
    // Hiding the parent is enough: the button's own visible flag is untouched, yet it no longer
    // counts as shown.
    s.panel->setVisible(false);
    EXPECT_FALSE(w.isShown(s.button));
    s.panel->setVisible(true);
    // Never added to a scene, so it is not shown although nothing has hidden it.
    Node* loose = Node::create();
    EXPECT_FALSE(w.isShown(loose));
    EXPECT_EQ(World::worldPos(s.button), Vec2(110, 110));
    // The point lies inside both the button's box and the panel's, which runs from (100, 100) to
    // (300, 300). The child is drawn after its parent and so comes first.
    auto hits = w.hitNodes(Vec2(120, 115));
    ASSERT_GE(hits.size(), 3u);
    EXPECT_EQ(hits[0], s.button);  // last drawn first
    EXPECT_EQ(hits[1], s.panel);
    std::string dump = w.dumpTree();
    EXPECT_NE(dump.find("tag=12 name='button'"), std::string::npos) << dump;
    EXPECT_NE(dump.find("text=\"Hello\""), std::string::npos) << dump;
}

TEST(World, InjectsTouchesAtDesignPointsOnAnyFrameSize) {
    testkit::WorldOptions opt;
    // This frame is 1.5 times the 720 x 1280 design size on both axes, so a touch passed on
    // without conversion would reach the listener at the wrong point.
    opt.frame = Size(1080, 1920);
    World w(opt);
    Screen s = build(w);
    std::vector<Vec2> began;
    int ended = 0, moved = 0;
    auto* l = TouchListenerOneByOne::create();
    l->onTouchBegan = [&](Touch* t, Event*) {
        began.push_back(t->getLocation());
        // Returning true claims the touch, and only a claimed touch goes on to the moved and ended
        // callbacks.
        return s.button->getWorldBoundingBox().containsPoint(t->getLocation());
    };
    l->onTouchMoved = [&](Touch*, Event*) { ++moved; };
    l->onTouchEnded = [&](Touch*, Event*) { ++ended; };
    Director::getInstance()->getEventDispatcher()->addListenerForNode(l, s.button);
    EXPECT_TRUE(w.tapNode(s.button));
    ASSERT_EQ(began.size(), 1u);
    // The tap lands on the button's centre: 110 + 50/2 = 135 and 110 + 20/2 = 120. The tolerance
    // covers rounding in the conversion to frame coordinates and back.
    EXPECT_TRUE(began[0].fuzzyEquals(Vec2(135, 120), 1e-3));
    EXPECT_EQ(ended, 1);
    const uint64_t f0 = w.frames();
    // The drag starts on the button and ends outside it. The end is still delivered because the
    // touch was claimed at its start.
    w.drag(Vec2(120, 115), Vec2(300, 115), 4, 2);
    // Four moves in total also means that the earlier tap sent none.
    EXPECT_EQ(moved, 4);
    EXPECT_EQ(ended, 2);
    EXPECT_EQ(w.frames() - f0, 10u);
    w.touchDown(7, Vec2(120, 115));
    // A cancelled touch must be dropped by the dispatcher too, or id 7 would stay active.
    w.touchCancel(7);
    EXPECT_EQ(Director::getInstance()->getEventDispatcher()->activeTouchCount(), 0u);
}

TEST(World, RecordsTransitionsAndSettings) {
    World w;
    build(w);
    Director::getInstance()->replaceScene(FadeTransition::create(0.5f, Scene::create()));
    // Slightly longer than the 0.5 s fade, so the transition has run its course.
    w.advance(0.6f);
    // The first record comes from build() running its scene, so the fade is at index 1.
    ASSERT_EQ(w.transitions().size(), 2u);
    EXPECT_EQ(w.transitions()[1].kind, "fade");
    ASSERT_NE(w.settings(), nullptr);
    w.settings()->setInt("K", 4);
    EXPECT_EQ(w.settings()->getInt("K"), 4);
}

TEST(World, ExtensionsLiveAsLongAsTheWorld) {
    struct Record {
        explicit Record(World& w) : dir(w.writableDir()) {}
        ~Record() { ++destroyed(); }
        // The counter sits in a function because a local class can't have static data members.
        static int& destroyed() {
            static int n = 0;
            return n;
        }
        std::string dir;
        int hits = 0;
    };
    // Must outlive the world, since the teardown callback writes to it while the world is ending.
    int torn = 0;
    {
        World w;
        w.extension<Record>().hits++;
        w.extension<Record>().hits++;
        // Both calls above reached the same object: the first creates the extension and later ones
        // return it. One destruction at the end confirms that there was a single instance.
        EXPECT_EQ(w.extension<Record>().hits, 2);
        EXPECT_EQ(w.extension<Record>().dir, w.writableDir());
        w.onTeardown([&] { ++torn; });
    }
    EXPECT_EQ(Record::destroyed(), 1);
    EXPECT_EQ(torn, 1);
}

TEST(World, TypesIntoWidgetsThatTakeText) {
    struct Field : Node {
        std::string text;
        bool typeTextForTests(const std::string& t) override {
            text += t;
            return true;
        }
    };
    World w;
    auto* f = new Field();
    EXPECT_TRUE(w.typeInto(f, "abc"));
    EXPECT_EQ(f->text, "abc");
    Node* plain = Node::create();
    // A plain node doesn't take text, and neither does null: both give false rather than a failure
    // inside typeInto.
    EXPECT_FALSE(w.typeInto(plain, "x"));
    EXPECT_FALSE(w.typeInto(nullptr, "x"));
    // Pairs with the new above, as the field was never handed to a parent that would release it.
    f->release();
}

namespace {

const char* kJ = "com/tovelan/util/JniMethods";
const char* kLangSig = "()Ljava/lang/String;";

std::string javaLanguage(World& w) {
    // The handler is run directly, which adds nothing to the call log; the test using this helper
    // expects an empty log right afterwards.
    auto h = w.java().handler(kJ, "getLanguage", kLangSig);
    if (!h) return "<missing>";
    auto v = (*h)({});
    auto* s = std::get_if<std::optional<std::string>>(&v);
    // A result of another type and a null Java string both end up as "<not a string>", which keeps
    // them apart from a missing handler.
    return s && *s ? **s : "<not a string>";
}

}  // namespace

TEST(World, SetsUpTheJavaSideWithAProfileOrEmpty) {
    struct Case {
        bool javaSide;
        javabridge::Profile profile;
        std::string language;
    } cases[] = {
        {true, javabridge::Profile::En, "en"},
        {true, javabridge::Profile::Ko, "ko_KR"},
        {true, javabridge::Profile::Eu, "de_DE"},
        {false, javabridge::Profile::En, "<missing>"},
    };
    for (const Case& c : cases) {
        testkit::WorldOptions o;
        o.javaSide = c.javaSide;
        o.javaProfile = c.profile;
        World w(o);
        EXPECT_EQ(javaLanguage(w), c.language);
        EXPECT_TRUE(w.java().calls().empty()) << "each world starts with an empty call log";
        // Left behind in every round, so the world made after the loop can show that nothing
        // carries over.
        w.java().defineConst(kJ, "extra", "()Z", true);
    }
    World w;
    EXPECT_FALSE(w.java().hasMethod(kJ, "extra", "()Z")) << "a test's own methods end with its world";
}

TEST(World, ReleasesJavaRepliesByFrameAndDropsThemWithTheWorld) {
    // Atomic because the replies change it on the Java thread while the test reads it here.
    std::atomic<int> ran{0};
    {
        World w;
        w.step();
        w.java().javaThread().post(3, [&] { ++ran; });
        // Adds 100 instead of 1, so a late run of this reply would show up clearly as 101.
        w.java().javaThread().post(1000, [&] { ran += 100; });
        w.step(2);
        // Waiting first makes the zero meaningful: a reply released too early would have finished
        // by now and been counted.
        w.java().javaThread().waitIdle();
        EXPECT_EQ(ran.load(), 0);
        w.step();
        w.java().javaThread().waitIdle();
        EXPECT_EQ(ran.load(), 1) << "released at the start of the third frame after posting";
    }
    World next;
    // More than the 1000 frames the dropped reply was waiting for, so it would have run if it had
    // survived its world.
    next.step(1100);
    next.java().javaThread().waitIdle();
    EXPECT_EQ(ran.load(), 1) << "a reply still queued at teardown never runs";
}

TEST(World, AnswersHttpFromTheFakeTransportUnlessTold) {
    int calls = 0;
    std::string body;
    {
        World w;
        // The rule also covers longer paths: the request for /doc/a.json below is answered by it.
        w.http().on(http::Method::GET, "http://127.0.0.1/doc").reply(200, "ok");
        auto send = [&](const std::string& url) {
            auto* r = http::Request::create();
            r->setUrl(url);
            r->setCallback([&](http::Client*, http::Response* res) {
                ++calls;
                body.assign(res->body().begin(), res->body().end());
            });
            http::Client::getInstance()->send(r);
        };
        send("http://127.0.0.1/doc/a.json");
        send("http://127.0.0.1/other");  // no rule: stays pending
        w.step(2);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(body, "ok");
        // Unanswered requests are logged as well, so both count although only one callback ran.
        ASSERT_EQ(w.http().requestCount(), 2u);
        EXPECT_EQ(w.http().request(1).url, "http://127.0.0.1/other");

        // A fake the test installs itself is the one the world reports.
        http::FakeTransport* own = http::FakeTransport::install();
        EXPECT_EQ(&w.http(), own);
    }
    testkit::WorldOptions o;
    o.fakeHttp = false;
    World real(o);
    EXPECT_EQ(dynamic_cast<http::FakeTransport*>(http::Client::getInstance()->getTransport()), nullptr);
    real.step(3);
    // Still 1 from the first block: neither its teardown nor the new world's steps complete the
    // pending request.
    EXPECT_EQ(calls, 1) << "a request pending at teardown is never called back";
}

TEST(World, RealtimeNameServerIsAFreshInProcessHub) {
    {
        World w;
        EXPECT_EQ(w.realtimeAddress(), "inproc://world");
        EXPECT_EQ(rtstandin::resolveNameServer(), "inproc://world");
        rtstandin::ScriptedPeer peer(w.realtimeAddress(), "app", "1.0", "peer");
        ASSERT_TRUE(peer.connectAndJoin());
        ASSERT_TRUE(peer.serviceUntil([&] { return peer.inRoom(); }));
        EXPECT_EQ(rtstandin::Hub::named("world")->roomCount(), 1u);
        rtstandin::Faults refuse;
        // Set after the peer has joined, so it can only affect later connections. The next world
        // must clear it for its own peer to get in.
        refuse.refuseHello = true;
        rtstandin::setFaults("", refuse);
    }
    World w;
    // The hub has the same name as before but none of its rooms, so the name leads to a new hub
    // for each world.
    EXPECT_EQ(rtstandin::Hub::named("world")->roomCount(), 0u);
    rtstandin::ScriptedPeer peer(w.realtimeAddress(), "app", "1.0", "peer");
    ASSERT_TRUE(peer.connectAndJoin());
    EXPECT_TRUE(peer.serviceUntil([&] { return peer.inRoom(); })) << "faults of the last test are gone";

    testkit::WorldOptions o;
    o.realtimeHub = "";
    // Cleared so that a value inherited from the shell can't supply an address and decide the
    // result.
    unsetenv("GAME_RT_ADDR");
    World none(o);
    EXPECT_EQ(none.realtimeAddress(), "");
    // The earlier world is still alive here, yet the newest world's setting is the one that
    // applies.
    EXPECT_EQ(rtstandin::resolveNameServer(), "");
}

TEST(World, ReadsTheAudioPlayersRecord) {
    {
        World w;
        w.audio().playMusic("mfx/mh_snd_menu_day_gift.wav", true);
        w.audio().playSound("mfx/btn_click.wav");
        EXPECT_EQ(w.audio().musicPath(), "mfx/mh_snd_menu_day_gift.wav");
        // Music is kept apart from effects, so only the click is counted.
        ASSERT_EQ(w.audio().effects().size(), 1u);
        EXPECT_EQ(w.audio().effects()[0].path, "mfx/btn_click.wav");
        // The path must lead to a real asset: playing a sound is recorded along with whether its
        // file was found.
        EXPECT_TRUE(w.audio().effects()[0].fileFound);
    }
    World w;
    EXPECT_TRUE(w.audio().effects().empty());
    EXPECT_FALSE(w.audio().isMusicPlaying());
}
