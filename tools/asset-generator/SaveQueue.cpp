/*
 * Runs a pool of workers over one mutex-guarded queue. save() moves a picture in; a worker takes
 * it out and shrinks, thumbnails and writes it without holding the lock. finish() lets the queue
 * drain, then joins, so a thumbnail must stay alive, and be left unread, until it returns. No
 * save() may follow, as the workers are gone.
 */
#include "SaveQueue.h"

#include "Painter.h"

#include <algorithm>
#include <cstdio>

SaveQueue::SaveQueue() {
    // hardware_concurrency() may return 0. The limits give 1 worker for 0, 3 for 4 and 8 for 16.
    unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    unsigned count = std::min(8u, cores - 1);
    for (unsigned i = 0; i < count; ++i) m_workers.emplace_back([this] { work(); });
}

SaveQueue::~SaveQueue() { finish(); }

void SaveQueue::save(engine::Image image, int factor, std::string path, engine::ImageFormat format,
                     engine::Image* thumbnail, int thumbnailWidth, int thumbnailHeight) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_items.push_back({std::move(image), factor, std::move(path), format, thumbnail, thumbnailWidth, thumbnailHeight});
    }
    m_ready.notify_one();
}

void SaveQueue::work() {
    for (;;) {
        Item item;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_ready.wait(lock, [this] { return m_closing || !m_items.empty(); });
            // Closing alone does not end a worker: it leaves once the queue is empty too, so
            // queued pictures still get written.
            if (m_items.empty()) return;
            item = std::move(m_items.front());
            m_items.pop_front();
        }
        if (item.factor > 1) item.image = Painter::downsample(item.image, item.factor);
        if (item.thumbnail) *item.thumbnail = Painter::shrinkToFit(item.image, item.thumbnailWidth, item.thumbnailHeight);
        auto saved = item.image.saveFile(item.path, item.format, 92);
        if (!saved) {
            std::fprintf(stderr, "asset-generator: cannot write %s: %s\n", item.path.c_str(), saved.error().c_str());
            std::lock_guard<std::mutex> lock(m_mutex);
            m_failed = true;
        }
    }
}

bool SaveQueue::finish() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closing = true;
    }
    m_ready.notify_all();
    for (auto& worker : m_workers)
        if (worker.joinable()) worker.join();
    m_workers.clear();
    return !m_failed;
}
