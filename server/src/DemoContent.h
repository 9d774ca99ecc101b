#pragma once

#include <string>
#include <vector>

namespace server {

class Database;
class FileStore;

// Cards for the demonstration event, stored when the database is new, so that a new user
// sees a full event (and can try a photobook, which needs ten pictures) at once. The build
// draws and encodes them once into a folder of prepared cards (demo-cards); a service given
// that folder links or copies them, and draws them itself only when they are not there.
class DemoContent {
public:
    static constexpr int cardCount = 10;

    // The cards' JPEG bytes, the same on every call (drawn once per process, then kept).
    static const std::vector<std::string>& encodedCards();
    // "demo-card-01.jpg" ... "demo-card-10.jpg" (n from 0).
    static std::string preparedFileName(int n);
    // Writes the cards into folder, each durably and atomically.
    static void writePrepared(const std::string& folder);
    // The cards of the demonstration event, when it has none yet.
    static void seed(Database& db, FileStore& files, const std::string& preparedFolder = {});
};

} // namespace server
