// Saving a card: render a 1080x1728 scene into a render texture and save it as JPEG 90,
// against the bare cost of reading the same pixels back and encoding them with TurboJPEG.
#include "BenchContext.h"

#include "engine/base/MainThread.h"
#include "engine/io/FileUtils.h"
#include "engine/render/GL.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Sprite.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <unistd.h>

using namespace engine;

namespace {

// The render texture, the read-back buffer and the encoder all take their size from here. At four
// bytes a pixel one frame is 1080 x 1728 x 4 = 7,464,960 bytes.
constexpr int kCardWidth = 1080, kCardHeight = 1728;

struct Card {
    RefPtr<RenderTexture> target;
    RefPtr<Node> content;
    std::string folder;
};

// Builds the scene on the first call and returns the same one afterwards, so every benchmark here
// saves an identical picture. The Card is never deleted, which keeps the returned reference valid
// for the whole run.
Card& card() {
    static Card* c = nullptr;
    if (c) return *c;
    // Must come before the textures and nodes below, because creating a texture needs a current GL
    // context.
    benchContext(1536, 2048);
    c = new Card;
    // The process id keeps two runs at the same time from writing over each other's files.
    c->folder = (std::filesystem::temp_directory_path() / ("zz-cardsave-" + std::to_string(::getpid()))).string();
    FileUtils::getInstance().setWritablePath(c->folder);
    c->target = RenderTexture::create(kCardWidth, kCardHeight);
    c->content = Node::create();
    Image photo;
    photo.width = 1024;
    photo.height = 768;
    photo.pixels.resize(static_cast<size_t>(photo.width) * photo.height * 4);
    for (int y = 0; y < photo.height; ++y)
        for (int x = 0; x < photo.width; ++x) {
            std::uint8_t* p = photo.pixel(x, y);
            // Red and green each climb once from 0 to 255 across the photo (1023 / 4 and 767 / 3
            // are both 255). Blue reaches 766 and wraps in the cast, so the encoder gets bands
            // with sharp edges as well as smooth slopes.
            p[0] = static_cast<std::uint8_t>(x / 4), p[1] = static_cast<std::uint8_t>(y / 3),
            p[2] = static_cast<std::uint8_t>((x * y) >> 10), p[3] = 255;
        }
    static RefPtr<Texture> photoTexture = Texture::createWithImage(photo);
    c->content->addChild(LayerColor::create(Color4B(250, 248, 240, 255), kCardWidth, kCardHeight).get());
    auto sprite = Sprite::createWithTexture(photoTexture.get());
    sprite->setPosition(kCardWidth / 2.0f, kCardHeight * 0.62f);
    sprite->setScale(1.0f);
    c->content->addChild(sprite.get());
    auto ink = DrawNode::create();
    // Each segment ends where the next begins: segment i stops at 104 + 4i, which is 100 + 4(i +
    // 1), with the same sine. The 200 pieces form one unbroken wave from x = 100 to x = 900.
    for (int i = 0; i < 200; ++i)
        ink->drawSegment(Vec2(100 + i * 4, 300 + 80 * std::sin(i * 0.1f)), Vec2(104 + i * 4, 300 + 80 * std::sin((i + 1) * 0.1f)),
                         4, Color4F(0.1f, 0.1f, 0.3f, 1));
    c->content->addChild(ink.get());
    auto label = Label::createWithSystemFont("Happy birthday!", "DejaVu Sans", 64);
    label->setTextColor(Color4B(30, 30, 30, 255));
    label->setPosition(kCardWidth / 2.0f, 120);
    c->content->addChild(label.get());
    return *c;
}

// The two benchmarks being compared both call this inside their timed loop, so the cost of drawing
// is in both results.
void renderCard(Card& c) {
    c.target->beginWithClear(Color4F(1, 1, 1, 0));
    c.target->draw(c.content.get());
    c.target->end();
}

void BM_CardSaveJpeg(benchmark::State& state) {
    auto& c = card();
    for (auto _ : state) {
        renderCard(c);
        bool done = false;
        // The callback writes to a local by reference, so the iteration may not end before it has
        // run. Draining inside the wait lets work queued for the main thread run, since this is
        // the thread that waits.
        c.target->saveToFile("tempVQ.jpg", ImageFormat::JPEG, false, [&](RenderTexture*, const std::string&) { done = true; });
        while (!done) {
            MainThread::drain();
            // The second test skips the sleep when the drain has just finished the save. Otherwise
            // the pause adds a little to the measured time.
            if (!done) std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }
}
BENCHMARK(BM_CardSaveJpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_BareReadbackAndTurboJpeg(benchmark::State& state) {
    auto& c = card();
    tjhandle encoder = tjInitCompress();
    // Buffer and encoder are made once outside the loop, so their set-up is not part of the
    // measured time.
    std::vector<std::uint8_t> pixels(static_cast<size_t>(kCardWidth) * kCardHeight * 4);
    std::string path = c.folder + "/bare.jpg";
    for (auto _ : state) {
        renderCard(c);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        // glReadPixels reads whichever framebuffer is bound, and renderCard() has already ended
        // its drawing, so the target is bound again for the read.
        c.target->begin();
        glReadPixels(0, 0, kCardWidth, kCardHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        c.target->end();
        // A null pointer with size 0 makes TurboJPEG allocate the output itself, which is why each
        // pass ends with tjFree().
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        // GL hands back the bottom row first, and the bottom-up flag turns the picture upright
        // without a separate flip. Pitch 0 means tightly packed rows, here 1080 x 4 = 4320 bytes.
        tjCompress2(encoder, pixels.data(), kCardWidth, 0, kCardHeight, TJPF_RGBA, &jpeg, &size, TJSAMP_420, 90,
                    TJFLAG_BOTTOMUP);
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(jpeg, 1, size, f);
        std::fclose(f);
        tjFree(jpeg);
    }
    tjDestroy(encoder);
}
BENCHMARK(BM_BareReadbackAndTurboJpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace
// The parts of a save, to see where its time goes.
namespace {
void BM_CardPartRenderAndReadback(benchmark::State& state) {
    auto& c = card();
    for (auto _ : state) {
        renderCard(c);
        // A new Image is returned on every pass, so its allocation is timed along with the drawing
        // and the read-back.
        Image img = c.target->newImage(false);
        benchmark::DoNotOptimize(img.pixels.data());
    }
}
BENCHMARK(BM_CardPartRenderAndReadback)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
void BM_CardPartEncodeAndDurableWrite(benchmark::State& state) {
    auto& c = card();
    // Drawn and read back once before the loop, so that only encoding and writing are timed. Every
    // pass writes to the same path.
    renderCard(c);
    // newImage() is upright already (top row first), so it is written top-down.
    Image img = c.target->newImage(false);
    for (auto _ : state) {
        auto s = img.saveFile(c.folder + "/part.jpg", ImageFormat::JPEG, 90, RowOrder::TopDown);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_CardPartEncodeAndDurableWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
} // namespace
