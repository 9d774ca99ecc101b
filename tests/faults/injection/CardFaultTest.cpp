// Every fallible file and allocation step of composing the card into its file fails in turn:
// no crash, no leak, the screen is never left waiting, and the card file is either the earlier
// good one or the new one whole.
#include "AllocationFaults.h"
#include "FaultPlan.h"

#include "utils/AssetManager.h"
#include "frame/SceneManager.h"
#include "scenes/SceneRegistry.h"
#include "scenes/capture/CameraSceneBase.h"
#include "widgets/LoadingMessage.h"

#include "engine/base/Clock.h"
#include "engine/base/FaultHook.h"
#include "engine/base/MainThread.h"
#include "engine/image/Image.h"
#include "engine/io/FileUtils.h"
#include "engine/io/Settings.h"
#include "engine/render/EglHeadlessContext.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture.h"
#include "engine/scene/Director.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <unistd.h>

namespace {

// Wider than the largest card, so the composition is scaled down on a second surface as well.
constexpr int kWidth = 1200, kHeight = 1800;

// Stands in for a camera screen. The button and frame hooks do nothing, so the only path exercised
// is the composition started by prepareToSend(), and its end shows as a count of
// finishedPreparingToSend() calls.
class CardUnderTest : public CameraSceneBase {
public:
    CardUnderTest() : CameraSceneBase(Camera__Scene, 1, 0, 0) { createQuilletPreviewUI(); }
    void picturePressed(IButton*) override {}
    void memoPressed(IButton*) override {}
    void finishedPreparingToSend() override { ++prepared; }
    void didEnter() override {}
    void didUpdate(float) override {}
    // A count rather than a flag, so that a second report of the same composition shows up as 2.
    int prepared = 0;
};

class CardFaults : public ::testing::Test {
protected:
    // Runs once for all tests here. The context must exist before the assets load, and an ASSERT
    // that fails in this function returns from it at once, leaving the rest undone.
    static void SetUpTestSuite() {
        engine::MainThread::setMainThreadToCurrent();
        auto created = engine::EglHeadlessContext::create(kWidth, kHeight);
        ASSERT_TRUE(created.ok()) << created.error();
        context() = std::move(created.value());
        engine::Director::getInstance().setContext(context().get());
        engine::FileUtils::getInstance().setSearchPaths({ZEDEZADA_ASSET_DIR});
        AssetManager::loadAssets();
    }
    // A function-local static owns the context until the process ends. The Director is handed only
    // the raw pointer, so the context has to outlive each test.
    static std::unique_ptr<engine::EglHeadlessContext>& context() {
        static std::unique_ptr<engine::EglHeadlessContext> c;
        return c;
    }

    // The process id in the folder name keeps test processes running side by side out of each
    // other's files. The folder is emptied first, so leftovers() can't see files from an earlier
    // test.
    void SetUp() override {
        engine::Clock::useVirtualTime(true);
        folder = std::filesystem::temp_directory_path() / ("zedezada-card-faults-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        engine::FileUtils::getInstance().setWritablePath(folder.string());
        engine::Settings::getInstance().open((folder / "settings.json").string());
    }

    // Faults are disarmed first, or the clean-up itself could be made to fail. The fixture's own
    // reference to the scene goes before the Director ends, and the folder goes last, after the
    // final pass of the main loop.
    void TearDown() override {
        FaultPlan::disarm();
        AllocationFaults::disarm();
        scene = nullptr;
        engine::Director::getInstance().end();
        SceneManager::getInstance()->reset();
        engine::Director::getInstance().mainLoop(0);
        std::filesystem::remove_all(folder);
    }

    // Runs frames until no save and no main-thread call is pending. The clock is virtual but the
    // save thread needs real time, hence the sleep of 1 ms per frame: the limit of 2000 frames is
    // 50 virtual seconds and at least 2 real ones. At least one frame always runs.
    void settle() {
        for (int i = 0; i < 2000; ++i) {
            engine::Clock::advance(0.025);
            engine::Director::getInstance().mainLoop(0.025f);
            if (engine::RenderTexture::pendingSaves() == 0 && engine::MainThread::pendingCount() == 0) return;
            ::usleep(1000);
        }
        ADD_FAILURE() << "saves still pending";
    }

    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::string name = entry.path().filename().string();
            if (name.find(".tmp") != std::string::npos) names.push_back(name);
        }
        return names;
    }


    // The screen with a card on it and a good earlier card file of another size, which a failed
    // save must leave as it is.
    void openCard() {
        scene = engine::RefPtr<CardUnderTest>(new CardUnderTest());
        SceneManager::changeToScene(scene.get(), TRANSITION_NONE, false);
        settle();
        engine::Image earlier;
        earlier.width = 64;
        earlier.height = 48;
        earlier.pixels.assign(64 * 48 * 4, 200);
        ASSERT_TRUE(earlier.saveFile(cardPath(), engine::ImageFormat::JPEG, 90));
        auto data = engine::FileUtils::getInstance().getDataFromFile(cardPath());
        ASSERT_TRUE(data.ok());
        // The exact bytes, not the pixels, are kept: compose() writes them back before each run
        // and checkOutcome() compares against them.
        good = *data;
        // Follows the scaling to the card's width, with the fraction dropped twice: once from the
        // summed heights and once from the result. If the heights came to 1501.5 and the largest
        // width were 600, 1501 * 600 / 1200 = 750.5 would give 750.
        expectedHeight = static_cast<int>(static_cast<float>(static_cast<int>(scene->photoAreaHeight +
                                                                              scene->signatureAreaHeight)) *
                                          CameraSceneBase::kMaxCardWidth / kWidth);
        // Settles what the first composition creates once and keeps (shaders, text pages).
        compose([] {});
        // This warm-up must succeed, because the object and texture counts taken later assume that
        // whatever is created once already exists.
        ASSERT_EQ(scene->prepared, 1) << "the fault-free composition";
        scene->prepared = 0;
    }
    std::string cardPath() const { return folder.string() + "/" + CameraSceneBase::kCardFile; }

    // One composition from the good earlier card; `within` arms the fault for it.
    void compose(const std::function<void()>& arm) {
        // Restored before arming, so this write can't be the step that fails, and a card replaced
        // by the previous run isn't mistaken for the result of this one.
        ASSERT_TRUE(engine::FileUtils::getInstance().writeDataToFile(good, cardPath()));
        arm();
        {
            // The scope closes before settle(), so it is open on this thread only while
            // prepareToSend() itself runs.
            engine::FaultScope scope(AllocationFaults::kScope);
            scene->prepareToSend();
        }
        // The fault stays armed while the save finishes; disarming before this would spare the
        // steps that happen after prepareToSend() has returned.
        settle();
        FaultPlan::disarm();
        AllocationFaults::disarm();
        engine::Director::getInstance().mainLoop(0); // removed nodes go
    }

    // What any composition must leave, whatever failed in it. True when a new card was made.
    bool checkOutcome(const std::string& failed, int preparedBefore, std::int64_t objectsBefore, int texturesBefore) {
        EXPECT_FALSE(scene->isPreparing()) << failed << ": the loading notice stays";
        // A notice that could not be taken away for want of memory must at least be hidden; it goes
        // with the screen, as it does here, before counting what is left.
        std::vector<engine::RefPtr<engine::Node>> notices;
        // Collected first and removed afterwards, because removeFromParent() would change the list
        // of children while it is being walked.
        for (const auto& child : scene->getChildren())
            if (dynamic_cast<LoadingMessage*>(child.get())) notices.push_back(child);
        for (const auto& notice : notices) {
            EXPECT_FALSE(notice->isVisible()) << failed << ": a notice blocks the screen";
            notice->removeFromParent();
        }
        // These references would keep the notices alive and make the object count below too high.
        notices.clear();
        engine::Director::getInstance().mainLoop(0);
        EXPECT_EQ(scene->cardLayer->getPositionY(), scene->geometry().navBarHeight) << failed;
        EXPECT_TRUE(leftovers().empty()) << failed << ": " << (leftovers().empty() ? "" : leftovers()[0]);
        EXPECT_EQ(engine::RenderTexture::pendingSaves(), 0) << failed;
        // Equality catches both directions: a higher count is a leak, a lower one means something
        // the screen still needs was released.
        EXPECT_EQ(engine::Ref::liveObjectCount(), objectsBefore) << failed << ": objects leaked or lost";
        EXPECT_EQ(engine::Texture::liveTextureCount(), texturesBefore) << failed << ": textures leaked or lost";
        auto now = engine::FileUtils::getInstance().getDataFromFile(cardPath());
        EXPECT_TRUE(now.ok()) << failed;
        if (!now.ok()) return false;
        auto image = engine::Image::decode(*now);
        EXPECT_TRUE(image.ok()) << failed << ": the card file does not decode";
        // Any difference in bytes counts as a new card. A file cut short therefore lands here too,
        // and is caught by the decoding or size checks.
        const bool replaced = *now != good;
        if (replaced && image.ok()) {
            EXPECT_EQ(image->width, static_cast<int>(CameraSceneBase::kMaxCardWidth)) << failed;
            EXPECT_EQ(image->height, expectedHeight) << failed;
        }
        // Ready to send only with the new card in place.
        if (!replaced) {
            // The check goes one way only. A new card without a ready report is accepted, since a
            // step may fail after the file is already in place.
            EXPECT_EQ(scene->prepared, preparedBefore) << failed << ": reported ready with the old card";
        }
        return replaced;
    }

    engine::RefPtr<CardUnderTest> scene;
    std::vector<std::uint8_t> good;
    int expectedHeight = 0;
    std::filesystem::path folder;
};

} // namespace

TEST_F(CardFaults, EachFailingStepLeavesTheEarlierCardOrAWholeNewOne) {
    openCard();
    // Picks the steps to fail by their subject: the card file's name may stand anywhere in it,
    // while the other three must be at its start, which is what rfind(..., 0) == 0 tests.
    auto everyStep = [](engine::FaultStep, const std::string& subject) {
        return subject.find(CameraSceneBase::kCardFile) != std::string::npos ||
               subject.rfind("RenderTexture", 0) == 0 || subject.rfind("encoding", 0) == 0 ||
               subject.rfind("Texture ", 0) == 0;
    };
    std::vector<FaultPlan::Step> steps;
    int composed = 0;
    // The pass with k = -1 fails nothing and fills `steps`, whose size is read again on each pass:
    // with 3 steps recorded, k goes on through 0, 1 and 2. Without the cast, -1 would be compared
    // as a huge unsigned number and the loop would never start.
    for (int k = -1; k < static_cast<int>(steps.size()); ++k) {
        // Baselines are taken anew for each run, so a leak is reported against the step that
        // caused it and not against all later ones.
        const int preparedBefore = scene->prepared;
        const std::int64_t objects = engine::Ref::liveObjectCount();
        const int textures = engine::Texture::liveTextureCount();
        compose([&] { FaultPlan::arm(everyStep, k); });
        if (k < 0) steps = FaultPlan::steps();
        const std::string failed = k < 0 ? "none" : FaultPlan::describe(steps[static_cast<size_t>(k)]);
        if (k >= 0) {
            // If the fault never fired, the run took a different path from the recorded one and
            // its outcome proves nothing about this step.
            EXPECT_TRUE(FaultPlan::fired()) << failed;
        }
        const bool replaced = checkOutcome(failed, preparedBefore, objects, textures);
        composed += replaced ? 1 : 0;
        if (k < 0) {
            // Stops the test here, since steps listed by a composition that didn't work would not
            // be worth failing. The fault-free run is also counted in `composed`, hence the `- 1`
            // in the summary.
            ASSERT_TRUE(replaced && scene->prepared == preparedBefore + 1) << "the fault-free run composes the card";
        }
    }
    std::cout << "[ steps ] card composition: " << steps.size() << " failed in turn, " << composed - 1
              << " of them still left a new card\n";
    for (const auto& step : steps) std::cout << "          " << FaultPlan::describe(step) << "\n";
}

// Every allocation the composition makes, on the main thread and on the save thread, fails in
// turn: one run per allocation.
TEST_F(CardFaults, EachFailingAllocationLeavesTheEarlierCardOrAWholeNewOne) {
    openCard();
    for (auto lane : {AllocationFaults::MainLane, AllocationFaults::WorkerLane}) {
        long total = 0;
        int composed = 0;
        // Grows while it is walked: a count of 3 turns {-1} into {-1, 0, 1, 2}. The loop goes by
        // index because push_back may move the elements and would invalidate iterators.
        std::vector<long> plan = {-1};
        for (size_t i = 0; i < plan.size(); ++i) {
            const long n = plan[i];
            const int preparedBefore = scene->prepared;
            const std::int64_t objects = engine::Ref::liveObjectCount();
            const int textures = engine::Texture::liveTextureCount();
            compose([&] { AllocationFaults::arm(lane, n); });
            const std::string failed = std::string(AllocationFaults::laneName(lane)) + " allocation " +
                                       std::to_string(n) + " (" + AllocationFaults::failedCaller() + ")";
            if (n < 0) {
                total = AllocationFaults::counted(lane);
                for (long k = 0; k < total; ++k) plan.push_back(k);
                std::cout << "[ allocations ] card composition, " << AllocationFaults::laneName(lane) << ": " << total
                          << ", made by\n";
                for (const auto& line : AllocationFaults::callers()) std::cout << "          " << line << "\n";
                // With a count of zero no further run would be planned, and the lane would pass
                // without anything having been tested.
                ASSERT_GT(total, 0);
            } else {
                EXPECT_TRUE(AllocationFaults::fired()) << failed << ": the run made fewer allocations";
            }
            const bool replaced = checkOutcome(failed, preparedBefore, objects, textures);
            composed += replaced ? 1 : 0;
            if (n < 0) {
                ASSERT_TRUE(replaced && scene->prepared == preparedBefore + 1) << "the fault-free run composes the card";
            }
            // Leaves the whole test, so a failure on the main lane means the worker lane isn't
            // run.
            if (::testing::Test::HasFailure()) return; // the first failing allocation is the one to read
        }
        std::cout << "[ allocations ] " << AllocationFaults::laneName(lane) << ": " << total << " failed in turn, "
                  << composed - 1 << " of them still left a new card\n";
    }
}
