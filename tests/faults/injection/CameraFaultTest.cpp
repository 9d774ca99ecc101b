// The event camera's own use of the composed card: its read of the card file for the upload and
// for the social picture. Every fallible file step and every allocation of one send and of one
// share fails in turn: no crash, no leak, the card file stays, and the user sees the outcome — a
// success only when the service has the card, a failure that can be retried otherwise.
#include "AllocationFaults.h"
#include "CaptureTestFixture.h"
#include "FaultPlan.h"
#include "ServiceTestFixture.h"

#include "service/URLConnection.h"
#include "widgets/LoadingMessage.h"

#include "engine/base/FaultHook.h"
#include "engine/image/Image.h"
#include "engine/net/HttpClient.h"
#include "engine/render/Texture.h"

#include <cstdlib>
#include <iostream>

namespace {

class CameraFaults : public CaptureTest {
protected:
    static constexpr const char* kFirstRun = "the first run";
    void SetUp() override {
        CaptureTest::SetUp();
        service = std::make_unique<LocalService>();
        service->setReply(200, R"({"stat":"OK"})");
        engine::Settings::getInstance().setStringForKey(URLConnection::kBaseAddressKey, service->baseAddress());
        URLConnection::setNetworkStateSource([] { return true; });
        engine::Image image; // a real picture: the social share decodes it
        image.width = 120;
        image.height = 150;
        image.pixels.assign(static_cast<size_t>(120) * 150 * 4, 180);
        auto encoded = image.encode(engine::ImageFormat::JPEG, 90);
        ASSERT_TRUE(encoded.ok());
        card = *encoded;
    }
    void TearDown() override {
        FaultPlan::disarm();
        AllocationFaults::disarm();
        pumpUntil([] { return URLConnection::pendingCount() == 0; });
        engine::HttpClient::getInstance().shutdown();
        service.reset();
        URLConnection::setNetworkStateSource(nullptr);
        CaptureTest::TearDown();
    }

    // A new camera screen with the composed card in its file, as the send dialog finds it.
    void freshCamera() {
        if (camera) camera->homePushed(nullptr);
        frames(3, 0.3f); // past the slide
        camera = nullptr;
        openCamera();
        ASSERT_TRUE(engine::FileUtils::getInstance().writeDataToFile(card, writable(CameraSceneBase::kCardFile)));
    }

    void settleAll() {
        EXPECT_TRUE(pumpUntil([] {
            return URLConnection::pendingCount() == 0 && engine::RenderTexture::pendingSaves() == 0 &&
                   engine::MainThread::pendingCount() == 0;
        }));
        frames(3, 0.3f); // a change of screen ends
    }

    static bool noticeShown() {
        bool shown = false;
        engine::Node* scene = engine::Director::getInstance().getRunningScene();
        for (const auto& child : scene ? scene->getChildren() : std::vector<engine::RefPtr<engine::Node>>{})
            if (dynamic_cast<LoadingMessage*>(child.get()) && child->isVisible()) shown = true;
        return shown;
    }

    // One confirmed send with `arm` deciding the fault; then what the user and the service see.
    void sendOnce(const std::string& failed, const std::function<void()>& arm) {
        freshCamera();
        const size_t before = service->receivedCount();
        arm();
        {
            engine::FaultScope scope(AllocationFaults::kScope);
            camera->SendMemo();
        }
        settleAll();
        FaultPlan::disarm();
        AllocationFaults::disarm();
        // What the user sees: back on the screen before (sent), or still on the camera able to send
        // again (failed). A box saying so is missing only when making it ran out of memory itself.
        engine::Scene* shown = engine::Director::getInstance().getRunningScene();
        EXPECT_EQ(static_cast<engine::Scene*>(SceneManager::getActiveScene()), shown)
            << failed << ": the navigator and the screen shown disagree";
        const bool left = shown != camera.get();
        const bool success = shows("Your Quillet has been sent") || left;
        const bool failure = shows("Your Quillet failed to send.");
        EXPECT_FALSE(success && failure) << failed;
        EXPECT_FALSE(!left && camera->sent && !shows("Your Quillet has been sent"))
            << failed << ": stuck, neither sent nor able to send again";
        EXPECT_FALSE(noticeShown()) << failed << ": a notice blocks the screen";
        EXPECT_EQ(bytes(), card) << failed << ": the card file is kept as it was";
        auto requests = service->received();
        if (success) {
            EXPECT_GT(requests.size(), before) << failed << ": a success the service never saw";
        }
        if (left) {
            EXPECT_EQ(camera->referenceCount(), 1) << failed << ": the camera screen still holds itself";
        }
        if (!success) {
            // The card can be sent again, and it is the same card.
            EXPECT_FALSE(camera->sent) << failed;
            camera->SendMemo();
            settleAll();
            EXPECT_TRUE(shows("Your Quillet has been sent")) << failed << ": the retry";
            requests = service->received();
        }
        for (size_t i = before; i < requests.size(); ++i) {
            EXPECT_EQ(requests[i].body, std::string(card.begin(), card.end())) << failed;
            EXPECT_EQ(requests[i].target, requests[before].target) << failed << ": one digest for every try";
        }
        sends += success ? 1 : 0;
    }

    // One press of "Share with Friends" with `arm` deciding the fault.
    void shareOnce(const std::string& failed, const std::function<void()>& arm) {
        // As "Cancel" leaves the dialog: a new social picture each time.
        camera->socialImageRequested = camera->socialImageReady = false;
        engine::FileUtils::getInstance().removeFile(writable(CameraSceneEvent::kSocialFile));
        const std::int64_t objects = engine::Ref::liveObjectCount();
        const int textures = engine::Texture::liveTextureCount();
        arm();
        {
            engine::FaultScope scope(AllocationFaults::kScope);
            camera->shareWithFriends(nullptr);
        }
        settleAll();
        FaultPlan::disarm();
        AllocationFaults::disarm();
        EXPECT_EQ(SceneManager::getActiveScene(), camera.get()) << failed;
        EXPECT_EQ(bytes(), card) << failed << ": the card file is kept as it was";
        if (failed != kFirstRun) {
            EXPECT_EQ(engine::Ref::liveObjectCount(), objects) << failed << ": objects leaked";
            EXPECT_EQ(engine::Texture::liveTextureCount(), textures) << failed << ": textures leaked";
        }
        if (camera->socialImageReady) {
            auto social = engine::Image::loadFile(writable(CameraSceneEvent::kSocialFile));
            shared += social.ok() ? 1 : 0;
        } else if (!camera->socialImageRequested) {
            // Nothing was started: pressing again makes the picture.
            camera->shareWithFriends(nullptr);
            settleAll();
            EXPECT_TRUE(camera->socialImageReady) << failed << ": pressed again";
        }
    }

    std::vector<std::uint8_t> bytes() {
        auto data = engine::FileUtils::getInstance().getDataFromFile(writable(CameraSceneBase::kCardFile));
        return data.ok() ? *data : std::vector<std::uint8_t>{};
    }

    // Each step `run` takes among those `wanted` picks fails in turn.
    void sweepSteps(const char* what, const std::function<bool(engine::FaultStep, const std::string&)>& wanted,
                    const std::function<void(const std::string&, const std::function<void()>&)>& run) {
        run(kFirstRun, [] {}); // settles what is made once (caches, text pages)
        std::vector<FaultPlan::Step> steps;
        for (int k = -1; k < static_cast<int>(steps.size()); ++k) {
            const std::string failed = k < 0 ? "none" : FaultPlan::describe(steps[static_cast<size_t>(k)]);
            run(failed, [&] { FaultPlan::arm(wanted, k); });
            if (k < 0) steps = FaultPlan::steps();
            else EXPECT_TRUE(FaultPlan::fired()) << failed << ": the run took other steps";
            if (::testing::Test::HasFailure()) return;
        }
        std::cout << "[ steps ] " << what << ": " << steps.size() << " failed in turn\n";
        for (const auto& step : steps) std::cout << "          " << FaultPlan::describe(step) << "\n";
    }

    // Each allocation `run` makes, on the main thread and on worker threads, fails in turn.
    void sweepAllocations(const char* what, const std::function<void(const std::string&, const std::function<void()>&)>& run) {
        run(kFirstRun, [] {}); // settles what is made once (caches, text pages)
        for (auto lane : {AllocationFaults::MainLane, AllocationFaults::WorkerLane}) {
            run("none", [lane] { AllocationFaults::arm(lane, -1); });
            const long total = AllocationFaults::counted(lane);
            std::cout << "[ allocations ] " << what << ", " << AllocationFaults::laneName(lane) << ": " << total << "\n";
            // ZEDEZADA_FAULT_FROM=N starts at the Nth allocation (to look at one run).
            long fewer = 0, n = std::getenv("ZEDEZADA_FAULT_FROM") ? std::atol(std::getenv("ZEDEZADA_FAULT_FROM")) : 0;
            for (; n < total && !::testing::Test::HasFailure(); ++n) {
                run(std::string(AllocationFaults::laneName(lane)) + " allocation " + std::to_string(n),
                    [lane, n] { AllocationFaults::arm(lane, n); });
                if (!AllocationFaults::fired()) {
                    EXPECT_LE(AllocationFaults::counted(lane), n) << what << ": allocation " << n;
                    ++fewer;
                }
            }
            std::cout << "[ allocations ] " << n - fewer << " of " << total << " failed in turn, " << fewer
                      << " runs made fewer\n";
        }
    }

    std::unique_ptr<LocalService> service;
    std::vector<std::uint8_t> card;
    int sends = 0, shared = 0;
};

bool cardFile(engine::FaultStep, const std::string& subject) {
    return subject.find(CameraSceneBase::kCardFile) != std::string::npos;
}

bool shareSteps(engine::FaultStep, const std::string& subject) {
    return subject.find(CameraSceneBase::kCardFile) != std::string::npos ||
           subject.find(CameraSceneEvent::kSocialFile) != std::string::npos || subject.rfind("RenderTexture", 0) == 0 ||
           subject.rfind("encoding", 0) == 0 || subject.rfind("Texture ", 0) == 0;
}

} // namespace

TEST_F(CameraFaults, ASendReachesTheServiceOrTellsTheUserWhateverStepFails) {
    sweepSteps("send", cardFile, [this](const std::string& failed, const std::function<void()>& arm) { sendOnce(failed, arm); });
}

TEST_F(CameraFaults, ASendReachesTheServiceOrTellsTheUserWhateverAllocationFails) {
    sweepAllocations("send", [this](const std::string& failed, const std::function<void()>& arm) { sendOnce(failed, arm); });
}

TEST_F(CameraFaults, SharingLeavesTheCardAndNothingBehindWhateverStepFails) {
    freshCamera();
    sweepSteps("share", shareSteps, [this](const std::string& failed, const std::function<void()>& arm) { shareOnce(failed, arm); });
}

TEST_F(CameraFaults, SharingLeavesTheCardAndNothingBehindWhateverAllocationFails) {
    freshCamera();
    sweepAllocations("share", [this](const std::string& failed, const std::function<void()>& arm) { shareOnce(failed, arm); });
}
