#pragma once

#include "ServiceRequest.h"
#include "WorkPool.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
        // One address may hold at most its share of the connections: maxConnections * 7/8
        // shared out between the addresses connected, within these two bounds. At its share
        // (or with every slot taken) a new connection replaces the oldest idle or slow one
        // (of the address with most connections); with none to replace it gets 503.
        unsigned maxConnectionsPerAddress = 256;
        unsigned minConnectionsPerAddress = 16;
        unsigned maxConnections = 16384;
        // Bodies held in memory by every connection together, and a share of it per
        // address that shrinks as more addresses send bodies (never below the floor). A
        // body longer than spoolAbove goes to a temporary file in spoolFolder ("": the
        // system's), which have their own bounds (bytes and files) and shares. Over a
        // bound: 503. Connections and files are both descriptors: maxConnections and
        // spoolFiles are lowered to fit the process's descriptor limit.
        std::size_t bodyMemory = 256u * 1024 * 1024;
        std::size_t bodyMemoryFloor = 2u * 1024 * 1024;
        std::size_t spoolAbove = 64u * 1024;
        std::uint64_t spoolBytes = 4ull * 1024 * 1024 * 1024;
        std::uint64_t spoolFloor = 64ull * 1024 * 1024;
        unsigned spoolFiles = 2048;
        std::string spoolFolder;
        // Seconds a 503 asks the client to wait.
        unsigned retryAfter = 5;
        unsigned threads = 0; // 0: one per processor (at least 2, at most 16)
        // Peers (proxies in front of several service processes) whose X-Forwarded-For
        // names the client: its last address is taken as the client's. Their own
        // connections count only towards maxConnections, not an address's share.
        std::vector<std::string> trustedProxies;
    };

    struct Hooks {
        // Called with every complete request below "/mem/" (path without that prefix,
        // parameters decoded) where place() says; its reply is sent as it is.
        std::function<ServiceReply(ServiceRequest& request)> dispatch;
        // The largest body a path accepts; a larger one is answered 413 without being read.
        std::function<std::size_t(const std::string& path)> bodyLimit;
        // Called once the header is in, with the query's parameters and no body: a reply
        // answers the request without reading its body (optional).
        std::function<std::optional<ServiceReply>(const ServiceRequest& header)> screen;
        // Where the complete request runs: no pool means the transport thread that read it
        // (optional). A full pool is answered 503.
        std::function<WorkPlacement(const ServiceRequest& request)> place;
    };

    struct Stats {
        unsigned connections = 0;
        unsigned addresses = 0;
        std::size_t bodyMemory = 0;
        std::uint64_t bodySpooled = 0;
        unsigned spoolFiles = 0;
        unsigned long long replaced = 0; // connections closed to let new ones in
        unsigned long long refused = 0;  // connections answered 503
    };

    HttpServer(Limits limits, Hooks hooks);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds host:port (0 = any free port); returns the port, or -1 (logged).
    int listen(const std::string& host, int port);
    // Starts accepting on the pool's threads.
    void start();
    // Closes every connection at once and waits for the handlers that are running.
    void stop();
    Stats stats() const;

    // "a=1&b=%20x+y" into (name, value) pairs in order; "+" is a space.
    static void parseQuery(std::string_view text, std::vector<std::pair<std::string, std::string>>& out);
    static std::string decodePercent(std::string_view text, bool plusIsSpace);
    // The client a trusted proxy forwarded for: the last entry of X-Forwarded-For (the one
    // the proxy itself added; earlier ones are the client's own word), if it is an address.
    static std::optional<std::string> forwardedClient(std::string_view header);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace server
