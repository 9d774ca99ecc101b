/*
 * Tests how the service handles connections and requests before an endpoint gets to work: stalled
 * clients, body limits, Expect: 100-continue, the cap for one address and malformed requests. A
 * small socket class sends exactly the bytes it is given, even half a request, and reads until an
 * expected text, a closed connection or a deadline. The tests combine it with the fixture's
 * ordinary client, and the port is asked from the host each time because a restart can change it.
 */
#include "ServerFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

// A plain TCP connection to the service, for what an HTTP client library will not send.
class RawConnection {
public:
    // Owns one socket. A failed connection leaves the descriptor at -1, which ok() reports. A copy
    // would close the same descriptor twice, so the tests keep these objects in place or behind a
    // unique_ptr.
    explicit RawConnection(int port) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~RawConnection() {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool ok() const { return m_fd >= 0; }
    void send(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            // May take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a connection
            // closed by the peer into an error return; otherwise SIGPIPE would end the whole test
            // program.
            ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
    }
    // Reads until the text contains `until`, the peer closes, or the time is up.
    std::string read(const std::string& until, int timeoutMs) {
        std::string out;
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (out.find(until) == std::string::npos) {
            // The time left is worked out anew for each round, so a slow trickle of data cannot
            // stretch the deadline. It must not reach poll as a negative number, which would mean
            // waiting without end.
            int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
            if (left <= 0) break;
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, left) <= 0) break;
            char buffer[4096];
            ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            // An orderly close and a reset both count as closed; a timeout leaves the flag alone,
            // so the two can be told apart afterwards.
            if (n <= 0) {
                m_closed = true;
                break;
            }
            out.append(buffer, static_cast<std::size_t>(n));
        }
        // May hold more than the awaited text, since whole chunks are added. The surplus is not
        // kept for the next call.
        return out;
    }
    bool closedByPeer() const { return m_closed; }

private:
    int m_fd = -1;
    bool m_closed = false;
};

} // namespace

using TransportTest = ServerFixture;

TEST_F(TransportTest, IdleAndStalledConnectionsLeaveOthersServed) {
    std::string auth = registerUser("alice");
    // More stalled connections than the service has threads: half headers, and bodies
    // shorter than their Content-Length.
    std::vector<std::unique_ptr<RawConnection>> stalled;
    for (int i = 0; i < 48; ++i) {
        auto c = std::make_unique<RawConnection>(host->port());
        ASSERT_TRUE(c->ok());
        if (i % 2 == 0) c->send("POST /mem/svcs/events/getEventList.php HTTP/1.1\r\nHost: x\r\nContent-Le");
        else c->send("POST /mem/svcs/events/getEventList.php HTTP/1.1\r\nHost: x\r\nContent-Length: 5000\r\n\r\nauth=");
        stalled.push_back(std::move(c));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // A client of its own, because the fixture's one may still have a connection from before the
    // stall. Its limit of 5 s is shorter than the time the stalled ones are held, so an answer
    // cannot come from waiting them out.
    httplib::Client fresh("127.0.0.1", host->port());
    fresh.set_read_timeout(5, 0); // the stalled ones are held for 10 s or more
    for (int i = 0; i < 5; ++i) {
        auto r = fresh.Post((basePath + "events/getEventList.php").c_str(), "auth=" + auth + "&EvtID=0",
                            "application/x-www-form-urlencoded");
        ASSERT_TRUE(r) << "request " << i << " got no reply while others stall";
        EXPECT_EQ(parse(r->body)["stat"].asString(), "OK");
    }
}

TEST_F(TransportTest, BodiesOverTheLimitOfTheirPathAreRefusedUnread) {
    std::string auth = registerUser("alice");
    std::string id = createEvent(auth);
    // A parameter request of 2 MiB is refused although a picture of that size is welcome.
    std::string big = "auth=" + auth + "&EvtID=0&state=" + std::string(2 * 1024 * 1024, 'x');
    // Here 413 is the real HTTP status, unlike the pixel budget, which is reported inside a 200.
    EXPECT_EQ(post("events/getEventList.php?", big).status, 413);
    EXPECT_EQ(post("print/verifyAddress.php", "street1=1&city=A&zip=10001&state=" + std::string(10 * 1000 * 1000, 'N')).status, 413);
    std::string picture = jpeg(1600, 1200, 2);
    // Only pads as long as the encoded picture is smaller than 2 MiB; a larger one would be cut
    // off.
    picture.resize(2 * 1024 * 1024, '\0'); // bytes after the JPEG's end are tolerated
    // The local variable has the name of the member function, so the call needs this->.
    Reply upload = this->upload("auth=" + auth + "&rtype=evt&EvtID=" + id, picture);
    EXPECT_EQ(upload.stat(), "OK") << upload.body;

    // A client that announces 1 GB and waits for the go-ahead is told at once.
    RawConnection c(host->port());
    c.send("POST /mem/svcs/acct/userLogin.php HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000000\r\nExpect: 100-continue\r\n\r\n");
    std::string answer = c.read("\r\n\r\n", 5000);
    // rfind with position 0 matches at the start only, so this asks whether the answer begins with
    // the status line.
    EXPECT_EQ(answer.rfind("HTTP/1.1 413", 0), 0u) << answer;
}

TEST_F(TransportTest, ExpectContinueGetsTheGoAheadAndTheBodyIsRead) {
    registerUser("alice");
    std::string body = "email=alice%40example.com&pwhash=" + hashOf("pw-alice") + "&info=i";
    RawConnection c(host->port());
    c.send("POST /mem/svcs/acct/userLogin.php HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nExpect: 100-continue\r\n\r\n");
    // The whole text is compared, so nothing but the interim reply may arrive before the body has
    // been sent.
    EXPECT_EQ(c.read("\r\n\r\n", 5000), "HTTP/1.1 100 Continue\r\n\r\n");
    c.send(body);
    // Reading stops once the auth field has arrived, so the check for the OK status relies on that
    // part having come by then.
    std::string answer = c.read("\"auth\"", 5000);
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
    EXPECT_NE(answer.find("\"stat\":\"OK\""), std::string::npos) << answer;
}

TEST_F(TransportTest, ConnectionsPerAddressAreCapped) {
    // The cap is set between stop and start. The fixture's client still points to the old port, so
    // from here on only raw connections are used.
    host->stop();
    host->setMaxConnectionsPerAddress(4);
    base = host->start("127.0.0.1", 0, dataDir);
    ASSERT_FALSE(base.empty());
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 4; ++i) held.push_back(std::make_unique<RawConnection>(host->port()));
    RawConnection extra(host->port());
    extra.send("GET /mem/support.html HTTP/1.1\r\nHost: x\r\n\r\n");
    // The system completes the TCP connection even when the service does not want it, so the
    // refusal shows as a close without a single byte. The check after it rules out a mere timeout.
    EXPECT_EQ(extra.read("</html>", 3000), "");
    EXPECT_TRUE(extra.closedByPeer());
    // The held ones are served, and a slot that is given back can be taken again.
    held[0]->send("GET /mem/support.html HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_NE(held[0]->read("</html>", 3000).find("200 OK"), std::string::npos);
    // Closes one held socket. The pause gives the service time to notice, and three held
    // connections plus the new one make four again.
    held.pop_back();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    RawConnection later(host->port());
    later.send("GET /mem/support.html HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_NE(later.read("</html>", 3000).find("200 OK"), std::string::npos);
}

TEST_F(TransportTest, MalformedAndUnknownRequestsGetAnErrorObject) {
    struct Case {
        std::string request;
        std::string status;
    } cases[] = {
        {"GARBAGE\r\n\r\n", "HTTP/1.1 400"},
        {"DELETE /mem/svcs/acct/userLogin.php HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 405"},
        {"GET /elsewhere HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 404"},
        {"GET /mem/svcs/x HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(20000, 'a') + "\r\n\r\n", "HTTP/1.1 431"},
    };
    // Every case gets a new connection, so a close after one error cannot spoil the next.
    for (const auto& c : cases) {
        RawConnection conn(host->port());
        conn.send(c.request);
        // Two closing braces end the error object and the object around it, so reading stops when
        // the JSON is complete.
        std::string answer = conn.read("}}", 3000);
        EXPECT_EQ(answer.rfind(c.status, 0), 0u) << c.request.substr(0, 40) << " -> " << answer;
        EXPECT_NE(answer.find("\"stat\":\"FAIL\""), std::string::npos) << answer;
    }
}
