#pragma once

#include <string>
#include <string_view>

namespace engine {

// UTF-8 to code points. Invalid input never stops decoding: each malformed sequence (bad lead
// byte, missing continuation, overlong form, surrogate, value above U+10FFFF, truncated end)
// becomes one U+FFFD and decoding resumes at the first byte that was not part of it.
class Utf8Decoder {
public:
    static constexpr char32_t kReplacement = 0xFFFD;
    static std::u32string decode(std::string_view bytes);
};

} // namespace engine
