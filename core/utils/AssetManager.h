#pragma once

#include <string>
#include <vector>

namespace engine {
class Texture;
}

// Index into AssetManager::textureNames.
using TextureID = int;

// The catalogue of texture (and sound) file names every screen uses to find its images.
class AssetManager {
public:
    static constexpr int kTextureCount = 132;
    static std::vector<std::string> textureNames;
    static std::vector<std::string> soundEffectNames;

    // Fills both lists (at launch and on every return to the foreground).
    static void loadAssets();
    // Empties the texture cache and stops and unloads the sounds.
    static void releaseAssets();
    // The cached texture, loaded on first use; null (logged) when missing.
    static engine::Texture* getTexture(TextureID id);
    static engine::Texture* getTexture(const std::string& name);
};
