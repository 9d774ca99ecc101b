/*
 * Runs script commands that talk to the service directly or inspect its mail folder. execute()
 * picks the command by its first word, checks the word count and quoting, and returns "" for
 * success, an error text for failure or nullopt for a word it does not know. Requests and uploads
 * go through send(), which blocks while running frames until the reply is there and stores it in
 * m_lastReply; the reply checks and keep read that text, so they must follow a request. Mail
 * commands read the outbox folder afresh each time.
 */
#include "ServiceCommands.h"

#include "frame/Globals.h"
#include "service/URLConnection.h"
#include "utils/Utils.h"

#include "engine/base/MainThread.h"
#include "engine/io/FileUtils.h"
#include "engine/net/HttpClient.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// Real time, not frame time. Both wait loops in send() share this one deadline.
constexpr double kReplyBudgetSeconds = 10.0;

// Collects six bits per character and emits a byte whenever eight are there. For "TQ==", T is 19
// and Q is 16, so value becomes 19 * 64 + 16 = 1232 with 12 bits; shifting out the 4 spare bits
// gives 77, the letter M. The "=" signs are skipped and the spare bits are never written.
std::string base64Decode(const std::string& text) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    int bits = 0, value = 0;
    for (char c : text) {
        auto at = alphabet.find(c);
        if (at == std::string::npos) continue; // line breaks and padding
        value = (value << 6) | static_cast<int>(at);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((value >> bits) & 0xFF);
        }
    }
    return out;
}

// Binary mode keeps the bytes exact, which uploads need. A file that cannot be opened gives an
// empty string, not an error.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

std::string ServiceCommands::decodeMessage(const std::string& raw) {
    // Headers as they are, then each base64 part decoded.
    std::string out;
    std::istringstream lines(raw);
    std::string line;
    bool inHeaders = true, partIsBase64 = false, inBody = false;
    std::string encoded;
    // Base64 text is gathered over the whole part and decoded in one go, because a group of four
    // characters may be split across lines.
    auto flush = [&] {
        if (!encoded.empty()) out += base64Decode(encoded) + "\n";
        encoded.clear();
    };
    while (std::getline(lines, line)) {
        // Mail lines end in CR LF and getline removes only the LF. With the CR left on, the empty
        // line that ends the headers would not be recognised.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (inHeaders) {
            out += line + "\n";
            if (line.empty()) inHeaders = false;
            continue;
        }
        // After the message headers, a line starting with "--" counts as a part boundary, the
        // closing one included. It ends the part before it and resets the state, so the next part
        // has to declare its own encoding.
        if (line.rfind("--", 0) == 0) {
            flush();
            inBody = false;
            partIsBase64 = false;
            continue;
        }
        // A part's own headers are not copied to the output. They are searched for the encoding
        // only, and the first empty line starts the body.
        if (!inBody) {
            if (Utils::containsString(line, "Content-Transfer-Encoding: base64")) partIsBase64 = true;
            if (line.empty()) inBody = true;
            continue;
        }
        if (partIsBase64) encoded += line;
        else out += line + "\n";
    }
    // Decodes a last part that no boundary line closed.
    flush();
    return out;
}

std::vector<std::string> ServiceCommands::readOutbox(const std::string& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // With the error code passed in, a folder that does not exist yields no entries instead of
    // throwing, so an outbox not yet created counts as empty.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".eml") files.push_back(entry.path());
    // Directory order is unspecified; sorting by path makes the result repeatable.
    std::sort(files.begin(), files.end());
    std::vector<std::string> messages;
    for (const auto& file : files) messages.push_back(decodeMessage(readFile(file)));
    return messages;
}

std::string ServiceCommands::send(const std::string& path, const std::string& body, bool binary) {
    bool done = false;
    ResponsePackage result;
    auto callback = [&](ResponsePackage reply) {
        result = std::move(reply);
        done = true;
    };
    bool sent;
    if (binary) {
        // The parameters ride in the URL; the body is the file alone.
        std::string url = URLConnection::getBaseAddress() + path + URLConnection::commonParameters();
        sent = URLConnection::sendRequestWithHeaders(
            Globals::getInstance(), url, body, callback,
            {"Content-Type: application/octet-stream", "Content-Length: " + std::to_string(body.size())}, "", false,
            false);
    } else {
        sent = URLConnection::sendRequest(Globals::getInstance(), path, body, callback, "", true,
                                          false);
    }
    if (!sent) return "the request was not sent (no network)";
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::duration<double>(kReplyBudgetSeconds);
    while (!done && std::chrono::steady_clock::now() < giveUp) {
        // Virtual time stands still while the reply is on its way.
        while (engine::HttpClient::getInstance().pendingCount() > 0 && engine::MainThread::pendingCount() == 0 &&
               std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m_frame();
    }
    if (!done) return "no reply within " + std::to_string(static_cast<int>(kReplyBudgetSeconds)) + " s";
    // Stored before the error check, so a script can examine the body of a server error too. A
    // request that was not sent or timed out leaves the previous reply in place.
    m_lastReply = result.response;
    // A server error still counts as an answer here; other error kinds fail the command.
    if (result.error != REQUEST_ERROR_NONE && result.error != REQUEST_ERROR_SERVER)
        return "the request failed (error kind " + std::to_string(result.error) + ")";
    return "";
}

std::optional<std::string> ServiceCommands::execute(const std::vector<std::string>& w) {
    // A word that was quoted in the script carries a leading \x01. text() cuts that mark off
    // without looking, so quoted() has to be checked first. The word list must not be empty, as
    // w[0] is read unconditionally.
    auto quoted = [&](size_t i) { return i < w.size() && !w[i].empty() && w[i][0] == '\x01'; };
    auto text = [&](size_t i) { return w[i].substr(1); };
    const std::string& cmd = w[0];
    if (cmd == "request") {
        if (w.size() != 3 || !quoted(1) || !quoted(2)) return std::string("expected: request \"PATH\" \"BODY\"");
        return send(text(1), text(2), false);
    }
    if (cmd == "upload") {
        if (w.size() != 3 || !quoted(1)) return std::string("expected: upload \"PATH\" FILE");
        std::string file = quoted(2) ? text(2) : w[2];
        // Else one of the app's own pictures.
        if (!std::filesystem::is_regular_file(file)) file = engine::FileUtils::getInstance().fullPathForFilename(file);
        // The message repeats the script's own word, because file may have been replaced by an
        // empty lookup result.
        if (file.empty() || !std::filesystem::is_regular_file(file)) return "no such file: " + (quoted(2) ? text(2) : w[2]);
        return send(text(1), readFile(file), true);
    }
    if (cmd == "queue") {
        // As the platform leaves a card for the upload queue: the file's bytes under a pending-upload name.
        if (w.size() != 3 || !quoted(1)) return std::string("expected: queue \"NAME\" FILE");
        std::string name = text(1);
        // With no slash allowed, the name cannot lead out of the writable folder:
        // "PendingUpload_1" passes, "PendingUpload_/1" does not.
        if (name.rfind("PendingUpload_", 0) != 0 || name.find('/') != std::string::npos)
            return "not a pending-upload file name: " + name;
        std::string file = quoted(2) ? text(2) : w[2];
        if (!std::filesystem::is_regular_file(file)) file = engine::FileUtils::getInstance().fullPathForFilename(file);
        if (file.empty() || !std::filesystem::is_regular_file(file)) return "no such file: " + (quoted(2) ? text(2) : w[2]);
        std::string bytes = readFile(file);
        std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
        if (!engine::FileUtils::getInstance().writeDataToFile(data, engine::FileUtils::getInstance().getWritablePath() + name))
            return "could not write " + name;
        return std::string();
    }
    if (cmd == "expect-reply" || cmd == "expect-reply-not") {
        if (w.size() != 2 || !quoted(1)) return "expected: " + cmd + " \"TEXT\"";
        bool found = m_lastReply.find(text(1)) != std::string::npos;
        if (cmd == "expect-reply" && !found) return "the last reply does not contain \"" + text(1) + "\": " + m_lastReply;
        if (cmd == "expect-reply-not" && found) return "the last reply contains \"" + text(1) + "\"";
        return std::string();
    }
    if (cmd == "keep") {
        if (w.size() != 3 || quoted(1) || !quoted(2)) return std::string("expected: keep NAME \"KEY\"");
        // Matches only a string value written without spaces around the colon. In {"id":"42"} the
        // key text "id":" is 6 characters long and found at 1, so the value starts at 7, ends
        // before the quote at 9 and is 42. An unquoted number is reported as absent.
        std::string key = "\"" + text(2) + "\":\"";
        auto at = m_lastReply.find(key);
        if (at == std::string::npos) return "the last reply has no \"" + text(2) + "\"";
        auto start = at + key.size();
        auto end = m_lastReply.find('"', start);
        if (end == std::string::npos) return "the last reply has no \"" + text(2) + "\"";
        m_kept[w[1]] = m_lastReply.substr(start, end - start);
        return std::string();
    }
    std::string outbox = engine::FileUtils::getInstance().getWritablePath() + "outbox";
    if (cmd == "mail-count") {
        if (w.size() != 2) return std::string("expected: mail-count N");
        auto count = readOutbox(outbox).size();
        // Compared as text, so the script must write the plain number: "3" matches three messages,
        // "03" does not.
        if (std::to_string(count) != w[1]) return "the outbox holds " + std::to_string(count) + " messages";
        return std::string();
    }
    if (cmd == "expect-mail" || cmd == "expect-no-mail") {
        if (w.size() != 2 || !quoted(1)) return "expected: " + cmd + " \"TEXT\"";
        auto messages = readOutbox(outbox);
        bool found = std::any_of(messages.begin(), messages.end(),
                                 [&](const std::string& m) { return m.find(text(1)) != std::string::npos; });
        if (cmd == "expect-mail" && !found) return "no message in the outbox contains \"" + text(1) + "\"";
        if (cmd == "expect-no-mail" && found) return "a message in the outbox contains \"" + text(1) + "\"";
        return std::string();
    }
    // Tells the caller that the word belongs to some other command set, unlike "", which means
    // done.
    return std::nullopt;
}
