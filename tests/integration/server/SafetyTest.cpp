/*
 * Attacks the service from outside and then inspects what it gave away: replies to a made-up auth
 * value, bodies fetched through path tricks, text captured from stderr, and the permission bits of
 * what it stored. Apart from one host life-cycle case, each test gets a fresh service from the
 * fixture and looks straight into its data folder, which works because service and test share one
 * process and one disk. Setup requests matter even where their replies are ignored, since they
 * create the data, log lines or folders examined afterwards.
 */
#include "ServerFixture.h"

#include "ServerLog.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using SafetyTest = ServerFixture;

TEST_F(SafetyTest, EveryUserEndpointRefusesAnUnknownAuthValue) {
    std::string alice = registerUser("alice");
    std::string id = createEvent(alice);
    // Has the shape of a real value, the 64 hex digits of a SHA-256, so a refusal comes from
    // looking it up and not from its length or alphabet.
    std::string bogus = std::string(64, 'f');
    const std::vector<std::string> paths = {
        "acct/retrieveAccountData.php?", "acct/updateAccount.php?", "events/getEventTypeList.php?", "events/getEventList.php?",
        "events/getImageCount.php?", "events/getEventImage.php?", "events/removeEventImage.php?", "events/insertNewEvent.php?",
        "events/editFullEventInfo.php?", "events/modifyDisplayOrder.php?", "images/getMemoList.php?", "images/getMemoImage.php?",
        "invite/getInviteList.php?", "invite/acceptInvite.php?", "invite/withdrawInvite.php?", "invite/sendInvite.php?",
        "msg/recordEmailMsg.php?", "book/submitBookData.php", "apps/derirude_doz/email/getEmailSidebar.php?"};
    for (const auto& path : paths) {
        // One body serves all paths: it carries the union of parameters the endpoints want, so
        // that a missing parameter is not the reason for the refusal.
        Reply r = post(path, "auth=" + bogus + "&EvtID=" + id + "&rtype=evt&imgID=1&uname=alice&InvHash=" + std::string(32, '0'));
        EXPECT_EQ(r.status, 200) << path;
        EXPECT_EQ(r.errtag(), "[ERR_AUTH]") << path << " -> " << r.body;
    }
    // Uploads carry auth in the query because their body is the picture, so they need a check of
    // their own.
    EXPECT_EQ(upload("auth=" + bogus + "&rtype=evt&EvtID=" + id, jpeg(8, 8, 1)).errtag(), "[ERR_AUTH]");
}

TEST_F(SafetyTest, PathTricksReachNoFile) {
    registerUser("alice");
    for (const std::string& path : std::vector<std::string>{"/mem/../service.db", "/mem/svcs/../service.db", "/mem/pics/../service.db", "/mem/pics/sidebar_..%2F..%2Fservice.db",
                             "/mem/svcs/books/" + std::string(32, 'a') + "/../../service.db", "/mem/svcs/books/%2E%2E/service.db",
                             "/mem/files/x.jpg", "/service.db"}) {
        Reply r = getRaw(path);
        EXPECT_NE(r.status, 200) << path;
        // An SQLite database begins with the text "SQLite format 3", so this would notice database
        // bytes even under an error status.
        EXPECT_EQ(r.body.find("SQLite"), std::string::npos) << path;
    }
    EXPECT_EQ(get("no/such/endpoint.php").status, 404);
}

TEST_F(SafetyTest, SecretsNeverReachTheLog) {
    std::string logPath = dataDir + "/captured.log";
    // Text still buffered belongs to the old stderr, so it is flushed before descriptor 2 is
    // pointed at the capture file. Redirecting the descriptor rather than the FILE catches every
    // writer in the process, the service's threads included.
    std::fflush(stderr);
    int saved = dup(2);
    FILE* capture = std::fopen(logPath.c_str(), "w");
    ASSERT_NE(capture, nullptr);
    dup2(fileno(capture), 2);
    server::ServerLog::setVerbose(true);
    std::string auth = registerUser("secretive");
    Reply login = post("acct/userLogin.php?", "email=secretive@example.com&pwhash=" + hashOf("pw-secretive") + "&info=ei");
    std::string id = createEvent(auth);
    upload("auth=" + auth + "&rtype=evt&EvtID=" + id, jpeg(16, 16, 1));
    post("acct/resetPassword.php?", "email=secretive@example.com");
    auto card = client->Post((basePath + "print/tokenizeCard.php").c_str(),
                             "name=A&number=4111111111111111&expMonth=12&expYear=2099&cvc=123&zip=1", "application/x-www-form-urlencoded");
    // Flush while descriptor 2 still leads to the capture file; after the dup2 below, the
    // remaining text would land on the real stderr and be missing from the search.
    std::fflush(stderr);
    server::ServerLog::setVerbose(false);
    dup2(saved, 2);
    close(saved);
    std::fclose(capture);
    std::ifstream in(logPath);
    std::string log((std::istreambuf_iterator<char>(in)), {});
    EXPECT_FALSE(log.empty()) << "the service logged nothing at all";
    // An empty secret is found at position 0 of any log, so a registration or login that gave no
    // auth value fails here instead of passing unnoticed.
    for (const std::string& secret : {auth, login.json["auth"].asString(), hashOf("pw-secretive"), std::string("4111111111111111"),
                                      card ? parse(card->body)["nonce"].asString() : std::string("tok_")}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << "secret in log: " << secret.substr(0, 8);
    }
}

TEST(ServiceHostLife, StopStraightAfterStartReturns) {
    // A user who quits at once stops the embedded service before it has taken a request.
    for (int i = 0; i < 3; ++i) {
        std::string dir = makeTempDir();
        server::ServiceHost host;
        // Port 0 lets the system choose a free port, so repeated rounds do not compete for one.
        ASSERT_FALSE(host.start("127.0.0.1", 0, dir).empty());
        host.stop();
        EXPECT_FALSE(host.isRunning());
        std::filesystem::remove_all(dir);
    }
}

TEST_F(SafetyTest, DatabaseFilesAndFoldersAreTheServiceUsersAlone) {
    std::string auth = registerUser("alice");
    upload("auth=" + auth + "&rtype=evt&EvtID=20000000053", jpeg(16, 16, 1));
    post("acct/resetPassword.php?", "email=alice@example.com");
    std::string doc = "{\"Pages\":[{\"PageIndex\":0,\"Assets\":[]},{\"PageIndex\":1,\"Assets\":[]}]}";
    Reply book = post("book/submitBookData.php", "auth=" + auth + "&EvtID=20000000053&EvtField=EvtBookElements&EvtData=" + encode(doc));
    ASSERT_EQ(book.stat(), "OK") << book.body;
    std::string token = book.json["book"]["symlinkurl"].asString();
    token = token.substr(token.rfind('/') + 1);
    // Permission bits alone, without the file type. A missing path gives -1, which equals no
    // expected mode, so absence fails too.
    auto mode = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
    };
    // The -wal and -shm files exist while the database is open, hence the check runs with the
    // service still up.
    if (!TestDatabase::postgres()) {
        for (const char* file : {"/service.db", "/service.db-wal", "/service.db-shm"})
            EXPECT_EQ(mode(dataDir + file), 0600) << file;
    }
    for (const std::string& folder : std::vector<std::string>{"", "/files", "/tmp", "/outbox", "/books", "/books/" + token})
        EXPECT_EQ(mode(dataDir + folder), 0700) << folder;
}
