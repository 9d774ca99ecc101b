#pragma once

#include "Database.h"
#include "Throttle.h"

#include <chrono>
#include <string>

namespace server {

// The limit tables kept in the database (guard_counts), so that every service process on
// it counts the same failures and uses: a client held back by one process is held back
// by all. Each change is one statement, atomic without a transaction. Times are the
// wall clock in milliseconds, the same on every machine that keeps its clock set.
class SharedBackOff final : public BackOff {
public:
    SharedBackOff(DatabasePool& pool, std::string kind, unsigned freeAttempts, std::chrono::seconds maxWait,
                  std::chrono::seconds forget);
    bool mayTry(const std::string& key) override;
    void failed(const std::string& key) override;
    void succeeded(const std::string& key) override;
    unsigned failures(const std::string& key) override;
    double waitSeconds(const std::string& key) override;

private:
    // Failures not yet forgotten and the time of the last, as now.
    struct Entry {
        unsigned failures = 0;
        std::int64_t lastMs = 0;
    };
    Entry read(const std::string& key, std::int64_t nowMs);
    std::int64_t waitMs(unsigned failures) const;

    DatabasePool& m_pool;
    std::string m_kind;
    unsigned m_free;
    std::chrono::seconds m_maxWait;
    std::chrono::seconds m_forget;
};

class SharedRateLimit final : public RateLimit {
public:
    SharedRateLimit(DatabasePool& pool, std::string kind, unsigned count, std::chrono::seconds window);
    bool take(const std::string& key) override;

private:
    DatabasePool& m_pool;
    std::string m_kind;
    unsigned m_count;
    std::chrono::seconds m_window;
};

class SharedRecentKeys final : public RecentKeys {
public:
    SharedRecentKeys(DatabasePool& pool, std::string kind, std::chrono::seconds lifetime);
    void remember(const std::string& key) override;
    bool contains(const std::string& key) override;

private:
    DatabasePool& m_pool;
    std::string m_kind;
    std::chrono::seconds m_lifetime;
};

// Starts of something at most one an interval per key, counted across processes (the
// password checks of an attacked account).
class SharedPace {
public:
    SharedPace(DatabasePool& pool, std::string kind, std::chrono::milliseconds interval);
    // Takes the key's next start if an interval has passed since the last one anywhere
    // (zero), or says how long until it will have.
    std::chrono::milliseconds claim(const std::string& key);

private:
    DatabasePool& m_pool;
    std::string m_kind;
    std::chrono::milliseconds m_interval;
};

// Removes the rows every table has forgotten (older than the longest lifetime).
void forgetSharedGuards(Database& db, std::chrono::seconds longest);
std::int64_t wallClockMs();

} // namespace server
