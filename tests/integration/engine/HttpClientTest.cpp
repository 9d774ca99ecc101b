/*
 * Runs the shared HttpClient against a real httplib server on a loopback port in the same process.
 * A request leaves the test thread, a server thread answers it, and the completion waits in the
 * MainThread queue until the test drains it, so a test that never drains never sees its callback.
 * State touched by server handlers is guarded by mutexes, while callback results need none because
 * they arrive on the draining thread. The client outlives the single test, so teardown shuts it
 * down before the server stops.
 */
#include "engine/base/MainThread.h"
#include "engine/net/HttpClient.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;
using engine::MainThread;

namespace {

// What the server saw of the last POST.
struct Received {
    // Guards the fields below: a server thread writes them and the test thread reads them.
    std::mutex mutex;
    std::string body;
    std::string token;
    std::string contentType;
};

// Every test gets its own server and port, but the client is one instance for the whole process,
// so a test must not leave requests behind.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Callbacks are delivered on the thread named here, which has to be the one that later
        // drains.
        MainThread::setMainThreadToCurrent();
        // Drops work still queued from before, so it cannot run in the middle of this test.
        MainThread::drain();
        server.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("X-Greeting", "hi there");
            res.set_content("hello", "text/plain");
        });
        server.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(received.mutex);
                received.body = req.body;
                received.token = req.get_header_value("X-Token");
                received.contentType = req.get_header_value("Content-Type");
            }
            // Sending the same bytes back lets one request check both directions.
            res.set_content(req.body, "application/octet-stream");
        });
        // The captured digits become the status, so /status/404 answers 404 with a body.
        server.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            res.set_content("status body", "text/plain");
        });
        server.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
        server.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
        // Holds the request open until releaseSlow(). slowArrived tells a test that the request
        // has reached the server and is truly in flight.
        server.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(slowMutex);
            slowArrived = true;
            slowChanged.notify_all();
            // Waiting gives up the mutex, which releaseSlow() needs. The predicate also covers a
            // release that came before the wait.
            slowChanged.wait(lock, [this] { return slowReleased; });
            res.set_content("late", "text/plain");
        });
        // 8 << 20 is 8,388,608 bytes, well above the largest body posted here.
        server.set_payload_max_length(8 << 20);
        // Binding happens before the thread starts, so the port is known when base is built.
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        serverThread = std::thread([this] { server.listen_after_bind(); });
        base = "http://127.0.0.1:" + std::to_string(port);
    }

    void TearDown() override {
        // A handler still blocked in /slow would keep the server thread from ending, and the join
        // below would hang.
        releaseSlow();
        // Closing the client's cached connections lets the server stop without waiting out keep-alive.
        HttpClient::getInstance().shutdown();
        server.stop();
        serverThread.join();
        // Completions posted before the shutdown are cleared here, while the fixture still exists.
        MainThread::drain();
    }

    // The flag stays set, so later /slow requests in the same test answer at once and a second
    // call does no harm.
    void releaseSlow() {
        std::lock_guard lock(slowMutex);
        slowReleased = true;
        slowChanged.notify_all();
    }

    // Sends and drains the main-thread queue on this thread until the callback ran.
    HttpResponse fetch(HttpRequest request) {
        std::optional<HttpResponse> response;
        // The callback runs inside waitUntil() on this thread, so response needs no lock.
        HttpClient::getInstance().send(std::move(request), [&](const HttpResponse& r) { response = r; });
        waitUntil([&] { return response.has_value(); });
        EXPECT_TRUE(response.has_value()) << "no response within 10 s";
        // After a timeout the test is already marked failed, and the default response lets it go
        // on without reading an empty optional.
        return response.value_or(HttpResponse{});
    }

    // Drains and sleeps in turn until the predicate holds. It gives up silently after 10 seconds,
    // so callers check the outcome themselves. The predicate is tested first, so nothing is
    // drained when it already holds.
    template <typename Predicate> static void waitUntil(Predicate done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            MainThread::drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    static HttpRequest get(const std::string& url) {
        HttpRequest request;
        request.url = url;
        return request;
    }

    httplib::Server server;
    std::thread serverThread;
    int port = 0;
    std::string base;
    Received received;
    std::mutex slowMutex;
    std::condition_variable slowChanged;
    bool slowArrived = false;
    bool slowReleased = false;
};

// Looks for the first "Name: value" line, ignoring case, and returns "" when there is none. For
// "X-Greeting: hi there" the name has 10 characters, so 11 are compared with the colon, and the
// value starts at index 12 after the space.
std::string headerValue(const HttpResponse& response, const std::string& name) {
    for (const auto& line : response.headers)
        if (line.size() > name.size() && strncasecmp(line.c_str(), (name + ":").c_str(), name.size() + 1) == 0)
            return line.substr(line.find_first_not_of(' ', name.size() + 1));
    return "";
}

TEST_F(HttpClientTest, GetDeliversStatusBodyAndHeaders) {
    HttpResponse response = fetch(get(base + "/hello"));
    EXPECT_TRUE(response.succeeded) << response.errorText;
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(std::string(response.body.begin(), response.body.end()), "hello");
    EXPECT_EQ(headerValue(response, "X-Greeting"), "hi there");
    EXPECT_EQ(response.errorText, "");

    // The client follows the redirect itself: the caller sees the 200 and body of /hello, not the
    // redirect status.
    HttpResponse redirected = fetch(get(base + "/moved"));
    EXPECT_EQ(redirected.statusCode, 200);
    EXPECT_EQ(std::string(redirected.body.begin(), redirected.body.end()), "hello");
}

TEST_F(HttpClientTest, PostSendsHeaderLinesAndABinaryBodyByteExact) {
    HttpRequest request;
    request.method = HttpRequest::Method::POST;
    request.url = base + "/echo";
    request.headers = {"X-Token: abc123", "Content-Type: application/octet-stream"};
    // Three rounds of all 256 byte values give 768 bytes, so text handling that stops at a zero or
    // rewrites line ends would show.
    for (int round = 0; round < 3; ++round)
        for (int b = 0; b < 256; ++b) request.body.push_back(static_cast<std::uint8_t>(b)); // zeros, CR, LF, 0xFF
    // The cast keeps the low 8 bits, so i = 9 gives 279 - 256 = 23. The whole body comes to
    // 200,768 bytes.
    for (int i = 0; i < 200000; ++i) request.body.push_back(static_cast<std::uint8_t>(i * 31)); // past any small buffer
    std::string sent(request.body.begin(), request.body.end());

    HttpResponse response = fetch(request);
    EXPECT_TRUE(response.succeeded) << response.errorText;
    {
        std::lock_guard lock(received.mutex);
        EXPECT_EQ(received.body.size(), sent.size());
        // Comparing inside EXPECT_TRUE keeps a failure from printing the whole binary body.
        EXPECT_TRUE(received.body == sent);
        EXPECT_EQ(received.token, "abc123");
        EXPECT_EQ(received.contentType, "application/octet-stream");
    }
    EXPECT_TRUE(std::string(response.body.begin(), response.body.end()) == sent);

    // A POST without any body is still a valid request and must not be taken for a failure.
    HttpRequest empty;
    empty.method = HttpRequest::Method::POST;
    empty.url = base + "/echo";
    HttpResponse emptyResponse = fetch(empty);
    EXPECT_TRUE(emptyResponse.succeeded) << emptyResponse.errorText;
    EXPECT_TRUE(emptyResponse.body.empty());
}

TEST_F(HttpClientTest, StatusCodesDecideSuccess) {
    struct Case {
        std::string path;
        long status;
        bool succeeded;
        std::string error;
        std::string body;
    };
    // 200 and 201 count as success and leave the error text empty. 404 and 503 fail with a text
    // built from the status, yet their body is still delivered.
    const Case cases[] = {
        {"/status/404", 404, false, "HTTP status 404", "status body"},
        {"/status/503", 503, false, "HTTP status 503", "status body"},
        {"/status/201", 201, true, "", "status body"},
        {"/empty", 200, true, "", ""},
    };
    for (const auto& c : cases) {
        HttpResponse response = fetch(get(base + c.path));
        EXPECT_EQ(response.statusCode, c.status) << c.path;
        EXPECT_EQ(response.succeeded, c.succeeded) << c.path;
        EXPECT_EQ(response.errorText, c.error) << c.path;
        EXPECT_EQ(std::string(response.body.begin(), response.body.end()), c.body) << c.path;
    }
}

// Gets a port that refuses connections: the system assigns a free one, it is read back, and the
// socket is closed without ever listening.
int closedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    // Zeroing the address leaves the port at 0, which asks the system to choose.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd); // nothing listens there any more
    // The port is held in network byte order and has to be turned round before it goes into a URL.
    return ntohs(address.sin_port);
}

TEST_F(HttpClientTest, TransportFailuresCarryLibcurlsErrorText) {
    HttpResponse refused = fetch(get("http://127.0.0.1:" + std::to_string(closedPort()) + "/"));
    EXPECT_FALSE(refused.succeeded);
    // Status 0 marks a request that never got an HTTP answer.
    EXPECT_EQ(refused.statusCode, 0);
    // Leaving out the first letter matches both "Connect" and "connect".
    EXPECT_NE(refused.errorText.find("onnect"), std::string::npos) << refused.errorText;

    // The .invalid top-level domain is reserved and never resolves, so this fails in name lookup.
    HttpResponse unknownHost = fetch(get("http://no-such-host.invalid/"));
    EXPECT_FALSE(unknownHost.succeeded);
    EXPECT_NE(unknownHost.errorText.find("resolve"), std::string::npos) << unknownHost.errorText;

    // TLS spoken to a plain HTTP server.
    HttpResponse notTls = fetch(get("https://127.0.0.1:" + std::to_string(port) + "/hello"));
    EXPECT_FALSE(notTls.succeeded);
    EXPECT_FALSE(notTls.errorText.empty());

    // libcurl can read file URLs, so the client has to refuse the scheme and deliver no content.
    HttpResponse badScheme = fetch(get("file:///etc/passwd"));
    EXPECT_FALSE(badScheme.succeeded);
    EXPECT_TRUE(badScheme.body.empty());
}

// A throw-away self-signed certificate for 127.0.0.1.
bool writeSelfSignedCertificate(const std::string& certPath, const std::string& keyPath) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    if (!key || !cert) return false;
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from a minute ago until an hour ahead, so the dates give no ground for refusal and
    // only the missing trust remains.
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer equal to subject, signed with its own key, is what makes the certificate self-signed.
    X509_set_issuer_name(cert, name);
    // Signing covers the fields set above, so it comes after them. It returns the signature
    // length, or 0 on failure.
    bool ok = X509_sign(cert, key, EVP_sha256()) > 0;
    FILE* certFile = fopen(certPath.c_str(), "w");
    FILE* keyFile = fopen(keyPath.c_str(), "w");
    ok = ok && certFile && keyFile && PEM_write_X509(certFile, cert) &&
         PEM_write_PrivateKey(keyFile, key, nullptr, nullptr, 0, nullptr, nullptr);
    if (certFile) fclose(certFile);
    if (keyFile) fclose(keyFile);
    X509_free(cert);
    EVP_PKEY_free(key);
    return ok;
}

TEST_F(HttpClientTest, UntrustedCertificateIsRefused) {
    // mkdtemp() writes the final name over the X characters, so this must be a writable array.
    char folder[] = "/tmp/http-tls-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string cert = std::string(folder) + "/cert.pem", key = std::string(folder) + "/key.pem";
    ASSERT_TRUE(writeSelfSignedCertificate(cert, key));
    httplib::SSLServer tlsServer(cert.c_str(), key.c_str());
    // The server loaded both files in its constructor, so they can go before it starts.
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(tlsServer.is_valid());
    bool served = false;
    tlsServer.Get("/secret", [&](const httplib::Request&, httplib::Response& res) {
        served = true;
        res.set_content("secret", "text/plain");
    });
    int tlsPort = tlsServer.bind_to_any_port("127.0.0.1");
    std::thread tlsThread([&] { tlsServer.listen_after_bind(); });

    HttpResponse response = fetch(get("https://127.0.0.1:" + std::to_string(tlsPort) + "/secret"));
    // The thread is joined before any check, which also makes it valid to read served without a
    // lock.
    tlsServer.stop();
    tlsThread.join();
    EXPECT_FALSE(response.succeeded);
    EXPECT_FALSE(served);
    // The text ties the failure to the certificate; a server that could not be reached would also
    // leave served false.
    EXPECT_NE(response.errorText.find("certificate"), std::string::npos) << response.errorText;
}

TEST_F(HttpClientTest, CompletionRunsOnlyWhenTheMainThreadDrains) {
    auto& client = HttpClient::getInstance();
    std::thread::id callbackThread;
    int calls = 0;
    client.send(get(base + "/hello"), [&](const HttpResponse& response) {
        callbackThread = std::this_thread::get_id();
        EXPECT_TRUE(MainThread::isMainThread());
        EXPECT_TRUE(response.succeeded);
        ++calls;
    });
    // The client counts a request from send() until its callback is delivered, not just until the
    // transfer ends.
    EXPECT_EQ(client.pendingCount(), 1);
    // Wait for the worker to post the completion, without draining.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (MainThread::pendingCount() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(MainThread::pendingCount(), 1);
    // Leaves time for a callback wrongly run on the worker thread to show up in calls.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(client.pendingCount(), 1); // posted is not yet delivered

    MainThread::drain();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(callbackThread, std::this_thread::get_id());
    EXPECT_EQ(client.pendingCount(), 0);
}

TEST_F(HttpClientTest, ManyConcurrentRequestsEachGetTheirOwnAnswer) {
    auto& client = HttpClient::getInstance();
    constexpr int kCount = 60;
    std::vector<std::string> answers(kCount);
    int delivered = 0;
    for (int i = 0; i < kCount; ++i) {
        HttpRequest request;
        request.method = HttpRequest::Method::POST;
        request.url = base + "/echo";
        std::string text = "request " + std::to_string(i);
        request.body.assign(text.begin(), text.end());
        // i is captured by value so each callback fills its own slot, whatever order the answers
        // arrive in.
        client.send(std::move(request), [&, i](const HttpResponse& response) {
            answers[i].assign(response.body.begin(), response.body.end());
            ++delivered;
        });
    }
    // Holds even if some answers are already back, because nothing has been drained yet.
    EXPECT_EQ(client.pendingCount(), kCount);
    waitUntil([&] { return delivered == kCount; });
    ASSERT_EQ(delivered, kCount);
    for (int i = 0; i < kCount; ++i) EXPECT_EQ(answers[i], "request " + std::to_string(i));
    EXPECT_EQ(client.pendingCount(), 0);
}

TEST_F(HttpClientTest, ShutdownAbandonsTransfersInFlightAndALaterSendStillWorks) {
    auto& client = HttpClient::getInstance();
    bool called = false;
    client.send(get(base + "/slow"), [&](const HttpResponse&) { called = true; });
    {
        // Shutting down before the server has the request would not test a running transfer.
        std::unique_lock lock(slowMutex);
        ASSERT_TRUE(slowChanged.wait_for(lock, std::chrono::seconds(10), [this] { return slowArrived; }));
    }
    client.shutdown();
    EXPECT_EQ(client.pendingCount(), 0);
    // Lets the held handler answer the abandoned request; the pause and drain then give a stray
    // completion its chance to appear.
    releaseSlow();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    MainThread::drain();
    EXPECT_FALSE(called);

    HttpResponse response = fetch(get(base + "/hello"));
    EXPECT_TRUE(response.succeeded) << response.errorText;
}

} // namespace

// Cancelling works in two stages: the callback is destroyed and the request uncounted before
// cancel() returns, while the transfer itself ends a little later.
TEST_F(HttpClientTest, CancelDropsTheCallbackAtOnceAndEndsTheTransfer) {
    auto& client = HttpClient::getInstance();
    auto owned = std::make_shared<int>(0);
    std::weak_ptr<int> capture = owned;
    bool called = false;
    // Moving owned leaves the callback as its only holder, so the weak pointer expires exactly
    // when the callback is destroyed.
    std::uint64_t id = client.send(get(base + "/slow"), [&, owned = std::move(owned)](const HttpResponse&) { called = true; });
    {
        std::unique_lock lock(slowMutex);
        ASSERT_TRUE(slowChanged.wait_for(lock, std::chrono::seconds(10), [this] { return slowArrived; }));
    }
    EXPECT_TRUE(client.cancel(id));
    EXPECT_TRUE(capture.expired()) << "the callback and what it holds are released by cancel()";
    EXPECT_EQ(client.pendingCount(), 0);
    EXPECT_FALSE(client.cancel(id)) << "a second cancel finds nothing";
    // transfersInFlight() may still be above zero after cancel(), so it is polled rather than
    // checked at once.
    waitUntil([&] { return client.transfersInFlight() == 0; });
    EXPECT_EQ(client.transfersInFlight(), 0);
    releaseSlow(); // the answer comes after the cancel: it must not be delivered
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    MainThread::drain();
    EXPECT_FALSE(called);

    HttpResponse response = fetch(get(base + "/hello"));
    EXPECT_TRUE(response.succeeded) << response.errorText;
}

TEST_F(HttpClientTest, CancelBeforeTheWorkerStartsTheTransferSendsNothing) {
    auto& client = HttpClient::getInstance();
    // A first completed request means the loop below does not depend on how long the worker takes
    // to start.
    fetch(get(base + "/hello")); // the worker exists
    bool called = false;
    // Each request is cancelled right after it is sent, twenty times over, to give the worker many
    // chances to meet an already cancelled one.
    for (int i = 0; i < 20; ++i) client.cancel(client.send(get(base + "/slow"), [&](const HttpResponse&) { called = true; }));
    waitUntil([&] { return client.transfersInFlight() == 0; });
    EXPECT_EQ(client.transfersInFlight(), 0);
    MainThread::drain();
    EXPECT_FALSE(called);
}
