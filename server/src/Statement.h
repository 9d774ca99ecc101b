#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace server {

// What a storage backend implements for one prepared statement (owned by its connection).
class StatementImpl {
public:
    virtual ~StatementImpl() = default;
    virtual void bindInteger(int index, std::int64_t value) = 0;
    virtual void bindText(int index, std::string_view text) = 0;
    virtual void bindBlob(int index, const void* data, std::size_t size) = 0;
    virtual void bindNull(int index) = 0;
    virtual bool step() = 0;
    // Runs to completion; the number of changed rows.
    virtual int run() = 0;
    // Runs an INSERT ... RETURNING of one integer to completion and gives it.
    virtual std::int64_t insertReturningID() = 0;
    virtual std::int64_t integer(int column) const = 0;
    virtual std::string text(int column) const = 0;
    virtual std::string blob(int column) const = 0;
    virtual bool isNull(int column) const = 0;
    // Back to the unbound, unrun state so that a cached statement can be reused.
    virtual void reset() = 0;
};

// One prepared statement, reset on destruction so that a cached statement can be reused.
// Values are only ever bound, never spliced into SQL text. Placeholders are "?" on every
// backend.
class Statement {
public:
    explicit Statement(StatementImpl* impl) : m_impl(impl) {}
    ~Statement() {
        if (m_impl) m_impl->reset();
    }
    Statement(Statement&& other) noexcept : m_impl(other.m_impl) { other.m_impl = nullptr; }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& operator=(Statement&&) = delete;

    Statement& bind(int index, std::int64_t value) {
        m_impl->bindInteger(index, value);
        return *this;
    }
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, long long value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, std::string_view text) {
        m_impl->bindText(index, text);
        return *this;
    }
    Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    Statement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
    Statement& bindBlob(int index, const void* data, std::size_t size) {
        m_impl->bindBlob(index, data, size);
        return *this;
    }
    Statement& bindNull(int index) {
        m_impl->bindNull(index);
        return *this;
    }

    // True while a row is available; throws DatabaseError on failure.
    bool step() { return m_impl->step(); }
    // Runs to completion; returns the number of changed rows.
    int run() { return m_impl->run(); }
    // Runs an INSERT ... RETURNING id to completion and gives the id.
    std::int64_t insertReturningID() { return m_impl->insertReturningID(); }

    std::int64_t integer(int column) const { return m_impl->integer(column); }
    std::string text(int column) const { return m_impl->text(column); }
    std::string blob(int column) const { return m_impl->blob(column); }
    bool isNull(int column) const { return m_impl->isNull(column); }

private:
    StatementImpl* m_impl;
};

} // namespace server
