#pragma once

// The writable folder and the card names the queue benchmarks fill: a fresh folder under
// /tmp, removed when the benchmark ends.
#include "service/PendingUploadName.h"

#include <cstdlib>
#include <string>

#include <stdlib.h>

inline std::string makePendingFolder(const char* pattern) {
    std::string name = pattern;
    if (!mkdtemp(name.data())) std::abort();
    std::string made = name + "/";
    static std::string cleanup;
    cleanup = "rm -rf '" + made + "'";
    std::atexit([] { (void)std::system(cleanup.c_str()); });
    return made;
}

// The name of the sequence-th card of one event and user.
inline std::string pendingNameOf(int sequence) {
    return PendingUploadName::make("evt", static_cast<unsigned>(sequence), "21234567890", "a1b2c3");
}
