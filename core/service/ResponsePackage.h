#pragma once

#include "service/RequestError.h"
#include "service/RequestParams.h"

#include <json/value.h>

#include <string>

class URLConnection;

// What a request callback receives.
class ResponsePackage {
public:
    std::string response;   // the body as text; empty when none was read
    Json::Value value;      // null unless the body began with "{" and parsed
    RequestError error = REQUEST_ERROR_NONE;
    long statusCode = 0;    // the HTTP status; 0 when none was received
    URLConnection* connection = nullptr; // identity only: the connection may be gone when the package is read
    RequestParams urlParams;  // what the request was built from (parameter-list forms only)
    RequestParams bodyParams;
};
