#pragma once

namespace server {

class Database;
class FileStore;

// Cards for the demonstration event, drawn once when the database is new, so that a new
// user sees a full event (and can try a photobook, which needs ten pictures) at once.
class DemoContent {
public:
    static constexpr int cardCount = 10;
    static void seed(Database& db, FileStore& files);
};

} // namespace server
