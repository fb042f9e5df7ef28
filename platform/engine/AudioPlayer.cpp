/*
 * Models music and effect playback as state only: a call changes the music fields or the effect
 * map, then goes through record() into a bounded log. One player exists at a time, made on demand
 * by getInstance(), and its m_mutex guards state and log. A non-looping effect is ended by the
 * director's frame loop, through a queued task, an EffectEnd marker and finishEffect(), so without
 * frames it keeps playing. The marker carries an instance serial and a play serial, by which a
 * stale one is recognised and ignored.
 */
#include "engine/AudioPlayer.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "engine/Director.h"
#include "engine/FileService.h"
#include "engine/Log.h"
#include "engine/Ref.h"

namespace engine {
namespace {

std::mutex g_instanceMutex;
std::atomic<AudioPlayer*> g_instance{nullptr};
// Gives each player its own number, so markers queued by a deleted player do not match its
// successor, whose effect ids and play serials start at 1 again.
std::atomic<uint64_t> g_nextInstanceSerial{1};

// %g keeps the log text short: 1.0 becomes "1", and a float 0.1 prints as "0.1" because only six
// significant digits are kept.
std::string number(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// Limits a volume to 0..1: -0.2 gives 0 and 1.5 gives 1. The test is negated because comparisons
// with NaN are false, and std::min(NaN, 1) would return NaN.
float clampVolume(float volume) {
    if (!(volume >= 0.f)) return 0.f;  // also NaN
    return std::min(volume, 1.f);
}

uint64_t currentFrame() {
    // peekInstance() rather than getInstance(), so that logging alone does not bring up a
    // director.
    Director* director = Director::peekInstance();
    return director != nullptr ? director->getTotalFrames() : 0;
}

}  // namespace

AudioPlayer* AudioPlayer::getInstance() {
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    AudioPlayer* player = g_instance.load();
    if (player == nullptr) {
        // A static local is initialised once per process, so the hook is registered once, however
        // many players are made after resets.
        static const int hook = registerResetHook([] { AudioPlayer::resetForTests(); });
        (void)hook;
        player = new AudioPlayer();
        g_instance.store(player);
    }
    return player;
}

void AudioPlayer::end() {
    AudioPlayer* player = g_instance.load();
    if (player == nullptr) return;
    std::lock_guard<std::recursive_mutex> lock(player->m_mutex);
    // Volumes and the id counter survive, so a sound id from before end() reads as STOPPED rather
    // than NONE.
    player->stopEverything();
    player->record("end", "", "", "", false);
}

void AudioPlayer::resetForTests() {
    AudioPlayer* player;
    {
        std::lock_guard<std::mutex> lock(g_instanceMutex);
        player = g_instance.exchange(nullptr);
    }
    delete player;
}

AudioPlayer::AudioPlayer() : m_instanceSerial(g_nextInstanceSerial.fetch_add(1)) {}

AudioPlayer::~AudioPlayer() = default;

// The caller must hold m_mutex, since m_calls is changed here without locking. checkFile only
// decides whether a missing file is reported; fileFound is filled in for any non-empty path, also
// for stop and pause calls.
void AudioPlayer::record(const char* operation, const std::string& path, std::string arguments, std::string result,
                         bool checkFile) {
    AudioCall call;
    call.frame = currentFrame();
    call.operation = operation;
    call.path = path;
    call.arguments = std::move(arguments);
    call.result = std::move(result);
    if (!path.empty()) {
        call.fileFound = !FileService::getInstance()->fullPath(path).empty();
        if (checkFile && !call.fileFound) {
            diag("sound", "sound file not found: %s", path.c_str());
        }
    }
    m_calls.push_back(std::move(call));
    while (m_calls.size() > kLogCapacity) {
        m_calls.pop_front();
    }
}

void AudioPlayer::stopEverything() {
    m_musicState = MusicState::NONE;
    m_musicPath.clear();
    m_musicLoop = false;
    m_preloadedMusic.clear();
    m_effects.clear();
    m_preloaded.clear();
}

// --- music ---

void AudioPlayer::preloadMusic(const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_preloadedMusic = path;
    record("preloadMusic", path, "", "", true);
}

void AudioPlayer::playMusic(const std::string& path, bool loop) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The state turns to PLAYING even when the file is missing; that shows only in the log entry
    // and the diagnostic. Playing needs no earlier preload and leaves m_preloadedMusic alone.
    m_musicState = MusicState::PLAYING;
    m_musicPath = path;
    m_musicLoop = loop;
    record("playMusic", path, std::string("loop=") + (loop ? "1" : "0"), "", true);
}

void AudioPlayer::stopMusic(bool releaseData) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Copied before the fields are cleared, because the log entry names the stopped track. Without
    // releaseData, m_musicPath stays readable after the stop, but the NONE state keeps
    // resumeMusic() and rewindMusic() from starting it again.
    const std::string path = m_musicPath;
    m_musicState = MusicState::NONE;
    if (releaseData) {
        if (m_preloadedMusic == path) m_preloadedMusic.clear();
        m_musicPath.clear();
    }
    record("stopMusic", path, std::string("releaseData=") + (releaseData ? "1" : "0"), "", false);
}

void AudioPlayer::pauseMusic() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_musicState == MusicState::PLAYING) m_musicState = MusicState::PAUSED;
    record("pauseMusic", m_musicPath, "", "", false);
}

void AudioPlayer::resumeMusic() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_musicState == MusicState::PAUSED) m_musicState = MusicState::PLAYING;
    record("resumeMusic", m_musicPath, "", "", false);
}

void AudioPlayer::rewindMusic() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Back to the start of the current track, which then plays.
    if (m_musicState != MusicState::NONE) m_musicState = MusicState::PLAYING;
    record("rewindMusic", m_musicPath, "", "", false);
}

bool AudioPlayer::isMusicPlaying() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const bool playing = m_musicState == MusicState::PLAYING;
    record("isMusicPlaying", "", "", playing ? "true" : "false", false);
    return playing;
}

void AudioPlayer::setMusicVolume(float volume) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Stores the clamped value but logs the argument as given: 1.5 is stored as 1 and logged as
    // "1.5".
    m_musicVolume = clampVolume(volume);
    record("setMusicVolume", "", number(volume), "", false);
}

float AudioPlayer::getMusicVolume() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    record("getMusicVolume", "", "", number(m_musicVolume), false);
    return m_musicVolume;
}

// --- effects ---

void AudioPlayer::preloadSound(const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_preloaded.insert(path);
    record("preloadSound", path, "", "", true);
}

void AudioPlayer::unloadSound(const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_preloaded.erase(path);
    record("unloadSound", path, "", "", false);
}

// Pitch, pan and gain reach only the log; the effect keeps its path, loop flag, state and serial.
// An effect whose file is missing still gets an id and counts as playing.
unsigned AudioPlayer::playSound(const std::string& path, bool loop, float pitch, float pan, float gain) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const unsigned id = m_nextId++;
    if (m_nextId == 0) m_nextId = 1;  // never hand out 0
    Effect& effect = m_effects[id];
    effect.path = path;
    effect.loop = loop;
    effect.state = SoundState::PLAYING;
    scheduleFinish(id, effect);
    record("playSound", path,
           std::string("loop=") + (loop ? "1" : "0") + " pitch=" + number(pitch) + " pan=" + number(pan) +
               " gain=" + number(gain),
           std::to_string(id), true);
    return id;
}

namespace {

// Ends a non-looping effect when the autorelease pool drops it, at the end of a frame.
class EffectEnd : public Ref {
public:
    // Holds numbers instead of pointers, because the player or the effect may be gone by the time
    // the pool deletes the marker.
    EffectEnd(uint64_t instance, unsigned id, uint64_t serial) : m_instance(instance), m_id(id), m_serial(serial) {}
    ~EffectEnd() override { AudioPlayer::finishEffect(m_instance, m_id, m_serial); }

private:
    uint64_t m_instance;
    unsigned m_id;
    uint64_t m_serial;
};

}  // namespace

// A non-looping effect plays until the end of the next frame: a task that runs at the start of
// the next frame leaves a marker that the frame's closing pool drain deletes.
void AudioPlayer::scheduleFinish(unsigned id, Effect& effect) {
    // A new serial for each play or resume makes earlier markers of the same id stale. Example: an
    // effect played as serial 1, paused and resumed as serial 2 within frame 10 has two tasks
    // queued; both markers die at the end of frame 11, and only the second ends it.
    effect.playSerial = m_nextPlaySerial++;
    if (effect.loop) return;
    Director* director = Director::getInstance();
    const uint64_t instance = m_instanceSerial;
    const uint64_t serial = effect.playSerial;
    director->runOnEngineThread([instance, id, serial] { (new EffectEnd(instance, id, serial))->autorelease(); });
}

void AudioPlayer::finishEffect(uint64_t instance, unsigned id, uint64_t serial) {
    AudioPlayer* player = g_instance.load();
    if (player != nullptr && player->m_instanceSerial == instance) {
        player->finishEffect(id, serial);
    }
}

void AudioPlayer::finishEffect(unsigned id, uint64_t serial) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto it = m_effects.find(id);
    // A paused effect survives its marker and stays in the map until it is stopped, or resumed
    // with a new marker. Without looping, an effect played in frame 10, paused in frame 11 and
    // resumed in frame 20 ends with frame 21.
    if (it != m_effects.end() && it->second.playSerial == serial && it->second.state == SoundState::PLAYING) {
        m_effects.erase(it);
    }
}

void AudioPlayer::stopSound(unsigned id) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto it = m_effects.find(id);
    std::string path;
    if (it != m_effects.end()) {
        path = it->second.path;
        m_effects.erase(it);
    }
    // An unknown or finished id is not an error: the call is logged with an empty path, and
    // fileFound stays false.
    record("stopSound", path, "id=" + std::to_string(id), "", false);
}

void AudioPlayer::pauseSound(unsigned id) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto it = m_effects.find(id);
    std::string path;
    if (it != m_effects.end()) {
        path = it->second.path;
        if (it->second.state == SoundState::PLAYING) it->second.state = SoundState::PAUSED;
    }
    record("pauseSound", path, "id=" + std::to_string(id), "", false);
}

void AudioPlayer::resumeSound(unsigned id) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto it = m_effects.find(id);
    std::string path;
    if (it != m_effects.end()) {
        path = it->second.path;
        if (it->second.state == SoundState::PAUSED) {
            it->second.state = SoundState::PLAYING;
            // The earlier marker may already have been ignored during the pause, so without a new
            // one the effect would never end. A looping effect gets a new serial here but no
            // marker.
            scheduleFinish(id, it->second);
        }
    }
    record("resumeSound", path, "id=" + std::to_string(id), "", false);
}

void AudioPlayer::pauseAllSounds() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (auto& entry : m_effects) {
        if (entry.second.state == SoundState::PLAYING) entry.second.state = SoundState::PAUSED;
    }
    record("pauseAllSounds", "", "", "", false);
}

void AudioPlayer::resumeAllSounds() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (auto& entry : m_effects) {
        if (entry.second.state == SoundState::PAUSED) {
            entry.second.state = SoundState::PLAYING;
            // Changes only the entry, not the map's structure, so the loop can go on.
            scheduleFinish(entry.first, entry.second);
        }
    }
    record("resumeAllSounds", "", "", "", false);
}

void AudioPlayer::stopAllSounds() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_effects.clear();
    record("stopAllSounds", "", "", "", false);
}

void AudioPlayer::setSoundVolume(float volume) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_soundVolume = clampVolume(volume);
    record("setSoundVolume", "", number(volume), "", false);
}

float AudioPlayer::getSoundVolume() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    record("getSoundVolume", "", "", number(m_soundVolume), false);
    return m_soundVolume;
}

// --- inspection ---

MusicState AudioPlayer::musicState() const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_musicState;
}

std::string AudioPlayer::musicPath() const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_musicPath;
}

bool AudioPlayer::musicLooping() const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_musicLoop;
}

std::string AudioPlayer::preloadedMusic() const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_preloadedMusic;
}

SoundState AudioPlayer::soundState(unsigned id) const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto it = m_effects.find(id);
    if (it != m_effects.end()) return it->second.state;
    // An id missing from the map has either ended or was never given out, and m_nextId tells
    // which. With m_nextId at 4, ids 1 to 3 read as STOPPED, while 0, 4 and above read as NONE.
    return id != 0 && id < m_nextId ? SoundState::STOPPED : SoundState::NONE;
}

std::string AudioPlayer::soundPath(unsigned id) const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto it = m_effects.find(id);
    return it != m_effects.end() ? it->second.path : std::string();
}

bool AudioPlayer::isSoundPreloaded(const std::string& path) const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_preloaded.count(path) != 0;
}

std::vector<std::string> AudioPlayer::preloadedSounds() const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The set holds a path once however often it was preloaded, and the result is sorted, not in
    // preload order.
    return std::vector<std::string>(m_preloaded.begin(), m_preloaded.end());
}

float AudioPlayer::musicVolume() const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_musicVolume;
}

float AudioPlayer::soundVolume() const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_soundVolume;
}

std::vector<AudioCall> AudioPlayer::calls() const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return std::vector<AudioCall>(m_calls.begin(), m_calls.end());
}

std::vector<AudioCall> AudioPlayer::calls(const std::string& operation) const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::vector<AudioCall> out;
    for (const AudioCall& call : m_calls) {
        if (call.operation == operation) out.push_back(call);
    }
    return out;
}

void AudioPlayer::clearCalls() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_calls.clear();
}

}  // namespace engine
