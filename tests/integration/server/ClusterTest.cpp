// Several real service processes on one PostgreSQL database and one files folder: what
// one process writes or counts, the others see; a process killed mid-work loses nothing
// it acknowledged, and its photobook is finished by another.
#include "ClusterProcess.h"
#include "ServerFixture.h"

#include "Canvas.h"
#include "Crypto.h"
#include "ImageCodec.h"
#include "PgDatabase.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Camera-like sizes keep several uploads in flight at any moment.
std::string uniqueJpeg(int n) {
    // The low 16 bits of n become the red and green of the background: 5017 gives 5017 & 255 = 153
    // and 5017 >> 8 = 19. The picture depends on n alone, so a test can build the same card again
    // later instead of keeping its bytes.
    server::Canvas canvas(640, 480, static_cast<std::uint8_t>(n & 255), static_cast<std::uint8_t>((n >> 8) & 255), 90);
    // Thirty bars, one every 16 rows. The remainder by 600 keeps a bar's right edge within 599 +
    // 40 = 639, inside the 640 columns.
    for (int y = 0; y < 480; y += 16)
        canvas.fillRect((n * 7 + y) % 600, y, 40, 8, static_cast<std::uint8_t>(y), 250, static_cast<std::uint8_t>(n * 3));
    return server::ImageCodec::encodeJpeg(canvas, 90);
}

// Port 0 in the zeroed address makes the kernel choose a port, and getsockname() reads the choice
// back. The socket is closed before returning so that nginx can bind the port itself.
int freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

// nginx from the repository's configuration in front of the given processes.
struct Nginx {
    // Comes from nginx's own pid file, because std::system() gives back just the command's exit
    // status. Zero or less means there is nothing to stop.
    pid_t pid = -1;
    // Fills in the configuration template, writes it under folder, runs nginx on it and waits for
    // its pid file. The upstream processes must already have their ports, since these are written
    // into the configuration.
    bool start(int port, const std::vector<int>& upstreams, const std::string& folder) {
        std::ifstream in(std::string(ZEDEZADA_SOURCE_DIR) + "/deploy/nginx/zedezada.conf.in");
        std::string text((std::istreambuf_iterator<char>(in)), {});
        std::string prefix = folder + "/nginx";
        std::filesystem::create_directories(prefix);
        std::string servers;
        for (int p : upstreams) servers += "        server 127.0.0.1:" + std::to_string(p) + " max_fails=1 fail_timeout=5s;\n";
        const passwd* user = ::getpwuid(::geteuid());
        auto replace = [&](const std::string& from, const std::string& to) {
            // The search goes on after the inserted text, so a value that happened to contain its
            // own placeholder would not be replaced again without end.
            for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) text.replace(at, from.size(), to);
        };
        // The placeholder is matched together with its newline because each generated server line
        // already ends with one.
        replace("@UPSTREAMS@\n", servers);
        replace("@PREFIX@", prefix);
        replace("@LISTEN@", "127.0.0.1:" + std::to_string(port));
        // getpwuid() returns null for a user id without a passwd entry, as can happen in a
        // container; the name then falls back to "nobody".
        replace("@USER@", user ? user->pw_name : "nobody");
        std::ofstream(prefix + "/nginx.conf") << text;
        std::string command = "nginx -q -c " + prefix + "/nginx.conf -p " + prefix + " -e " + prefix + "/error.log";
        if (std::system(command.c_str()) != 0) return false;
        // The pid file may not exist yet or may still be empty. Either way pid stays at zero or
        // below and the file is opened afresh, up to 100 times 50 ms, about 5 seconds.
        for (int i = 0; i < 100 && pid <= 0; ++i) {
            std::ifstream pidFile(prefix + "/nginx.pid");
            pidFile >> pid;
            if (pid <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return pid > 0;
    }
    // nginx was started through a shell and is no child of this process, so waitpid() cannot wait
    // for it. Signal 0 tests whether the pid still exists, for at most about 5 seconds.
    ~Nginx() {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        for (int i = 0; i < 100 && ::kill(pid, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
};

// Gives each test its own database and files folder, and any number of service processes on them.
// Processes are appended to the list and stay there after a kill, so index i keeps meaning the
// i-th one started, and a later startProcesses() continues the numbering.
class ClusterTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(TestDatabase::postgres()) << "these tests need the PostgreSQL cluster ctest starts";
        database = TestDatabase::create();
        filesDir = makeTempDir();
    }
    void TearDown() override {
        // Destroying the processes kills and reaps them, so none is still using the database or
        // the folders when these are removed below.
        processes.clear();
        TestDatabase::drop(database);
        // With an error_code remove_all() reports a failure instead of throwing, so the remaining
        // folders are still removed.
        std::error_code ec;
        std::filesystem::remove_all(filesDir, ec);
        for (const auto& d : dataDirs) std::filesystem::remove_all(d, ec);
    }
    // Starts count processes at once (so that their start-ups race).
    void startProcesses(int count) {
        // Holds just the processes of this call. started() returns false for one that was already
        // waited for, because its pipe is closed, so going through the whole list would fail on a
        // second call.
        std::vector<ClusterProcess*> made;
        for (int i = 0; i < count; ++i) {
            dataDirs.push_back(makeTempDir());
            processes.push_back(std::make_unique<ClusterProcess>());
            // The data folder differs for each process, while the database and the files argument
            // are the same for all of them; those two are what the processes share.
            std::vector<std::string> arguments = {"--data-dir", dataDirs.back(), "--database", database, "--files",
                                                  files.empty() ? filesDir : files};
            arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
            processes.back()->launch(arguments);
            made.push_back(processes.back().get());
        }
        // Waiting begins after the last launch. Waiting inside the loop above would start the
        // processes one after another, and their start-ups would not overlap.
        for (auto* p : made) ASSERT_TRUE(p->started()) << "a service process did not start";
    }
    // Makes a new client for each call, so no request depends on a connection left from an earlier
    // one.
    std::unique_ptr<httplib::Client> clientOf(std::size_t i) {
        auto c = std::make_unique<httplib::Client>("127.0.0.1", processes[i]->port);
        c->set_read_timeout(30, 0);
        return c;
    }
    // Without an answer the result is a null value, whose members read as null and as empty
    // strings, so a lost request shows up as a failed expectation in the caller.
    Json::Value post(std::size_t i, const std::string& path, const std::string& body) {
        auto r = clientOf(i)->Post(("/mem/svcs/" + path).c_str(), body, "application/x-www-form-urlencoded");
        return r ? ServerFixture::parse(r->body) : Json::Value();
    }
    // The name goes into the form body as it is, so it must need no URL encoding. The password is
    // "pw-" plus the name, which a later login has to repeat. Returns an empty string if there is
    // no auth in the reply.
    std::string registerOn(std::size_t i, const std::string& name) {
        Json::Value v = post(i, "acct/createAccount.php?", "id=0&uname=" + name + "&email=" + name + "%40example.com&pwhash=" +
                                                           ServerFixture::hashOf("pw-" + name) + "&info=i");
        return v.get("auth", "").asString();
    }
    std::string createEventOn(std::size_t i, const std::string& auth) {
        Json::Value v = post(i, "events/insertNewEvent.php?", "auth=" + auth +
                             "&EvtName=Cluster&EvtDesc=d&EvtLoc=l&EvtType=1&EvtStartTime=2027-01-01%2010%3A00%3A00&EvtTheme=standard");
        return v["evlst"]["event"].get("EvtID", "").asString();
    }

    void uploadWhileOneOfThreeIsKilled(bool throughNginx);
    void photobookTakenByAKilledProcess();

    std::string database, filesDir;
    std::string files; // the processes' --files ("": filesDir)
    std::vector<std::string> dataDirs;
    std::vector<std::string> extraArguments; // for every process started
    std::vector<std::unique_ptr<ClusterProcess>> processes;
    int front = 0; // nginx's port
};

} // namespace

// Each step writes through one process and reads through another. The steps build on each other:
// the session made on process 0 and the event made on process 1 are used further down, so their
// order matters.
TEST_F(ClusterTest, ProcessesShareAccountsSessionsLimitsCardsAndTheDemonstrationEvent) {
    startProcesses(3);
    // Three start-ups at once made the demonstration event's cards once.
    std::string alice = registerOn(0, "alice");
    ASSERT_FALSE(alice.empty());
    for (std::size_t i = 0; i < 3; ++i) {
        Json::Value count = post(i, "events/getImageCount.php?", "auth=" + alice + "&EvtID=20000000053&rtype=evt");
        EXPECT_EQ(count["event"]["EvtImageMask"].asString(), "1111111111") << "process " << i;
    }
    // Hides the fixture's string of the same name. The count is taken before this test uploads
    // anything, so it covers just what the start-ups wrote: ten files for the ten cards in the
    // mask, where three separate set-ups would have left more.
    std::size_t files = 0;
    for (auto it = std::filesystem::directory_iterator(filesDir + "/files"); it != std::filesystem::directory_iterator(); ++it)
        ++files;
    EXPECT_EQ(files, 10u);

    // A session made by one process is good on the others, and its end ends it everywhere.
    EXPECT_EQ(post(1, "acct/retrieveAccountData.php?", "auth=" + alice)["stat"].asString(), "OK");
    EXPECT_EQ(post(2, "acct/retrieveAccountData.php?", "auth=" + alice)["stat"].asString(), "OK");

    // The event list one process keeps follows a write made by another.
    EXPECT_EQ(post(0, "events/getEventList.php?", "auth=" + alice + "&EvtID=0")["evlst"]["event"].size(), 1u);
    // Process 0 has already answered once for this list, with one event. The 2 expected next
    // therefore shows that it noticed the write on process 1, not merely that it read the list for
    // the first time.
    std::string id = createEventOn(1, alice);
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(post(0, "events/getEventList.php?", "auth=" + alice + "&EvtID=0")["evlst"]["event"].size(), 2u);

    // A card sent again to another process (a retry after a lost reply) is the card made.
    std::string card = uniqueJpeg(1);
    // The digest is the first 12 hex digits of the SHA-256 of the bytes. The same query goes to
    // all three processes, and each must answer with index 1, the first card of the new event.
    std::string query = "/mem/svcs/images/uploadMemo.php?auth=" + alice + "&rtype=evt&EvtID=" + id +
                        "&imgHash=" + server::Crypto::sha256Hex(card).substr(0, 12);
    for (std::size_t i = 0; i < 3; ++i) {
        auto r = clientOf(i)->Post(query.c_str(), card, "application/octet-stream");
        ASSERT_TRUE(r);
        EXPECT_EQ(ServerFixture::parse(r->body)["event"]["EvtImageID"].asString(), "1") << r->body;
    }

    // Wrong passwords counted by one process hold the client back on the others.
    for (int i = 0; i < 5; ++i) {
        // i % 2 sends attempts 0, 2 and 4 to process 0 and attempts 1 and 3 to process 1. All five
        // are still answered 401.
        Json::Value v = post(static_cast<std::size_t>(i % 2), "acct/userLogin.php?",
                             "email=alice%40example.com&pwhash=" + ServerFixture::hashOf("wrong") + "&info=i");
        EXPECT_EQ(v["error"]["code"].asInt(), 401) << v;
    }
    // This is the right password, on a process that has seen no login attempt, so 429 can only
    // come from the shared count.
    Json::Value held = post(2, "acct/userLogin.php?", "email=alice%40example.com&pwhash=" + ServerFixture::hashOf("pw-alice") + "&info=i");
    EXPECT_EQ(held["error"]["code"].asInt(), 429) << held;

    // Resets are counted across processes too: three an hour for an address.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(post(i, "acct/resetPassword.php?", "email=alice%40example.com")["stat"].asString(), "OK");
    // The fourth request goes to process 0, which has itself served just one of the three before
    // it.
    EXPECT_EQ(post(0, "acct/resetPassword.php?", "email=alice%40example.com")["error"]["code"].asInt(), 429);
}

// Submits a book to the only process running, kills that process once some progress shows, and
// then starts two others. Since these start after the kill, the finished book must come from work
// they took over.
void ClusterTest::photobookTakenByAKilledProcess() {
    startProcesses(1);
    std::string auth = registerOn(0, "booker");
    std::string id = createEventOn(0, auth);
    auto up = clientOf(0)->Post(("/mem/svcs/images/uploadMemo.php?auth=" + auth + "&rtype=evt&EvtID=" + id).c_str(),
                                ServerFixture::jpeg(800, 600, 3), "application/octet-stream");
    ASSERT_TRUE(up);
    std::string pages;
    // All 40 pages show the one uploaded card, index 1. The number of pages leaves time between
    // the first page and the last for the kill to land.
    for (int i = 0; i < 40; ++i) {
        if (i) pages += ",";
        pages += "{\"PageIndex\":" + std::to_string(i) + ",\"Assets\":[{\"AssetIndex\":0,\"AssetType\":\"kAssetType_Image\","
                 "\"ImageType\":\"kImageType_Quillet\",\"ServerIndex\":1}]}";
    }
    std::string doc = "{\"EvtID\":\"" + id + "\",\"BookType\":\"kBookType_HardCover\",\"Pages\":[" + pages + "]}";
    Json::Value submitted = post(0, "book/submitBookData.php", "auth=" + auth + "&EvtID=" + id +
                                 "&EvtField=EvtBookElements&EvtData=" + ServerFixture::encode(doc) + "&makeBook=true&async=true");
    ASSERT_EQ(submitted["stat"].asString(), "OK") << submitted;
    std::string link = submitted["book"]["symlinkurl"].asString();
    // Drops the scheme, host and port, so that the same path can be asked of whichever process is
    // alive.
    std::string path = link.substr(link.find("/mem/"));

    // Gives the progress text of the book as process i serves it, or an empty string without an
    // answer. The loops below treat empty and "0" as not begun, and "DONE" and "FAIL" as final.
    auto progress = [&](std::size_t i) {
        auto r = clientOf(i)->Get((path + "/BookPageIndex.txt").c_str());
        return r ? r->body : std::string();
    };
    // Killed while it renders: some pages done, not all.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string seen;
    while (std::chrono::steady_clock::now() < deadline) {
        seen = progress(0);
        if (!seen.empty() && seen != "0") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_NE(seen, "DONE") << "the book was finished before the process could be killed";
    processes[0]->kill9();
    // Still "0" after the 60 seconds would mean that no page was done, and the test would not have
    // interrupted any rendering.
    ASSERT_NE(seen, "0");

    // The new processes get indexes 1 and 2, as the killed one keeps 0. Progress and pages are
    // read from 1 and the page list from 2, so the result must be visible through both, whichever
    // of them rendered it.
    startProcesses(2);
    deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // The condition also stores the latest progress in seen. Stopping at "FAIL" ends the wait at
    // once, and the assertion below then prints that word.
    while (std::chrono::steady_clock::now() < deadline && (seen = progress(1)) != "DONE" && seen != "FAIL")
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(seen, "DONE");
    auto list = clientOf(2)->Get((path + "/BookPageURLs.json").c_str());
    ASSERT_TRUE(list);
    Json::Value urls = ServerFixture::parse(list->body)["pages"];
    ASSERT_EQ(urls.size(), 40u);
    for (const auto& u : urls) {
        std::string page = u.asString();
        auto r = clientOf(1)->Get(page.substr(page.find("/mem/")).c_str());
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200) << page;
        // These two bytes begin every JPEG, so an error text sent with status 200 would not pass
        // for a page.
        EXPECT_EQ(r->body.substr(0, 2), "\xff\xd8") << page;
    }
}

TEST_F(ClusterTest, APhotobookTakenByAKilledProcessIsFinishedByAnother) { photobookTakenByAKilledProcess(); }

TEST_F(ClusterTest, WithFilesInTheDatabaseAPhotobookTakenByAKilledProcessIsFinishedByAnother) {
    // Must be set before any process starts, because startProcesses() puts it into the arguments
    // in place of the shared folder.
    files = "database";
    photobookTakenByAKilledProcess();
    EXPECT_EQ(TestDatabase::fileStoreFaults(database), "");
}

// Eight writers upload cards while one of three processes is killed with SIGKILL. A send
// without an answer is sent again with the same digest, as the app does: to the next process
// (as a proxy would), or through nginx itself. Every acknowledged card is then stored once.
void ClusterTest::uploadWhileOneOfThreeIsKilled(bool throughNginx) {
    // Declared outside the branch so that nginx runs until the function returns. It is stopped
    // there, before TearDown() removes the data folder that holds its configuration.
    std::unique_ptr<Nginx> nginx;
    if (throughNginx) {
        // The front port has to be known first, because the processes are given their public
        // address as an argument. nginx itself comes last, as it needs the ports the processes
        // chose.
        int port = freePort();
        extraArguments = {"--trusted-proxy", "127.0.0.1", "--public-url", "http://127.0.0.1:" + std::to_string(port)};
        startProcesses(3);
        std::vector<int> ports;
        for (auto& p : processes) ports.push_back(p->port);
        nginx = std::make_unique<Nginx>();
        ASSERT_TRUE(nginx->start(port, ports, dataDirs.front())) << "nginx did not start";
        front = port;
    } else {
        startProcesses(3);
    }
    std::string auth = registerOn(0, "writer");
    std::string id = createEventOn(0, auth);
    ASSERT_FALSE(id.empty());
    // 8 * 30 = 240 cards in all. The kill comes once a quarter of them, 60, are acknowledged,
    // while the others are still to be sent.
    constexpr int kWriters = 8, kEach = 30;
    // Guards acknowledged while the writers run. The counters and the down flags are atomic and
    // are used without it.
    std::mutex mutex;
    std::map<std::string, std::string> acknowledged; // digest -> card index
    std::atomic<int> acked{0}, failedSends{0};
    std::array<std::atomic<bool>, 3> down{};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        // w is copied because the loop changes it while the threads run. The rest is taken by
        // reference, which holds because the writers are joined before these locals go away.
        writers.emplace_back([&, w] {
            std::size_t target = static_cast<std::size_t>(w) % 3;
            for (int n = 0; n < kEach; ++n) {
                // With 30 cards for each writer the numbers never overlap: writer 0 uses 0 to 29,
                // writer 7 uses 7000 to 7029. They also stay below 65536, so each has its own
                // background colour.
                std::string card = uniqueJpeg(w * 1000 + n);
                std::string digest = server::Crypto::sha256Hex(card).substr(0, 12);
                std::string query = "/mem/svcs/images/uploadMemo.php?auth=" + auth + "&rtype=evt&EvtID=" + id + "&imgHash=" + digest;
                // The query is the same on each attempt, so a card that was stored but whose
                // answer was lost is matched by its digest. A card that fails all 20 attempts is
                // missing from acknowledged, and the size check after the join reports it.
                for (int attempt = 0; attempt < 20; ++attempt) {
                    // One step is enough, as process 1 is the only one ever marked down: a writer
                    // aimed at 1 moves on to 2. Through nginx the target does not affect where the
                    // card goes.
                    if (down[target]) target = (target + 1) % 3;
                    // The port can be read here while the main thread kills a process, because
                    // kill9() changes neither the port nor the list.
                    httplib::Client c("127.0.0.1", throughNginx ? front : processes[target]->port);
                    c.set_read_timeout(30, 0);
                    auto r = c.Post(query.c_str(), card, "application/octet-stream");
                    Json::Value v = r ? ServerFixture::parse(r->body) : Json::Value();
                    if (v["stat"].asString() == "OK") {
                        std::lock_guard<std::mutex> lock(mutex);
                        // emplace() keeps the first index recorded for a digest; if the digest is
                        // already there, the new answer must carry the same index.
                        auto [it, added] = acknowledged.emplace(digest, v["event"]["EvtImageID"].asString());
                        EXPECT_TRUE(added || it->second == v["event"]["EvtImageID"].asString())
                            << "a digest acknowledged as two cards";
                        ++acked;
                        break;
                    }
                    ++failedSends;
                    target = (target + 1) % 3;
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            }
        });
    }
    while (acked < kWriters * kEach / 4) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Writers in the middle of a send to it see their connection drop (through nginx: a 502);
    // their next send goes to another process.
    down[1] = true;
    processes[1]->kill9();
    // After the join no writer is left, so acknowledged is read from here on without the mutex.
    for (auto& t : writers) t.join();
    ASSERT_EQ(acknowledged.size(), static_cast<std::size_t>(kWriters * kEach)) << failedSends << " sends failed";
    std::printf("%d sends met the killed process and were sent again\n", failedSends.load());

    // Every acknowledged card is there exactly once, under the index it was given, with its bytes.
    server::PgDatabase db(database);
    // Asks the database directly, so the check does not rely on what a service process reports.
    // The window count keeps one row for each card and its index: a digest stored twice gives two
    // rows, both with the count 2.
    server::Statement st = db.prepare(
        "SELECT ei.img_hash, ei.idx, COUNT(*) OVER (PARTITION BY ei.img_hash) FROM event_images ei"
        " JOIN events e ON e.id = ei.event_id WHERE e.evt_id = ? AND ei.deleted = 0");
    st.bind(1, id);
    std::map<std::string, std::string> stored;
    while (st.step()) {
        EXPECT_EQ(st.integer(2), 1) << "card " << st.text(0) << " stored more than once";
        stored[st.text(0)] = std::to_string(st.integer(1));
    }
    // Compares in both directions: an acknowledged card that is missing, a stored one that nobody
    // was told of, or a different index all make the maps unequal.
    EXPECT_EQ(stored, acknowledged);
    // Process 2 is never killed, so it can be asked directly.
    httplib::Client c("127.0.0.1", throughNginx ? front : processes[2]->port);
    // Takes the first, a middle and the last card of writer 5, numbers 5000, 5017 and 5029, and
    // builds them again to compare byte for byte with what the service returns.
    for (int n : {0, 17, 29}) {
        std::string card = uniqueJpeg(5 * 1000 + n);
        std::string index = acknowledged[server::Crypto::sha256Hex(card).substr(0, 12)];
        auto r = c.Post("/mem/svcs/events/getEventImage.php?", "auth=" + auth + "&EvtID=" + id + "&imgID=" + index + "&rtype=evt",
                        "application/x-www-form-urlencoded");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->body, card) << "card " << index;
    }
}

TEST_F(ClusterTest, KillingOneOfThreeWhileEightWritersUploadLosesNoAcknowledgedCard) { uploadWhileOneOfThreeIsKilled(false); }

TEST_F(ClusterTest, BehindNginxKillingOneOfThreeWhileEightWritersUploadLosesNoAcknowledgedCard) {
    uploadWhileOneOfThreeIsKilled(true);
}

// The same with no shared folder: a write cut short by the kill leaves the counts of the
// stored contents exact, and every acknowledged card's bytes are there.
TEST_F(ClusterTest, WithFilesInTheDatabaseKillingOneOfThreeWhileEightWritersUploadLosesNoAcknowledgedCard) {
    files = "database";
    uploadWhileOneOfThreeIsKilled(false);
    EXPECT_EQ(TestDatabase::fileStoreFaults(database), "");
    server::PgDatabase db(database);
    // Has no condition on the event or on deletion, so it covers every row of event_images,
    // including the demonstration event's cards. The prefix turns the file name of a card into the
    // path used in stored_files.
    server::Statement st = db.prepare("SELECT COUNT(*) FROM event_images i WHERE NOT EXISTS"
                                      " (SELECT 1 FROM stored_files s WHERE s.path = 'files/' || i.file)");
    // A COUNT without grouping always yields one row, even when nothing matches, so a failed step
    // means the query itself did not run.
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.integer(0), 0) << "cards whose file is not in the database";
}
