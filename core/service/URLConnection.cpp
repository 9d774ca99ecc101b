/*
 * Sends HTTP requests for a sender and hands the outcome to its callback as a ResponsePackage. The
 * public forms all lead to send, which checks the network, starts a timeout and passes the
 * transfer to the HTTP client with a completion that keeps the connection alive. The request then
 * ends through onHttpRequestCompleted, timeout or cancel, which take down the loading notice and
 * let go of the callback and sender. The callback runs only while the sender is the active scene
 * or a registered long-lived one. Hooks for the network state, the notices and the upload token
 * are shared by all connections.
 */
#include "service/URLConnection.h"
#include "service/ReplyJson.h"

#include "bridge/PlatformBridge.h"
#include "utils/Utils.h"

#include "engine/base/Log.h"
#include "engine/io/Settings.h"
#include "engine/net/HttpClient.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"

#include <json/reader.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <new>
#include <utility>

using engine::HttpRequest;
using engine::HttpResponse;
using engine::Log;
using engine::LogLevel;
using engine::Ref;
using engine::RefPtr;

namespace {

using ReplyJson::isPresent;


// Service replies are a few levels deep; anything far deeper is refused before it can exhaust the stack.
constexpr int kJsonDepthLimit = 256;
// Bodies are logged whole only up to this size: a reply of many megabytes would flood the log.
constexpr size_t kLoggedBodyLimit = 4096;

int s_liveConnections = 0;
engine::WeakPtr<URLConnection> s_lastSent;

// Only addresses are kept and compared; the list holds no reference to the objects.
std::vector<Ref*>& longLivedSenders() {
    static std::vector<Ref*> senders;
    return senders;
}

URLConnection::NetworkStateSource& networkStateSource() {
    static URLConnection::NetworkStateSource source;
    return source;
}

URLConnection::Presenter& presenter() {
    static URLConnection::Presenter installed;
    return installed;
}

URLConnection::UploadTokenSource& uploadTokenSource() {
    static URLConnection::UploadTokenSource source;
    return source;
}

Ref* activeScene() {
    const auto& query = presenter().activeScene;
    // Without a presenter there is no active scene, and only long-lived senders can then get a
    // reply.
    return query ? query() : nullptr;
}

// Picture uploads: the bytes would only garble the log (and a terminal showing it).
bool isBinary(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up are not counted as binary, so UTF-8 text is still logged as text.
        return (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte == 0x7f;
    });
}

std::string forLog(const std::string& text) {
    if (isBinary(text)) return "(" + std::to_string(text.size()) + " bytes of binary data)";
    if (text.size() <= kLoggedBodyLimit) return text;
    // A text of 5000 bytes is logged as its first 4096 followed by "... (5000 bytes)".
    return text.substr(0, kLoggedBodyLimit) + "... (" + std::to_string(text.size()) + " bytes)";
}

bool parseJson(const std::string& text, Json::Value& out, std::string& errors) {
    static const std::unique_ptr<Json::CharReader> reader = [] {
        Json::CharReaderBuilder builder;
        builder["allowComments"] = true;
        builder["collectComments"] = false;
        builder["stackLimit"] = kJsonDepthLimit;
        return std::unique_ptr<Json::CharReader>(builder.newCharReader());
    }();
    // JsonCpp throws when the nesting passes the stack limit instead of returning false, so both
    // ways of failing have to be handled.
    try {
        if (reader->parse(text.data(), text.data() + text.size(), &out, &errors)) return true;
    } catch (const std::exception& e) {
        errors = e.what();
    } catch (...) {
        errors = "unknown parser failure";
    }
    // A failed parse may have filled part of the value; callers must see null.
    out = Json::Value();
    return false;
}

// Whether one of the header lines is "name: ..." (names ignore letter case).
bool hasHeader(const std::vector<std::string>& headers, const std::string& name) {
    return std::any_of(headers.begin(), headers.end(), [&](const std::string& line) {
        // The length test makes the index valid. "Content-Type: image/jpeg" matches, while
        // "Content-Type-X: 1" has "-" where the colon must be.
        return line.size() > name.size() && line[name.size()] == ':' && Utils::isEqual(line.substr(0, name.size()), name);
    });
}

} // namespace

URLConnection::URLConnection() { ++s_liveConnections; }

URLConnection::~URLConnection() {
    // The scheduled timeout holds a raw pointer to this object and must not outlive it.
    cancelTimeout();
    --s_liveConnections;
}

int URLConnection::pendingCount() { return s_liveConnections; }

engine::WeakPtr<URLConnection> URLConnection::lastSent() { return s_lastSent; }

bool URLConnection::sendRequest(Ref* sender, const std::string& path, const std::string& body, Callback callback,
                                const std::string& loadingText, bool useBaseAddress, bool showNoNetworkMessage) {
    // The null pointers mean that there are no parameter lists to copy, so the package's urlParams
    // and bodyParams stay empty.
    return send(sender, path, body, std::move(callback), {}, loadingText, useBaseAddress, showNoNetworkMessage,
                nullptr, nullptr);
}

bool URLConnection::sendRequestWithHeaders(Ref* sender, const std::string& path, const std::string& body,
                                           Callback callback, const std::vector<std::string>& headers,
                                           const std::string& loadingText, bool useBaseAddress,
                                           bool showNoNetworkMessage) {
    return send(sender, path, body, std::move(callback), headers, loadingText, useBaseAddress, showNoNetworkMessage,
                nullptr, nullptr);
}

bool URLConnection::sendRequest(Ref* sender, const std::string& path, const RequestParams& urlParams,
                                const RequestParams& bodyParams, Callback callback, const std::string& loadingText,
                                bool useBaseAddress, bool showNoNetworkMessage) {
    return sendRequestWithHeaders(sender, path, urlParams, bodyParams, std::move(callback), {}, loadingText,
                                  useBaseAddress, showNoNetworkMessage);
}

bool URLConnection::sendRequestWithHeaders(Ref* sender, const std::string& path, const RequestParams& urlParams,
                                           const RequestParams& bodyParams, Callback callback,
                                           const std::vector<std::string>& headers, const std::string& loadingText,
                                           bool useBaseAddress, bool showNoNetworkMessage) {
    // The query text starts with "&", so "events/getGalleryLink.php?" goes on as
    // "events/getGalleryLink.php?&auth=...". The lists are passed by address as well; send copies
    // them before it returns.
    return send(sender, path + urlParams.toQueryText(), bodyParams.toQueryText(), std::move(callback), headers,
                loadingText, useBaseAddress, showNoNetworkMessage, &urlParams, &bodyParams);
}

bool URLConnection::send(Ref* sender, std::string url, std::string body, Callback callback,
                         const std::vector<std::string>& headers, const std::string& loadingText, bool useBaseAddress,
                         bool showNoNetworkMessage, const RequestParams* urlParams, const RequestParams* bodyParams) {
    // On false nothing has been started: there is no connection or notice, and the callback will
    // never be called.
    if (!checkNetworkConnection(showNoNetworkMessage)) return false;

    RefPtr<URLConnection> connection(new URLConnection());
    connection->callback = std::move(callback);
    if (urlParams) connection->urlParams = *urlParams;
    if (bodyParams) connection->bodyParams = *bodyParams;
    if (!loadingText.empty() && presenter().showLoadingNotice)
        connection->loadingNotice = presenter().showLoadingNotice(loadingText);

    try {
        URLConnection* raw = connection.get();
        // The timer gets a raw pointer, so it does not keep the connection alive; completion,
        // cancel and the destructor unschedule it.
        engine::Director::getInstance().getScheduler().scheduleOnce([raw](float) { raw->timeout(); }, raw,
                                                                    kTimeoutSeconds, kTimeoutKey);
        // With no sender named, the scene active now counts as the sender. The reply is then
        // dropped if another scene is active when it arrives, unless the first one is registered
        // as long-lived.
        connection->sender = sender ? sender : activeScene();

        if (useBaseAddress) {
            url = getBaseAddress() + url;
            // This text is never empty, so each request to the base address goes out as a POST;
            // GET is left for full addresses with an empty body.
            body += commonParameters();
        }

        HttpRequest request;
        request.url = url;
        request.headers = headers;
        if (body.empty()) {
            request.method = HttpRequest::Method::GET;
        } else {
            request.method = HttpRequest::Method::POST;
            request.body.assign(body.begin(), body.end());
            // The HTTP client would label an untyped body as a form; the service gets only the caller's lines.
            if (!hasHeader(headers, "content-type")) request.headers.push_back("Content-Type:");
        }
        Log::printf(LogLevel::Info, "HTTP Request = %s%s", url.c_str(), forLog(body).c_str());
        s_lastSent = connection.get();
        // The completion's RefPtr owns the connection after send returns. The id is kept so that
        // cancelTransfer can drop that hold early.
        connection->transferId = engine::HttpClient::getInstance().send(
            std::move(request),
            [connection](const HttpResponse& response) { connection->onHttpRequestCompleted(&response); });
    } catch (...) {
        // Nothing went out: the notice must not stay up with no request to take it away.
        connection->hideLoadingNotice();
        throw;
    }
    return true;
}

bool URLConnection::checkNetworkConnection(bool showMessage) {
    const NetworkStateSource& source = networkStateSource();
    bool connected = source ? source() : PlatformBridge::hasNetworkConnection();
    if (connected) return true;
    Log::printf(LogLevel::Error, "A network connection is required in order to send a HTTP Request");
    if (showMessage && presenter().showMessage)
        presenter().showMessage("No Internet Connection!", "A network connection is required to use this feature.",
                                "Okay");
    return false;
}

void URLConnection::setNetworkStateSource(NetworkStateSource source) { networkStateSource() = std::move(source); }

bool URLConnection::isValidTarget(Ref* target) {
    // Needed when there is no active scene: two null pointers would otherwise compare equal.
    if (!target) return false;
    if (target == activeScene()) return true;
    const auto& senders = longLivedSenders();
    return std::find(senders.begin(), senders.end(), target) != senders.end();
}

void URLConnection::addLongLivedSender(Ref* target) {
    auto& senders = longLivedSenders();
    if (target && std::find(senders.begin(), senders.end(), target) == senders.end()) senders.push_back(target);
}

void URLConnection::setPresenter(Presenter installed) { presenter() = std::move(installed); }

void URLConnection::setUploadTokenSource(UploadTokenSource source) { uploadTokenSource() = std::move(source); }

std::string URLConnection::uploadToken() {
    const UploadTokenSource& source = uploadTokenSource();
    return source ? source() : std::string();
}

std::string URLConnection::getBaseAddress() {
    std::string address = engine::Settings::getInstance().getStringForKey(kBaseAddressKey, "");
    return address.empty() ? kDefaultBaseAddress : address;
}

std::string URLConnection::commonParameters() {
    return "&ver=3&app=mem&dbg=2&plt=iph&env=dev&tok=" + uploadToken() + "&fmt=json";
}

// The first check that applies decides the error. A 5xx status comes before a failed transfer, and
// in both cases the response text stays empty.
ResponsePackage URLConnection::classifyResponse(const HttpResponse* response) {
    ResponsePackage package;
    if (!response) {
        Log::printf(LogLevel::Error, "HTTP Response is NULL. Ending request.");
        package.error = REQUEST_ERROR_EMPTY;
        return package;
    }
    Log::printf(LogLevel::Info, "HTTP Status Code: %lu", static_cast<unsigned long>(response->statusCode));
    package.statusCode = response->statusCode;
    // Other statuses are not errors by themselves: if the client reports success, a 404 with the
    // body "Not found" is delivered as text with REQUEST_ERROR_NONE and statusCode 404.
    if (response->statusCode >= 500 && response->statusCode <= 599) {
        package.error = REQUEST_ERROR_SERVER;
        return package;
    }
    if (!response->succeeded) {
        Log::printf(LogLevel::Error, "HTTP Request Failed - error buffer: %s", response->errorText.c_str());
        package.error = REQUEST_ERROR_TRANSFER_FAILED;
        return package;
    }
    if (response->body.empty()) {
        Log::printf(LogLevel::Error, "HTTP Response is empty!");
        package.error = REQUEST_ERROR_EMPTY;
        return package;
    }
    package.response.assign(response->body.begin(), response->body.end());
    // The test looks at the first byte only, so JSON after leading white space, or a top-level
    // array, is also delivered as text with a null value.
    if (package.response.front() != '{') return package; // not JSON: delivered as text

    std::string errors;
    if (parseJson(package.response, package.value, errors)) {
        const Json::Value& document = package.value; // const: reading must not add the member
        // The parsed value stays in the package, so the sender can read the service's error from
        // it.
        if (isPresent(document["error"])) package.error = REQUEST_ERROR_SERVER;
    } else {
        Log::printf(LogLevel::Error, "Failed to parse configuration: %s", errors.c_str());
        Log::printf(LogLevel::Error, "Response: %s", forLog(package.response).c_str());
        package.error = REQUEST_ERROR_UNPARSABLE;
    }
    return package;
}

void URLConnection::onHttpRequestCompleted(const HttpResponse* response) {
    // Letting go of the callback or the transfer may drop the last other reference, so this one
    // keeps the object until the method ends.
    RefPtr<URLConnection> protector(this);
    // The transfer is over, so a cancel called from now on must find no id.
    transferId = 0;
    cancelTimeout();
    if (timedOut) return; // the callback already had its answer

    // Done before the sender check, so that the notice goes away even when the reply is dropped.
    hideLoadingNotice();
    if (!isValidTarget(sender.get())) {
        Log::printf(LogLevel::Error, "Error: request came back to invalid sender!");
        callback = nullptr;
        sender = nullptr;
        return;
    }

    ResponsePackage package;
    try {
        package = classifyResponse(response);
        package.urlParams = urlParams;
        package.bodyParams = bodyParams;
    } catch (const std::bad_alloc&) {
        // A reply that could not be read for want of memory still reaches the sender as a failure.
        package = ResponsePackage();
        package.error = REQUEST_ERROR_UNPARSABLE;
    }
    package.connection = this;
    if (callback) {
        try {
            callback(std::move(package)); // a copy could fail for want of memory before the sender heard
        } catch (const std::exception& e) {
            // Exceptions stop here, so the cleanup below still runs and nothing is thrown into the
            // HTTP client.
            Log::printf(LogLevel::Error, "Exception occured on URLConnection::onHttpRequestCompleted callback");
            Log::printf(LogLevel::Error, "Exception: %s", e.what());
        } catch (...) {
            Log::printf(LogLevel::Error, "Exception occured on URLConnection::onHttpRequestCompleted callback");
            Log::printf(LogLevel::Error, "Exception: unknown");
        }
    }
    // The callback may have captured references of its own; clearing it frees them even if
    // something still holds this connection.
    callback = nullptr;
    sender = nullptr;
}

void URLConnection::timeout() {
    RefPtr<URLConnection> protector(this);
    // Set before the callback runs, so that a completion arriving later returns without a second
    // answer.
    timedOut = true;
    hideLoadingNotice();
    if (isValidTarget(sender.get()) && callback) {
        // Only the error and the connection are filled in; unlike a completed reply, this package
        // has no parameter lists.
        ResponsePackage package;
        package.error = REQUEST_ERROR_TIMED_OUT;
        package.connection = this;
        try {
            callback(package);
        } catch (const std::exception& e) {
            Log::printf(LogLevel::Error, "Exception caught URLConnection::timeout while calling the sender's callback");
            Log::printf(LogLevel::Error, "Exception: %s", e.what());
        } catch (...) {
            Log::printf(LogLevel::Error, "Exception caught URLConnection::timeout while calling the sender's callback");
            Log::printf(LogLevel::Error, "Exception: unknown");
        }
    }
    // Nothing more is delivered: the transfer, its socket and everything the request held
    // are let go now rather than whenever a late reply might turn up.
    try {
        callback = nullptr;
        sender = nullptr;
    } catch (const std::exception& e) {
        Log::printf(LogLevel::Error, "Exception caught URLConnection::timeout while trying to release the sender");
        Log::printf(LogLevel::Error, "Exception: %s", e.what());
    }
    cancelTransfer();
}

// Ends the request without an answer to the sender: the callback is dropped uncalled, and the
// cleared id and notice leave a second call nothing to cancel or hide.
void URLConnection::cancel() {
    RefPtr<URLConnection> protector(this);
    cancelTimeout();
    hideLoadingNotice();
    callback = nullptr;
    sender = nullptr;
    cancelTransfer();
}

void URLConnection::cancelTransfer() {
    if (transferId == 0) return;
    std::uint64_t id = std::exchange(transferId, 0);
    engine::HttpClient::getInstance().cancel(id); // drops the completion's hold on this connection
}

void URLConnection::hideLoadingNotice() {
    if (!loadingNotice) return;
    // Moved out first, so the notice is hidden once only, and the local reference keeps the node
    // alive during the presenter's call.
    RefPtr<engine::Node> notice = std::move(loadingNotice);
    if (presenter().hideLoadingNotice) presenter().hideLoadingNotice(notice.get());
}

// The key and this object together name the timer, so other connections' timeouts stay scheduled.
void URLConnection::cancelTimeout() { engine::Director::getInstance().getScheduler().unschedule(kTimeoutKey, this); }
