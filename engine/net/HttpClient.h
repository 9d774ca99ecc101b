#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct HttpRequest {
    enum class Method { GET, POST };
    Method method = Method::GET;
    std::string url;
    std::vector<std::string> headers; // "Name: value" lines
    std::vector<std::uint8_t> body;
    std::string tag;
};

struct HttpResponse {
    bool succeeded = false;          // transfer completed and status 2xx
    long statusCode = 0;             // 0 when nothing was received
    std::vector<std::uint8_t> body;
    std::vector<std::string> headers;
    std::string errorText;           // libcurl's error, or "HTTP status N"
};

// libcurl multi interface on one worker thread; each completion is posted to the
// main thread (MainThread) and delivered from there.
class HttpClient {
public:
    using Callback = std::function<void(const HttpResponse&)>;
    static HttpClient& getInstance();

    // Returns an id; the callback runs on the main thread.
    std::uint64_t send(HttpRequest request, Callback callback);
    // Number of transfers started and not yet delivered (the headless driver waits on it).
    int pendingCount() const;
    // Stops a transfer: its callback is dropped at once (on the calling thread) and never
    // called; the worker then removes the transfer and closes its connection. Returns
    // whether the transfer was still pending.
    bool cancel(std::uint64_t id);
    // Transfers the worker still has queued or open (cancelled ones leave on its next turn).
    int transfersInFlight() const;
    // Stops the worker; pending transfers are cancelled and their callbacks dropped unseen.
    // A later send() starts a new worker.
    void shutdown();

    ~HttpClient();

private:
    HttpClient();
    struct Worker;
    struct State; // callbacks waiting for delivery, shared with the closures posted to the main thread
    std::shared_ptr<State> m_state;
    std::unique_ptr<Worker> m_worker;
};

} // namespace engine
