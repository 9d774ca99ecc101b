#pragma once

namespace engine {

// GL blend factors (values of GL_ZERO, GL_ONE, ... so that no GL header is needed here).
struct BlendFunc {
    unsigned src;
    unsigned dst;
    constexpr bool operator==(const BlendFunc&) const = default;

    static constexpr unsigned kZero = 0, kOne = 1, kSrcColor = 0x0300, kOneMinusSrcColor = 0x0301,
                              kSrcAlpha = 0x0302, kOneMinusSrcAlpha = 0x0303, kDstAlpha = 0x0304,
                              kOneMinusDstAlpha = 0x0305, kDstColor = 0x0306, kOneMinusDstColor = 0x0307;
};

inline constexpr BlendFunc kBlendPremultiplied{BlendFunc::kOne, BlendFunc::kOneMinusSrcAlpha};
inline constexpr BlendFunc kBlendStraightAlpha{BlendFunc::kSrcAlpha, BlendFunc::kOneMinusSrcAlpha};
inline constexpr BlendFunc kBlendAdditive{BlendFunc::kSrcAlpha, BlendFunc::kOne};
inline constexpr BlendFunc kBlendDisabled{BlendFunc::kOne, BlendFunc::kZero};

} // namespace engine
