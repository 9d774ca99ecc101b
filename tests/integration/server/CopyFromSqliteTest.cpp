// An embedded service's data folder moved into PostgreSQL: every row and every file arrives,
// and a service on the copy serves what the embedded one had.
#include "ServerFixture.h"

#include "CopyFromSqlite.h"
#include "PgDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

namespace {

// The comparison in copyAndServe walks this list and adds up the rows it finds, and that sum must
// equal the row count the copy reports. A table that is copied but not named here makes the totals
// differ, and a name added here also needs a step above the copy that puts at least one row into
// it.
const char* const kTables[] = {"users", "sessions", "event_types", "events", "members", "event_images", "memos", "invites",
                               "optouts", "email_msgs", "books", "card_tokens", "print_orders", "password_resets",
                               "gallery_shares"};

// Every row as text, columns in the SQLite table's order (blobs as hex), sorted.
std::vector<std::string> sqliteRows(sqlite3* db, const std::string& table, std::vector<std::string>& columns) {
    columns.clear();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, ("PRAGMA table_info(" + table + ")").c_str(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) columns.push_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    sqlite3_finalize(st);
    std::string select = "SELECT ";
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const std::string& n = columns[c];
        // NULL is caught first because sqlite3_column_text returns a null pointer for it, from
        // which no std::string may be built. hex() gives capitals while PostgreSQL's encode()
        // gives small letters, hence lower(). The outer parentheses make the right side a
        // std::string, without which two character pointers would be added.
        select += (c ? ", " : "") + ("CASE WHEN " + n + " IS NULL THEN '<null>' WHEN typeof(" + n + ") = 'blob' THEN lower(hex(" + n +
                                     ")) ELSE CAST(" + n + " AS TEXT) END");
    }
    select += " FROM " + table;
    std::vector<std::string> rows;
    sqlite3_prepare_v2(db, select.c_str(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::string row;
        for (int c = 0; c < sqlite3_column_count(st); ++c) row += std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, c))) + "|";
        rows.push_back(row);
    }
    sqlite3_finalize(st);
    // Neither SELECT has an ORDER BY, so both sides are sorted before they are compared. Duplicate
    // rows stay in the list and still count.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Gives rows in the same text form as sqliteRows, for the column names that function found.
// PostgreSQL rejects the query if one of those names does not exist in its table, while a column
// that exists on the PostgreSQL side alone is not looked at.
std::vector<std::string> postgresRows(server::Database& db, const std::string& table, const std::vector<std::string>& columns) {
    std::string select = "SELECT ";
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const std::string& n = columns[c];
        // PostgreSQL checks the types of each CASE branch for every column, even where the branch
        // is not taken. An integer has no direct cast to bytea, so the value goes through text
        // first; for a real bytea column the round trip gives the same bytes back.
        select += (c ? ", " : "") + ("CASE WHEN " + n + " IS NULL THEN '<null>' WHEN pg_typeof(" + n + ") = 'bytea'::regtype THEN encode(" + n +
                                     "::text::bytea, 'hex') ELSE " + n + "::text END");
    }
    server::Statement st = db.prepare(select + " FROM " + table);
    std::vector<std::string> rows;
    while (st.step()) {
        std::string row;
        for (std::size_t c = 0; c < columns.size(); ++c) row += st.text(static_cast<int>(c)) + "|";
        rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Maps each file's path relative to root to its content, so that two trees in different places
// compare equal when their files do. The database file lies directly in the root, outside the four
// folders, and so is not part of the map.
std::map<std::string, std::string> filesUnder(const std::string& root) {
    std::map<std::string, std::string> out;
    for (const char* folder : {"files", "books", "thumbs", "outbox"}) {
        std::error_code ec;
        // With the error code a folder that does not exist yields false instead of an exception,
        // and it adds nothing to the map.
        if (!std::filesystem::is_directory(root + "/" + folder, ec)) continue;
        for (const auto& e : std::filesystem::recursive_directory_iterator(root + "/" + folder)) {
            if (!e.is_regular_file()) continue;
            std::ifstream in(e.path(), std::ios::binary);
            out[std::filesystem::relative(e.path(), root).string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return out;
}

// intoDatabase: the files go into the database's own file store instead of a folder.
void copyAndServe(bool intoDatabase) {
    ASSERT_TRUE(TestDatabase::postgres()) << "this test needs the PostgreSQL cluster ctest starts";
    std::string dataDir = makeTempDir(), filesDir = makeTempDir();
    std::string card = ServerFixture::jpeg(320, 240, 4);
    // Declared outside the block because the second service is later asked with the first one's
    // session, event and book path.
    std::string auth, id, bookPath;
    {
        // An embedded service with something in every table.
        server::ServiceHost host;
        host.setPreparedCardFolder(ZEDEZADA_DEMO_CARD_DIR);
        // Port 0 lets the system pick a free port, which host.port() then tells, so tests running
        // side by side do not collide.
        ASSERT_FALSE(host.start("127.0.0.1", 0, dataDir).empty());
        httplib::Client c("127.0.0.1", host.port());
        // Without a reply the result is a null Json::Value, whose fields read as empty strings, so
        // the assertions on "stat", "auth" or "EvtID" fail instead of the test crashing.
        auto post = [&](const std::string& path, const std::string& body) {
            auto r = c.Post(("/mem/svcs/" + path).c_str(), body, "application/x-www-form-urlencoded");
            return r ? ServerFixture::parse(r->body) : Json::Value();
        };
        auto upload = [&](const std::string& query, const std::string& bytes) {
            auto r = c.Post(("/mem/svcs/images/uploadMemo.php?" + query).c_str(), bytes, "application/octet-stream");
            return r ? ServerFixture::parse(r->body) : Json::Value();
        };
        // The order and number of accounts matter: they take ids 1 and 2, and the account made on
        // the copy at the end is expected to get 3.
        for (std::string name : {"alice", "bob"})
            post("acct/createAccount.php?", "id=0&uname=" + name + "&email=" + name + "%40example.com&pwhash=" +
                                                ServerFixture::hashOf("pw-" + name) + "&info=i");
        auth = post("acct/userLogin.php?", "email=alice%40example.com&pwhash=" + ServerFixture::hashOf("pw-alice") + "&info=i")["auth"].asString();
        ASSERT_FALSE(auth.empty());
        id = post("events/insertNewEvent.php?", "auth=" + auth + "&EvtName=Moved&EvtDesc=d&EvtLoc=l&EvtType=2&EvtStartTime=2027-02-03%2010%3A00%3A00"
                                                "&EvtTheme=wedding")["evlst"]["event"]["EvtID"].asString();
        ASSERT_FALSE(id.empty());
        ASSERT_EQ(upload("auth=" + auth + "&rtype=evt&EvtID=" + id, card)["stat"].asString(), "OK");
        ASSERT_EQ(upload("auth=" + auth + "&rtype=photo&EvtID=" + id, ServerFixture::jpeg(200, 300, 5))["stat"].asString(), "OK");
        ASSERT_EQ(upload("auth=" + auth + "&rtype=ibx&email=bob%40example.com", ServerFixture::jpeg(100, 80, 6))["stat"].asString(), "OK");
        // The reply is kept because its InvHash is what the opt-out below is recorded with.
        Json::Value invite = post("invite/sendInvite.php?", "auth=" + auth + "&email=carol%40example.com&InvType=1&EvtID=" + id +
                                                                "&InvMgmtLvl=2&InvMessage=Come&fca=0&rtype=evt");
        ASSERT_EQ(invite["stat"].asString(), "OK") << invite;
        post("msg/recordEmailMsg.php?", "auth=" + auth + "&EvtID=" + id + "&EEImageID=1&EEInvType=1&EERecipEmail=dave%40example.com");
        post("msg/optOut.php?", "InvHash=" + invite["invlst"]["invite"][0]["InvHash"].asString());
        post("acct/resetPassword.php?", "email=bob%40example.com");
        Json::Value shared = post("events/shareGallery.php?", "auth=" + auth + "&EvtID=" + id);
        std::string gallery = shared["gallery"]["GalleryURL"].asString();
        ASSERT_FALSE(gallery.empty()) << shared;
        // The gallery address is absolute, but the client already knows the host, so the text
        // before "/mem/" is cut off. The rest ends in "/", and "thumb/c1" can follow directly.
        ASSERT_TRUE(c.Get((gallery.substr(gallery.find("/mem/")) + "thumb/c1").c_str())); // into thumbs/
        // Two pages without assets are enough to have page files made; the service on the copy
        // must list two pages again.
        std::string doc = "{\"Pages\":[{\"PageIndex\":0,\"Assets\":[]},{\"PageIndex\":1,\"Assets\":[]}]}";
        Json::Value book = post("book/submitBookData.php", "auth=" + auth + "&EvtID=" + id + "&EvtField=EvtBookElements&EvtData=" +
                                                               ServerFixture::encode(doc));
        std::string link = book["book"]["symlinkurl"].asString();
        ASSERT_FALSE(link.empty()) << book;
        bookPath = link.substr(link.find("/mem/"));
        std::string progress;
        // The book is made in the background, so its progress file is polled for at most 600 x 50
        // ms = 30 seconds. A failed request counts as no progress. Without this wait the copy
        // could start before the page files are complete.
        for (int i = 0; i < 600 && progress != "DONE"; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            auto r = c.Get((bookPath + "/BookPageIndex.txt").c_str());
            progress = r ? r->body : "";
        }
        ASSERT_EQ(progress, "DONE");
        // The order below is paid with the nonce from this reply, so this request has to come
        // first.
        auto token = c.Post("/mem/svcs/print/tokenizeCard.php", "name=A&number=4111111111111111&expMonth=12&expYear=2099&cvc=123&zip=12207",
                            "application/x-www-form-urlencoded");
        ASSERT_TRUE(token);
        std::string address;
        for (std::string who : {"ship", "bill"})
            address += "&" + who + "FirstName=A&" + who + "LastName=B&" + who + "Street1=1%20Main%20St&" + who + "Street2=&" + who +
                       "City=Albany&" + who + "State=NY&" + who + "Zip=12207&" + who + "Phone=5551234567&" + who + "Email=a%40example.com";
        auto order = c.Post("/mem/svcs/print/submitOrder.php", "clientOrderId=moved-1&nonce=" + ServerFixture::parse(token->body)["nonce"].asString() +
                                "&productId=SoftCover-Photobook-8x8-Matte-Std-20&quantity=1&shippingId=1&total=25.98" + address +
                                "&pageUrl=http%3A%2F%2Fh%2Fp1.jpg",
                            "application/x-www-form-urlencoded");
        ASSERT_TRUE(order);
        ASSERT_EQ(order->status, 200) << order->body;
        // The service must have ended before the copy, or rows and files could still change
        // between the copying and the comparison with the source.
        host.stop();
    }

    std::string location = TestDatabase::create();
    // The word "database" in place of a folder path selects the database's file store. The second
    // service gets the same value, so it looks for the files where the copy put them.
    const std::string files = intoDatabase ? "database" : filesDir;
    server::CopyReport report = server::copyFromSqlite(dataDir, location, files);
    EXPECT_GT(report.rows, 20);

    sqlite3* source = nullptr;
    ASSERT_EQ(sqlite3_open((dataDir + "/service.db").c_str(), &source), SQLITE_OK);
    {
        server::PgDatabase target(location);
        std::int64_t rows = 0;
        for (const char* table : kTables) {
            std::vector<std::string> columns;
            // This call fills columns, which the next line reads, so the SQLite side has to come
            // first.
            std::vector<std::string> expected = sqliteRows(source, table, columns);
            EXPECT_EQ(postgresRows(target, table, columns), expected) << table;
            rows += static_cast<std::int64_t>(expected.size());
            // Two empty tables would compare equal and prove nothing.
            EXPECT_FALSE(expected.empty()) << table << " has nothing to carry over";
        }
        EXPECT_EQ(rows, report.rows);
    }
    sqlite3_close(source);
    auto expectedFiles = filesUnder(dataDir);
    // Both sides map relative paths to bytes, so a file that is missing, extra, renamed or changed
    // makes them differ.
    EXPECT_EQ(intoDatabase ? TestDatabase::databaseFilesUnder(location, "") : filesUnder(filesDir), expectedFiles);
    if (intoDatabase) {
        EXPECT_EQ(TestDatabase::fileStoreFaults(location), "");
    }
    EXPECT_EQ(report.files, static_cast<std::int64_t>(expectedFiles.size()));
    ASSERT_GT(expectedFiles.size(), 14u); // cards, photo, memo, book pages, thumbnail, mail

    // A service on the copy: the same session, the same card, the finished book, and new
    // rows get ids after the copied ones.
    server::ServiceHost moved;
    // The second service gets the copy's location and a new empty data folder, never dataDir, so
    // what it serves cannot come from the embedded service's files.
    moved.setDatabase(location);
    moved.setFilesFolder(files);
    std::string movedData = makeTempDir();
    ASSERT_FALSE(moved.start("127.0.0.1", 0, movedData).empty());
    httplib::Client c("127.0.0.1", moved.port());
    // The auth value was issued by the first service, so this request succeeds only if the
    // session's row came across as well as the picture.
    auto picture = c.Post("/mem/svcs/events/getEventImage.php?", "auth=" + auth + "&EvtID=" + id + "&imgID=1&rtype=evt",
                          "application/x-www-form-urlencoded");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->body, card);
    auto pages = c.Get((bookPath + "/BookPageURLs.json").c_str());
    ASSERT_TRUE(pages);
    EXPECT_EQ(ServerFixture::parse(pages->body)["pages"].size(), 2u);
    auto made = c.Post("/mem/svcs/acct/createAccount.php?", "id=0&uname=erin&email=erin%40example.com&pwhash=" + ServerFixture::hashOf("pw") + "&info=i",
                       "application/x-www-form-urlencoded");
    ASSERT_TRUE(made);
    // Inserting rows with ids of their own does not move a PostgreSQL sequence on. Had the copy
    // left it at its start, this account would meet alice's id 1 instead of getting 3.
    EXPECT_EQ(ServerFixture::parse(made->body)["acct"]["uid"].asString(), "3") << made->body;
    moved.stop();
    // PostgreSQL refuses a plain drop while connections to the database are open, so the service
    // is stopped first.
    TestDatabase::drop(location);
    std::error_code ec;
    for (const auto& d : {dataDir, filesDir, movedData}) std::filesystem::remove_all(d, ec);
}

} // namespace

TEST(CopyFromSqliteTest, EveryRowAndFileArrivesAndTheCopyServesThem) { copyAndServe(false); }

TEST(CopyFromSqliteTest, FilesCopiedIntoTheDatabaseArriveAndAreServedFromThere) { copyAndServe(true); }
