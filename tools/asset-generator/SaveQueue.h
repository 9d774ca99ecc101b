#pragma once

#include "engine/image/Image.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Encodes and writes pictures on worker threads while the main thread draws the next ones.
class SaveQueue {
public:
    SaveQueue();
    ~SaveQueue();

    // Filters `image` down by `factor` (1 = as it is), writes it, and leaves a thumbnail
    // of at most thumbnailWidth x thumbnailHeight in *thumbnail when one is asked for.
    void save(engine::Image image, int factor, std::string path, engine::ImageFormat format,
              engine::Image* thumbnail = nullptr, int thumbnailWidth = 0, int thumbnailHeight = 0);
    // Waits for every write; false when any failed (each failure is printed).
    bool finish();

private:
    struct Item {
        engine::Image image;
        int factor;
        std::string path;
        engine::ImageFormat format;
        engine::Image* thumbnail;
        int thumbnailWidth, thumbnailHeight;
    };
    void work();

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<Item> m_items;
    std::vector<std::thread> m_workers;
    bool m_closing = false;
    bool m_failed = false;
};
