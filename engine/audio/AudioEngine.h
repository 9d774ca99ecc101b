#pragma once

#include <set>
#include <string>

namespace engine {

// The app plays no sound; this keeps track of loaded effects and background music so
// that stop/unload calls have something to act on.
class AudioEngine {
public:
    static AudioEngine& getInstance();

    void preloadEffect(const std::string& name);
    void unloadEffect(const std::string& name);
    void unloadAllEffects();
    void stopAllEffects();
    void playBackgroundMusic(const std::string& name, bool loop);
    void stopBackgroundMusic(bool releaseData);
    bool isEffectLoaded(const std::string& name) const { return m_effects.count(name) != 0; }
    size_t loadedEffectCount() const { return m_effects.size(); }
    bool isBackgroundMusicPlaying() const { return m_musicPlaying; }
    // The music kept loaded (empty once released).
    const std::string& backgroundMusic() const { return m_music; }

private:
    std::set<std::string> m_effects;
    std::string m_music;
    bool m_musicPlaying = false;
};

} // namespace engine
