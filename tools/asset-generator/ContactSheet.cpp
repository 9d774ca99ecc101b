/*
 * Collects thumbnails and lays them out as one large labelled picture. add() stores each thumbnail
 * with the size of the picture it came from, and render() places them in a grid of fixed cells in
 * the order they were added. The sheet's height follows from the number of entries, so render()
 * belongs after the last add(), though it changes nothing and can be called again.
 */
#include "ContactSheet.h"

#include "Painter.h"
#include "Palette.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace engine;

namespace {
constexpr int kColumns = 12;
constexpr int kCellWidth = 200;
constexpr int kThumb = ContactSheet::kThumbnailHeight;
// The 56 pixels under the thumbnail hold up to two name lines, at 12 and 26, and the size line at
// 44.
constexpr int kCellHeight = kThumb + 56;
constexpr int kMargin = 16;
constexpr int kHeader = 70;

// Grey squares behind each thumbnail, so that white and transparent parts show.
Image checkerboard(int width, int height) {
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Squares are 12 pixels wide. Adding the column and row numbers of the square gives a
            // parity that flips at each border.
            std::uint8_t v = ((x / 12 + y / 12) % 2) ? 150 : 190;
            std::uint8_t* p = image.pixel(x, y);
            p[0] = p[1] = v, p[2] = static_cast<std::uint8_t>(v + 8), p[3] = 255;
        }
    return image;
}
} // namespace

void ContactSheet::add(const std::string& name, int width, int height, Image thumbnail) {
    m_entries.push_back({name, width, height, std::move(thumbnail)});
}

Image ContactSheet::render() const {
    // Division rounded up: 24 entries need 2 rows, 25 need 3, and an empty sheet has none but
    // keeps its header.
    int rows = (static_cast<int>(m_entries.size()) + kColumns - 1) / kColumns;
    int width = kColumns * kCellWidth + 2 * kMargin;
    int height = kHeader + rows * kCellHeight + kMargin;
    Painter p(width, height, 1);
    p.rect(0, 0, p.w(), p.h(), Palette::rgb(238, 239, 243));
    p.text("Zedezada assets: " + std::to_string(m_entries.size()) + " pictures", Palette::bold, 30, kMargin, 36,
           Palette::navy, Vec2(0, 0.5f));
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries[i];
        // Entry 13, counted from zero, is in column 1 of row 1, which puts its cell at 216, 244.
        float x = static_cast<float>(kMargin + static_cast<int>(i % kColumns) * kCellWidth);
        float y = static_cast<float>(kHeader + static_cast<int>(i / kColumns) * kCellHeight);
        float tw = static_cast<float>(e.thumbnail.width), th = static_cast<float>(e.thumbnail.height);
        float tx = x + (kCellWidth - tw) / 2, ty = y + (kThumb - th) / 2;
        // Goes down before the thumbnail, at exactly its size, so that it shows through the
        // transparent parts and nowhere else.
        p.image(checkerboard(e.thumbnail.width, e.thumbnail.height), tx, ty, tw, th);
        p.image(e.thumbnail, tx, ty, tw, th);
        p.rect(tx - 1, ty + th, tw + 2, 1, Palette::rgb(120, 120, 130));
        // Long names go on two lines, broken at the underscore nearest the middle.
        const float nameSize = 12, room = kCellWidth - 6;
        std::vector<std::string> lines{e.name};
        if (p.measure(e.name, Palette::regular, nameSize).width > room) {
            // Distances are taken as signed numbers, because unsigned ones would wrap below zero.
            // On a tie the earlier underscore stays.
            // "theme_Birthday_signatureBackground_tablet.jpg" has 45 characters with its middle at
            // 22, so the break falls after the underscore at 14.
            size_t best = std::string::npos;
            for (size_t at = e.name.find('_'); at != std::string::npos; at = e.name.find('_', at + 1))
                if (best == std::string::npos || std::abs(static_cast<int>(at) - static_cast<int>(e.name.size() / 2)) <
                                                     std::abs(static_cast<int>(best) - static_cast<int>(e.name.size() / 2)))
                    best = at;
            // The underscore stays at the end of the first line. A name without one remains a
            // single line, and fitText() below has to make it fit.
            if (best != std::string::npos) lines = {e.name.substr(0, best + 1), e.name.substr(best + 1)};
        }
        float lineY = y + kThumb + 12;
        for (const auto& line : lines) {
            p.text(line, Palette::regular, p.fitText(line, Palette::regular, nameSize, room), x + kCellWidth / 2.0f, lineY,
                   Palette::night);
            lineY += 14;
        }
        p.text(std::to_string(e.width) + " x " + std::to_string(e.height), Palette::regular, 11,
               x + kCellWidth / 2.0f, y + kThumb + 44, Palette::grey);
    }
    return p.render(Palette::rgb(238, 239, 243));
}
