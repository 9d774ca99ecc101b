#include "HttpServer.h"

#include "ServerLog.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string errorBody(const char* errtag, const char* message, int code) {
    return std::string("{\"stat\":\"FAIL\",\"error\":{\"errtag\":\"") + errtag + "\",\"msg\":\"" + message +
           "\",\"code\":" + std::to_string(code) + "}}";
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

} // namespace

std::string HttpServer::decodePercent(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%' && i + 2 < text.size()) {
            int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(plusIsSpace && c == '+' ? ' ' : c);
    }
    return out;
}

void HttpServer::parseQuery(std::string_view text, std::vector<std::pair<std::string, std::string>>& out) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('&', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view piece = text.substr(start, end - start);
        if (!piece.empty()) {
            std::size_t eq = piece.find('=');
            std::string_view name = piece.substr(0, eq);
            std::string_view value = eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
            if (!name.empty()) out.emplace_back(decodePercent(name, true), decodePercent(value, true));
        }
        start = end + 1;
    }
}

// What the sessions share with the server; kept alive by every session, so a session
// destroyed after the server has gone still has somewhere to give its slot back.
struct Shared {
    HttpServer::Limits limits;
    HttpServer::Dispatch dispatch;
    HttpServer::BodyLimit bodyLimit;
    std::mutex mutex;
    std::unordered_map<std::string, unsigned> perAddress;
    unsigned total = 0;

    bool admit(const std::string& address) {
        std::lock_guard<std::mutex> lock(mutex);
        unsigned& count = perAddress[address];
        if (count >= limits.maxConnectionsPerAddress || total >= limits.maxConnections) {
            if (count == 0) perAddress.erase(address);
            return false;
        }
        ++count;
        ++total;
        return true;
    }
    void release(const std::string& address) {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = perAddress.find(address);
        if (it != perAddress.end() && --it->second == 0) perAddress.erase(it);
        --total;
    }
};

namespace {

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, std::shared_ptr<Shared> shared, std::string address)
        : m_stream(std::move(socket)), m_shared(std::move(shared)), m_address(std::move(address)) {}
    ~Session() { m_shared->release(m_address); }

    void start() {
        asio::dispatch(m_stream.get_executor(), [self = shared_from_this()] { self->readHeader(); });
    }

private:
    const HttpServer::Limits& limits() const { return m_shared->limits; }

    void readHeader() {
        m_parser.emplace();
        m_parser->header_limit(static_cast<std::uint32_t>(limits().maxHeaderBytes));
        // Checked against the path once the header is in.
        m_parser->body_limit(std::numeric_limits<std::uint64_t>::max());
        m_stream.expires_after(limits().headerTimeout);
        http::async_read_header(m_stream, m_buffer, *m_parser,
                                [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onHeader(ec); });
    }

    void onHeader(beast::error_code ec) {
        if (ec) {
            if (ec == http::error::header_limit) return refuse(http::status::request_header_fields_too_large, "[ERR_HTTP]", "request header too large");
            if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::operation_aborted ||
                ec == asio::error::connection_reset || ec == asio::error::eof)
                return close();
            return refuse(http::status::bad_request, "[ERR_HTTP]", "malformed request");
        }
        auto& req = m_parser->get();
        http::verb verb = req.method();
        if (verb != http::verb::get && verb != http::verb::post && verb != http::verb::head)
            return refuse(http::status::method_not_allowed, "[ERR_HTTP]", "method not allowed");
        std::string_view target(req.target().data(), req.target().size());
        std::size_t question = target.find('?');
        std::string path = HttpServer::decodePercent(target.substr(0, question), false);
        static const std::string root = "/mem/";
        // A body nobody reads would be taken for the next request: close after answering.
        if (path.compare(0, root.size(), root) != 0) return reply(notFound(), req.keep_alive() && m_parser->is_done());
        m_path = path.substr(root.size());
        m_query = question == std::string_view::npos ? std::string() : std::string(target.substr(question + 1));
        std::size_t limit = verb == http::verb::post ? m_shared->bodyLimit(m_path) : 0;
        auto length = m_parser->content_length();
        if (length && *length > limit) return refuse(http::status::payload_too_large, "[ERR_TOOBIG]", "request too large");
        m_parser->body_limit(limit);
        if (m_parser->is_done()) return handle();
        m_bodyDeadline = Clock::now() + limits().bodyTimeout;
        auto expect = req[http::field::expect];
        if (beast::iequals(expect, "100-continue")) {
            static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
            m_stream.expires_after(limits().writeTimeout);
            asio::async_write(m_stream, asio::buffer(kContinue, sizeof kContinue - 1),
                              [self = shared_from_this()](beast::error_code e, std::size_t) {
                                  if (e) return self->close();
                                  self->readBody();
                              });
            return;
        }
        readBody();
    }

    void readBody() {
        auto left = m_bodyDeadline - Clock::now();
        if (left <= Clock::duration::zero()) return close();
        m_stream.expires_after(std::min<Clock::duration>(left, limits().bodyIdleTimeout));
        http::async_read_some(m_stream, m_buffer, *m_parser,
                              [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onBody(ec); });
    }

    void onBody(beast::error_code ec) {
        if (ec == http::error::body_limit) return refuse(http::status::payload_too_large, "[ERR_TOOBIG]", "request too large");
        if (ec) return close();
        if (!m_parser->is_done()) return readBody();
        handle();
    }

    void handle() {
        auto& req = m_parser->get();
        bool keepAlive = req.keep_alive();
        ServiceRequest request;
        request.method = std::string(req.method_string());
        request.path = std::move(m_path);
        request.remoteAddress = m_address;
        auto type = req[http::field::content_type];
        request.contentType = std::string(type);
        // The app posts its parameter text without a content type; uploads say octet-stream.
        request.bodyIsForm = type.empty() || startsWithNoCase(request.contentType, "application/x-www-form-urlencoded");
        std::string body = std::move(req.body());
        // Body parameters first, so that they win over the query.
        if (request.bodyIsForm && !body.empty()) HttpServer::parseQuery(body, request.params);
        else request.body = std::move(body);
        HttpServer::parseQuery(m_query, request.params);
        m_parser.reset();
        ServiceReply result;
        try {
            result = m_shared->dispatch(request);
        } catch (const std::exception& e) {
            ServerLog::error(std::string("request failed: ") + e.what());
            result.status = 500;
            result.body = errorBody("[ERR_SERVER]", "internal error", 500);
        }
        m_head = request.method == "HEAD";
        reply(std::move(result), keepAlive);
    }

    static ServiceReply notFound() {
        ServiceReply r;
        r.status = 404;
        r.body = errorBody("[ERR_HTTP]", "request refused", 404);
        return r;
    }

    void reply(ServiceReply result, bool keepAlive) {
        ++m_served;
        if (result.stream) return replyStream(std::move(result), keepAlive);
        m_response = {};
        m_response.version(11);
        m_response.result(static_cast<unsigned>(result.status));
        m_response.set(http::field::content_type, result.contentType);
        for (const auto& field : result.headers) m_response.set(field.first, field.second);
        m_response.keep_alive(keepAlive && m_served < limits().maxRequestsPerConnection);
        std::size_t size = result.body.size();
        if (m_head) {
            m_response.body().clear();
            m_response.set(http::field::content_length, std::to_string(size));
        } else {
            m_response.body() = std::move(result.body);
            m_response.prepare_payload();
        }
        m_head = false;
        m_stream.expires_after(limits().writeTimeout);
        http::async_write(m_stream, m_response, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->close();
            if (!self->m_response.keep_alive()) return self->shutdown();
            self->m_response = {};
            self->readHeader();
        });
    }

    // A body from a stream: the header, then one piece at a time, each with its own write
    // time-out, so a download of any length lasts as long as the client keeps reading.
    void replyStream(ServiceReply result, bool keepAlive) {
        m_streamHead = {};
        m_streamHead.version(11);
        m_streamHead.result(static_cast<unsigned>(result.status));
        m_streamHead.set(http::field::content_type, result.contentType);
        for (const auto& field : result.headers) m_streamHead.set(field.first, field.second);
        m_streamHead.keep_alive(keepAlive && m_served < limits().maxRequestsPerConnection);
        m_streamHead.content_length(result.stream->size());
        m_streamLeft = result.stream->size();
        m_body = m_head ? nullptr : std::move(result.stream);
        m_head = false;
        m_headSerializer.emplace(m_streamHead);
        m_stream.expires_after(limits().writeTimeout);
        http::async_write_header(m_stream, *m_headSerializer, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->close();
            self->sendPiece();
        });
    }

    void sendPiece() {
        if (m_body) {
            try {
                m_body->next(m_piece);
            } catch (const std::exception& e) {
                ServerLog::error(std::string("reply stream failed: ") + e.what());
                return close();
            }
        } else {
            m_piece.clear();
        }
        if (m_piece.empty()) {
            // A body shorter than announced would leave the client waiting for the rest.
            if (m_body && m_streamLeft != 0) return close();
            m_body.reset();
            m_headSerializer.reset();
            if (!m_streamHead.keep_alive()) return shutdown();
            return readHeader();
        }
        if (m_piece.size() > m_streamLeft) return close();
        m_streamLeft -= m_piece.size();
        m_stream.expires_after(limits().writeTimeout);
        asio::async_write(m_stream, asio::buffer(m_piece), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->close();
            self->sendPiece();
        });
    }

    // Answers and closes. The client may still be sending a body it was not asked for: it
    // is read and dropped for a moment, so the client gets to read the answer instead of
    // a reset connection.
    void refuse(http::status status, const char* errtag, const char* message) {
        m_parser.reset();
        m_response = {};
        m_response.version(11);
        m_response.result(status);
        m_response.set(http::field::content_type, "application/json");
        m_response.keep_alive(false);
        m_response.body() = errorBody(errtag, message, static_cast<int>(status));
        m_response.prepare_payload();
        m_stream.expires_after(limits().writeTimeout);
        http::async_write(m_stream, m_response, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->close();
            self->shutdown();
        });
    }

    void shutdown() {
        beast::error_code ec;
        m_stream.socket().shutdown(tcp::socket::shutdown_send, ec);
        m_drained = 0;
        m_stream.expires_after(std::chrono::seconds(2));
        drain();
    }

    void drain() {
        m_scratch.resize(64 * 1024);
        m_stream.async_read_some(asio::buffer(m_scratch), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
            self->m_drained += n;
            if (ec || self->m_drained > 32u * 1024 * 1024) return self->close();
            self->drain();
        });
    }

    void close() {
        beast::error_code ec;
        m_stream.socket().close(ec);
    }

    beast::tcp_stream m_stream;
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::string_body>> m_parser;
    http::response<http::string_body> m_response;
    http::response<http::empty_body> m_streamHead;
    std::optional<http::response_serializer<http::empty_body>> m_headSerializer;
    std::shared_ptr<ReplyStream> m_body;
    std::string m_piece;
    std::uint64_t m_streamLeft = 0;
    std::shared_ptr<Shared> m_shared;
    std::string m_address;
    std::string m_path;
    std::string m_query;
    Clock::time_point m_bodyDeadline;
    std::vector<char> m_scratch;
    std::size_t m_drained = 0;
    unsigned m_served = 0;
    bool m_head = false;
};

} // namespace

struct HttpServer::Impl {
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    // Declared before the acceptor so that it is destroyed after it.
    std::unique_ptr<asio::io_context> io;
    std::unique_ptr<tcp::acceptor> acceptor;
    std::unique_ptr<asio::steady_timer> retry;
    std::vector<std::thread> threads;
    unsigned threadCount = 2;

    void accept() {
        acceptor->async_accept(asio::make_strand(*io), [this](beast::error_code ec, tcp::socket socket) {
            if (ec == asio::error::operation_aborted || !acceptor->is_open()) return;
            if (ec) {
                // Out of descriptors and the like: try again shortly instead of spinning.
                retry->expires_after(std::chrono::milliseconds(50));
                retry->async_wait([this](beast::error_code e) {
                    if (!e) accept();
                });
                return;
            }
            beast::error_code ignored;
            auto remote = socket.remote_endpoint(ignored);
            std::string address = ignored ? std::string("?") : remote.address().to_string();
            if (shared->admit(address)) {
                socket.set_option(tcp::no_delay(true), ignored);
                std::make_shared<Session>(std::move(socket), shared, address)->start();
            } else {
                socket.close(ignored);
            }
            accept();
        });
    }
};

HttpServer::HttpServer(Limits limits, Dispatch dispatch, BodyLimit bodyLimit) : m_impl(std::make_unique<Impl>()) {
    unsigned threads = limits.threads;
    if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 2u, 16u);
    m_impl->threadCount = threads;
    m_impl->shared->limits = limits;
    m_impl->shared->dispatch = std::move(dispatch);
    m_impl->shared->bodyLimit = std::move(bodyLimit);
    m_impl->io = std::make_unique<asio::io_context>(static_cast<int>(threads));
}

HttpServer::~HttpServer() { stop(); }

int HttpServer::listen(const std::string& host, int port) {
    beast::error_code ec;
    auto address = asio::ip::make_address(host, ec);
    if (ec) {
        ServerLog::error("HttpServer::listen() - not an address: " + host);
        return -1;
    }
    auto acceptor = std::make_unique<tcp::acceptor>(asio::make_strand(*m_impl->io));
    tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
    acceptor->open(endpoint.protocol(), ec);
    if (!ec) acceptor->set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor->bind(endpoint, ec);
    if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        ServerLog::error("HttpServer::listen() - " + host + ":" + std::to_string(port) + ": " + ec.message());
        return -1;
    }
    int bound = acceptor->local_endpoint().port();
    m_impl->acceptor = std::move(acceptor);
    m_impl->retry = std::make_unique<asio::steady_timer>(m_impl->acceptor->get_executor());
    return bound;
}

void HttpServer::start() {
    if (!m_impl->acceptor || !m_impl->threads.empty()) return;
    asio::dispatch(m_impl->acceptor->get_executor(), [impl = m_impl.get()] { impl->accept(); });
    for (unsigned i = 0; i < m_impl->threadCount; ++i) {
        m_impl->threads.emplace_back([io = m_impl->io.get()] {
            for (;;) {
                try {
                    io->run();
                    return;
                } catch (const std::exception& e) {
                    ServerLog::error(std::string("HttpServer - ") + e.what());
                }
            }
        });
    }
}

void HttpServer::stop() {
    if (!m_impl || !m_impl->io) return;
    m_impl->io->stop();
    for (auto& t : m_impl->threads) t.join();
    m_impl->threads.clear();
    // Pending operations (and with them every connection) go with the context.
    m_impl->retry.reset();
    m_impl->acceptor.reset();
    m_impl->io.reset();
}

} // namespace server
