// Every fallible file and allocation step of composing the card into its file fails in turn:
// no crash, the screen is never left waiting, and the card file is either the earlier good one
// or the new one whole.
#include "FaultPlan.h"

#include "frame/AssetManager.h"
#include "frame/SceneManager.h"
#include "frame/SceneRegistry.h"
#include "scenes/capture/CameraSceneBase.h"

#include "engine/base/Clock.h"
#include "engine/base/MainThread.h"
#include "engine/image/Image.h"
#include "engine/io/FileUtils.h"
#include "engine/io/Settings.h"
#include "engine/render/EglHeadlessContext.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Director.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <unistd.h>

namespace {

// Wider than the largest card, so the composition is scaled down on a second surface as well.
constexpr int kWidth = 1200, kHeight = 1800;

class CardUnderTest : public CameraSceneBase {
public:
    CardUnderTest() : CameraSceneBase(Camera__Scene, 1, 0, 0) { createQuilletPreviewUI(); }
    void picturePressed(IButton*) override {}
    void memoPressed(IButton*) override {}
    void finishedPreparingToSend() override { ++prepared; }
    void didEnter() override {}
    void didUpdate(float) override {}
    int prepared = 0;
};

class CardFaults : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        engine::MainThread::setMainThreadToCurrent();
        auto created = engine::EglHeadlessContext::create(kWidth, kHeight);
        ASSERT_TRUE(created.ok()) << created.error();
        context() = std::move(created.value());
        engine::Director::getInstance().setContext(context().get());
        engine::FileUtils::getInstance().setSearchPaths({ZEDEZADA_ASSET_DIR});
        AssetManager::loadAssets();
    }
    static std::unique_ptr<engine::EglHeadlessContext>& context() {
        static std::unique_ptr<engine::EglHeadlessContext> c;
        return c;
    }

    void SetUp() override {
        engine::Clock::useVirtualTime(true);
        folder = std::filesystem::temp_directory_path() / ("zedezada-card-faults-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        engine::FileUtils::getInstance().setWritablePath(folder.string());
        engine::Settings::getInstance().open((folder / "settings.json").string());
    }

    void TearDown() override {
        FaultPlan::disarm();
        engine::Director::getInstance().end();
        SceneManager::getInstance()->reset();
        engine::Director::getInstance().mainLoop(0);
        std::filesystem::remove_all(folder);
    }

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

    std::filesystem::path folder;
};

} // namespace

TEST_F(CardFaults, EachFailingStepLeavesTheEarlierCardOrAWholeNewOne) {
    engine::RefPtr<CardUnderTest> scene(new CardUnderTest());
    SceneManager::changeToScene(scene.get(), TRANSITION_NONE, false);
    settle();
    const std::string card = folder.string() + "/" + CameraSceneBase::kCardFile;

    // The earlier card: a good one of another size, which a failed save must leave as it is.
    engine::Image earlier;
    earlier.width = 64;
    earlier.height = 48;
    earlier.pixels.assign(64 * 48 * 4, 200);
    ASSERT_TRUE(earlier.saveFile(card, engine::ImageFormat::JPEG, 90));
    auto good = engine::FileUtils::getInstance().getDataFromFile(card);
    ASSERT_TRUE(good.ok());

    const int expectedHeight = static_cast<int>(static_cast<float>(static_cast<int>(scene->photoAreaHeight +
                                                                                    scene->signatureAreaHeight)) *
                                                CameraSceneBase::kMaxCardWidth / kWidth);
    auto everyStep = [](engine::FaultStep, const std::string& subject) {
        return subject.find(CameraSceneBase::kCardFile) != std::string::npos ||
               subject.rfind("RenderTexture", 0) == 0 || subject.rfind("encoding", 0) == 0;
    };
    std::vector<FaultPlan::Step> steps;
    int composed = 0;
    for (int k = -1; k < static_cast<int>(steps.size()); ++k) {
        ASSERT_TRUE(engine::FileUtils::getInstance().writeDataToFile(*good, card));
        const int preparedBefore = scene->prepared;
        FaultPlan::arm(everyStep, k);
        scene->prepareToSend();
        settle();
        FaultPlan::disarm();
        if (k < 0) steps = FaultPlan::steps();
        const std::string failed = k < 0 ? "none" : FaultPlan::describe(steps[static_cast<size_t>(k)]);
        if (k >= 0) {
            EXPECT_TRUE(FaultPlan::fired()) << failed;
        }

        EXPECT_FALSE(scene->isPreparing()) << failed << ": the loading notice stays";
        EXPECT_EQ(scene->cardLayer->getPositionY(), scene->geometry().navBarHeight) << failed;
        EXPECT_TRUE(leftovers().empty()) << failed << ": " << (leftovers().empty() ? "" : leftovers()[0]);
        auto now = engine::FileUtils::getInstance().getDataFromFile(card);
        ASSERT_TRUE(now.ok()) << failed;
        auto image = engine::Image::decode(*now);
        ASSERT_TRUE(image.ok()) << failed << ": the card file does not decode";
        const bool replaced = *now != *good;
        if (replaced) {
            EXPECT_EQ(image->width, static_cast<int>(CameraSceneBase::kMaxCardWidth)) << failed;
            EXPECT_EQ(image->height, expectedHeight) << failed;
        }
        // Ready to send only with the new card in place.
        if (!replaced) {
            EXPECT_EQ(scene->prepared, preparedBefore) << failed << ": reported ready with the old card";
        }
        composed += replaced ? 1 : 0;
        if (k < 0) {
            ASSERT_TRUE(replaced && scene->prepared == preparedBefore + 1) << "the fault-free run composes the card";
        }
    }
    std::cout << "[ steps ] card composition: " << steps.size() << " failed in turn, " << composed - 1
              << " of them still left a new card\n";
    for (const auto& step : steps) std::cout << "          " << FaultPlan::describe(step) << "\n";
}
