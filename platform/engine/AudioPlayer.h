// The simple audio player: music and effects. Headless, so it keeps state and a call log
// instead of making sound.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

// One call as tests see it.
struct AudioCall {
    uint64_t frame = 0;     // the director's frame count at the call
    std::string operation;  // the method name, e.g. "playSound"
    std::string path;       // "" for calls without a path
    std::string arguments;  // the other arguments, e.g. "loop=0 pitch=1 pan=0 gain=1"
    std::string result;     // the returned value as text ("" for void calls)
    bool fileFound = false; // the path resolves through the file service
};

enum class MusicState { NONE, PLAYING, PAUSED };
enum class SoundState { NONE, PLAYING, PAUSED, STOPPED };  // NONE: no such id

class AudioPlayer {
public:
    static AudioPlayer* getInstance();
    // Stops music and effects and forgets what was preloaded. The call log stays readable.
    static void end();
    // Drops the instance and its log (also a reset hook).
    static void resetForTests();

    // Music: one track, none / playing / paused.
    void preloadMusic(const std::string& path);
    void playMusic(const std::string& path, bool loop = false);
    void stopMusic(bool releaseData = false);
    void pauseMusic();
    void resumeMusic();
    void rewindMusic();
    bool isMusicPlaying();
    void setMusicVolume(float volume);
    float getMusicVolume();

    // Effects. Ids count from 1 and are never 0; a non-looping effect counts as playing until
    // the end of the next frame.
    void preloadSound(const std::string& path);
    void unloadSound(const std::string& path);
    unsigned playSound(const std::string& path, bool loop = false, float pitch = 1.f, float pan = 0.f,
                       float gain = 1.f);
    void stopSound(unsigned id);
    void pauseSound(unsigned id);
    void resumeSound(unsigned id);
    void pauseAllSounds();
    void resumeAllSounds();
    void stopAllSounds();
    void setSoundVolume(float volume);
    float getSoundVolume();

    // Inspection for tests; not logged.
    MusicState musicState() const;
    std::string musicPath() const;
    bool musicLooping() const;
    std::string preloadedMusic() const;
    // STOPPED also for an effect that has finished; NONE for an id never given out.
    SoundState soundState(unsigned id) const;
    std::string soundPath(unsigned id) const;
    bool isSoundPreloaded(const std::string& path) const;
    std::vector<std::string> preloadedSounds() const;
    float musicVolume() const;
    float soundVolume() const;

    std::vector<AudioCall> calls() const;
    std::vector<AudioCall> calls(const std::string& operation) const;
    // The playSound calls.
    std::vector<AudioCall> effects() const { return calls("playSound"); }
    void clearCalls();

    static constexpr size_t kLogCapacity = 65536;

    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

private:
    AudioPlayer();
    ~AudioPlayer();

    struct Effect {
        std::string path;
        bool loop = false;
        SoundState state = SoundState::PLAYING;
        uint64_t playSerial = 0;  // which play or resume the pending finish belongs to
    };

    void record(const char* operation, const std::string& path, std::string arguments, std::string result,
                bool checkFile);
    void scheduleFinish(unsigned id, Effect& effect);
    void finishEffect(unsigned id, uint64_t serial);

public:
    // Internal: the end of a non-looping effect's frame.
    static void finishEffect(uint64_t instance, unsigned id, uint64_t serial);

private:
    void stopEverything();

    mutable std::recursive_mutex m_mutex;
    const uint64_t m_instanceSerial;
    MusicState m_musicState = MusicState::NONE;
    std::string m_musicPath;
    bool m_musicLoop = false;
    std::string m_preloadedMusic;
    float m_musicVolume = 1.f;
    float m_soundVolume = 1.f;
    std::set<std::string> m_preloaded;
    std::unordered_map<unsigned, Effect> m_effects;
    unsigned m_nextId = 1;
    uint64_t m_nextPlaySerial = 1;
    std::deque<AudioCall> m_calls;  // the newest kLogCapacity calls
};

}  // namespace engine
