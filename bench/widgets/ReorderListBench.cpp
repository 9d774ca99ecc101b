// A reorderable grid (3 columns, 4 rows in view) kept moving by flings, frame after frame.
// Only the rows in view have nodes, so the cost of a frame should not grow with the number
// of entries: compare 50 with 5000.
#include "widgets/Button.h"
#include "widgets/ReorderList.h"

#include "engine/base/MainThread.h"
#include "engine/render/EglHeadlessContext.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

using namespace engine;

namespace {

constexpr int kWidth = 1080, kHeight = 1920;

void ensureContext() {
    static std::unique_ptr<EglHeadlessContext> context;
    if (context) return;
    MainThread::setMainThreadToCurrent();
    auto created = EglHeadlessContext::create(kWidth, kHeight);
    if (!created) std::abort();
    context = std::move(created.value());
    Director::getInstance().setContext(context.get());
}

struct TileDelegate : ReorderListDelegate {
    RefPtr<IButton> createButton(ReorderList* list, ReorderListButton* entry) override {
        Size cell(list->getCellWidth() * 0.9f, list->getCellHeight() * 0.9f);
        auto button = Button::create(nullptr, Vec2(), cell,
                                     Color4B(static_cast<std::uint8_t>(40 + entry->id % 200), 90, 160, 255), 2,
                                     Color4B(255, 255, 255, 255));
        button->setLabel(std::to_string(entry->id), cell.height * 0.3f, Color4B(255, 255, 255, 255), "DejaVu Sans");
        return button;
    }
};

// Drawn: the whole frame (list update, node churn, drawing). Not drawn: the list's update only.
void runFling(benchmark::State& state, bool draw) {
    ensureContext();
    const int entries = static_cast<int>(state.range(0));
    auto scene = Scene::create();
    auto& director = Director::getInstance();
    director.runWithScene(scene.get());
    TileDelegate delegate;
    auto list = ReorderList::create(scene.get(), Vec2(0, 100), Size(kWidth, 1600), 3, 4, ScrollDirection::Vertical,
                                    Color4B(240, 240, 240, 255), Vec2(0, 0));
    list->setDelegate(&delegate);
    list->setReorderable(false);
    list->setHasScrollbar(true, 20);
    std::vector<std::unique_ptr<ReorderListButton>> added;
    for (int i = 0; i < entries; ++i) {
        added.push_back(std::make_unique<ReorderListButton>());
        added.back()->id = i;
    }
    list->addButtons(std::move(added), -1);
    director.mainLoop(0.025f);

    // Flings up and down over the first 13 rows, so both sizes move through the same rows.
    const float rowHeight = list->getCellHeight();
    float flingSpeed = rowHeight * 0.4f;
    int frames = 0;
    for (auto _ : state) {
        if (std::fabs(list->getVelocity().y) < list->getSnapStartSpeed() * 2) {
            float offset = list->getScrollOffset();
            if (offset > rowHeight * 10) flingSpeed = -std::fabs(flingSpeed);
            else if (offset < rowHeight) flingSpeed = std::fabs(flingSpeed);
            list->setVelocity(Vec2(0, flingSpeed));
        }
        if (draw) {
            director.mainLoop(0.025f);
        } else {
            list->update(0.025f);
        }
        ++frames;
    }
    state.counters["nodes"] = list->getNodeCount();
    state.counters["frames"] = frames;
    list->removeFromParent();
    director.end();
    director.mainLoop(0);
}

void BM_ReorderListFlingFrame(benchmark::State& state) { runFling(state, true); }
void BM_ReorderListFlingUpdateOnly(benchmark::State& state) { runFling(state, false); }

} // namespace

BENCHMARK(BM_ReorderListFlingFrame)->Arg(50)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReorderListFlingUpdateOnly)->Arg(50)->Arg(5000)->Unit(benchmark::kMicrosecond);
