#pragma once

#include <string>
#include <utility>

// One request parameter; sent as "&" + name + "=" + value.
class Param {
public:
    Param() = default;
    Param(std::string paramName, std::string paramValue) : name(std::move(paramName)), value(std::move(paramValue)) {}

    std::string name;
    std::string value;
};
