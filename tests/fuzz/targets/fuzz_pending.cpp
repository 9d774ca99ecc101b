// Pending-upload file names and the ignore list as the platform layer and the disk may hand
// them over: a name the queue may build a path from never leaves the folder, a name made by
// the queue reads back into its pieces, and the ignore list holds no empty or multi-line entry.
#include "FuzzInput.h"

#include "service/PendingUploadName.h"
#include "utils/Utils.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    std::string type = input.take(), target = input.take(), authID = input.take();
    unsigned sequence = input.byte() * 257u;
    std::string listed = input.rest();

    if (PendingUploadName::isBareFileName(listed)) {
        if (listed.find('/') != std::string::npos || listed.find("..") != std::string::npos ||
            listed.find('\0') != std::string::npos || listed.front() == '/')
            std::abort();
    }
    if (auto parsed = PendingUploadName::parse(listed)) {
        if (parsed->authID.find('.') != std::string::npos) std::abort();
    }

    std::string made = PendingUploadName::make(type, sequence, target, authID);
    auto clean = [](const std::string& piece) {
        return !piece.empty() && piece.find('_') == std::string::npos;
    };
    if (clean(type) && clean(target) && clean(authID) && authID.find('.') == std::string::npos) {
        auto back = PendingUploadName::parse(made);
        if (!back || back->type != type || back->target != target || back->authID != authID ||
            Utils::intFromString(back->sequence) != static_cast<int>(sequence))
            std::abort();
    }

    for (const std::string& entry : Utils::tokenizeString(listed, "\n"))
        if (entry.empty() || entry.find('\n') != std::string::npos) std::abort();
    return 0;
}
