/*
 * Runs the real server as a child process and checks what its data folder is worth after a
 * SIGKILL. One test kills it amid parallel uploads, inspects the database directly, then starts a
 * second server on the folder and compares cards and files with the uploads that were confirmed.
 * The other starts two servers on one folder and expects the later one to be refused until the
 * first is dead. Each server has to be gone before its folder is removed.
 */
#include "ServerFixture.h"

#include "FileStore.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// The real binary in a child process, so that it can be killed with SIGKILL.
struct ServerProcess {
    // A value of -1 means that there is no child to kill; kill9 puts it back, so the destructor
    // may follow an explicit kill.
    pid_t pid = -1;
    int port = 0;

    // Waits for the child's first output line, so true means that the server has announced its
    // port. When it returns false, pid stays set and the destructor still collects the child.
    bool start(const std::string& dataDir) {
        int out[2];
        if (pipe(out) != 0) return false;
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            execl(ZEDEZADA_SERVER_BINARY, ZEDEZADA_SERVER_BINARY, "--port", "0", "--data-dir", dataDir.c_str(), nullptr);
            // Reached only if execl fails. _exit leaves without running the exit handlers and
            // flushing the buffers copied from the test process.
            _exit(127);
        }
        // The parent's copy of the write end has to go, or the read below would never see the end
        // of the pipe when the child dies without printing a line.
        close(out[1]);
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
        close(out[0]);
        // The port follows the last colon: a line ending in :8123 gives 8123. With no digits there
        // atoi gives 0, which counts as a failed start.
        auto colon = line.rfind(':');
        if (colon == std::string::npos) return false;
        port = std::atoi(line.c_str() + colon + 1);
        return port > 0;
    }
    // SIGKILL cannot be caught, so the server gets no chance to tidy up. Waiting for the child
    // makes sure that it is gone before its folder is used again.
    void kill9() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
    ~ServerProcess() { kill9(); }
};

// An empty text stands for no reply at all.
std::string post(httplib::Client& c, const std::string& path, const std::string& body) {
    auto r = c.Post(("/mem/svcs/" + path).c_str(), body, "application/x-www-form-urlencoded");
    return r ? r->body : std::string();
}

} // namespace

TEST(CrashTest, KillDuringUploadsLeavesTheDatabaseIntactWithEveryAcceptedUpload) {
    std::string dataDir = makeTempDir();
    ServerProcess first;
    ASSERT_TRUE(first.start(dataDir));
    httplib::Client c("127.0.0.1", first.port);
    Json::Value made = ServerFixture::parse(post(c, "acct/createAccount.php?", "id=0&uname=crash&email=crash%40example.com&pwhash=" +
                                                                                 ServerFixture::hashOf("pw") + "&info=i"));
    std::string auth = made["auth"].asString();
    ASSERT_FALSE(auth.empty());
    Json::Value event = ServerFixture::parse(post(c, "events/insertNewEvent.php?", "auth=" + auth +
        "&EvtName=Crash&EvtDesc=d&EvtLoc=l&EvtType=1&EvtStartTime=2027-01-01%2010%3A00%3A00&EvtTheme=standard"));
    std::string id = event["evlst"]["event"]["EvtID"].asString();
    ASSERT_FALSE(id.empty());

    // The demonstration event's cards are stored files too; count only what the uploads add.
    auto countFiles = [&] {
        std::size_t n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dataDir + "/files")) {
            (void)entry;
            ++n;
        }
        return n;
    };
    // Taken before the first upload, so that the difference at the end is the uploads' own files.
    const std::size_t seededFiles = countFiles();
    std::string picture = ServerFixture::jpeg(900, 700, 2);
    std::atomic<int> accepted{0};
    std::mutex mutex;
    std::set<std::string> acceptedIDs;
    std::vector<std::thread> uploaders;
    std::atomic<bool> stop{false};
    for (int t = 0; t < 4; ++t) {
        uploaders.emplace_back([&] {
            httplib::Client u("127.0.0.1", first.port);
            while (!stop) {
                auto r = u.Post(("/mem/svcs/images/uploadMemo.php?auth=" + auth + "&rtype=evt&EvtID=" + id).c_str(), picture,
                                "application/octet-stream");
                // No reply means that the server is gone. Such an upload may have been stored all
                // the same, so more cards can exist afterwards than were counted as accepted.
                if (!r) break;
                Json::Value v = ServerFixture::parse(r->body);
                if (v["stat"].asString() == "OK") {
                    std::lock_guard<std::mutex> lock(mutex);
                    // The set is shared by four threads and needs the lock; the main thread reads
                    // it only after joining them.
                    acceptedIDs.insert(v["event"]["EvtImageID"].asString());
                    ++accepted;
                }
            }
        });
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (accepted < 12 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    first.kill9(); // in the middle of the running uploads
    stop = true;
    for (auto& t : uploaders) t.join();
    // Checked after the joins, because a failed ASSERT returns and must not leave threads running.
    ASSERT_GE(accepted.load(), 12) << "uploads were not accepted before the kill";

    {
        // The file is examined before another server touches it, and closed again before the
        // second one starts. On a sound database integrity_check gives one row reading ok.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dataDir + "/service.db").c_str(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    ServerProcess second;
    ASSERT_TRUE(second.start(dataDir));
    httplib::Client after("127.0.0.1", second.port);
    Json::Value count = ServerFixture::parse(post(after, "events/getImageCount.php?", "auth=" + auth + "&EvtID=" + id + "&rtype=evt"));
    // The mask has one character for each card, counted from 1: card 3 is mask[2].
    std::string mask = count["event"]["EvtImageMask"].asString();
    EXPECT_GE(mask.size(), acceptedIDs.size());
    for (const auto& accepted : acceptedIDs) {
        int n = std::stoi(accepted);
        ASSERT_LE(n, static_cast<int>(mask.size()));
        EXPECT_EQ(mask[static_cast<std::size_t>(n - 1)], '1') << "accepted upload " << n << " lost";
        auto image = after.Get(("/mem/svcs/events/getEventImage.php?auth=" + auth + "&EvtID=" + id + "&imgID=" + accepted + "&rtype=evt").c_str());
        ASSERT_TRUE(image);
        EXPECT_EQ(image->body, picture) << "upload " << n;
    }
    // Every committed row has its whole file; files whose rows never committed are gone.
    EXPECT_EQ(countFiles() - seededFiles, mask.size());
    second.kill9();
    std::filesystem::remove_all(dataDir);
}

TEST(CrashTest, ASecondServiceOnTheSameFolderIsRefusedAndTheFirstKeepsServing) {
    // Parallel runs from one working directory with the same relative folder meet here: the second
    // start-up's sweep of unreferenced files took the first one's files while it was still seeding.
    std::string dataDir = makeTempDir();
    for (int round = 0; round < 3; ++round) {
        // An empty folder makes the first server seed its data anew in every round, which is the
        // moment the two starts would collide.
        std::filesystem::remove_all(dataDir);
        ServerProcess first, second;
        ASSERT_TRUE(first.start(dataDir));
        // The refused server ends without announcing a port, which start reports as false.
        EXPECT_FALSE(second.start(dataDir)) << "round " << round;
        httplib::Client c("127.0.0.1", first.port);
        Json::Value made = ServerFixture::parse(post(c, "acct/createAccount.php?", "id=0&uname=lock" + std::to_string(round) +
                                                                                     "&email=lock%40example.com&pwhash=" +
                                                                                     ServerFixture::hashOf("pw") + "&info=i"));
        EXPECT_FALSE(made["auth"].asString().empty()) << "round " << round;
        for (const auto& entry : std::filesystem::directory_iterator(dataDir + "/files"))
            EXPECT_TRUE(server::FileStore::isStoredName(entry.path().filename().string())) << entry.path();
        // The killed server released nothing itself, so its hold on the folder must end with the
        // process for the next start to succeed.
        first.kill9();
        ServerProcess again;
        EXPECT_TRUE(again.start(dataDir)) << "a folder whose service died is free again";
    }
    std::filesystem::remove_all(dataDir);
}
