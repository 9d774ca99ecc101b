#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace engine {

// A value or an error text. I/O, parsing and decoding return this.
template <typename T> class Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    static Result failure(std::string error) { return Result(Error{std::move(error)}); }

    bool ok() const { return m_value.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(m_value); }
    const T& value() const { return std::get<0>(m_value); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() { return value(); }
    const std::string& error() const {
        static const std::string none;
        return ok() ? none : std::get<1>(m_value).text;
    }

private:
    struct Error {
        std::string text;
    };
    explicit Result(Error e) : m_value(std::move(e)) {}
    std::variant<T, Error> m_value;
};

// For operations that return nothing but may fail.
struct Done {};
using Status = Result<Done>;
inline Status success() { return Status(Done{}); }

} // namespace engine
