/*
 * Runs the application's network code against servers inside the test process. LocalService
 * records each request and answers as told, at once or when released; SilentService accepts
 * connections and never replies. Their threads share state with the test thread under a mutex in
 * each server. ServiceTest points the application at a LocalService, and engine work moves only
 * when the test pumps the main loop through pumpUntil() or advance(). TearDown waits for pending
 * connections before it dismantles anything.
 */
#include "ServiceTestFixture.h"

#include "frame/FrameHooks.h"
#include "frame/SceneManager.h"
#include "service/SecretRedaction.h"
#include "service/URLConnection.h"

#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/io/Settings.h"
#include "engine/net/HttpClient.h"
#include "engine/scene/Director.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

LocalService::LocalService() {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
    server.Get(".*", handler);
    server.Post(".*", handler);
    server.set_payload_max_length(64u << 20);
    // Binding here rather than in the thread makes the port known, and connectable, before the
    // constructor returns.
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    // stop() before the loop runs would be lost and leave the thread listening for ever.
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::microseconds(100));
}

LocalService::~LocalService() {
    // Comes first: a handler still waiting in handle() would keep its server thread busy, and the
    // shutdown would never finish.
    release();
    server.stop();
    thread.join();
}

void LocalService::setReply(Reply r) {
    std::lock_guard lock(mutex);
    reply = std::move(r);
}

void LocalService::setReply(int status, std::string body, std::string contentType) {
    // The function owns its copies of the strings, since it runs later on a server thread,
    // possibly many times.
    setReply([status, body = std::move(body), contentType = std::move(contentType)](const httplib::Request&,
                                                                                     httplib::Response& res) {
        res.status = status;
        if (!body.empty()) res.set_content(body, contentType.c_str());
    });
}

// Requests arriving from now on are still recorded, but their replies wait for release(), so a
// test can act while a request is in flight.
void LocalService::hold() {
    std::lock_guard lock(mutex);
    holding = true;
}

void LocalService::release() {
    {
        std::lock_guard lock(mutex);
        holding = false;
    }
    // notify_all because several requests may be held, each on its own thread.
    released.notify_all();
}

std::vector<ReceivedRequest> LocalService::received() {
    std::lock_guard lock(mutex);
    return requests;
}

size_t LocalService::receivedCount() {
    std::lock_guard lock(mutex);
    return requests.size();
}

void LocalService::handle(const httplib::Request& req, httplib::Response& res) {
    ReceivedRequest seen;
    seen.method = req.method;
    seen.target = req.target;
    seen.body = req.body;
    for (const auto& [name, value] : req.headers) {
        // cpp-httplib files the peer's addresses among the headers.
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
        seen.headers.emplace(name, value);
    }
    Reply answer;
    {
        std::unique_lock lock(mutex);
        // Recorded before the wait, so receivedCount() rises even while replies are held. The wait
        // gives up the mutex, and the reply is copied after it: one set during the hold is the one
        // sent.
        requests.push_back(std::move(seen));
        released.wait(lock, [this] { return !holding; });
        answer = reply;
    }
    // Runs without the mutex, so a slow reply blocks neither other requests nor the test's calls
    // to received().
    if (answer) answer(req, res);
    else res.set_content(R"({"stat":"OK"})", "application/json");
}

SilentService::SilentService() {
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::listen(listener, 16);
    // The address was bound with port 0, so the port the system chose has to be read back.
    socklen_t length = sizeof(address);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    acceptor = std::thread([this] {
        for (;;) {
            int fd = ::accept(listener, nullptr, nullptr);
            if (fd < 0) return; // the listener was shut down
            std::lock_guard lock(mutex);
            // A connection accepted just as the destructor begins is missing from the list it
            // shuts down. It is closed here, or its reader would wait for ever.
            if (stopping) {
                ::close(fd);
                return;
            }
            ++acceptedCount;
            // Listed under the same lock as the counter, before its reader can finish, since
            // serve() needs the mutex to take the descriptor out again.
            open.push_back(fd);
            readers.emplace_back([this, fd] { serve(fd); });
        }
    });
}

SilentService::~SilentService() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
        for (int fd : open) ::shutdown(fd, SHUT_RDWR);
    }
    ::shutdown(listener, SHUT_RDWR);
    // The acceptor is the only one adding readers, so it must end before they are walked. The
    // mutex is free by now because each reader takes it on its way out; the readers also close
    // their own descriptors.
    acceptor.join();
    for (auto& reader : readers) reader.join();
    ::close(listener);
}

void SilentService::serve(int fd) {
    char buffer[4096];
    while (::recv(fd, buffer, sizeof(buffer), 0) > 0) {
    }
    std::lock_guard lock(mutex);
    // Once stopping is set, the end of stream comes from the destructor's own shutdown and must
    // not count as the client closing.
    if (!stopping) ++closedCount; // end of stream from the client's side
    // Removed and closed under one lock, so the destructor cannot shut down a number the system
    // has already given to another socket.
    open.erase(std::remove(open.begin(), open.end(), fd), open.end());
    ::close(fd);
}

int SilentService::accepted() {
    std::lock_guard lock(mutex);
    return acceptedCount;
}

int SilentService::closedByClient() {
    std::lock_guard lock(mutex);
    return closedCount;
}

namespace {
std::filesystem::path suiteFolder() {
    // The process id keeps test processes running side by side out of each other's settings.
    return std::filesystem::temp_directory_path() / ("service-test-" + std::to_string(::getpid()));
}
} // namespace

void ServiceTest::SetUpTestSuite() {
    engine::MainThread::setMainThreadToCurrent();
    installSecretRedaction(); // as the application does at start-up
    FrameHooks::install();
    std::filesystem::create_directories(suiteFolder());
    engine::Settings::getInstance().open((suiteFolder() / "settings.json").string());
}

void ServiceTest::TearDownTestSuite() {
    std::error_code ignored;
    std::filesystem::remove_all(suiteFolder(), ignored);
}

void ServiceTest::SetUp() {
    engine::Clock::useVirtualTime(true);
    // The sink captures this and may be called from any thread that logs, hence the lock here and
    // the removal in TearDown.
    sinkId = engine::Log::addSink([this](engine::LogLevel, const std::string& line) {
        std::lock_guard lock(logMutex);
        lines.push_back(line);
    });
    service = std::make_unique<LocalService>();
    ASSERT_GT(service->port, 0);
    engine::Settings::getInstance().setStringForKey(URLConnection::kBaseAddressKey, service->baseAddress());
    // networkUp is read at each call, so a test can switch the network off halfway.
    URLConnection::setNetworkStateSource([this] { return networkUp; });
    scene = showNewScene();
}

void ServiceTest::TearDown() {
    // Every request of a test has finished: nothing is left holding a connection.
    EXPECT_TRUE(pumpUntil([] { return URLConnection::pendingCount() == 0; }))
        << URLConnection::pendingCount() << " connections still alive";
    engine::HttpClient::getInstance().shutdown(); // closes kept-alive connections so the server stops at once
    service.reset();
    // The source captured this fixture and would otherwise outlive it.
    URLConnection::setNetworkStateSource(nullptr);
    engine::Director::getInstance().end();
    SceneManager::getInstance()->reset();
    scene = nullptr;
    engine::Director::getInstance().mainLoop(0);
    // Removed last, so lines logged during the shutdown are still collected.
    engine::Log::removeSink(sinkId);
}

bool ServiceTest::pumpUntil(const std::function<bool()>& done) {
    // The deadline uses real time, because sockets do and the virtual clock stands still here:
    // each pass runs the loop with 0 seconds. A condition that already holds returns without any
    // pass.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // A short sleep when nothing is queued keeps the wait from spinning while server threads
        // work.
        if (engine::MainThread::pendingCount() == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        engine::Director::getInstance().mainLoop(0);
    }
    return true;
}

void ServiceTest::advance(double seconds, double step) {
    // Splits the time into frames: 0.25 s in steps of 0.1 gives 0.1, 0.1 and 0.05. The small bound
    // absorbs rounding, as ten steps of 0.1 leave about 1e-16 of 1.0 and would cause an extra
    // frame. The step must be above zero, or the loop never ends.
    while (seconds > 1e-9) {
        double dt = std::min(seconds, step);
        engine::Clock::advance(dt);
        engine::Director::getInstance().mainLoop(static_cast<float>(dt));
        seconds -= dt;
    }
}

engine::RefPtr<ServiceTestScene> ServiceTest::showNewScene() {
    engine::RefPtr<ServiceTestScene> next(new ServiceTestScene());
    SceneManager::changeToScene(next.get(), TRANSITION_NONE, false);
    // One pass without elapsed time lets the scene change take effect before the test goes on.
    engine::Director::getInstance().mainLoop(0);
    return next;
}

bool ServiceTest::logged(const std::string& text) {
    std::lock_guard lock(logMutex);
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

std::vector<std::string> ServiceTest::logLines() {
    // Returns a copy, so the caller can walk the lines while other threads go on logging.
    std::lock_guard lock(logMutex);
    return lines;
}

int ServiceTest::closedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd); // bound, never listened: connecting is refused
    return ntohs(address.sin_port);
}
