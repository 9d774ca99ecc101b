#pragma once

#include "StorageError.h"

#include <string>

namespace server {

// A failure of SQLite; busy is set when it gave up waiting for a lock.
class DatabaseError : public StorageError {
public:
    DatabaseError(const std::string& what, bool busy) : StorageError(what), m_busy(busy) {}
    bool busy() const { return m_busy; }

private:
    bool m_busy;
};

} // namespace server
