#include "UploadQueueFixture.h"

#include "bridge/JvmHost.h"
#include "bridge/PlatformBridge.h"
#include "app/AppDelegate.h"
#include "frame/Globals.h"
#include "service/SecretRedaction.h"
#include "service/URLConnection.h"
#include "utils/Utils.h"

#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/image/Image.h"
#include "engine/io/FileUtils.h"
#include "engine/io/Settings.h"
#include "engine/net/HttpClient.h"
#include "engine/scene/Director.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#if defined(__SANITIZE_ADDRESS__)
// What the Java VM keeps until the process ends is its own; ours still counts.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libjvm.so\nleak:libjava.so\nleak:libzip.so\nleak:libnio.so\nleak:libnet.so\nleak:inflateInit2_\n";
}
#endif

std::unique_ptr<server::ServiceHost> UploadQueueTest::host;
std::string UploadQueueTest::serviceDir;

namespace {

// The function-local static makes the folder once, on first use, and every later call returns the
// same path. mkdtemp overwrites the X's in place, so the pattern has to be a writable array. The
// trailing slash lets callers append names directly.
std::string& rootFolder() {
    static std::string root = [] {
        char pattern[] = "/tmp/upload-queue-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        return std::string(pattern) + "/";
    }();
    return root;
}

// Gives a null value for an empty body or one that does not open with a brace, so callers can
// chain get() with a default and see a failed request as an empty string. Parser errors are
// collected but not reported.
Json::Value parse(const std::string& body) {
    Json::Value root;
    if (body.empty() || body[0] != '{') return root;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(body);
    Json::parseFromStream(builder, in, &root, &errors);
    return root;
}

} // namespace

// ---- Peers ----

FaultService::FaultService(Reply reply) {
    // Runs on the server's threads. The target is stored under the mutex before the count goes up,
    // so a test that sees received() rise also finds that request in lastTarget().
    auto handler = [this, reply](const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard lock(mutex);
            target = req.target;
        }
        ++count;
        reply(req, res);
    };
    server.Post(".*", handler);
    server.Get(".*", handler);
    // Binding before the thread starts means the port is already known when a test asks for
    // baseURL(). The wait that follows keeps the constructor from returning before the server is
    // running.
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::microseconds(100));
}

// The client is shut down while the server still exists, then the server stops, which lets
// listen_after_bind() return. The join must come before the members go, since the thread and the
// handler use them through `this`.
FaultService::~FaultService() {
    engine::HttpClient::getInstance().shutdown();
    server.stop();
    thread.join();
}

std::string FaultService::lastTarget() {
    std::lock_guard lock(mutex);
    return target;
}

RawPeer::RawPeer(int bytesToRead) : readBytes(bytesToRead) {
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // sin_port stays zero from the braces, so the kernel picks a free port at bind. getsockname
    // then writes the chosen port back into the same struct, from which it is read in host byte
    // order.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 16);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    portNumber = ntohs(address.sin_port);
    thread = std::thread([this] {
        while (!stopping) {
            int connection = ::accept(listener, nullptr, nullptr);
            if (connection < 0) break;
            ++connections;
            // The byte count is a minimum: with 600, a single recv may take up to 4096 bytes
            // before the loop ends. With 0 the loop never runs and the connection is closed as
            // soon as it is accepted. A client that closes early also ends the loop.
            if (readBytes >= 0) {
                char buffer[4096];
                int total = 0;
                while (total < readBytes) {
                    ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
                    if (got <= 0) break;
                    total += static_cast<int>(got);
                }
                ::close(connection);
            } else {
                std::lock_guard lock(mutex);
                open.push_back(connection); // read by nobody, answered never
            }
        }
    });
}

RawPeer::~RawPeer() {
    // The flag is set first, so the loop cannot go round again once accept returns. On Linux
    // shutdown wakes a thread blocked in accept, which lets the join finish. The held connections
    // are closed last, when no thread can add to them.
    stopping = true;
    ::shutdown(listener, SHUT_RDWR);
    ::close(listener);
    thread.join();
    std::lock_guard lock(mutex);
    for (int connection : open) ::close(connection);
}

LocalFtpServer::LocalFtpServer(const std::string& folder) {
    // The child's standard output goes into this pipe, and its first line is read as the port
    // number. If the pipe, the fork or the script fails, the port ends up as 0, which a test can
    // check.
    int out[2];
    if (pipe(out) != 0) return;
    pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        const char* python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
        execlp(python, python, ZEDEZADA_FTP_SERVER_SCRIPT, folder.c_str(), static_cast<char*>(nullptr));
        // Reached only when exec fails. _exit skips the parent's exit handlers and buffered
        // streams, which the forked copy must not run a second time.
        _exit(127);
    }
    // The parent has to drop its own write end, or the read below would never see end of file when
    // the child dies without printing a line.
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    portNumber = std::atoi(line.c_str());
}

LocalFtpServer::~LocalFtpServer() {
    // The guard matters because pid is -1 when the pipe or fork failed, and kill(-1) would signal
    // every process the user may signal. waitpid then reaps the child, so no zombie stays.
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

// ---- The fixture ----

std::string UploadQueueTest::writable() { return rootFolder() + "writable/"; }

void UploadQueueTest::SetUpTestSuite() {
    engine::MainThread::setMainThreadToCurrent();
    installSecretRedaction(); // as the application does first thing
    std::filesystem::create_directories(writable());
    engine::FileUtils::getInstance().setWritablePath(writable());
    engine::Settings::getInstance().open(rootFolder() + "settings.json");
    ASSERT_TRUE(JvmHost::start(ZEDEZADA_PLATFORM_JAR, {{"writableDir", writable()},
                                                       {"outboxDir", rootFolder() + "outbox/"},
                                                       {"sharedDir", rootFolder() + "shared/"},
                                                       {"crashLog", rootFolder() + "crash.log"},
                                                       {"headless", "true"}}));
    serviceDir = rootFolder() + "service/";
    std::filesystem::create_directories(serviceDir);
    host = std::make_unique<server::ServiceHost>();
    ASSERT_FALSE(host->start("127.0.0.1", 0, serviceDir).empty());
}

// The client stops before the service it talks to, and the root folder goes last because the
// service's own folder lies inside it.
void UploadQueueTest::TearDownTestSuite() {
    engine::HttpClient::getInstance().shutdown();
    host->stop();
    host.reset();
    std::filesystem::remove_all(rootFolder());
}

void UploadQueueTest::SetUp() {
    engine::Clock::useVirtualTime(true);
    // Lines may arrive from several threads, hence the lock. The sink captures `this`, so it has
    // to be removed before the fixture object dies. Googletest builds a new object for each test,
    // so loggedCount() starts from zero each time.
    sinkId = engine::Log::addSink([this](engine::LogLevel, const std::string& line) {
        std::lock_guard lock(logMutex);
        lines.push_back(line);
    });
    JvmHost::setNetworkAvailable(true);
    useService(host->baseURL());
    client = std::make_unique<httplib::Client>("127.0.0.1", host->port());
    client->set_read_timeout(20, 0);

    static int users = 0;
    auto account = [this](const std::string& name) {
        Json::Value reply = post("acct/createAccount.php?", "id=0&uname=" + name + "&email=" + name + "%40example.com" +
                                                                "&pwhash=" + Utils::passwordHash("pw-" + name) + "&info=i");
        return reply.get("auth", "").asString();
    };
    // The service is shared by the suite, so names must not repeat: the counter separates tests
    // and the process id separates runs. In process 4242 the first test gets queue1p4242 as sender
    // and queue1p4242b as recipient.
    std::string name = "queue" + std::to_string(++users) + "p" + std::to_string(::getpid());
    auth = account(name);
    ASSERT_FALSE(auth.empty());
    ASSERT_FALSE(account(name + "b").empty());
    recipientEmail = name + "b@example.com";
    Json::Value event = post("events/insertNewEvent.php?", "auth=" + auth +
                                                               "&EvtName=Queue&EvtDesc=d&EvtLoc=l&EvtType=1&EvtStartTime=" +
                                                               "2027-06-01%2018%3A30%3A00&EvtTheme=birthday&EvtLocID=0&EvtPicURL=DM");
    eventID = event["evlst"]["event"].get("EvtID", "").asString();
    ASSERT_FALSE(eventID.empty());

    // Comes after the account and event calls, so that the wait before the first attempt is
    // counted from here.
    restartQueue();
    Globals* globals = Globals::getInstance();
    engine::Director::getInstance().getScheduler().schedule([globals](float dt) { globals->update(dt); }, globals, 1.0f,
                                                            engine::Scheduler::kRepeatForever, 0.0f, false,
                                                            AppDelegate::kGlobalsTickKey);
}

// Waiting is switched back on so that settle() also covers transfers a test left hanging; their
// peers were locals of the test body and are gone by now. The tick is unscheduled only after that,
// files are deleted once the platform and main thread are idle, and the sink goes last because the
// earlier steps may still log.
void UploadQueueTest::TearDown() {
    engine::FileUtils::getInstance().setBeforeRenameHook(nullptr);
    waitForTransfers = true;
    settle();
    engine::Director::getInstance().getScheduler().unschedule(AppDelegate::kGlobalsTickKey, Globals::getInstance());
    JvmHost::awaitIdle(5000);
    engine::MainThread::drain();
    client.reset();
    for (const auto& entry : std::filesystem::directory_iterator(writable())) std::filesystem::remove_all(entry.path());
    engine::Log::removeSink(sinkId);
}

void UploadQueueTest::restartQueue() { Globals::getInstance()->uploadQueue->forgetState(); }

void UploadQueueTest::useService(const std::string& baseURL) {
    engine::Settings::getInstance().setStringForKey(URLConnection::kBaseAddressKey, baseURL);
}

// Needs at least one frame even when nothing is pending, because a frame may start work. The
// deadline uses the steady clock, since virtual time stands still here. With waitForTransfers off,
// only posts to the main thread count as busy. False means the deadline passed with work left.
bool UploadQueueTest::settle(int timeoutMillis) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMillis);
    while (true) {
        // Calls into the platform start on the next frame, so the frame comes first.
        engine::Director::getInstance().mainLoop(0);
        if (waitForTransfers) JvmHost::awaitIdle(timeoutMillis);
        bool busy = (waitForTransfers && URLConnection::pendingCount() > 0) || engine::MainThread::pendingCount() > 0;
        if (!busy) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void UploadQueueTest::runFor(int seconds) {
    for (int i = 0; i < seconds; ++i) {
        // The clock moves before the frame so that the tick sees the new second. The frames inside
        // settle() pass zero time, so they do not bring the next tick closer.
        engine::Clock::advance(1.0);
        engine::Director::getInstance().mainLoop(1.0f);
        settle();
    }
}

bool UploadQueueTest::untilReal(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        engine::Director::getInstance().mainLoop(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

int UploadQueueTest::secondsUntil(const std::function<bool()>& done, int limit) {
    // The condition is checked after each second and not before the first, so something already
    // true gives 1, not 0. Counting starts at the call, so successive calls measure gaps.
    for (int i = 1; i <= limit; ++i) {
        runFor(1);
        if (done()) return i;
    }
    return -1;
}

std::string UploadQueueTest::queue(const std::string& name, const std::vector<std::uint8_t>& data) {
    // The stream is a temporary that closes at the end of this statement, so the whole file is on
    // disk before the next tick can look for it. Empty data still creates a file.
    std::ofstream(writable() + name, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                              static_cast<std::streamsize>(data.size()));
    return name;
}

bool UploadQueueTest::pending(const std::string& name) const { return std::filesystem::exists(writable() + name); }

std::vector<std::uint8_t> UploadQueueTest::bytes(const std::string& name) const {
    auto data = engine::FileUtils::getInstance().getDataFromFile(writable() + name);
    return data ? *data : std::vector<std::uint8_t>{};
}

bool UploadQueueTest::logged(const std::string& text) { return loggedCount(text) > 0; }

int UploadQueueTest::loggedCount(const std::string& text) {
    std::lock_guard lock(logMutex);
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

Json::Value UploadQueueTest::post(const std::string& path, const std::string& body) {
    // Adds the fields common to these requests, so callers pass just their own, without a trailing
    // ampersand. A transport failure gives a null value, like an unreadable body.
    std::string full = body + "&ver=3&app=mem&dbg=2&plt=iph&env=dev&tok=&fmt=json";
    auto result = client->Post(("/mem/svcs/" + path).c_str(), full, "application/x-www-form-urlencoded");
    return result ? parse(result->body) : Json::Value();
}

std::string UploadQueueTest::mask(const std::string& rtype) {
    Json::Value reply = post("events/getImageCount.php?", "auth=" + auth + "&EvtID=" + eventID + "&rtype=" + rtype);
    // The question mark stands for a failed or odd reply, so it cannot be taken for a mask of an
    // event without images.
    return reply["event"].get("EvtImageMask", "?").asString();
}

std::string UploadQueueTest::otherEvent() {
    Json::Value event = post("events/insertNewEvent.php?", "auth=" + auth +
                                                               "&EvtName=Other&EvtDesc=d&EvtLoc=l&EvtType=1&EvtStartTime=" +
                                                               "2027-06-01%2018%3A30%3A00&EvtTheme=birthday&EvtLocID=0&EvtPicURL=DM");
    return event["evlst"]["event"].get("EvtID", "").asString();
}

std::vector<std::uint8_t> UploadQueueTest::picture(int seed) {
    // The seed's bits as black and white bars: distinct seeds stay distinct through JPEG.
    engine::Image image;
    image.width = 32;
    image.height = 16;
    image.pixels.resize(32 * 16 * 4);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 32; ++x) {
            std::uint8_t* p = image.pixel(x, y);
            // Each bar is two pixels wide, so the 32 columns carry the low 16 bits of the seed.
            // Seed 5 is binary 101, which makes columns 0-1 and 4-5 white and the others black.
            // Seeds that differ only above bit 15 would give the same picture.
            bool bit = (seed >> (x / 2)) & 1;
            std::uint8_t v = y < 8 ? (bit ? 255 : 0) : 128;
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    }
    auto encoded = image.encode(engine::ImageFormat::JPEG, 95);
    return encoded ? *encoded : std::vector<std::uint8_t>{};
}
