#pragma once

#include "frame/_UIScene.h"
#include "media/SlideshowDelegate.h"

#include "engine/image/Image.h"

#include "server/ServiceHost.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <json/json.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class MediaTestScene : public _UIScene {
public:
    MediaTestScene() : _UIScene(Home_Scene, 0, 0, 0) {}
    void didEnter() override {}
    void didExit() override {}
    void didUpdate(float) override {}
};

// Everything the cache told its delegate, in order.
struct RecordingDelegate : SlideshowDelegate {
    std::vector<std::string> calls;
    void gotNextUploadGalleryImage() override { calls.push_back("gallery"); }
    void didUploadGalleryImage(int id) override { calls.push_back("uploaded " + std::to_string(id)); }
    void didUpdateEventImageCount(int count) override { calls.push_back("count " + std::to_string(count)); }
    void didDownloadEventImage(int number) override { calls.push_back("slide " + std::to_string(number)); }
    int countOf(const std::string& prefix) const;
};

// One offscreen screen 1200 pixels high and one reference service for the suite; per test a
// fresh writable folder, a new user with a new event, virtual time and the log captured.
class MediaTest : public ::testing::Test {
public:
    static engine::Image solid(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b);
    static std::vector<std::uint8_t> jpeg(const engine::Image& image, int quality = 92);

protected:
    static constexpr int kScreenWidth = 600, kScreenHeight = 1200;

    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Virtual time in 0.25 s ticks; after each tick every request and save in flight finishes.
    void runFor(double seconds);
    // Frames without time passing until nothing is in flight (10 s of real time at most).
    bool settle();

    // Service calls made directly, as another device would.
    Json::Value post(const std::string& path, const std::string& body);
    std::string uploadPicture(const std::string& rtype, const std::vector<std::uint8_t>& bytes); // EvtImageID
    std::string galleryState(); // "mask|orders" as the service has them

    // Opens the event as the hub does: switch, unpause.
    void openEvent();

    std::string file(const std::string& name) const { return (folder / name).string(); }
    bool exists(const std::string& name) const { return std::filesystem::exists(folder / name); }
    std::vector<std::uint8_t> bytes(const std::string& name) const;
    engine::Image picture(const std::string& name) const;
    // Requests sent whose line contains `text` (the log's "HTTP Request = ..." lines).
    int requestsTo(const std::string& text);
    bool logged(const std::string& text);


    static std::unique_ptr<server::ServiceHost> host;
    static std::string serviceDir;
    std::unique_ptr<httplib::Client> client;
    std::filesystem::path folder;
    std::string auth;
    std::string eventID;
    engine::RefPtr<MediaTestScene> scene;
    RecordingDelegate recorder;

private:
    std::mutex logMutex;
    std::vector<std::string> lines;
    int sinkId = 0;
};
