#pragma once

#include "server/ServiceHost.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <json/json.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// An HTTP peer that answers uploads as the test says and counts them.
class FaultService {
public:
    using Reply = std::function<void(const httplib::Request&, httplib::Response&)>;
    explicit FaultService(Reply reply);
    ~FaultService();
    std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(port) + "/mem/svcs/"; }
    int received() const { return count.load(); }
    std::string lastTarget();

private:
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::atomic<int> count{0};
    std::mutex mutex;
    std::string target;
};

// A TCP peer that accepts and then either closes after reading `readBytes` (a connection that
// breaks mid-upload) or, with readBytes < 0, reads and never answers. Closes everything when destroyed.
class RawPeer {
public:
    explicit RawPeer(int readBytes);
    ~RawPeer();
    int port() const { return portNumber; }
    int accepted() const { return connections.load(); }

private:
    int listener = -1;
    int portNumber = 0;
    int readBytes;
    std::atomic<bool> stopping{false};
    std::atomic<int> connections{0};
    std::mutex mutex;
    std::vector<int> open;
    std::thread thread;
};

// pyftpdlib serving a folder to anonymous uploads.
class LocalFtpServer {
public:
    explicit LocalFtpServer(const std::string& folder);
    ~LocalFtpServer();
    int port() const { return portNumber; }

private:
    int pid = -1;
    int portNumber = 0;
};

// The Java VM with the platform jar (once per process), the reference service, virtual time, the
// queue's state as a fresh start leaves it and its tick scheduled as the start-up code does.
class UploadQueueTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Virtual seconds in 1 s ticks; after each, every request, transfer and post has finished.
    void runFor(int seconds);
    bool settle(int timeoutMillis = 10000);
    // Off while a peer is meant to leave a transfer hanging.
    bool waitForTransfers = true;
    // The first tick after `seconds` at which `done` holds; -1 if it never does.
    int secondsUntil(const std::function<bool()>& done, int limit);
    // Real time (frames without time passing) until `done`, 5 s at most.
    bool untilReal(const std::function<bool()>& done);
    // The queue as a new process finds it.
    void restartQueue();

    void useService(const std::string& baseURL);
    std::string queue(const std::string& name, const std::vector<std::uint8_t>& bytes);
    bool pending(const std::string& name) const;
    std::vector<std::uint8_t> bytes(const std::string& name) const;
    bool logged(const std::string& text);
    int loggedCount(const std::string& text);

    Json::Value post(const std::string& path, const std::string& body);
    std::string mask(const std::string& rtype); // EvtImageMask of the test's event
    std::string otherEvent();                   // a second event of the test's user

    static std::vector<std::uint8_t> picture(int seed);
    static std::string writable();

    static std::unique_ptr<server::ServiceHost> host;
    static std::string serviceDir;
    std::unique_ptr<httplib::Client> client;
    std::string auth;
    std::string eventID;
    std::string recipientEmail;

private:
    std::mutex logMutex;
    std::vector<std::string> lines;
    int sinkId = 0;
};
