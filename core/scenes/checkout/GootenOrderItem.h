#pragma once

#include "bridge/Address.h"
#include "bridge/ShippingMethod.h"
#include "scenes/checkout/ProductDetails.h"

#include <string>
#include <vector>

// The photobook print order being checked out: filled by the editor and the checkout forms,
// handed to the platform's checkout on submission.
class GootenOrderItem {
public:
    // The amount handed to the platform checkout: one copy plus shipping (not times the quantity).
    double getOrderTotal() const { return product.price + shippingMethod.price; }

    ProductDetails product;
    Address billingAddress;
    Address shippingAddress;
    ShippingMethod shippingMethod;
    std::string paymentNonce;
    std::vector<std::string> pageURLs;
    std::string photobookData;
    int bookType = 0; // photobook type: 0 none chosen, 1 soft cover, 2 hard cover
    int numPages = 0;
    int quantity = 1;
    std::string bookPageIndexURL;
    std::string bookPageURLsURL;
};
