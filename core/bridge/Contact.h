#pragma once

#include <string>

// One address-book entry delivered by the platform.
struct Contact {
    std::string name;
    std::string detail;
    std::string email;
};
