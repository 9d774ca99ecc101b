// Draws and encodes the demonstration cards once, at build time, into the app's assets;
// services link or copy them into new databases instead of drawing them at every first start.
#include "DemoContent.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: prepare-demo-cards FOLDER\n");
        return 2;
    }
    try {
        server::DemoContent::writePrepared(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "prepare-demo-cards: %s\n", e.what());
        return 1;
    }
    return 0;
}
