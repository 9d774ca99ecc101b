#include "server/ServiceHost.h"

#include "ImageHandlers.h"
#include "ServerLog.h"
#include "Service.h"

#include <httplib.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace server {

namespace {

constexpr std::size_t kMaxRequestBytes = ImageHandlers::maxUploadBytes + 1024 * 1024;

bool isFormBody(const httplib::Request& req) {
    std::string type = req.get_header_value("Content-Type");
    // The app posts its parameter text without a content type; uploads say octet-stream.
    return type.empty() || type.rfind("application/x-www-form-urlencoded", 0) == 0;
}

ServiceRequest toServiceRequest(const httplib::Request& req, const std::string& path, std::string body) {
    ServiceRequest out;
    out.method = req.method;
    out.path = path;
    out.contentType = req.get_header_value("Content-Type");
    out.bodyIsForm = isFormBody(req);
    if (out.bodyIsForm && !body.empty()) {
        httplib::Params form;
        httplib::detail::parse_query_text(body, form);
        // Body parameters first, so they win over the query.
        for (const auto& p : form) out.params.emplace_back(p.first, p.second);
    } else {
        out.body = std::move(body);
    }
    // The body is read by our own handler, so req.params holds the query only.
    for (const auto& p : req.params) out.params.emplace_back(p.first, p.second);
    return out;
}

} // namespace

struct ServiceHost::Impl {
    std::unique_ptr<Service> service;
    std::unique_ptr<httplib::Server> http;
    std::thread listener;
    int port = 0;
    std::string host;
    mutable std::mutex mutex;
    std::condition_variable stopped;
    bool running = false;
};

ServiceHost::ServiceHost() : m_impl(std::make_unique<Impl>()) {}

ServiceHost::~ServiceHost() { stop(); }

std::string ServiceHost::start(const std::string& host, int port, const std::string& dataDir) {
    stop();
    try {
        m_impl->service = std::make_unique<Service>(dataDir);
    } catch (const std::exception& e) {
        ServerLog::error(std::string("cannot open the data folder: ") + e.what());
        return std::string();
    }
    auto http = std::make_unique<httplib::Server>();
    // Without TCP_NODELAY every kept-alive reply waits for the peer's delayed ACK (~40 ms).
    http->set_tcp_nodelay(true);
    http->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    });
    http->set_payload_max_length(kMaxRequestBytes);
    http->set_read_timeout(30, 0);
    http->set_write_timeout(30, 0);
    http->set_keep_alive_max_count(100000);
    // Idle kept-alive connections are only dropped after this time, and stop() waits for
    // them: keep it short (a client simply reconnects).
    http->set_keep_alive_timeout(1);
    Service* service = m_impl->service.get();
    auto respond = [service](const httplib::Request& req, httplib::Response& res, std::string body) {
        std::string path = req.path.substr(std::string("/mem/").size());
        ServiceReply reply = service->handle(toServiceRequest(req, path, std::move(body)));
        res.status = reply.status;
        res.body = std::move(reply.body); // set_content would copy the body
        res.set_header("Content-Type", reply.contentType);
    };
    http->Get("/mem/.*", [respond](const httplib::Request& req, httplib::Response& res) { respond(req, res, std::string()); });
    // POST bodies are read here rather than by cpp-httplib, which refuses form bodies over
    // 8 KiB (a photobook document is larger) and would parse them a second time.
    http->Post("/mem/.*", [respond](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& read) {
        auto tooLarge = [&res] {
            res.status = 413;
            res.set_content("{\"stat\":\"FAIL\",\"error\":{\"errtag\":\"[ERR_TOOBIG]\",\"msg\":\"request too large\",\"code\":413}}",
                            "application/json");
        };
        if (std::strtoull(req.get_header_value("Content-Length").c_str(), nullptr, 10) > kMaxRequestBytes) return tooLarge();
        std::string body;
        bool whole = read([&body](const char* data, size_t length) {
            body.append(data, length);
            return body.size() <= kMaxRequestBytes;
        });
        if (!whole || body.size() > kMaxRequestBytes) return tooLarge();
        respond(req, res, std::move(body));
    });
    http->set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty()) {
            res.set_content("{\"stat\":\"FAIL\",\"error\":{\"errtag\":\"[ERR_HTTP]\",\"msg\":\"request refused\",\"code\":" +
                                std::to_string(res.status) + "}}",
                            "application/json");
        }
    });
    int bound = port == 0 ? http->bind_to_any_port(host) : (http->bind_to_port(host, port) ? port : -1);
    if (bound <= 0) {
        ServerLog::error("cannot listen on " + host + ":" + std::to_string(port));
        m_impl->service.reset();
        return std::string();
    }
    m_impl->port = bound;
    m_impl->host = host;
    std::string hostPart = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    if (host == "0.0.0.0") hostPart = "127.0.0.1";
    std::string root = "http://" + hostPart + ":" + std::to_string(bound) + "/mem/";
    m_impl->service->setUrls({root + "svcs/", root, root + "pics/"});
    m_impl->service->startBackgroundWork();
    httplib::Server* raw = http.get();
    m_impl->http = std::move(http);
    m_impl->listener = std::thread([raw] { raw->listen_after_bind(); });
    // stop() only reaches a server that is already listening: wait until it is, so that a
    // stop straight after start cannot leave the listener running for ever.
    for (int i = 0; i < 5000 && !raw->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        m_impl->running = true;
    }
    ServerLog::info("serving " + root + "svcs/ from " + dataDir);
    return root + "svcs/";
}

void ServiceHost::stop() {
    if (m_impl->http) {
        m_impl->http->stop();
        if (m_impl->listener.joinable()) m_impl->listener.join();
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

std::string ServiceHost::baseURL() const { return m_impl->service ? m_impl->service->urls().base : std::string(); }
std::string ServiceHost::invitationHost() const {
    return m_impl->service ? m_impl->service->urls().invitationHost : std::string();
}
std::string ServiceHost::pictureHost() const { return m_impl->service ? m_impl->service->urls().pictureHost : std::string(); }

void ServiceHost::wait() {
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    m_impl->stopped.wait(lock, [this] { return !m_impl->running; });
}

} // namespace server
