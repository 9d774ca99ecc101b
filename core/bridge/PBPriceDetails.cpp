/*
 * Turns a page count and two prices into display texts; after changing a number, call
 * createStrings() again to refresh them.
 */
#include "bridge/PBPriceDetails.h"

#include "utils/Utils.h"

PBPriceDetails::PBPriceDetails(std::int32_t pages, double softPrice, double hardPrice)
    : pages(pages), softPrice(softPrice), hardPrice(hardPrice) {
    createStrings();
}

void PBPriceDetails::createStrings() {
    pagesText = std::to_string(pages);
    softPriceText = "$" + Utils::stringFromFloat(softPrice, 2);
    hardPriceText = "$" + Utils::stringFromFloat(hardPrice, 2);
}
