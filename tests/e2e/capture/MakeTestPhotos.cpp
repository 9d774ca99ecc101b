// Writes the photos the capture scripts drop onto the window: a HEIC and a WebP stored sideways
// as a phone does (upright only once their orientation is applied) and a file of another format.
#include "tests/support/TestPhotos.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {
bool write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return !bytes.empty() && static_cast<bool>(out);
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-test-photos FOLDER\n");
        return 2;
    }
    std::string folder = argv[1];
    // Landscape once upright, as the camera screen wants it.
    const int w = 640, h = 400;
    const std::vector<std::uint8_t> bmp = {'B', 'M', 0x46, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0, 0x28, 0};
    bool ok = write(folder + "/sideways-phone.heic", testphotos::heicTurned(w, h)) &&
              write(folder + "/sideways-phone.webp", testphotos::webpWithOrientation(6, w, h)) &&
              write(folder + "/drawing.bmp", bmp);
    if (!ok) std::fprintf(stderr, "make-test-photos: could not write the photos into %s\n", folder.c_str());
    return ok ? 0 : 1;
}
