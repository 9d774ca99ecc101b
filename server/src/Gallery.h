#pragma once

#include "Database.h"
#include "Events.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// One picture the web gallery shows: a card ('c') or a gallery photo ('p') that is neither
// hidden nor removed.
struct GalleryItem {
    char kind = 'c';
    std::int64_t idx = 0;
    std::int64_t order = 0;
    std::int64_t created = 0;
    std::string sender;
    std::string ref() const { return std::string(1, kind) + std::to_string(idx); }
};

// A place in the gallery's display order: cards by their index, then photos by their
// display order (and index among equals). Text form "c<order>.<idx>"; "" is the start.
struct GalleryCursor {
    char kind = 'c';
    std::int64_t order = -1;
    std::int64_t idx = -1;
    static std::optional<GalleryCursor> parse(std::string_view text);
    static GalleryCursor after(const GalleryItem& item) { return {item.kind, item.order, item.idx}; }
    std::string text() const;
};

// An event's web gallery: its share token and what its pages show, read straight from the
// event's pictures so a hidden or removed one is gone from the next request on.
class Gallery {
public:
    static constexpr std::size_t tokenBytes = 20; // 160 random bits, 40 hex characters
    static bool isToken(std::string_view text);
    static std::optional<std::string> tokenOf(Database& db, std::int64_t eventID);
    // The event's token, made (from the CSPRNG) when it has none.
    static std::string share(Database& db, std::int64_t eventID, std::int64_t userID);
    // Forgets the token, so its link stops working; false when there was none.
    static bool stopSharing(Database& db, std::int64_t eventID);
    static std::optional<EventRow> eventForToken(Database& db, std::string_view token);

    struct Page {
        std::vector<GalleryItem> items;
        std::string next; // cursor of the following page, "" at the end
    };
    static Page page(Database& db, std::int64_t eventID, const GalleryCursor& after, int limit);
    // Pictures added after the given card and photo indices (the slideshow's poll).
    static std::vector<GalleryItem> newerThan(Database& db, std::int64_t eventID, std::int64_t card, std::int64_t photo,
                                              int limit);
    // The highest index of a kind ('c' or 'p'), shown or not; 0 when there is none.
    static std::int64_t newest(Database& db, std::int64_t eventID, char kind);
    struct Counts {
        std::int64_t cards = 0;
        std::int64_t photos = 0;
    };
    static Counts counts(Database& db, std::int64_t eventID);

    struct Stored {
        std::string file;
        std::string mime;
        GalleryItem item;
    };
    // A shown picture by kind and index; none when it is hidden, removed or unknown.
    static std::optional<Stored> picture(Database& db, std::int64_t eventID, char kind, std::int64_t idx);
    // Every shown picture in display order, with its file (for the archive).
    static std::vector<Stored> everything(Database& db, std::int64_t eventID);

    static const char* kindColumn(char kind) { return kind == 'p' ? "photo" : "evt"; }
};

} // namespace server
