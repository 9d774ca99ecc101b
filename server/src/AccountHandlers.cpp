/*
 * Answers the account requests: login, registration, password reset, reading and changing the
 * account, and the check whether a name or address is taken. Passwords arrive already hashed by
 * the app and are stored as a derived key with its salt and iteration count. A reset stores a
 * second key beside the current one, and the first login with it makes it the current key. Where a
 * handler has limits in service.guards(), it checks the fields first, then the limits, then does
 * the slow hashing, and a transaction is opened only after that. install() ties the handlers to
 * their paths and places the hashing requests on the hash pool.
 */
#include "AccountHandlers.h"

#include "Accounts.h"
#include "Crypto.h"
#include "Replies.h"
#include "Schema.h"
#include "ServerLog.h"
#include "Service.h"
#include "Validate.h"

#include <algorithm>

namespace server {

namespace {

// The login and the user lookup send the address unencoded, so a "+" in it arrives as
// a space; spaces never occur in an address.
std::string loginEmail(const ServiceRequest& request) {
    std::string email = Validate::trim(request.get("email"));
    std::replace(email.begin(), email.end(), ' ', '+');
    return email;
}

// Writes into an object that the caller has opened and must close. Received invitations are
// counted by address, sent ones by user id.
void writeLoginMembers(JsonWriter& w, Database& db, const User& user, const std::string& auth) {
    w.member("auth", auth);
    w.key("acct").beginObject().member("uname", user.uname).member("uid", std::to_string(user.id)).member("email", user.email).endObject();
    w.key("invlst")
        .beginObject()
        .member("InvRecvCnt", Accounts::pendingReceived(db, user.email))
        .member("InvSentCnt", Accounts::pendingSent(db, user.id))
        .endObject();
}

// Unknown addresses and wrong passwords share this reply, so its text does not tell which of the
// two it was.
ServiceReply loginRefused() {
    return Replies::fail("[ERR_LOGIN]", "The email or password was entered incorrectly.", 401);
}

// A login of an account or from a client that failed too often waits, and is answered as
// a refused login without its password being checked.
ServiceReply loginBackedOff() {
    return Replies::fail("[ERR_LOGIN]", "Too many failed logins. Please wait a moment and try again.", 429);
}

// Holds copies of the row's values, so that the statement can be closed before they are used.
struct StoredPassword {
    User user;
    Accounts::Key current;
    std::optional<Accounts::Key> reset; // a mailed password not used yet
};

// Gives the account's key and, if there is one, its unexpired reset key; nullopt when no user has
// the address. The age test belongs in the join condition: in the WHERE clause it would drop every
// user without a fresh reset, and their logins would fail as unknown.
std::optional<StoredPassword> storedPassword(Database& db, const std::string& email) {
    // Read and let go before the slow hashing: a read held open across it would make
    // the session write that follows fail as soon as anyone else writes.
    Statement st = db.prepare(
        "SELECT u.id, u.uname, u.email, u.salt, u.pwkey, u.iterations, r.salt, r.pwkey, r.iterations"
        " FROM users u LEFT JOIN password_resets r ON r.user_id = u.id AND r.created > ? WHERE u.email = ?");
    // The bound is exclusive: with a lifetime of 3600 and a time of 10000, a reset created at 6401
    // still counts and one created at 6400 does not.
    st.bind(1, Service::now() - AccountHandlers::resetLifetime).bind(2, email);
    if (!st.step()) return std::nullopt;
    StoredPassword out;
    out.user = User{st.integer(0), st.text(1), st.text(2)};
    out.current = Accounts::Key{st.blob(3), st.blob(4), static_cast<int>(st.integer(5))};
    // The joined columns are null when no fresh reset matched, so testing the first of them is
    // enough.
    if (!st.isNull(6)) out.reset = Accounts::Key{st.blob(6), st.blob(7), static_cast<int>(st.integer(8))};
    return out;
}

ServiceReply userLogin(Service& service, const ServiceRequest& request, Database& db) {
    std::string email = loginEmail(request);
    std::string pwhash = Validate::lower(request.get("pwhash"));
    if (!Validate::isEmail(email)) return Replies::badParam("email");
    if (!Validate::isPasswordHash(pwhash)) return Replies::badParam("pwhash");
    auto& guards = service.guards();
    // Lower case makes all spellings of an address share the same counters. loginPlacement()
    // builds its pair in the same way, and the two must stay alike for a remembered client to be
    // found.
    std::string account = Validate::lower(email);
    const std::string& client = request.remoteAddress;
    std::string pair = AccountHandlers::loginPair(account, client);
    // Only the client that failed waits: another client's failures never refuse this one.
    if (!guards.clientLogins->mayTry(client) || !guards.accountClientLogins->mayTry(pair)) return loginBackedOff();
    bool passed = false, usedReset = false;
    std::optional<StoredPassword> stored = storedPassword(db, email);
    if (!stored) {
        // Same work as a real check, so the reply time does not tell which addresses exist.
        Accounts::matches(pwhash, "unknown-account", std::string(32, '\0'), Accounts::kdfIterations);
    } else if (Accounts::matches(pwhash, stored->current.salt, stored->current.key, stored->current.iterations)) {
        // The current password is tried first, so a login with it leaves a pending reset
        // untouched.
        passed = true;
    } else if (stored->reset && Accounts::matches(pwhash, stored->reset->salt, stored->reset->key, stored->reset->iterations)) {
        passed = usedReset = true;
    }
    if (passed) {
        // Only the pair's counter hears of the success. The client's own counter is left alone, so
        // one good login does not offset its failures on other accounts.
        guards.accountClientLogins->succeeded(pair);
        guards.knownClients->remember(pair);
    } else {
        // A failure is noted in three places, but only the first two are asked by mayTry() above.
        // The count per account takes no part in refusing a login here.
        guards.accountClientLogins->failed(pair);
        guards.clientLogins->failed(client);
        guards.accountFailures->failed(account);
    }
    if (!passed) return loginRefused();
    const User& user = stored->user;
    std::string auth;
    {
        // The change of key, the end of the old sessions and the new session take effect together
        // at the commit. The hashing is already done, so the transaction stays short.
        Transaction tx(db);
        if (usedReset) {
            // The mailed password is used for the first time: from now on it is the only one,
            // and sessions opened with the old one end.
            const Accounts::Key& key = *stored->reset;
            db.prepare("UPDATE users SET salt = ?, pwkey = ?, iterations = ? WHERE id = ?")
                .bindBlob(1, key.salt.data(), key.salt.size())
                .bindBlob(2, key.key.data(), key.key.size())
                .bind(3, key.iterations)
                .bind(4, user.id)
                .run();
            // Without this the mailed key would stay behind as a second entry for the account.
            db.prepare("DELETE FROM password_resets WHERE user_id = ?").bind(1, user.id).run();
            // This must come before createSession(), or it would delete the session being opened
            // as well.
            db.prepare("DELETE FROM sessions WHERE user_id = ?").bind(1, user.id).run();
        }
        auth = service.createSession(db, user.id);
        tx.commit();
    }
    ServerLog::info("login of user " + std::to_string(user.id) + (usedReset ? " with a reset password" : ""));
    JsonWriter w;
    w.beginObject().member("stat", "OK");
    writeLoginMembers(w, db, user, auth);
    w.endObject();
    return Replies::json(w);
}

ServiceReply createAccount(Service& service, const ServiceRequest& request, Database& db) {
    std::string uname = Validate::trim(request.get("uname"));
    std::string email = Validate::trim(request.get("email"));
    std::string pwhash = Validate::lower(request.get("pwhash"));
    if (!Validate::isUserName(uname)) return Replies::badParam("uname");
    if (!Validate::isEmail(email)) return Replies::badParam("email");
    // The hash of an empty password is well formed, so it passes the format check and needs a test
    // of its own.
    if (!Validate::isPasswordHash(pwhash) || pwhash == Accounts::emptyPasswordHash()) return Replies::badParam("pwhash");
    // Taken after the field checks, so a malformed request uses up none of the allowance, and
    // before the derivation, so a refused one costs no hashing. A request that then finds its name
    // taken has still used one.
    if (!service.guards().clientRegistrations->take(request.remoteAddress))
        return Replies::fail("[ERR_LIMIT]", "Too many accounts were created from this address. Please try again later.", 429);
    // Derived before the transaction opens, so that no lock is held during the slow work.
    Accounts::Key key = Accounts::derive(pwhash);
    Transaction tx(db);
    {
        // The look-up and the insert share one transaction, and the inner block closes the
        // statement before the insert runs. The early return leaves without a commit, when nothing
        // has been written yet.
        Statement taken = db.prepare("SELECT 1 FROM users WHERE uname = ? OR email = ?");
        taken.bind(1, uname).bind(2, email);
        if (taken.step()) {
            return Replies::fail("[ERR_TAKEN]", "Username and/or email already taken", 409);
        }
    }
    std::int64_t userID =
        db.prepare("INSERT INTO users (uname, email, salt, pwkey, iterations, created) VALUES (?, ?, ?, ?, ?, ?)"
                   " RETURNING id")
        .bind(1, uname)
        .bind(2, email)
        .bindBlob(3, key.salt.data(), key.salt.size())
        .bindBlob(4, key.key.data(), key.key.size())
        .bind(5, key.iterations)
        .bind(6, Service::now())
        .insertReturningID();
    // The insert below selects from the events table, so if the demonstration event does not exist
    // it adds no row and the registration goes on.
    User user{userID, uname, email};
    // Every account sees the demonstration event as a guest.
    db.prepare("INSERT INTO members (event_id, user_id, level, status, joined)"
               " SELECT id, ?, 2, 2, ? FROM events WHERE evt_id = ?")
        .bind(1, user.id)
        .bind(2, Service::now())
        .bind(3, Schema::demoEventID)
        .run();
    // Opened inside the transaction, so an account and its first session are stored together or
    // not at all.
    std::string auth = service.createSession(db, user.id);
    JsonWriter w;
    w.beginObject().member("stat", "OK");
    writeLoginMembers(w, db, user, auth);
    w.endObject();
    // The reply is complete by now, so its invitation counts were read inside the transaction. The
    // log line waits for the commit, so it reports only accounts that exist.
    tx.commit();
    ServerLog::info("account " + std::to_string(user.id) + " created");
    return Replies::json(w);
}

ServiceReply resetPassword(Service& service, const ServiceRequest& request, Database& db) {
    std::string email = loginEmail(request);
    if (!Validate::isEmail(email)) return Replies::badParam("email");
    auto& guards = service.guards();
    // The client's allowance is asked first, and a refusal there leaves the account's untouched.
    // Both come before the look-up, so requests for unknown addresses count as well.
    if (!guards.clientResets->take(request.remoteAddress) || !guards.accountResets->take(Validate::lower(email)))
        return Replies::fail("[ERR_LIMIT]", "Too many password resets were asked for. Please try again later.", 429);
    std::int64_t id = 0;
    std::string stored;
    {
        Statement find = db.prepare("SELECT id, email FROM users WHERE email = ?");
        find.bind(1, email);
        if (!find.step()) return Replies::fail("[ERR_NOTFOUND]", "No account was found with this email address.", 404);
        id = find.integer(0);
        // The mail goes to the address on record, not to the one typed in the request.
        stored = find.text(1);
    }
    // Characters that are easily mixed up in a mail are left out: i, l, o, I, O, 0 and 1.
    static const char alphabet[] = "abcdefghjkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string password;
    // sizeof counts the closing zero of the string, 56 in all, so the index is drawn from 0 to 54
    // and never reaches it.
    for (int i = 0; i < 10; ++i) password.push_back(alphabet[Crypto::randomBelow(sizeof alphabet - 1)]);
    // appHash() comes first because a login sends the app's hash and not the password itself; a
    // key derived from the bare text would never match. The upsert below keeps one reset per user,
    // so a second request replaces the first mailed password and starts its lifetime again.
    Accounts::Key key = Accounts::derive(Accounts::appHash(password));
    // Anyone may ask for a reset of any address: the old password and the sessions stay
    // until the mailed password is used, so a reset alone locks nobody out.
    db.prepare("INSERT INTO password_resets (user_id, salt, pwkey, iterations, created) VALUES (?, ?, ?, ?, ?)"
               " ON CONFLICT (user_id) DO UPDATE SET salt = excluded.salt, pwkey = excluded.pwkey,"
               " iterations = excluded.iterations, created = excluded.created")
        .bind(1, id)
        .bindBlob(2, key.salt.data(), key.salt.size())
        .bindBlob(3, key.key.data(), key.key.size())
        .bind(4, key.iterations)
        .bind(5, Service::now())
        .run();
    // Sent after the row is stored, so the password already works when the mail arrives. The log
    // line below names the user but not the password.
    Accounts::deliverMail(service.files(), stored, "Your Zedezada password was reset",
                          "A new password was asked for your Zedezada account. Your new password is: " + password +
                              "\r\n\r\nYour old password keeps working until you log in with the new one. If you did not"
                              " ask for a new password, ignore this e-mail.\r\n\r\nPlease log in and change it in My Account.");
    ServerLog::info("password reset mailed to user " + std::to_string(id));
    return Replies::ok();
}

ServiceReply retrieveAccountData(Service& service, const ServiceRequest& request, Database& db) {
    auto user = service.authenticate(db, request);
    if (!user) return Replies::badAuth();
    Statement st = db.prepare("SELECT first_name, last_name, phone, birthday, gender FROM users WHERE id = ?");
    st.bind(1, user->id);
    // The session was valid but the user's row is gone, which is answered like a missing login.
    if (!st.step()) return Replies::badAuth();
    JsonWriter w;
    w.beginObject().member("stat", "OK").key("usrlst").beginObject().key("user").beginObject();
    w.member("UserName", user->uname).member("UserEmail", user->email);
    w.member("UserFirstName", st.text(0)).member("UserLastName", st.text(1)).member("UserPhoneNumber", st.text(2));
    // The app reads the birthday by position and the gender by value: send them only when set.
    if (!st.text(3).empty()) w.member("UserBirthday", st.text(3));
    if (!st.text(4).empty()) w.member("UserGender", st.text(4));
    // Closes "user", "usrlst" and the outer object, in that order.
    w.endObject().endObject().endObject();
    return Replies::json(w);
}

// Saves the profile and, when asked, a new password. An empty name, phone or birthday that passes
// the checks overwrites the stored value; only the gender has a value that means "leave it". All
// checks, the one of the current password included, come before the first write, so a refused
// request changes nothing.
ServiceReply updateAccount(Service& service, const ServiceRequest& request, Database& db) {
    auto user = service.authenticate(db, request);
    if (!user) return Replies::badAuth();
    std::string first = Validate::trim(request.get("fnam")), last = Validate::trim(request.get("lnam"));
    std::string phone = request.get("phne"), gender = request.get("gndr"), birthday = request.get("bday");
    std::string cpw = Validate::lower(request.get("cpw")), npw = Validate::lower(request.get("npw"));
    if (!Validate::isText(first, 64, false)) return Replies::badParam("fnam");
    if (!Validate::isText(last, 64, false)) return Replies::badParam("lnam");
    // An empty phone number passes, since all_of is true for no characters.
    if (phone.size() > 20 || !std::all_of(phone.begin(), phone.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return Replies::badParam("phne");
    static const char* genders[] = {"Male", "Female", "Other", "PrefNotAns", "Gender", ""};
    if (std::none_of(std::begin(genders), std::end(genders), [&](const char* g) { return gender == g; }))
        return Replies::badParam("gndr");
    if (!birthday.empty() && !Validate::isDate(birthday)) return Replies::badParam("bday");
    // A `cpw` that is empty or the hash of an empty password means that no change is wanted, and
    // `npw` is then ignored, even if it is malformed.
    bool changePassword = !cpw.empty() && cpw != Accounts::emptyPasswordHash();
    if (changePassword && (!Validate::isPasswordHash(cpw) || !Validate::isPasswordHash(npw) ||
                           npw == Accounts::emptyPasswordHash()))
        return Replies::badParam("npw");
    // Set only when the current password was right, so further down it also serves as the sign
    // that the password changes.
    std::optional<Accounts::Key> key;
    if (changePassword) {
        std::optional<Accounts::Key> current;
        {
            // The block closes the read before the two slow hashings that follow, for the same
            // reason as in storedPassword().
            Statement st = db.prepare("SELECT salt, pwkey, iterations FROM users WHERE id = ?");
            st.bind(1, user->id);
            if (st.step()) current = Accounts::Key{st.blob(0), st.blob(1), static_cast<int>(st.integer(2))};
        }
        if (!current || !Accounts::matches(cpw, current->salt, current->key, current->iterations))
            return Replies::fail("[ERR_PASSWORD]", "The current password is not correct", 403);
        key = Accounts::derive(npw);
    }
    Transaction tx(db);
    db.prepare("UPDATE users SET first_name = ?, last_name = ?, phone = ?, birthday = ? WHERE id = ?")
        .bind(1, first).bind(2, last).bind(3, phone).bind(4, birthday).bind(5, user->id).run();
    if (gender != "Gender") { // an untouched gender button sends its label
        db.prepare("UPDATE users SET gender = ? WHERE id = ?").bind(1, gender).bind(2, user->id).run();
    }
    if (key) {
        // A new password ends every other session (one may be in a thief's hands); the
        // one that made the change stays.
        db.prepare("DELETE FROM sessions WHERE user_id = ? AND token_hash != ?")
            .bind(1, user->id)
            .bind(2, Crypto::sha256Hex(Validate::lower(request.get("auth"))))
            .run();
        // A mailed password still pending would otherwise be accepted at a later login and replace
        // the one just chosen.
        db.prepare("DELETE FROM password_resets WHERE user_id = ?").bind(1, user->id).run();
        db.prepare("UPDATE users SET salt = ?, pwkey = ?, iterations = ? WHERE id = ?")
            .bindBlob(1, key->salt.data(), key->salt.size())
            .bindBlob(2, key->key.data(), key->key.size())
            .bind(3, key->iterations)
            .bind(4, user->id)
            .run();
    }
    tx.commit();
    return Replies::ok();
}

// "FAIL" means the name is taken, i.e. the user exists; the app reads it only when the
// reply is not an error, so this "FAIL" carries no "error" object.
ServiceReply taken() {
    ServiceReply reply;
    reply.body = "{\"stat\":\"FAIL\",\"exists\":true}";
    return reply;
}

// The address takes precedence: when both are sent, the user name is not looked at.
ServiceReply checkUserNameExists(Service&, const ServiceRequest& request, Database& db) {
    std::string email = loginEmail(request);
    std::string uname = Validate::trim(request.get("uname"));
    if (!email.empty()) {
        if (!Validate::isEmail(email)) return Replies::badParam("email");
        Statement st = db.prepare("SELECT 1 FROM users WHERE email = ?");
        st.bind(1, email);
        if (st.step()) return taken();
        return Replies::ok();
    }
    if (!Validate::isUserName(uname)) return Replies::badParam("email");
    Statement st = db.prepare("SELECT 1 FROM users WHERE uname = ?");
    st.bind(1, uname);
    if (st.step()) return taken();
    return Replies::ok();
}

// Queues a login under its account, so that checks for one account take turns with each other
// under one key. The address has not been validated at this point and serves only as a key.
WorkPlacement loginPlacement(Service& service, const ServiceRequest& request) {
    std::string account = Validate::lower(loginEmail(request));
    // A client that logged in to this account before goes ahead of the others' checks.
    bool known = service.guards().knownClients->contains(AccountHandlers::loginPair(account, request.remoteAddress));
    return WorkPlacement{&service.hashPool(), "login:" + account, known};
}

// Other hashing takes turns by client address.
WorkPlacement hashingOfClient(Service& service, const ServiceRequest& request, const char* what) {
    // The prefix keeps the kinds of work apart: "register:" and "reset:" from the same client
    // address give two different keys.
    return WorkPlacement{&service.hashPool(), std::string(what) + request.remoteAddress, false};
}

} // namespace

// Reading the account and checking a name get no placement, because neither of them hashes a
// password.
void AccountHandlers::install(Service& service) {
    service.add("svcs/acct/userLogin.php", userLogin);
    service.add("svcs/acct/resetPassword.php", resetPassword);
    service.add("svcs/acct/createAccount.php", createAccount);
    service.add("svcs/acct/retrieveAccountData.php", retrieveAccountData);
    service.add("svcs/acct/updateAccount.php", updateAccount);
    service.add("svcs/acct/checkUserNameExists.php", checkUserNameExists);
    service.setPlacement("svcs/acct/userLogin.php", loginPlacement);
    service.setPlacement("svcs/acct/createAccount.php",
                         [](Service& s, const ServiceRequest& r) { return hashingOfClient(s, r, "register:"); });
    service.setPlacement("svcs/acct/resetPassword.php",
                         [](Service& s, const ServiceRequest& r) { return hashingOfClient(s, r, "reset:"); });
    service.setPlacement("svcs/acct/updateAccount.php", [](Service& s, const ServiceRequest& r) {
        // This is the same test as `changePassword` in updateAccount() and has to change with it;
        // otherwise a request that hashes would run outside the hash pool.
        std::string cpw = Validate::lower(r.get("cpw"));
        if (cpw.empty() || cpw == Accounts::emptyPasswordHash()) return WorkPlacement{};
        return hashingOfClient(s, r, "update:");
    });
}

} // namespace server
