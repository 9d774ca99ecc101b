/*
 * Fills the demonstration event with picture cards. Seeding first checks that the event exists and
 * has no pictures, then takes either a complete set of prepared JPEG files or the cards drawn and
 * encoded in memory, puts them into the file store, and finally adds one database row per card.
 * The same file names are used to write a prepared folder and to look for one, so both sides agree
 * on what a complete set is.
 */
#include "DemoContent.h"

#include "Canvas.h"
#include "Database.h"
#include "FileStore.h"
#include "ImageCodec.h"
#include "Schema.h"
#include "ServerLog.h"
#include "Service.h"
#include "TextPainter.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace server {

namespace {

const char* const kWishes[] = {"Happy birthday!", "What a party!", "Best day ever", "Cheers to you",
                               "So much cake", "Dance all night", "Love you lots", "Many happy returns",
                               "See you next year", "Thank you all!"};

// n runs from 0 to 9, and the colour formulas rely on that to fit a byte: for n = 9, r is 90 + 135
// = 225 and b is 200 - 108 = 92.
Canvas drawCard(int n, TextPainter& text) {
    const int w = 640, h = 480;
    Canvas c(w, h);
    std::uint8_t r = static_cast<std::uint8_t>(90 + n * 15), g = static_cast<std::uint8_t>(60 + (n * 37) % 120),
                 b = static_cast<std::uint8_t>(200 - n * 12);
    // Draws the background one row at a time, fading red and green downwards to about half: the
    // factor is 480/480 in the top row and (480 - 239)/480 in the last. Blue stays constant.
    for (int y = 0; y < h; ++y) c.fillRect(0, y, w, 1, static_cast<std::uint8_t>(r * (h - y / 2) / h),
                                           static_cast<std::uint8_t>(g * (h - y / 2) / h), b);
    // A few balloons and a signature band, like a signed card.
    for (int k = 0; k < 5; ++k) {
        // n shifts the balloons so that the cards differ: for n = 1 and k = 0 the centre is x = 60
        // + 13 = 73, y = 120 + 40 = 160.
        int cx = 60 + k * 120 + (n * 13) % 40, cy = 120 + ((k + n) % 3) * 40, radius = 36;
        for (int y = -radius; y <= radius; ++y) {
            for (int x = -radius; x <= radius; ++x) {
                if (x * x + y * y <= radius * radius)
                    c.blend(cx + x, cy + y, static_cast<std::uint8_t>(255 - k * 30), static_cast<std::uint8_t>(80 + k * 35), 120, 220);
            }
        }
        // The string hangs 70 pixels below the balloon. The lowest centre is y = 200, so it ends
        // at 200 + 36 + 70 = 306, above the band that starts at 330.
        c.fillRect(cx, cy + radius, 2, 70, 240, 240, 240);
    }
    c.fillRect(0, h - 150, w, 150, 250, 248, 240);
    text.draw(c, kWishes[n % 10], 40, h - 80, 44, 30, 30, 90, w - 80);
    text.draw(c, "Demo card " + std::to_string(n + 1), 40, h - 24, 20, 120, 120, 140);
    return c;
}

// A prepared card is taken only when it looks like a whole JPEG of a sane size; a folder
// with any card missing or broken is not used at all.
bool isPreparedCard(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    // The lower limit leaves enough bytes for the head and tail reads below; the upper one is 1
    // MiB.
    if (info.st_size < 4 || info.st_size > (1 << 20)) return false;
    std::ifstream in(path, std::ios::binary);
    unsigned char head[3] = {}, tail[2] = {};
    in.read(reinterpret_cast<char*>(head), 3);
    in.seekg(-2, std::ios::end);
    in.read(reinterpret_cast<char*>(tail), 2);
    // A JPEG starts with FF D8 and the FF of its next marker, and ends with FF D9, so a file cut
    // short normally fails here. Testing the stream also catches a failed open, seek or read.
    return in && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF && tail[0] == 0xFF && tail[1] == 0xD9;
}

std::optional<std::vector<std::string>> preparedCards(const std::string& folder) {
    // No folder was configured, which is a normal case and so is not logged.
    if (folder.empty()) return std::nullopt;
    std::vector<std::string> paths;
    for (int n = 0; n < DemoContent::cardCount; ++n) {
        std::string path = folder + "/" + DemoContent::preparedFileName(n);
        if (!isPreparedCard(path)) {
            ServerLog::warn("no prepared demonstration cards in " + folder + ": drawing them");
            return std::nullopt;
        }
        paths.push_back(std::move(path));
    }
    return paths;
}

} // namespace

// The cards are the same for every new database: drawn and encoded once per process and
// kept, so later seeds (a service restarted, another data folder) only write them.
const std::vector<std::string>& DemoContent::encodedCards() {
    static std::mutex mutex;
    static std::vector<std::string> cards;
    // Held while the cards are drawn, so a second caller waits for the finished set instead of
    // drawing its own.
    std::lock_guard<std::mutex> lock(mutex);
    if (cards.empty()) {
        TextPainter text;
        for (int n = 0; n < cardCount; ++n) cards.push_back(ImageCodec::encodeJpeg(drawCard(n, text), 85));
    }
    return cards;
}

std::string DemoContent::preparedFileName(int n) {
    char name[32];
    // Numbers are padded to two digits and start at 1: n = 0 gives demo-card-01.jpg, n = 9 gives
    // demo-card-10.jpg.
    std::snprintf(name, sizeof name, "demo-card-%02d.jpg", n + 1);
    return name;
}

void DemoContent::writePrepared(const std::string& folder) {
    FileStore::makeDirectory(folder);
    const auto& cards = encodedCards();
    for (int n = 0; n < cardCount; ++n)
        FileStore::writeAtomic(folder + "/" + preparedFileName(n), cards[static_cast<std::size_t>(n)]);
}

void DemoContent::seed(Database& db, FileStore& files, const std::string& preparedFolder) {
    std::int64_t eventID = 0;
    {
        Statement st = db.prepare("SELECT e.id, (SELECT COUNT(*) FROM event_images i WHERE i.event_id = e.id)"
                                  " FROM events e WHERE e.evt_id = ?");
        st.bind(1, Schema::demoEventID);
        // Stops when there is no demonstration event or when it has at least one picture of any
        // kind, so running the seed again adds nothing.
        if (!st.step() || st.integer(1) > 0) return;
        eventID = st.integer(0);
    }
    // Files are stored before the transaction begins: the write lock is not held during file work,
    // and no row is committed for a file that has yet to be stored.
    std::vector<std::string> names;
    if (auto prepared = preparedCards(preparedFolder)) {
        for (const std::string& path : *prepared) names.push_back(files.storeFileContent(path, "jpg"));
    } else {
        for (const std::string& card : encodedCards()) names.push_back(files.store(card, "jpg"));
    }
    Transaction tx(db);
    // names has one entry per card in card order, from either branch above, so card n gets idx n +
    // 1, that is 1 to 10.
    for (int n = 0; n < cardCount; ++n) {
        db.prepare("INSERT INTO event_images (event_id, kind, idx, file, mime, sender_id, created)"
                   " VALUES (?, 'evt', ?, ?, 'image/jpeg', NULL, ?)")
            .bind(1, eventID).bind(2, n + 1).bind(3, names[static_cast<std::size_t>(n)]).bind(4, Service::now())
            .run();
    }
    tx.commit();
}

} // namespace server
