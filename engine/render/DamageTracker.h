#pragma once

#include "engine/base/Ref.h"
#include "engine/render/Texture.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace engine {

// A box of whole pixels, [x0, x1) x [y0, y1), GL's bottom row 0.
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    long long area() const { return empty() ? 0 : static_cast<long long>(x1 - x0) * (y1 - y0); }
    void unite(const PixelBox& other);
    PixelBox intersect(const PixelBox& other) const;
    bool operator==(const PixelBox&) const = default;
};

// The pixels a frame redraws: a few boxes rather than one around them all, so that two small
// changes far apart (a button let go at the top, a thumbnail at the bottom) do not redraw the
// screen between them. Two boxes are merged when one pass over the box around them draws
// few more pixels than a pass over each (overlapping boxes always are); past kMaxBoxes the
// pair that costs least is. Each box costs a pass over the scene, so there are few.
class DamageRegion {
public:
    static constexpr std::size_t kMaxBoxes = 4;
    // A pass of its own is not worth saving fewer pixels than this.
    static constexpr long long kMergeSlack = 64 * 64;

    void add(const PixelBox& box);
    void clear() { m_boxes.clear(); }
    bool empty() const { return m_boxes.empty(); }
    const std::vector<PixelBox>& boxes() const { return m_boxes; }
    // The pixels redrawn (boxes may overlap; those pixels count once per box).
    long long area() const;
    PixelBox bounds() const;

private:
    void mergeFrom(std::size_t index);
    std::vector<PixelBox> m_boxes;
};

// One piece of drawing of a frame: what one node drew with one call.
struct DrawnUnit {
    std::uint64_t node = 0;  // the node's serial
    std::uint32_t index = 0; // the call's number within the node's drawing
    std::uint64_t key = 0;   // geometry, colours, texture, program, blending and clipping
    PixelBox box;            // the pixels it may touch
    PixelBox cover;          // pixels it paints over whatever is below (opaque, unclipped); may be empty
    RefPtr<Texture> texture; // held during the frame only
    std::uint32_t textureRevision = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0; // the texture coordinates it samples
    // Texture coordinates to pixels (x = m[0] u + m[1] v + m[2], y = m[3] u + m[4] v + m[5]),
    // for a quad whose every point samples along one affine map.
    bool mapped = false;
    float map[6] = {};
};

// Knows what the previous frame drew and finds the pixels that differ in this one: pieces
// added, removed, changed, sampling texels that changed, or drawn in another order among
// the others. Outside those boxes a frame's pixels equal the previous frame's. A piece that
// lies under an unchanged opaque piece drawn after it (in the frame it belongs to) changes no
// pixel: the screen left behind by a slide, under the one that came in, is not redrawn.
class DamageTracker {
public:
    // Compares with the previous frame; the boxes are within the surface (none: nothing changed,
    // the whole surface when there is no previous frame to compare with).
    DamageRegion compare(const std::vector<DrawnUnit>& current, int width, int height);
    // This frame's pieces become the previous frame's.
    void commit(std::vector<DrawnUnit>&& current);
    // The next frame is drawn whole (new surface, size, colour or context).
    void reset();
    bool hasPrevious() const { return m_hasPrevious; }

    // Mixing of the values a piece's key is made of.
    static std::uint64_t hashBytes(std::uint64_t seed, const void* data, std::size_t size);
    static std::uint64_t mix(std::uint64_t seed, std::uint64_t value);

private:
    struct Id {
        std::uint64_t node;
        std::uint32_t index;
        bool operator==(const Id&) const = default;
    };
    struct IdHash {
        std::size_t operator()(const Id& id) const { return static_cast<std::size_t>(mix(id.node, id.index)); }
    };
    static PixelBox changedPixels(const DrawnUnit& unit, const Rect& texels);

    std::vector<DrawnUnit> m_previous;
    std::unordered_map<Id, std::uint32_t, IdHash> m_previousIndex;
    bool m_hasPrevious = false;
    struct PendingBox {
        PixelBox box;
        std::uint32_t index; // its piece's place in the frame it belongs to
        bool inCurrent;
    };
    struct Cover {
        PixelBox box;
        std::uint32_t previousIndex, currentIndex;
    };
    // Scratch kept between frames.
    std::vector<PendingBox> m_pendingBoxes;
    std::vector<Cover> m_covers;
    std::vector<std::uint32_t> m_currentToPrevious;
    std::vector<std::uint8_t> m_matched, m_stable;
    std::vector<std::uint32_t> m_order, m_orderUnit, m_tails, m_tailIndex, m_parent;
};

} // namespace engine
