#pragma once

#include "engine/image/Image.h"
#include "engine/scene/Sprite.h"

#include <string>
#include <vector>

// A QR code of a text (a link, say) that a phone's camera reads off the screen: black modules of
// whole pixels on white, with the four-module quiet zone around them that readers need.
class QRCode : public engine::Sprite {
public:
    // Nothing when the text does not fit a symbol or the side cannot give each module a pixel.
    static engine::RefPtr<QRCode> create(const std::string& text, float maxSide);

    // The symbol's modules row by row, true for dark, at medium error correction; empty when
    // the text does not fit.
    static std::vector<std::vector<bool>> modules(const std::string& text);
    // The symbol with its quiet zone as an opaque picture no wider than maxSide pixels.
    static engine::Image render(const std::string& text, int maxSide);

    const std::string& getText() const { return text; }
    const char* kindName() const override { return "QRCode"; }

protected:
    QRCode() = default;

private:
    std::string text;
};
