// The sound table, effect playback with per-key cooldowns, and the background music.
#include <string>

#include "core/AppManager.h"
#include "engine/AudioPlayer.h"
#include "engine/Director.h"
#include "engine/FileService.h"
#include "engine/Scheduler.h"

namespace {

// "mfx/" + name, cut as the fixed path buffers always cut it.
std::string effectPath(const std::string& name) {
    // The prefix takes 4 of the 99 characters, so a name longer than 95 loses its end, file
    // extension included. Preloading, playing and unloading all build the path here and therefore
    // agree even on a cut one.
    std::string path = "mfx/" + name;
    if (path.size() > 99) path.resize(99);
    return path;
}

// A null key becomes the empty string. m_soundLoaded and m_soundRemain are filled under this cut
// form, so lookups in them must use it too.
std::string mapKey(const char* key) {
    std::string k = key ? key : "";
    if (k.size() > 255) k.resize(255);
    return k;
}

}  // namespace

bool AppManager::soundLoad() {
    if (m_soundTable) return true;
    m_soundTable = new engine::ValueMap(engine::FileService::getInstance()->readPropertyListMap("raw/SoundEffects.plist"));
    m_soundTable->max_load_factor(1.0f);

    // The cooldown lengths, the remaining times and the timer are set up together and once, so the
    // timer is not scheduled again. This must come before the loop below, which writes into
    // m_soundRemain.
    if (!m_soundCooldown) {
        m_soundCooldown = new std::map<std::string, float>();
        (*m_soundCooldown)["SND_GAME_BLOCK_REMOVE"] = 1.168f;
        (*m_soundCooldown)["SND_GAME_BLOCK_MOVEEND"] = 0.193f;
        m_soundRemain = new std::map<std::string, float>();
        engine::Director::getInstance()->getScheduler()->schedule(ENGINE_TIMER(AppManager::soundTimeElapse), this,
                                                                  1.f / 60.f, false);
    }
    if (!m_soundLoaded) {
        m_soundLoaded = new std::map<std::string, bool>();
        for (const auto& entry : *m_soundTable) {
            m_audio->preloadSound(effectPath(entry.second.asString()));
            std::string key = mapKey(entry.first.c_str());
            (*m_soundLoaded)[key] = true;
            (*m_soundRemain)[key] = 0.f;
        }
    }
    return true;
}

bool AppManager::soundUnLoad() {
    if (!m_soundTable) return false;
    for (const auto& entry : *m_soundTable) {
        // With the flag cleared, playSoundEffect refuses the key before it reaches the audio
        // player.
        if (m_soundLoaded) (*m_soundLoaded)[mapKey(entry.first.c_str())] = false;
        m_audio->unloadSound(effectPath(entry.second.asString()));
    }
    return true;
}

// Returns the player's id for the started sound, or 0 when the key is null, unknown, not loaded,
// muted or still cooling down.
unsigned int AppManager::playSoundEffect(const char* key) {
    if (key == nullptr || !m_soundLoaded || !m_soundTable) return 0;
    std::string k = mapKey(key);
    auto loaded = m_soundLoaded->find(k);
    if (loaded == m_soundLoaded->end() || !loaded->second) return 0;
    auto entry = m_soundTable->find(k);
    if (entry == m_soundTable->end()) return 0;
    std::string path = effectPath(entry->second.asString());
    // Checked before the cooldown is touched, so a muted request does not block the first one
    // after sound is turned on.
    if (!getSoundOn()) return 0;

    auto remain = m_soundRemain->find(k);
    if (remain != m_soundRemain->end()) {
        if (remain->second != 0.f) return 0;  // still cooling down
        // Only keys with a listed length start a cooldown; the others may overlap freely. At 0.193
        // s and steps of 1/60 s, a key is free again after 12 steps.
        auto length = m_soundCooldown->find(k);
        if (length != m_soundCooldown->end()) remain->second = length->second;
    }
    return m_audio->playSound(path, false, 1.0f, 0.0f, 1.0f);
}

void AppManager::stopSoundEffect(int id) { m_audio->stopSound(static_cast<unsigned>(id)); }

void AppManager::soundTimeElapse(float dt) {
    if (!m_soundRemain) return;
    for (auto& entry : *m_soundRemain) {
        if (entry.second > 0.f) {
            entry.second -= dt;
            // The clamp to exactly 0 is what lets playSoundEffect compare with 0; a negative rest
            // would block the key for good.
            if (entry.second < 0.f) entry.second = 0.f;
        }
    }
}

void AppManager::playBackgroundTrack(const char* file) {
    // Stops the old track before the setting is read, so a call with music turned off still
    // silences what is playing.
    if (m_audio->isMusicPlaying()) m_audio->stopMusic(false);
    if (!getMusicOn()) return;
    std::string path = effectPath(file ? file : "");
    m_audio->preloadMusic(path);
    m_audio->playMusic(path, true);
}

void AppManager::stopBackgroundTrack() { m_audio->stopMusic(false); }

void AppManager::soundResume() { m_audio->resumeMusic(); }
