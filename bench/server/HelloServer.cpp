// A Boost.Beast hello world, set up like the service's transport (asynchronous, one
// strand per connection, the same number of threads, TCP_NODELAY, keep-alive), as the
// baseline the service's throughput is compared with: /hello is the classic 12-byte hello
// world, /big answers GET or POST with a reply of the size given (default 24 KiB), the same
// method and transfer as the event list it is compared with.
//   server_hello_bench [PORT] [BIG_BYTES] [THREADS]   prints the port it listens on
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

std::string g_big(24 * 1024, 'x');

class Session : public std::enable_shared_from_this<Session> {
public:
    explicit Session(tcp::socket socket) : m_stream(std::move(socket)) {}
    void start() { read(); }

private:
    void read() {
        m_request = {};
        m_stream.expires_after(std::chrono::seconds(10));
        http::async_read(m_stream, m_buffer, m_request, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->close();
            self->respond();
        });
    }
    void respond() {
        m_response = {};
        m_response.version(11);
        m_response.result(http::status::ok);
        bool big = m_request.target() == "/big";
        m_response.set(http::field::content_type, big ? "application/json" : "text/plain");
        m_response.body() = big ? g_big : std::string("Hello World!");
        m_response.keep_alive(m_request.keep_alive());
        m_response.prepare_payload();
        http::async_write(m_stream, m_response, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec || !self->m_response.keep_alive()) return self->close();
            self->read();
        });
    }
    void close() {
        beast::error_code ec;
        m_stream.socket().shutdown(tcp::socket::shutdown_send, ec);
    }

    beast::tcp_stream m_stream;
    beast::flat_buffer m_buffer;
    http::request<http::string_body> m_request;
    http::response<http::string_body> m_response;
};

void accept(tcp::acceptor& acceptor, asio::io_context& io) {
    acceptor.async_accept(asio::make_strand(io), [&acceptor, &io](beast::error_code ec, tcp::socket socket) {
        if (!ec) {
            socket.set_option(tcp::no_delay(true), ec);
            std::make_shared<Session>(std::move(socket))->start();
        }
        accept(acceptor, io);
    });
}

} // namespace

int main(int argc, char** argv) {
    int port = argc > 1 ? std::atoi(argv[1]) : 0;
    long big = argc > 2 ? std::atol(argv[2]) : 0;
    if (big > 0) g_big.assign(static_cast<std::size_t>(big), 'x');
    unsigned threads = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3]))
                                : std::clamp(std::thread::hardware_concurrency(), 2u, 16u);
    asio::io_context io(static_cast<int>(threads));
    tcp::acceptor acceptor(asio::make_strand(io));
    tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port));
    acceptor.open(endpoint.protocol());
    acceptor.set_option(asio::socket_base::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen(asio::socket_base::max_listen_connections);
    std::printf("%d\n", acceptor.local_endpoint().port());
    std::fflush(stdout);
    accept(acceptor, io);
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < threads; ++i) pool.emplace_back([&io] { io.run(); });
    for (auto& t : pool) t.join();
    return 0;
}
