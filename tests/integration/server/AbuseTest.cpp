/*
 * Puts a running service under hostile or excessive traffic from several loopback addresses and
 * checks that the sender is limited while the fixture's user is still served. The ServerFixture
 * tests go over HTTP: raw connections where a request must stay unfinished, httplib clients with
 * set_interface where only the source address matters. Limits are counted per client address or
 * per account, so tests pick fresh addresses and names where an earlier count would spoil the
 * result. The last test skips HTTP and asks a Service directly which pool and queue key a request
 * gets.
 */
#include "ServerFixture.h"

#include "Accounts.h"
#include "PgDatabase.h"
#include "RawConnection.h"
#include "Service.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

// Attacks from other loopback addresses (127.0.0.2 and up), which the service sees as
// other clients, while the user at 127.0.0.1 goes on as usual.
using AbuseTest = ServerFixture;

namespace {

// Measures this process, so the figure covers the host only because it runs inside the test. In a
// line such as "VmRSS:   12345 kB", substr(6) drops the label and stol skips the blanks and stops
// at the unit, giving 12345. The result is 0 if the line is not found.
long residentKiB() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

std::string from(int n) { return "127.0." + std::to_string(n / 250) + "." + std::to_string(2 + n % 250); }

} // namespace

TEST_F(AbuseTest, AnUploadWithAStrangersAuthIsRefusedBeforeItsBodyIsRead) {
    std::string auth = registerUser("alice");
    RawConnection c(host->port(), "127.0.0.2");
    // The head announces 16,000,000 body bytes and none are sent, so an answer can only come from
    // a server that decides on the head alone. One that waited for the body would let the read
    // below run out.
    c.send("POST /mem/svcs/images/uploadMemo.php?auth=" + std::string(64, 'f') +
           "&rtype=evt&EvtID=20000000053 HTTP/1.1\r\nHost: x\r\nContent-Type: application/octet-stream\r\n"
           "Content-Length: 16000000\r\n\r\n");
    std::string answer = c.read("}}", 3000);
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
    EXPECT_NE(answer.find("[ERR_AUTH]"), std::string::npos) << answer;
    // The user's own upload still goes through whole.
    EXPECT_EQ(upload("auth=" + auth + "&rtype=evt&EvtID=20000000053", jpeg(640, 480, 1)).stat(), "OK");
}

TEST_F(AbuseTest, LongBodiesThatStallWaitOnDiskNotInMemory) {
    // Books carry their auth value in the body, so their bodies are read first: 40 of
    // nearly 3 MiB from other clients, stalled before their end.
    std::string auth = registerUser("alice");
    long before = residentKiB();
    std::vector<std::unique_ptr<RawConnection>> senders;
    std::string chunk(2500 * 1024, 'x');
    for (int i = 0; i < 40; ++i) {
        auto c = std::make_unique<RawConnection>(host->port(), from(i));
        ASSERT_TRUE(c->ok());
        c->send("POST /mem/svcs/book/submitBookData.php HTTP/1.1\r\nHost: x\r\nContent-Length: 3000000\r\n\r\nEvtData=" + chunk);
        senders.push_back(std::move(c));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    long grown = residentKiB() - before;
    // About 100,000 KiB were sent in all. The bound of 40,960 KiB leaves roughly 1 MiB per
    // connection, which bodies kept whole in memory would exceed.
    EXPECT_LT(grown, 40 * 1024) << "bodies held in memory: " << grown << " KiB";
    // Meanwhile the user is served.
    EXPECT_EQ(post("acct/retrieveAccountData.php?", "auth=" + auth).stat(), "OK");
}

TEST_F(AbuseTest, SlowBodiesFromAFewAddressesDoNotLockOthersOut) {
    host->stop();
    // Set between stop and start. Port 0 lets the system choose a port, so the fixture's client
    // has to be rebuilt for the new one.
    host->setMaxConnections(64);
    base = host->start("127.0.0.1", 0, dataDir);
    ASSERT_FALSE(base.empty());
    client = std::make_unique<httplib::Client>("127.0.0.1", host->port());
    std::string auth = registerUser("alice");
    // Four addresses try to hold 40 slow bodies each: more than every slot.
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int a = 0; a < 4; ++a) {
        for (int i = 0; i < 40; ++i) {
            auto c = std::make_unique<RawConnection>(host->port(), "127.0.0." + std::to_string(2 + a));
            c->send("POST /mem/svcs/acct/checkUserNameExists.php HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\nemail=");
            slow.push_back(std::move(c));
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int failed = 0;
    for (int i = 0; i < 10; ++i) {
        // A new client each time, so each request has to get a connection of its own. No reply
        // within five seconds counts as a failure, like a reply that is not OK.
        httplib::Client fresh("127.0.0.1", host->port());
        fresh.set_read_timeout(5, 0);
        auto r = fresh.Post((basePath + "acct/retrieveAccountData.php").c_str(), "auth=" + auth, "application/x-www-form-urlencoded");
        failed += !r || parse(r->body)["stat"].asString() != "OK";
    }
    EXPECT_EQ(failed, 0);
}

TEST_F(AbuseTest, WrongPasswordsFromRotatingAddressesNeverRefuseTheRealUser) {
    registerUser("alice");
    const std::string right = "email=alice@example.com&pwhash=" + hashOf("pw-alice") + "&info=ei";
    ASSERT_EQ(post("acct/userLogin.php?", right).stat(), "OK"); // the user's device logged in before
    std::atomic<bool> stop{false};
    std::atomic<int> guesses{0};
    std::vector<std::thread> attackers;
    for (int t = 0; t < 8; ++t) {
        attackers.emplace_back([&, t] {
            for (int n = 0; !stop; ++n) {
                httplib::Client c("127.0.0.1", host->port());
                c.set_interface(from(t * 1000 + n));
                c.Post((basePath + "acct/userLogin.php").c_str(), "email=alice@example.com&pwhash=" + hashOf("guess") + "&info=ei",
                       "application/x-www-form-urlencoded");
                ++guesses;
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Refusals are collected and checked after the joins. A failing ASSERT here would return from
    // the test at once, and destroying threads that are still joinable ends the whole process.
    std::vector<std::string> refused;
    for (int i = 0; i < 4; ++i) {
        Reply r = post("acct/userLogin.php?", right);
        if (r.stat() != "OK") refused.push_back(r.body);
    }
    // A client that has never failed is not refused either, only kept waiting its turn.
    httplib::Client newcomer("127.0.0.1", host->port());
    newcomer.set_interface("127.0.9.9");
    newcomer.set_read_timeout(30, 0);
    auto r = newcomer.Post((basePath + "acct/userLogin.php").c_str(), right, "application/x-www-form-urlencoded");
    if (!r || parse(r->body)["stat"].asString() != "OK") refused.push_back(r ? r->body : "no reply");
    stop = true;
    for (auto& a : attackers) a.join();
    EXPECT_GT(guesses.load(), 8) << "the attack did not get going";
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(refused.empty()) << refused.size() << " refused, e.g. " << refused.front();

    // An attacking address that failed is itself held back, even with the right password.
    httplib::Client attacker("127.0.0.1", host->port());
    attacker.set_interface("127.0.8.8");
    // Five wrong passwords, then the right one: the sixth try must get code 429, so here the
    // address's record decides and not the password.
    for (int i = 0; i < 5; ++i)
        attacker.Post((basePath + "acct/userLogin.php").c_str(), "email=alice@example.com&pwhash=" + hashOf("no") + "&info=ei",
                      "application/x-www-form-urlencoded");
    auto held = attacker.Post((basePath + "acct/userLogin.php").c_str(), right, "application/x-www-form-urlencoded");
    ASSERT_TRUE(held);
    EXPECT_EQ(parse(held->body)["error"]["code"].asInt(), 429) << held->body;
}

TEST_F(AbuseTest, AnAttackedAccountsChecksStartOneASecondAcrossTwoProcesses) {
    if (!TestDatabase::postgres()) GTEST_SKIP() << "two processes share limits on PostgreSQL only";
    registerUser("alice");
    std::string otherData = makeTempDir();
    // A second host with its own data directory and port plays the second process; the failure
    // counts are shared through the one PostgreSQL database.
    server::ServiceHost other;
    configure(other);
    ASSERT_FALSE(other.start("127.0.0.1", 0, otherData).empty());
    const std::string guess = "email=alice@example.com&pwhash=" + hashOf("guess") + "&info=ei";
    // Reads the account's shared failure counter straight from the table. No row yet counts as 0.
    auto failures = [&] {
        server::PgDatabase db(database);
        server::Statement st = db.prepare("SELECT count FROM guard_counts WHERE kind = 'login-account' AND key = ?");
        st.bind(1, "alice@example.com");
        return st.step() ? st.integer(0) : 0;
    };
    // Five failures from five clients: the account's checks are paced from now on.
    for (int n = 0; n < 5; ++n) {
        httplib::Client c("127.0.0.1", host->port());
        c.set_interface(from(900 + n));
        c.Post((basePath + "acct/userLogin.php").c_str(), guess, "application/x-www-form-urlencoded");
    }
    std::int64_t before = failures();
    ASSERT_GE(before, 5) << "failures are not counted under the expected key";
    // Guesses from new addresses into both processes at once for a few seconds; each check
    // of a wrong password counts one more failure, so the count shows how many started.
    std::atomic<bool> stop{false};
    std::vector<std::thread> attackers;
    auto started = std::chrono::steady_clock::now();
    for (int t = 0; t < 8; ++t) {
        attackers.emplace_back([&, t] {
            // Odd threads go to the second host, even ones to the first, four each. The one-second
            // read timeout below keeps a thread from hanging on a guess that waits its turn, so it
            // soon looks at stop again.
            int port = t % 2 ? other.port() : host->port();
            for (int n = 0; !stop; ++n) {
                httplib::Client c("127.0.0.1", port);
                c.set_interface(from(t * 100 + n));
                c.set_read_timeout(1, 0);
                c.Post((basePath + "acct/userLogin.php").c_str(), guess, "application/x-www-form-urlencoded");
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::seconds(4));
    // The counter is read before the clock, and started was taken before the first thread ran, so
    // seconds covers at least the time in which the counted checks began. After 4.1 s up to 5
    // checks pass; two hosts pacing separately would come to about 8.
    std::int64_t checked = failures() - before;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    stop = true;
    for (auto& a : attackers) a.join();
    other.stop();
    std::error_code ec;
    std::filesystem::remove_all(otherData, ec);
    EXPECT_GE(checked, 2) << "the guesses were not checked";
    // One a second for both processes together (each alone would start one a second of its own).
    EXPECT_LE(static_cast<double>(checked), seconds + 1) << checked << " checks in " << seconds << " s";
}

TEST_F(AbuseTest, APasswordChangeEndsEveryOtherSession) {
    std::string mine = registerUser("alice");
    std::string stolen = post("acct/userLogin.php?", "email=alice@example.com&pwhash=" + hashOf("pw-alice") + "&info=ei").json["auth"].asString();
    ASSERT_EQ(post("acct/retrieveAccountData.php?", "auth=" + stolen).stat(), "OK");
    // Details alone end nothing.
    std::string empty = hashOf("");
    ASSERT_EQ(post("acct/updateAccount.php?", "auth=" + mine + "&fnam=A&lnam=&phne=&gndr=Gender&bday=&cpw=" + empty + "&npw=" + empty).stat(), "OK");
    EXPECT_EQ(post("acct/retrieveAccountData.php?", "auth=" + stolen).stat(), "OK");
    Reply change = post("acct/updateAccount.php?", "auth=" + mine + "&fnam=A&lnam=&phne=&gndr=Gender&bday=&cpw=" + hashOf("pw-alice") +
                                                   "&npw=" + hashOf("new"));
    ASSERT_EQ(change.stat(), "OK") << change.body;
    EXPECT_EQ(post("acct/retrieveAccountData.php?", "auth=" + stolen).errtag(), "[ERR_AUTH]");
    EXPECT_EQ(post("acct/retrieveAccountData.php?", "auth=" + mine).stat(), "OK") << "the session that changed it stays";
}

TEST_F(AbuseTest, RegistrationIsLimitedPerClientAddress) {
    // n keeps the name and email unique, since a repeated one would be refused as taken and not by
    // the limit. Without a reply the result is a null value, whose stat reads as an empty string
    // and so does not count as made.
    auto create = [&](const std::string& address, int n) {
        httplib::Client c("127.0.0.1", host->port());
        c.set_interface(address);
        std::string name = "mass" + std::to_string(n);
        auto r = c.Post((basePath + "acct/createAccount.php").c_str(),
                        "id=0&uname=" + name + "&email=" + name + "%40example.com&pwhash=" + hashOf("pw") + "&info=i",
                        "application/x-www-form-urlencoded");
        return r ? parse(r->body) : Json::Value();
    };
    int made = 0;
    Json::Value last;
    for (int n = 0; n < 21; ++n) {
        last = create("127.0.0.2", n);
        made += last["stat"].asString() == "OK";
    }
    EXPECT_EQ(made, 20);
    EXPECT_EQ(last["error"]["errtag"].asString(), "[ERR_LIMIT]");
    EXPECT_EQ(last["error"]["code"].asInt(), 429);
    EXPECT_EQ(create("127.0.0.3", 100)["stat"].asString(), "OK") << "another client is not held up";
}

// Behind a proxy every client arrives from the proxy's address: only a configured proxy may
// name the client (the last X-Forwarded-For entry, the one the proxy added); anyone else's
// header is ignored, so rotating it gets a client nowhere.
TEST_F(AbuseTest, OnlyATrustedProxyNamesTheClientByXForwardedFor) {
    host->stop();
    host->setTrustedProxies({"127.0.0.2"});
    base = host->start("127.0.0.1", 0, dataDir);
    ASSERT_FALSE(base.empty());
    int n = 0;
    auto create = [&](const std::string& peer, const std::string& forwarded) {
        httplib::Client c("127.0.0.1", host->port());
        c.set_interface(peer);
        std::string name = "proxied" + std::to_string(n++);
        auto r = c.Post((basePath + "acct/createAccount.php").c_str(), {{"X-Forwarded-For", forwarded}},
                        "id=0&uname=" + name + "&email=" + name + "%40example.com&pwhash=" + hashOf("pw") + "&info=i",
                        "application/x-www-form-urlencoded");
        return r ? parse(r->body)["stat"].asString() : std::string("no reply");
    };
    for (int i = 0; i < 20; ++i) EXPECT_EQ(create("127.0.0.2", "127.0.9.9, 127.0.9.1"), "OK") << i;
    EXPECT_EQ(create("127.0.0.2", "127.0.9.1"), "FAIL") << "the client the proxy named is at its limit";
    EXPECT_EQ(create("127.0.0.2", "127.0.9.1, 127.0.9.2"), "OK") << "another client behind the proxy";
    EXPECT_EQ(create("127.0.0.2", "not an address"), "OK") << "without a usable entry the proxy itself is the client";

    for (int i = 0; i < 20; ++i) EXPECT_EQ(create("127.0.0.3", "127.0.8." + std::to_string(i)), "OK") << i;
    EXPECT_EQ(create("127.0.0.3", "127.0.8.200"), "FAIL") << "a header from a peer that is no proxy counts for nothing";
}

TEST(AbuseRoutes, PasswordChecksAndPictureDecodesRunOnTheirPoolsAndCheapRequestsWhereTheyAreRead) {
    std::string dir = makeTempDir();
    {
        server::Service service(dir, ZEDEZADA_DEMO_CARD_DIR);
        const std::string changed = "cpw=" + std::string(64, 'a'), kept = "cpw=" + server::Accounts::emptyPasswordHash();
        // pool is compared as a pointer; nullptr means the request runs where it is read. The two
        // updateAccount cases differ only in cpw: a real hash has to be checked on the hash pool,
        // the empty password's hash asks for no check.
        struct Case {
            std::string path;
            std::string param; // name=value
            server::WorkPool* pool;
        } cases[] = {
            {"svcs/acct/userLogin.php", "email=Alice@Example.com", &service.hashPool()},
            {"svcs/acct/createAccount.php", "email=a@example.com", &service.hashPool()},
            {"svcs/acct/resetPassword.php", "email=a@example.com", &service.hashPool()},
            {"svcs/acct/updateAccount.php", changed, &service.hashPool()},
            {"svcs/acct/updateAccount.php", kept, nullptr},
            {"svcs/images/uploadMemo.php", "rtype=evt", &service.decodePool()},
            {"gallery/abc/thumb/p1", "h=2048", &service.decodePool()},
            {"gallery/abc/", "", nullptr},
            {"gallery/abc/pic/p1", "", nullptr},
            {"svcs/acct/retrieveAccountData.php", "auth=x", nullptr},
            {"svcs/events/getEventList.php", "EvtID=0", nullptr},
        };
        for (const auto& c : cases) {
            server::ServiceRequest request;
            request.path = c.path;
            request.remoteAddress = "127.0.0.2";
            auto eq = c.param.find('=');
            if (eq != std::string::npos) request.params.emplace_back(c.param.substr(0, eq), c.param.substr(eq + 1));
            server::WorkPlacement place = service.placement(request);
            EXPECT_EQ(place.pool, c.pool) << c.path << " " << c.param;
        }
        // Logins take turns by account (whatever its case), everything else by client.
        server::ServiceRequest login;
        login.path = "svcs/acct/userLogin.php";
        login.remoteAddress = "127.0.0.2";
        login.params = {{"email", "Alice@Example.com"}};
        EXPECT_EQ(service.placement(login).key, "login:alice@example.com");
        // The email parameter is still in the request, so this shows that the path decides whether
        // the account or the address becomes the key.
        login.path = "svcs/images/uploadMemo.php";
        EXPECT_EQ(service.placement(login).key, "127.0.0.2");
    }
    std::filesystem::remove_all(dir);
}
