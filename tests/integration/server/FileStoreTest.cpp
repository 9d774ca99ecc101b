// The database file store on its own (the endpoints run on it as the "PgDb." tests): content
// kept once per SHA-256, counted by its paths, read in pieces.
#include "Crypto.h"
#include "DatabaseFileStore.h"
#include "PgDatabase.h"
#include "Schema.h"
#include "ServerFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace {

// Gives each test a new migrated database with a store on top, and looks for faults in the store's
// tables after each test that ran.
class DatabaseFileStoreTest : public ::testing::Test {
public:
    void SetUp() override {
        // After a skip GoogleTest leaves out the test body but still calls TearDown, which sees
        // from the empty location that there is nothing to take down.
        if (!TestDatabase::postgres()) GTEST_SKIP() << "PostgreSQL only";
        location = TestDatabase::create();
        folder = makeTempDir();
        server::PgDatabase db(location);
        server::Schema::migrate(db);
        // The pool is given a way to open connections, not one connection, so several threads can
        // each work on their own.
        pool = std::make_unique<server::DatabasePool>([this] { return std::make_unique<server::PgDatabase>(location); });
        files = std::make_unique<server::DatabaseFileStore>(*pool, folder);
    }
    void TearDown() override {
        if (location.empty()) return;
        EXPECT_EQ(TestDatabase::fileStoreFaults(location), "");
        // The store refers to the pool and therefore goes first. The pool's connections must be
        // closed before the database can be dropped.
        files.reset();
        pool.reset();
        TestDatabase::drop(location);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    // How many contents and pieces the database holds.
    std::pair<std::int64_t, std::int64_t> counts() {
        // Counts over a connection of its own, so it sees what the store has committed and nothing
        // of an open transaction.
        server::PgDatabase db(location);
        server::Statement st = db.prepare("SELECT (SELECT COUNT(*) FROM file_contents), (SELECT COUNT(*) FROM file_chunks)");
        st.step();
        return {st.integer(0), st.integer(1)};
    }

    std::string location, folder;
    std::unique_ptr<server::DatabasePool> pool;
    std::unique_ptr<server::FileStore> files;
};

TEST_F(DatabaseFileStoreTest, SameBytesAreKeptOnceReadInPiecesAndGoWithTheirLastPath) {
    const std::size_t chunk = server::DatabaseFileStore::chunkBytes;
    // Two full pieces and a rest of 1000 bytes make the three pieces counted below. The second
    // copy goes in from a file under another name and must add neither a content nor a piece.
    std::string bytes = server::Crypto::randomBytes(2 * chunk + 1000);
    std::string a = files->store(bytes, "jpg");
    std::string source = folder + "/prepared.jpg";
    std::ofstream(source, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::string b = files->storeFileContent(source, "jpg");
    EXPECT_NE(a, b);
    EXPECT_EQ(counts(), std::make_pair(std::int64_t(1), std::int64_t(3)));

    auto file = files->open(b);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size(), bytes.size());
    std::string piece;
    // Pieces across the boundaries of the stored ones, and past the end.
    for (auto [offset, length] : std::vector<std::pair<std::size_t, std::size_t>>{
             {0, 10}, {chunk - 5, 10}, {chunk - 5, chunk + 10}, {2 * chunk + 990, 100}, {bytes.size(), 10}}) {
        // substr is the model for the expected answer: at 2 * chunk + 990 just 10 of the 100 bytes
        // asked for are left, and at the very end the piece is empty.
        file->read(offset, length, piece);
        EXPECT_TRUE(piece == bytes.substr(offset, length)) << offset << " " << length;
    }
    EXPECT_EQ(files->read(a), bytes);
    EXPECT_FALSE(files->read("../service.db"));
    EXPECT_FALSE(files->open(server::Crypto::randomHex(16) + ".jpg"));

    files->remove(a);
    EXPECT_FALSE(files->read(a));
    EXPECT_EQ(files->read(b), bytes) << "the other path keeps the content";
    files->remove(b);
    EXPECT_EQ(counts(), std::make_pair(std::int64_t(0), std::int64_t(0)));

    // A path written again lets its old content go; a folder goes whole.
    files->put("books/t1/BookPageIndex.txt", "0");
    files->put("books/t1/BookPageIndex.txt", "1");
    files->put("books/t1/page_001.jpg", bytes);
    EXPECT_EQ(files->get("books/t1/BookPageIndex.txt"), "1");
    // Two contents remain, "1" and the picture. The overwritten "0" would make it three.
    EXPECT_EQ(counts().first, 2);
    files->removeFolder("books/t1");
    EXPECT_FALSE(files->get("books/t1/page_001.jpg"));
    EXPECT_EQ(counts(), std::make_pair(std::int64_t(0), std::int64_t(0)));
    // Writing to a path that leads out of the store throws, whereas read() above answers such a
    // name with nothing.
    EXPECT_THROW(files->put("../outside", "x"), std::invalid_argument);
}

TEST_F(DatabaseFileStoreTest, WritersOfTheSameBytesAndPathsSideBySideKeepTheCountsExact) {
    std::string bytes = server::Crypto::randomBytes(300 * 1024);
    std::vector<std::string> kept[8];
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 6; ++i) {
                std::string name = files->store(bytes, "jpg");
                // Every other one goes again, so the content's count falls to 1 and rises while others write.
                if (i % 2) files->remove(name);
                else kept[t].push_back(name);
                // t * 10 + i is different for each of the 48 writes, so this one path changes its
                // content each time. The check in TearDown then runs over what these replacements
                // left behind.
                files->put("books/shared/BookPageIndex.txt", std::to_string(t * 10 + i));
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& names : kept)
        for (const auto& name : names) EXPECT_EQ(files->read(name), bytes);
    EXPECT_TRUE(files->get("books/shared/BookPageIndex.txt"));
    server::PgDatabase db(location);
    server::Statement st = db.prepare("SELECT refs FROM file_contents WHERE sha256 = ?");
    st.bind(1, server::Crypto::sha256Hex(bytes));
    ASSERT_TRUE(st.step());
    // Each of the 8 threads keeps the names from rounds 0, 2 and 4, which makes 8 x 3 = 24 paths
    // to one content.
    EXPECT_EQ(st.integer(0), 24);
}

TEST_F(DatabaseFileStoreTest, OnlyOldPicturesWithoutARowAreSweptAtStartUp) {
    std::string kept = files->store("kept", "jpg"), orphan = files->store("orphan", "jpg"), young = files->store("young", "jpg");
    {
        server::PgDatabase db(location);
        // Moves the other two pictures two hours back, past the one-hour limit used below. "kept"
        // then survives by being in the list, "young" by its age, and "orphan" has neither.
        db.prepare("UPDATE stored_files SET created = created - 7200 WHERE path <> ?").bind(1, "files/" + young).run();
    }
    files->put("outbox/mail.eml", "mail");
    files->removeOrphans({kept}, std::chrono::hours(1));
    EXPECT_TRUE(files->read(kept));
    EXPECT_FALSE(files->read(orphan));
    EXPECT_TRUE(files->read(young)) << "another process's upload may be about to commit";
    EXPECT_TRUE(files->get("outbox/mail.eml"));
}

} // namespace
