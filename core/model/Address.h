#pragma once

#include <string>

// A postal address as it crosses the bridge (checkout forms, address check).
struct Address {
    std::string firstName;
    std::string lastName;
    std::string street1;
    std::string street2;
    std::string city;
    std::string state;
    std::string zip;
    std::string country;
    std::string phone;
    std::string email;

    // True when all ten fields are empty (the platform had no suggestion to offer).
    bool empty() const {
        return firstName.empty() && lastName.empty() && street1.empty() && street2.empty() && city.empty() &&
               state.empty() && zip.empty() && country.empty() && phone.empty() && email.empty();
    }
};
