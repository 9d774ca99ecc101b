/*
 * Decodes in one pass: the lead byte sets the sequence length and the range of the second byte,
 * then each continuation byte adds six bits.
 */
#include "engine/text/Utf8Decoder.h"

#include <cstdint>

namespace engine {

std::u32string Utf8Decoder::decode(std::string_view bytes) {
    std::u32string out;
    // A code point takes at least one byte, so the byte count is enough room.
    out.reserve(bytes.size());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        const auto lead = static_cast<std::uint8_t>(bytes[i]);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        int length = 0;
        char32_t cp = 0;
        // Allowed range of the second byte rules out overlong forms, surrogates and > U+10FFFF.
        std::uint8_t low = 0x80, high = 0xBF;
        // C0 and C1 could only begin overlong forms, so they are treated like stray continuation
        // bytes.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            cp = lead & 0x0F;
            // E0 A0 80 is U+0800, the first value that needs three bytes; ED 9F BF is U+D7FF, the
            // last before the surrogates.
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            cp = lead & 0x07;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool valid = true;
        for (int k = 1; k < length; ++k, ++j) {
            if (j >= n) {
                valid = false;
                break;
            }
            const auto c = static_cast<std::uint8_t>(bytes[j]);
            const std::uint8_t lo = k == 1 ? low : 0x80;
            const std::uint8_t hi = k == 1 ? high : 0xBF;
            if (c < lo || c > hi) {
                valid = false;
                break;
            }
            // E2 82 AC goes 0x2, 0x82, 0x20AC.
            cp = (cp << 6) | (c & 0x3F);
        }
        out.push_back(valid ? cp : kReplacement);
        // j is at least i + 1, so the loop always advances: E2 41 gives U+FFFD, then 'A'.
        i = j; // on failure j is the offending byte, which is decoded afresh
    }
    return out;
}

} // namespace engine
