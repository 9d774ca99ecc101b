#pragma once

#include "model/Address.h"
#include "model/ShippingMethod.h"
#include "model/ProductDetails.h"

#include <string>
#include <vector>

// The photobook print order being checked out: filled by the editor and the checkout forms,
// handed to the platform's checkout on submission.
class GootenOrderItem {
public:
    // A fresh client order identifier: the print partner takes one order per identifier, so a
    // repeated submission of this order cannot order twice.
    GootenOrderItem();

    // "Softcover Book (20 Pages) x 2" ("Hardcover" for any type but 1).
    std::string getOrderDescription() const;
    // "$" + quantity x unit price.
    std::string getOrderPrice() const;
    std::string getShippingDescription() const;
    std::string getShippingPrice() const;
    // "$" + quantity x unit price + shipping.
    std::string getTotalPrice() const;
    // The amount handed to the platform checkout: the total the summary shows.
    double getOrderTotal() const;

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
    std::string clientOrderID;
};
