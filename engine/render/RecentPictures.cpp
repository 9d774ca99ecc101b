/*
 * Caches decoded images by path, with a list for the order of use and a map pointing into it. A
 * caller takes stampOf(), tries find(), and after a miss passes the decoded image to keep(). The
 * list, the map and m_bytes must change together.
 */
#include "engine/render/RecentPictures.h"

#include <sys/stat.h>

namespace engine {

std::optional<RecentPictures::Stamp> RecentPictures::stampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    auto ns = [](const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; };
    return Stamp{static_cast<std::uintmax_t>(st.st_size), static_cast<std::uintmax_t>(st.st_ino), ns(st.st_mtim),
                 ns(st.st_ctim)};
}

std::shared_ptr<const Image> RecentPictures::find(const std::string& path, const Stamp& stamp) {
    auto it = m_byPath.find(path);
    if (it == m_byPath.end()) return nullptr;
    if (!(it->second->stamp == stamp)) {
        forget(path); // the file changed
        return nullptr;
    }
    // Splicing moves the node without invalidating the iterator held in the map.
    m_entries.splice(m_entries.begin(), m_entries, it->second);
    return it->second->image;
}

void RecentPictures::keep(const std::string& path, const Stamp& stamp, Image&& image) {
    forget(path);
    size_t bytes = image.pixels.size();
    // The older entry for this path is already gone even if the picture is refused. The limit also
    // keeps the subtraction below from wrapping.
    if (bytes == 0 || bytes > m_budget / 4) return;
    trimTo(m_budget - bytes);
    m_entries.push_front({path, stamp, std::make_shared<const Image>(std::move(image)), bytes});
    m_byPath[path] = m_entries.begin();
    m_bytes += bytes;
}

void RecentPictures::forget(const std::string& path) {
    auto it = m_byPath.find(path);
    if (it == m_byPath.end()) return;
    m_bytes -= it->second->bytes;
    m_entries.erase(it->second);
    m_byPath.erase(it);
}

void RecentPictures::clear() {
    m_entries.clear();
    m_byPath.clear();
    m_bytes = 0;
}

void RecentPictures::setByteBudget(size_t bytes) {
    m_budget = bytes;
    trimTo(bytes);
}

void RecentPictures::trimTo(size_t bytes) {
    while (m_bytes > bytes && !m_entries.empty()) {
        const Entry& oldest = m_entries.back();
        m_bytes -= oldest.bytes;
        // The path lives inside the list node, so the map entry must go before pop_back().
        m_byPath.erase(oldest.path);
        m_entries.pop_back();
    }
}

} // namespace engine
