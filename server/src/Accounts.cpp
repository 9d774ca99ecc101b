/*
 * Turns the app's password hashes into salted, stretched keys and checks logins against them,
 * counts open invites, and drops outgoing mail as files. Everything is static and keeps no state
 * of its own: callers pass in the database or file store and hold the derived salt, key and
 * iteration count.
 */
#include "Accounts.h"

#include "Crypto.h"
#include "FileStore.h"
#include "Service.h"

#include <ctime>

namespace server {

const std::string& Accounts::emptyPasswordHash() {
    static const std::string hash = appHash("");
    return hash;
}

std::string Accounts::appHash(const std::string& password) { return Crypto::sha256Hex("REZ_Grit_538" + password); }

Accounts::Key Accounts::derive(const std::string& pwhash) {
    Key key;
    key.salt = Crypto::randomBytes(16);
    key.key = Crypto::pbkdf2(pwhash, key.salt, key.iterations);
    return key;
}

// Repeats the derivation with the salt and iteration count given by the caller, so a key made with
// another count than today's still matches if its own count is passed.
bool Accounts::matches(const std::string& pwhash, const std::string& salt, const std::string& key, int iterations) {
    return Crypto::equalConstantTime(Crypto::pbkdf2(pwhash, salt, iterations), key);
}

// An invite counts while its status is 0 or 1 and its expiry lies after now; one expiring exactly
// now is out.
std::int64_t Accounts::pendingReceived(Database& db, const std::string& email) {
    Statement st = db.prepare("SELECT COUNT(*) FROM invites WHERE recipient_email = ? AND status IN (0, 1) AND expires > ?");
    st.bind(1, email).bind(2, Service::now());
    return st.step() ? st.integer(0) : 0;
}

std::int64_t Accounts::pendingSent(Database& db, std::int64_t userID) {
    Statement st = db.prepare("SELECT COUNT(*) FROM invites WHERE sender_id = ? AND status IN (0, 1) AND expires > ?");
    st.bind(1, userID).bind(2, Service::now());
    return st.step() ? st.integer(0) : 0;
}

void Accounts::deliverMail(FileStore& files, const std::string& to, const std::string& subject,
                           const std::string& text) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char date[64];
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0000", &tm);
    // Names both the message and its file, so two mails written in the same second get separate
    // files.
    std::string id = Crypto::randomHex(12);
    std::string message = "From: Zedezada <no-reply@zedezada.invalid>\r\nTo: <" + to + ">\r\nSubject: " + subject +
                          "\r\nDate: " + date + "\r\nMessage-ID: <" + id +
                          "@zedezada.invalid>\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" +
                          text + "\r\n";
    files.put("outbox/" + std::to_string(now) + "-" + id + ".eml", message);
}

} // namespace server
