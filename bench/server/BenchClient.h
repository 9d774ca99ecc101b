#pragma once

// Pieces the service's load and abuse clients share: connections from chosen loopback
// addresses, the app's password hash, and the service's JSON replies.
#include <json/json.h>

#include <string>

namespace benchclient {

// Lifts the open-files limit to its hard maximum (thousands of connections are held).
void raiseFileLimit();

// A non-blocking connection from a chosen loopback address to 127.0.0.1:port, so that one
// process looks like many clients; -1 when it cannot be opened.
int connectFrom(const std::string& source, int port);

// The password as the app sends it.
std::string hashOf(const std::string& password);

// A reply body as JSON; a null value when it is not JSON.
Json::Value parse(const std::string& body);

// "http://127.0.0.1:PORT/mem/svcs/" in its parts.
struct Base {
    std::string host;
    int port = 0;
    std::string path; // "/mem/svcs/"
};
Base splitBase(const std::string& url);

} // namespace benchclient
