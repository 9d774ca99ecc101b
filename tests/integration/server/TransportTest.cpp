/*
 * Checks how the service behaves as an HTTP server, below the level of its endpoints: stalled
 * clients, body limits, the 100-continue handshake, the connection cap, transfer codings, page
 * headers and malformed requests. RawConnection sends what a client library would refuse to send
 * or would tidy up, while ordinary requests go through the fixture. Raw answers are read up to a
 * marker that ends the interesting part, or until a timeout, and then compared as text.
 */
#include "ServerFixture.h"

#include "RawConnection.h"

#include <chrono>
#include <thread>

using TransportTest = ServerFixture;

TEST_F(TransportTest, IdleAndStalledConnectionsLeaveOthersServed) {
    std::string auth = registerUser("alice");
    // More stalled connections than the service has threads: half headers, and bodies
    // shorter than their Content-Length.
    std::vector<std::unique_ptr<RawConnection>> stalled;
    for (int i = 0; i < 48; ++i) {
        auto c = std::make_unique<RawConnection>(host->port());
        ASSERT_TRUE(c->ok());
        // Both places where a server waits are covered: even connections stop inside a header
        // name, odd ones after 5 of the 5000 announced body bytes.
        if (i % 2 == 0) c->send("POST /mem/svcs/events/getEventList.php HTTP/1.1\r\nHost: x\r\nContent-Le");
        else c->send("POST /mem/svcs/events/getEventList.php HTTP/1.1\r\nHost: x\r\nContent-Length: 5000\r\n\r\nauth=");
        stalled.push_back(std::move(c));
    }
    // Gives the service time to accept the stalled connections before the real requests arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The fixture's own client may still hold the connection it registered with. A new one has to
    // be accepted and given a thread while the 48 others wait.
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
    EXPECT_EQ(post("events/getEventList.php?", big).status, 413);
    // A second path, with 10,000,000 bytes, shows that the refusal is not peculiar to one
    // endpoint.
    EXPECT_EQ(post("print/verifyAddress.php", "street1=1&city=A&zip=10001&state=" + std::string(10 * 1000 * 1000, 'N')).status, 413);
    // A real JPEG at the front keeps the picture decodable; the padding only brings it to
    // 2,097,152 bytes, the size of the filler refused above.
    std::string picture = jpeg(1600, 1200, 2);
    picture.resize(2 * 1024 * 1024, '\0'); // bytes after the JPEG's end are tolerated
    Reply upload = this->upload("auth=" + auth + "&rtype=evt&EvtID=" + id, picture);
    EXPECT_EQ(upload.stat(), "OK") << upload.body;

    // A client that announces 1 GB and waits for the go-ahead is told at once.
    RawConnection c(host->port());
    // Only the headers are sent, never a body, so an answer shows that the announced length alone
    // decided.
    c.send("POST /mem/svcs/acct/userLogin.php HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000000\r\nExpect: 100-continue\r\n\r\n");
    std::string answer = c.read("\r\n\r\n", 5000);
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with".
    EXPECT_EQ(answer.rfind("HTTP/1.1 413", 0), 0u) << answer;
}

TEST_F(TransportTest, ExpectContinueGetsTheGoAheadAndTheBodyIsRead) {
    registerUser("alice");
    std::string body = "email=alice%40example.com&pwhash=" + hashOf("pw-alice") + "&info=i";
    RawConnection c(host->port());
    c.send("POST /mem/svcs/acct/userLogin.php HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nExpect: 100-continue\r\n\r\n");
    // The body is held back until now, so the interim reply has to be the whole text received;
    // equality also rules out a final reply sent too early.
    EXPECT_EQ(c.read("\r\n\r\n", 5000), "HTTP/1.1 100 Continue\r\n\r\n");
    c.send(body);
    // Reading stops with the piece that contains "auth", so the stat checked below must have
    // arrived by then.
    std::string answer = c.read("\"auth\"", 5000);
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
    EXPECT_NE(answer.find("\"stat\":\"OK\""), std::string::npos) << answer;
}

TEST_F(TransportTest, AnAddressAtItsCapHasItsOldestIdleConnectionReplaced) {
    // The cap is set between stop and start, so the new run begins with it. The fixture's client
    // was built with the first run's port, hence the raw connections ask the host for the current
    // one.
    host->stop();
    host->setMaxConnectionsPerAddress(4);
    base = host->start("127.0.0.1", 0, dataDir);
    ASSERT_FALSE(base.empty());
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(std::make_unique<RawConnection>(host->port()));
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // in order of age
    }
    // Another client behind the same address is served: the oldest idle one makes room.
    RawConnection extra(host->port());
    extra.send("GET /mem/support.html HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_NE(extra.read("</html>", 3000).find("200 OK"), std::string::npos);
    // RawConnection notices a close only while reading. The marker is text that is not expected,
    // so the call ends when the peer closes or after one second.
    held[0]->read("never", 1000);
    EXPECT_TRUE(held[0]->closedByPeer());
    // The others are still served.
    held[1]->send("GET /mem/support.html HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_NE(held[1]->read("</html>", 3000).find("200 OK"), std::string::npos);
}

TEST_F(TransportTest, UnknownTransferCodingsAreRefused) {
    // A correct chunked body, 4 bytes and then the closing zero chunk, so a refusal is due to the
    // coding named in the header and not to the framing.
    std::string body = "4\r\nab=c\r\n0\r\n\r\n";
    for (const std::string coding : {"xchunked", "gzip", "gzip, chunked", "chunked, gzip", "chunked, chunked", "identity"}) {
        RawConnection c(host->port());
        c.send("POST /mem/svcs/acct/checkUserNameExists.php HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: " + coding + "\r\n\r\n" + body);
        // The error object is nested, so two closing braces mark its end.
        std::string answer = c.read("}}", 3000);
        EXPECT_TRUE(answer.rfind("HTTP/1.1 501", 0) == 0 || answer.rfind("HTTP/1.1 400", 0) == 0) << coding << " -> " << answer;
    }
    // Chunked alone is read.
    RawConnection c(host->port());
    std::string form = "email=a%40b.example";
    // Chunk sizes are hexadecimal: 13 is 19 bytes, the length of the form. Changing the form means
    // changing this number.
    c.send("POST /mem/svcs/acct/checkUserNameExists.php HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" +
           std::string("13\r\n") + form + "\r\n0\r\n\r\n");
    std::string answer = c.read("}", 3000);
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
    EXPECT_NE(answer.find("\"stat\":\"OK\""), std::string::npos) << answer;
}

TEST_F(TransportTest, HtmlPagesForbidScriptsSniffingAndFraming) {
    std::string alice = registerUser("alice");
    std::string id = createEvent(alice);
    // A real invitation is needed for its hash, so that the page is checked both for a valid
    // invitation and for the unknown hash "zz".
    Reply sent = post("invite/sendInvite.php?", "auth=" + alice + "&email=bob%40example.com&fca=true&rtype=evt&InvMgmtLvl=2"
                                                "&InvType=1&EvtID=" + id + "&InvMessage=Come");
    std::string hash = sent.json["invlst"]["invite"][0]["InvHash"].asString();
    for (const std::string& path : std::vector<std::string>{"/mem/invitePage.php?ver=3&InvHash=" + hash, "/mem/invitePage.php?ver=3&InvHash=zz",
                                                            "/mem/support.html", "/mem/svcs/print/cardForm.php"}) {
        // The client is used directly because Reply keeps no headers.
        auto r = client->Get(path.c_str());
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->get_header_value("Content-Type").rfind("text/html", 0), 0u) << path;
        std::string policy = r->get_header_value("Content-Security-Policy");
        EXPECT_NE(policy.find("default-src 'none'"), std::string::npos) << path << ": " << policy;
        // Without a script-src, scripts fall back to default-src 'none'. An explicit script-src
        // would take precedence over that, so even its presence counts as a failure.
        EXPECT_EQ(policy.find("script-src"), std::string::npos) << path << ": " << policy;
        EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos) << path << ": " << policy;
        EXPECT_EQ(r->get_header_value("X-Content-Type-Options"), "nosniff") << path;
        EXPECT_EQ(r->get_header_value("X-Frame-Options"), "DENY") << path;
    }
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
    for (const auto& c : cases) {
        // Each case has a connection of its own, since the service may close one after a request
        // it cannot parse.
        RawConnection conn(host->port());
        conn.send(c.request);
        std::string answer = conn.read("}}", 3000);
        // Only the first 40 characters of the request are printed; one case carries a 20,000-byte
        // header.
        EXPECT_EQ(answer.rfind(c.status, 0), 0u) << c.request.substr(0, 40) << " -> " << answer;
        EXPECT_NE(answer.find("\"stat\":\"FAIL\""), std::string::npos) << answer;
    }
}
