#pragma once

#include <cstdint>
#include <string>

// The shipping option the print service quoted for an order.
struct ShippingMethod {
    std::int32_t id = -1;
    double price = -1.0;
    std::string name;
};
