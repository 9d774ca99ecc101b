// Label rendering cost: a screen re-renders its labels often, up to 60 per frame.
#include "engine/text/TextRasterizer.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using engine::TextHAlignment;
using engine::TextRasterizer;
using engine::TextStyle;
using engine::TextVAlignment;

// Pairs a text with its style so that the list is built once, outside the timed loops, and
// replayed in each iteration.
struct Label {
    std::string text;
    TextStyle style;
};

TextStyle labelStyle(const char* font, float size, int boxWidth, int boxHeight) {
    TextStyle s;
    s.font = font;
    s.fontSize = size;
    s.boxWidth = boxWidth;
    s.boxHeight = boxHeight;
    s.hAlign = TextHAlignment::Center;
    s.vAlign = TextVAlignment::Center;
    return s;
}

// A phone screen's worth of labels: nav-bar buttons, list rows, a wrapped description.
std::vector<Label> frameLabels() {
    const char* sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const char* script = "Dancing Script";
    const std::vector<Label> kinds = {
        {"Back", labelStyle(sans, 26, 0, 0)},
        {"Continue", labelStyle(sans, 26, 0, 0)},
        {"Birthday party at the lake house", labelStyle(sans, 22, 560, 48)},
        {"You were invited by Alex to join this event. Accept the invitation to see the photos and "
         "send your own Quillets.",
         labelStyle(sans, 20, 600, 140)},
        {"Happy Birthday!", labelStyle(script, 40, 500, 80)},
        {"12/24/2026", labelStyle(sans, 18, 0, 0)},
    };
    std::vector<Label> labels;
    // Ends at 60 labels: the six kinds take turns, so each appears ten times, and the number keeps
    // the texts apart, from "Back 0" and "Back 6" to "Back 54".
    for (int i = 0; labels.size() < 60; ++i) {
        Label label = kinds[i % kinds.size()];
        label.text += " " + std::to_string(i); // rows differ, as in a real list
        labels.push_back(label);
    }
    return labels;
}

void BM_RenderSixtyLabelsPerFrame(benchmark::State& state) {
    auto& rasterizer = TextRasterizer::getInstance();
    const auto labels = frameLabels();
    for (const auto& label : labels)
        rasterizer.render(label.text, label.style); // warm the caches
    for (auto _ : state) {
        for (const auto& label : labels) {
            auto result = rasterizer.render(label.text, label.style);
            benchmark::DoNotOptimize(result);
        }
    }
    // Counts labels, not frames: 100 iterations give 6000 items.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(labels.size()));
}
BENCHMARK(BM_RenderSixtyLabelsPerFrame)->Unit(benchmark::kMillisecond);

void BM_RenderSixtyLabelsColdGlyphCache(benchmark::State& state) {
    auto& rasterizer = TextRasterizer::getInstance();
    const auto labels = frameLabels();
    for (auto _ : state) {
        // Sits inside the timed loop, so the cost of clearing is part of the result and each frame
        // starts without the glyphs of the one before.
        rasterizer.clearGlyphCache();
        for (const auto& label : labels) {
            auto result = rasterizer.render(label.text, label.style);
            benchmark::DoNotOptimize(result);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(labels.size()));
}
BENCHMARK(BM_RenderSixtyLabelsColdGlyphCache)->Unit(benchmark::kMillisecond);

// A label that shrinks its font from 30 px until the text fits its box.
void BM_ShrinkToFit(benchmark::State& state) {
    auto& rasterizer = TextRasterizer::getInstance();
    const std::string text = "A rather long event name that needs a smaller font";
    TextStyle s = labelStyle("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 30, 300, 40);
    for (auto _ : state) {
        // Restarts at 30 in each iteration; otherwise later ones would begin at the size already
        // found and skip the search.
        float size = 30;
        // Tries 30, 28 and so on down to 10. If none fits, size leaves the loop as 8, which is
        // rendered without being measured.
        while (size > 9) {
            s.fontSize = size;
            auto m = rasterizer.measure(text, s);
            // ok() comes first because m is read only when it holds a value; a failed measure
            // counts as not fitting, and the size goes on down.
            if (m.ok() && m->textWidth <= s.boxWidth && m->textHeight <= s.boxHeight) break;
            size -= 2;
        }
        // Matters when nothing fitted: the style still holds 10 from the last try while size is 8.
        s.fontSize = size;
        auto result = rasterizer.render(text, s);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_ShrinkToFit)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
