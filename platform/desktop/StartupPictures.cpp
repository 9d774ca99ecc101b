/*
 * Decodes and premultiplies pictures on a worker thread and passes them to the texture cache.
 * Joining the thread is the only synchronisation: between begin() and finish() m_decoded belongs
 * to the worker.
 */
#include "StartupPictures.h"

#include "engine/io/FileUtils.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"

StartupPictures::~StartupPictures() {
    // Covers a start that fails before finish(); destroying a joinable thread would end the
    // process.
    if (m_thread.joinable()) m_thread.join();
}

void StartupPictures::begin(const std::vector<std::string>& names) {
    std::vector<std::string> paths;
    for (const std::string& name : names) {
        std::string path = engine::FileUtils::getInstance().fullPathForFilename(name);
        if (!path.empty()) paths.push_back(std::move(path));
    }
    m_thread = std::thread([this, paths = std::move(paths)] {
        for (const std::string& path : paths) {
            // Taken before decoding, so a file changed during it keeps the older stamp.
            auto stamp = engine::RecentPictures::stampOf(path);
            if (!stamp) continue;
            auto image = engine::Image::loadFile(path);
            if (!image) continue; // the screen reports it when it asks for the picture
            engine::Texture::premultiply(image.value());
            m_decoded.push_back({path, *stamp, std::move(image.value())});
        }
    });
}

void StartupPictures::finish() {
    if (m_thread.joinable()) m_thread.join();
    auto& recent = engine::TextureCache::getInstance().recentPictures();
    for (Decoded& picture : m_decoded) recent.keep(picture.path, picture.stamp, std::move(picture.image));
    m_decoded.clear();
}
