#pragma once

#include "Gallery.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace server {

// The web gallery's HTML and JSON. Every value from the database goes through escape();
// scripts and styles are separate files (the pages' policy allows no inline code).
class GalleryPages {
public:
    static std::string escape(std::string_view text);
    // "31 Dec 2026, 18:04 UTC"; the page's script shows it in the viewer's own time zone.
    static std::string timeText(std::int64_t seconds);
    static std::string isoTime(std::int64_t seconds);

    // The gallery at /gallery/<token>/ (relative links); page.next continues it.
    static std::string gallery(const EventRow& event, const Gallery::Counts& counts, const Gallery::Page& page,
                               bool firstPage);
    static std::string slideshow(const EventRow& event, std::int64_t newestCard, std::int64_t newestPhoto);
    static std::string noLongerShared();

    static std::string itemsJson(const Gallery::Page& page);
    static std::string newerJson(const std::vector<GalleryItem>& items, std::int64_t card, std::int64_t photo);
    static std::string altText(const GalleryItem& item);
    // How wide a tile is drawn (matches gallery.css), for picking a thumbnail.
    static constexpr const char* tileSizes = "(min-width: 700px) 190px, 34vw";
};

} // namespace server
