#include "DecodeBudget.h"

#include <malloc.h>

#include <algorithm>

namespace server {

DecodeBudget::DecodeBudget(std::size_t capacity, std::size_t clientShare) : m_capacity(capacity), m_clientShare(clientShare) {}

DecodeBudget& DecodeBudget::process() {
    static DecodeBudget budget(processCapacity, processCapacity / 2);
    return budget;
}

DecodeBudget::Hold::Hold(DecodeBudget& budget, std::size_t bytes, std::string client)
    : m_budget(budget), m_bytes(std::min(bytes, budget.m_capacity)), m_client(std::move(client)) {
    if (m_bytes < 1024 * 1024) {
        m_bytes = 0; // small ones are not worth the wait
        return;
    }
    std::unique_lock<std::mutex> lock(budget.m_mutex);
    budget.m_wake.wait(lock, [&] {
        if (budget.m_used + m_bytes > budget.m_capacity) return false;
        auto it = budget.m_byClient.find(m_client);
        std::size_t mine = it == budget.m_byClient.end() ? 0 : it->second;
        return mine == 0 || mine + m_bytes <= budget.m_clientShare;
    });
    budget.m_used += m_bytes;
    budget.m_byClient[m_client] += m_bytes;
}

DecodeBudget::Hold::~Hold() {
    if (m_bytes == 0) return;
    // The decoder's buffers are freed by now; without a trim the allocator keeps much of
    // them in this thread's arena, and every decoding thread would keep its own share of
    // one big decode.
    malloc_trim(0);
    {
        std::lock_guard<std::mutex> lock(m_budget.m_mutex);
        m_budget.m_used -= m_bytes;
        auto it = m_budget.m_byClient.find(m_client);
        if (it != m_budget.m_byClient.end() && (it->second -= m_bytes) == 0) m_budget.m_byClient.erase(it);
    }
    m_budget.m_wake.notify_all();
}

std::size_t DecodeBudget::used() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_used;
}

std::size_t DecodeBudget::usedBy(const std::string& client) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_byClient.find(client);
    return it == m_byClient.end() ? 0 : it->second;
}

} // namespace server
