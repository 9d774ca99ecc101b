#pragma once

#include "engine/render/RecentPictures.h"
#include "engine/render/Texture.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

// Textures by file name, loaded through FileUtils on first use. Emptying the cache drops
// every texture nothing else holds; a texture still held (by a node on screen, say) stays
// known by its name, so asking for it again does not decode the file a second time.
class TextureCache {
public:
    static TextureCache& getInstance();

    // While one is alive (the navigator keeps one while it builds a screen), pictures that
    // must be decoded are decoded on worker threads, side by side, and addImage hands out
    // textures of the right size at once; the last scope to end finishes them all (a texture
    // drawn earlier finishes when first drawn). A file whose header does not read is refused
    // at once as before; one whose pixels then fail to decode gives an empty texture.
    class ParallelDecodes {
    public:
        ParallelDecodes();
        ~ParallelDecodes();
        ParallelDecodes(const ParallelDecodes&) = delete;
        ParallelDecodes& operator=(const ParallelDecodes&) = delete;
    };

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
    Texture* decodeElsewhere(const std::string& fileName, const std::string& path,
                             const std::optional<RecentPictures::Stamp>& stamp);
    void finishPending();
    void forgetDeadNames();

    int m_parallelDepth = 0;
    std::vector<WeakPtr<Texture>> m_pending;

    std::map<std::string, RefPtr<Texture>> m_textures;
    std::unordered_map<std::string, WeakPtr<Texture>> m_known;
    RecentPictures m_recent{32u << 20};
};

} // namespace engine
