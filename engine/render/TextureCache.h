#pragma once

#include "engine/render/Texture.h"

#include <map>
#include <string>

namespace engine {

// Textures by file name, loaded through FileUtils on first use.
class TextureCache {
public:
    static TextureCache& getInstance();

    // Null (with a log line) when the file is missing or does not decode.
    Texture* addImage(const std::string& fileName);
    Texture* getTextureForKey(const std::string& fileName) const;
    void addTexture(Texture* texture, const std::string& key);
    void removeTextureForKey(const std::string& fileName);
    void removeAllTextures();
    size_t size() const { return m_textures.size(); }

private:
    std::map<std::string, RefPtr<Texture>> m_textures;
};

} // namespace engine
