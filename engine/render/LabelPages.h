#pragma once

#include "engine/image/Image.h"
#include "engine/render/Texture.h"

#include <memory>
#include <vector>

namespace engine {

// Shared texture pages that hold the pictures of many text labels, so that a screen of
// text draws with a few draw calls instead of one per label. Each label keeps a Slot; the
// page stores its coverage as luminance-alpha with a one-pixel border repeating the edge
// (so filtering at the label's edges sees what a texture of its own would show) and a
// spot of white that untextured drawing can share. Main thread only.
class LabelPages {
public:
    static constexpr int kPageWidth = 2048;
    static constexpr int kPageHeight = 1024;

    class Slot {
    public:
        Slot() = default;
        ~Slot() { release(); }
        Slot(Slot&& other) noexcept { *this = std::move(other); }
        Slot& operator=(Slot&& other) noexcept;
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;

        explicit operator bool() const { return m_page != nullptr; }
        // False once the context the page belongs to is gone.
        bool isUsable() const { return m_page && m_page->isUsable(); }
        Texture* texture() const { return m_page.get(); }
        int width() const { return m_width; }
        int height() const { return m_height; }
        // Texture coordinates of the picture's top-left and bottom-right corners.
        Vec2 topLeftUV() const;
        Vec2 bottomRightUV() const;
        void release();

    private:
        friend class LabelPages;
        RefPtr<Texture> m_page;
        int m_pageIndex = -1;
        unsigned m_generation = 0;
        int m_x = 0, m_y = 0; // picture's top-left in the page (inside the border)
        int m_width = 0, m_height = 0;
    };

    static LabelPages& getInstance();

    // Whether a picture of that size goes into a page (larger ones keep a texture of their own).
    static bool fits(int width, int height);
    // Places the picture (white ink, coverage in alpha, as the text rasteriser makes it).
    // An empty slot when there is no context or the picture does not fit.
    Slot place(const Image& image);

    // Pages alive and the share of their area in use (memory checks).
    int pageCount() const;
    double usedShare() const;

    // Labels use the pages unless this is switched off (comparisons with separate textures).
    static void setEnabled(bool on);
    static bool isEnabled();

private:
    LabelPages() = default;
    struct Shelf {
        int y, height;
        // Used spans [x, x + width) sorted by x.
        std::vector<std::pair<int, int>> used;
    };
    struct Page {
        RefPtr<Texture> texture;
        std::vector<Shelf> shelves;
        int usedArea = 0;
    };
    bool allocate(Page& page, int width, int height, int& x, int& y);
    void free(int pageIndex, unsigned generation, int x, int y, int width, int height);
    void release(int pageIndex, unsigned generation, int x, int y, int width, int height);
    void releaseRetired();
    void dropPagesOfOldContexts();

    std::vector<std::unique_ptr<Page>> m_pages; // null: a page given back
    // Spans let go of while drawing that may still sample them was queued: reused only after
    // that drawing is done, so writing a new picture never changes what is already queued.
    struct Retired {
        int pageIndex;
        unsigned generation;
        int x, y, width, height;
    };
    std::vector<Retired> m_retired;
    unsigned m_generation = 0;
};

} // namespace engine
