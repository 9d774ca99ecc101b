#include "ServerFixture.h"

#include "Canvas.h"
#include "Crypto.h"
#include "PgDatabase.h"
#include "ImageCodec.h"

#include <openssl/evp.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

std::string makeTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zedezada-server-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    if (!made) throw std::runtime_error("mkdtemp failed");
    return made;
}

namespace {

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
        admin.exec("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
    } catch (const std::exception& e) {
        ADD_FAILURE() << "cannot drop " << name << ": " << e.what();
    }
}

void ServerFixture::configure(server::ServiceHost& service) const { service.setDatabase(database); }

void ServerFixture::SetUp() {
    dataDir = makeTempDir();
    database = TestDatabase::create();
    host = std::make_unique<server::ServiceHost>();
    configure(*host);
    base = host->start("127.0.0.1", 0, dataDir);
    ASSERT_FALSE(base.empty()) << "service did not start";
    basePath = "/mem/svcs/";
    client = std::make_unique<httplib::Client>("127.0.0.1", host->port());
    client->set_keep_alive(true);
    client->set_read_timeout(20, 0);
}

void ServerFixture::TearDown() {
    client.reset();
    if (host) host->stop();
    TestDatabase::drop(database);
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
}

Json::Value ServerFixture::parse(const std::string& body) {
    Json::Value root;
    if (body.empty() || body[0] != '{') return Json::Value();
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(body);
    if (!Json::parseFromStream(builder, in, &root, &errors)) return Json::Value();
    return root;
}

static ServerFixture::Reply toReply(const httplib::Result& result) {
    ServerFixture::Reply reply;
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
    std::string input = "REZ_Grit_538" + password;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(input.data(), input.size(), digest, &size, EVP_sha256(), nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < size; ++i) {
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

std::string ServerFixture::encode(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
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
    server::Canvas canvas(width, height, static_cast<std::uint8_t>(seed * 40), 120, static_cast<std::uint8_t>(255 - seed * 30));
    canvas.fillRect(width / 4, height / 4, width / 2, height / 2, 250, 250, static_cast<std::uint8_t>(seed * 20));
    return server::ImageCodec::encodeJpeg(canvas, 85);
}

std::string ServerFixture::registerUser(const std::string& name) {
    Reply r = post("acct/createAccount.php?", "id=0&uname=" + encode(name) + "&email=" + encode(name + "@example.com") +
                                                 "&pwhash=" + hashOf("pw-" + name) + "&info=i");
    EXPECT_EQ(r.stat(), "OK") << r.body;
    return r.json.get("auth", "").asString();
}

std::string ServerFixture::createEvent(const std::string& auth, const std::string& name) {
    Reply r = post("events/insertNewEvent.php?", "auth=" + auth + "&EvtName=" + encode(name) +
                                                     "&EvtDesc=Cake&EvtLoc=Back%20garden&EvtType=1&EvtStartTime=" +
                                                     encode("2027-06-01 18:30:00") + "&EvtTheme=birthday&EvtLocID=0&EvtPicURL=DM");
    EXPECT_EQ(r.stat(), "OK") << r.body;
    return r.json["evlst"]["event"].get("EvtID", "").asString();
}

std::string ServerFixture::eventMask(const std::string& auth, const std::string& evtID) {
    Reply r = post("events/getImageCount.php?", "auth=" + auth + "&EvtID=" + evtID + "&rtype=evt");
    return r.json["event"].get("EvtImageMask", "?").asString();
}
