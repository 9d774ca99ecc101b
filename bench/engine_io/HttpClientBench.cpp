// 1000 small GETs against a local server: through HttpClient (worker thread, main-thread
// delivery) and through one bare libcurl easy handle. Compare the two times; the client
// should stay within 1.2x of the bare handle.
#include "engine/base/MainThread.h"
#include "engine/net/HttpClient.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <thread>

namespace {

constexpr int kRequests = 1000;

// Serves the tiny reply from its own thread, so the benchmark thread is free to drive the client.
class LocalServer {
public:
    LocalServer() {
        // One connection may carry 100000 requests, so this limit costs at most one reconnect per
        // 100 rounds of 1000.
        m_server.set_keep_alive_max_count(100000);
        m_server.set_tcp_nodelay(true);
        m_server.Get("/small", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
        // Binding before the thread starts means m_port is set by the time url() can be called.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~LocalServer() {
        engine::HttpClient::getInstance().shutdown(); // closes its kept-alive connections
        // stop() ends listen_after_bind(); without it join() would never return.
        m_server.stop();
        m_thread.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/small"; }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

LocalServer& server() {
    static LocalServer instance;
    return instance;
}

// One request at a time: the next send waits until the last callback has run, so this times the
// full round trip with its handover between threads.
void BM_HttpClientSequential(benchmark::State& state) {
    engine::MainThread::setMainThreadToCurrent();
    auto& client = engine::HttpClient::getInstance();
    engine::HttpRequest request;
    request.url = server().url();
    for (auto _ : state) {
        int failures = 0;
        for (int i = 0; i < kRequests; ++i) {
            bool done = false;
            // The callback writes to done and failures on this stack, so the loop below must not
            // end before it has run.
            client.send(request, [&](const engine::HttpResponse& response) {
                done = true;
                failures += response.succeeded ? 0 : 1;
            });
            while (!done) {
                if (engine::MainThread::drain() == 0) std::this_thread::yield();
            }
        }
        if (failures) state.SkipWithError("requests failed");
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
}
// Wall time, because the worker and server threads do part of the work.
BENCHMARK(BM_HttpClientSequential)->Unit(benchmark::kMillisecond)->UseRealTime();

// Queues all 1000 requests before waiting. The callbacks run inside drain() on this thread, so
// delivered can be a plain int.
void BM_HttpClientBurst(benchmark::State& state) {
    engine::MainThread::setMainThreadToCurrent();
    auto& client = engine::HttpClient::getInstance();
    engine::HttpRequest request;
    request.url = server().url();
    for (auto _ : state) {
        int delivered = 0;
        for (int i = 0; i < kRequests; ++i) client.send(request, [&](const engine::HttpResponse&) { ++delivered; });
        while (delivered < kRequests) {
            if (engine::MainThread::drain() == 0) std::this_thread::yield();
        }
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
}
BENCHMARK(BM_HttpClientBurst)->Unit(benchmark::kMillisecond)->UseRealTime();

// libcurl takes a return value other than size * count as a write error and aborts the transfer.
size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// Reusing one handle lets libcurl keep the connection open between requests. curl_easy_perform()
// blocks, so no handover between threads is timed.
void BM_BareLibcurlHandle(benchmark::State& state) {
    std::string url = server().url();
    CURL* easy = curl_easy_init();
    std::string body;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            body.clear();
            if (curl_easy_perform(easy) != CURLE_OK) state.SkipWithError("request failed");
        }
    }
    curl_easy_cleanup(easy);
    state.SetItemsProcessed(state.iterations() * kRequests);
}
BENCHMARK(BM_BareLibcurlHandle)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
