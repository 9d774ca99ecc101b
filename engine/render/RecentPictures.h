#pragma once

#include "engine/image/Image.h"

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace engine {

// Pictures decoded from files, kept ready to upload (premultiplied RGBA) after their
// textures are gone, the most recently used first within a byte budget: a screen built
// again soon after it was left uploads its pictures without decoding the files again.
// An entry is only found while its file's size, inode and times are unchanged.
class RecentPictures {
public:
    struct Stamp {
        std::uintmax_t size = 0, inode = 0;
        std::int64_t modified = 0, changed = 0; // nanoseconds
        bool operator==(const Stamp&) const = default;
    };
    // The file's stamp, or none when it cannot be read.
    static std::optional<Stamp> stampOf(const std::string& path);

    explicit RecentPictures(size_t byteBudget) : m_budget(byteBudget) {}

    std::shared_ptr<const Image> find(const std::string& path, const Stamp& stamp);
    // Takes the pixels; a picture larger than a quarter of the budget is not kept.
    void keep(const std::string& path, const Stamp& stamp, Image&& image);
    void forget(const std::string& path);
    void clear();

    void setByteBudget(size_t bytes);
    size_t bytesKept() const { return m_bytes; }
    size_t count() const { return m_entries.size(); }

private:
    struct Entry {
        std::string path;
        Stamp stamp;
        std::shared_ptr<const Image> image;
        size_t bytes;
    };
    void trimTo(size_t bytes);

    size_t m_budget;
    size_t m_bytes = 0;
    std::list<Entry> m_entries; // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> m_byPath;
};

} // namespace engine
