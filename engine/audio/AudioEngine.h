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
    void stopAllEffects();
    void stopBackgroundMusic(bool releaseData);
    bool isEffectLoaded(const std::string& name) const { return m_effects.count(name) != 0; }

private:
    std::set<std::string> m_effects;
    std::string m_music;
};

} // namespace engine
