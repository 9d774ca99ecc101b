/*
 * Scans the parameters in order, so the earliest entry of a repeated name wins in get().
 */
#include "ServiceRequest.h"

namespace server {

const std::string& ServiceRequest::get(const std::string& name) const {
    // Static, so the returned reference outlives the call; has() tells an absent parameter from an
    // empty one.
    static const std::string empty;
    for (const auto& p : params) {
        if (p.first == name) return p.second;
    }
    return empty;
}

bool ServiceRequest::has(const std::string& name) const {
    for (const auto& p : params) {
        if (p.first == name) return true;
    }
    return false;
}

std::vector<std::string> ServiceRequest::all(const std::string& name) const {
    std::vector<std::string> out;
    for (const auto& p : params) {
        if (p.first == name) out.push_back(p.second);
    }
    return out;
}

} // namespace server
