// Text and value helpers on arbitrary bytes: nothing crashes, and what must round-trip does.
#include "FuzzInput.h"

#include "utils/Utils.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    std::string delimiters = input.take();
    std::string text = input.rest();

    // Must hold for any bytes, including "%" and zero bytes.
    if (Utils::UriDecode(Utils::UriEncode(text)) != text) std::abort();
    // Raw text may hold broken escapes such as "%4"; only a crash counts here, so the result is
    // dropped.
    Utils::UriDecode(text);
    for (const std::string& piece : Utils::tokenizeString(text, delimiters)) {
        if (piece.empty()) std::abort(); // empty pieces are dropped
        // With no delimiters this finds nothing, so the check passes.
        if (piece.find_first_of(delimiters) != std::string::npos) std::abort();
    }
    std::string stripped = Utils::stripString(text, true, true, true);
    if (stripped.find(' ') != std::string::npos) std::abort();
    Utils::convertStateString(text, true);
    Utils::convertStateString(text, false);
    Utils::verifyEmail(text);
    Utils::verifyPhone(text);
    Utils::intFromString(text);
    Utils::escapeString(text);
    Utils::findAndReplace(text, delimiters, "x");
    // Each started group of three bytes gives four characters: 4 bytes give 8, none give 0.
    if (Utils::base64_encode(text).size() != (text.size() + 2) / 3 * 4) std::abort();
    return 0;
}
