#include "HttpServer.h"

#include "RequestBody.h"
#include "ServerLog.h"
#include "ShareBudget.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <limits>
#include <list>
#include <mutex>
#include <optional>
#include <set>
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

// The -1 for a non-hex character lets decodePercent() leave a broken escape as it stands.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The texts are put into the JSON without escaping, so pass literals that hold no quotes or
// backslashes.
std::string errorBody(const char* errtag, const char* message, int code) {
    return std::string("{\"stat\":\"FAIL\",\"error\":{\"errtag\":\"") + errtag + "\",\"msg\":\"" + message +
           "\",\"code\":" + std::to_string(code) + "}}";
}

// Only text is folded, so prefix must be given in lower case. The cast matters because tolower()
// is undefined for negative char values.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

} // namespace

std::optional<std::string> HttpServer::forwardedClient(std::string_view header) {
    auto comma = header.rfind(',');
    std::string_view last = comma == std::string_view::npos ? header : header.substr(comma + 1);
    while (!last.empty() && (last.front() == ' ' || last.front() == '\t')) last.remove_prefix(1);
    while (!last.empty() && (last.back() == ' ' || last.back() == '\t')) last.remove_suffix(1);
    if (last.empty() || last.size() > 64) return std::nullopt;
    beast::error_code ec;
    auto address = asio::ip::make_address(std::string(last), ec);
    if (ec) return std::nullopt;
    return address.to_string();
}

// Decodes in a single pass: "%41" gives "A", while "%2541" gives "%41" and is not decoded again.
// An escape that is cut short or not hex is copied unchanged. The path is decoded with plusIsSpace
// false, so a '+' in it stays a '+'.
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

// Appends pairs in the order they occur, keeping duplicates and whatever out already holds.
// "a=1&b&=x" adds a with "1" and b with an empty value, and drops the piece without a name.
void HttpServer::parseQuery(std::string_view text, std::vector<std::pair<std::string, std::string>>& out) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('&', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view piece = text.substr(start, end - start);
        if (!piece.empty()) {
            // Splitting comes before decoding, so "%26" or "%3D" inside a value does not cut it.
            // Only the first '=' separates: "a=b=c" gives a the value "b=c".
            std::size_t eq = piece.find('=');
            std::string_view name = piece.substr(0, eq);
            std::string_view value = eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
            if (!name.empty()) out.emplace_back(decodePercent(name, true), decodePercent(value, true));
        }
        start = end + 1;
    }
}

namespace {

class Session;

std::int64_t nowTicks() { return Clock::now().time_since_epoch().count(); }

// Valid iff the request names no transfer coding but a single "chunked" (the only one
// Beast reads); anything else would be taken for a request without a body.
bool knownTransferCoding(const http::fields& fields, bool& present) {
    present = false;
    int chunked = 0, other = 0;
    for (const auto& field : fields) {
        if (field.name() != http::field::transfer_encoding) continue;
        present = true;
        std::string_view value(field.value().data(), field.value().size());
        std::size_t start = 0;
        while (start <= value.size()) {
            std::size_t comma = value.find(',', start);
            std::string_view token = value.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
            while (!token.empty() && (token.front() == ' ' || token.front() == '\t')) token.remove_prefix(1);
            while (!token.empty() && (token.back() == ' ' || token.back() == '\t')) token.remove_suffix(1);
            if (beast::iequals(beast::string_view(token.data(), token.size()), "chunked")) ++chunked;
            else if (!token.empty()) ++other;
            if (comma == std::string_view::npos) break;
            start = comma + 1;
        }
    }
    return !present || (chunked == 1 && other == 0);
}

} // namespace

// What the sessions share with the server; kept alive by every session, so a session
// destroyed after the server has gone still has somewhere to give its slot back.
struct Shared {
    Shared(HttpServer::Limits l, HttpServer::Hooks h)
        : limits(fitDescriptors(std::move(l))), hooks(std::move(h)), memory(limits.bodyMemory, limits.bodyMemoryFloor),
          spool(limits.spoolBytes, limits.spoolFloor), files(limits.spoolFiles, 1) {}
    HttpServer::Limits limits;
    HttpServer::Hooks hooks;
    ShareBudget memory;
    ShareBudget spool;
    ShareBudget files;

    // Out of descriptors the service could accept no one, not even to answer 503; near
    // its cap it closes the oldest idle connections instead, so the cap must come first.
    static HttpServer::Limits fitDescriptors(HttpServer::Limits limits) {
        rlimit files{};
        if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY) return limits;
        // Room for the database, stored pictures and logs; then the answers to connections
        // refused, the temporary files and the connections.
        long room = static_cast<long>(files.rlim_cur) - 256;
        long refusals = std::clamp<long>(room / 16, 16, kMaxRefusing);
        limits.spoolFiles = static_cast<unsigned>(std::clamp<long>(room / 8, 1, limits.spoolFiles));
        limits.maxConnections =
            static_cast<unsigned>(std::clamp<long>(room - refusals - limits.spoolFiles, 16, limits.maxConnections));
        return limits;
    }
    // Connections being answered 503 at once (beyond, they are just closed).
    static constexpr long kMaxRefusing = 1024;

    // Connections by address, for the shares and for choosing which one to replace.
    struct Address {
        unsigned count = 0;
        std::list<std::weak_ptr<Session>> sessions;
    };
    mutable std::mutex mutex;
    std::unordered_map<std::string, Address> addresses;
    std::set<std::pair<unsigned, std::string>> byCount;
    unsigned total = 0;
    unsigned long long replaced = 0, refused = 0;
    std::atomic<unsigned> refusing{0};

    // Requests handed to pools and not finished; stop() waits for them.
    std::atomic<bool> stopping{false};
    std::mutex offloadMutex;
    std::condition_variable offloadDone;
    unsigned offloaded = 0;
    std::set<WorkPool*> pools;

    bool isTrusted(const std::string& address) const {
        return std::find(limits.trustedProxies.begin(), limits.trustedProxies.end(), address) !=
               limits.trustedProxies.end();
    }
    unsigned shareOf(std::size_t addressCount) const {
        unsigned fair = static_cast<unsigned>(static_cast<std::uint64_t>(limits.maxConnections) * 7 / 8 / std::max<std::size_t>(1, addressCount));
        return std::min(limits.maxConnectionsPerAddress, std::max(limits.minConnectionsPerAddress, fair));
    }
    void setCount(const std::string& address, Address& a, unsigned count) {
        if (a.count) byCount.erase({a.count, address});
        a.count = count;
        if (a.count) byCount.insert({a.count, address});
    }

    // Takes a slot for session (false: none to be had). victim: a connection the caller
    // must close, whose slot the new one took.
    bool admit(const std::shared_ptr<Session>& session, const std::string& address, std::shared_ptr<Session>& victim);
    void release(Session& session);
    std::shared_ptr<Session> oldestWaiting(Address& a);
    void dropSlot(const std::shared_ptr<Session>& victim);
};

namespace {

// A connection's read buffer holds at most a whole header (and what came with it); a body
// is read through at most a few KiB, so that a connection that stops sending keeps little.
std::size_t headerBuffer(const HttpServer::Limits& limits) { return limits.maxHeaderBytes + 4096; }
constexpr std::size_t kBodyBuffer = 8192;

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, std::shared_ptr<Shared> shared, std::string address)
        : m_stream(std::move(socket)), m_buffer(headerBuffer(shared->limits)), m_shared(std::move(shared)),
          m_address(std::move(address)), m_account(m_shared->memory, m_shared->spool, m_shared->files, m_address) {}
    ~Session() {
        if (m_counted) m_shared->release(*this);
        if (m_refusal) --m_shared->refusing;
    }

    void start() {
        asio::dispatch(m_stream.get_executor(), [self = shared_from_this()] { self->readHeader(); });
    }
    // Answers 503 at once and closes: the connection got no slot.
    void refuseAtOnce() {
        m_refusal = true;
        asio::dispatch(m_stream.get_executor(), [self = shared_from_this()] {
            self->refuse(http::status::service_unavailable, "[ERR_BUSY]", "too many connections, please retry");
        });
    }
    // Closes the connection: its slot went to a new one.
    void evict() {
        asio::post(m_stream.get_executor(), [self = shared_from_this()] { self->close(); });
    }

    // For the registry (under Shared::mutex).
    bool m_counted = false;
    std::list<std::weak_ptr<Session>>::iterator m_slot;
    // Waiting for a header or a body (idle or slow), and since when.
    std::atomic<bool> m_waiting{true};
    std::atomic<std::int64_t> m_since{nowTicks()};
    const std::string& address() const { return m_address; }

private:
    const HttpServer::Limits& limits() const { return m_shared->limits; }
    void waiting(bool on) {
        m_waiting.store(on, std::memory_order_relaxed);
        m_since.store(nowTicks(), std::memory_order_relaxed);
    }

    void readHeader() {
        waiting(true);
        m_parser.emplace();
        m_buffer.max_size(std::max(headerBuffer(limits()), m_buffer.size()));
        m_parser->header_limit(static_cast<std::uint32_t>(limits().maxHeaderBytes));
        // Checked against the path once the header is in.
        m_parser->body_limit(std::numeric_limits<std::uint64_t>::max());
        auto& body = m_parser->get().body();
        body.account = &m_account;
        body.spoolAbove = limits().spoolAbove;
        body.spoolFolder = limits().spoolFolder;
        m_stream.expires_after(limits().headerTimeout);
        http::async_read_header(m_stream, m_buffer, *m_parser,
                                [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onHeader(ec); });
    }

    void onHeader(beast::error_code ec) {
        if (ec) {
            if (ec == http::error::header_limit || ec == http::error::buffer_overflow) return refuse(http::status::request_header_fields_too_large, "[ERR_HTTP]", "request header too large");
            if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::operation_aborted ||
                ec == asio::error::connection_reset || ec == asio::error::eof)
                return close();
            return refuse(http::status::bad_request, "[ERR_HTTP]", "malformed request");
        }
        auto& req = m_parser->get();
        http::verb verb = req.method();
        if (verb != http::verb::get && verb != http::verb::post && verb != http::verb::head)
            return refuse(http::status::method_not_allowed, "[ERR_HTTP]", "method not allowed");
        bool coded = false;
        if (!knownTransferCoding(req, coded)) return refuse(http::status::not_implemented, "[ERR_HTTP]", "transfer coding not supported");
        std::string_view target(req.target().data(), req.target().size());
        std::size_t question = target.find('?');
        std::string path = HttpServer::decodePercent(target.substr(0, question), false);
        static const std::string root = "/mem/";
        // A body nobody reads would be taken for the next request: close after answering.
        if (path.compare(0, root.size(), root) != 0) return reply(notFound(), req.keep_alive() && m_parser->is_done());
        m_path = path.substr(root.size());
        m_query = question == std::string_view::npos ? std::string() : std::string(target.substr(question + 1));
        std::size_t limit = verb == http::verb::post ? m_shared->hooks.bodyLimit(m_path) : 0;
        auto length = m_parser->content_length();
        if (length && *length > limit) return refuse(http::status::payload_too_large, "[ERR_TOOBIG]", "request too large");
        m_parser->body_limit(limit);
        if (m_shared->hooks.screen) {
            // The body is read only for a request that may have it.
            ServiceRequest header = requestOf(req);
            HttpServer::parseQuery(m_query, header.params);
            if (auto refusal = m_shared->hooks.screen(header)) {
                m_parser.reset();
                return reply(std::move(*refusal), false);
            }
        }
        if (m_parser->is_done()) return handle();
        // A body this client has no room for is refused now, not after reading what fits.
        // Behind a proxy its clients share the bodies' budgets as they would without it.
        std::string client = clientOf(req);
        if (client != m_account.key()) m_account.setKey(client);
        if (length && !m_shared->memory.fits(client, std::min<std::uint64_t>(*length, limits().spoolAbove))) return busy();
        if (length && *length > limits().spoolAbove && (!m_shared->files.fits(client, 1) || !m_shared->spool.fits(client, *length)))
            return busy();
        std::size_t keep = std::max(m_buffer.size(), kBodyBuffer);
        if (m_buffer.capacity() > keep) m_buffer.shrink_to_fit();
        m_buffer.max_size(keep);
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
                              [self = shared_from_this()](beast::error_code ec, std::size_t read) { self->onBody(ec, read); });
    }

    void onBody(beast::error_code ec, std::size_t read) {
        // A read takes what fits the buffer: it grows (to kBodyBuffer) only for a client
        // that fills it, so one that sends slowly keeps a few hundred bytes.
        if (!ec && read >= m_buffer.capacity() && m_buffer.capacity() < kBodyBuffer)
            m_buffer.reserve(std::min(kBodyBuffer, std::max<std::size_t>(1024, m_buffer.capacity() * 2)));
        if (ec == http::error::body_limit) {
            if (m_parser->get().body().overBudget) return busy();
            return refuse(http::status::payload_too_large, "[ERR_TOOBIG]", "request too large");
        }
        if (ec) return close();
        if (!m_parser->is_done()) return readBody();
        handle();
    }

    // The client: the peer, or the one a trusted proxy names.
    template <class Message>
    std::string clientOf(const Message& req) const {
        if (m_shared->isTrusted(m_address)) {
            auto forwarded = req.find("X-Forwarded-For");
            if (forwarded != req.end()) {
                if (auto client = HttpServer::forwardedClient(std::string_view(forwarded->value().data(), forwarded->value().size())))
                    return *client;
            }
        }
        return m_address;
    }

    template <class Message>
    ServiceRequest requestOf(const Message& req) const {
        ServiceRequest request;
        request.method = std::string(req.method_string());
        request.path = m_path;
        request.remoteAddress = clientOf(req);
        auto type = req[http::field::content_type];
        request.contentType = std::string(type);
        // The app posts its parameter text without a content type; uploads say octet-stream.
        request.bodyIsForm = type.empty() || startsWithNoCase(request.contentType, "application/x-www-form-urlencoded");
        return request;
    }

    // Everything the handler sees, the body included (a spooled upload is read back on
    // the thread that runs it).
    struct Work {
        ServiceRequest request;
        RequestBody::value_type body;
        std::string query;
        bool completed = false;
    };
    static bool complete(Work& work) {
        ServiceRequest& request = work.request;
        work.completed = true;
        std::string body;
        if (!work.body.take(body)) return false;
        // Body parameters first, so that they win over the query.
        if (request.bodyIsForm && !body.empty()) HttpServer::parseQuery(body, request.params);
        else request.body = std::move(body);
        HttpServer::parseQuery(work.query, request.params);
        return true;
    }

    ServiceReply run(Work& work) {
        ServiceReply result;
        try {
            if (!work.completed && !complete(work)) throw std::runtime_error("a spooled body could not be read back");
            result = m_shared->hooks.dispatch(work.request);
        } catch (const std::exception& e) {
            ServerLog::error(std::string("request failed: ") + e.what());
            result.status = 500;
            result.body = errorBody("[ERR_SERVER]", "internal error", 500);
        }
        return result;
    }

    void handle() {
        waiting(false);
        auto& req = m_parser->get();
        m_keepAlive = req.keep_alive();
        auto work = std::make_shared<Work>();
        work->request = requestOf(req);
        work->request.path = std::move(m_path);
        work->body = std::move(req.body());
        work->query = std::move(m_query);
        m_parser.reset();
        m_head = work->request.method == "HEAD";
        // A form in memory is read here, so that where the request runs may depend on it.
        if (!work->body.spooled() && !complete(*work)) return close();
        WorkPlacement place;
        if (m_shared->hooks.place) place = m_shared->hooks.place(work->request);
        if (!place.pool) return finish(run(*work));
        {
            std::lock_guard<std::mutex> lock(m_shared->offloadMutex);
            ++m_shared->offloaded;
            m_shared->pools.insert(place.pool);
        }
        struct Done {
            std::shared_ptr<Shared> shared;
            ~Done() {
                {
                    std::lock_guard<std::mutex> lock(shared->offloadMutex);
                    --shared->offloaded;
                }
                shared->offloadDone.notify_all();
            }
        };
        std::shared_ptr<Done> done(new Done{m_shared});
        bool queued = place.pool->submit(place.key, place.urgent, [self = shared_from_this(), work, done] {
            if (self->m_shared->stopping) return;
            ServiceReply result = self->run(*work);
            asio::post(self->m_stream.get_executor(),
                       [self, result = std::move(result)]() mutable { self->finish(std::move(result)); });
        });
        if (!queued) busy();
    }

    void finish(ServiceReply result) {
        m_account.release();
        reply(std::move(result), m_keepAlive);
    }

    static ServiceReply notFound() {
        ServiceReply r;
        r.status = 404;
        r.body = errorBody("[ERR_HTTP]", "request refused", 404);
        return r;
    }

    void reply(ServiceReply result, bool keepAlive) {
        waiting(false);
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

    // Over a bound: the client is told to come back rather than cut off.
    void busy() { refuse(http::status::service_unavailable, "[ERR_BUSY]", "busy, please retry"); }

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
        waiting(false);
        m_parser.reset();
        m_account.release();
        m_response = {};
        m_response.version(11);
        m_response.result(status);
        m_response.set(http::field::content_type, "application/json");
        if (status == http::status::service_unavailable) m_response.set(http::field::retry_after, std::to_string(limits().retryAfter));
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
        m_stream.expires_never();
        m_stream.socket().shutdown(tcp::socket::shutdown_send, ec);
        m_drainTimer.emplace(m_stream.get_executor());
        m_drainTimer->expires_after(std::chrono::seconds(2));
        m_drainTimer->async_wait([self = shared_from_this()](beast::error_code e) {
            if (!e) self->close();
        });
        drain();
    }

    // Reads and drops what the client still sends, without a buffer (the kernel discards it).
    void drain() {
        m_stream.socket().async_wait(tcp::socket::wait_read, [self = shared_from_this()](beast::error_code ec) {
            if (ec) return self->close();
            ssize_t n = ::recv(self->m_stream.socket().native_handle(), nullptr, 1 << 20, MSG_TRUNC | MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return self->close();
            self->drain();
        });
    }

    void close() {
        beast::error_code ec;
        if (m_drainTimer) m_drainTimer->cancel();
        m_stream.socket().close(ec);
    }

    beast::tcp_stream m_stream;
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<RequestBody>> m_parser;
    http::response<http::string_body> m_response;
    http::response<http::empty_body> m_streamHead;
    std::optional<http::response_serializer<http::empty_body>> m_headSerializer;
    std::shared_ptr<ReplyStream> m_body;
    std::string m_piece;
    std::uint64_t m_streamLeft = 0;
    std::shared_ptr<Shared> m_shared;
    std::string m_address;
    BodyAccount m_account;
    std::string m_path;
    std::string m_query;
    Clock::time_point m_bodyDeadline;
    std::optional<asio::steady_timer> m_drainTimer;
    unsigned m_served = 0;
    bool m_head = false;
    bool m_keepAlive = false;
    bool m_refusal = false;
};

} // namespace

std::shared_ptr<Session> Shared::oldestWaiting(Address& a) {
    std::shared_ptr<Session> best;
    std::int64_t since = std::numeric_limits<std::int64_t>::max();
    for (const auto& weak : a.sessions) {
        auto s = weak.lock();
        if (!s || !s->m_waiting.load(std::memory_order_relaxed)) continue;
        std::int64_t t = s->m_since.load(std::memory_order_relaxed);
        if (t < since) {
            since = t;
            best = std::move(s);
        }
    }
    return best;
}

void Shared::dropSlot(const std::shared_ptr<Session>& victim) {
    auto it = addresses.find(victim->address());
    if (it == addresses.end() || !victim->m_counted) return;
    it->second.sessions.erase(victim->m_slot);
    victim->m_counted = false;
    setCount(it->first, it->second, it->second.count - 1);
    --total;
    ++replaced;
}

bool Shared::admit(const std::shared_ptr<Session>& session, const std::string& address, std::shared_ptr<Session>& victim) {
    std::lock_guard<std::mutex> lock(mutex);
    // A plain iterator, not a structured binding: the lambda below captures it, which clang
    // refuses for a binding.
    auto it = addresses.try_emplace(address).first;
    Address& a = it->second;
    auto giveUp = [&] {
        if (a.count == 0 && a.sessions.empty()) addresses.erase(it);
        ++refused;
        return false;
    };
    if (a.count >= shareOf(addresses.size()) && !isTrusted(address)) {
        // At its share: the address's own oldest idle or slow connection makes room.
        victim = oldestWaiting(a);
        if (!victim) return giveUp();
        dropSlot(victim);
    } else if (total >= limits.maxConnections) {
        // Every slot taken: one goes from the address holding the most.
        int tries = 0;
        for (auto c = byCount.rbegin(); c != byCount.rend() && tries < 16; ++c, ++tries) {
            victim = oldestWaiting(addresses[c->second]);
            if (victim) break;
        }
        if (!victim) return giveUp();
        dropSlot(victim);
    }
    a.sessions.push_front(session);
    session->m_slot = a.sessions.begin();
    session->m_counted = true;
    setCount(address, a, a.count + 1);
    ++total;
    return true;
}

void Shared::release(Session& session) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!session.m_counted) return;
    auto it = addresses.find(session.address());
    if (it == addresses.end()) return;
    it->second.sessions.erase(session.m_slot);
    session.m_counted = false;
    setCount(it->first, it->second, it->second.count - 1);
    --total;
    if (it->second.count == 0 && it->second.sessions.empty()) addresses.erase(it);
}

struct HttpServer::Impl {
    std::shared_ptr<Shared> shared;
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
            // The rest runs on the connection's own strand, so that accepting goes on at
            // once: under a flood of connections this thread does nothing else.
            auto executor = socket.get_executor();
            asio::post(executor, [shared = shared, socket = std::move(socket)]() mutable { admit(shared, std::move(socket)); });
            accept();
        });
    }

    static void admit(const std::shared_ptr<Shared>& shared, tcp::socket socket) {
        beast::error_code ignored;
        auto remote = socket.remote_endpoint(ignored);
        std::string address = ignored ? std::string("?") : remote.address().to_string();
        socket.set_option(tcp::no_delay(true), ignored);
        auto session = std::make_shared<Session>(std::move(socket), shared, address);
        std::shared_ptr<Session> victim;
        if (shared->admit(session, address, victim)) {
            if (victim) victim->evict();
            session->start();
        } else if (shared->refusing.fetch_add(1) < Shared::kMaxRefusing) {
            session->refuseAtOnce();
        } else {
            --shared->refusing; // too many answers under way: just close
        }
    }
};

HttpServer::HttpServer(Limits limits, Hooks hooks) : m_impl(std::make_unique<Impl>()) {
    unsigned threads = limits.threads;
    if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 2u, 16u);
    m_impl->threadCount = threads;
    m_impl->shared = std::make_shared<Shared>(limits, std::move(hooks));
    m_impl->io = std::make_unique<asio::io_context>(static_cast<int>(threads));
}

HttpServer::~HttpServer() { stop(); }

// Returns the port bound, or -1 after logging the reason. Port 0 lets the system choose, and the
// result tells which it took. The host must be a numeric address: names such as "localhost" are
// not resolved.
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
    // A step runs only if those before it succeeded, so ec still holds the first error when it is
    // logged. reuse_address lets a restarted service bind while old connections linger.
    if (!ec) acceptor->set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor->bind(endpoint, ec);
    if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        ServerLog::error("HttpServer::listen() - " + host + ":" + std::to_string(port) + ": " + ec.message());
        return -1;
    }
    int bound = acceptor->local_endpoint().port();
    // Handed over only once it is listening, so start() does nothing after a failed first
    // listen().
    m_impl->acceptor = std::move(acceptor);
    // The timer shares the acceptor's strand, so a retry and an accept handler do not run at the
    // same time.
    m_impl->retry = std::make_unique<asio::steady_timer>(m_impl->acceptor->get_executor());
    return bound;
}

void HttpServer::start() {
    // Does nothing without a listening acceptor or when the threads already run.
    if (!m_impl->acceptor || !m_impl->threads.empty()) return;
    // Queued before the threads exist: run() returns at once when there is no work, and the
    // threads would end.
    asio::dispatch(m_impl->acceptor->get_executor(), [impl = m_impl.get()] { impl->accept(); });
    for (unsigned i = 0; i < m_impl->threadCount; ++i) {
        m_impl->threads.emplace_back([io = m_impl->io.get()] {
            // An exception from a handler leaves run(). It is logged and the thread goes back in,
            // so one failure does not shrink the pool; a normal return ends the thread.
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
    auto& shared = *m_impl->shared;
    shared.stopping = true;
    m_impl->io->stop();
    for (auto& t : m_impl->threads) t.join();
    m_impl->threads.clear();
    // Requests waiting in a pool are dropped, running ones finish; then every connection
    // can go with the context.
    std::set<WorkPool*> pools;
    {
        std::lock_guard<std::mutex> lock(shared.offloadMutex);
        pools = shared.pools;
    }
    for (WorkPool* pool : pools) pool->discardQueued();
    {
        std::unique_lock<std::mutex> lock(shared.offloadMutex);
        shared.offloadDone.wait(lock, [&] { return shared.offloaded == 0; });
    }
    // Pending operations (and with them every connection) go with the context.
    m_impl->retry.reset();
    m_impl->acceptor.reset();
    m_impl->io.reset();
}

HttpServer::Stats HttpServer::stats() const {
    auto& shared = *m_impl->shared;
    Stats out;
    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        out.connections = shared.total;
        out.addresses = static_cast<unsigned>(shared.addresses.size());
        out.replaced = shared.replaced;
        out.refused = shared.refused;
    }
    out.bodyMemory = static_cast<std::size_t>(shared.memory.used());
    out.bodySpooled = shared.spool.used();
    out.spoolFiles = static_cast<unsigned>(shared.files.used());
    return out;
}

} // namespace server
