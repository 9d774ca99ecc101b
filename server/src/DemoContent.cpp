#include "DemoContent.h"

#include "Canvas.h"
#include "Database.h"
#include "FileStore.h"
#include "ImageCodec.h"
#include "Schema.h"
#include "Service.h"
#include "TextPainter.h"

#include <mutex>
#include <string>
#include <vector>

namespace server {

namespace {

const char* const kWishes[] = {"Happy birthday!", "What a party!", "Best day ever", "Cheers to you",
                               "So much cake", "Dance all night", "Love you lots", "Many happy returns",
                               "See you next year", "Thank you all!"};

Canvas drawCard(int n, TextPainter& text) {
    const int w = 640, h = 480;
    Canvas c(w, h);
    std::uint8_t r = static_cast<std::uint8_t>(90 + n * 15), g = static_cast<std::uint8_t>(60 + (n * 37) % 120),
                 b = static_cast<std::uint8_t>(200 - n * 12);
    for (int y = 0; y < h; ++y) c.fillRect(0, y, w, 1, static_cast<std::uint8_t>(r * (h - y / 2) / h),
                                           static_cast<std::uint8_t>(g * (h - y / 2) / h), b);
    // A few balloons and a signature band, like a signed card.
    for (int k = 0; k < 5; ++k) {
        int cx = 60 + k * 120 + (n * 13) % 40, cy = 120 + ((k + n) % 3) * 40, radius = 36;
        for (int y = -radius; y <= radius; ++y) {
            for (int x = -radius; x <= radius; ++x) {
                if (x * x + y * y <= radius * radius)
                    c.blend(cx + x, cy + y, static_cast<std::uint8_t>(255 - k * 30), static_cast<std::uint8_t>(80 + k * 35), 120, 220);
            }
        }
        c.fillRect(cx, cy + radius, 2, 70, 240, 240, 240);
    }
    c.fillRect(0, h - 150, w, 150, 250, 248, 240);
    text.draw(c, kWishes[n % 10], 40, h - 80, 44, 30, 30, 90, w - 80);
    text.draw(c, "Demo card " + std::to_string(n + 1), 40, h - 24, 20, 120, 120, 140);
    return c;
}

// The cards are the same for every new database: drawn and encoded once per process and
// kept, so later seeds (a service restarted, another data folder) only write them.
const std::vector<std::string>& encodedCards() {
    static std::mutex mutex;
    static std::vector<std::string> cards;
    std::lock_guard<std::mutex> lock(mutex);
    if (cards.empty()) {
        TextPainter text;
        for (int n = 0; n < DemoContent::cardCount; ++n) cards.push_back(ImageCodec::encodeJpeg(drawCard(n, text), 85));
    }
    return cards;
}

} // namespace

void DemoContent::seed(Database& db, FileStore& files) {
    std::int64_t eventID = 0;
    {
        Statement st = db.prepare("SELECT e.id, (SELECT COUNT(*) FROM event_images i WHERE i.event_id = e.id)"
                                  " FROM events e WHERE e.evt_id = ?");
        st.bind(1, Schema::demoEventID);
        if (!st.step() || st.integer(1) > 0) return;
        eventID = st.integer(0);
    }
    std::vector<std::string> names;
    for (const std::string& card : encodedCards()) names.push_back(files.store(card, "jpg"));
    Transaction tx(db);
    for (int n = 0; n < cardCount; ++n) {
        db.prepare("INSERT INTO event_images (event_id, kind, idx, file, mime, sender_id, created)"
                   " VALUES (?, 'evt', ?, ?, 'image/jpeg', NULL, ?)")
            .bind(1, eventID).bind(2, n + 1).bind(3, names[static_cast<std::size_t>(n)]).bind(4, Service::now())
            .run();
    }
    tx.commit();
}

} // namespace server
