// Signing: the cost of one frame of writing (a finger moves, the new curve's pieces are painted
// into the canvas and the screen is drawn) with 10 and with 5000 strokes already on the pad.
// Only the new pieces are painted, so the two should cost the same. Timed in real time: the
// pixels are made by the rasteriser's threads. A frame of one new stroke drawn by damage is also
// set against the same frame drawn whole (goal: <= 0.25 x).
#include "CaptureBenchSetup.h"

#include "frame/SceneManager.h"
#include "scenes/capture/SignatureScene.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace {

constexpr int kWidth = 1080, kHeight = 1920;

engine::RefPtr<SignatureScene> padWithStrokes(int strokes) {
    captureBenchSetup(kWidth, kHeight);
    engine::RefPtr<SignatureScene> pad(new SignatureScene(nullptr));
    SceneManager::changeToScene(pad.get(), TRANSITION_NONE, false);
    benchFrame();
    auto& touches = engine::Director::getInstance().getTouchDispatcher();
    const float bottom = pad->bottomBarOffset + 50, span = kHeight - pad->bottomBarOffset - 100;
    for (int i = 0; i < strokes; ++i) {
        // Short scribbles spread over the pad, each a few curves long.
        float x = 60 + static_cast<float>((i * 97) % (kWidth - 200));
        float y = bottom + static_cast<float>((i * 53) % static_cast<int>(span));
        touches.touchBegan(1, {x, y});
        for (int k = 1; k <= 4; ++k) touches.touchMoved(1, {x + 25.0f * k, y + 15.0f * std::sin(k * 1.3f)});
        touches.touchEnded(1, {x + 125, y});
        pad->paintPendingPieces();
    }
    return pad;
}

void BM_SigningFrame(benchmark::State& state) {
    const int strokes = static_cast<int>(state.range(0));
    auto pad = padWithStrokes(strokes);
    auto& touches = engine::Director::getInstance().getTouchDispatcher();
    const float y0 = pad->bottomBarOffset + 400;
    touches.touchBegan(2, {100, y0});
    benchFrame();
    int step = 0;
    for (auto _ : state) {
        // A zigzag across the pad: every frame one new curve.
        ++step;
        float x = 100 + static_cast<float>((step * 23) % (kWidth - 200));
        float y = y0 + 120 * std::sin(step * 0.4f);
        touches.touchMoved(2, {x, y});
        benchFrame();
    }
    touches.touchEnded(2, {100, y0});
    benchFrame();
    state.counters["drawn_pieces"] = static_cast<double>(pad->drawnPieces.size());
    engine::Director::getInstance().end();
    SceneManager::getInstance()->reset();
    benchFrame();
}
BENCHMARK(BM_SigningFrame)->Arg(10)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The same two pads side by side in one run, taking turns in blocks of frames, so that a
// machine whose load changes treats both alike. Reports the mean frame of each and their ratio.
void BM_SigningFrameSideBySide(benchmark::State& state) {
    auto few = padWithStrokes(10);
    auto many = padWithStrokes(5000);
    auto& touches = engine::Director::getInstance().getTouchDispatcher();
    double seconds[2] = {0, 0};
    long frames[2] = {0, 0};
    int step = 0;
    for (auto _ : state) {
        for (int which = 0; which < 2; ++which) {
            SignatureScene* pad = which == 0 ? few.get() : many.get();
            SceneManager::changeToScene(pad, TRANSITION_NONE, false);
            benchFrame();
            const float y0 = pad->bottomBarOffset + 400;
            touches.touchBegan(2, {100, y0});
            benchFrame();
            for (int i = 0; i < 40; ++i) {
                ++step;
                float x = 100 + static_cast<float>((step * 23) % (kWidth - 200));
                float y = y0 + 120 * std::sin(step * 0.4f);
                auto start = std::chrono::steady_clock::now();
                touches.touchMoved(2, {x, y});
                benchFrame();
                seconds[which] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                ++frames[which];
            }
            touches.touchEnded(2, {100, y0});
            benchFrame();
        }
    }
    double fewMs = 1000 * seconds[0] / static_cast<double>(frames[0]);
    double manyMs = 1000 * seconds[1] / static_cast<double>(frames[1]);
    state.counters["frame_ms_10"] = fewMs;
    state.counters["frame_ms_5000"] = manyMs;
    state.counters["ratio"] = manyMs / fewMs;
    state.counters["pieces_5000"] = static_cast<double>(many->drawnPieces.size());
    engine::Director::getInstance().end();
    SceneManager::getInstance()->reset();
    benchFrame();
}
BENCHMARK(BM_SigningFrameSideBySide)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// One new stroke a frame on a pad of 10 strokes, drawn by damage and drawn whole, taking turns
// in blocks of frames. Reports the mean frame of each and their ratio.
void BM_SigningStrokeDamageAgainstFull(benchmark::State& state) {
    auto pad = padWithStrokes(10);
    auto& director = engine::Director::getInstance();
    auto& touches = director.getTouchDispatcher();
    double seconds[2] = {0, 0};
    long frames[2] = {0, 0};
    long long damagedPixels = 0;
    int step = 0;
    const float y0 = pad->bottomBarOffset + 400;
    for (auto _ : state) {
        for (int whole = 0; whole < 2; ++whole) {
            director.setDamageDrawing(whole == 0);
            touches.touchBegan(2, {100, y0});
            benchFrame();
            benchFrame(); // the first frame after switching is drawn whole either way
            for (int i = 0; i < 40; ++i) {
                ++step;
                float x = 100 + static_cast<float>((step * 23) % (kWidth - 200));
                float y = y0 + 120 * std::sin(step * 0.4f);
                auto start = std::chrono::steady_clock::now();
                touches.touchMoved(2, {x, y});
                benchFrame();
                seconds[whole] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                ++frames[whole];
                if (whole == 0) damagedPixels += director.lastDamageRegion().area();
            }
            touches.touchEnded(2, {100, y0});
            benchFrame();
        }
    }
    director.setDamageDrawing(true);
    double damageMs = 1000 * seconds[0] / static_cast<double>(frames[0]);
    double fullMs = 1000 * seconds[1] / static_cast<double>(frames[1]);
    state.counters["damage_frame_ms"] = damageMs;
    state.counters["full_frame_ms"] = fullMs;
    state.counters["ratio"] = damageMs / fullMs;
    state.counters["damaged_share"] =
        static_cast<double>(damagedPixels) / static_cast<double>(frames[0]) / (static_cast<double>(kWidth) * kHeight);
    director.end();
    SceneManager::getInstance()->reset();
    benchFrame();
}
BENCHMARK(BM_SigningStrokeDamageAgainstFull)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace
