// The headless audio player: music states, effect ids and lifetimes, and the call log.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/AudioPlayer.h"
#include "engine/Director.h"
#include "engine/FileService.h"
#include "engine/Log.h"

using engine::AudioPlayer;
using engine::MusicState;
using engine::SoundState;

namespace {

// Drives the one shared player through its public calls and checks what it reports back: states,
// paths, effect ids, volumes and the recorded calls. Set-up resets the engine and points the asset
// root at a temporary folder holding only mfx/found.wav, so the other names used here have no file
// behind them. Time passes only through step(), which runs main-loop frames; effect lifetimes and
// the frame numbers in the log depend on it. The reset is also what lets a test expect ids from 1
// and an empty log.
class AudioPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::resetForTests();
        // mkdtemp writes the final name over the six X characters, so this must be a writable
        // array and not a pointer to a literal. The result points into the array and is copied
        // into root before the array goes away.
        char pattern[] = "/tmp/audio_test_XXXXXX";
        root = mkdtemp(pattern);
        mkdir((root + "/mfx").c_str(), 0755);
        // The unnamed stream closes at the end of the statement, so the file is complete before a
        // test looks it up.
        std::ofstream(root + "/mfx/found.wav") << "RIFF";
        engine::FileService::getInstance()->setAssetRoot(root);
    }
    void TearDown() override {
        engine::resetForTests();
        // rmdir takes only empty folders, hence the order: file, then mfx, then root. A test that
        // writes another file here must remove it too, or the folders stay behind.
        std::remove((root + "/mfx/found.wav").c_str());
        rmdir((root + "/mfx").c_str());
        rmdir(root.c_str());
    }
    static AudioPlayer* audio() { return AudioPlayer::getInstance(); }
    static void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine::Director::getInstance()->mainLoop(1.f / 60.f);
    }
    std::string root;
};

// The rows run in sequence on one player, so each expected state rests on the rows before it; a
// row put in the middle changes what follows. Rewinding starts a paused track again but leaves a
// stopped one at NONE. A plain stop keeps the path, while stop with release empties it.
TEST_F(AudioPlayerTest, MusicStateMachine) {
    enum Op { PLAY_LOOP, PLAY_ONCE, PAUSE, RESUME, REWIND, STOP, STOP_RELEASE };
    struct Step {
        Op op;
        MusicState state;
        const char* path;
    } steps[] = {
        {PAUSE, MusicState::NONE, ""},  // nothing to pause
        {RESUME, MusicState::NONE, ""},
        {PLAY_LOOP, MusicState::PLAYING, "mfx/a.wav"},
        {PAUSE, MusicState::PAUSED, "mfx/a.wav"},
        {PAUSE, MusicState::PAUSED, "mfx/a.wav"},
        {RESUME, MusicState::PLAYING, "mfx/a.wav"},
        {STOP, MusicState::NONE, "mfx/a.wav"},  // data kept
        {RESUME, MusicState::NONE, "mfx/a.wav"},  // a stopped track does not resume
        {REWIND, MusicState::NONE, "mfx/a.wav"},
        {PLAY_ONCE, MusicState::PLAYING, "mfx/b.wav"},
        {PAUSE, MusicState::PAUSED, "mfx/b.wav"},
        {REWIND, MusicState::PLAYING, "mfx/b.wav"},
        {STOP_RELEASE, MusicState::NONE, ""},
    };
    EXPECT_FALSE(audio()->isMusicPlaying());
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        const Step& s = steps[i];
        switch (s.op) {
        case PLAY_LOOP: audio()->playMusic("mfx/a.wav", true); break;
        case PLAY_ONCE: audio()->playMusic("mfx/b.wav"); break;
        case PAUSE: audio()->pauseMusic(); break;
        case RESUME: audio()->resumeMusic(); break;
        case REWIND: audio()->rewindMusic(); break;
        case STOP: audio()->stopMusic(); break;
        case STOP_RELEASE: audio()->stopMusic(true); break;
        }
        EXPECT_EQ(s.state, audio()->musicState()) << "step " << i;
        EXPECT_EQ(s.path, audio()->musicPath()) << "step " << i;
        EXPECT_EQ(s.state == MusicState::PLAYING, audio()->isMusicPlaying()) << "step " << i;
    }
    audio()->playMusic("mfx/a.wav", true);
    EXPECT_TRUE(audio()->musicLooping());
    // 600 frames of 1/60 second are ten seconds of engine time, far beyond the single frame that
    // ends a one-shot effect.
    step(600);
    EXPECT_TRUE(audio()->isMusicPlaying()) << "music plays until stopped";

    audio()->preloadMusic("mfx/c.wav");
    EXPECT_EQ("mfx/c.wav", audio()->preloadedMusic());
    // Playing the preloaded track and then stopping with release must also empty the preload slot,
    // not just the current path.
    audio()->playMusic("mfx/c.wav", true);
    audio()->stopMusic(true);
    EXPECT_EQ("", audio()->preloadedMusic());
}

TEST_F(AudioPlayerTest, EffectIdsAndLifetimes) {
    const unsigned a = audio()->playSound("mfx/found.wav");
    const unsigned b = audio()->playSound("mfx/found.wav", true);
    // No such file exists, yet the call still takes the next id, 3. Ids therefore count calls to
    // playSound, not sounds that could be loaded.
    const unsigned c = audio()->playSound("mfx/other.wav");
    EXPECT_EQ(1u, a);
    EXPECT_EQ(2u, b);
    EXPECT_EQ(3u, c);
    // 0 and 4 lie just outside the issued range 1 to 3. Both read NONE, which keeps an id that was
    // never given apart from an effect that has ended, which reads STOPPED.
    EXPECT_EQ(SoundState::NONE, audio()->soundState(0));
    EXPECT_EQ(SoundState::NONE, audio()->soundState(4));

    // A one-shot effect plays through the next frame and is over after it.
    EXPECT_EQ(SoundState::PLAYING, audio()->soundState(a));
    step();
    EXPECT_EQ(SoundState::STOPPED, audio()->soundState(a));
    EXPECT_EQ(SoundState::PLAYING, audio()->soundState(b)) << "a looping effect goes on";

    // Played inside a frame (here from an engine-thread task): still playing after that frame,
    // over after the next one.
    unsigned inFrame = 0;
    // The task only runs inside the next step(), so inFrame stays 0 until then. It is captured by
    // reference and must outlive that frame. The check for id 4 afterwards also proves that the
    // task ran.
    engine::Director::getInstance()->runOnEngineThread([&] { inFrame = audio()->playSound("mfx/found.wav"); });
    step();
    ASSERT_EQ(4u, inFrame);
    EXPECT_EQ(SoundState::PLAYING, audio()->soundState(inFrame));
    step();
    EXPECT_EQ(SoundState::STOPPED, audio()->soundState(inFrame));

    audio()->stopSound(b);
    EXPECT_EQ(SoundState::STOPPED, audio()->soundState(b));
    audio()->stopSound(99);  // unknown ids are ignored
    audio()->resumeSound(99);
}

TEST_F(AudioPlayerTest, PauseAndResumeAll) {
    const unsigned loop = audio()->playSound("mfx/found.wav", true);
    const unsigned once = audio()->playSound("mfx/found.wav");
    audio()->pauseAllSounds();
    EXPECT_EQ(SoundState::PAUSED, audio()->soundState(loop));
    EXPECT_EQ(SoundState::PAUSED, audio()->soundState(once));
    step(10);
    EXPECT_EQ(SoundState::PAUSED, audio()->soundState(once)) << "a paused effect does not run out";

    audio()->resumeAllSounds();
    EXPECT_EQ(SoundState::PLAYING, audio()->soundState(loop));
    EXPECT_EQ(SoundState::PLAYING, audio()->soundState(once));
    // The frames spent paused did not count, so the one-shot still had its one frame to play. This
    // step uses it up, while the loop goes on.
    step();
    EXPECT_EQ(SoundState::STOPPED, audio()->soundState(once));
    EXPECT_EQ(SoundState::PLAYING, audio()->soundState(loop));

    audio()->pauseSound(loop);
    EXPECT_EQ(SoundState::PAUSED, audio()->soundState(loop));
    audio()->resumeSound(loop);
    EXPECT_EQ(SoundState::PLAYING, audio()->soundState(loop));
    audio()->stopAllSounds();
    EXPECT_EQ(SoundState::STOPPED, audio()->soundState(loop));
}

TEST_F(AudioPlayerTest, CallLogSaysWhetherTheFileWasFound) {
    // Three frames pass first so that the frame number in the log is a real count, 3, and not a
    // zero that an unset field would also show.
    step(3);
    audio()->preloadSound("mfx/found.wav");
    audio()->preloadSound("mfx/missing.wav");
    // The three numbers differ, so swapped arguments would show in the log text, and all are exact
    // in binary, so they print in short form.
    const unsigned id = audio()->playSound("mfx/missing.wav", false, 1.5f, -0.5f, 0.25f);
    EXPECT_EQ(1u, id) << "a missing file changes nothing else";
    audio()->setMusicVolume(0.5f);

    // A copy of the log as it stands now; the unload further down does not change it. The size is
    // asserted before indexing because a shorter list would be read past its end.
    const auto calls = audio()->calls();
    ASSERT_EQ(4u, calls.size());
    EXPECT_EQ("preloadSound", calls[0].operation);
    EXPECT_EQ("mfx/found.wav", calls[0].path);
    EXPECT_TRUE(calls[0].fileFound);
    EXPECT_EQ(3u, calls[0].frame);
    EXPECT_FALSE(calls[1].fileFound);
    EXPECT_EQ("playSound", calls[2].operation);
    // Arguments are logged as one text with the flag as 0 or 1, and the returned id is logged as
    // text too. Changing either format breaks this check.
    EXPECT_EQ("loop=0 pitch=1.5 pan=-0.5 gain=0.25", calls[2].arguments);
    EXPECT_EQ("1", calls[2].result);
    EXPECT_FALSE(calls[2].fileFound);
    EXPECT_EQ("setMusicVolume", calls[3].operation);
    EXPECT_EQ("0.5", calls[3].arguments);
    // The failed play still leaves an effect record, while the two preloads leave none.
    EXPECT_EQ(1u, audio()->effects().size());

    EXPECT_TRUE(audio()->isSoundPreloaded("mfx/found.wav"));
    audio()->unloadSound("mfx/found.wav");
    EXPECT_FALSE(audio()->isSoundPreloaded("mfx/found.wav"));

    // Each miss is a diagnostic too.
    EXPECT_EQ(2u, engine::diagnostics("sound").size());
}

TEST_F(AudioPlayerTest, VolumesStartFullAndStayInRange) {
    EXPECT_FLOAT_EQ(1.f, audio()->getMusicVolume());
    EXPECT_FLOAT_EQ(1.f, audio()->getSoundVolume());
    // Values are clamped to the range 0 to 1: -1 reads back as 0 and 3 as 1, while 0.5 and the
    // lower bound pass unchanged.
    const struct {
        float in, out;
    } cases[] = {{0.5f, 0.5f}, {-1.f, 0.f}, {3.f, 1.f}, {0.f, 0.f}};
    for (const auto& c : cases) {
        audio()->setMusicVolume(c.in);
        audio()->setSoundVolume(c.in);
        EXPECT_FLOAT_EQ(c.out, audio()->musicVolume()) << c.in;
        EXPECT_FLOAT_EQ(c.out, audio()->soundVolume()) << c.in;
    }
}

TEST_F(AudioPlayerTest, EndStopsEverythingAndKeepsTheLog) {
    audio()->preloadSound("mfx/found.wav");
    audio()->playMusic("mfx/a.wav", true);
    const unsigned id = audio()->playSound("mfx/found.wav", true);
    // After end() the player can still be used: the call log, the stopped effect and the id
    // counter survive, so the next sound gets id 2. Only the engine reset below starts again from
    // id 1 with an empty log.
    AudioPlayer::end();
    EXPECT_EQ(MusicState::NONE, audio()->musicState());
    EXPECT_EQ(SoundState::STOPPED, audio()->soundState(id));
    EXPECT_TRUE(audio()->preloadedSounds().empty());
    EXPECT_EQ("end", audio()->calls().back().operation);
    EXPECT_EQ(2u, audio()->playSound("mfx/found.wav")) << "ids go on after the end";

    engine::resetForTests();
    EXPECT_TRUE(audio()->calls().empty()) << "a reset gives a fresh player";
    EXPECT_EQ(1u, audio()->playSound("mfx/found.wav"));
}

}  // namespace
