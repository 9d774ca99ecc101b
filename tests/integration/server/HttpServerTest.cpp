// The transport on its own, with handlers of the test's making.
#include "HttpServer.h"
#include "RawConnection.h"
#include "WorkPool.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Handlers that block on "/mem/block" until opened.
struct Gate {
    // Guards both `open` and `waiting`. Handlers and the test thread wait on the same condition
    // variable for different things, so every change uses notify_all.
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    // Counts arrivals and is never lowered, so it says how many handlers have entered so far, not
    // how many are blocked now.
    int waiting = 0;
    // Counts itself before sleeping, so that a test in waitFor sees the arrival. Once the gate is
    // open it stays open, and later callers go straight through.
    void pass() {
        std::unique_lock<std::mutex> lock(mutex);
        ++waiting;
        changed.notify_all();
        changed.wait(lock, [&] { return open; });
    }
    // Gives up after five seconds without reporting it; a handler that never arrived shows up only
    // in the expectations that follow.
    void waitFor(int n) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(5), [&] { return waiting >= n; });
    }
    // May be called repeatedly: tests open the gate themselves and TearDown opens it again.
    void release() {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
};

class HttpServerTest : public ::testing::Test {
public:
    // The hooks capture this fixture and the pool pointer, so both have to outlive the server's
    // use of them. The pool stays owned by the caller.
    void start(server::HttpServer::Limits limits, server::WorkPool* pool = nullptr) {
        server::HttpServer::Hooks hooks;
        hooks.dispatch = [this](server::ServiceRequest& request) {
            // A request for /mem/block is matched as plain "block", and the replies likewise show
            // the path without its "/mem/" prefix.
            if (request.path == "block") gate.pass();
            server::ServiceReply reply;
            reply.body = "{\"stat\":\"OK\",\"path\":\"" + request.path + "\",\"size\":" + std::to_string(request.body.size()) + "}";
            // Taken only after the gate, so a handler blocked there does not hold up others that
            // want to record their body.
            std::lock_guard<std::mutex> lock(mutex);
            bodies.push_back(request.body);
            return reply;
        };
        // 4 << 20 is 4194304 bytes, which leaves room for the largest upload here, 3 MiB + 17 =
        // 3145745 bytes.
        hooks.bodyLimit = [](const std::string&) { return std::size_t(4) << 20; };
        hooks.place = [pool](const server::ServiceRequest& request) {
            server::WorkPlacement place;
            // Only blocking requests are sent to the pool, and only when the test gave one; the
            // rest return a default WorkPlacement.
            if (request.path == "block" && pool) place = {pool, request.remoteAddress, false};
            return place;
        };
        http = std::make_unique<server::HttpServer>(limits, std::move(hooks));
        // Port 0 lets the system pick a free port, so the tests must connect to the returned
        // number.
        port = http->listen("127.0.0.1", 0);
        // A failed ASSERT leaves only this helper, skipping http->start(); the calling test body
        // carries on.
        ASSERT_GT(port, 0);
        http->start();
    }
    void TearDown() override {
        // The gate opens before the server stops, since a handler still waiting in it could not
        // finish. This also covers tests that ended early on a failed ASSERT.
        gate.release();
        if (http) http->stop();
    }

    // Members are destroyed in reverse order, so the server goes before the gate, mutex and vector
    // that its handlers use.
    Gate gate;
    std::mutex mutex;
    std::vector<std::string> bodies;
    std::unique_ptr<server::HttpServer> http;
    int port = 0;
};

} // namespace

TEST_F(HttpServerTest, OverTheCapWithNothingToReplaceTheAnswerIs503WithRetryAfter) {
    server::HttpServer::Limits limits;
    limits.maxConnectionsPerAddress = 2;
    limits.minConnectionsPerAddress = 1;
    start(limits);
    // Both of the address's connections are busy, so neither can make room.
    RawConnection a(port, "127.0.0.2"), b(port, "127.0.0.2");
    a.send("GET /mem/block HTTP/1.1\r\nHost: x\r\n\r\n");
    b.send("GET /mem/block HTTP/1.1\r\nHost: x\r\n\r\n");
    // Without this wait the third connection could arrive before the first two are busy, and the
    // cap would not be what is tested.
    gate.waitFor(2);
    RawConnection third(port, "127.0.0.2");
    third.send("GET /mem/cheap HTTP/1.1\r\nHost: x\r\n\r\n");
    std::string answer = third.read("}}", 3000);
    // rfind with position 0 can match only at the start, so this is a "begins with" check on the
    // status line.
    EXPECT_EQ(answer.rfind("HTTP/1.1 503", 0), 0u) << answer;
    EXPECT_NE(answer.find("Retry-After: "), std::string::npos) << answer;
    EXPECT_NE(answer.find("[ERR_BUSY]"), std::string::npos) << answer;
    EXPECT_FALSE(third.resetByPeer());
    // Another address is not affected.
    RawConnection other(port, "127.0.0.3");
    other.send("GET /mem/cheap HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_NE(other.read("}", 3000).find("200 OK"), std::string::npos);
    gate.release();
    EXPECT_NE(a.read("}", 3000).find("200 OK"), std::string::npos);
}

TEST_F(HttpServerTest, WorkOnAPoolLeavesTheTransportThreadsFree) {
    server::WorkPool pool({"test-slow", 2, 2, nullptr, 64});
    server::HttpServer::Limits limits;
    // With a single transport thread, one handler blocking on it would be enough to leave the
    // cheap request unanswered.
    limits.threads = 1;
    start(limits, &pool);
    RawConnection a(port), b(port);
    a.send("GET /mem/block HTTP/1.1\r\nHost: x\r\n\r\n");
    b.send("GET /mem/block HTTP/1.1\r\nHost: x\r\n\r\n");
    gate.waitFor(2);
    // Both slow handlers hold a pool thread; the only transport thread still answers.
    RawConnection cheap(port);
    cheap.send("GET /mem/cheap HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_NE(cheap.read("}", 3000).find("\"path\":\"cheap\""), std::string::npos);
    gate.release();
    EXPECT_NE(a.read("}", 3000).find("\"path\":\"block\""), std::string::npos);
    EXPECT_NE(b.read("}", 3000).find("\"path\":\"block\""), std::string::npos);
    // The pool is local to this test and is destroyed before TearDown runs, so the server that
    // points to it has to be stopped here.
    http->stop();
}

TEST_F(HttpServerTest, LongBodiesGoToAFileAndMemoryHasABoundWithSharesPerAddress) {
    server::HttpServer::Limits limits;
    limits.spoolAbove = 64 * 1024;
    limits.bodyMemory = 512 * 1024;
    limits.bodyMemoryFloor = 64 * 1024;
    start(limits);
    // A long body arrives whole although it never sat in memory.
    std::string big(3 * 1024 * 1024 + 17, 'b');
    // Puts a varying letter at every 4093rd byte: 'a' at 0, 'l' at 4093 (4093 % 26 = 11), 'w' at
    // 8186. Lost or swapped pieces then show up in the comparison, which a run of equal bytes
    // would hide.
    for (std::size_t i = 0; i < big.size(); i += 4093) big[i] = static_cast<char>('a' + i % 26);
    {
        RawConnection c(port);
        // Announces the full length but sends only the first 2 MiB, which keeps the request
        // unfinished while the counters are read.
        c.send("POST /mem/upload HTTP/1.1\r\nHost: x\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
               std::to_string(big.size()) + "\r\n\r\n" + big.substr(0, 2 * 1024 * 1024));
        auto stats = http->stats();
        // Polls for up to 100 x 20 ms, about two seconds, because the server takes in the bytes on
        // its own threads.
        for (int i = 0; i < 100 && stats.bodySpooled < 2u * 1024 * 1024; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            stats = http->stats();
        }
        EXPECT_LE(stats.bodyMemory, limits.spoolAbove);
        EXPECT_GE(stats.bodySpooled, 2u * 1024 * 1024);
        c.send(big.substr(2 * 1024 * 1024));
        EXPECT_NE(c.read("}", 5000).find("\"size\":" + std::to_string(big.size())), std::string::npos);
        // The handler stores the body before it returns its reply, so once the reply is read the
        // entry is there. The lock ends with this block, before later handlers need it.
        std::lock_guard<std::mutex> lock(mutex);
        ASSERT_EQ(bodies.size(), 1u);
        EXPECT_TRUE(bodies[0] == big);
    }
    EXPECT_EQ(http->stats().bodySpooled, 0u) << "given back when the request is done";

    // Short bodies that stall: one address gets its share of the memory, then 503; the
    // memory in use stays within the bound whatever it sends.
    std::vector<std::unique_ptr<RawConnection>> stalled;
    // 61440 of the 64000 announced bytes, so each request stays 2560 short. Even the full length
    // is under spoolAbove (65536), so these bodies count as memory; twelve would need 737280 bytes
    // against a bound of 524288.
    std::string part(60 * 1024, 'p');
    int refused = 0;
    for (int i = 0; i < 12; ++i) {
        auto c = std::make_unique<RawConnection>(port, "127.0.0.2");
        c->send("POST /mem/form HTTP/1.1\r\nHost: x\r\nContent-Length: 64000\r\n\r\n" + part);
        // An accepted body gets no answer while it is incomplete, so for those this read simply
        // runs out after 300 ms.
        std::string answer = c->read("}}", 300);
        if (answer.rfind("HTTP/1.1 503", 0) == 0) ++refused;
        // Keeping the connection open keeps its partial body held; closing it would let the memory
        // go and the bound might never be reached.
        stalled.push_back(std::move(c));
    }
    EXPECT_GT(refused, 0);
    EXPECT_LE(http->stats().bodyMemory, limits.bodyMemory);
    // A second address still has room for a body of its own.
    RawConnection other(port, "127.0.0.3");
    other.send("POST /mem/form HTTP/1.1\r\nHost: x\r\nContent-Type: application/octet-stream\r\nContent-Length: 1000\r\n\r\n" +
               std::string(1000, 'o'));
    EXPECT_NE(other.read("}", 3000).find("\"size\":1000"), std::string::npos);
}

TEST_F(HttpServerTest, TemporaryFilesAreCountedAsWellAsTheirBytes) {
    // Each spooled body holds a descriptor: past the count, 503 rather than run out of them.
    server::HttpServer::Limits limits;
    // The 3000 bytes each client sends first already exceed this, so an unfinished request is
    // enough to occupy a file.
    limits.spoolAbove = 1024;
    limits.spoolFiles = 2;
    start(limits);
    const std::string head = "POST /mem/upload HTTP/1.1\r\nHost: x\r\nContent-Type: application/octet-stream\r\nContent-Length: 4000\r\n\r\n";
    RawConnection a(port, "127.0.0.2"), b(port, "127.0.0.3"), c(port, "127.0.0.4");
    ASSERT_TRUE(a.send(head + std::string(3000, 'a')));
    ASSERT_TRUE(b.send(head + std::string(3000, 'b')));
    for (int i = 0; i < 250 && http->stats().spoolFiles < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The third request proves something only if both files are in use, so the test stops here
    // otherwise.
    ASSERT_EQ(http->stats().spoolFiles, 2u);
    // Comes from a third address, so the refusal cannot be put down to one address having used up
    // its share.
    c.send(head + std::string(3000, 'c'));
    std::string answer = c.read("}}", 3000);
    EXPECT_EQ(answer.rfind("HTTP/1.1 503", 0), 0u) << answer;
    EXPECT_NE(answer.find("Retry-After: "), std::string::npos) << answer;
    // The others are read whole, and their files given back.
    ASSERT_TRUE(a.send(std::string(1000, 'a')));
    EXPECT_NE(a.read("}", 3000).find("\"size\":4000"), std::string::npos);
    ASSERT_TRUE(b.send(std::string(1000, 'b')));
    EXPECT_NE(b.read("}", 3000).find("\"size\":4000"), std::string::npos);
    EXPECT_EQ(http->stats().spoolFiles, 0u);
}

TEST_F(HttpServerTest, BehindATrustedProxyEachClientHasItsOwnShareOfBodyMemory) {
    server::HttpServer::Limits limits;
    limits.bodyMemory = 512 * 1024;
    limits.bodyMemoryFloor = 64 * 1024;
    // All connections in this test come from this address, so the clients differ only in their
    // X-Forwarded-For header.
    limits.trustedProxies = {"127.0.0.2"};
    start(limits);
    // Sends 51200 of 60000 announced bytes and returns the open connection; the caller must keep
    // it for the body to stay pending.
    auto stall = [&](const std::string& forwarded) {
        auto c = std::make_unique<RawConnection>(port, "127.0.0.2");
        c->send("POST /mem/form HTTP/1.1\r\nHost: x\r\nContent-Type: application/octet-stream\r\nX-Forwarded-For: " + forwarded +
                "\r\nContent-Length: 60000\r\n\r\n" +
                std::string(50 * 1024, 'p'));
        return c;
    };
    // One client behind the proxy stalls bodies until it is told to come back.
    std::vector<std::unique_ptr<RawConnection>> stalled;
    bool refused = false;
    // Twelve such bodies would come to 614400 bytes, over the 524288 allowed, so a refusal is due
    // before the loop runs out.
    for (int i = 0; i < 12 && !refused; ++i) {
        stalled.push_back(stall("127.0.9.1"));
        refused = stalled.back()->read("}}", 300).rfind("HTTP/1.1 503", 0) == 0;
    }
    ASSERT_TRUE(refused);
    // Another client behind the same proxy still has its share.
    auto other = stall("127.0.9.2");
    // The missing 8800 bytes complete the body, and the reply must then report all 60000.
    other->send(std::string(60000 - 50 * 1024, 'q'));
    EXPECT_NE(other->read("}", 3000).find("\"size\":60000"), std::string::npos);
}
