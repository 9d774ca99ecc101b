// Composing the card file "tempVQ.jpg" on a 1536 x 2048 tablet (photo, signature and theme drawn
// into a surface, scaled to 1080 wide, saved, read back as a check) against the same work done
// plainly at the same output size: the layers drawn into a surface, scaled into one of the card's
// size (1080 wide), read back with glReadPixels and encoded by TurboJPEG into a file. Real time:
// the drawing is done by the rasteriser's threads and the encoding by the save thread.
#include "CaptureBenchSetup.h"

#include "frame/Globals.h"
#include "frame/SceneManager.h"
#include "scenes/capture/CameraSceneEvent.h"

#include "engine/render/GL.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Sprite.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <chrono>
#include <cstdio>
#include <vector>
#include <thread>

namespace {

constexpr int kWidth = 1536, kHeight = 2048;

// The camera with its dialog replaced by a flag, so every run ends where the dialog would open.
class ComposingCamera : public CameraSceneEvent {
public:
    void finishedPreparingToSend() override { ready = true; }
    bool ready = false;
};

engine::RefPtr<engine::Texture> photoTexture() {
    engine::Image photo;
    photo.width = 2000;
    photo.height = 1500;
    photo.pixels.resize(static_cast<size_t>(photo.width) * photo.height * 4);
    for (int y = 0; y < photo.height; ++y)
        for (int x = 0; x < photo.width; ++x) {
            std::uint8_t* p = photo.pixel(x, y);
            p[0] = static_cast<std::uint8_t>(x / 8), p[1] = static_cast<std::uint8_t>(y / 6);
            p[2] = static_cast<std::uint8_t>((x * y) >> 12), p[3] = 255;
        }
    return engine::Texture::createWithImage(photo);
}

void waitFor(const bool& flag) {
    while (!flag) {
        engine::MainThread::drain();
        if (!flag) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

ComposingCamera* camera() {
    static engine::RefPtr<ComposingCamera> instance;
    if (instance) return instance.get();
    captureBenchSetup(kWidth, kHeight);
    Globals::getInstance()->eventID = "10000000001";
    Globals::getInstance()->eventName = "Garden Party";
    instance = engine::RefPtr<ComposingCamera>(new ComposingCamera());
    SceneManager::changeToScene(instance.get(), TRANSITION_NONE, false);
    benchFrame();
    static auto photo = photoTexture();
    instance->didTakeCameraShot(photo.get(), nullptr, 0);
    // A signature: the canvas of the pad's size with a few strokes of ink.
    const int canvasHeight = static_cast<int>(kHeight - 0.245f * kHeight);
    instance->signatureCanvas = engine::RenderTexture::create(kWidth, canvasHeight);
    instance->signatureCanvas->clear(engine::Color4F(1, 1, 1, 0));
    instance->signatureCanvas->begin();
    for (int i = 0; i < 40; ++i) {
        auto ink = engine::Sprite::createWithTexture(AssetManager::getTexture("line.png"));
        ink->setAnchorPoint({0, 0.5f});
        ink->setPosition(200 + 25.0f * i, 600 + 200 * std::sin(i * 0.3f));
        ink->setScaleX(40.0f / ink->getTexture()->getPixelsWide());
        ink->setRotation(static_cast<float>(i * 9 % 60) - 30);
        instance->signatureCanvas->draw(ink.get());
    }
    instance->signatureCanvas->end();
    instance->displaySignaturePreview();
    benchFrame();
    return instance.get();
}

void BM_ComposeCardFile(benchmark::State& state) {
    ComposingCamera* c = camera();
    for (auto _ : state) {
        c->ready = false;
        c->prepareToSend();
        waitFor(c->ready);
        engine::MainThread::drain(); // the notice goes and the card moves back
    }
}
BENCHMARK(BM_ComposeCardFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The plain way to the same file: two surfaces, a read-back and TurboJPEG.
class PlainCardSave {
public:
    explicit PlainCardSave(ComposingCamera* c) : camera(c) {
        composedWidth = kWidth;
        composedHeight = static_cast<int>(c->photoAreaHeight + c->signatureAreaHeight);
        cardHeight = static_cast<int>(static_cast<float>(composedHeight) * kCardWidth / static_cast<float>(composedWidth));
        composed = engine::RenderTexture::create(composedWidth, composedHeight);
        card = engine::RenderTexture::create(kCardWidth, cardHeight);
        scaled = engine::Sprite::createWithTexture(composed->getTexture());
        scaled->setAnchorPoint({0, 0});
        scaled->setFlippedY(true);
        scaled->setScale(static_cast<float>(kCardWidth) / static_cast<float>(composedWidth));
        pixels.resize(static_cast<size_t>(kCardWidth) * cardHeight * 4);
        encoder = tjInitCompress();
        path = engine::FileUtils::getInstance().getWritablePath() + "plain.jpg";
    }
    ~PlainCardSave() { tjDestroy(encoder); }
    void save() {
        composed->beginWithClear(engine::Color4F(0, 0, 0, 1));
        composed->draw(camera->photoLayer);
        composed->draw(camera->signatureLayer);
        composed->draw(camera->overlayLayer);
        composed->end();
        card->beginWithClear(engine::Color4F(0, 0, 0, 1));
        card->draw(scaled.get());
        engine::Director::getInstance().getRenderer()->flush();
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kCardWidth, cardHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        card->end();
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        tjCompress2(encoder, pixels.data(), kCardWidth, 0, cardHeight, TJPF_RGBA, &jpeg, &size, TJSAMP_420, 90,
                    TJFLAG_BOTTOMUP);
        if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(jpeg, 1, size, f);
            std::fclose(f);
        }
        tjFree(jpeg);
    }
    static constexpr int kCardWidth = 1080;
    ComposingCamera* camera;
    int composedWidth = 0, composedHeight = 0, cardHeight = 0;
    engine::RefPtr<engine::RenderTexture> composed, card;
    engine::RefPtr<engine::Sprite> scaled;
    std::vector<std::uint8_t> pixels;
    tjhandle encoder = nullptr;
    std::string path;
};

void BM_PlainCardSave(benchmark::State& state) {
    PlainCardSave plain(camera());
    for (auto _ : state) plain.save();
    state.counters["card_height"] = plain.cardHeight;
}
BENCHMARK(BM_PlainCardSave)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// Both, taking turns, so that a machine whose load changes treats them alike.
void BM_ComposeSideBySide(benchmark::State& state) {
    ComposingCamera* c = camera();
    PlainCardSave plain(c);
    double seconds[2] = {0, 0};
    long runs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        c->ready = false;
        c->prepareToSend();
        waitFor(c->ready);
        engine::MainThread::drain();
        auto middle = std::chrono::steady_clock::now();
        plain.save();
        auto end = std::chrono::steady_clock::now();
        seconds[0] += std::chrono::duration<double>(middle - start).count();
        seconds[1] += std::chrono::duration<double>(end - middle).count();
        ++runs;
    }
    state.counters["compose_ms"] = 1000 * seconds[0] / static_cast<double>(runs);
    state.counters["plain_save_ms"] = 1000 * seconds[1] / static_cast<double>(runs);
    state.counters["card_height"] = plain.cardHeight;
    state.counters["ratio"] = seconds[0] / seconds[1];
}
BENCHMARK(BM_ComposeSideBySide)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

} // namespace
