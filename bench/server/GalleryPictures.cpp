// Writes camera-like JPEGs (smooth colour with fine grain, so they are as large as photos are)
// for the gallery benchmark: server_gallery_pictures OUT_FILE WIDTH HEIGHT SEED
#include "Canvas.h"
#include "ImageCodec.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: server_gallery_pictures OUT_FILE WIDTH HEIGHT SEED\n");
        return 2;
    }
    int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
    unsigned noise = static_cast<unsigned>(std::atoi(argv[4])) * 2654435761u + 1;
    if (width < 1 || height < 1 || width > 12000 || height > 12000) return 2;
    server::Canvas canvas(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = canvas.row(y);
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            int grain = static_cast<int>((noise >> 16) & 31) - 16;
            auto clamp = [](int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
            *p++ = clamp(x * 255 / width + grain);
            *p++ = clamp(y * 255 / height + grain);
            *p++ = clamp(((x / 60 + y / 60) % 2) * 160 + 40 + grain);
        }
    }
    std::string bytes = server::ImageCodec::encodeJpeg(canvas, 88);
    std::ofstream out(argv[1], std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out ? 0 : 1;
}
