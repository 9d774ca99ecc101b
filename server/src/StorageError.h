#pragma once

#include <stdexcept>
#include <string>

namespace server {

// A failure to read or write the database or the data folder. The request that hit it
// changed nothing (its transaction rolled back) and may be sent again.
class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace server
