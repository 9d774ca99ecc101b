/*
 * Gives each test a private service and takes it away again: a temporary data folder, on request a
 * PostgreSQL database of its own, a host on a free port and an HTTP client. The environment picks
 * the backend, and the TestDatabase functions read it anew on each call. Requests go through thin
 * wrappers that turn any outcome, even no answer, into a Reply, on which the register and create
 * helpers build. TearDown undoes SetUp in an order that matters, and checks the database's file
 * store on the way when files are kept there.
 */
#include "ServerFixture.h"

#include "Canvas.h"
#include "Crypto.h"
#include "PgDatabase.h"
#include "ImageCodec.h"

#include <openssl/evp.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

std::string makeTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zedezada-server-XXXXXX").string();
    // mkdtemp overwrites the six X in place, so the pattern must be writable; the result points
    // into it and is copied on return. The caller removes the folder.
    char* made = mkdtemp(pattern.data());
    if (!made) throw std::runtime_error("mkdtemp failed");
    return made;
}

namespace {

// Empty means that no cluster was asked for, which selects SQLite. Once the variable is set, a
// missing or empty socket-dir file throws, so a PostgreSQL run cannot quietly turn into an SQLite
// one.
std::string clusterFolder() {
    const char* state = std::getenv("ZEDEZADA_TEST_POSTGRES");
    if (!state || !*state) return std::string();
    std::ifstream in(std::string(state) + "/socket-dir");
    std::string dir;
    std::getline(in, dir);
    if (dir.empty()) throw std::runtime_error(std::string("no PostgreSQL cluster is running for ") + state);
    return dir;
}

std::string locationOf(const std::string& name) { return "postgresql://zedezada@/" + name + "?host=" + clusterFolder(); }

} // namespace

bool TestDatabase::postgres() { return !clusterFolder().empty(); }

std::string TestDatabase::adminLocation() { return locationOf("postgres"); }

std::string TestDatabase::create() {
    if (!postgres()) return std::string();
    // The random part keeps tests running side by side on one cluster apart. The prefix makes the
    // name start with a letter, which an unquoted SQL identifier needs.
    std::string name = "zz_" + server::Crypto::randomHex(8);
    server::PgDatabase admin(adminLocation());
    admin.exec("CREATE DATABASE " + name);
    return locationOf(name);
}

void TestDatabase::drop(const std::string& location) {
    if (location.empty()) return;
    auto start = location.find("@/") + 2;
    std::string name = location.substr(start, location.find('?') - start);
    try {
        server::PgDatabase admin(adminLocation());
        // A database cannot be dropped from a connection to itself, hence the administration one.
        // FORCE ends sessions still open on it, which would otherwise make the drop fail.
        admin.exec("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
    } catch (const std::exception& e) {
        // Reported as a failure instead of thrown, so TearDown still goes on to remove the data
        // folder.
        ADD_FAILURE() << "cannot drop " << name << ": " << e.what();
    }
}

bool TestDatabase::filesInDatabase() {
    const char* files = std::getenv("ZEDEZADA_TEST_FILES");
    return postgres() && files && std::string(files) == "database";
}

std::map<std::string, std::string> TestDatabase::filesUnder(const std::string& dataDir, const std::string& database,
                                                            const std::string& folder) {
    std::map<std::string, std::string> files;
    if (!filesInDatabase()) {
        std::error_code ec;
        // With a folder that does not exist, ec is set and the result is an empty map, not an
        // exception.
        for (auto it = std::filesystem::recursive_directory_iterator(dataDir + "/" + folder, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file()) continue;
            std::ifstream in(it->path(), std::ios::binary);
            // Keys are relative to dataDir, not to the folder asked for, so they read "outbox/..."
            // just as the paths in the database do.
            files[std::filesystem::relative(it->path(), dataDir).string()].assign(std::istreambuf_iterator<char>(in), {});
        }
        return files;
    }
    return databaseFilesUnder(database, folder);
}

std::map<std::string, std::string> TestDatabase::databaseFilesUnder(const std::string& database, const std::string& folder) {
    std::map<std::string, std::string> files;
    server::PgDatabase db(database);
    // Contents are stored in numbered pieces, and ORDER BY inside string_agg puts them back in
    // sequence. The folder is a plain text prefix: "outbox/" needs its slash, or "outbox2/x" would
    // match as well.
    server::Statement st = db.prepare(
        "SELECT s.path, (SELECT string_agg(k.data, ''::bytea ORDER BY k.n) FROM file_chunks k WHERE k.sha256 = s.sha256)"
        " FROM stored_files s WHERE starts_with(s.path, ?)");
    st.bind(1, folder);
    while (st.step()) files[st.text(0)] = st.blob(1);
    return files;
}

std::string TestDatabase::fileStoreFaults(const std::string& database) {
    server::PgDatabase db(database);
    // One row per content: the recorded reference count beside the paths counted now, the recorded
    // size beside the summed pieces, and a hash recomputed from the joined pieces. COALESCE turns
    // the NULL of a content without pieces into 0 bytes and an empty value, so an empty file
    // compares properly.
    server::Statement st = db.prepare(
        "SELECT c.sha256, c.refs, (SELECT COUNT(*) FROM stored_files s WHERE s.sha256 = c.sha256), c.size,"
        " (SELECT COALESCE(SUM(length(k.data)), 0) FROM file_chunks k WHERE k.sha256 = c.sha256),"
        " encode(sha256((SELECT COALESCE(string_agg(k.data, ''::bytea ORDER BY k.n), ''::bytea) FROM file_chunks k"
        " WHERE k.sha256 = c.sha256)), 'hex')"
        " FROM file_contents c");
    std::string faults;
    while (st.step()) {
        // With a count of 2 but a single path left, this adds "<hash> counted 2 for 1 paths; ".
        if (st.integer(1) != st.integer(2)) faults += st.text(0) + " counted " + st.text(1) + " for " + st.text(2) + " paths; ";
        if (st.integer(3) != st.integer(4)) faults += st.text(0) + " has " + st.text(4) + " of " + st.text(3) + " bytes; ";
        if (st.text(5) != st.text(0)) faults += st.text(0) + " holds other bytes; ";
    }
    // The query above starts from file_contents and so cannot see pieces whose content row is
    // gone; these are counted separately.
    server::Statement lost = db.prepare("SELECT COUNT(*) FROM file_chunks k WHERE NOT EXISTS"
                                        " (SELECT 1 FROM file_contents c WHERE c.sha256 = k.sha256)");
    if (lost.step() && lost.integer(0) > 0) faults += "pieces without their content; ";
    return faults;
}

void ServerFixture::configure(server::ServiceHost& service) const {
    service.setDatabase(database);
    if (TestDatabase::filesInDatabase()) service.setFilesFolder("database");
}

void ServerFixture::SetUp() {
    dataDir = makeTempDir();
    database = TestDatabase::create();
    host = std::make_unique<server::ServiceHost>();
    // Configured ahead of start(), so the service comes up on the fixture's database. A test that
    // makes a second host has to keep this order.
    configure(*host);
    base = host->start("127.0.0.1", 0, dataDir);
    // ASSERT leaves SetUp here with client still null; TearDown runs all the same and copes with
    // that.
    ASSERT_FALSE(base.empty()) << "service did not start";
    basePath = "/mem/svcs/";
    client = std::make_unique<httplib::Client>("127.0.0.1", host->port());
    client->set_keep_alive(true);
    client->set_read_timeout(20, 0);
}

void ServerFixture::TearDown() {
    // The client goes first, which closes its kept-alive connection. The host is stopped before
    // the store is checked and the database dropped, so no request changes the data meanwhile.
    client.reset();
    if (host) host->stop();
    if (TestDatabase::filesInDatabase()) {
        EXPECT_EQ(TestDatabase::fileStoreFaults(database), "");
    }
    TestDatabase::drop(database);
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
}

Json::Value ServerFixture::parse(const std::string& body) {
    Json::Value root;
    // Anything but a body starting with a brace, such as an HTML page or an array, gives null.
    // Reply::stat() and errtag() then yield "" where looking up a name in an array would be an
    // error in JsonCpp.
    if (body.empty() || body[0] != '{') return Json::Value();
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(body);
    if (!Json::parseFromStream(builder, in, &root, &errors)) return Json::Value();
    return root;
}

static ServerFixture::Reply toReply(const httplib::Result& result) {
    ServerFixture::Reply reply;
    // Without an HTTP answer (refused, timed out) the status stays 0, so a test's status check
    // fails instead of dereferencing an empty result.
    if (!result) return reply;
    reply.status = result->status;
    reply.body = result->body;
    reply.json = ServerFixture::parse(result->body);
    return reply;
}

ServerFixture::Reply ServerFixture::post(const std::string& path, const std::string& body) {
    std::string full = body + "&ver=3&app=mem&dbg=2&plt=iph&env=dev&tok=&fmt=json";
    return toReply(client->Post((basePath + path).c_str(), full, "application/x-www-form-urlencoded"));
}

ServerFixture::Reply ServerFixture::get(const std::string& pathAndQuery) {
    return toReply(client->Get((basePath + pathAndQuery).c_str()));
}

ServerFixture::Reply ServerFixture::getRaw(const std::string& path) { return toReply(client->Get(path.c_str())); }

ServerFixture::Reply ServerFixture::upload(const std::string& query, const std::string& bytes) {
    std::string path = basePath + "images/uploadMemo.php?" + query + "&ver=3&app=mem&dbg=2&plt=iph&env=dev&tok=&fmt=json";
    return toReply(client->Post(path.c_str(), bytes, "application/octet-stream"));
}

std::string ServerFixture::hashOf(const std::string& password) {
    // Registration and login must send the same digest, so tests that log in call this with "pw-"
    // plus the name, as registerUser() does.
    std::string input = "REZ_Grit_538" + password;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(input.data(), input.size(), digest, &size, EVP_sha256(), nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < size; ++i) {
        // High half first: byte 0xA7 becomes "a7", and a SHA-256 gives 64 digits.
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

std::string ServerFixture::encode(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned on purpose: a negative char would be out of range for isalnum and for the table
    // index. Each byte that is not alphanumeric is escaped, so "2027-06-01 18:30" becomes
    // "2027%2D06%2D01%2018%3A30".
    for (unsigned char c : text) {
        if (std::isalnum(c)) out.push_back(static_cast<char>(c));
        else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

std::string ServerFixture::jpeg(int width, int height, int seed) {
    // The seed varies the colours, so different seeds give different pictures: seed 1 yields 40,
    // 120, 225 and seed 2 yields 80, 120, 195. Large seeds wrap at 256.
    server::Canvas canvas(width, height, static_cast<std::uint8_t>(seed * 40), 120, static_cast<std::uint8_t>(255 - seed * 30));
    canvas.fillRect(width / 4, height / 4, width / 2, height / 2, 250, 250, static_cast<std::uint8_t>(seed * 20));
    return server::ImageCodec::encodeJpeg(canvas, 85);
}

std::string ServerFixture::registerUser(const std::string& name) {
    Reply r = post("acct/createAccount.php?", "id=0&uname=" + encode(name) + "&email=" + encode(name + "@example.com") +
                                                 "&pwhash=" + hashOf("pw-" + name) + "&info=i");
    // A failed registration is recorded but does not stop the test, which goes on with an empty
    // auth value; later failures may just follow from this one.
    EXPECT_EQ(r.stat(), "OK") << r.body;
    return r.json.get("auth", "").asString();
}

std::string ServerFixture::createEvent(const std::string& auth, const std::string& name) {
    Reply r = post("events/insertNewEvent.php?", "auth=" + auth + "&EvtName=" + encode(name) +
                                                     "&EvtDesc=Cake&EvtLoc=Back%20garden&EvtType=1&EvtStartTime=" +
                                                     encode("2027-06-01 18:30:00") + "&EvtTheme=birthday&EvtLocID=0&EvtPicURL=DM");
    EXPECT_EQ(r.stat(), "OK") << r.body;
    // Missing levels read as null in JsonCpp, so a refused event ends in "" rather than an
    // exception.
    return r.json["evlst"]["event"].get("EvtID", "").asString();
}

std::string ServerFixture::eventMask(const std::string& auth, const std::string& evtID) {
    Reply r = post("events/getImageCount.php?", "auth=" + auth + "&EvtID=" + evtID + "&rtype=evt");
    // "?" stands for a reply without a mask, which keeps it distinct from a mask that is empty.
    return r.json["event"].get("EvtImageMask", "?").asString();
}
