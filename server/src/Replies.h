#pragma once

#include "JsonWriter.h"
#include "ServiceRequest.h"

#include <string>

namespace server {

// The reply envelope. App-facing refusals travel as HTTP 200 with "stat" "FAIL" and an
// "error" object: the app's transport treats any non-2xx status as a broken transfer and
// would never see the refusal (nor its "[ERR_UPFAIL]" retry tag). "error" also carries
// "code", the HTTP status the refusal stands for.
class Replies {
public:
    static ServiceReply json(JsonWriter& writer, int status = 200);
    static ServiceReply ok();
    static ServiceReply fail(const std::string& errtag, const std::string& message, int code, int status = 200);
    // Standard refusals.
    static ServiceReply badParam(const std::string& name);
    static ServiceReply badAuth();
    static ServiceReply forbidden();
    static ServiceReply notFound(const std::string& what);
    // Writes the error object members (for replies that add more members).
    static void writeError(JsonWriter& writer, const std::string& errtag, const std::string& message, int code);
    static ServiceReply html(int status, std::string body);
    static ServiceReply bytes(std::string body, std::string contentType);
};

} // namespace server
