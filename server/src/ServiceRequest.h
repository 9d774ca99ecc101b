#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace server {

// What a handler sees of one HTTP request: the path below the service root, every
// parameter of the query and of a form body (body entries first, so they win), and the
// raw body for uploads.
struct ServiceRequest {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> params;
    std::string body;
    std::string contentType;
    bool bodyIsForm = false;
    std::string remoteAddress; // the client's IP address, as text

    // The first value of a parameter, compared exactly; "" when absent.
    const std::string& get(const std::string& name) const;
    bool has(const std::string& name) const;
    std::vector<std::string> all(const std::string& name) const;
};

// A reply body made piece by piece while it is sent (downloads of any size): the transport
// asks for the next piece only once the last one is written, so one piece is all it holds.
class ReplyStream {
public:
    virtual ~ReplyStream() = default;
    // The whole body's length, sent as Content-Length before the first piece.
    virtual std::uint64_t size() const = 0;
    // Replaces piece with the next bytes, or empties it at the end. Throws when the body
    // cannot be finished; the connection is then closed, so the client sees a broken transfer.
    virtual void next(std::string& piece) = 0;
};

struct ServiceReply {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    // Further header fields (e.g. the web pages' security policy).
    std::vector<std::pair<std::string, std::string>> headers;
    // When set, the body is sent from it instead of from body.
    std::shared_ptr<ReplyStream> stream;
};

} // namespace server
