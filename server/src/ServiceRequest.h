#pragma once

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

struct ServiceReply {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    // Further header fields, sent as they are.
    std::vector<std::pair<std::string, std::string>> headers;
};

} // namespace server
