/*
 * Finds a texture by file name in stages: the names it knows, then recently kept pixels, then the
 * file itself. The last stage runs on the calling thread, or partly on a worker while a
 * ParallelDecodes scope is open. Two maps work as a pair: m_textures owns its textures, while
 * m_known only watches them, so a texture dropped from the first can be taken back while something
 * else holds it. Textures whose pixels are still being decoded are also listed in m_pending until
 * the outermost scope closes.
 */
#include "engine/render/TextureCache.h"

#include "engine/base/FrameProfile.h"
#include "engine/base/Log.h"
#include "engine/base/WorkerPool.h"
#include "engine/image/Image.h"
#include "engine/io/FileUtils.h"

#include <algorithm>
#include <thread>

namespace engine {

TextureCache& TextureCache::getInstance() {
    static TextureCache* cache = new TextureCache;
    return *cache;
}

namespace {
// Uses half the hardware threads, kept between 2 and 4: 6 threads give 3 workers, 16 give 4, and
// an unknown count, reported as 0, gives 2.
WorkerPool& decodePool() {
    // Lives as long as the program: decoding may still run when the last screen goes.
    static WorkerPool* pool = new WorkerPool(std::clamp(std::thread::hardware_concurrency() / 2, 2u, 4u));
    return *pool;
}
} // namespace

// Scopes nest by counting: two nested ones take the depth to 2, and only the step from 1 to 0
// finishes the pending textures.
TextureCache::ParallelDecodes::ParallelDecodes() { ++TextureCache::getInstance().m_parallelDepth; }

TextureCache::ParallelDecodes::~ParallelDecodes() {
    auto& cache = TextureCache::getInstance();
    if (--cache.m_parallelDepth == 0) cache.finishPending();
}

void TextureCache::finishPending() {
    // The list is moved out first, so anything added to m_pending during finish() cannot disturb
    // this loop. Textures released in the meantime read as null and are skipped.
    auto pending = std::move(m_pending);
    m_pending.clear();
    for (auto& weak : pending)
        if (Texture* texture = weak.get()) texture->finish();
}

// Reads the file and its header here, so the size is known and a bad header is refused at once;
// only the pixel decoding goes to the pool.
Texture* TextureCache::decodeElsewhere(const std::string& fileName, const std::string& path,
                                       const std::optional<RecentPictures::Stamp>& stamp) {
    auto data = FileUtils::getInstance().getDataFromFile(path);
    if (!data) {
        Log::printf(LogLevel::Error, "Error: @TextureCache::addImage() - %s: %s", fileName.c_str(), data.error().c_str());
        return nullptr;
    }
    auto header = Image::readHeader(data->data(), data->size());
    if (!header) {
        Log::printf(LogLevel::Error, "Error: @TextureCache::addImage() - %s: %s (%s)", fileName.c_str(),
                    header.error().c_str(), path.c_str());
        return nullptr;
    }
    auto pixels = std::make_shared<PendingPixels>();
    std::function<void(Image&&)> keep;
    if (stamp) {
        // Path and stamp are captured by value, because the callback may run after this call's
        // reference arguments are gone.
        keep = [path, stamp = *stamp](Image&& image) {
            TextureCache::getInstance().m_recent.keep(path, stamp, std::move(image));
        };
    }
    auto texture = Texture::createPending(header->width, header->height, pixels, std::move(keep));
    if (!texture) return nullptr;
    FrameProfile::noteFileDecoded(path);
    // The job shares ownership of the pixel slot, so it can deliver even if the texture has been
    // released. The file bytes are moved into it and must not be used here afterwards.
    decodePool().post([pixels, path, bytes = std::move(*data)] {
        auto image = Image::decode(bytes);
        if (!image) {
            pixels->deliver(Image(), image.error() + " (" + path + ")");
            return;
        }
        Texture::premultiply(image.value());
        pixels->deliver(std::move(image.value()), std::string());
    });
    // This entry is weak; the reference taken by addTexture keeps the returned pointer valid once
    // the local handle goes.
    m_pending.push_back(texture.get());
    addTexture(texture.get(), fileName);
    return texture.get();
}

Texture* TextureCache::addImage(const std::string& fileName) {
    if (auto* existing = getTextureForKey(fileName)) return existing;
    std::string path = FileUtils::getInstance().fullPathForFilename(fileName);
    if (path.empty()) {
        Log::printf(LogLevel::Error, "Error: @TextureCache::addImage() - file not found: %s", fileName.c_str());
        return nullptr;
    }
    auto stamp = RecentPictures::stampOf(path);
    if (stamp) {
        // Kept pixels were premultiplied before they were stored, so they must not be
        // premultiplied again.
        if (auto kept = m_recent.find(path, *stamp)) {
            auto texture = Texture::createWithPremultiplied(*kept);
            if (!texture) return nullptr;
            addTexture(texture.get(), fileName);
            return texture.get();
        }
    }
    if (m_parallelDepth > 0) return decodeElsewhere(fileName, path, stamp);
    auto image = Image::loadFile(path);
    if (!image) {
        Log::printf(LogLevel::Error, "Error: @TextureCache::addImage() - %s: %s", fileName.c_str(), image.error().c_str());
        return nullptr;
    }
    Texture::premultiply(image.value());
    auto texture = Texture::createWithPremultiplied(image.value());
    if (!texture) return nullptr;
    // Moves the pixels away, so it has to follow the creation of the texture from them.
    if (stamp) m_recent.keep(path, *stamp, std::move(image.value()));
    addTexture(texture.get(), fileName);
    return texture.get();
}

Texture* TextureCache::getTextureForKey(const std::string& fileName) {
    auto it = m_textures.find(fileName);
    if (it != m_textures.end()) {
        if (it->second->isUsable()) return it->second.get();
        m_textures.erase(it); // its context is gone
    }
    auto known = m_known.find(fileName);
    if (known == m_known.end()) return nullptr;
    Texture* held = known->second.get();
    // Null means the last holder let go. Either way the name is dropped, and addImage goes on to
    // load the picture anew.
    if (!held || !held->isUsable()) {
        m_known.erase(known);
        return nullptr;
    }
    m_textures[fileName] = held;
    return held;
}

void TextureCache::addTexture(Texture* texture, const std::string& key) {
    if (!texture) return;
    m_textures[key] = texture;
    m_known[key] = texture;
}

void TextureCache::removeTextureForKey(const std::string& fileName) {
    m_textures.erase(fileName);
    m_known.erase(fileName);
    std::string path = FileUtils::getInstance().fullPathForFilename(fileName);
    // The recent pixels are keyed by full path, not by the name used in the two maps, hence the
    // lookup.
    if (!path.empty()) m_recent.forget(path);
}

void TextureCache::removeAllTextures() {
    // Clearing comes first: it releases the textures held only here, so their weak entries are
    // already null when the dead names are swept.
    m_textures.clear();
    forgetDeadNames();
}

void TextureCache::forgetDeadNames() {
    for (auto it = m_known.begin(); it != m_known.end();) {
        if (it->second) ++it;
        else it = m_known.erase(it);
    }
}

} // namespace engine
