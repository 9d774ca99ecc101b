/*
 * Serves the checkout from price list to order tracking, with every price computed here rather
 * than taken from the client. A client reads the products, checks an address, asks for shipping,
 * exchanges card data for a one-time token and submits an order that spends it. The handlers share
 * no memory: the state table is constant, the catalogue is rebuilt on each call, and tokens and
 * orders live in the database. submitOrder repeats the product, quantity and shipping checks, so
 * it does not depend on the earlier requests having been made.
 */
#include "PrintPartner.h"

#include "Crypto.h"
#include "PageHandlers.h"
#include "Replies.h"
#include "ServerLog.h"
#include "Service.h"
#include "Validate.h"

#include <cctype>
#include <ctime>
#include <vector>

namespace server {

namespace {

// One row of the lookup table. The code must be upper case, because stateCode compares it with
// upper-cased input.
struct State {
    const char* code;
    const char* name;
    char zipDigit; // first digit of the state's ZIP codes
};

const State kStates[] = {
    {"AL", "Alabama", '3'}, {"AK", "Alaska", '9'}, {"AZ", "Arizona", '8'}, {"AR", "Arkansas", '7'},
    {"CA", "California", '9'}, {"CO", "Colorado", '8'}, {"CT", "Connecticut", '0'}, {"DE", "Delaware", '1'},
    {"DC", "District of Columbia", '2'}, {"FL", "Florida", '3'}, {"GA", "Georgia", '3'}, {"HI", "Hawaii", '9'},
    {"ID", "Idaho", '8'}, {"IL", "Illinois", '6'}, {"IN", "Indiana", '4'}, {"IA", "Iowa", '5'},
    {"KS", "Kansas", '6'}, {"KY", "Kentucky", '4'}, {"LA", "Louisiana", '7'}, {"ME", "Maine", '0'},
    {"MD", "Maryland", '2'}, {"MA", "Massachusetts", '0'}, {"MI", "Michigan", '4'}, {"MN", "Minnesota", '5'},
    {"MS", "Mississippi", '3'}, {"MO", "Missouri", '6'}, {"MT", "Montana", '5'}, {"NE", "Nebraska", '6'},
    {"NV", "Nevada", '8'}, {"NH", "New Hampshire", '0'}, {"NJ", "New Jersey", '0'}, {"NM", "New Mexico", '8'},
    {"NY", "New York", '1'}, {"NC", "North Carolina", '2'}, {"ND", "North Dakota", '5'}, {"OH", "Ohio", '4'},
    {"OK", "Oklahoma", '7'}, {"OR", "Oregon", '9'}, {"PA", "Pennsylvania", '1'}, {"RI", "Rhode Island", '0'},
    {"SC", "South Carolina", '2'}, {"SD", "South Dakota", '5'}, {"TN", "Tennessee", '3'}, {"TX", "Texas", '7'},
    {"UT", "Utah", '8'}, {"VT", "Vermont", '0'}, {"VA", "Virginia", '2'}, {"WA", "Washington", '9'},
    {"WV", "West Virginia", '2'}, {"WI", "Wisconsin", '5'}, {"WY", "Wyoming", '8'},
};

// Accepts whatever stateCode accepts. An unknown state becomes "", which equals no code, so the
// result is null. The pointer refers to the static table and stays valid.
const State* findState(const std::string& text) {
    std::string code = PrintPartner::stateCode(text);
    for (const auto& s : kStates) {
        if (code == s.code) return &s;
    }
    return nullptr;
}

// Builds 14 products: two covers, each with 20 to 80 pages in steps of 10. getProducts and
// product() both use it, so listed and charged prices agree.
std::vector<PrintPartner::Product> catalogue() {
    std::vector<PrintPartner::Product> out;
    for (int hard = 0; hard < 2; ++hard) {
        for (int pages = 20; pages <= 80; pages += 10) {
            PrintPartner::Product p;
            p.hard = hard == 1;
            p.pages = pages;
            // Each 10 pages above 20 add 300 cents to a hard cover or 200 to a soft one. A hard
            // cover with 40 pages costs 2999 + 2 * 300 = 3599.
            p.cents = hard ? 2999 + (pages - 20) / 10 * 300 : 1999 + (pages - 20) / 10 * 200;
            p.id = std::string(hard ? "HardCover-Photobook-8x8-Gloss-Std-" : "SoftCover-Photobook-8x8-Matte-Std-") +
                   std::to_string(pages);
            // The price ends the text but is not in the id, so a request naming a product by id
            // carries no price.
            p.text = p.id + "-" + std::to_string(p.cents);
            out.push_back(p);
        }
    }
    return out;
}

// Passes the status twice: once as the "code" in the body and once as the HTTP status, which
// Replies::fail would otherwise leave at 200.
ServiceReply partnerFail(int status, const std::string& errtag, const std::string& message) {
    return Replies::fail(errtag, message, status, status);
}

// Trims, then reduces each run of spaces to one: "12  Main   St" becomes "12 Main St". Other white
// space inside the text is kept.
std::string collapseSpaces(const std::string& text) {
    std::string out;
    for (char c : Validate::trim(text)) {
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out.push_back(c);
    }
    return out;
}

// Capitalises the first letter and each one after a space or hyphen, and lowers the rest:
// "winston-SALEM" becomes "Winston-Salem". The unsigned casts are needed because toupper and
// tolower are undefined for negative values.
std::string titleCase(const std::string& text) {
    std::string out = text;
    bool start = true;
    for (char& c : out) {
        c = static_cast<char>(start ? std::toupper(static_cast<unsigned char>(c)) : std::tolower(static_cast<unsigned char>(c)));
        start = c == ' ' || c == '-';
    }
    return out;
}

// "12345", "12345-6789"; "123456789" and "12345 6789" are offered as corrections.
std::string normalZip(const std::string& zip) {
    // Spaces and hyphens are dropped and any other non-digit rejects the input. The result is "",
    // five digits or the hyphenated nine-digit form, so callers may read its first character once
    // they know it is not empty.
    std::string digits;
    for (char c : zip) {
        if (std::isdigit(static_cast<unsigned char>(c))) digits.push_back(c);
        else if (c != '-' && c != ' ') return "";
    }
    if (digits.size() == 5) return digits;
    if (digits.size() == 9) return digits.substr(0, 5) + "-" + digits.substr(5);
    return "";
}

ServiceReply getProducts(Service&, const ServiceRequest&, Database&) {
    JsonWriter w;
    w.beginObject().member("stat", "OK").key("products").beginArray();
    for (const auto& p : catalogue()) w.value(p.text);
    w.endArray().endObject();
    return Replies::json(w);
}

// Normalises the address and compares it with what was sent, giving three outcomes. "valid" true
// means nothing had to change; false with a filled address offers a correction; false with empty
// fields means no correction was found. City "austin", state "texas" and ZIP "78701" come back as
// a correction with "Austin" and "TX".
ServiceReply verifyAddress(Service&, const ServiceRequest& request, Database&) {
    std::string street1 = request.get("street1"), street2 = request.get("street2"), city = request.get("city");
    std::string state = request.get("state"), zip = request.get("zip");
    for (const std::string* field : {&street1, &street2, &city, &state, &zip}) {
        if (!Validate::isText(*field, 100, false)) return partnerFail(400, "[ERR_PARAM]", "malformed address field");
    }
    std::string s1 = collapseSpaces(street1), s2 = collapseSpaces(street2), c = titleCase(collapseSpaces(city));
    std::string code = PrintPartner::stateCode(state), z = normalZip(zip);
    const State* st = findState(state);
    // The null and empty tests must come before st->zipDigit and z[0]. The second street line may
    // be empty.
    bool fixable = !s1.empty() && !c.empty() && st && !z.empty() && z[0] == st->zipDigit;
    // Byte-for-byte comparison: even "tx" for "TX" makes the address a correction instead of a
    // valid one.
    bool exact = fixable && s1 == street1 && s2 == street2 && c == city && code == state && z == zip;
    JsonWriter w;
    w.beginObject().member("stat", "OK").member("valid", exact).key("address").beginObject();
    w.member("street1", fixable ? s1 : "").member("street2", fixable ? s2 : "").member("city", fixable ? c : "");
    w.member("state", fixable ? code : "").member("zip", fixable ? z : "").endObject().endObject();
    return Replies::json(w);
}

struct Shipping {
    int id;
    int cents;
    const char* name;
};

// Expects a digit. '0' to '3' is zone 0, '4' to '6' zone 1 and '7' to '9' zone 2; the id is the
// zone plus one. Three books to a ZIP starting with 7 cost 599 + 2 * 200 + 2 * 150 = 1299 cents
// under id 3.
Shipping shippingFor(char zipDigit, int quantity) {
    // The partner ships from the east coast: further zones cost more.
    int zone = zipDigit >= '7' ? 2 : zipDigit >= '4' ? 1 : 0;
    return Shipping{1 + zone, 599 + zone * 200 + (quantity - 1) * 150, "Standard (5-7 business days)"};
}

// Quotes the price that submitOrder will compute again through shippingFor. The ZIP decides the
// zone, while the state only has to be known. Amounts stay in whole cents until the reply, where
// 1299 becomes 12.99.
ServiceReply shippingCost(Service&, const ServiceRequest& request, Database&) {
    const State* st = findState(request.get("state"));
    if (!st) return partnerFail(400, "[ERR_PARAM]", "unknown state");
    std::string zip = normalZip(request.get("zip"));
    if (zip.empty()) return partnerFail(400, "[ERR_PARAM]", "malformed zip");
    if (!PrintPartner::product(request.get("productId"))) return partnerFail(400, "[ERR_PARAM]", "unknown product");
    auto quantity = Validate::toInt(request.get("quantity"), 1, 99);
    if (!quantity) return partnerFail(400, "[ERR_PARAM]", "quantity must be 1 to 99");
    Shipping s = shippingFor(zip[0], static_cast<int>(*quantity));
    JsonWriter w;
    w.beginObject().member("stat", "OK").key("shipping").beginObject();
    w.member("id", s.id).member("price", s.cents / 100.0).member("name", s.name).endObject().endObject();
    return Replies::json(w);
}

// The input names must match the parameters tokenizeCard reads. The form's action is relative, so
// both handlers have to stay registered under the same directory.
ServiceReply cardForm(Service&, const ServiceRequest&, Database&) {
    std::string body =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Payment</title></head><body><h1>Payment</h1>"
        "<form method=\"post\" action=\"tokenizeCard.php\">"
        "<p><label>Name on card <input name=\"name\" autocomplete=\"cc-name\" required></label></p>"
        "<p><label>Card number <input name=\"number\" inputmode=\"numeric\" autocomplete=\"cc-number\" required></label></p>"
        "<p><label>Expiry month <input name=\"expMonth\" size=\"2\" required></label> "
        "<label>year <input name=\"expYear\" size=\"4\" required></label></p>"
        "<p><label>CVC <input name=\"cvc\" size=\"4\" required></label> <label>Zip <input name=\"zip\" size=\"10\"></label></p>"
        "<p><button type=\"submit\">Use this card</button></p></form></body></html>";
    return Replies::html(200, body);
}

// Checks the card data and exchanges it for a token that submitOrder can spend once. Each refusal
// is a 402, and nothing is stored until all checks have passed.
ServiceReply tokenizeCard(Service&, const ServiceRequest& request, Database& db) {
    std::string digits;
    for (char c : request.get("number")) {
        if (std::isdigit(static_cast<unsigned char>(c))) digits.push_back(c);
        else if (c != ' ' && c != '-') return partnerFail(402, "[ERR_CARD]", "the card number is not valid");
    }
    // The length test also guards luhn, which returns true for an empty string, and the later
    // substr that takes the last four digits.
    if (digits.size() < 12 || digits.size() > 19 || !PrintPartner::luhn(digits))
        return partnerFail(402, "[ERR_CARD]", "the card number is not valid");
    auto month = Validate::toInt(request.get("expMonth"), 1, 12);
    auto year = Validate::toInt(request.get("expYear"), 2000, 2200);
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    // Compares whole months, so a card is good through its expiry month in UTC. For 6/2030 the
    // value is 2030 * 12 + 6 = 24366; June 2030 gives the same number and passes, July gives 24367
    // and fails. tm_mon counts from 0, hence the + 1.
    if (!month || !year || *year * 12 + *month < (tm.tm_year + 1900) * 12 + tm.tm_mon + 1)
        return partnerFail(402, "[ERR_CARD]", "the card has expired or its expiry is malformed");
    const std::string& cvc = request.get("cvc");
    if ((cvc.size() != 3 && cvc.size() != 4) || cvc.find_first_not_of("0123456789") != std::string::npos)
        return partnerFail(402, "[ERR_CARD]", "the security code is not valid");
    if (!Validate::isText(request.get("name"), 100, false) || Validate::trim(request.get("name")).empty())
        return partnerFail(402, "[ERR_CARD]", "the name on the card is missing");
    // Judged by the first digit alone and used as a label; no check depends on it.
    std::string brand = digits[0] == '4' ? "Visa" : digits[0] == '5' ? "Mastercard" : digits[0] == '3' ? "Amex" : "Card";
    // The plain token leaves only in this reply. submitOrder hashes what it receives in the same
    // way to find the row, so both sides must hash the full string, prefix included.
    std::string nonce = "tok_" + Crypto::randomHex(16);
    // Only a digest of the token and the last four digits are kept; never the number or CVC.
    // The test card that is declined when charged is marked so (used = -1) and never charges.
    db.prepare("INSERT INTO card_tokens (nonce_hash, brand, last4, created, used) VALUES (?, ?, ?, ?, ?)")
        .bind(1, Crypto::sha256Hex(nonce)).bind(2, brand).bind(3, digits.substr(digits.size() - 4))
        .bind(4, Service::now()).bind(5, digits == PrintPartner::kDeclinedTestCard ? -1 : 0)
        .run();
    JsonWriter w;
    w.beginObject().member("stat", "OK").member("nonce", nonce).member("brand", brand);
    w.member("last4", digits.substr(digits.size() - 4)).endObject();
    return Replies::json(w);
}

// Collects the fields named prefix + field, such as "shipZip", into a JSON object. The flag is
// only ever cleared, so the caller sets it to true once and can share it between several calls.
// JSON is returned even for bad input, so the flag must be tested before the text is used.
std::string addressJson(const ServiceRequest& request, const std::string& prefix, bool& ok) {
    static const char* fields[] = {"FirstName", "LastName", "Street1", "Street2", "City", "State", "Zip", "Phone", "Email"};
    JsonWriter w;
    w.beginObject();
    for (const char* f : fields) {
        const std::string& v = request.get(prefix + f);
        if (!Validate::isText(v, 100, false)) ok = false;
        w.member(f, v);
    }
    w.endObject();
    // Street2, Phone and Email may be empty; these may not, and blanks alone do not count.
    for (const char* required : {"FirstName", "LastName", "Street1", "City", "State", "Zip"}) {
        if (Validate::trim(request.get(prefix + required)).empty()) ok = false;
    }
    return w.take();
}

// Validates everything before opening the transaction, so a malformed request never spends a
// token. Inside it, the duplicate check, the claim of the token and the insert belong together and
// take effect with the commit.
ServiceReply submitOrder(Service&, const ServiceRequest& request, Database& db) {
    const std::string& clientOrderID = request.get("clientOrderId");
    if (clientOrderID.empty() || clientOrderID.size() > 64 ||
        clientOrderID.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-") != std::string::npos)
        return partnerFail(400, "[ERR_PARAM]", "clientOrderId must be 1 to 64 of A-Z a-z 0-9 _ -");
    auto product = PrintPartner::product(request.get("productId"));
    if (!product) return partnerFail(400, "[ERR_PARAM]", "unknown product");
    auto quantity = Validate::toInt(request.get("quantity"), 1, 99);
    if (!quantity) return partnerFail(400, "[ERR_PARAM]", "quantity must be 1 to 99");
    bool ok = true;
    std::string ship = addressJson(request, "ship", ok), bill = addressJson(request, "bill", ok);
    if (!ok) return partnerFail(400, "[ERR_PARAM]", "incomplete or malformed address");
    const State* shipState = findState(request.get("shipState"));
    std::string zip = normalZip(request.get("shipZip"));
    if (!shipState || zip.empty()) return partnerFail(400, "[ERR_PARAM]", "unknown shipping state or zip");
    // Computed afresh from the ZIP and quantity. The client's shippingId must equal the resulting
    // id, so a method quoted for another zone is refused.
    Shipping shipping = shippingFor(zip[0], static_cast<int>(*quantity));
    auto shippingID = Validate::toInt(request.get("shippingId"), 0, 1000);
    if (!shippingID || *shippingID != shipping.id) return partnerFail(400, "[ERR_PARAM]", "unknown shipping method");
    // Stored beside the order as the client's own figure; the amount charged does not use it.
    const std::string& total = request.get("total");
    if (total.size() > 20 || total.find_first_not_of("0123456789.") != std::string::npos)
        return partnerFail(400, "[ERR_PARAM]", "malformed total");
    std::vector<std::string> pages = request.all("pageUrl");
    if (pages.empty() || pages.size() > 200) return partnerFail(400, "[ERR_PARAM]", "no page images");
    JsonWriter pageList;
    pageList.beginArray();
    for (const auto& url : pages) {
        // rfind with position 0 tests only the start of the text, so "https" addresses pass too.
        if (!Validate::isText(url, 500, false) || url.rfind("http", 0) != 0)
            return partnerFail(400, "[ERR_PARAM]", "malformed page address");
        pageList.value(url);
    }
    pageList.endArray();
    // Two 20-page hard covers to a ZIP starting with 1 cost 2 * 2999 + 599 + 150 = 6747 cents.
    std::int64_t amount = *quantity * product->cents + shipping.cents;
    std::string nonceHash = Crypto::sha256Hex(request.get("nonce"));
    Transaction tx(db);
    {
        // Comes before the token is claimed, so a client repeating a request that succeeded hears
        // that the order exists, not that its token is used. The inner block ends the statement
        // before the writes begin.
        Statement seen = db.prepare("SELECT 1 FROM print_orders WHERE client_order_id = ?");
        seen.bind(1, clientOrderID);
        if (seen.step()) return partnerFail(409, "[ERR_DUPLICATE]", "this clientOrderId was already used");
    }
    // Claims the token in one statement: used = 0 in the condition lets only one order change the
    // row, and any result but 1 means there was nothing to claim. Separate read and write steps
    // would leave a gap between them.
    int used = db.prepare("UPDATE card_tokens SET used = 1 WHERE nonce_hash = ? AND used = 0 AND created > ?")
                   .bind(1, nonceHash).bind(2, Service::now() - 30 * 60)
                   .run();
    if (used != 1) {
        // Only picks the right refusal. A row with used = -1 is never matched by the update, so
        // that card is declined each time.
        Statement declined = db.prepare("SELECT 1 FROM card_tokens WHERE nonce_hash = ? AND used = -1");
        declined.bind(1, nonceHash);
        if (declined.step()) return partnerFail(402, "[ERR_DECLINED]", "the card was declined");
        return partnerFail(402, "[ERR_PAYMENT]", "the card token is unknown, expired or used");
    }
    std::string orderID = "PO-" + Crypto::randomHex(8);
    db.prepare("INSERT INTO print_orders (order_id, client_order_id, product_id, quantity, shipping_id, amount_cents,"
               " client_total, pages, page_count, ship_address, bill_address, created)"
               " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(1, orderID).bind(2, clientOrderID).bind(3, product->id).bind(4, *quantity).bind(5, shipping.id)
        .bind(6, amount).bind(7, total).bind(8, pageList.str()).bind(9, static_cast<std::int64_t>(pages.size()))
        .bind(10, ship).bind(11, bill).bind(12, Service::now())
        .run();
    // Must precede the log line and the reply, so that neither reports an order that was not
    // stored.
    tx.commit();
    ServerLog::info("print order " + orderID + " received");
    JsonWriter w;
    w.beginObject().member("stat", "OK").member("orderId", orderID).member("status", "RECEIVED");
    w.member("amount", amount / 100.0).endObject();
    return Replies::json(w);
}

// Finds an order by either ID; orderId wins whenever it is present. A client that lost the reply
// to submitOrder can ask with its own clientOrderId.
ServiceReply orderStatus(Service&, const ServiceRequest& request, Database& db) {
    bool byClient = !request.has("orderId");
    const std::string& key = byClient ? request.get("clientOrderId") : request.get("orderId");
    // Only one of two fixed column names is joined into the SQL; the value from the request is
    // bound. The numbers passed to text() and integer() below follow this column order, from 0.
    Statement st = db.prepare(std::string("SELECT order_id, client_order_id, product_id, quantity, amount_cents,"
                                          " page_count, created FROM print_orders WHERE ") +
                              (byClient ? "client_order_id" : "order_id") + " = ?");
    st.bind(1, key);
    if (key.empty() || !st.step()) return partnerFail(404, "[ERR_NOTFOUND]", "no such order");
    std::int64_t age = Service::now() - st.integer(6);
    // The status is derived from the order's age at each request and not stored: 59 is RECEIVED,
    // 60 IN_PRODUCTION and 300 SHIPPED.
    const char* status = age >= 300 ? "SHIPPED" : age >= 60 ? "IN_PRODUCTION" : "RECEIVED";
    JsonWriter w;
    w.beginObject().member("stat", "OK").key("order").beginObject();
    w.member("orderId", st.text(0)).member("clientOrderId", st.text(1)).member("status", status);
    w.member("productId", st.text(2)).member("quantity", st.integer(3)).member("amount", st.integer(4) / 100.0);
    w.member("pages", st.integer(5)).member("created", st.integer(6)).endObject().endObject();
    return Replies::json(w);
}

} // namespace

// Matches the id without the price; the full product text finds nothing. Returns a copy, since the
// catalogue lasts only for the loop.
std::optional<PrintPartner::Product> PrintPartner::product(const std::string& productID) {
    for (const auto& p : catalogue()) {
        if (p.id == productID) return p;
    }
    return std::nullopt;
}

// Surplus spaces are removed first, so "  new   york " yields "NY". Names are lowered on both
// sides, while codes rely on the table being upper case.
std::string PrintPartner::stateCode(const std::string& state) {
    std::string trimmed = collapseSpaces(state);
    for (const auto& s : kStates) {
        if (Validate::upper(trimmed) == s.code || Validate::lower(trimmed) == Validate::lower(s.name)) return s.code;
    }
    return "";
}

// Luhn check: from the right, every second digit is doubled and the digits of the result are
// added. Expects digits only. For kDeclinedTestCard the leading 4 counts as 8, and 8 + 2 = 10
// passes, so that card gets through the form.
bool PrintPartner::luhn(const std::string& digits) {
    int sum = 0;
    bool twice = false;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        int d = *it - '0';
        if (twice) {
            d *= 2;
            // Same as adding the two digits: 8 doubled is 16, and 16 - 9 = 7 = 1 + 6.
            if (d > 9) d -= 9;
        }
        sum += d;
        twice = !twice;
    }
    return sum % 10 == 0;
}

void PrintPartner::install(Service& service) {
    service.add("svcs/print/getProducts.php", getProducts);
    service.add("svcs/print/verifyAddress.php", verifyAddress);
    service.add("svcs/print/shippingCost.php", shippingCost);
    service.add("svcs/print/cardForm.php", cardForm);
    service.add("svcs/print/tokenizeCard.php", tokenizeCard);
    service.add("svcs/print/submitOrder.php", submitOrder);
    service.add("svcs/print/orderStatus.php", orderStatus);
}

} // namespace server
