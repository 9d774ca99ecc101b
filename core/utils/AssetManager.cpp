/*
 * Holds the texture and sound name lists and turns a texture id into a file name, then into a
 * texture through the engine's cache. Ids resolve only after loadAssets has run; releaseAssets
 * leaves the names in place, so later lookups load afresh.
 */
#include "utils/AssetManager.h"

#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/render/TextureCache.h"

std::vector<std::string> AssetManager::textureNames;
std::vector<std::string> AssetManager::soundEffectNames;

namespace {
const char* const kTextureNames[] = {
#include "utils/AssetTextureNames.inc"
};
// Ids are positions in this list, so adding or removing a name must go with a change of
// kTextureCount.
static_assert(sizeof(kTextureNames) / sizeof(kTextureNames[0]) == AssetManager::kTextureCount);
} // namespace

void AssetManager::loadAssets() {
    textureNames.assign(std::begin(kTextureNames), std::end(kTextureNames));
    soundEffectNames = {"noSoundEffect.mp3"};
}

void AssetManager::releaseAssets() {
    engine::TextureCache::getInstance().removeAllTextures();
    auto& audio = engine::AudioEngine::getInstance();
    audio.stopBackgroundMusic(true);
    audio.stopAllEffects();
    // Before loadAssets the list is empty, and front() on it would be undefined.
    if (!soundEffectNames.empty()) audio.unloadEffect(soundEffectNames.front());
}

engine::Texture* AssetManager::getTexture(TextureID id) {
    if (id < 0 || id >= static_cast<int>(textureNames.size())) {
        engine::Log::printf(engine::LogLevel::Error, "Error: @AssetManager::getTexture() - no texture with id %d", id);
        return nullptr;
    }
    return getTexture(textureNames[static_cast<size_t>(id)]);
}

engine::Texture* AssetManager::getTexture(const std::string& name) {
    return engine::TextureCache::getInstance().addImage(name);
}
