#pragma once

#include "service/Param.h"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

// Request parameters in the order the caller added them (the same name may appear twice).
class RequestParams {
public:
    RequestParams() = default;
    RequestParams(std::initializer_list<Param> list) : params(list) {}

    void addParam(const std::string& name, const std::string& value) { params.emplace_back(name, value); }
    void addParam(const Param& param) { params.push_back(param); }

    // Value of the first parameter with this name, ignoring letter case; "" when there is none.
    std::string getValueForParam(const std::string& name) const;

    // "&name=value" for each parameter, in order; values go out unchanged.
    std::string toQueryText() const;

    std::size_t size() const { return params.size(); }
    bool empty() const { return params.empty(); }
    const Param& operator[](std::size_t index) const { return params[index]; }
    std::vector<Param>::const_iterator begin() const { return params.begin(); }
    std::vector<Param>::const_iterator end() const { return params.end(); }

    std::vector<Param> params;
};
