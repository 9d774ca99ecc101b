/*
 * Runs one Service behind an HttpServer and tells callers the root address to use. Setters only
 * store values in Impl, and start() reads them, so they must come before it. start() builds the
 * Service, hooks the transport to it, binds the port, fixes the public URLs and then begins
 * serving. stop() takes this down in reverse, and a mutex with a condition variable lets wait()
 * block until that has happened.
 */
#include "server/ServiceHost.h"

#include "HttpServer.h"
#include "ServerLog.h"
#include "Service.h"

#include <condition_variable>
#include <mutex>

namespace server {

struct ServiceHost::Impl {
    std::unique_ptr<Service> service;
    std::unique_ptr<HttpServer> http;
    HttpServer::Limits limits;
    std::string preparedCardFolder;
    std::string database;
    std::string filesFolder;
    std::string publicAddress;
    int port = 0;
    std::string host;
    // Guards running only, and is mutable so that the const isRunning() can lock it.
    mutable std::mutex mutex;
    std::condition_variable stopped;
    bool running = false;
};

ServiceHost::ServiceHost() : m_impl(std::make_unique<Impl>()) {}

ServiceHost::~ServiceHost() { stop(); }

void ServiceHost::setMaxConnectionsPerAddress(unsigned count) { m_impl->limits.maxConnectionsPerAddress = count; }

void ServiceHost::setMaxConnections(unsigned count) { m_impl->limits.maxConnections = count; }

void ServiceHost::setPreparedCardFolder(const std::string& folder) { m_impl->preparedCardFolder = folder; }

void ServiceHost::setDatabase(const std::string& location) { m_impl->database = location; }

void ServiceHost::setFilesFolder(const std::string& folder) { m_impl->filesFolder = folder; }

// Trailing slashes go because start() appends "/mem/" itself: "host//" is kept as "host", and "/"
// alone becomes empty, which counts as no public address.
void ServiceHost::setPublicAddress(const std::string& address) {
    m_impl->publicAddress = address;
    while (!m_impl->publicAddress.empty() && m_impl->publicAddress.back() == '/') m_impl->publicAddress.pop_back();
}

void ServiceHost::setTrustedProxies(std::vector<std::string> addresses) {
    m_impl->limits.trustedProxies = std::move(addresses);
}

// Returns the service root URL, or an empty string when the Service cannot be built or the port
// cannot be bound. A host that is already running is stopped first, so a failed restart leaves
// nothing serving.
std::string ServiceHost::start(const std::string& host, int port, const std::string& dataDir) {
    stop();
    try {
        m_impl->service = std::make_unique<Service>(
            Service::Options{dataDir, m_impl->database, m_impl->filesFolder, m_impl->preparedCardFolder});
    } catch (const std::exception& e) {
        ServerLog::error(std::string("cannot open the data folder: ") + e.what());
        return std::string();
    }
    // The hooks keep this raw pointer, so the Service has to outlive the HttpServer's work; stop()
    // keeps that order.
    Service* service = m_impl->service.get();
    HttpServer::Hooks hooks;
    hooks.dispatch = [service](ServiceRequest& request) { return service->handle(request); };
    hooks.bodyLimit = [service](const std::string& path) { return service->bodyLimit(path); };
    hooks.screen = [service](const ServiceRequest& header) { return service->screen(header); };
    hooks.place = [service](const ServiceRequest& request) { return service->placement(request); };
    HttpServer::Limits limits = m_impl->limits;
    // Long bodies wait in the data folder's temporary files (emptied at start).
    limits.spoolFolder = dataDir + "/tmp";
    auto http = std::make_unique<HttpServer>(limits, std::move(hooks));
    int bound = http->listen(host, port);
    if (bound <= 0) {
        ServerLog::error("cannot listen on " + host + ":" + std::to_string(port));
        m_impl->service.reset();
        return std::string();
    }
    m_impl->port = bound;
    m_impl->host = host;
    std::string hostPart = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    if (host == "0.0.0.0") hostPart = "127.0.0.1";
    // Uses the port listen() returned, not the one asked for. A public address replaces scheme,
    // host and port together.
    std::string root = m_impl->publicAddress.empty() ? "http://" + hostPart + ":" + std::to_string(bound) + "/mem/"
                                                     : m_impl->publicAddress + "/mem/";
    // Set before the transport starts, so that no handler sees empty URLs.
    m_impl->service->setUrls({root + "svcs/", root, root + "pics/"});
    m_impl->service->startBackgroundWork();
    // Listening already: a request sent as soon as start() returns waits in the backlog.
    http->start();
    m_impl->http = std::move(http);
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        m_impl->running = true;
    }
    ServerLog::info("serving " + root + "svcs/ from " + dataDir);
    return root + "svcs/";
}

void ServiceHost::stop() {
    // The transport goes first because its hooks call into the Service. Both checks make a
    // repeated stop(), or one before any start(), harmless.
    if (m_impl->http) {
        m_impl->http->stop();
        m_impl->http.reset();
    }
    if (m_impl->service) {
        m_impl->service->stopBackgroundWork();
        m_impl->service.reset();
    }
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        m_impl->running = false;
    }
    m_impl->stopped.notify_all();
}

bool ServiceHost::isRunning() const {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->running;
}

int ServiceHost::port() const { return m_impl->port; }

// Empty unless a Service exists, whereas port() keeps the last bound number after stop().
std::string ServiceHost::baseURL() const { return m_impl->service ? m_impl->service->urls().base : std::string(); }
std::string ServiceHost::invitationHost() const {
    return m_impl->service ? m_impl->service->urls().invitationHost : std::string();
}
std::string ServiceHost::pictureHost() const { return m_impl->service ? m_impl->service->urls().pictureHost : std::string(); }

// Returns at once when nothing is running. The predicate also covers spurious wakeups and a stop()
// that came before the wait.
void ServiceHost::wait() {
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    m_impl->stopped.wait(lock, [this] { return !m_impl->running; });
}

} // namespace server
