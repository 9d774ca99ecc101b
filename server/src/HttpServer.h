#pragma once

#include "ServiceRequest.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace server {

// The service's HTTP/1.1 transport, event-driven on Boost.Asio/Beast: a connection costs
// a socket and a buffer, never a thread, while it is idle, slow or sending its body. Only
// a complete request reaches a thread (any of the pool's), which runs the handler. Every
// request, whatever happens to it, is answered or its connection closed in bounded time.
class HttpServer {
public:
    struct Limits {
        // The whole request header must arrive within this time of connecting or of the
        // previous reply (which is also how long a kept-alive connection may idle).
        std::chrono::milliseconds headerTimeout{10000};
        // The body must keep arriving (no gap longer than bodyIdleTimeout) and be complete
        // within bodyTimeout of its header.
        std::chrono::milliseconds bodyIdleTimeout{15000};
        std::chrono::milliseconds bodyTimeout{300000};
        // A client that does not take its reply within this time is dropped.
        std::chrono::milliseconds writeTimeout{30000};
        std::size_t maxHeaderBytes = 16 * 1024;
        unsigned maxRequestsPerConnection = 10000;
        unsigned maxConnectionsPerAddress = 256;
        unsigned maxConnections = 16384;
        unsigned threads = 0; // 0: one per processor (at least 2, at most 16)
    };

    // Called on a pool thread with every complete request below "/mem/" (path without
    // that prefix, parameters decoded); its reply is sent as it is.
    using Dispatch = std::function<ServiceReply(ServiceRequest& request)>;
    // The largest body a path accepts; a larger one is answered 413 without being read.
    using BodyLimit = std::function<std::size_t(const std::string& path)>;

    HttpServer(Limits limits, Dispatch dispatch, BodyLimit bodyLimit);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds host:port (0 = any free port); returns the port, or -1 (logged).
    int listen(const std::string& host, int port);
    // Starts accepting on the pool's threads.
    void start();
    // Closes every connection at once and waits for the handlers that are running.
    void stop();

    // "a=1&b=%20x+y" into (name, value) pairs in order; "+" is a space.
    static void parseQuery(std::string_view text, std::vector<std::pair<std::string, std::string>>& out);
    static std::string decodePercent(std::string_view text, bool plusIsSpace);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace server
