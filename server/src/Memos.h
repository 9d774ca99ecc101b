#pragma once

#include "Database.h"
#include "Service.h"

#include <cstdint>
#include <optional>
#include <string>

namespace server {

// Cards sent from one user to another. Each (sender, recipient) pair numbers its memos
// 1, 2, 3...; the recipient's inbox and the sender's sent box hide them independently.
class Memos {
public:
    // The other party named by user name (any letter case).
    static std::optional<User> userByName(Database& db, const std::string& uname);
    static std::optional<User> userByEmail(Database& db, const std::string& email);
    // Mask of the memos between me and peer as seen from my inbox (received=true) or my
    // sent box.
    static std::string mask(Database& db, std::int64_t me, std::int64_t peer, bool received);
    struct Stored {
        std::string file;
        std::string mime;
        bool hidden = false;
    };
    static std::optional<Stored> find(Database& db, std::int64_t me, std::int64_t peer, bool received, std::int64_t seq);
    // Hides one memo from my side; false when there is no such memo.
    static bool hide(Database& db, std::int64_t me, std::int64_t peer, bool received, std::int64_t seq);
    static std::int64_t visibleCount(Database& db, std::int64_t me, std::int64_t peer, bool received);
    // Adds a memo (inside the caller's transaction) and returns its number; `digest` (may be
    // empty) names the picture for a retried upload.
    static std::int64_t add(Database& db, std::int64_t sender, std::int64_t recipient, const std::string& file,
                            const std::string& mime, const std::string& digest = "");
    // The number of the memo from sender to recipient with this digest that both still see; 0 if none.
    static std::int64_t findByDigest(Database& db, std::int64_t sender, std::int64_t recipient,
                                     const std::string& digest);
};

} // namespace server
