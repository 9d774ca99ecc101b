#pragma once

#include "engine/render/RecentPictures.h"
#include "engine/render/Texture.h"

#include <map>
#include <string>
#include <unordered_map>

namespace engine {

// Textures by file name, loaded through FileUtils on first use. Emptying the cache drops
// every texture nothing else holds; a texture still held (by a node on screen, say) stays
// known by its name, so asking for it again does not decode the file a second time.
class TextureCache {
public:
    static TextureCache& getInstance();

    // Null (with a log line) when the file is missing or does not decode.
    Texture* addImage(const std::string& fileName);
    // The cached texture, or one still held elsewhere under that name (taken back into the cache).
    Texture* getTextureForKey(const std::string& fileName);
    void addTexture(Texture* texture, const std::string& key);
    // Forgets the name altogether: the next addImage reads the file again.
    void removeTextureForKey(const std::string& fileName);
    void removeAllTextures();
    // Textures the cache itself holds.
    size_t size() const { return m_textures.size(); }
    // Pixels of pictures whose textures were let go, kept for a while (see RecentPictures).
    RecentPictures& recentPictures() { return m_recent; }

private:
    void forgetDeadNames();

    std::map<std::string, RefPtr<Texture>> m_textures;
    std::unordered_map<std::string, WeakPtr<Texture>> m_known;
    RecentPictures m_recent{32u << 20};
};

} // namespace engine
