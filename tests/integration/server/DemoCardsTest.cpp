// The demonstration cards: prepared once by the build, linked or copied into new databases,
// drawn at start only when the prepared ones are not all there.
#include "Database.h"
#include "DemoContent.h"
#include "FileStore.h"
#include "Schema.h"
#include "ServerFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// A file that cannot be opened gives an empty string, which then differs from the drawn card and
// fails the comparison.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Seeds a new database in its own folder and returns the demonstration event's cards in order.
std::vector<std::string> seededCards(const std::string& preparedFolder, std::vector<nlink_t>* links = nullptr) {
    // Folder and database are made anew for each call, so no card from an earlier seeding can be
    // found. When TestDatabase::create gives no location, an SQLite file in this folder is used.
    // The cards come back as bytes, and links, if given, receives each stored file's hard link
    // count in the same order.
    std::string dir = makeTempDir();
    std::string location = TestDatabase::create();
    std::vector<std::string> cards;
    {
        // The inner block closes the statement, the database and the store before the database is
        // dropped and its folder removed.
        server::FolderFileStore files(dir);
        std::unique_ptr<server::Database> opened = server::openDatabase(location.empty() ? dir + "/service.db" : location);
        server::Database& db = *opened;
        server::Schema::migrate(db);
        server::DemoContent::seed(db, files, preparedFolder);
        server::DemoContent::seed(db, files, preparedFolder); // a seeded event is left alone
        server::Statement st = db.prepare("SELECT i.file FROM event_images i JOIN events e ON e.id = i.event_id"
                                          " WHERE e.evt_id = ? ORDER BY i.idx");
        st.bind(1, server::Schema::demoEventID);
        while (st.step()) {
            std::string name = st.text(0);
            // Content that cannot be read becomes an empty string, so the list keeps one entry for
            // each row and the comparison shows which card is wrong.
            cards.push_back(files.read(name).value_or(""));
            struct stat info {};
            ::stat((dir + "/files/" + name).c_str(), &info);
            if (links) links->push_back(info.st_nlink);
        }
    }
    TestDatabase::drop(location);
    std::filesystem::remove_all(dir);
    return cards;
}

} // namespace

TEST(DemoCards, TheBuildsPreparedCardsAreTheDrawnOnesByteForByte) {
    const auto& drawn = server::DemoContent::encodedCards();
    ASSERT_EQ(drawn.size(), static_cast<size_t>(server::DemoContent::cardCount));
    // Both sides are indexed by the same zero-based number, so the prepared files must keep the
    // order in which the cards are drawn.
    for (int n = 0; n < server::DemoContent::cardCount; ++n) {
        std::string path = std::string(ZEDEZADA_DEMO_CARD_DIR) + "/" + server::DemoContent::preparedFileName(n);
        EXPECT_EQ(readFile(path), drawn[static_cast<size_t>(n)]) << path << " differs from the card the service draws";
    }
}

TEST(DemoCards, ANewDatabaseTakesThePreparedCardsOrDrawsThemWhenAnyIsMissingOrBroken) {
    const auto& drawn = server::DemoContent::encodedCards();
    std::string folder = makeTempDir();
    // Starts from a complete folder, in which single cards are then replaced.
    server::DemoContent::writePrepared(folder);
    // Card 3 made different (still a whole JPEG), to see which one a database gets.
    std::string other = ServerFixture::jpeg(64, 48, 7);
    server::FileStore::writeAtomic(folder + "/" + server::DemoContent::preparedFileName(2), other);

    std::vector<nlink_t> links;
    std::vector<std::string> taken = seededCards(folder, &links);
    ASSERT_EQ(taken.size(), drawn.size());
    EXPECT_EQ(taken[2], other);
    EXPECT_EQ(taken[9], drawn[9]);
    // Two links are the name in the prepared folder and the name in the database's files folder. A
    // copied file would have a count of 1.
    EXPECT_EQ(links[0], 2u) << "on the same file system the card is linked, not copied";

    struct Case {
        const char* what;
        std::string bytes; // "" removes the file
    };
    const Case broken[] = {{"missing", ""}, {"cut short", other.substr(0, other.size() / 2)}, {"not a JPEG", "GIF89a..."}};
    for (const Case& c : broken) {
        std::string path = folder + "/" + server::DemoContent::preparedFileName(5);
        std::filesystem::remove(path);
        if (!c.bytes.empty()) server::FileStore::writeAtomic(path, c.bytes);
        // The folder still holds the different card 3. A result equal to the drawn cards therefore
        // shows that one bad file, here index 5, makes the seeding pass over the whole folder and
        // not just replace that card.
        EXPECT_EQ(seededCards(folder), drawn) << "a folder with a card " << c.what << " is not used";
    }
    EXPECT_EQ(seededCards(""), drawn);
    std::filesystem::remove_all(folder);
}
