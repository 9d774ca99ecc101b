/*
 * Runs HTTP transfers on one worker thread and hands their results to callbacks on the main
 * thread. send() registers the callback under a new id and queues the request; the worker starts
 * it, drives libcurl, and posts a closure that looks the callback up by id and calls it. Removing
 * the callback from the shared map is therefore what cancels a delivery, whatever the transfer
 * itself is doing. Callers and worker meet only in the two queues behind the worker's mutex, while
 * the libcurl handles belong to the worker thread until it has been joined. Where both mutexes are
 * held, the State mutex is taken first.
 */
#include "engine/net/HttpClient.h"

#include "engine/base/FaultHook.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <curl/curl.h>
#include <deque>
#include <map>
#include <mutex>
#include <new>
#include <thread>

namespace engine {

namespace {

// The app runs its own 90 s time-out per request; libcurl must never give up sooner.
constexpr long kConnectTimeoutSeconds = 90;
// A safety net for callers that never cancel: a transfer that moves no byte for two
// minutes, or that still runs after half an hour, ends with an error instead of hanging.
constexpr long kLowSpeedBytesPerSecond = 1;
constexpr long kLowSpeedSeconds = 120;
constexpr long kTransferLimitSeconds = 30 * 60;
// Only the longest sleep without any event; new jobs, cancels and stop() wake the poll at once.
constexpr int kIdlePollMillis = 1000;
// As browsers do: more transfers to one host wait for a free connection instead of
// opening sockets a small server's thread pool cannot serve (it would hold them in keep-alive).
constexpr long kConnectionsPerHost = 6;
constexpr auto kSpinAfterCompletion = std::chrono::microseconds(200);

// Only the text is lowered, so the prefix must be given in lower case: "Expect: 100-continue"
// matches "expect:", while the shorter "Exp" does not.
bool startsWithNoCase(const std::string& text, const char* prefix) {
    for (size_t i = 0; prefix[i]; ++i) {
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

} // namespace

// Held through a shared_ptr by the client, the worker and each posted closure, so a delivery that
// runs after the worker is gone still finds a valid mutex and map.
struct HttpClient::State {
    std::mutex mutex;
    std::map<std::uint64_t, Callback> callbacks; // one per transfer not yet delivered
    std::uint64_t nextId = 0;
};

// Owns the thread, the multi handle and the easy handles. Other threads may use enqueue(),
// cancelLater(), stop() and the atomics; run() and the methods it calls stay on the worker thread.
struct HttpClient::Worker {
    struct Job {
        std::uint64_t id = 0;
        HttpRequest request;
    };
    // libcurl keeps raw pointers into this object for as long as the transfer runs: the body, the
    // header list, the error buffer and the object itself as callback argument. It must neither
    // move nor die before its handle has left the multi handle.
    struct Transfer {
        std::uint64_t id = 0;
        HttpRequest request;
        HttpResponse response;
        curl_slist* headers = nullptr;
        char errorBuffer[CURL_ERROR_SIZE] = {};
    };

    explicit Worker(std::shared_ptr<State> state) : state(std::move(state)) {
        multi = curl_multi_init();
        if (multi) curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, kConnectionsPerHost);
        thread = std::thread([this] { run(); });
    }

    ~Worker() {
        // The thread has to be joined first, because the handles below are its own while it runs.
        // After that each easy handle leaves the multi handle before it is freed, and the multi
        // handle goes last.
        stop();
        for (auto& [easy, transfer] : active) {
            curl_multi_remove_handle(multi, easy);
            curl_slist_free_all(transfer->headers);
            curl_easy_cleanup(easy);
        }
        for (CURL* easy : idle) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
    }

    void enqueue(std::uint64_t id, HttpRequest request) {
        {
            std::lock_guard lock(mutex);
            queue.push_back({id, std::move(request)});
        }
        inFlight.fetch_add(1, std::memory_order_relaxed);
        // Only a hint for the short spin in nextJobArrivesSoon(); the queue under the mutex is
        // what decides whether there is work.
        hasJobs.store(true, std::memory_order_release);
        curl_multi_wakeup(multi);
    }

    void cancelLater(std::uint64_t id) {
        {
            std::lock_guard lock(mutex);
            cancels.push_back(id);
        }
        hasJobs.store(true, std::memory_order_release);
        curl_multi_wakeup(multi);
    }

    void stop() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        // Without the wake-up the join below could wait for the rest of a poll interval.
        if (multi) curl_multi_wakeup(multi);
        if (thread.joinable()) thread.join();
    }

    // After stop(): the transfers that will never complete.
    std::vector<std::uint64_t> abandonedIds() {
        std::vector<std::uint64_t> ids;
        for (auto& job : queue) ids.push_back(job.id);
        for (auto& [easy, transfer] : active) ids.push_back(transfer->id);
        return ids;
    }

    void run() {
        if (!multi) {
            Log::printf(LogLevel::Error, "Error: @HttpClient::Worker::run() - cannot create a libcurl multi handle");
            return;
        }
        for (;;) {
            std::deque<Job> jobs;
            std::vector<std::uint64_t> cancelled;
            {
                // Both lists are taken under one lock. A cancel is queued after its job, so it
                // arrives in the same batch or a later one, never ahead of the job. Working on the
                // swapped copies keeps callers from waiting while libcurl runs.
                std::lock_guard lock(mutex);
                if (stopping) return;
                jobs.swap(queue);
                cancelled.swap(cancels);
                hasJobs.store(false, std::memory_order_relaxed);
            }
            for (auto& job : jobs) {
                // Queued and cancelled within the same turn: the request is never started, so only
                // the counter needs correcting. A cancel from a later batch finds the transfer
                // active and goes through drop().
                if (std::find(cancelled.begin(), cancelled.end(), job.id) != cancelled.end()) {
                    inFlight.fetch_sub(1, std::memory_order_relaxed);
                    continue;
                }
                start(std::move(job));
            }
            for (std::uint64_t id : cancelled) drop(id);
            int running = 0;
            curl_multi_perform(multi, &running);
            // Spins only when the last active transfer has just ended; with others still open,
            // spinning would hold up their sockets.
            if (collectFinished() > 0 && active.empty() && nextJobArrivesSoon()) continue;
            // Returns on socket activity, libcurl's own timers or curl_multi_wakeup from send().
            curl_multi_poll(multi, nullptr, 0, kIdlePollMillis, nullptr);
        }
    }

    // Callers often answer a completion with the next request; catching it here saves
    // the wake-up of a sleeping thread on each step of a request chain.
    bool nextJobArrivesSoon() {
        auto until = std::chrono::steady_clock::now() + kSpinAfterCompletion;
        while (std::chrono::steady_clock::now() < until) {
            if (hasJobs.load(std::memory_order_acquire)) return true;
            std::this_thread::yield();
        }
        return false;
    }

    static size_t onBody(char* data, size_t size, size_t count, void* user) {
        // The user pointer is the Transfer that start() passed as CURLOPT_WRITEDATA. A body
        // arrives in as many chunks as libcurl likes, so each one is appended.
        auto* transfer = static_cast<Transfer*>(user);
        try {
            transfer->response.body.insert(transfer->response.body.end(), data, data + size * count);
        } catch (const std::bad_alloc&) {
            return 0; // libcurl ends the transfer with a write error; no exception crosses its C frames
        }
        return size * count;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* user) {
        auto* transfer = static_cast<Transfer*>(user);
        try {
            std::string line(data, size * count);
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
            // A new status line starts a new response (redirects, "100 Continue"): keep only the last one's headers.
            if (line.rfind("HTTP/", 0) == 0)
                transfer->response.headers.clear();
            else if (!line.empty())
                transfer->response.headers.push_back(std::move(line));
        } catch (const std::bad_alloc&) {
            // Returning fewer bytes than were offered makes libcurl end the transfer, as in
            // onBody().
            return 0;
        }
        return size * count;
    }

    void start(Job job) {
        CURL* easy = nullptr;
        // A used handle is preferred over a new one; it was reset before it went into the idle
        // list, so no option of its former request is left.
        if (!idle.empty()) {
            easy = idle.back();
            idle.pop_back();
        } else {
            easy = curl_easy_init();
        }
        // On the heap, so that the addresses given to libcurl below stay the same when the pointer
        // moves into the active map.
        auto transfer = std::make_unique<Transfer>();
        transfer->id = job.id;
        transfer->request = std::move(job.request);
        // Even a request that cannot start is delivered, with status 0 and an error text;
        // otherwise its callback would stay pending for good.
        if (!easy) {
            transfer->response.errorText = "cannot create a libcurl handle";
            inFlight.fetch_sub(1, std::memory_order_relaxed);
            deliver(std::move(*transfer));
            return;
        }
        const HttpRequest& request = transfer->request;
        bool hasExpect = false;
        for (const auto& line : request.headers) {
            transfer->headers = curl_slist_append(transfer->headers, line.c_str());
            hasExpect = hasExpect || startsWithNoCase(line, "expect:");
        }
        // Bodies go out at once; waiting for "100 Continue" only costs a round trip.
        if (request.method == HttpRequest::Method::POST && !hasExpect)
            transfer->headers = curl_slist_append(transfer->headers, "Expect:");

        curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
        // The first URL and redirect targets are limited separately, so both options are needed to
        // keep a redirect from leading to another scheme.
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
        // Keeps libcurl from using signals for its time-outs, which is required when it runs
        // outside the main thread of a program with several threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_TCP_NODELAY, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        // The value 2 demands that the certificate matches the host name; the option above checks
        // the chain of trust.
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT, kTransferLimitSeconds);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytesPerSecond);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Worker::onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Worker::onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
        if (transfer->headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
        if (request.method == HttpRequest::Method::POST) {
            // With a null pointer libcurl would ask the read callback for the body, so an empty
            // body needs a real address next to its size of 0. The pointed-to bytes are not
            // copied, which is why the request lives on in the Transfer.
            static const char kNoBody[] = "";
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS,
                             request.body.empty() ? kNoBody : reinterpret_cast<const char*>(request.body.data()));
        } else {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        }

        CURLMcode added = curl_multi_add_handle(multi, easy);
        if (added != CURLM_OK) {
            transfer->response.errorText = curl_multi_strerror(added);
            curl_slist_free_all(transfer->headers);
            // The handle still holds pointers into the Transfer, which dies on return, so the
            // options must be wiped before the handle is reused.
            curl_easy_reset(easy);
            idle.push_back(easy);
            inFlight.fetch_sub(1, std::memory_order_relaxed);
            deliver(std::move(*transfer));
            return;
        }
        active.emplace(easy, std::move(transfer));
    }

    // A cancelled transfer: removed mid-way, its handle is thrown away rather than reused, and
    // libcurl closes the connection, which is in an unknown state.
    void drop(std::uint64_t id) {
        // The map is keyed by handle, so finding an id takes a walk over the active transfers.
        auto it = std::find_if(active.begin(), active.end(), [id](const auto& entry) { return entry.second->id == id; });
        if (it == active.end()) return; // finished before the cancel arrived; its delivery finds no callback
        CURL* easy = it->first;
        curl_multi_remove_handle(multi, easy);
        curl_slist_free_all(it->second->headers);
        curl_easy_cleanup(easy);
        active.erase(it);
        inFlight.fetch_sub(1, std::memory_order_relaxed);
    }

    size_t collectFinished() {
        size_t finished = 0;
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            // The message belongs to libcurl and becomes invalid once the handle is removed below,
            // so the handle and result are copied out first.
            CURL* easy = message->easy_handle;
            CURLcode code = message->data.result;
            auto it = active.find(easy);
            if (it == active.end()) continue;
            Transfer& transfer = *it->second;
            HttpResponse& response = transfer.response;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.statusCode);
            if (code == CURLE_OK) {
                // A completed transfer is not enough: 204 counts as success, while 404 fails with
                // "HTTP status 404" and keeps its body and headers for the callback.
                response.succeeded = response.statusCode >= 200 && response.statusCode < 300;
                if (!response.succeeded) response.errorText = "HTTP status " + std::to_string(response.statusCode);
            } else {
                response.succeeded = false;
                // The buffer starts zeroed, so a first byte other than zero means libcurl left a
                // detailed message; otherwise the general text for the code is used.
                response.errorText = transfer.errorBuffer[0] ? transfer.errorBuffer : curl_easy_strerror(code);
                while (!response.errorText.empty() && std::isspace(static_cast<unsigned char>(response.errorText.back())))
                    response.errorText.pop_back();
            }
            curl_multi_remove_handle(multi, easy);
            curl_slist_free_all(transfer.headers);
            transfer.headers = nullptr;
            // The connection stays in the multi handle's cache for the next request to the same host.
            curl_easy_reset(easy);
            idle.push_back(easy);
            // Moves only the response out. The Transfer itself stays in the map until the erase,
            // which must come after the last use of the reference.
            deliver(std::move(transfer));
            active.erase(it);
            inFlight.fetch_sub(1, std::memory_order_relaxed);
            ++finished;
        }
        return finished;
    }

    void deliver(Transfer&& transfer) {
        if (!transfer.response.succeeded) {
            // Query strings carry auth values: they stay out of the log.
            std::string where = transfer.request.url.substr(0, transfer.request.url.find_first_of("?#"));
            Log::printf(LogLevel::Debug, "HttpClient: %s failed: %s", where.c_str(), transfer.response.errorText.c_str());
        }
        // The closure captures the shared State instead of this, since the Worker may be destroyed
        // before the main thread gets to it.
        MainThread::post([state = state, id = transfer.id, response = std::move(transfer.response)] {
            Callback callback;
            {
                std::lock_guard lock(state->mutex);
                auto it = state->callbacks.find(id);
                if (it == state->callbacks.end()) return; // abandoned by shutdown()
                callback = std::move(it->second);
                state->callbacks.erase(it);
            }
            // Called with the lock released: the callback may itself call send() or cancel(),
            // which lock the same mutex and would otherwise deadlock.
            if (callback) callback(response);
        });
    }

    std::shared_ptr<State> state;
    CURLM* multi = nullptr;
    std::thread thread;
    std::mutex mutex;
    std::deque<Job> queue;
    std::vector<std::uint64_t> cancels;
    bool stopping = false;
    std::atomic<int> inFlight{0}; // queued or active
    std::atomic<bool> hasJobs{false};
    // Touched by the worker thread only.
    std::vector<CURL*> idle;
    std::map<CURL*, std::unique_ptr<Transfer>> active;
};

HttpClient& HttpClient::getInstance() {
    static HttpClient instance;
    return instance;
}

HttpClient::HttpClient() : m_state(std::make_shared<State>()) {
    static std::once_flag once;
    // libcurl's global set-up has to precede its other calls; send() creates the worker only after
    // this constructor has finished.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpClient::~HttpClient() { shutdown(); }

std::uint64_t HttpClient::send(HttpRequest request, Callback callback) {
    std::uint64_t id = 0;
    {
        std::lock_guard lock(m_state->mutex);
        // Counted up before use, so the first id is 1 and 0 can stand for no request in the
        // caller's code.
        id = ++m_state->nextId;
        auto entry = m_state->callbacks.emplace(id, carryFaultScope(std::move(callback))).first;
        try {
            // The worker is created by the first send(), and again by the first one after
            // shutdown(). The lock is held through enqueue(), so shutdown() cannot take the worker
            // away in between, and a very fast completion waits until the callback is registered.
            if (!m_worker) m_worker = std::make_unique<Worker>(m_state);
            m_worker->enqueue(id, std::move(request));
        } catch (...) {
            m_state->callbacks.erase(entry); // never sent: nothing may wait for it
            throw;
        }
    }
    return id;
}

// Includes transfers that have completed but whose callback has not run yet. Cancelling an active
// transfer lowers this count at once, whereas transfersInFlight() drops only when the worker has
// removed it.
int HttpClient::pendingCount() const {
    std::lock_guard lock(m_state->mutex);
    return static_cast<int>(m_state->callbacks.size());
}

bool HttpClient::cancel(std::uint64_t id) {
    Callback dropped; // destroyed outside the lock: it may own anything
    {
        std::lock_guard lock(m_state->mutex);
        auto it = m_state->callbacks.find(id);
        if (it == m_state->callbacks.end()) return false;
        dropped = std::move(it->second);
        m_state->callbacks.erase(it);
        // After shutdown() a completed transfer may still be waiting for delivery with no worker
        // left; removing its callback is then enough.
        if (m_worker) m_worker->cancelLater(id);
    }
    return true;
}

int HttpClient::transfersInFlight() const {
    std::lock_guard lock(m_state->mutex);
    return m_worker ? m_worker->inFlight.load(std::memory_order_relaxed) : 0;
}

void HttpClient::shutdown() {
    std::unique_ptr<Worker> worker;
    {
        std::lock_guard lock(m_state->mutex);
        // Taken out under the lock but stopped outside it, so the join does not block other
        // callers. A send() from now on sees no worker and creates a new one.
        worker = std::move(m_worker);
    }
    if (!worker) return;
    worker->stop();
    std::vector<Callback> dropped; // destroyed outside the lock: they may own anything
    {
        std::lock_guard lock(m_state->mutex);
        for (std::uint64_t id : worker->abandonedIds()) {
            auto it = m_state->callbacks.find(id);
            // Cancelled earlier while the worker still had the transfer, so its callback is
            // already gone.
            if (it == m_state->callbacks.end()) continue;
            dropped.push_back(std::move(it->second));
            m_state->callbacks.erase(it);
        }
    }
}

} // namespace engine
