#pragma once

#include <string>

// The print product chosen for a photobook order and the price of one copy.
struct ProductDetails {
    std::string productID;
    double price = -1.0;
};
