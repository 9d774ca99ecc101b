#include "engine/render/DamageTracker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

void PixelBox::unite(const PixelBox& other) {
    if (other.empty()) return;
    if (empty()) {
        *this = other;
        return;
    }
    x0 = std::min(x0, other.x0);
    y0 = std::min(y0, other.y0);
    x1 = std::max(x1, other.x1);
    y1 = std::max(y1, other.y1);
}

PixelBox PixelBox::intersect(const PixelBox& other) const {
    PixelBox r{std::max(x0, other.x0), std::max(y0, other.y0), std::min(x1, other.x1), std::min(y1, other.y1)};
    if (r.empty()) return {};
    return r;
}

namespace {
PixelBox unionOf(const PixelBox& a, const PixelBox& b) {
    PixelBox u = a;
    u.unite(b);
    return u;
}
// Pixels one pass over the union draws beyond two passes over the boxes (which draw their
// overlap twice): negative when merging saves work.
long long addedByMerging(const PixelBox& a, const PixelBox& b) { return unionOf(a, b).area() - a.area() - b.area(); }
} // namespace

void DamageRegion::add(const PixelBox& box) {
    if (box.empty()) return;
    for (const PixelBox& b : m_boxes)
        if (b.intersect(box) == box) return; // already inside
    m_boxes.push_back(box);
    mergeFrom(m_boxes.size() - 1);
    while (m_boxes.size() > kMaxBoxes) {
        std::size_t bestI = 0, bestJ = 1;
        long long best = -1;
        for (std::size_t i = 0; i < m_boxes.size(); ++i)
            for (std::size_t j = i + 1; j < m_boxes.size(); ++j) {
                long long added = addedByMerging(m_boxes[i], m_boxes[j]);
                if (best < 0 || added < best) best = added, bestI = i, bestJ = j;
            }
        m_boxes[bestI].unite(m_boxes[bestJ]);
        m_boxes.erase(m_boxes.begin() + static_cast<std::ptrdiff_t>(bestJ));
        mergeFrom(bestI < bestJ ? bestI : bestI - 1);
    }
}

void DamageRegion::mergeFrom(std::size_t index) {
    // The grown box may now be worth merging with others, which grows it again.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t j = 0; j < m_boxes.size(); ++j) {
            if (j == index) continue;
            const PixelBox& a = m_boxes[index];
            const PixelBox& b = m_boxes[j];
            if (addedByMerging(a, b) > kMergeSlack) continue;
            m_boxes[index].unite(b);
            m_boxes.erase(m_boxes.begin() + static_cast<std::ptrdiff_t>(j));
            if (j < index) --index;
            merged = true;
            break;
        }
    }
}

long long DamageRegion::area() const {
    long long total = 0;
    for (const PixelBox& b : m_boxes) total += b.area();
    return total;
}

PixelBox DamageRegion::bounds() const {
    PixelBox all;
    for (const PixelBox& b : m_boxes) all.unite(b);
    return all;
}

std::uint64_t DamageTracker::mix(std::uint64_t seed, std::uint64_t value) {
    std::uint64_t h = seed ^ (value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2));
    h ^= h >> 31;
    h *= 0x7fb5d329728ea185ull;
    h ^= h >> 27;
    h *= 0x81dadef4bc2dd44dull;
    h ^= h >> 33;
    return h;
}

std::uint64_t DamageTracker::hashBytes(std::uint64_t seed, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::uint64_t h = mix(seed, size);
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        h = (h ^ word) * 0x100000001b3ull;
        h ^= h >> 29;
    }
    std::uint64_t tail = 0;
    if (i < size) std::memcpy(&tail, bytes + i, size - i);
    return mix(h, tail);
}

void DamageTracker::reset() {
    m_previous.clear();
    m_previousIndex.clear();
    m_hasPrevious = false;
}

void DamageTracker::commit(std::vector<DrawnUnit>&& current) {
    m_previous = std::move(current);
    current.clear();
    m_previousIndex.clear();
    m_previousIndex.reserve(m_previous.size() * 2);
    bool duplicate = false;
    for (std::uint32_t i = 0; i < m_previous.size(); ++i) {
        DrawnUnit& unit = m_previous[i];
        unit.textureRevision = unit.texture ? unit.texture->revision() : 0;
        unit.texture = nullptr; // only what the texture was is kept, not the texture
        if (!m_previousIndex.emplace(Id{unit.node, unit.index}, i).second) duplicate = true;
    }
    // A node drawn twice in one frame cannot be followed piece by piece: the next frame is whole.
    m_hasPrevious = !duplicate;
}

PixelBox DamageTracker::changedPixels(const DrawnUnit& unit, const Rect& texels) {
    const Texture* texture = unit.texture.get();
    float w = static_cast<float>(texture->getPixelsWide()), h = static_cast<float>(texture->getPixelsHigh());
    // Linear filtering reads one texel around each sample.
    float cu0 = (texels.getMinX() - 1) / w, cu1 = (texels.getMaxX() + 1) / w;
    float cv0 = (texels.getMinY() - 1) / h, cv1 = (texels.getMaxY() + 1) / h;
    bool insideTexture = unit.u0 >= 0 && unit.v0 >= 0 && unit.u1 <= 1 && unit.v1 <= 1;
    if (insideTexture && (cu1 < unit.u0 || cu0 > unit.u1 || cv1 < unit.v0 || cv0 > unit.v1)) return {};
    if (!unit.mapped || !insideTexture) return unit.box;
    float cu[2] = {std::max(cu0, unit.u0), std::min(cu1, unit.u1)};
    float cv[2] = {std::max(cv0, unit.v0), std::min(cv1, unit.v1)};
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    for (float u : cu) {
        for (float v : cv) {
            float x = unit.map[0] * u + unit.map[1] * v + unit.map[2];
            float y = unit.map[3] * u + unit.map[4] * v + unit.map[5];
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    }
    PixelBox box{static_cast<int>(std::floor(minX)) - 1, static_cast<int>(std::floor(minY)) - 1,
                 static_cast<int>(std::ceil(maxX)) + 1, static_cast<int>(std::ceil(maxY)) + 1};
    return box.intersect(unit.box);
}

DamageRegion DamageTracker::compare(const std::vector<DrawnUnit>& current, int width, int height) {
    PixelBox surface{0, 0, width, height};
    DamageRegion whole;
    whole.add(surface);
    if (!m_hasPrevious) return whole;
    // Boxes to redraw, each with its place in the frame it was drawn in (previous or current).
    m_pendingBoxes.clear();
    auto notePrevious = [&](std::uint32_t j, const PixelBox& box) { m_pendingBoxes.push_back({box, j, false}); };
    auto noteCurrent = [&](std::uint32_t i, const PixelBox& box) { m_pendingBoxes.push_back({box, i, true}); };
    m_matched.assign(m_previous.size(), 0);
    m_currentToPrevious.assign(current.size(), ~0u);
    m_stable.assign(current.size(), 0);
    m_order.clear();
    m_orderUnit.clear();
    for (std::uint32_t i = 0; i < current.size(); ++i) {
        const DrawnUnit& unit = current[i];
        auto found = m_previousIndex.find(Id{unit.node, unit.index});
        if (found == m_previousIndex.end()) {
            noteCurrent(i, unit.box);
            continue;
        }
        const DrawnUnit& before = m_previous[found->second];
        if (m_matched[found->second]) return whole; // drawn twice in this frame
        m_matched[found->second] = 1;
        if (before.key != unit.key) {
            notePrevious(found->second, before.box);
            noteCurrent(i, unit.box);
            continue;
        }
        m_currentToPrevious[i] = found->second;
        bool unchanged = true;
        if (unit.texture && unit.texture->revision() != before.textureRevision) {
            Rect texels;
            // Texels changed: the old and the new pixels are both in the box, at one place in both frames.
            PixelBox changed = unit.texture->changedSince(before.textureRevision, texels) ? changedPixels(unit, texels)
                                                                                         : unit.box;
            if (!changed.empty()) {
                notePrevious(found->second, changed);
                noteCurrent(i, changed);
            }
            unchanged = false;
        }
        m_stable[i] = unchanged ? 1 : 0;
        m_order.push_back(found->second);
        m_orderUnit.push_back(i);
    }
    for (std::uint32_t j = 0; j < m_previous.size(); ++j)
        if (!m_matched[j]) notePrevious(j, m_previous[j].box);

    // Pieces that kept their place among the others: the longest run in which the previous
    // order rises. Any two pieces that swapped have one outside it, whose pixels are redrawn
    // (in both frames: the piece is where it was).
    const std::size_t n = m_order.size();
    m_tails.clear();
    m_tailIndex.clear();
    m_parent.assign(n, ~0u);
    for (std::uint32_t k = 0; k < n; ++k) {
        auto it = std::lower_bound(m_tails.begin(), m_tails.end(), m_order[k]);
        std::size_t pos = static_cast<std::size_t>(it - m_tails.begin());
        if (pos > 0) m_parent[k] = m_tailIndex[pos - 1];
        if (it == m_tails.end()) {
            m_tails.push_back(m_order[k]);
            m_tailIndex.push_back(k);
        } else {
            *it = m_order[k];
            m_tailIndex[pos] = k;
        }
    }
    if (m_tails.size() != n) {
        std::vector<std::uint8_t>& kept = m_matched; // reused: the matching is done
        kept.assign(n, 0);
        for (std::uint32_t k = m_tailIndex.empty() ? ~0u : m_tailIndex.back(); k != ~0u; k = m_parent[k]) kept[k] = 1;
        for (std::uint32_t k = 0; k < n; ++k) {
            if (kept[k]) continue;
            std::uint32_t i = m_orderUnit[k];
            m_stable[i] = 0;
            notePrevious(m_order[k], current[i].box);
            noteCurrent(i, current[i].box);
        }
    }

    // Opaque pieces that did not change and kept their place: what lies under one of them and
    // was drawn before it changes no pixel, in the frame where it was drawn.
    m_covers.clear();
    for (std::uint32_t i = 0; i < current.size(); ++i)
        if (m_stable[i] && !current[i].cover.empty()) m_covers.push_back({current[i].cover, m_currentToPrevious[i], i});
    DamageRegion damage;
    for (const PendingBox& pending : m_pendingBoxes) {
        PixelBox box = pending.box.intersect(surface);
        if (box.empty()) continue;
        bool hidden = false;
        for (const Cover& c : m_covers) {
            std::uint32_t place = pending.inCurrent ? c.currentIndex : c.previousIndex;
            if (place > pending.index && c.box.intersect(box) == box) {
                hidden = true;
                break;
            }
        }
        if (!hidden) damage.add(box);
    }
    return damage;
}

} // namespace engine
