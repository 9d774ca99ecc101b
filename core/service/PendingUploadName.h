#pragma once

#include <optional>
#include <string>

// "PendingUpload_" + type + "_" + sequence + "_" + target + "_" + auth ID + ".jpg": split on
// "_" with empty pieces dropped, valid with exactly five pieces.
struct PendingUploadName {
    static constexpr const char* kPrefix = "PendingUpload_";

    std::string type;     // second piece, e.g. "evt"
    std::string sequence; // third piece
    std::string target;   // event ID or the recipient's e-mail address
    std::string authID;   // fifth piece up to its first "."

    static std::optional<PendingUploadName> parse(const std::string& name);
    // The name a file is queued under (sequence zero-padded to six digits).
    static std::string make(const std::string& type, unsigned sequence, const std::string& target,
                            const std::string& authID);
    // No folder part, no "..", no NUL: the only names a path may be built from.
    static bool isBareFileName(const std::string& name);
};
