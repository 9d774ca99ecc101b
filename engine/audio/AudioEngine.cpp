/*
 * Keeps the names of loaded effects and of the current music without producing sound. Playing
 * music replaces the stored name, and effects are tracked separately from it.
 */
#include "engine/audio/AudioEngine.h"

#include "engine/base/Log.h"

namespace engine {

AudioEngine& AudioEngine::getInstance() {
    static AudioEngine instance;
    return instance;
}

void AudioEngine::preloadEffect(const std::string& name) {
    if (name.empty()) {
        Log::printf(LogLevel::Error, "Error: @AudioEngine::preloadEffect() - empty effect name");
        return;
    }
    // Loading the same name twice keeps one entry, so a single unload removes it.
    m_effects.insert(name);
}

void AudioEngine::unloadEffect(const std::string& name) { m_effects.erase(name); }

void AudioEngine::unloadAllEffects() { m_effects.clear(); }

void AudioEngine::stopAllEffects() {
    // Nothing is ever audible; loaded effects stay loaded, as after a real stop.
}

void AudioEngine::playBackgroundMusic(const std::string& name, bool /*loop*/) {
    if (name.empty()) {
        Log::printf(LogLevel::Error, "Error: @AudioEngine::playBackgroundMusic() - empty music name");
        return;
    }
    m_music = name;
    m_musicPlaying = true;
}

void AudioEngine::stopBackgroundMusic(bool releaseData) {
    m_musicPlaying = false;
    // Without a release the name stays, so stopped music still counts as loaded.
    if (releaseData) m_music.clear();
}

} // namespace engine
