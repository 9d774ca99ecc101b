package com.zedezada.platform;

import java.io.IOException;
import java.net.URI;
import java.net.URLEncoder;
import java.net.http.HttpClient;
import java.net.http.HttpRequest;
import java.net.http.HttpResponse;
import java.nio.charset.StandardCharsets;
import java.time.Duration;
import java.util.List;
import java.util.Map;

/**
 * The print-order checkout through the reference service's print-partner endpoints
 * ("print/..." under the service base address).
 */
final class PrintPartner {
    /** A reply the caller can act on, or the reason there is none. */
    static final class Reply {
        final Map<?, ?> json;
        final String failure;
        Reply(Map<?, ?> json, String failure) {
            this.json = json;
            this.failure = failure;
        }
        boolean ok() { return failure == null && "OK".equalsIgnoreCase(Json.string(json.get("stat"))); }
        String errorText() {
            if (failure != null) return failure;
            String message = Json.string(Json.object(json.get("error")).get("msg"));
            return message.isEmpty() ? "the print service refused the request" : message;
        }
    }

    private static final HttpClient client = HttpClient.newBuilder()
        .connectTimeout(Duration.ofSeconds(5))
        .followRedirects(HttpClient.Redirect.NEVER)
        .build();

    private PrintPartner() {}

    static String form(String... pairs) {
        StringBuilder body = new StringBuilder();
        for (int i = 0; i + 1 < pairs.length; i += 2) {
            if (body.length() > 0) body.append('&');
            body.append(URLEncoder.encode(pairs[i], StandardCharsets.UTF_8)).append('=')
                .append(URLEncoder.encode(pairs[i + 1] == null ? "" : pairs[i + 1], StandardCharsets.UTF_8));
        }
        return body.toString();
    }

    static Reply get(String endpoint, Duration timeout) { return send(endpoint, null, timeout); }

    static Reply post(String endpoint, String formBody) { return send(endpoint, formBody, Duration.ofSeconds(30)); }

    private static Reply send(String endpoint, String formBody, Duration timeout) {
        String base = PlatformConfig.serviceUrl();
        if (base.isEmpty()) return new Reply(Map.of(), "the print service address is not set");
        if (!PlatformConfig.networkAvailable()) return new Reply(Map.of(), "no network connection");
        String url = base + endpoint;
        try {
            HttpRequest.Builder request = HttpRequest.newBuilder(URI.create(url)).timeout(timeout);
            if (formBody != null) {
                request.header("Content-Type", "application/x-www-form-urlencoded")
                    .POST(HttpRequest.BodyPublishers.ofString(formBody, StandardCharsets.UTF_8));
            }
            HttpResponse<String> response = client.send(request.build(), HttpResponse.BodyHandlers.ofString(StandardCharsets.UTF_8));
            Object json;
            try {
                json = Json.parse(response.body());
            } catch (IllegalArgumentException e) {
                return new Reply(Map.of(), "the print service answered HTTP " + response.statusCode() + " without JSON");
            }
            return new Reply(Json.object(json), null);
        } catch (IOException | IllegalArgumentException e) {
            return new Reply(Map.of(), "the print service at " + base + " is unreachable (" + (e.getMessage() != null ? e.getMessage() : e.getClass().getSimpleName()) + ")");
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            return new Reply(Map.of(), "interrupted");
        }
    }

    /** The print partner's product list, as it answered. */
    static Reply productsReply() { return get("print/getProducts.php", Duration.ofSeconds(10)); }

    /** The product texts of a product-list reply, or null (the reason logged) when it has none. */
    static String[] bookPrices(Reply reply) {
        if (!reply.ok()) {
            PlatformLog.error("Book prices unavailable: " + reply.errorText());
            return null;
        }
        List<?> products = Json.array(reply.json.get("products"));
        String[] texts = new String[products.size()];
        for (int i = 0; i < texts.length; i++) texts[i] = Json.string(products.get(i));
        return texts;
    }

    static void verifyAddress(String street1, String street2, String city, String state, String zip) {
        Reply reply = post("print/verifyAddress.php",
                           form("street1", street1, "street2", street2, "city", city, "state", state, "zip", zip));
        if (!reply.ok()) {
            PlatformDialog.error("Address Check", "The address could not be checked: " + reply.errorText());
            return;
        }
        Map<?, ?> address = Json.object(reply.json.get("address"));
        DeviceBridge.didVerifyAddress(Boolean.TRUE.equals(reply.json.get("valid")), Json.string(address.get("street1")),
                                      Json.string(address.get("street2")), Json.string(address.get("city")),
                                      Json.string(address.get("state")), Json.string(address.get("zip")));
    }

    static void shippingCost(String state, String zip, String productID, int quantity) {
        Reply reply = post("print/shippingCost.php",
                           form("state", state, "zip", zip, "productId", productID, "quantity", Integer.toString(quantity)));
        if (!reply.ok()) {
            PlatformDialog.error("Shipping", "The shipping cost is unavailable: " + reply.errorText());
            return;
        }
        Map<?, ?> shipping = Json.object(reply.json.get("shipping"));
        DeviceBridge.didGetShippingCost((int) Json.number(shipping.get("id"), -1), (float) Json.number(shipping.get("price"), -1),
                                        Json.string(shipping.get("name")));
    }

    /** The one-time token for a card, or null (the reason shown to the user). */
    static String tokenizeCard(String[] card) {
        Reply reply = post("print/tokenizeCard.php", form("name", card[0], "number", card[1], "expMonth", card[2],
                                                          "expYear", card[3], "cvc", card[4], "zip", card[5]));
        if (!reply.ok()) {
            PlatformDialog.error("Payment", "The card was not accepted: " + reply.errorText());
            return null;
        }
        String nonce = Json.string(reply.json.get("nonce"));
        if (nonce.isEmpty()) {
            PlatformDialog.error("Payment", "The print service returned no payment token");
            return null;
        }
        PlatformLog.info("Card accepted: " + Json.string(reply.json.get("brand")) + " ending in "
                         + Json.string(reply.json.get("last4")));
        return nonce;
    }

    /** strings: the nine shipping fields, the nine billing fields, the nonce, the product ID. */
    /** clientOrderID: the order's own identifier; the partner takes one order per identifier. */
    static boolean submitOrder(String[] strings, String[] pageURLs, int quantity, int shippingID, double total,
                               String clientOrderID) {
        String[] names = {"shipFirstName", "shipLastName", "shipStreet1", "shipStreet2", "shipCity", "shipState", "shipZip",
                          "shipPhone", "shipEmail", "billFirstName", "billLastName", "billStreet1", "billStreet2",
                          "billCity", "billState", "billZip", "billPhone", "billEmail", "nonce", "productId"};
        String[] pairs = new String[names.length * 2 + 8 + (pageURLs == null ? 0 : pageURLs.length * 2)];
        int n = 0;
        for (int i = 0; i < names.length; i++) {
            pairs[n++] = names[i];
            pairs[n++] = strings[i];
        }
        pairs[n++] = "clientOrderId";
        pairs[n++] = clientOrderID == null || clientOrderID.isEmpty() ? java.util.UUID.randomUUID().toString() : clientOrderID;
        pairs[n++] = "quantity";
        pairs[n++] = Integer.toString(quantity);
        pairs[n++] = "shippingId";
        pairs[n++] = Integer.toString(shippingID);
        pairs[n++] = "total";
        pairs[n++] = String.format(java.util.Locale.ROOT, "%.4f", total);
        if (pageURLs != null) {
            for (String page : pageURLs) {
                pairs[n++] = "pageUrl";
                pairs[n++] = page;
            }
        }
        Reply reply = post("print/submitOrder.php", form(pairs));
        if (!reply.ok()) {
            PlatformLog.error("Order not submitted: " + reply.errorText());
            return false;
        }
        PlatformLog.info("Order submitted: " + Json.string(reply.json.get("orderId")) + " (client order " + pairs[41] + ")");
        return true;
    }
}
