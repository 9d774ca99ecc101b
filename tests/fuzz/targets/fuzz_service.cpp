// The reference service's request handling on arbitrary parameters and bodies, on every route,
// with and without a signed-in user's auth value: bad input is a refusal, never an internal
// error (HTTP 500), and nothing crashes.
#include "FuzzInput.h"

#include "HttpServer.h"
#include "Service.h"

#include <json/reader.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

// The index is taken modulo the table's length, so a route added here is tried at once. It also
// changes which byte leads to which route, and so what saved inputs test.
const char* const kRoutes[] = {
    "svcs/acct/userLogin.php", "svcs/acct/resetPassword.php", "svcs/acct/createAccount.php",
    "svcs/acct/retrieveAccountData.php", "svcs/acct/updateAccount.php", "svcs/acct/checkUserNameExists.php",
    "svcs/book/submitBookData.php", "svcs/events/getEventTypeList.php", "svcs/events/getEventList.php",
    "svcs/events/insertNewEvent.php", "svcs/events/editFullEventInfo.php", "svcs/events/getImageCount.php",
    "svcs/events/getEventImage.php", "svcs/images/getMemoImage.php", "svcs/events/removeEventImage.php",
    "svcs/events/modifyDisplayOrder.php", "svcs/images/uploadMemo.php", "svcs/images/getMemoList.php",
    "svcs/invite/getInviteList.php", "svcs/invite/acceptInvite.php", "svcs/invite/withdrawInvite.php",
    "svcs/invite/sendInvite.php", "svcs/msg/recordEmailMsg.php", "svcs/msg/optOut.php", "invitePage.php",
    "svcs/apps/derirude_doz/email/getEmailSidebar.php", "svcs/print/getProducts.php",
    "svcs/print/verifyAddress.php", "svcs/print/shippingCost.php", "svcs/print/cardForm.php",
    "svcs/print/tokenizeCard.php", "svcs/print/submitOrder.php", "svcs/print/orderStatus.php", "pics/x.png",
};

// One service and one sign-in serve every input. What an input changes in the service may stay for
// later ones, so a finding can depend on the inputs before it.
std::unique_ptr<server::Service> service;
std::string auth;

server::ServiceReply call(const std::string& path, const std::string& query) {
    server::ServiceRequest request;
    request.method = "POST";
    request.path = path;
    server::HttpServer::parseQuery(query, request.params);
    return service->handle(request);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Static, so the exit handler, a lambda without captures, can use it. The process ID keeps
    // fuzzers running side by side apart.
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zedezada-fuzz-service-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // The service is destroyed before its folder is removed. An abort skips this handler, so the
    // folder is left behind after a finding.
    std::atexit([] {
        service.reset();
        std::filesystem::remove_all(folder);
    });
    service = std::make_unique<server::Service>(folder.string());
    service->setUrls({"http://127.0.0.1:1/mem/svcs/", "http://127.0.0.1:1/mem/", "http://127.0.0.1:1/mem/pics/"});
    const std::string hash(64, 'a');
    call("svcs/acct/createAccount.php", "uname=Fuzz%20User&email=fuzz@example.com&pwhash=" + hash);
    server::ServiceReply login = call("svcs/acct/userLogin.php", "email=fuzz@example.com&pwhash=" + hash);
    Json::Value reply;
    if (Json::Reader().parse(login.body, reply) && reply.isObject()) auth = reply.get("auth", "").asString();
    // Without an auth value, inputs meant to be signed in would only test refusals, so the run
    // stops here.
    if (auth.empty()) {
        std::fprintf(stderr, "fuzz_service: could not sign in: %s\n", login.body.c_str());
        std::exit(1);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    std::uint8_t route = input.byte();
    // The bits are independent, so mismatched requests occur too: flags 12 is a GET whose body is
    // parsed as a form but labelled as an octet stream.
    std::uint8_t flags = input.byte();
    server::ServiceRequest request;
    request.method = (flags & 1) ? "POST" : "GET";
    request.path = kRoutes[route % (sizeof(kRoutes) / sizeof(kRoutes[0]))];
    server::HttpServer::parseQuery(input.take() + input.take(), request.params);
    // Added behind the query's own parameters, so an auth the input wrote itself stays in the
    // list, ahead of this one.
    if (flags & 2) request.params.emplace_back("auth", auth);
    request.body = input.rest();
    request.bodyIsForm = flags & 4;
    if (request.bodyIsForm) server::HttpServer::parseQuery(request.body, request.params);
    request.contentType = (flags & 8) ? "application/octet-stream" : "application/x-www-form-urlencoded";
    server::ServiceReply reply = service->handle(request);
    // 503 is the one status from 500 up that is let through as an answer.
    if (reply.status >= 500 && reply.status != 503) {
        std::fprintf(stderr, "fuzz_service: %s answered %d: %s\n", request.path.c_str(), reply.status,
                     reply.body.substr(0, 300).c_str());
        std::abort();
    }
    return 0;
}
