#pragma once

#include "frame/_UIScene.h"
#include "service/ResponsePackage.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// What the local server saw of one request.
struct ReceivedRequest {
    std::string method;
    std::string target; // path and query as sent
    std::multimap<std::string, std::string> headers; // a header sent twice shows twice
    std::string body;
};

// A real HTTP server on 127.0.0.1 that records every request and answers with `reply`.
// While held, requests wait unanswered until release().
class LocalService {
public:
    using Reply = std::function<void(const httplib::Request&, httplib::Response&)>;

    LocalService();
    ~LocalService();

    void setReply(Reply reply);
    // Fixed answer: status, body and content type.
    void setReply(int status, std::string body, std::string contentType = "application/json");
    void hold();
    void release();
    std::vector<ReceivedRequest> received();
    size_t receivedCount();

    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port); }
    std::string baseAddress() const { return origin() + "/mem/svcs/"; }
    int port = 0;

private:
    void handle(const httplib::Request& req, httplib::Response& res);

    httplib::Server server;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable released;
    bool holding = false;
    Reply reply;
    std::vector<ReceivedRequest> requests;
};

// A peer that accepts connections and reads what comes but never answers; it notices
// when the client closes a connection.
class SilentService {
public:
    SilentService();
    ~SilentService();
    std::string baseAddress() const { return "http://127.0.0.1:" + std::to_string(port) + "/mem/svcs/"; }
    int accepted();
    int closedByClient();
    int port = 0;

private:
    void serve(int fd);

    int listener = -1;
    std::thread acceptor;
    std::vector<std::thread> readers;
    std::mutex mutex;
    std::vector<int> open;
    int acceptedCount = 0;
    int closedCount = 0;
    bool stopping = false;
};

class ServiceTestScene : public _UIScene {
public:
    ServiceTestScene() : _UIScene(Home_Scene, 0, 0, 0) {}
    void didEnter() override {}
    void didExit() override {}
    void didUpdate(float) override {}
};

// Every test: a fresh local server named as the service's base address, an active scene,
// virtual time, a network that is up, and the log captured.
class ServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Frames without time passing until `done` or 10 s of real time.
    bool pumpUntil(const std::function<bool()>& done);
    // Moves virtual time forward in frames of at most `step` seconds.
    void advance(double seconds, double step = 0.25);
    // Makes a new active scene (the old one is no longer a valid target).
    engine::RefPtr<ServiceTestScene> showNewScene();

    // A callback that keeps every package it receives.
    std::function<void(ResponsePackage)> collect() {
        return [this](ResponsePackage package) { packages.push_back(std::move(package)); };
    }

    bool logged(const std::string& text);
    std::vector<std::string> logLines();
    // A port on 127.0.0.1 where nothing listens.
    static int closedPort();

    std::unique_ptr<LocalService> service;
    engine::RefPtr<ServiceTestScene> scene;
    std::vector<ResponsePackage> packages;
    bool networkUp = true;

private:
    std::mutex logMutex;
    std::vector<std::string> lines;
    int sinkId = 0;
};
