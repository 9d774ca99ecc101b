/*
 * Packs label pictures into shared textures, each divided into horizontal shelves. place() looks
 * for a gap in the existing pages through allocate(), opens another page if none has room, uploads
 * the picture and returns a Slot. Letting go of the Slot leads to free(), which parks the span
 * while drawing is queued; a later place() reclaims parked spans before it searches. A page index
 * only counts together with its context generation, so a slot from an old context cannot free
 * space in a newer page.
 */
#include "engine/render/LabelPages.h"

#include "engine/base/Log.h"
#include "engine/render/Renderer.h"

#include <algorithm>

namespace engine {

namespace {
bool g_enabled = true;
// The white spot sits in the page's first rows; shelves start below it.
constexpr int kWhiteSize = 4;
constexpr int kFirstShelfY = kWhiteSize;
constexpr int kShelfStep = 8;
constexpr int kMaxSlotHeight = 256; // taller pictures keep a texture of their own
} // namespace

// Never deleted, so slots destroyed during program exit still find it.
LabelPages& LabelPages::getInstance() {
    static LabelPages* pages = new LabelPages;
    return *pages;
}

void LabelPages::setEnabled(bool on) { g_enabled = on; }
bool LabelPages::isEnabled() { return g_enabled; }

bool LabelPages::fits(int width, int height) {
    // The 2 is the border on both sides: the largest picture is 2046 by 254.
    return width > 0 && height > 0 && width + 2 <= kPageWidth && height + 2 <= kMaxSlotHeight;
}

LabelPages::Slot& LabelPages::Slot::operator=(Slot&& other) noexcept {
    if (this != &other) {
        // The span held so far is given back before the other one is taken over. Clearing
        // other.m_page is what keeps the span from being freed twice, since release() goes by that
        // pointer alone.
        release();
        m_page = std::move(other.m_page);
        other.m_page = nullptr;
        m_pageIndex = other.m_pageIndex;
        m_generation = other.m_generation;
        m_x = other.m_x;
        m_y = other.m_y;
        m_width = other.m_width;
        m_height = other.m_height;
    }
    return *this;
}

Vec2 LabelPages::Slot::topLeftUV() const {
    return Vec2(static_cast<float>(m_x) / kPageWidth, static_cast<float>(m_y) / kPageHeight);
}

Vec2 LabelPages::Slot::bottomRightUV() const {
    return Vec2(static_cast<float>(m_x + m_width) / kPageWidth, static_cast<float>(m_y + m_height) / kPageHeight);
}

void LabelPages::Slot::release() {
    if (!m_page) return;
    m_page = nullptr;
    // Adds the border back: a 100 by 20 picture at (1, 5) returns the 102 by 22 span at (0, 4).
    LabelPages::getInstance().free(m_pageIndex, m_generation, m_x - 1, m_y - 1, m_width + 2, m_height + 2);
}

void LabelPages::dropPagesOfOldContexts() {
    if (m_generation == Renderer::contextGeneration()) return;
    m_pages.clear(); // slots of the old context hold their page until they let go
    m_generation = Renderer::contextGeneration();
}

bool LabelPages::allocate(Page& page, int width, int height, int& x, int& y) {
    // The shelf whose height wastes least among those tall enough but not much taller.
    Shelf* best = nullptr;
    int bestX = 0;
    for (Shelf& shelf : page.shelves) {
        // For height 22 the limit is 22 + 11 + 8 = 41, so shelves of 24, 32 and 40 rows qualify.
        // This keeps small labels from filling tall shelves.
        if (shelf.height < height || shelf.height > height + height / 2 + kShelfStep) continue;
        if (best && best->height <= shelf.height) continue;
        int gapStart = 0;
        bool found = false;
        // Runs one step past the last span to test the gap up to the page's right edge. With spans
        // at 0 to 102 and 150 to 200, a width of 40 fits at 102.
        for (size_t i = 0; i <= shelf.used.size() && !found; ++i) {
            int gapEnd = i < shelf.used.size() ? shelf.used[i].first : kPageWidth;
            if (gapEnd - gapStart >= width) found = true;
            else if (i < shelf.used.size()) gapStart = shelf.used[i].first + shelf.used[i].second;
        }
        if (found) {
            best = &shelf;
            bestX = gapStart;
        }
    }
    if (!best) {
        // New shelves go directly below the last one, with the height rounded up to a multiple of
        // 8: 22 becomes 24. On failure the page is unchanged.
        int top = page.shelves.empty() ? kFirstShelfY : page.shelves.back().y + page.shelves.back().height;
        int shelfHeight = (height + kShelfStep - 1) / kShelfStep * kShelfStep;
        if (top + shelfHeight > kPageHeight) return false;
        page.shelves.push_back({top, shelfHeight, {}});
        best = &page.shelves.back();
        bestX = 0;
    }
    // Inserting in order of x keeps the gap search above correct.
    auto at = std::lower_bound(best->used.begin(), best->used.end(), std::make_pair(bestX, 0));
    best->used.insert(at, {bestX, width});
    page.usedArea += width * height;
    x = bestX;
    y = best->y;
    return true;
}

void LabelPages::free(int pageIndex, unsigned generation, int x, int y, int width, int height) {
    if (Renderer::hasQueuedDrawing()) {
        m_retired.push_back({pageIndex, generation, x, y, width, height});
        return;
    }
    release(pageIndex, generation, x, y, width, height);
}

void LabelPages::releaseRetired() {
    if (m_retired.empty() || Renderer::hasQueuedDrawing()) return;
    auto retired = std::move(m_retired);
    m_retired.clear();
    for (const Retired& r : retired) release(r.pageIndex, r.generation, r.x, r.y, r.width, r.height);
}

void LabelPages::release(int pageIndex, unsigned generation, int x, int y, int width, int height) {
    // After a context change the same index may name a different page, so spans of another
    // generation are ignored.
    if (generation != m_generation || pageIndex < 0 || pageIndex >= static_cast<int>(m_pages.size())) return;
    Page* page = m_pages[static_cast<size_t>(pageIndex)].get();
    if (!page) return;
    for (size_t s = 0; s < page->shelves.size(); ++s) {
        Shelf& shelf = page->shelves[s];
        if (shelf.y != y) continue;
        // Both x and width must match a used span; otherwise nothing is changed.
        auto span = std::find(shelf.used.begin(), shelf.used.end(), std::make_pair(x, width));
        if (span == shelf.used.end()) return;
        shelf.used.erase(span);
        page->usedArea -= width * height;
        break;
    }
    // Empty shelves at the end give their rows back; an empty page (other than the first) goes.
    while (!page->shelves.empty() && page->shelves.back().used.empty()) page->shelves.pop_back();
    // Set to null rather than erased, because live slots refer to the later pages by index.
    // place() fills such vacancies first.
    if (page->usedArea == 0 && pageIndex > 0) m_pages[static_cast<size_t>(pageIndex)] = nullptr;
}

LabelPages::Slot LabelPages::place(const Image& image) {
    Slot slot;
    if (!Renderer::hasContext() || !fits(image.width, image.height) ||
        image.pixels.size() < static_cast<size_t>(image.width) * image.height * 4)
        return slot;
    dropPagesOfOldContexts();
    releaseRetired();
    const int w = image.width + 2, h = image.height + 2;
    int x = 0, y = 0;
    int index = -1;
    for (size_t i = 0; i < m_pages.size() && index < 0; ++i) {
        if (m_pages[i] && allocate(*m_pages[i], w, h, x, y)) index = static_cast<int>(i);
    }
    if (index < 0) {
        auto page = std::make_unique<Page>();
        page->texture = Texture::createEmpty(kPageWidth, kPageHeight, TextureFormat::LuminanceAlpha);
        if (!page->texture) return slot;
        std::vector<std::uint8_t> white(kWhiteSize * kWhiteSize * 2, 255);
        page->texture->updateRegion(0, 0, kWhiteSize, kWhiteSize, white.data(), false);
        // The centre of the 4 by 4 spot, two pixels from each edge, so linear filtering there
        // reads only white.
        page->texture->setWhiteSpot(Vec2(kWhiteSize / 2.0f / kPageWidth, kWhiteSize / 2.0f / kPageHeight));
        // A fresh page has 1020 rows below the white spot and fits() admits at most 256, so the
        // first picture finds room.
        if (!allocate(*page, w, h, x, y)) return slot;
        auto vacant = std::find(m_pages.begin(), m_pages.end(), nullptr);
        if (vacant != m_pages.end()) {
            index = static_cast<int>(vacant - m_pages.begin());
            *vacant = std::move(page);
        } else {
            index = static_cast<int>(m_pages.size());
            m_pages.push_back(std::move(page));
        }
    }
    // Coverage as luminance and alpha alike, with the edge repeated into the border.
    std::vector<std::uint8_t> pixels(static_cast<size_t>(w) * h * 2);
    for (int row = 0; row < h; ++row) {
        // Clamping repeats the edge: for a picture 20 rows high, rows 0 and 1 both read source row
        // 0, and rows 20 and 21 both read row 19.
        const int sy = std::clamp(row - 1, 0, image.height - 1);
        const std::uint8_t* src = image.pixel(0, sy);
        std::uint8_t* out = &pixels[static_cast<size_t>(row) * w * 2];
        for (int col = 0; col < w; ++col) {
            const int sx = std::clamp(col - 1, 0, image.width - 1);
            out[col * 2] = out[col * 2 + 1] = src[sx * 4 + 3];
        }
    }
    Page& page = *m_pages[static_cast<size_t>(index)];
    // A span no queued drawing samples (see m_retired).
    page.texture->updateRegion(x, y, w, h, pixels.data(), false);
    // The slot shares ownership of the texture, which therefore outlives a page dropped from
    // m_pages.
    slot.m_page = page.texture;
    slot.m_pageIndex = index;
    slot.m_generation = m_generation;
    slot.m_x = x + 1;
    slot.m_y = y + 1;
    slot.m_width = image.width;
    slot.m_height = image.height;
    return slot;
}

int LabelPages::pageCount() const {
    return static_cast<int>(std::count_if(m_pages.begin(), m_pages.end(), [](auto& p) { return p != nullptr; }));
}

// Borders count as used, while the white spot and the rows lost to shelf rounding do not. Gives 0
// without pages.
double LabelPages::usedShare() const {
    long used = 0, total = 0;
    for (auto& page : m_pages) {
        if (!page) continue;
        used += page->usedArea;
        total += static_cast<long>(kPageWidth) * kPageHeight;
    }
    return total ? static_cast<double>(used) / static_cast<double>(total) : 0.0;
}

} // namespace engine
