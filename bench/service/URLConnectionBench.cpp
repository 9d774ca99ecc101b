// 1000 small service requests to a local server, sent one after the other: through
// URLConnection (base address, common parameters, time-out, reply parsing, main-thread
// delivery), through the engine's HTTP client alone, and through one bare libcurl easy
// handle, as GETs (argument 0) and as POSTs with the usual parameter text (argument 1).
// Goal: URLConnection within 1.2x of the bare handle. Also the cost of reading a typical
// 2 KB reply (goal: under 1 % of a 25 ms frame, i.e. 250 us).
#include "frame/Globals.h"
#include "service/SecretRedaction.h"
#include "service/URLConnection.h"

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/io/Settings.h"
#include "engine/net/HttpClient.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <filesystem>
#include <thread>
#include <unistd.h>

namespace {

// One benchmark iteration sends this many requests; SetItemsProcessed multiplies by it again, so
// the reported rate is in requests, not iterations.
constexpr int kRequests = 1000;
// Ends with the question mark, so a GET address is made by appending kParameters directly; a POST
// keeps the bare mark at the end of its address.
const char* const kPath = "events/getEventList.php?";
const char* const kParameters = "auth=A1&EvtID=5";
const char* const kSmallReply = R"({"stat":"OK","cnt":1})";

// Answers any GET or POST with the same short JSON on a thread of its own, so the variants differ
// only in the client code.
class LocalServer {
public:
    LocalServer() {
        // A low limit would make the server close the connection during a run, and reconnecting
        // would be timed too. 100000 covers 100 iterations of 1000 requests on one connection.
        m_server.set_keep_alive_max_count(100000);
        m_server.set_tcp_nodelay(true);
        auto reply = [](const httplib::Request&, httplib::Response& res) { res.set_content(kSmallReply, "application/json"); };
        m_server.Get(".*", reply);
        m_server.Post(".*", reply);
        // Binding comes before the thread starts, so m_port is known when base() is first called.
        // The system picks a free port.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        // The constructor then polls until the server is running, so no request can be sent before
        // it listens.
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    // The client goes first, while the server can still answer it. stop() makes
    // listen_after_bind() return; without it join() would block, and destroying an unjoined thread
    // would end the process.
    ~LocalServer() {
        engine::HttpClient::getInstance().shutdown();
        m_server.stop();
        m_thread.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/mem/svcs/"; }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

LocalServer& server() {
    static LocalServer instance;
    return instance;
}

// Each benchmark calls this, and the library may enter a benchmark function several times, so only
// the first call does the work. Its thread becomes the main thread, the one on which waitFor()
// later drains.
void setUpApp() {
    static bool done = false;
    if (done) return;
    done = true;
    engine::MainThread::setMainThreadToCurrent();
    installSecretRedaction();
    engine::Log::setEchoToStderr(false); // the terminal is not what is measured
    auto dir = std::filesystem::temp_directory_path() / ("service-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    engine::Settings::getInstance().open((dir / "settings.json").string());
    // The settings must be open by now. The call to server() starts the local server if nothing
    // has used it yet.
    engine::Settings::getInstance().setStringForKey(URLConnection::kBaseAddressKey, server().base());
    URLConnection::setNetworkStateSource([] { return true; });
}

// What goes on the wire: the same URL and body for every variant.
struct Wire {
    // An empty body marks a GET, which the other variants test for. The GET address ends in
    // "getEventList.php?auth=A1&EvtID=5"; the POST address ends at the question mark, and its body
    // is "auth=A1&EvtID=5" followed by the common parameters.
    explicit Wire(bool post) {
        if (post) {
            url = server().base() + kPath;
            body = kParameters + URLConnection::commonParameters();
        } else {
            url = server().base() + kPath + kParameters;
        }
    }
    std::string url, body;
};

// The flag is a plain bool taken by reference: it is set by a callback that drain() runs on this
// same thread. When nothing was queued the loop yields instead of sleeping, since a sleep would
// add its own length to the measured latency.
void waitFor(const bool& done) {
    while (!done) {
        if (engine::MainThread::drain() == 0) std::this_thread::yield();
    }
}

void BM_URLConnection(benchmark::State& state) {
    setUpApp();
    const bool post = state.range(0) == 1;
    const Wire wire(post);
    Globals* sender = Globals::getInstance();
    for (auto _ : state) {
        int failures = 0;
        for (int i = 0; i < kRequests; ++i) {
            // The callback holds references to done and failures. waitFor() keeps this scope alive
            // until it has run, and also keeps requests from overlapping.
            bool done = false;
            auto callback = [&](ResponsePackage package) {
                done = true;
                // The && binds tighter than the conditional, so both tests together choose 0 or 1.
                // Reading "stat" makes the parsed reply part of the check.
                failures += package.error == REQUEST_ERROR_NONE && package.value["stat"] == "OK" ? 0 : 1;
            };
            // The POST hands over path and parameters separately; the GET hands over the finished
            // address with empty parameters.
            if (post) URLConnection::sendRequest(sender, kPath, kParameters, callback, "", true, false);
            else URLConnection::sendRequest(sender, wire.url, "", callback, "", false, false);
            waitFor(done);
        }
        if (failures) state.SkipWithError("requests failed");
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
}
// Much of the time is spent waiting for other threads, which this thread's CPU time would not
// show, hence real time.
BENCHMARK(BM_URLConnection)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The engine's client alone: what URLConnection adds is the difference.
void BM_HttpClient(benchmark::State& state) {
    setUpApp();
    const Wire wire(state.range(0) == 1);
    engine::HttpRequest request;
    request.url = wire.url;
    if (!wire.body.empty()) {
        request.method = engine::HttpRequest::Method::POST;
        request.body.assign(wire.body.begin(), wire.body.end());
    }
    auto& client = engine::HttpClient::getInstance();
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            bool done = false;
            // Any response ends the wait. Its body is not parsed, so parsing stays on the
            // URLConnection side of the comparison.
            client.send(request, [&](const engine::HttpResponse&) { done = true; });
            waitFor(done);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
}
BENCHMARK(BM_HttpClient)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// libcurl may call this several times for one reply, so it appends. Returning anything but the
// full byte count would make the transfer fail.
size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

void BM_BareLibcurlHandle(benchmark::State& state) {
    setUpApp();
    const Wire wire(state.range(0) == 1);
    CURL* easy = curl_easy_init();
    std::string reply;
    curl_easy_setopt(easy, CURLOPT_URL, wire.url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_TCP_NODELAY, 1L);
    // A header name with nothing after the colon removes that header, so libcurl never pauses a
    // POST to wait for a "100 Continue". The list must live until the last transfer and is freed
    // after the loop.
    curl_slist* headers = curl_slist_append(nullptr, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    if (!wire.body.empty()) {
        // libcurl keeps the pointer and does not copy the text, so wire has to outlive the
        // transfers. Setting this option also turns the request into a POST.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, wire.body.c_str());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(wire.body.size()));
    }
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &reply);
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            // Without this, replies would pile up in one growing string, since collect() only
            // appends.
            reply.clear();
            if (curl_easy_perform(easy) != CURLE_OK) state.SkipWithError("request failed");
        }
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
    state.SetItemsProcessed(state.iterations() * kRequests);
}
BENCHMARK(BM_BareLibcurlHandle)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// An event-list reply of about 2 KB, as the service sends it.
std::string typicalReply() {
    std::string events;
    // Nine events match the "cnt":9 in the closing text. The index is also the last digit of the
    // date, giving days 10 to 18, so it must stay a single digit.
    for (int i = 0; i < 9; ++i) {
        if (i) events += ",";
        events += R"({"EvtID":"1000000000)" + std::to_string(i) + R"(","EvtName":"Summer party )" + std::to_string(i) +
                  R"(","EvtDesc":"Bring a friend and a camera","EvtLoc":"Riverside Park",)"
                  R"("EvtStartTime":"2026-07-1)" + std::to_string(i) + R"( 18:30","EvtType":"3","EvtTheme":"Blue",)"
                  R"("EvtImageMask":"1101101","Priv":"2"})";
    }
    return R"({"stat":"OK","evtlst":{"evt":[)" + events + R"(]},"cnt":9})";
}

// Everything done with a reply on the main thread: status checks, log lines, copying, parsing.
void BM_ReadTypical2KBReply(benchmark::State& state) {
    setUpApp();
    engine::HttpResponse response;
    std::string text = typicalReply();
    response.body.assign(text.begin(), text.end());
    // Set by hand as for a successful transfer, so that classifyResponse() goes on to read the
    // body.
    response.succeeded = true;
    response.statusCode = 200;
    for (auto _ : state) {
        ResponsePackage package = URLConnection::classifyResponse(&response);
        if (package.error != REQUEST_ERROR_NONE) state.SkipWithError("reply not read");
        benchmark::DoNotOptimize(package);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    // Shows the real size of the text beside the time, which is in microseconds and compares
    // directly with the 250 us goal.
    state.counters["reply_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReadTypical2KBReply)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
