/*
 * Sends requests through URLConnection to local servers and checks both ends: what the server
 * received, and what the callback, the log and the scene tree show afterwards. A send returns at
 * once; the reply, a time-out at 90 s of virtual time, or a cancel ends the request later, while
 * the test runs frames. Most tests collect packages and wait for one to arrive; where no callback
 * is expected they wait for pendingCount() to reach 0 instead. Weak pointers to scenes,
 * connections and captured values show whether a finished request still holds anything.
 */
#include "ServiceTestFixture.h"

#include "frame/Globals.h"
#include "frame/SceneManager.h"
#include "service/URLConnection.h"
#include "widgets/Button.h"
#include "widgets/LoadingMessage.h"
#include "widgets/TextLabel.h"
#include "widgets/UIMessageBox.h"

#include "engine/base/Log.h"
#include "engine/io/Settings.h"
#include "engine/net/HttpClient.h"
#include "engine/scene/Director.h"

#include <stdexcept>

namespace {

// Starts with '&' because it is appended to a body. `tok` is empty as long as no upload token is
// set.
const std::string kCommon = "&ver=3&app=mem&dbg=2&plt=iph&env=dev&tok=&fmt=json";

// Searches depth first and starts with the root itself. A null root gives null, so callers may
// pass the running scene unchecked.
template <typename T> T* findNode(engine::Node* root) {
    if (!root) return nullptr;
    if (auto* hit = dynamic_cast<T*>(root)) return hit;
    for (const auto& child : root->getChildren()) {
        if (T* hit = findNode<T>(child.get())) return hit;
    }
    return nullptr;
}

engine::Node* runningScene() { return engine::Director::getInstance().getRunningScene(); }

} // namespace

TEST_F(ServiceTest, EachSendFormReachesTheServerExactlyAsBuilt) {
    const std::string host = "127.0.0.1:" + std::to_string(service->port);
    // The length is given because the bytes contain a zero, at which a plain C string would end
    // after four characters.
    const std::string binary("\x89PNG\0\x01\xff", 7);
    struct Case {
        const char* what;
        // Called in the loop further down, not while the table is built, so only one request is
        // under way at a time.
        std::function<bool()> send;
        std::string method, target, body;
        std::multimap<std::string, std::string> headers;
        std::string logLine;
    };
    // Parameter text goes out without a content type: nobody asked for one.
    auto form = [&](size_t length) {
        return std::multimap<std::string, std::string>{
            {"Accept", "*/*"}, {"Content-Length", std::to_string(length)}, {"Host", host}};
    };
    const std::string login = "email=ann@b.co&pwhash=abc&info=ei" + kCommon;
    // Parameter lists put '&' before every pair, the first included, so this body starts with one
    // while the string form above does not.
    const std::string params = "&auth=A1" + kCommon;
    const std::vector<Case> cases = {
        {"string form under the base address: common parameters follow the body",
         [&] {
             // The last three arguments are the text of the loading notice (none when empty),
             // whether the base address goes in front of the path, and whether a missing network
             // shows a message box.
             return URLConnection::sendRequest(scene.get(), "acct/userLogin.php?", "email=ann@b.co&pwhash=abc&info=ei",
                                               collect(), "", true, false);
         },
         "POST", "/mem/svcs/acct/userLogin.php?", login, form(login.size()), ""},
        {"base address with an empty body: the common parameters still make it a POST",
         [&] { return URLConnection::sendRequest(scene.get(), "events/getEventTypeList.php?", "", collect(), "", true, false); },
         "POST", "/mem/svcs/events/getEventTypeList.php?", kCommon, form(kCommon.size()), ""},
        {"full URL with an empty body goes out as GET",
         [&] {
             // Without the base address no common parameters are added. The body stays empty, and
             // that makes the request a GET.
             return URLConnection::sendRequest(scene.get(), service->origin() + "/mem/BookPageIndex.txt", "", collect(),
                                               "", false, false);
         },
         "GET", "/mem/BookPageIndex.txt", "", {{"Accept", "*/*"}, {"Host", host}},
         "HTTP Request = " + service->origin() + "/mem/BookPageIndex.txt"},
        {"parameter lists: the URL ones after the path, the body ones as the body, in order",
         [&] {
             // EvtID appears twice on purpose: both must arrive, in the given order, neither
             // merged nor sorted.
             RequestParams url{{"EvtID", "5"}, {"ImgIdx", "2"}, {"EvtID", "6"}};
             RequestParams body{{"auth", "A1"}};
             return URLConnection::sendRequest(scene.get(), "events/getEventImage.php?", url, body, collect(), "", true,
                                               false);
         },
         "POST", "/mem/svcs/events/getEventImage.php?&EvtID=5&ImgIdx=2&EvtID=6", params, form(params.size()), ""},
        {"parameter lists without the base address and no body parameters: GET",
         [&] {
             // The empty body list together with a full URL leaves nothing to post, so this goes
             // out as GET although it uses the list form.
             return URLConnection::sendRequest(scene.get(), service->origin() + "/mem/invitePage.php?",
                                               RequestParams{{"ver", "7"}}, RequestParams{}, collect(), "", false, false);
         },
         "GET", "/mem/invitePage.php?&ver=7", "", {{"Accept", "*/*"}, {"Host", host}}, ""},
        {"raw bytes with the caller's header lines",
         [&] {
             // The caller names Content-Length itself. The expected headers hold it once, so the
             // client must not add a second.
             return URLConnection::sendRequestWithHeaders(
                 scene.get(), service->origin() + "/mem/svcs/images/uploadMemo.php?&EvtID=5", binary, collect(),
                 {"Content-Type: application/octet-stream", "Content-Length: 7", "X-Upload: memo"}, "", false, false);
         },
         "POST", "/mem/svcs/images/uploadMemo.php?&EvtID=5", binary,
         {{"Accept", "*/*"}, {"Content-Length", "7"}, {"Content-Type", "application/octet-stream"}, {"Host", host},
          {"X-Upload", "memo"}},
         ""},
        {"the caller's content type, in any letter case, is the only one",
         [&] {
             // Header names are recorded with their letter case, so a default "Content-Type" added
             // beside this one would show as an extra entry and fail the comparison.
             return URLConnection::sendRequestWithHeaders(scene.get(), service->origin() + "/mem/svcs/a.php?", "x=1",
                                                          collect(), {"content-type: text/plain"}, "", false, false);
         },
         "POST", "/mem/svcs/a.php?", "x=1",
         {{"Accept", "*/*"}, {"Content-Length", "3"}, {"Host", host}, {"content-type", "text/plain"}}, ""},
    };
    for (const Case& c : cases) {
        packages.clear();
        size_t before = service->receivedCount();
        ASSERT_TRUE(c.send()) << c.what;
        ASSERT_TRUE(pumpUntil([&] { return packages.size() == 1; })) << c.what;
        auto received = service->received();
        // The server keeps the requests of all cases, so the count is relative. One more means
        // that nothing was sent twice.
        ASSERT_EQ(received.size(), before + 1) << c.what;
        const ReceivedRequest& r = received.back();
        EXPECT_EQ(r.method, c.method) << c.what;
        EXPECT_EQ(r.target, c.target) << c.what;
        EXPECT_EQ(r.body, c.body) << c.what;
        EXPECT_EQ(r.headers, c.headers) << c.what;
        if (!c.logLine.empty()) {
            EXPECT_TRUE(logged(c.logLine)) << c.what << ": no line " << c.logLine;
        }
    }
}

// The session's token and the stored base address both take part in building a request.
TEST_F(ServiceTest, UploadTokenAndBaseAddressComeFromTheSession) {
    Globals::getInstance()->uploadToken = "T0K3N";
    engine::Settings::getInstance().setStringForKey(URLConnection::kBaseAddressKey, service->origin() + "/other/mem/svcs/");
    ASSERT_TRUE(URLConnection::sendRequest(scene.get(), "acct/resetPassword.php?", "email=x", collect(), "", true, false));
    // Cleared before the reply is awaited. The body must still carry the token, which shows that
    // it is read while sendRequest() runs.
    Globals::getInstance()->uploadToken = "";
    ASSERT_TRUE(pumpUntil([&] { return packages.size() == 1; }));
    auto r = service->received().back();
    EXPECT_EQ(r.target, "/other/mem/svcs/acct/resetPassword.php?");
    EXPECT_EQ(r.body, "email=x&ver=3&app=mem&dbg=2&plt=iph&env=dev&tok=T0K3N&fmt=json");
    EXPECT_FALSE(logged("T0K3N")) << "the upload token is a secret";

    // With the setting removed, the built-in default address applies.
    engine::Settings::getInstance().deleteValueForKey(URLConnection::kBaseAddressKey);
    EXPECT_EQ(URLConnection::getBaseAddress(), "http://127.0.0.1:8080/mem/svcs/");
}

// The package hands the callback the lists the request was built from, so it can tell which item a
// reply belongs to. Names are looked up without regard to letter case, and a missing name gives an
// empty text.
TEST_F(ServiceTest, PackagesCarryTheParameterListsTheyWereBuiltFrom) {
    RequestParams url{{"EvtID", "5"}, {"ImgIdx", "3"}};
    ASSERT_TRUE(URLConnection::sendRequest(scene.get(), "events/getEventImage.php?", url, RequestParams{{"auth", "A"}},
                                           collect(), "", true, false));
    ASSERT_TRUE(pumpUntil([&] { return packages.size() == 1; }));
    const ResponsePackage& p = packages[0];
    EXPECT_EQ(p.urlParams.getValueForParam("imgidx"), "3");
    EXPECT_EQ(p.urlParams.getValueForParam("IMGIDX"), "3");
    EXPECT_EQ(p.bodyParams.getValueForParam("Auth"), "A");
    EXPECT_EQ(p.urlParams.getValueForParam("missing"), "");
    // The two names differ only in case, so they count as the same name, and the lookup must stop
    // at the first.
    RequestParams twice{{"evtid", "5"}, {"EvtID", "6"}};
    EXPECT_EQ(twice.getValueForParam("EVTID"), "5") << "the first of two with the same name";
    EXPECT_NE(p.connection, nullptr);

    packages.clear();
    ASSERT_TRUE(URLConnection::sendRequest(scene.get(), "acct/userLogin.php?", "email=x", collect(), "", true, false));
    ASSERT_TRUE(pumpUntil([&] { return packages.size() == 1; }));
    EXPECT_TRUE(packages[0].urlParams.empty() && packages[0].bodyParams.empty()) << "string forms carry no lists";
}

TEST_F(ServiceTest, RepliesAreSortedIntoErrorKinds) {
    // 100,000 nested arrays have to end in a parse error; a parser that simply recursed could run
    // out of stack.
    std::string deep = "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    struct Case {
        const char* what;
        int status;
        std::string body;
        RequestError error;
        bool keepsBody; // `response` holds the body
        bool hasValue;
        std::string logLine;
    };
    // The status is judged first: 500 and 503 are server errors and 404 is a failed transfer, and
    // their bodies are dropped. With a 2xx status the body decides. Text that is not JSON is no
    // error and just has no value, whereas JSON that breaks off is unparsable. An `error` member
    // counts only when it is not empty, so "" and {} pass, while "denied" and {"code":7} become
    // server errors.
    const std::vector<Case> cases = {
        {"JSON object", 200, R"({"stat":"OK","n":3})", REQUEST_ERROR_NONE, true, true, "HTTP Status Code: 200"},
        {"JSON with comments", 200, "{ /* note */ \"stat\": \"OK\" // end\n}", REQUEST_ERROR_NONE, true, true, ""},
        {"empty body", 200, "", REQUEST_ERROR_EMPTY, false, false, "HTTP Response is empty!"},
        {"empty array", 200, "[]", REQUEST_ERROR_NONE, true, false, ""},
        {"plain text", 200, "OK thanks", REQUEST_ERROR_NONE, true, false, ""},
        {"HTML page with 200", 200, "<html><body>Oops</body></html>", REQUEST_ERROR_NONE, true, false, ""},
        {"HTML error page", 404, "<html><body>Not Found</body></html>", REQUEST_ERROR_TRANSFER_FAILED, false, false,
         "HTTP Request Failed - error buffer: HTTP status 404"},
        {"truncated JSON", 200, R"({"stat":"OK","list":[1,2)", REQUEST_ERROR_UNPARSABLE, true, false,
         "Failed to parse configuration: "},
        {"100 000 levels deep", 200, deep, REQUEST_ERROR_UNPARSABLE, true, false, "Failed to parse configuration: "},
        {"invalid UTF-8 inside JSON", 200, "{\"name\":\"\xff\xfe\xc3\"}", REQUEST_ERROR_NONE, true, true, ""},
        {"invalid UTF-8 text", 200, "\xff\xfe\xc3", REQUEST_ERROR_NONE, true, false, ""},
        {"error as empty text", 200, R"({"stat":"OK","error":""})", REQUEST_ERROR_NONE, true, true, ""},
        {"error as empty object", 200, R"({"stat":"OK","error":{}})", REQUEST_ERROR_NONE, true, true, ""},
        {"error as object", 200, R"({"error":{"code":7}})", REQUEST_ERROR_SERVER, true, true, ""},
        {"error as text", 200, R"({"stat":"FAIL","error":"denied"})", REQUEST_ERROR_SERVER, true, true, ""},
        {"503 with JSON", 503, R"({"stat":"FAIL"})", REQUEST_ERROR_SERVER, false, false, "HTTP Status Code: 503"},
        {"500 empty", 500, "", REQUEST_ERROR_SERVER, false, false, "HTTP Status Code: 500"},
        {"204 no content", 204, "", REQUEST_ERROR_EMPTY, false, false, "HTTP Response is empty!"},
    };
    for (const Case& c : cases) {
        service->setReply(c.status, c.body);
        packages.clear();
        ASSERT_TRUE(URLConnection::sendRequest(scene.get(), "events/getEventList.php?", "auth=A", collect(), "", true, false));
        ASSERT_TRUE(pumpUntil([&] { return packages.size() == 1; })) << c.what;
        const ResponsePackage& p = packages[0];
        EXPECT_EQ(p.error, c.error) << c.what;
        // An unparsable reply keeps its body, so the callback can still read the raw text; a
        // failed status leaves it empty.
        EXPECT_EQ(p.response, c.keepsBody ? c.body : std::string()) << c.what;
        // An empty array counts as no value, though it is valid JSON and no error.
        EXPECT_EQ(!p.value.isNull(), c.hasValue) << c.what;
        if (!c.logLine.empty()) {
            EXPECT_TRUE(logged(c.logLine)) << c.what << ": no line " << c.logLine;
        }
    }
    // Reading "error" must not have added the member to a reply that lacks it.
    service->setReply(200, R"({"stat":"OK"})");
    packages.clear();
    ASSERT_TRUE(URLConnection::sendRequest(scene.get(), "events/getEventList.php?", "", collect(), "", true, false));
    ASSERT_TRUE(pumpUntil([&] { return packages.size() == 1; }));
    // JsonCpp's operator[] on a non-const value adds a missing member as null. isMember() looks
    // without adding, so the check does not cause what it tests for.
    EXPECT_FALSE(packages[0].value.isMember("error"));
    EXPECT_EQ(packages[0].value["stat"].asString(), "OK");
}

// The logged body lets a maintainer see what the server really sent. It contains no secret, so it
// appears unchanged.
TEST_F(ServiceTest, UnparsableReplyIsLoggedWithItsBody) {
    service->setReply(200, R"({"stat":"OK",)");
    ASSERT_TRUE(URLConnection::sendRequest(scene.get(), "events/getEventList.php?", "", collect(), "", true, false));
    ASSERT_TRUE(pumpUntil([&] { return packages.size() == 1; }));
    EXPECT_TRUE(logged(R"(Response: {"stat":"OK",)"));
}

TEST_F(ServiceTest, APictureBodyIsLoggedAsItsSizeNotItsBytes) {
    // Twelve bytes with zeros among them, hence the explicit length. JFIF is the readable part
    // that the log is searched for later.
    const std::string picture("\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01", 12);
    ASSERT_TRUE(URLConnection::sendRequestWithHeaders(scene.get(), "images/uploadMemo.php?EvtID=1", picture, collect(),
                                                      {"Content-Type: application/octet-stream"}, "", true, false));
    ASSERT_TRUE(pumpUntil([&] { return packages.size() == 1; }));
    // Only the first twelve bytes are compared, so text appended after the picture does not matter
    // here.
    ASSERT_EQ(service->received().at(0).body.substr(0, picture.size()), picture) << "the bytes go out unchanged";
    EXPECT_TRUE(logged("bytes of binary data)"));
    EXPECT_FALSE(logged("JFIF")) << "no picture bytes in the log";
}

// Large replies must be parsed in full but shortened in the log, both when they are good and when
// they are cut off.
TEST_F(ServiceTest, FiftyMegabyteRepliesAreReadAndNotLoggedWhole) {
    // 50 << 20 is 52,428,800 characters.
    const std::string blob(50u << 20, 'x');
    service->setReply(200, "{\"stat\":\"OK\",\"blob\":\"" + blob + "\"}");
    ASSERT_TRUE(URLConnection::sendRequest(scene.get(), "events/getEventList.php?", "", collect(), "", true, false));
    ASSERT_TRUE(pumpUntil([&] { return packages.size() == 1; }));
    EXPECT_EQ(packages[0].error, REQUEST_ERROR_NONE);
    EXPECT_EQ(packages[0].value["blob"].asString().size(), blob.size());

    packages.clear();
    service->setReply(200, "{\"stat\":\"OK\",\"blob\":\"" + blob); // cut off
    ASSERT_TRUE(URLConnection::sendRequest(scene.get(), "events/getEventList.php?", "", collect(), "", true, false));
    ASSERT_TRUE(pumpUntil([&] { return packages.size() == 1; }));
    EXPECT_EQ(packages[0].error, REQUEST_ERROR_UNPARSABLE);
    // The text in front of the blob, from the opening brace to the quote that starts the value, is
    // 21 characters long. The package holds the whole body even though the log does not.
    EXPECT_EQ(packages[0].response.size(), blob.size() + 21);
    // Covers the lines of both replies, as the log is kept for the whole test.
    for (const std::string& line : logLines()) EXPECT_LT(line.size(), 10000u) << "a log line of " << line.size() << " bytes";
}

// Nothing listens on the port, so the connection is refused and no HTTP reply exists.
TEST_F(ServiceTest, RefusedConnectionIsATransferFailure) {
    engine::Settings::getInstance().setStringForKey(URLConnection::kBaseAddressKey,
                                                    "http://127.0.0.1:" + std::to_string(closedPort()) + "/mem/svcs/");
    ASSERT_TRUE(URLConnection::sendRequest(scene.get(), "acct/userLogin.php?", "email=x", collect(), "Signing in...", true,
                                           false));
    ASSERT_TRUE(pumpUntil([&] { return packages.size() == 1; }));
    EXPECT_EQ(packages[0].error, REQUEST_ERROR_TRANSFER_FAILED);
    EXPECT_EQ(packages[0].response, "");
    // Status 0 stands for no reply at all. The text after the next prefix depends on the client,
    // so only the prefix is checked.
    EXPECT_TRUE(logged("HTTP Status Code: 0"));
    EXPECT_TRUE(logged("HTTP Request Failed - error buffer: "));
    // The notice asked for in the send must disappear on failure too, or the screen would stay
    // covered.
    EXPECT_EQ(findNode<LoadingMessage>(runningScene()), nullptr);
}

// Calls the classification directly, without a request, since a server cannot produce a missing
// response object.
TEST_F(ServiceTest, MissingResponseObjectIsEmpty) {
    ResponsePackage p = URLConnection::classifyResponse(nullptr);
    EXPECT_EQ(p.error, REQUEST_ERROR_EMPTY);
    EXPECT_TRUE(logged("HTTP Response is NULL. Ending request."));
}

// Holding the reply gives a moment in which the request is certainly pending and the notice can be
// looked for.
TEST_F(ServiceTest, LoadingNoticeIsShownExactlyWhilePending) {
    service->hold();
    ASSERT_TRUE(URLConnection::sendRequest(scene.get(), "events/getEventList.php?", "", collect(), "Loading Events...",
                                           true, false));
    ASSERT_TRUE(pumpUntil([&] { return service->receivedCount() == 1; }));
    auto* notice = findNode<LoadingMessage>(runningScene());
    ASSERT_NE(notice, nullptr);
    // The notice hangs directly under the scene, not under some widget in it.
    EXPECT_EQ(notice->getParent(), runningScene());
    service->release();
    ASSERT_TRUE(pumpUntil([&] { return packages.size() == 1; }));
    EXPECT_EQ(findNode<LoadingMessage>(runningScene()), nullptr);

    packages.clear();
    // Checked before any frame runs, while the request is still pending, so a notice could not
    // have come and gone.
    ASSERT_TRUE(URLConnection::sendRequest(scene.get(), "events/getEventList.php?", "", collect(), "", true, false));
    EXPECT_EQ(findNode<LoadingMessage>(runningScene()), nullptr) << "no text, no notice";
    ASSERT_TRUE(pumpUntil([&] { return packages.size() == 1; }));
}

// The server has the request but stays silent. All time here is virtual, so the 90 s pass in
// moments.
TEST_F(ServiceTest, NoReplyWithinNinetySecondsTimesOutOnceAndTheLateReplyIsDropped) {
    service->hold();
    ASSERT_TRUE(URLConnection::sendRequest(scene.get(), "events/getEventList.php?", "auth=A",
                                           [&](ResponsePackage p) { packages.push_back(p); }, "Loading...", true, false));
    ASSERT_TRUE(pumpUntil([&] { return service->receivedCount() == 1; }));
    // 89.75 s is one default frame short of the limit; the next 0.5 s leads to 90.25 s and crosses
    // it.
    advance(89.75);
    EXPECT_TRUE(packages.empty()) << "nothing before 90 s";
    EXPECT_NE(findNode<LoadingMessage>(runningScene()), nullptr);
    advance(0.5);
    ASSERT_EQ(packages.size(), 1u);
    EXPECT_EQ(packages[0].error, REQUEST_ERROR_TIMED_OUT);
    // A time-out package still names its connection, but has no body and no value.
    EXPECT_NE(packages[0].connection, nullptr);
    EXPECT_EQ(packages[0].response, "");
    EXPECT_TRUE(packages[0].value.isNull());
    EXPECT_EQ(findNode<LoadingMessage>(runningScene()), nullptr);
    EXPECT_EQ(URLConnection::pendingCount(), 0) << "the timed-out request is released at once";
    // The HTTP client is checked as well, because it could go on holding the transfer after the
    // connection object is done with it.
    EXPECT_EQ(engine::HttpClient::getInstance().pendingCount(), 0);

    // Longer than two further time-out periods, so a timer that repeats would fire again.
    advance(200, 10);
    EXPECT_EQ(packages.size(), 1u) << "the time-out fires once";
    service->release(); // the server would answer 290 s after sending: nobody is listening
    advance(1, 0.25);
    EXPECT_EQ(packages.size(), 1u) << "no late reply";
    // Normal replies log their status, so the absence of that line shows that the late one never
    // got as far as being classified.
    EXPECT_FALSE(logged("HTTP Status Code")) << "a late reply is not even read";
}

// Checks the whole chain of release after a time-out: the sending scene, the callback with its
// captures, the transfer in the client, and at last the socket as the peer sees it.
TEST_F(ServiceTest, TimedOutTransferIsCancelledAndItsSocketClosed) {
    SilentService silent;
    engine::Settings::getInstance().setStringForKey(URLConnection::kBaseAddressKey, silent.baseAddress());
    engine::WeakPtr<ServiceTestScene> sender(scene.get());
    auto owned = std::make_shared<int>(0); // stands for whatever a callback captures
    std::weak_ptr<int> capture = owned;
    // Moving `owned` into the callback leaves it as the sole owner, so `capture` expires exactly
    // when the last copy of the callback is destroyed.
    ASSERT_TRUE(URLConnection::sendRequest(
        scene.get(), "events/getEventList.php?", "auth=A",
        [this, owned = std::move(owned)](ResponsePackage p) { packages.push_back(p); }, "Loading...", true, false));
    // The connection must be open before time moves on; otherwise there would be no socket whose
    // closing could be seen.
    ASSERT_TRUE(pumpUntil([&] { return silent.accepted() == 1; }));
    scene = showNewScene(); // the sender is only held by its request now
    EXPECT_TRUE(sender);

    advance(90.25);
    EXPECT_TRUE(packages.empty()) << "the old screen is not told";
    EXPECT_EQ(URLConnection::pendingCount(), 0);
    EXPECT_FALSE(sender) << "the sender is let go";
    EXPECT_TRUE(capture.expired()) << "the callback is let go";
    auto& client = engine::HttpClient::getInstance();
    EXPECT_EQ(client.pendingCount(), 0);
    // The client's pending count drops at once, while the transfer itself and the peer's view of
    // it end a little later, so these two are waited for.
    EXPECT_TRUE(pumpUntil([&] { return client.transfersInFlight() == 0; })) << "the transfer is removed";
    EXPECT_TRUE(pumpUntil([&] { return silent.closedByClient() == 1; })) << "the server sees the connection end";
}

TEST_F(ServiceTest, CancelledRequestTellsNobodyAndHoldsNothing) {
    SilentService silent;
    engine::Settings::getInstance().setStringForKey(URLConnection::kBaseAddressKey, silent.baseAddress());
    ASSERT_TRUE(URLConnection::sendRequest(scene.get(), "events/getEventList.php?", "", collect(), "Loading...", true,
                                           false));
    // Taken right after the send, while this request is still the latest. The pointer is weak, so
    // the test does not keep the connection alive itself.
    engine::WeakPtr<URLConnection> connection = URLConnection::lastSent();
    ASSERT_TRUE(pumpUntil([&] { return silent.accepted() == 1; }));
    ASSERT_TRUE(connection);
    // The notice, the pending count and the connection are checked without a frame in between:
    // cancel() has to release everything before it returns.
    connection->cancel();
    EXPECT_FALSE(connection) << "nothing holds the connection";
    EXPECT_EQ(findNode<LoadingMessage>(runningScene()), nullptr);
    EXPECT_EQ(URLConnection::pendingCount(), 0);
    // Passes the 90 s at which the time-out would have fired.
    advance(100, 1);
    EXPECT_TRUE(packages.empty()) << "no time-out after a cancel";
    EXPECT_TRUE(pumpUntil([&] { return silent.closedByClient() == 1; }));
}

// Here the HTTP server has taken the whole request and the user has left the screen. The time-out
// must then free the old scene without calling its callback.
TEST_F(ServiceTest, ServerThatNeverAnswersReleasesTheScreenAtTheTimeOut) {
    service->hold();
    engine::WeakPtr<ServiceTestScene> first(scene.get());
    ASSERT_TRUE(URLConnection::sendRequest(scene.get(), "events/getEventList.php?", "", collect(), "", true, false));
    ASSERT_TRUE(pumpUntil([&] { return service->receivedCount() == 1; }));
    scene = showNewScene(); // the user moved on
    advance(91, 1);
    EXPECT_TRUE(packages.empty()) << "the old screen is not a valid target";
    EXPECT_FALSE(first) << "nothing holds the old screen after the time-out";
    // Lets the waiting server handler finish.
    service->release();
}

// The request keeps its sender alive, but alive is not enough: at the reply the sender must also
// be the active scene or a long-lived sender.
TEST_F(ServiceTest, ReplyToAReplacedScreenIsNotDelivered) {
    service->hold();
    engine::WeakPtr<ServiceTestScene> first(scene.get());
    bool called = false;
    ASSERT_TRUE(URLConnection::sendRequest(scene.get(), "events/getEventList.php?", "",
                                           [&](ResponsePackage) { called = true; }, "Loading...", true, false));
    // Nothing but the request holds the first screen now.
    scene = showNewScene();
    EXPECT_TRUE(first) << "held while its request is pending";
    service->release();
    // The callback is not going to run, so the test waits for the request to end instead of for a
    // package.
    ASSERT_TRUE(pumpUntil([] { return URLConnection::pendingCount() == 0; }));
    EXPECT_FALSE(called);
    EXPECT_TRUE(logged("Error: request came back to invalid sender!"));
    EXPECT_FALSE(first) << "released once the reply came back";
}

// A reply is delivered to the active scene, to Globals, and to nodes registered as long-lived
// senders. Being a live node does not suffice, as `stranger` shows.
TEST_F(ServiceTest, ValidTargetsAreTheActiveSceneAndTheSingletons) {
    auto stranger = engine::Node::create(nullptr, engine::Vec2());
    engine::RefPtr<engine::Node> manager = engine::Node::create(nullptr, engine::Vec2());
    URLConnection::addLongLivedSender(manager.get());
    EXPECT_TRUE(URLConnection::isValidTarget(scene.get()));
    EXPECT_TRUE(URLConnection::isValidTarget(Globals::getInstance()));
    EXPECT_TRUE(URLConnection::isValidTarget(manager.get()));
    EXPECT_FALSE(URLConnection::isValidTarget(stranger.get()));
    EXPECT_FALSE(URLConnection::isValidTarget(nullptr));

    int delivered = 0;
    auto count = [&](ResponsePackage) { ++delivered; };
    // Sending succeeds even for an invalid target, because the check is made when the reply comes
    // back.
    ASSERT_TRUE(URLConnection::sendRequest(stranger.get(), "a.php?", "", count, "", true, false));
    ASSERT_TRUE(URLConnection::sendRequest(manager.get(), "b.php?", "", count, "", true, false));
    ASSERT_TRUE(URLConnection::sendRequest(Globals::getInstance(), "c.php?", "", count, "", true, false));
    ASSERT_TRUE(URLConnection::sendRequest(nullptr, "d.php?", "", count, "", true, false)); // the active scene
    ASSERT_TRUE(pumpUntil([] { return URLConnection::pendingCount() == 0; }));
    // Four requests were sent; the one from `stranger` is dropped, and the other three are
    // counted.
    EXPECT_EQ(delivered, 3);
    EXPECT_TRUE(logged("Error: request came back to invalid sender!"));

    // No sender given: the active scene at sending time, not whichever is active at the reply.
    service->hold();
    // The scene is fixed at this point. It is replaced before the release, so the reply finds an
    // invalid sender and the count stays at 3.
    ASSERT_TRUE(URLConnection::sendRequest(nullptr, "e.php?", "", count, "", true, false));
    scene = showNewScene();
    service->release();
    ASSERT_TRUE(pumpUntil([] { return URLConnection::pendingCount() == 0; }));
    EXPECT_EQ(delivered, 3);
}

// A callback may throw on the reply path or on the time-out path. Both must catch it, log it and
// still finish the request, or pendingCount() would never return to 0.
TEST_F(ServiceTest, ExceptionsFromCallbacksAreCaughtAndLogged) {
    ASSERT_TRUE(URLConnection::sendRequest(scene.get(), "a.php?", "", [](ResponsePackage) { throw std::runtime_error("boom"); },
                                           "", true, false));
    ASSERT_TRUE(pumpUntil([] { return URLConnection::pendingCount() == 0; }));
    EXPECT_TRUE(logged("Exception occured on URLConnection::onHttpRequestCompleted callback"));
    EXPECT_TRUE(logged("Exception: boom"));

    // An int is not a std::exception and has no message, so the log says "unknown".
    ASSERT_TRUE(URLConnection::sendRequest(scene.get(), "a.php?", "", [](ResponsePackage) { throw 42; }, "", true, false));
    ASSERT_TRUE(pumpUntil([] { return URLConnection::pendingCount() == 0; }));
    EXPECT_TRUE(logged("Exception: unknown"));

    service->hold();
    ASSERT_TRUE(URLConnection::sendRequest(scene.get(), "a.php?", "", [](ResponsePackage) { throw std::logic_error("late"); },
                                           "", true, false));
    // The two requests above are counted too, which makes this the third.
    ASSERT_TRUE(pumpUntil([&] { return service->receivedCount() == 3; }));
    advance(91, 1);
    EXPECT_TRUE(logged("Exception caught URLConnection::timeout while calling the sender's callback"));
    EXPECT_TRUE(logged("Exception: late"));
    service->release();
}

// A send without a network is refused at once: it returns false, and neither the notice nor the
// callback is used. The message box appears only when the last argument asks for it.
TEST_F(ServiceTest, WithoutANetworkNothingIsSent) {
    networkUp = false;
    EXPECT_FALSE(URLConnection::sendRequest(scene.get(), "a.php?", "x=1", collect(), "Loading...", true, false));
    EXPECT_TRUE(logged("A network connection is required in order to send a HTTP Request"));
    EXPECT_EQ(findNode<UIMessageBox>(runningScene()), nullptr) << "no message unless asked";
    EXPECT_EQ(findNode<LoadingMessage>(runningScene()), nullptr);
    EXPECT_EQ(URLConnection::pendingCount(), 0);

    // The same refusal through the list form, this time with the box asked for.
    EXPECT_FALSE(URLConnection::sendRequest(scene.get(), "a.php?", RequestParams{{"a", "1"}}, RequestParams{}, collect(),
                                            "", true, true));
    auto* box = findNode<UIMessageBox>(runningScene());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getTitle(), "No Internet Connection!");
    ASSERT_NE(box->getMessageLabel(), nullptr);
    EXPECT_EQ(box->getMessageLabel()->getText(), "A network connection is required to use this feature.");
    // Nobody is told which button was pressed; "Okay" is the only one and just closes the matter.
    EXPECT_EQ(box->getDelegate(), nullptr);
    EXPECT_EQ(box->getOptionButtons().size(), 1u);
    EXPECT_EQ(box->getOptionButtons().count("Okay"), 1u);
    // Gives a wrongly started request some frames in which to arrive before the count is read.
    advance(1);
    EXPECT_EQ(service->receivedCount(), 0u);
    EXPECT_TRUE(packages.empty());
}

// Follows both secrets through the places where they could reach the log: the request line, and
// the body of a reply that cannot be parsed.
TEST_F(ServiceTest, NoLogLineOfALoginHoldsTheHashOrTheAuthValue) {
    const std::string hash = "9f2c5e0b7a1d4c3e8f6a2b1c0d9e8f7a6b5c4d3e2f1a0b9c8d7e6f5a4b3c2d1e";
    const std::string auth = "c0ffee00deadbeef4242";
    // A reply that cannot be parsed is logged with its body, which here echoes the secrets.
    service->setReply(200, R"({"stat":"OK","auth":")" + auth + R"(","pwhash":")" + hash + R"(",)");
    ASSERT_TRUE(URLConnection::sendRequest(scene.get(), "acct/userLogin.php?", "email=ann@b.co&pwhash=" + hash + "&info=ei",
                                           collect(), "Logging In...", true, false));
    ASSERT_TRUE(pumpUntil([&] { return packages.size() == 1; }));
    EXPECT_EQ(packages[0].error, REQUEST_ERROR_UNPARSABLE);
    // Masking concerns the log alone; the server must receive the real hash, or no login would
    // work.
    EXPECT_NE(service->received().back().body.find("pwhash=" + hash), std::string::npos) << "the hash is sent";
    // For a POST the log line joins the address and the body, so the body's parameters have to be
    // masked there as well.
    EXPECT_TRUE(logged("HTTP Request = " + service->baseAddress() + "acct/userLogin.php?email=ann@b.co&pwhash=[redacted]&info=ei"));
    EXPECT_TRUE(logged("Response: "));
    // Every captured line is searched, not just the expected ones, so a secret in an unrelated
    // message would be found too.
    for (const std::string& line : logLines()) {
        EXPECT_EQ(line.find(hash), std::string::npos) << line;
        EXPECT_EQ(line.find(auth), std::string::npos) << line;
    }

    // A later request with the session's auth value.
    packages.clear();
    service->setReply(200, R"({"stat":"OK"})");
    ASSERT_TRUE(URLConnection::sendRequest(scene.get(), "acct/retrieveAccountData.php?", "auth=" + auth, collect(), "",
                                           true, false));
    ASSERT_TRUE(pumpUntil([&] { return packages.size() == 1; }));
    // The log still holds the lines of the login, so this repeats the check over both requests.
    for (const std::string& line : logLines()) EXPECT_EQ(line.find(auth), std::string::npos) << line;
}

// Closing the client with requests under way must free them without a reply, a time-out or a
// callback.
TEST_F(ServiceTest, ShutdownReleasesEveryRequestInFlight) {
    SilentService silent;
    engine::Settings::getInstance().setStringForKey(URLConnection::kBaseAddressKey, silent.baseAddress());
    engine::WeakPtr<ServiceTestScene> sender(scene.get());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(URLConnection::sendRequest(scene.get(), "events/getEventList.php?", "", collect(), "", true, false));
    // Three accepted connections show that all the requests are really under way and not waiting
    // in a queue.
    ASSERT_TRUE(pumpUntil([&] { return silent.accepted() == 3; }));
    // The fixture lets go of the first scene here, so from now on only the requests hold it.
    scene = showNewScene();
    engine::HttpClient::getInstance().shutdown(); // as the app does on its way out
    // Checked without running a frame: shutdown() has to release the requests itself, since no
    // frames may follow when an application ends.
    EXPECT_EQ(URLConnection::pendingCount(), 0);
    EXPECT_FALSE(sender);
    EXPECT_TRUE(pumpUntil([&] { return silent.closedByClient() == 3; }));
    // Goes past the time-out to show that no timer of a released request is left to call back.
    advance(100, 1);
    EXPECT_TRUE(packages.empty());
}
