// The platform's product texts ("Hardcover-...-20-1999") read into the seven-row price table.
#include "FuzzInput.h"

#include "bridge/AndroidBridge.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    std::vector<std::string> products;
    // Up to 15 texts, then the remaining bytes as one more, so the list holds 1 to 16 and is never
    // empty.
    for (int i = 0, count = input.byte() % 16; i < count; ++i) products.push_back(input.take());
    products.push_back(input.rest());
    auto table = AndroidBridge::priceTableFromProducts(products);
    if (table.size() != 7) std::abort();
    // Page counts are fixed whatever the texts say: row 0 has 20 pages, row 6 has 80.
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].pages != 20 + 10 * static_cast<int>(i)) std::abort();
    return 0;
}
