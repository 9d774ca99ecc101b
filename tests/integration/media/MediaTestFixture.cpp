/*
 * Sets up media tests against a real service running in this process, with an offscreen GL context
 * and virtual time. The context and service are shared by a suite, while each test gets its own
 * folder, settings, account and event. Test helpers talk to the service directly through an
 * httplib client, and the code under test goes through URLConnection. SlideshowManager and Globals
 * are process-wide, so they are reset at both ends of a test. Tests advance time with runFor(),
 * which lets requests, saves and queued work finish after every step.
 */
#include "MediaTestFixture.h"

#include "frame/Globals.h"
#include "frame/SceneManager.h"
#include "media/SlideshowManager.h"
#include "service/URLConnection.h"
#include "utils/Utils.h"

#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/io/FileUtils.h"
#include "engine/io/Settings.h"
#include "engine/net/HttpClient.h"
#include "engine/render/EglHeadlessContext.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Director.h"

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>
#include <unistd.h>

std::unique_ptr<server::ServiceHost> MediaTest::host;
std::string MediaTest::serviceDir;

namespace {

// The context is made once and kept for the process, since Director holds a plain pointer to it
// across suites.
std::unique_ptr<engine::EglHeadlessContext>& glContext() {
    static std::unique_ptr<engine::EglHeadlessContext> context;
    return context;
}

// Percent-encodes every byte that is not a letter or digit. "18:30" becomes "18%3A30": the colon
// is 0x3A, so its high half gives 3 and its low half A.
std::string encode(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

// A body that does not start with an object gives a null value, on which the callers' get()
// returns their default.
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

// rfind() with position 0 can match only at the start, so this counts calls beginning with the
// prefix.
int RecordingDelegate::countOf(const std::string& prefix) const {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                          [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

void MediaTest::SetUpTestSuite() {
    engine::MainThread::setMainThreadToCurrent();
    if (!glContext()) {
        auto created = engine::EglHeadlessContext::create(kScreenWidth, kScreenHeight);
        ASSERT_TRUE(created.ok()) << created.error();
        glContext() = std::move(created.value());
        engine::Director::getInstance().setContext(glContext().get());
    }
    serviceDir = (std::filesystem::temp_directory_path() / ("zedezada-media-service-" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(serviceDir);
    std::filesystem::create_directories(serviceDir);
    host = std::make_unique<server::ServiceHost>();
    // Port 0 lets the system choose; SetUp() asks the host for the result. An empty return means
    // the start failed.
    ASSERT_FALSE(host->start("127.0.0.1", 0, serviceDir).empty());
}

void MediaTest::TearDownTestSuite() {
    // The client's connections are closed before the service they lead to is stopped.
    engine::HttpClient::getInstance().shutdown();
    host->stop();
    host.reset();
    std::filesystem::remove_all(serviceDir);
}

void MediaTest::SetUp() {
    engine::Clock::useVirtualTime(true);
    // Lines may be logged from other threads, hence the lock. The sink captures this fixture, so
    // TearDown() must remove it.
    sinkId = engine::Log::addSink([this](engine::LogLevel, const std::string& line) {
        std::lock_guard lock(logMutex);
        lines.push_back(line);
    });
    folder = std::filesystem::temp_directory_path() /
             ("zedezada-media-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // The writable path and settings move to the test's folder before any request, so earlier
    // state is not picked up and the service address is in place.
    engine::FileUtils::getInstance().setWritablePath(folder.string());
    engine::Settings::getInstance().open((folder / "settings.json").string());
    engine::Settings::getInstance().setStringForKey(URLConnection::kBaseAddressKey, host->baseURL());
    URLConnection::setNetworkStateSource([] { return true; });

    client = std::make_unique<httplib::Client>("127.0.0.1", host->port());
    client->set_read_timeout(20, 0);
    // The service lives for the whole suite, so each test needs a new name: process 4711 gives
    // media4711u1, then media4711u2.
    static int users = 0;
    std::string name = "media" + std::to_string(::getpid()) + "u" + std::to_string(++users);
    Json::Value account = post("acct/createAccount.php?", "id=0&uname=" + name + "&email=" + encode(name + "@example.com") +
                                                              "&pwhash=" + Utils::passwordHash("pw-" + name) + "&info=i");
    auth = account.get("auth", "").asString();
    ASSERT_FALSE(auth.empty()) << account.toStyledString();
    // The event belongs to the account just made, so this needs its auth value.
    Json::Value event = post("events/insertNewEvent.php?",
                             "auth=" + auth + "&EvtName=Garden&EvtDesc=Cake&EvtLoc=Home&EvtType=1&EvtStartTime=" +
                                 encode("2027-06-01 18:30:00") + "&EvtTheme=birthday&EvtLocID=0&EvtPicURL=DM");
    eventID = event["evlst"]["event"].get("EvtID", "").asString();
    ASSERT_FALSE(eventID.empty()) << event.toStyledString();

    scene = engine::RefPtr<MediaTestScene>(new MediaTestScene());
    SceneManager::changeToScene(scene.get(), TRANSITION_NONE, false);
    // One frame with no time passing lets the scene change take effect.
    engine::Director::getInstance().mainLoop(0);

    Globals* globals = Globals::getInstance();
    globals->authID = auth;
    // The event ID stays empty until a test calls openEvent(), which leaves time to prepare
    // pictures first.
    globals->eventID = "";
    // The manager forgets the last test's event before this one starts.
    SlideshowManager::getInstance();
    SlideshowManager::changeEvent();
    ASSERT_TRUE(settle());
}

void MediaTest::TearDown() {
    // The recorder is part of this fixture, so it is detached before anything else can call it.
    SlideshowManager::setUpdateGalleryDelegate(nullptr);
    // Requests and saves finish while the scene and folder they may use still exist.
    EXPECT_TRUE(settle());
    Globals::getInstance()->authID = "";
    Globals::getInstance()->eventID = "";
    SlideshowManager::changeEvent();
    engine::FileUtils::getInstance().setBeforeRenameHook(nullptr);
    URLConnection::setNetworkStateSource(nullptr);
    client.reset();
    SceneManager::getInstance()->reset();
    scene = nullptr;
    engine::Director::getInstance().mainLoop(0);
    engine::Log::removeSink(sinkId);
    std::filesystem::remove_all(folder);
}

// Runs frames of zero length until no request, texture save or queued task is left. The deadline
// uses real time, as the virtual clock does not move here. Returns false after 10 seconds.
bool MediaTest::settle() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto busy = [] {
        return URLConnection::pendingCount() > 0 || engine::RenderTexture::pendingSaves() > 0 ||
               engine::MainThread::pendingCount() > 0;
    };
    while (busy()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Sleeps only when nothing is queued, leaving time for other threads without delaying
        // ready work.
        if (engine::MainThread::pendingCount() == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        engine::Director::getInstance().mainLoop(0);
    }
    return true;
}

void MediaTest::runFor(double seconds) {
    const double step = SlideshowManager::kUpdateInterval;
    // The small margin absorbs rounding: ten steps of 0.1 add up to just under 1, and without it
    // an eleventh would run. A length that is no multiple of the step is rounded up.
    for (double done = 0; done < seconds - 1e-9; done += step) {
        engine::Clock::advance(step);
        engine::Director::getInstance().mainLoop(static_cast<float>(step));
        ASSERT_TRUE(settle()) << "requests or saves still in flight";
    }
}

// Sends a form request straight to the service, blocking until it answers. A failed transfer gives
// a null value, not an error.
Json::Value MediaTest::post(const std::string& path, const std::string& body) {
    std::string full = body + "&ver=3&app=mem&dbg=2&plt=iph&env=dev&tok=&fmt=json";
    auto result = client->Post(("/mem/svcs/" + path).c_str(), full, "application/x-www-form-urlencoded");
    return result ? parse(result->body) : Json::Value();
}

// The body is the raw picture, so the parameters travel in the URL. Returns the new image ID, or
// "" when the reply has none.
std::string MediaTest::uploadPicture(const std::string& rtype, const std::vector<std::uint8_t>& data) {
    std::string path = "/mem/svcs/images/uploadMemo.php?auth=" + auth + "&rtype=" + rtype + "&EvtID=" + eventID +
                       "&ver=3&app=mem&dbg=2&plt=iph&env=dev&tok=&fmt=json";
    auto result = client->Post(path.c_str(), std::string(data.begin(), data.end()), "application/octet-stream");
    Json::Value reply = result ? parse(result->body) : Json::Value();
    EXPECT_EQ(reply.get("stat", "").asString(), "OK") << (result ? result->body : "no reply");
    return reply["event"].get("EvtImageID", "").asString();
}

// Joins mask and display order with a bar so that one comparison checks both; a missing field
// shows as "?".
std::string MediaTest::galleryState() {
    Json::Value reply = post("events/getImageCount.php?", "auth=" + auth + "&EvtID=" + eventID + "&rtype=photo");
    return reply["event"].get("EvtPhotoMask", "?").asString() + "|" +
           reply["event"].get("EvtPhotoDisplayOrder", "?").asString();
}

void MediaTest::openEvent() {
    Globals::getInstance()->eventID = eventID;
    // The ID must be set first, as the manager is told only that the event changed. The recorder
    // comes last, so calls made during the switch are not recorded.
    SlideshowManager::changeEvent();
    SlideshowManager::setPaused(false);
    SlideshowManager::setUpdateGalleryDelegate(&recorder);
}

// A file that cannot be read gives the same empty result as an empty one.
std::vector<std::uint8_t> MediaTest::bytes(const std::string& name) const {
    auto data = engine::FileUtils::getInstance().getDataFromFile(file(name));
    return data ? *data : std::vector<std::uint8_t>{};
}

engine::Image MediaTest::picture(const std::string& name) const {
    auto image = engine::Image::loadFile(file(name));
    return image ? *image : engine::Image{};
}

// Counts request lines logged since SetUp(), so a test interested in one step compares the count
// before and after it.
int MediaTest::requestsTo(const std::string& text) {
    std::lock_guard lock(logMutex);
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.find("HTTP Request = ") != std::string::npos && l.find(text) != std::string::npos;
    }));
}

bool MediaTest::logged(const std::string& text) {
    std::lock_guard lock(logMutex);
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

engine::Image MediaTest::solid(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    engine::Image image;
    image.width = width;
    image.height = height;
    // Four bytes per pixel, so 2 by 3 needs 24. Widening first keeps the product from overflowing
    // an int.
    image.pixels.resize(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = r;
        image.pixels[i + 1] = g;
        image.pixels[i + 2] = b;
        image.pixels[i + 3] = 255;
    }
    return image;
}

// JPEG is lossy, so decoded colours may differ slightly from the input. A failed encode fails the
// test and returns no bytes.
std::vector<std::uint8_t> MediaTest::jpeg(const engine::Image& image, int quality) {
    auto bytes = image.encode(engine::ImageFormat::JPEG, quality);
    EXPECT_TRUE(bytes) << bytes.error();
    return bytes ? *bytes : std::vector<std::uint8_t>{};
}
