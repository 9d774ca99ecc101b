#include "engine/render/TextureCache.h"

#include "engine/base/Log.h"
#include "engine/image/Image.h"
#include "engine/io/FileUtils.h"

namespace engine {

TextureCache& TextureCache::getInstance() {
    static TextureCache* cache = new TextureCache;
    return *cache;
}

Texture* TextureCache::addImage(const std::string& fileName) {
    if (auto* existing = getTextureForKey(fileName)) return existing;
    std::string path = FileUtils::getInstance().fullPathForFilename(fileName);
    if (path.empty()) {
        Log::printf(LogLevel::Error, "Error: @TextureCache::addImage() - file not found: %s", fileName.c_str());
        return nullptr;
    }
    auto image = Image::loadFile(path);
    if (!image) {
        Log::printf(LogLevel::Error, "Error: @TextureCache::addImage() - %s: %s", fileName.c_str(), image.error().c_str());
        return nullptr;
    }
    auto texture = Texture::createWithImage(image.value());
    if (!texture) return nullptr;
    m_textures[fileName] = texture;
    return texture.get();
}

Texture* TextureCache::getTextureForKey(const std::string& fileName) const {
    auto it = m_textures.find(fileName);
    return it == m_textures.end() ? nullptr : it->second.get();
}

void TextureCache::addTexture(Texture* texture, const std::string& key) {
    if (texture) m_textures[key] = texture;
}

void TextureCache::removeTextureForKey(const std::string& fileName) { m_textures.erase(fileName); }

void TextureCache::removeAllTextures() { m_textures.clear(); }

} // namespace engine
