#pragma once

#include <cstdint>

// What went wrong with a reply, in the order the checks are made.
enum RequestError : std::int32_t {
    REQUEST_ERROR_NONE = 0,            // a reply arrived (also one that is not JSON)
    REQUEST_ERROR_TIMED_OUT = 1,       // no reply within 90 s
    REQUEST_ERROR_EMPTY = 2,           // no response object, or an empty body
    REQUEST_ERROR_TRANSFER_FAILED = 3, // the HTTP client reports failure
    REQUEST_ERROR_UNPARSABLE = 4,      // begins with "{" but is not JSON we can read
    REQUEST_ERROR_SERVER = 5,          // status 5xx, or a non-empty "error" member
};
