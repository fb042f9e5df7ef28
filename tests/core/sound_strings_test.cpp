/*
 * Checks the manager's sound and string handling against the audio player's record of calls and
 * the loaded tables. The sound tests follow a request from its key through the on/off switches and
 * the cooldown of some keys to the player, where a result of 0 means that nothing was started. The
 * string tests go from a language code to a file suffix, then to the merged tables and their
 * lookups.
 */
#include "core_fixture.h"
#include "core/PlayerDataInfo.h"
#include "engine/AudioPlayer.h"

namespace {

using engine::AudioPlayer;

// Effects the player has started so far; callers compare two readings.
size_t plays() { return AudioPlayer::getInstance()->effects().size(); }

TEST_F(CoreTest, SoundTableLoadsOncePreloadingEveryEffect) {
    AppManager* m = start();
    ASSERT_NE(m->m_soundTable, nullptr);
    EXPECT_FALSE(m->m_soundTable->empty());
    const size_t preloads = AudioPlayer::getInstance()->calls("preloadSound").size();
    EXPECT_EQ(preloads, m->m_soundTable->size());
    EXPECT_TRUE(AudioPlayer::getInstance()->isSoundPreloaded("mfx/" + m->m_soundTable->at("BTN_CLICK").asString()));

    // A repeated load succeeds but preloads nothing more.
    EXPECT_TRUE(m->soundLoad());
    EXPECT_EQ(AudioPlayer::getInstance()->calls("preloadSound").size(), preloads);

    EXPECT_EQ(m->playSoundEffect("NO_SUCH_KEY"), 0u);
    EXPECT_EQ(m->playSoundEffect(nullptr), 0u);
    // Other keys play on every request.
    for (int i = 0; i < 3; ++i) EXPECT_NE(m->playSoundEffect("BTN_CLICK"), 0u) << i;
}

TEST_F(CoreTest, RemoveSoundCoolsDownForItsLength) {
    AppManager* m = start();
    EXPECT_NE(m->playSoundEffect("SND_GAME_BLOCK_REMOVE"), 0u);
    // The refused requests at 0.5 s and 1.1 s must not restart the cooldown, or the one at 1.2 s
    // would be refused too.
    world->advance(0.5f);
    EXPECT_EQ(m->playSoundEffect("SND_GAME_BLOCK_REMOVE"), 0u);
    world->advance(0.6f);  // 1.1 s: 1.168 s not yet over
    EXPECT_EQ(m->playSoundEffect("SND_GAME_BLOCK_REMOVE"), 0u);
    world->advance(0.1f);  // 1.2 s
    EXPECT_NE(m->playSoundEffect("SND_GAME_BLOCK_REMOVE"), 0u);
}

TEST_F(CoreTest, ShortCooldownPlaysEveryTwelfthFrame) {
    AppManager* m = start();
    std::vector<int> played;
    // The request comes before the step, so frame n is asked after n steps: frame 0 plays, 1 to 11
    // are refused, 12 plays again.
    for (int frame = 0; frame < 48; ++frame) {
        if (m->playSoundEffect("SND_GAME_BLOCK_MOVEEND") != 0) played.push_back(frame);
        world->step(1);
    }
    EXPECT_EQ(played, (std::vector<int>{0, 12, 24, 36}));
}

TEST_F(CoreTest, SwitchedOffEffectsStartNoCooldown) {
    AppManager* m = start();
    m->setSoundOn(false);
    const size_t before = plays();
    EXPECT_EQ(m->playSoundEffect("SND_GAME_BLOCK_REMOVE"), 0u);
    EXPECT_EQ(plays(), before);
    // No time was left on the key, which is why it plays as soon as effects are switched on again.
    EXPECT_EQ(m->m_soundRemain->at("SND_GAME_BLOCK_REMOVE"), 0.f);
    m->setSoundOn(true);
    EXPECT_NE(m->playSoundEffect("SND_GAME_BLOCK_REMOVE"), 0u);
}

TEST_F(CoreTest, MusicFollowsItsSwitch) {
    AppManager* m = start();
    AudioPlayer* audio = AudioPlayer::getInstance();
    m->playBackgroundTrack("mh/snd01.wav");
    EXPECT_EQ(audio->musicState(), engine::MusicState::PLAYING);
    EXPECT_EQ(audio->musicPath(), "mfx/mh/snd01.wav");
    EXPECT_TRUE(audio->musicLooping());

    m->setMusicOn(false);
    m->playBackgroundTrack("snd2.wav");
    EXPECT_FALSE(audio->isMusicPlaying());
    // The count is still 1 from the first track, so the request made with music off never reached
    // the player.
    EXPECT_TRUE(audio->calls("playMusic").size() == 1u);

    m->setMusicOn(true);
    m->playBackgroundTrack("snd2.wav");
    EXPECT_EQ(audio->musicPath(), "mfx/snd2.wav");
    m->stopBackgroundTrack();
    EXPECT_FALSE(audio->isMusicPlaying());
    EXPECT_FLOAT_EQ(audio->musicVolume(), 0.5f);
}

TEST_F(CoreTest, SoundUnloadMarksEveryEffect) {
    AppManager* m = start();
    EXPECT_TRUE(m->soundUnLoad());
    // The table keeps its entries after the unload, so the 0 below is not caused by an unknown
    // key.
    EXPECT_EQ(AudioPlayer::getInstance()->calls("unloadSound").size(), m->m_soundTable->size());
    EXPECT_EQ(m->playSoundEffect("BTN_CLICK"), 0u);
}

// ---------------------------------------------------------------- strings

TEST(StringFileSuffix, FollowsTheLanguageTable) {
    struct Case {
        const char* language;
        const char* suffix;
    };
    // Case, region and either separator are accepted. Chinese is split by script or region: TW, hk
    // and Hant give "zh_tw", the rest "zh_cn". Codes outside the table fall back to "e", as does
    // "k", which is a suffix and not a language.
    const Case cases[] = {
        {"ko_KR", "k"},   {"KO", "k"},         {"ja", "j"},       {"zh_CN", "zh_cn"}, {"zh_TW", "zh_tw"},
        {"zh_hk", "zh_tw"}, {"zh-Hant", "zh_tw"}, {"zh-hans", "zh_cn"}, {"zh", "zh_cn"}, {"es_MX", "es"},
        {"ru", "ru"},     {"pt_BR", "pt"},     {"de", "de"},      {"fr_CA", "fr"},    {"it", "it"},
        {"th", "th"},     {"in", "in"},        {"id_ID", "in"},   {"vi", "vi"},       {"hi", "hi"},
        {"tr", "tr"},     {"en_US", "e"},      {"", "e"},         {"k", "e"},         {"nl", "e"},
    };
    for (const Case& c : cases) EXPECT_EQ(AppManager::stringFileSuffix(c.language), c.suffix) << c.language;
}

TEST_F(CoreTest, StringTablesMergeWithTheGameFileFirst) {
    testkit::WorldOptions options;
    options.assetRoot = coreFixtureDir("strings");
    AppManager* m = start(options);
    EXPECT_EQ(m->getstringDataStr("both"), "from the game table");
    EXPECT_EQ(m->getstringDataStr("sharedOnly"), "shared text");
    EXPECT_EQ(m->getstringDataStr("quitMessage"), "Quit the game?|See you soon");
    const size_t size = m->m_stringTable->size();
    EXPECT_EQ(m->getstringDataStr("missing"), "");
    // Asking for an unknown key must not insert it, as operator[] on a map would.
    EXPECT_EQ(m->m_stringTable->size(), size);
    EXPECT_STREQ(m->getstringData("sharedOnly"), "shared text");
    EXPECT_STREQ(m->getstringData("missing"), "");
    // With a file named, only that file answers: "both" gives the shared text, and "quitMessage",
    // which the merged table does have, comes back empty.
    EXPECT_EQ(m->getstringData("raw/string_e.xml", "both"), "from the shared table");
    EXPECT_EQ(m->getstringData("raw/string_e.xml", "quitMessage"), "");
    EXPECT_TRUE(m->stringLoad());
    EXPECT_TRUE(m->stringUnLoad());
    EXPECT_EQ(m->getstringDataStr("both"), "from the game table");
}

TEST_F(CoreTest, DeviceLanguageChoosesTheShippedTables) {
    AppManager* m = start();
    EXPECT_FALSE(m->m_stringTable->empty());
    const std::string english = m->getstringDataStr("mh_appname");
    EXPECT_NE(english, "");
    // The first manager has to go before a start under another device profile. The English text is
    // held as a copy, so it outlives the table it came from.
    tearDownManager();

    m = start(testkit::WorldOptions(), javabridge::Profile::Ko);
    EXPECT_EQ(VarList_mh::getInstance()->getSVR_VAR_Language().substr(0, 2), "ko");
    const std::string korean = m->getstringDataStr("mh_appname");
    EXPECT_NE(korean, "");
    EXPECT_NE(korean, english);
    EXPECT_EQ(m->m_myInfo->m_country, VarList_mh::getInstance()->getSVR_VAR_Country());
    // "none" is the country's default, so this shows that the device's answer replaced it.
    EXPECT_NE(m->m_myInfo->m_country, "none");
}

}  // namespace
