/*
 * Exercises the account endpoints over HTTP as the app calls them: registration, login, details,
 * password change, password reset and the limits on guessing and resetting. The tests post form
 * bodies through the fixture, read stat, errtag and code from the JSON reply, and use the auth
 * value of a registration or login for what follows. Failure and reset counts build up within a
 * test, so the order and number of requests are part of what is checked. Reset mails are read from
 * the outbox, and the last test looks into the stored data itself.
 */
#include "PgDatabase.h"
#include "ServerFixture.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

using AccountTest = ServerFixture;

TEST_F(AccountTest, RegisterThenLoginCarriesTheMembersTheAppReads) {
    std::string auth = registerUser("alice");
    EXPECT_EQ(auth.size(), 64u);
    Reply login = post("acct/userLogin.php?", "email=alice@example.com&pwhash=" + hashOf("pw-alice") + "&info=ei");
    ASSERT_EQ(login.status, 200);
    EXPECT_EQ(login.stat(), "OK");
    EXPECT_EQ(login.json["acct"]["uname"].asString(), "alice");
    EXPECT_FALSE(login.json["acct"]["uid"].asString().empty());
    // isIntegral is false for a missing member and for a number sent as a string, so this checks
    // the type as well as the presence.
    EXPECT_TRUE(login.json["invlst"]["InvRecvCnt"].isIntegral());
    EXPECT_TRUE(login.json["invlst"]["InvSentCnt"].isIntegral());
    std::string second = login.json["auth"].asString();
    EXPECT_NE(second, auth) << "every login gets a fresh auth value";
    // Both sessions work.
    EXPECT_EQ(post("acct/retrieveAccountData.php?", "auth=" + auth).stat(), "OK");
    EXPECT_EQ(post("acct/retrieveAccountData.php?", "auth=" + second).stat(), "OK");
}

TEST_F(AccountTest, RefusalsAreErrorRepliesTheAppSeesAsServiceRefusals) {
    registerUser("alice");
    struct Case {
        std::string path, body, errtag;
    } cases[] = {
        {"acct/userLogin.php?", "email=alice@example.com&pwhash=" + hashOf("wrong") + "&info=ei", "[ERR_LOGIN]"},
        {"acct/userLogin.php?", "email=nobody@example.com&pwhash=" + hashOf("pw-alice") + "&info=ei", "[ERR_LOGIN]"},
        {"acct/userLogin.php?", "email=alice@example.com&pwhash=xyz&info=ei", "[ERR_PARAM]"},
        {"acct/createAccount.php?", "id=0&uname=ALICE&email=other%40example.com&pwhash=" + hashOf("x") + "&info=i", "[ERR_TAKEN]"},
        {"acct/createAccount.php?", "id=0&uname=bob&email=Alice%40Example.com&pwhash=" + hashOf("x") + "&info=i", "[ERR_TAKEN]"},
        {"acct/createAccount.php?", "id=0&uname=two%0Alines&email=s%40example.com&pwhash=" + hashOf("x") + "&info=i", "[ERR_PARAM]"},
        {"acct/createAccount.php?", "id=0&uname=empty&email=e%40example.com&pwhash=" + hashOf("") + "&info=i", "[ERR_PARAM]"},
        {"acct/retrieveAccountData.php?", "auth=" + std::string(64, 'a'), "[ERR_AUTH]"},
        {"acct/retrieveAccountData.php?", "auth=' OR 1=1 --", "[ERR_AUTH]"},
    };
    for (const auto& c : cases) {
        Reply r = post(c.path, c.body);
        EXPECT_EQ(r.status, 200) << c.body;
        EXPECT_EQ(r.stat(), "FAIL") << c.body;
        EXPECT_EQ(r.errtag(), c.errtag) << c.body << " -> " << r.body;
    }
}

TEST_F(AccountTest, EveryPrintableUserNameUpToTheLimitIsAccepted) {
    std::string longest;
    for (int i = 0; i < 32; ++i) longest += "\xC3\xA9"; // 64 bytes of "é"
    const std::string accepted[] = {"Pat O'Brien", "Jos\xC3\xA9", "X", "<b>Kim</b> & co", "\xE6\x9D\x8E \xF0\x9F\x93\xB7", longest};
    int n = 0;
    // Names are percent-encoded because some contain & or spaces, which would otherwise change the
    // form body. The six registrations stay below the 20 that one client address is allowed.
    for (const std::string& name : accepted) {
        std::string email = "user" + std::to_string(++n) + "@example.com";
        Reply made = post("acct/createAccount.php?", "id=0&uname=" + encode(name) + "&email=" + encode(email) +
                                                         "&pwhash=" + hashOf("pw") + "&info=i");
        EXPECT_EQ(made.stat(), "OK") << name << " -> " << made.body;
        Reply login = post("acct/userLogin.php?", "email=" + encode(email) + "&pwhash=" + hashOf("pw") + "&info=ei");
        EXPECT_EQ(login.json["acct"]["uname"].asString(), name);
    }
    // Taken ignores letter case; unusable: nothing left after trimming, over the limit, control
    // characters, broken UTF-8.
    const std::string refused[] = {"pat o'brien", "   ", longest + "e", "tab\tinside", "bell\x07", "c1\xC2\x85",
                                   "bad\xFF" "byte"};
    // n runs on from the accepted names, so these use r7 to r13 and no address is taken:
    // [ERR_TAKEN] can only come from the name. The last literal in the list is split because the b
    // of "byte" would otherwise be read as part of the \xFF escape.
    for (const std::string& name : refused) {
        Reply r = post("acct/createAccount.php?", "id=0&uname=" + encode(name) + "&email=" + encode("r" + std::to_string(++n) + "@example.com") +
                                                      "&pwhash=" + hashOf("pw") + "&info=i");
        EXPECT_EQ(r.stat(), "FAIL") << name;
        EXPECT_EQ(r.errtag(), name == "pat o'brien" ? "[ERR_TAKEN]" : "[ERR_PARAM]") << name;
    }
}

TEST_F(AccountTest, LoginAddressWithPlusSentUnencodedStillMatches) {
    Reply made = post("acct/createAccount.php?", "id=0&uname=plus&email=a%2Bb%40example.com&pwhash=" + hashOf("pw") + "&info=i");
    ASSERT_EQ(made.stat(), "OK");
    // The login form sends the address as typed: "+" arrives as a space.
    EXPECT_EQ(post("acct/userLogin.php?", "email=a+b@example.com&pwhash=" + hashOf("pw") + "&info=ei").stat(), "OK");
}

TEST_F(AccountTest, DetailsRoundTripAndPasswordChangeNeedsTheCurrentPassword) {
    std::string auth = registerUser("alice");
    Reply fresh = post("acct/retrieveAccountData.php?", "auth=" + auth);
    EXPECT_FALSE(fresh.json["usrlst"]["user"].isMember("UserBirthday")) << "unset birthday is left out";
    // Sent as both cpw and npw, the hash of the empty password means that the password is not to
    // be changed.
    std::string empty = hashOf("");
    Reply update = post("acct/updateAccount.php?", "&auth=" + auth + "&fnam=Alice&lnam=O%27Hara&phne=5551234567&gndr=PrefNotAns"
                                                   "&bday=1990-12-31&cpw=" + empty + "&npw=" + empty);
    EXPECT_EQ(update.stat(), "OK") << update.body;
    Json::Value user = post("acct/retrieveAccountData.php?", "auth=" + auth).json["usrlst"]["user"];
    EXPECT_EQ(user["UserFirstName"].asString(), "Alice");
    EXPECT_EQ(user["UserLastName"].asString(), "O'Hara");
    EXPECT_EQ(user["UserPhoneNumber"].asString(), "5551234567");
    EXPECT_EQ(user["UserBirthday"].asString(), "1990-12-31");
    EXPECT_EQ(user["UserGender"].asString(), "PrefNotAns");

    // The wrong current password comes together with a new first name, so the read that follows
    // can show that the update is refused as a whole.
    Reply wrong = post("acct/updateAccount.php?", "&auth=" + auth + "&fnam=Mallory&lnam=&phne=&gndr=Gender&bday=&cpw=" +
                                                  hashOf("guess") + "&npw=" + hashOf("new"));
    EXPECT_EQ(wrong.errtag(), "[ERR_PASSWORD]");
    EXPECT_EQ(post("acct/retrieveAccountData.php?", "auth=" + auth).json["usrlst"]["user"]["UserFirstName"].asString(), "Alice")
        << "a refused update changes nothing";

    Reply change = post("acct/updateAccount.php?", "&auth=" + auth + "&fnam=Alice&lnam=&phne=&gndr=Gender&bday=&cpw=" +
                                                   hashOf("pw-alice") + "&npw=" + hashOf("new"));
    EXPECT_EQ(change.stat(), "OK") << change.body;
    EXPECT_EQ(post("acct/userLogin.php?", "email=alice@example.com&pwhash=" + hashOf("pw-alice") + "&info=ei").stat(), "FAIL");
    EXPECT_EQ(post("acct/userLogin.php?", "email=alice@example.com&pwhash=" + hashOf("new") + "&info=ei").stat(), "OK");
    // The session that changed the password is still good, and the password fields are the empty
    // hash again, so the refusal comes from the letters in the phone number.
    EXPECT_EQ(post("acct/updateAccount.php?", "&auth=" + auth + "&fnam=A&lnam=&phne=12ab&gndr=Gender&bday=&cpw=" + empty +
                                              "&npw=" + empty).errtag(), "[ERR_PARAM]");
}

// The password of the one mail in the outbox that seen does not hold yet (then added to it).
static std::string newMailedPassword(const std::string& dataDir, const std::string& database, std::set<std::string>& seen) {
    std::string mail;
    for (const auto& [path, bytes] : TestDatabase::filesUnder(dataDir, database, "outbox/")) {
        // insert reports false for a path already in seen, which skips mails from earlier calls,
        // and records a new one for the next call. A caller therefore has to pass the same set
        // throughout a test.
        if (!seen.insert(path).second) continue;
        EXPECT_TRUE(mail.empty()) << "more than one new mail";
        mail = bytes;
    }
    std::smatch m;
    // An empty result means no new mail or no password in it, so callers have to check for it. The
    // match refers into mail and is copied out by str() before mail goes away.
    if (!std::regex_search(mail, m, std::regex("new password is: ([A-Za-z0-9]+)"))) return "";
    EXPECT_NE(mail.find("To: <alice@example.com>"), std::string::npos);
    return m[1].str();
}

TEST_F(AccountTest, PasswordResetMailsANewPasswordAndTheOldOneWorksUntilItIsUsed) {
    std::string session = registerUser("alice");
    Reply unknown = post("acct/resetPassword.php?", "email=nobody@example.com");
    EXPECT_EQ(unknown.stat(), "FAIL");
    EXPECT_EQ(post("acct/resetPassword.php?", "email=alice@example.com").stat(), "OK");
    std::set<std::string> seen;
    std::string mailed = newMailedPassword(dataDir, database, seen);
    ASSERT_FALSE(mailed.empty());
    // Anyone can ask for a reset: it locks nobody out.
    auto login = [&](const std::string& password) {
        return post("acct/userLogin.php?", "email=alice@example.com&pwhash=" + hashOf(password) + "&info=ei");
    };
    EXPECT_EQ(login("pw-alice").stat(), "OK");
    EXPECT_EQ(post("acct/retrieveAccountData.php?", "auth=" + session).stat(), "OK");
    // The mailed password, once used, is the only one; sessions of the old one end.
    EXPECT_EQ(login(mailed).stat(), "OK");
    EXPECT_EQ(login("pw-alice").errtag(), "[ERR_LOGIN]");
    EXPECT_EQ(post("acct/retrieveAccountData.php?", "auth=" + session).errtag(), "[ERR_AUTH]");
    EXPECT_EQ(login(mailed).stat(), "OK");

    // A second reset: only the newest mailed password is good, and a password changed in
    // the account voids a reset still waiting.
    ASSERT_EQ(post("acct/resetPassword.php?", "email=alice@example.com").stat(), "OK");
    std::string first = newMailedPassword(dataDir, database, seen);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The third accepted reset for this address, which is as many as
    // ResetsAreLimitedPerAddressAndPerClient shows it may have; one more in this test would be
    // refused.
    ASSERT_EQ(post("acct/resetPassword.php?", "email=alice@example.com").stat(), "OK");
    std::string second = newMailedPassword(dataDir, database, seen);
    // Also fails if both lookups found nothing, since two empty strings are equal.
    ASSERT_NE(first, second);
    EXPECT_EQ(login(first).errtag(), "[ERR_LOGIN]");
    // The password from the first mail still works here, because neither of the two later resets
    // has been used. Changing it to "chosen" then voids the waiting one, so second is refused
    // below.
    std::string auth = login(mailed).json["auth"].asString();
    EXPECT_EQ(post("acct/updateAccount.php?", "auth=" + auth + "&fnam=&lnam=&phne=&gndr=Gender&bday=&cpw=" + hashOf(mailed) +
                                                  "&npw=" + hashOf("chosen")).stat(), "OK");
    EXPECT_EQ(login(second).errtag(), "[ERR_LOGIN]");
    EXPECT_EQ(login("chosen").stat(), "OK");
}

TEST_F(AccountTest, ResetsAreLimitedPerAddressAndPerClient) {
    registerUser("alice");
    registerUser("bob");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(post("acct/resetPassword.php?", "email=alice@example.com").stat(), "OK");
    // The fourth request for one address is refused, with the code 429 in the JSON body while the
    // HTTP status stays 200.
    Reply limited = post("acct/resetPassword.php?", "email=alice@example.com");
    EXPECT_EQ(limited.status, 200);
    EXPECT_EQ(limited.errtag(), "[ERR_LIMIT]") << limited.body;
    EXPECT_EQ(limited.json["error"]["code"].asInt(), 429);
    EXPECT_EQ(post("acct/userLogin.php?", "email=alice@example.com&pwhash=" + hashOf("pw-alice") + "&info=ei").stat(), "OK");
    // Other addresses from the same client, up to the client's own limit.
    int accepted = 0;
    // Bob's address has its own allowance of three, so seven of these ten are refused.
    for (int i = 0; i < 10; ++i) accepted += post("acct/resetPassword.php?", "email=bob@example.com").stat() == "OK";
    EXPECT_EQ(accepted, 3);
    // carol has had no reset yet, so this refusal comes from the client's own limit, reached
    // within the 14 requests before it (4 for alice, 10 for bob).
    EXPECT_EQ(post("acct/resetPassword.php?", "email=carol@example.com").errtag(), "[ERR_LIMIT]");
}

TEST_F(AccountTest, RepeatedWrongPasswordsBackOffThatAccountAndThatClient) {
    registerUser("alice");
    registerUser("bob");
    auto login = [&](const std::string& who, const std::string& password) {
        return post("acct/userLogin.php?", "email=" + who + "@example.com&pwhash=" + hashOf(password) + "&info=ei");
    };
    // Correct logins of one account from several devices at once all pass.
    std::vector<std::thread> devices;
    std::atomic<int> passed{0};
    for (int i = 0; i < 8; ++i) {
        // Each thread has its own client so that the logins can overlap. They only add to passed,
        // which is atomic, and the check waits until after the joins.
        devices.emplace_back([&] {
            httplib::Client c("127.0.0.1", host->port());
            auto r = c.Post((basePath + "acct/userLogin.php").c_str(), "email=alice@example.com&pwhash=" + hashOf("pw-alice") + "&info=ei",
                            "application/x-www-form-urlencoded");
            passed += r && parse(r->body)["stat"].asString() == "OK";
        });
    }
    for (auto& d : devices) d.join();
    EXPECT_EQ(passed.load(), 8);

    for (int i = 0; i < 5; ++i) EXPECT_EQ(login("alice", "guess" + std::to_string(i)).errtag(), "[ERR_LOGIN]");
    // Now even the right password is refused (as a refused login) until the wait is over.
    Reply waiting = login("alice", "pw-alice");
    EXPECT_EQ(waiting.errtag(), "[ERR_LOGIN]");
    EXPECT_EQ(waiting.json["error"]["code"].asInt(), 429) << waiting.body;
    EXPECT_EQ(login("bob", "pw-bob").stat(), "OK") << "other accounts are not held up";
    // Just longer than the wait of about one second that follows five failures. A shorter sleep
    // would meet the 429 again.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(login("alice", "pw-alice").stat(), "OK");
    EXPECT_EQ(login("alice", "guess").json["error"]["code"].asInt(), 401) << "a success starts the account afresh";

    // One client guessing across many accounts is held up too.
    for (int i = 0; i < 20; ++i) login("nobody" + std::to_string(i), "guess");
    EXPECT_EQ(login("bob", "pw-bob").json["error"]["code"].asInt(), 429);
}

TEST_F(AccountTest, UserLookupAnswersFailWithoutErrorWhenTheUserExists) {
    std::string auth = registerUser("alice");
    // The stat is the reverse of what one might expect: FAIL means the address belongs to a user,
    // OK that it is free.
    Reply found = post("acct/checkUserNameExists.php?", "email=alice@example.com");
    EXPECT_EQ(found.stat(), "FAIL");
    EXPECT_FALSE(found.json.isMember("error")) << "the app only reads a FAIL that is not an error";
    EXPECT_EQ(post("acct/checkUserNameExists.php?", "email=bob@example.com").stat(), "OK");
}

TEST_F(AccountTest, StoredPasswordIsNotTheReceivedHash) {
    registerUser("alice");
    // The host is stopped first, so that nothing writes to the database while it is searched.
    client.reset();
    host->stop();
    std::string bytes;
    if (TestDatabase::postgres()) {
        // Every row of the accounts as text (bytea as hex), and the same with the raw bytes.
        server::PgDatabase db(database);
        server::Statement st = db.prepare("SELECT t::text, salt, pwkey FROM users t");
        while (st.step()) bytes += st.text(0) + st.blob(1) + st.blob(2);
        // Without this the search below would pass on an empty table and prove nothing.
        ASSERT_FALSE(bytes.empty());
    } else {
        std::ifstream db(dataDir + "/service.db", std::ios::binary);
        bytes.assign((std::istreambuf_iterator<char>(db)), {});
        // Committed rows may still be in SQLite's write-ahead log and not yet in the main file, so
        // both are searched. If there is no log file, nothing is appended.
        std::ifstream wal(dataDir + "/service.db-wal", std::ios::binary);
        bytes.append((std::istreambuf_iterator<char>(wal)), {});
    }
    EXPECT_EQ(bytes.find(hashOf("pw-alice")), std::string::npos);
}
