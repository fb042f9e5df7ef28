// The application launch through the native entry on the stand-ins: view, asset folders,
// first and later runs, the first screen, background and foreground, screen-size reports and
// the entry's holder.
#include <gtest/gtest.h>
#include <jni.h>
#include <json/json.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/AppManager.h"
#include "core/CoreConfig.h"
#include "core/GameApplication.h"
#include "core/LoadingLayer.h"
#include "core/SaveData.h"
#include "core/SaveData_mh.h"
#include "core/SaveInfoData_mh.h"
#include "core/VarList.h"
#include "core/VarList_mh.h"
#include "engine/Application.h"
#include "engine/AudioPlayer.h"
#include "engine/Director.h"
#include "engine/FileService.h"
#include "engine/Image.h"
#include "engine/KeyValueStore.h"
#include "engine/Skeleton.h"
#include "engine/Texture.h"
#include "engine/View.h"
#include "foundation/TnLayer.h"
#include "javabridge/JavaSide.h"
#include "javabridge/Jni.h"
#include "startup/AgreeManager.h"
#include "startup/AgreeScene.h"
#include "startup/Logo.h"
#include "testkit/World.h"

// Launches the whole application in-process against a simulated device and Java side, then checks
// what the launch left behind in settings, save files, search paths, view and running scene. A
// test makes a world, adjusts it, calls the launch and steps frames until the awaited state
// appears. The application, its manager, the director and several globals are shared by the whole
// process, so the fixture's shutdown must put them back before another world is made. Tests that
// launch repeatedly call that shutdown themselves between rounds. This declaration lets a test
// call the Java sound-resume entry directly.
extern "C" JNIEXPORT void JNICALL Java_com_tovelan_util_NativeMethods_NativeSetSoundResume(JNIEnv*, jclass);

namespace fs = std::filesystem;

namespace {

// The later-run test carries these files from one world to the next; tnsave0.sav is the Mahjong
// one that it leaves out in its second round.
const char* const kSaveFiles[] = {"tnsi.sav", "tnsave0.sav", "scsave.sav"};

// A file that cannot be opened gives an empty string and no error, so callers that depend on the
// content check its size or parse it.
std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces the whole file. The parent folder must already exist, because a failed open is not
// reported.
void writeBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A main layer that counts the lifecycle calls it receives.
class CountingLayer : public TnLayer {
public:
    // The counts are compared with exactly 1, so a pause or resume delivered twice fails as surely
    // as one that is missed.
    void onPause() override { ++pauses; }
    void onResume() override { ++resumes; }
    int pauses = 0;
    int resumes = 0;
};

class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Pins local time to one zone, so results do not depend on the machine; tzset makes the C
        // library take up the changed variable.
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override { shutDown(); }

    void makeWorld(javabridge::Profile profile = javabridge::Profile::En,
                   const testkit::WorldOptions& options = testkit::WorldOptions()) {
        // The profile argument wins over the one inside the options. The new world is constructed
        // before the pointer drops an old one, so call shutDown first when a world already exists;
        // otherwise the two overlap.
        testkit::WorldOptions o = options;
        o.javaProfile = profile;
        world.reset(new testkit::World(o));
    }
    void setLanguage(const std::string& code) {
        // Replaces the answer the game gets when it asks Java for the language. Call it after
        // makeWorld and before launch, since the launch picks the asset folder from it.
        javabridge::JavaSide::instance().defineConst(javabridge::kJniMethodsClass, "getLanguage",
                                                     "()Ljava/lang/String;", javabridge::jstr(code));
    }
    // The host's boot: the native entry, then the platform's run.
    int launch() {
        native_entry(javabridge::Jni::env());
        engine::Application* app = engine::Application::getInstance();
        // An ASSERT cannot be used in a function that returns a value. The -1 below makes the
        // caller's check for 0 stop the test instead.
        EXPECT_NE(app, nullptr);
        return app ? app->run() : -1;
    }
    // Gives null once the manager has been torn down, which the tests of the end of a run rely on.
    AppManager* manager() { return AppManager::peekAppManager(); }
    std::vector<std::string> searchPathsAfterRoot() {
        std::vector<std::string> paths = engine::FileService::getInstance()->getSearchPaths();
        // The root differs with the machine, so it is dropped and only the folders added by the
        // launch are compared, in search order.
        if (!paths.empty()) paths.erase(paths.begin());  // the asset root
        return paths;
    }
    void shutDown() {
        // The application goes first, while the world it uses still exists. The order matters: the
        // globals are put back next, then the world is destroyed, and the Java side is emptied
        // last. This also runs from TearDown after a test has called it itself, so each step has
        // to bear being repeated.
        native_exit();
        AgreeManager::closeInstance();
        // A process normally gets one manager and cannot make another after it is gone. Without
        // this call, the next launch in the same test program would fail.
        AppManager::allowRecreateForTests();
        resetCoreConfig();
        g_bAppInitEnd = false;
        g_pauseApp = false;
        // The engine's reset keeps the default texture format; the launch may have lowered it.
        engine::Texture::setDefaultPixelFormat(engine::PixelFormat::RGBA8888);
        world.reset();
        javabridge::JavaSide::instance().reset();
    }

    // Null before makeWorld and after shutDown, so tests may touch it only between the two.
    std::unique_ptr<testkit::World> world;
};

TEST_F(LaunchTest, FirstRunConfiguresTheViewWritesFreshSavesAndRunsTheLogoToTheMenu) {
    makeWorld();
    // Two different words at the two ends of the key show, when read back after the launch, that
    // the words arrive in their own places.
    coreConfig().packedTextureKey[0] = 0x11111111u;
    coreConfig().packedTextureKey[3] = 0x44444444u;
    engine::KeyValueStore* settings = world->settings();
    ASSERT_EQ(settings->getInt("plcnt", 0), 0);
    // The consent request comes just before the first scene is made: start-up has not ended yet.
    bool initEndAtConsent = true;
    // The flag starts as true, so the check below also fails if the consent request never comes.
    // The handler captures a local by reference and is therefore valid only within this test.
    world->java().define(javabridge::kGdprManagerClass, "consentRequest", "()V",
                         [&initEndAtConsent](const javabridge::Args&) {
                             initEndAtConsent = g_bAppInitEnd;
                             return javabridge::JValue{};
                         });

    ASSERT_EQ(launch(), 0);
    EXPECT_FALSE(initEndAtConsent);
    EXPECT_TRUE(g_bAppInitEnd);

    // Platform set-up.
    engine::ContextAttributes attrs = engine::View::getContextAttributes();
    EXPECT_TRUE(engine::View::contextAttributesSet());
    EXPECT_EQ(std::vector<int>({attrs.red, attrs.green, attrs.blue, attrs.alpha, attrs.depth, attrs.stencil}),
              std::vector<int>({8, 8, 8, 8, 24, 8}));
    engine::Director* d = engine::Director::getInstance();
    EXPECT_EQ(d->getProjection(), engine::Projection::TWO_D);
    EXPECT_DOUBLE_EQ(d->getAnimationInterval(), 1.0 / 60.0);
    EXPECT_FLOAT_EQ(d->getContentScaleFactor(), 1.f);
    engine::View* view = d->getView();
    EXPECT_EQ(view->getResolutionPolicy(), engine::ResolutionPolicy::EXACT_FIT);
    EXPECT_FLOAT_EQ(view->getDesignResolution().width, 720.f);
    EXPECT_FLOAT_EQ(view->getDesignResolution().height, 1280.f);
    EXPECT_FLOAT_EQ(g_txtScaleFactor, 1.f);
    std::array<uint32_t, 4> key = engine::PackedTextures::getKey();
    EXPECT_EQ(key[0], 0x11111111u);
    EXPECT_EQ(key[3], 0x44444444u);
    EXPECT_TRUE(engine::Image::isPackedPremultipliedAlpha());
    EXPECT_EQ(engine::Texture::getDefaultPixelFormat(), engine::PixelFormat::RGBA8888);
    // The English folder appears twice because the language folder is followed by a fixed English
    // fallback. The Korean run shows the two apart: kor, then en.
    EXPECT_EQ(searchPathsAfterRoot(), std::vector<std::string>({"gfx/game/small", "gfx/game/en", "gfx/game/en"}));

    // First run: identity, user list and both progress files.
    EXPECT_EQ(settings->getInt("plcnt", 0), 1);
    const std::string uuid = settings->getString("UUID", "");
    EXPECT_EQ(uuid.size(), 16u);
    EXPECT_NE(uuid, "1777262808680620");
    EXPECT_TRUE(settings->getBool("STAGE_OPEN_ON", false));
    AppManager* app = manager();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->m_userIndex, 0);
    EXPECT_EQ(app->m_userName, "local");
    EXPECT_FLOAT_EQ(app->m_saveInfoData->getAppData(0, 0), 1.f);
    EXPECT_EQ(app->m_saveInfoData->getUserName(0), "local");
    EXPECT_FLOAT_EQ(app->m_saveData_mh->getAppData(0, 1), 100.f);
    for (const char* name : kSaveFiles) EXPECT_TRUE(fs::exists(fs::path(world->writableDir()) / name)) << name;

    // Not Korean: the display name for the cross-promotion, the consent dialog, the logo.
    EXPECT_EQ(settings->getString("CDN_CROSS_NOTION_KOAPPNAME", "?"), app->getstringDataStr("mh_appname"));
    EXPECT_EQ(world->java().callsTo("consentRequest").size(), 1u);
    // Counting the records, instead of looking for one, also catches a start-up line that is
    // logged twice.
    int mainLines = 0;
    for (const engine::LogRecord& r : world->log())
        if (r.tag == "main") {
            ++mainLines;
            EXPECT_EQ(r.priority, engine::LogPriority::DEBUG);
        }
    EXPECT_EQ(mainLines, 1);

    world->step();
    Logo* logo = world->runningLayer<Logo>();
    ASSERT_NE(logo, nullptr);
    // The logo hands over to the loading layer some frames after it appears, so the test steps
    // until its flag is set and only then reads the loading target.
    ASSERT_TRUE(world->stepUntil([logo] { return logo->m_bHandedOver; }, 5));
    EXPECT_EQ(app->m_loadingLayer->m_target, LOADING_MENU);
    // The check for an empty list comes first because back() on an empty vector is undefined.
    ASSERT_TRUE(world->stepUntil(
        [this] { return !world->transitions().empty() && world->transitions().back().incomingType == "MenuScene"; },
        70));
}

TEST_F(LaunchTest, KoreanFirstRunShowsTheAgreementBeforeAnythingElse) {
    makeWorld(javabridge::Profile::Ko);
    ASSERT_EQ(launch(), 0);
    EXPECT_EQ(searchPathsAfterRoot(), std::vector<std::string>({"gfx/game/small", "gfx/game/kor", "gfx/game/en"}));
    world->step();
    // One frame after the launch the agreement is the running layer in place of the logo. Start-up
    // still counts as ended, as the flag checked below shows, so the agreement is not part of it.
    EXPECT_NE(world->runningLayer<AgreeScene>(), nullptr);
    EXPECT_EQ(world->runningLayer<Logo>(), nullptr);
    // The consent dialog and the display name belong to the logo path.
    EXPECT_TRUE(world->java().callsTo("consentRequest").empty());
    EXPECT_FALSE(world->settings()->hasKey("CDN_CROSS_NOTION_KOAPPNAME"));
    EXPECT_TRUE(g_bAppInitEnd);
}

TEST_F(LaunchTest, LaterRunLoadsTheSavesAndKeepsTheIdentity) {
    // A first run whose progress then changes: gold 777, Shisen-sho stage 5 cleared.
    makeWorld();
    ASSERT_EQ(launch(), 0);
    manager()->m_saveData_mh->setAppData(0, 1, 777.f);
    manager()->m_saveData->setSingleStageCleared(0, 0, 5, 1);
    manager()->saveSaveData();
    // The bytes are held in memory because the world whose folder contains the files is destroyed
    // by the shutdown that follows.
    std::map<std::string, std::string> files;
    for (const char* name : kSaveFiles) files[name] = readBytes(fs::path(world->writableDir()) / name);
    shutDown();

    struct Case {
        bool mahjongFilePresent;
        float gold;
    };
    // With all files present the changed gold of 777 returns. Without the Mahjong file that slot
    // falls back to 100, the same value a first run writes, while the rest of the progress is
    // kept.
    for (const Case& c : {Case{true, 777.f}, Case{false, 100.f}}) {
        SCOPED_TRACE(c.mahjongFilePresent ? "all files" : "no Mahjong file");
        makeWorld();
        for (const auto& f : files)
            if (c.mahjongFilePresent || f.first != "tnsave0.sav")
                writeBytes(fs::path(world->writableDir()) / f.first, f.second);
        // The new world's settings are seeded as if one run had happened, so the launch must count
        // up to 2 and leave the identity alone. A fresh start would give 1 and a new identity.
        world->settings()->setInt("plcnt", 1);
        world->settings()->setString("UUID", "0123456789ABCDEF");

        ASSERT_EQ(launch(), 0);
        EXPECT_EQ(world->settings()->getInt("plcnt", 0), 2);
        EXPECT_EQ(world->settings()->getString("UUID", ""), "0123456789ABCDEF");
        AppManager* app = manager();
        EXPECT_FLOAT_EQ(app->m_saveData_mh->getAppData(0, 1), c.gold);
        // The shared Shisen-sho progress survives a lost Mahjong file.
        EXPECT_EQ(app->m_saveData->getSingleStageCleared(0, 0, 5), 1);
        EXPECT_TRUE(fs::exists(fs::path(world->writableDir()) / "tnsave0.sav"));
        shutDown();
    }
}

// Stage files whose record count (their first four bytes) names more records than their
// offset table can hold: the start-up takes no stages from them and says so in the log; the
// launch reaches the menu with a progress of no stages.
TEST_F(LaunchTest, StageFilesNamingMoreRecordsThanTheyHoldGiveNoStages) {
    makeWorld();
    const fs::path overlay = fs::path(world->tempDir()) / "stages";
    fs::create_directories(overlay / "raw");
    // The overlay is put ahead of the shipped assets, so edited copies under the same relative
    // names are found first and the shipped files stay untouched.
    engine::FileService::getInstance()->addSearchPath(overlay.string() + "/", true);
    const char* const files[] = {"raw/mh_stage_all.dat", "raw/stage_all.dat"};
    const std::string shipped = readBytes(fs::path(world->assetRoot()) / files[0]);
    ASSERT_GT(shipped.size(), 20u);
    // The table's capacity is what remains after the first 20 bytes, at 4 bytes an entry. A file
    // of 4420 bytes would hold 1100 entries: a header of 1100 is accepted and 1101 gives 0.
    const uint32_t fits = static_cast<uint32_t>((shipped.size() - 20) / 4);
    // The cases sit on both sides of the limit. The last two are the largest signed value and one
    // that turns negative when read as a signed int; both must give 0 and not a huge or negative
    // count.
    const struct {
        uint32_t header;
        int count;
    } cases[] = {{1000u, 1000}, {fits, static_cast<int>(fits)}, {fits + 1, 0}, {0x7FFFFFFFu, 0}, {0xFFFFFFFFu, 0}};
    auto withHeader = [](std::string bytes, uint32_t n) {
        // The count is stored with its highest byte first: 1000 becomes 00 00 03 E8. The bytes
        // come in by value, so the shipped content can be reused for the next case.
        for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(n >> (24 - 8 * i));
        return bytes;
    };
    for (const auto& c : cases) {
        writeBytes(overlay / files[0], withHeader(shipped, c.header));
        EXPECT_EQ(AppManager::stageRecordCount(files[0]), c.count) << c.header;
    }
    // Both files at the largest count: checked before a launch builds a progress on them.
    for (const char* name : files)
        writeBytes(overlay / name, withHeader(readBytes(fs::path(world->assetRoot()) / name), 0x7FFFFFFFu));
    // Stops the test here if an edited file is not the one being read; the launch would otherwise
    // run on good data and prove nothing.
    for (const char* name : files) ASSERT_EQ(AppManager::stageRecordCount(name), 0) << name;
    // The counting calls above may already have logged warnings about these files. Clearing the
    // log means that the warnings found below come from the launch.
    engine::clearLog();

    ASSERT_EQ(launch(), 0);
    AppManager* app = manager();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->m_stageCount_mh, 0);
    EXPECT_EQ(app->m_stageFileCount_mh, 0);
    EXPECT_EQ(app->m_stageCount, 0);
    EXPECT_EQ(app->m_stageFileCount, 0);
    for (const char* name : files) {
        bool logged = false;
        for (const engine::LogRecord& r : world->log())
            logged = logged || (r.priority == engine::LogPriority::WARN && r.message.find(name) != std::string::npos);
        EXPECT_TRUE(logged) << name;
    }
    for (const char* save : {"tnsave0.sav", "scsave.sav"}) {
        std::string text = readBytes(fs::path(world->writableDir()) / save);
        // The saves are stored encoded; this decodes the buffer in place, and only then can it be
        // parsed as JSON.
        AppManager::decBytes(&text[0], static_cast<int>(text.size()));
        Json::Value root;
        ASSERT_TRUE(Json::Reader().parse(text, root)) << save;
        EXPECT_EQ(root["levelStageDataString"].asString().size(), 16u) << save;  // the 8-byte head alone
    }
    world->step();
    Logo* logo = world->runningLayer<Logo>();
    ASSERT_NE(logo, nullptr);
    ASSERT_TRUE(world->stepUntil([logo] { return logo->m_bHandedOver; }, 5));
    ASSERT_TRUE(world->stepUntil(
        [this] { return !world->transitions().empty() && world->transitions().back().incomingType == "MenuScene"; },
        70));
    // Runs the menu for a while after it has come in, so that code working with zero stages is
    // exercised beyond the transition itself.
    world->step(30);
}

TEST_F(LaunchTest, LanguageCodesChooseTheAssetFolder) {
    // Letter case does not matter, and a region does not hide a known language. Both id and in
    // lead to the in folder. Chinese splits by script or region: Hant and hk go to zh_tw, the
    // other forms here to zh_cn. An empty, unknown or one-letter code gets English.
    const std::pair<const char*, const char*> cases[] = {
        {"pt_BR", "gfx/game/pt"},    {"id", "gfx/game/in"},       {"in_ID", "gfx/game/in"},
        {"zh-Hant", "gfx/game/zh_tw"}, {"ZH_hk", "gfx/game/zh_tw"}, {"zh_CN", "gfx/game/zh_cn"},
        {"zh", "gfx/game/zh_cn"},    {"zh-Hans", "gfx/game/zh_cn"}, {"KO", "gfx/game/kor"},
        {"ja_JP", "gfx/game/ja"},    {"de_DE", "gfx/game/de"},    {"tr", "gfx/game/tr"},
        {"hi_IN", "gfx/game/hi"},    {"vi", "gfx/game/vi"},       {"th", "gfx/game/th"},
        {"", "gfx/game/en"},         {"nl_NL", "gfx/game/en"},    {"k", "gfx/game/en"},
    };
    for (const auto& c : cases) EXPECT_STREQ(GameApplication::languageFolder(c.first), c.second) << c.first;
    // The heights lie on both sides of the 1280 design height, and the same folder is expected for
    // them all.
    for (float h : {100.f, 1280.f, 1281.f, 5000.f})
        EXPECT_STREQ(GameApplication::resolutionFolder(h).directory, "gfx/game/small") << h;
}

TEST_F(LaunchTest, SearchPathsPixelFormatAndTextScaleFollowTheDevice) {
    struct Case {
        const char* language;
        float w, h;
        const char* folder;
        engine::PixelFormat format;
        float textScale;
    };
    // The text scale is the smaller of width / 720 and height / 1280. For 320 x 480 these are
    // 0.444 and 0.375, so 0.375 is expected; 1080 x 1920 gives 1.5 both ways. Only the smallest
    // screen here lowers the texture format, which is why shutDown has to restore it.
    const Case cases[] = {
        {"pt_BR", 1080.f, 1920.f, "gfx/game/pt", engine::PixelFormat::RGBA8888, 1.5f},
        {"zh-Hant", 320.f, 480.f, "gfx/game/zh_tw", engine::PixelFormat::RGBA4444, 0.375f},
        {"", 480.f, 800.f, "gfx/game/en", engine::PixelFormat::RGBA8888, 0.625f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        testkit::WorldOptions o;
        o.frame = engine::Size(c.w, c.h);
        makeWorld(javabridge::Profile::En, o);
        setLanguage(c.language);
        ASSERT_EQ(launch(), 0);
        EXPECT_EQ(searchPathsAfterRoot(), std::vector<std::string>({"gfx/game/small", c.folder, "gfx/game/en"}));
        EXPECT_EQ(engine::Texture::getDefaultPixelFormat(), c.format);
        EXPECT_FLOAT_EQ(g_txtScaleFactor, c.textScale);
        shutDown();
    }
}

TEST_F(LaunchTest, WithoutAViewTheLaunchMakesItsOwnWindow) {
    testkit::WorldOptions o;
    o.createView = false;
    makeWorld(javabridge::Profile::En, o);
    ASSERT_EQ(engine::Director::getInstance()->getView(), nullptr);
    ASSERT_EQ(launch(), 0);
    engine::View* view = engine::Director::getInstance()->getView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getTitle(), "Lorentavium 2");
    EXPECT_FLOAT_EQ(view->getFrameSize().width, 480.f);
    EXPECT_FLOAT_EQ(view->getFrameSize().height, 960.f);
    // Width decides here: 480 / 720 is about 0.667, while 960 / 1280 would be 0.75.
    EXPECT_FLOAT_EQ(g_txtScaleFactor, 480.f / 720.f);
    EXPECT_FLOAT_EQ(view->getDesignResolution().width, 720.f);
    world->step();
    EXPECT_NE(world->runningLayer<Logo>(), nullptr);
}

TEST_F(LaunchTest, BackgroundPausesEverythingAndOnlyTheSoundResumeBringsTheMusicBack) {
    makeWorld();
    ASSERT_EQ(launch(), 0);
    world->step();
    engine::AudioPlayer& audio = world->audio();
    audio.playMusic("mfx/mh/snd01.wav", true);
    const unsigned effect = audio.playSound("mfx/btn_click.wav", true);
    // The test holds its own reference to the layer, so it can still read the counts whatever the
    // manager does, and must release it at the end.
    CountingLayer* layer = new CountingLayer();
    layer->init();
    manager()->setMainLayer(layer);
    engine::Director* d = engine::Director::getInstance();

    world->background();
    EXPECT_TRUE(g_pauseApp);
    EXPECT_TRUE(d->isPaused());
    EXPECT_FALSE(d->isAnimating());
    EXPECT_EQ(audio.musicState(), engine::MusicState::PAUSED);
    EXPECT_EQ(audio.soundState(effect), engine::SoundState::PAUSED);
    EXPECT_EQ(layer->pauses, 1);
    // The game clock stands still while the director is paused.
    const int64_t clock = manager()->m_clockMs;
    // Thirty frames are stepped while paused; an unchanged clock shows that game time is held back
    // and not merely slowed.
    world->step(30);
    EXPECT_EQ(manager()->m_clockMs, clock);

    world->foreground();
    EXPECT_FALSE(d->isPaused());
    EXPECT_TRUE(d->isAnimating());
    EXPECT_EQ(layer->resumes, 1);
    // Returning to the foreground restarts the director and notifies the layer, but leaves music,
    // effect and the pause flag as they were. Those wait for a separate request from Java.
    EXPECT_EQ(audio.musicState(), engine::MusicState::PAUSED);
    EXPECT_EQ(audio.soundState(effect), engine::SoundState::PAUSED);
    EXPECT_TRUE(g_pauseApp);

    // The Java side's sound-resume request, from its own thread.
    testkit::World::runOnOtherThread(
        [] { Java_com_tovelan_util_NativeMethods_NativeSetSoundResume(javabridge::Jni::env(), nullptr); });
    // The flag drops within the call itself, while the music needs further frames, hence the
    // stepping below. The looping effect is not brought back by this request.
    EXPECT_FALSE(g_pauseApp);
    ASSERT_TRUE(world->stepUntil([&audio] { return audio.musicState() == engine::MusicState::PLAYING; }, 1));
    EXPECT_EQ(audio.soundState(effect), engine::SoundState::PAUSED);

    // The manager must let go of the layer before the test gives up its reference, so that it is
    // not left with a pointer to a deleted object.
    manager()->setMainLayer(nullptr);
    layer->release();
}

TEST_F(LaunchTest, ScreenSizeReportsResizeTheViewOnlyWhenTheSizeChanges) {
    makeWorld();
    ASSERT_EQ(launch(), 0);
    engine::Application* app = engine::Application::getInstance();
    engine::View* view = engine::Director::getInstance()->getView();

    // Equal to the current frame: nothing happens (the design size set here stays).
    view->setDesignResolution(360.f, 640.f, engine::ResolutionPolicy::EXACT_FIT);
    app->onScreenSizeChanged(720, 1280);
    EXPECT_FLOAT_EQ(view->getDesignResolution().width, 360.f);
    // Not positive: ignored.
    app->onScreenSizeChanged(0, 1920);
    app->onScreenSizeChanged(1080, -1);
    EXPECT_FLOAT_EQ(view->getFrameSize().width, 720.f);
    EXPECT_FLOAT_EQ(view->getFrameSize().height, 1280.f);

    // A real change updates the frame and also restores the 720 x 1280 design size, replacing the
    // marker. The shape differs from the design, and exact fit is still kept.
    app->onScreenSizeChanged(1080, 2340);
    EXPECT_FLOAT_EQ(view->getFrameSize().width, 1080.f);
    EXPECT_FLOAT_EQ(view->getFrameSize().height, 2340.f);
    EXPECT_FLOAT_EQ(view->getDesignResolution().width, 720.f);
    EXPECT_FLOAT_EQ(view->getDesignResolution().height, 1280.f);
    EXPECT_EQ(view->getResolutionPolicy(), engine::ResolutionPolicy::EXACT_FIT);

    // A view that never had a design size gets exact fit.
    engine::View* fresh = engine::View::createHeadless(engine::Size(720.f, 1280.f));
    engine::Director::getInstance()->setView(fresh);
    // Confirms that the new view starts without a policy, so the exact fit found afterwards must
    // come from the size report.
    ASSERT_EQ(fresh->getResolutionPolicy(), engine::ResolutionPolicy::UNDEFINED);
    app->onScreenSizeChanged(1440, 2560);
    EXPECT_EQ(fresh->getResolutionPolicy(), engine::ResolutionPolicy::EXACT_FIT);
    EXPECT_FLOAT_EQ(fresh->getDesignResolution().height, 1280.f);
}

// The end of a run as the host makes it: the application object goes, then the frame in which
// the director ends. Skeleton nodes of the running scene are still shown when the manager goes;
// their data are disposed only after the scene, so nothing reports data disposed under a node.
TEST_F(LaunchTest, TheEndOfARunDisposesSkeletonDataOnlyAfterTheRunningScene) {
    makeWorld();
    ASSERT_EQ(launch(), 0);
    world->step();
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    ASSERT_NE(scene, nullptr);
    for (const char* name : {"spine/mahjong", "spine/ui"}) {
        engine::skel::SkeletonNode* node =
            manager()->createWithFile(std::string(name) + ".json", std::string(name) + ".atlas", 1.f);
        ASSERT_NE(node, nullptr) << name;
        scene->addChild(node);
        // The nodes must really be using their data before the end, or the order of disposal would
        // not be tested.
        ASSERT_TRUE(node->isInUse());
    }
    world->step(2);
    // Earlier notes are dropped, so the check at the end sees only what the teardown itself
    // reports.
    engine::clearDiagnostics();

    // This destroys the manager at once but only asks the director to end. The scene and its nodes
    // live on until the next main loop, which is why one more frame is run by hand before the
    // diagnostics are read.
    native_exit();
    EXPECT_EQ(manager(), nullptr);
    engine::Director* d = engine::Director::getInstance();
    ASSERT_TRUE(d->isEndRequested());
    d->mainLoop(1.f / 60.f);
    EXPECT_TRUE(d->isEnded());
    EXPECT_TRUE(world->diagnostics("skeleton").empty()) << world->diagnosticsText();
}

TEST_F(LaunchTest, TheHolderReplacesAndDestroysTheApplicationObject) {
    makeWorld();
    ASSERT_EQ(launch(), 0);
    engine::Application* first = engine::Application::getInstance();
    // Music is started so that the NONE state checked later proves the teardown stopped it.
    world->audio().playMusic("mfx/mh/snd01.wav", true);
    ASSERT_NE(manager(), nullptr);

    // A second entry call: a new object, and the old one torn down in the game's order.
    native_entry(javabridge::Jni::env());
    engine::Application* second = engine::Application::getInstance();
    ASSERT_NE(second, nullptr);
    // The first pointer is only compared, never followed, because its object has been destroyed by
    // the second entry call.
    EXPECT_NE(second, first);
    EXPECT_EQ(manager(), nullptr);
    EXPECT_EQ(world->audio().musicState(), engine::MusicState::NONE);
    EXPECT_TRUE(engine::Director::getInstance()->isEndRequested());
    EXPECT_FALSE(g_pauseApp);
    // The process's manager is gone for good: the new launch fails instead of crashing.
    EXPECT_NE(second->run(), 0);

    native_exit();
    EXPECT_EQ(engine::Application::getInstance(), nullptr);
    // Calling the exit with no application held must do nothing, as the shared shutdown will call
    // it once more after this test.
    native_exit();  // nothing held any more
    engine::clearDiagnostics();  // the engine notes the second application object
}

}  // namespace
