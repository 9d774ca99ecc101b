/*
 * Scans the parameter list in insertion order, for lookup and for joining; the joined text starts
 * with "&", so it can follow other parameters directly.
 */
#include "service/RequestParams.h"

#include "utils/Utils.h"

std::string RequestParams::getValueForParam(const std::string& name) const {
    for (const Param& param : params) {
        if (Utils::isEqual(param.name, name)) return param.value;
    }
    return "";
}

std::string RequestParams::toQueryText() const {
    std::string text;
    for (const Param& param : params) {
        text += '&';
        text += param.name;
        text += '=';
        text += param.value;
    }
    return text;
}
