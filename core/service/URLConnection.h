#pragma once

#include "service/RequestParams.h"
#include "service/ResponsePackage.h"

#include "engine/base/Ref.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {
struct HttpResponse;
class Node;
}

// One request to the service. The caller names itself as sender and gets the reply as a
// ResponsePackage, but only while it is still a valid target (the active scene or one of the
// long-lived singletons); a reply that does not come within 90 s is reported as timed out.
//
// The service's base address is the setting "SERVICE_BASE_URL" (an http URL whose path ends in
// "mem/svcs/"); without one, the embedded service's usual address below is used. The desktop
// host writes the real address at start-up.
class URLConnection : public engine::Ref {
public:
    using Callback = std::function<void(ResponsePackage)>;
    using NetworkStateSource = std::function<bool()>;
    using UploadTokenSource = std::function<std::string()>;

    // What the request layer shows the user and whom it answers. The request layer sits below
    // the widgets and the navigator, so the layers above install this at start-up; without it a
    // request shows nothing and only long-lived senders hear their replies.
    struct Presenter {
        // Puts up the blocking notice with the text, and takes it down again.
        std::function<engine::RefPtr<engine::Node>(const std::string& text)> showLoadingNotice;
        std::function<void(engine::Node* notice)> hideLoadingNotice;
        // A message box with one button.
        std::function<void(const std::string& title, const std::string& message, const std::string& button)>
            showMessage;
        // The screen in front: the sender when none is named, and always a valid target.
        std::function<engine::Ref*()> activeScene;
    };

    static constexpr const char* kBaseAddressKey = "SERVICE_BASE_URL";
    static constexpr const char* kDefaultBaseAddress = "http://127.0.0.1:8080/mem/svcs/";
    static constexpr const char* kTimeoutKey = "key";
    static constexpr float kTimeoutSeconds = 90.0f;

    // The two flags every send ends with: whether the path is under the service's base address
    // (and takes the common parameters), and whether a missing network is told to the user.
    static constexpr bool kUseBaseAddress = true;
    static constexpr bool kWholeURL = false;
    static constexpr bool kShowNoNetwork = true;
    static constexpr bool kSilentNoNetwork = false;

    // String form: `body` is the ready-made parameter text ("email=...&pwhash=...").
    // Each returns true when the request went out, false when there is no network.
    static bool sendRequest(engine::Ref* sender, const std::string& path, const std::string& body, Callback callback,
                            const std::string& loadingText, bool useBaseAddress, bool showNoNetworkMessage);
    // `headers` are whole lines ("Content-Type: application/octet-stream"); `body` may be raw bytes.
    static bool sendRequestWithHeaders(engine::Ref* sender, const std::string& path, const std::string& body,
                                       Callback callback, const std::vector<std::string>& headers,
                                       const std::string& loadingText, bool useBaseAddress, bool showNoNetworkMessage);
    // Parameter-list form: urlParams go after the path, bodyParams make the body, each as "&name=value".
    static bool sendRequest(engine::Ref* sender, const std::string& path, const RequestParams& urlParams,
                            const RequestParams& bodyParams, Callback callback, const std::string& loadingText,
                            bool useBaseAddress, bool showNoNetworkMessage);
    static bool sendRequestWithHeaders(engine::Ref* sender, const std::string& path, const RequestParams& urlParams,
                                       const RequestParams& bodyParams, Callback callback,
                                       const std::vector<std::string>& headers, const std::string& loadingText,
                                       bool useBaseAddress, bool showNoNetworkMessage);

    // Whether the device reports a network; without one, logs it and optionally tells the user.
    static bool checkNetworkConnection(bool showMessage);
    // Whether a reply may still be delivered to `sender`.
    static bool isValidTarget(engine::Ref* sender);
    // Long-lived singletons that send requests (the session, the slideshow and sidebar managers)
    // register themselves once.
    static void addLongLivedSender(engine::Ref* sender);

    static void setPresenter(Presenter presenter);
    // The session's upload token, sent with every request ("tok"); empty until the session
    // installs its source.
    static void setUploadTokenSource(UploadTokenSource source);
    static std::string uploadToken();

    static std::string getBaseAddress();
    // "&ver=3&app=mem&dbg=2&plt=iph&env=dev&tok=<upload token>&fmt=json"
    static std::string commonParameters();

    // Where the network state comes from (the device bridge unless replaced, e.g. by the
    // headless driver's network switch); an empty function restores the bridge.
    static void setNetworkStateSource(NetworkStateSource source);

    // Turns what the HTTP client delivered (null: nothing) into a package, with the log lines.
    static ResponsePackage classifyResponse(const engine::HttpResponse* response);

    // The engine's completion of this request (main thread).
    void onHttpRequestCompleted(const engine::HttpResponse* response);
    // The 90 s one-shot: the sender hears REQUEST_ERROR_TIMED_OUT, the transfer is cancelled.
    void timeout();
    // Gives the request up without telling the sender: the transfer is cancelled and the
    // callback, sender and loading notice are released at once; no reply can arrive later.
    void cancel();

    bool isTimedOut() const { return timedOut; }
    engine::Ref* getSender() const { return sender.get(); }
    engine::Node* getLoadingNotice() const { return loadingNotice.get(); }

    // Requests sent and not yet finished (their reply or failure has not come back).
    static int pendingCount();
    // The request the last successful send*() call started, for callers that may have to
    // cancel it (the upload queue's stall limit); empty once that request has finished.
    static engine::WeakPtr<URLConnection> lastSent();

protected:
    URLConnection();
    ~URLConnection() override;

private:
    static bool send(engine::Ref* sender, std::string url, std::string body, Callback callback,
                     const std::vector<std::string>& headers, const std::string& loadingText, bool useBaseAddress,
                     bool showNoNetworkMessage, const RequestParams* urlParams, const RequestParams* bodyParams);
    void hideLoadingNotice();
    void cancelTimeout();
    void cancelTransfer();

    Callback callback;
    engine::RefPtr<engine::Node> loadingNotice;
    engine::RefPtr<engine::Ref> sender;
    bool timedOut = false;
    RequestParams urlParams;
    RequestParams bodyParams;
    // The HTTP client's completion callback holds the connection until it is delivered or
    // dropped (cancel, time-out, shutdown), so nothing outlives its transfer.
    std::uint64_t transferId = 0;
};
