#pragma once

#include <cstdint>
#include <string>

// Prices of one photobook size (page count), soft and hard cover.
class PBPriceDetails {
public:
    PBPriceDetails() = default;
    PBPriceDetails(std::int32_t pages, double softPrice, double hardPrice);

    // Fills the three display texts from the numbers.
    void createStrings();

    std::int32_t pages = -1;
    double softPrice = -1.0;
    double hardPrice = -1.0;
    std::string pagesText;
    std::string softPriceText;
    std::string hardPriceText;
    std::string softProductID;
    std::string hardProductID;
};
