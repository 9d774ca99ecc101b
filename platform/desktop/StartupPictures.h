#pragma once

#include "engine/image/Image.h"
#include "engine/render/RecentPictures.h"

#include <string>
#include <thread>
#include <vector>

// Decodes the first screen's pictures on a thread of its own while the main thread makes the
// view, then hands them to the texture cache's decoded pictures: the first screen uploads them
// without decoding. A picture missing or changed meanwhile is simply decoded as usual.
class StartupPictures {
public:
    StartupPictures() = default;
    ~StartupPictures();
    StartupPictures(const StartupPictures&) = delete;
    StartupPictures& operator=(const StartupPictures&) = delete;

    // After the asset search paths are set.
    void begin(const std::vector<std::string>& names);
    // Before the first screen is built: waits for the decoding and hands the pictures over.
    void finish();

private:
    struct Decoded {
        std::string path;
        engine::RecentPictures::Stamp stamp;
        engine::Image image;
    };
    std::vector<Decoded> m_decoded;
    std::thread m_thread;
};
