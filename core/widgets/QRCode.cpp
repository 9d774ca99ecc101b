/*
 * Turns a text into a black-and-white symbol: modules() gets the grid from libqrencode, render()
 * scales it to pixels inside a white margin, and create() puts the picture on a sprite. A failure
 * shows as an empty grid, an empty image or a null pointer, and the next step passes it on.
 */
#include "widgets/QRCode.h"

#include "engine/render/Texture.h"

#include <qrencode.h>

#include <memory>

namespace {
constexpr int kQuietZone = 4; // modules of white on each side
}

std::vector<std::vector<bool>> QRCode::modules(const std::string& text) {
    std::vector<std::vector<bool>> rows;
    if (text.empty()) return rows;
    // Version 0 lets the library choose the smallest symbol that fits; a null result means it
    // could not encode the text.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!code) return rows;
    const int n = code->width;
    rows.assign(static_cast<size_t>(n), std::vector<bool>(static_cast<size_t>(n), false));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) rows[y][x] = (code->data[y * n + x] & 1) != 0; // bit 0: dark
    return rows;
}

engine::Image QRCode::render(const std::string& text, int maxSide) {
    engine::Image image;
    std::vector<std::vector<bool>> rows = modules(text);
    if (rows.empty()) return image;
    const int span = static_cast<int>(rows.size()) + 2 * kQuietZone;
    // A grid of 21 has a span of 29, so a maxSide of 300 gives modules of 10 pixels and a picture
    // of 290.
    const int module = maxSide / span; // whole pixels, so that edges stay sharp
    if (module < 1) return image;
    image.width = image.height = span * module;
    // Opaque white throughout, so the loops below only clear the RGB of dark modules and leave
    // alpha alone.
    image.pixels.assign(static_cast<size_t>(image.width) * image.height * 4, 255);
    image.opaque = true;
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows.size(); ++x) {
            if (!rows[y][x]) continue;
            const int left = (static_cast<int>(x) + kQuietZone) * module, top = (static_cast<int>(y) + kQuietZone) * module;
            for (int py = top; py < top + module; ++py)
                for (int px = left; px < left + module; ++px) {
                    std::uint8_t* p = image.pixel(px, py);
                    p[0] = p[1] = p[2] = 0;
                }
        }
    return image;
}

engine::RefPtr<QRCode> QRCode::create(const std::string& text, float maxSide) {
    engine::Image image = render(text, static_cast<int>(maxSide));
    if (image.empty()) return nullptr;
    engine::RefPtr<engine::Texture> texture = engine::Texture::createWithImage(std::move(image));
    if (!texture) return nullptr;
    engine::RefPtr<QRCode> code(new QRCode());
    code->setTexture(texture.get());
    code->text = text;
    return code;
}
