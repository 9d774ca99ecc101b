// cpp-httplib set up like the service (TCP_NODELAY, keep-alive), as the baseline the
// service's throughput is compared with: /big answers a POST with a reply of the size given
// (argument 2, default 24 KiB), the same method and transfer as the event list it is
// compared with; /hello is the classic 12-byte hello world.
#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    int port = argc > 1 ? std::atoi(argv[1]) : 0;
    httplib::Server server;
    server.set_tcp_nodelay(true);
    server.set_keep_alive_max_count(100000);
    server.Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("Hello World!", "text/plain"); });
    server.Post("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("Hello World!", "text/plain"); });
    // The same transfer size as the event list of the benchmark user, to show what the
    // transport alone costs for it.
    long size = argc > 2 ? std::atol(argv[2]) : 24 * 1024;
    static std::string big;
    big.assign(static_cast<size_t>(size > 0 ? size : 24 * 1024), 'x');
    server.Get("/big", [](const httplib::Request&, httplib::Response& res) { res.set_content(big, "application/json"); });
    server.Post("/big", [](const httplib::Request&, httplib::Response& res) { res.set_content(big, "application/json"); });
    int bound = port == 0 ? server.bind_to_any_port("127.0.0.1") : (server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) return 1;
    std::printf("%d\n", bound);
    std::fflush(stdout);
    server.listen_after_bind();
    return 0;
}
