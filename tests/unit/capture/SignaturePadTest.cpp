#include "CaptureTestFixture.h"

#include <cmath>

using engine::Vec2;

namespace {

// How many canvas pixels carry ink (dark and not transparent).
int inkPixels(engine::RenderTexture* canvas) {
    engine::Image image = canvas->newImage(true);
    int count = 0;
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        const auto* p = &image.pixels[i];
        if (p[3] > 128 && p[0] + p[1] + p[2] < 300) ++count;
    }
    return count;
}

} // namespace

// On a 360 x 640 window the bottom bar is 0.245 H = 156.8 high; the drawing area is above it.
TEST_F(CaptureTest, ATapLeavesADotAndTwoPointsAStraightLineWithRoundEnds) {
    openCamera();
    SignatureScene* pad = openPad();
    ASSERT_TRUE(pad);
    EXPECT_NEAR(pad->bottomBarOffset, 156.8f, 0.01f);
    EXPECT_TRUE(pad->signHereLabel->isVisible());

    touches().touchBegan(1, Vec2(100, 400));
    touches().touchEnded(1, Vec2(100, 400));
    ASSERT_EQ(pad->pendingPieces.size(), 3u) << "joint dot, zero-length line, end cap";
    EXPECT_FLOAT_EQ(pad->pendingPieces[1]->getScaleX(), 0.0f);
    EXPECT_FLOAT_EQ(pad->pendingPieces[0]->getPositionY(), 400 - pad->bottomBarOffset) << "canvas coordinates";
    EXPECT_FALSE(pad->signHereLabel->isVisible());
    frames(1);
    EXPECT_TRUE(pad->pendingPieces.empty());
    EXPECT_EQ(pad->drawnPieces.size(), 3u);
    int dot = inkPixels(pad->liveCanvas.get());
    EXPECT_GT(dot, 5);

    touches().touchBegan(2, Vec2(50, 300));
    touches().touchEnded(2, Vec2(250, 300));
    ASSERT_EQ(pad->pendingPieces.size(), 3u);
    engine::Sprite* line = pad->pendingPieces[1].get();
    EXPECT_NEAR(line->getScaleX() * line->getTexture()->getPixelsWide(), 200, 0.01f);
    EXPECT_NEAR(line->getScaleY() * line->getTexture()->getPixelsHigh(), 0.008f * 640, 0.01f) << "the pen width";
    frames(1);
    EXPECT_GT(inkPixels(pad->liveCanvas.get()), dot + 200);
    closePad(pad);
}

TEST_F(CaptureTest, OnlyTheFirstFingerWritesAndNothingStartsOnTheBars) {
    openCamera();
    SignatureScene* pad = openPad();
    ASSERT_TRUE(pad);

    // A touch that starts on the bottom bar and slides up draws nothing.
    touches().touchBegan(1, Vec2(180, 100));
    touches().touchMoved(1, Vec2(180, 300));
    touches().touchMoved(1, Vec2(200, 400));
    touches().touchEnded(1, Vec2(220, 500));
    frames(1);
    EXPECT_TRUE(pad->drawnPieces.empty());
    EXPECT_FALSE(pad->drawn);

    // A second finger while writing: ignored, the stroke goes on.
    touches().touchBegan(1, Vec2(50, 300));
    touches().touchMoved(1, Vec2(80, 320));
    touches().touchBegan(2, Vec2(300, 600));
    touches().touchMoved(2, Vec2(310, 610));
    touches().touchEnded(2, Vec2(320, 620));
    touches().touchMoved(1, Vec2(120, 330));
    touches().touchEnded(1, Vec2(160, 320));
    frames(1);
    for (const auto& piece : pad->drawnPieces)
        EXPECT_LT(piece->getPositionY(), 620 - pad->bottomBarOffset - 100) << "nothing of the second finger";
    // First curve of 3 points: straight-ish (9+ segments), later curves join on.
    EXPECT_GT(pad->drawnPieces.size(), 2u * 4);
    EXPECT_EQ(pad->activeTouchId, -1);
    closePad(pad);
}

TEST_F(CaptureTest, ClearThenDoneLeavesNoSignatureAndReopeningContinuesTheOldOne) {
    openCamera();
    EXPECT_TRUE(camera->signHereLabel->isVisible());

    SignatureScene* pad = openPad();
    stroke({{50, 300}, {100, 320}, {150, 310}, {200, 330}});
    closePad(pad);
    ASSERT_TRUE(camera->signatureCanvas);
    EXPECT_TRUE(camera->hasSignature);
    EXPECT_FALSE(camera->signHereLabel->isVisible());
    int first = inkPixels(camera->signatureCanvas.get());
    EXPECT_GT(first, 100);

    // Reopened: the earlier signature is on the pad and new strokes are added to it.
    pad = openPad();
    EXPECT_FALSE(pad->signHereLabel->isVisible());
    EXPECT_GT(inkPixels(pad->liveCanvas.get()), first / 2);
    stroke({{50, 500}, {150, 520}, {250, 510}});
    closePad(pad);
    int both = inkPixels(camera->signatureCanvas.get());
    EXPECT_GT(both, first + 100);

    // Cancel keeps the card's signature as it was.
    pad = openPad();
    stroke({{50, 200}, {300, 600}});
    closePad(pad, false);
    EXPECT_EQ(inkPixels(camera->signatureCanvas.get()), both);

    // Clear, draw, Done: only what came after the Clear.
    pad = openPad();
    pad->clearPressed(nullptr);
    EXPECT_EQ(inkPixels(pad->liveCanvas.get()), 0);
    EXPECT_TRUE(pad->signHereLabel->isVisible());
    stroke({{50, 500}, {150, 520}, {250, 510}});
    closePad(pad);
    int after = inkPixels(camera->signatureCanvas.get());
    EXPECT_GT(after, 50);
    EXPECT_LT(after, both - first / 2);

    // Clear, then Done without drawing: no signature at all.
    pad = openPad();
    pad->clearPressed(nullptr);
    closePad(pad);
    EXPECT_FALSE(camera->signatureCanvas);
    EXPECT_FALSE(camera->hasSignature);
    EXPECT_TRUE(camera->signHereLabel->isVisible());
}

// Opening the pad is not signing: Cancel, Done on a blank pad, or only the eraser leave the card
// unsigned, and Send still asks for a signature.
TEST_F(CaptureTest, APadLeftWithoutInkLeavesTheCardUnsigned) {
    openCamera();
    givePhoto(40, 30, engine::Color4B(0, 0, 255, 255));
    auto expectUnsigned = [&](const char* how) {
        EXPECT_FALSE(camera->signatureCanvas) << how;
        EXPECT_FALSE(camera->hasSignature) << how;
        EXPECT_TRUE(camera->signHereLabel->isVisible()) << how;
    };
    closePad(openPad(), false);
    expectUnsigned("cancelled");
    closePad(openPad(), true);
    expectUnsigned("done with nothing drawn");
    SignatureScene* pad = openPad();
    pad->ErasePressed(nullptr);
    stroke({{50, 300}, {100, 320}, {150, 310}});
    closePad(pad, true);
    expectUnsigned("done after erasing only");

    camera->SendPressed(nullptr);
    frames(1);
    EXPECT_TRUE(shows("Please sign a message before sending the Quillet"));
    EXPECT_FALSE(shows("Send Quillet"));
}

TEST_F(CaptureTest, TheEraserIsSixPensWideAndTheToolHighlightFollowsTheTool) {
    openCamera();
    SignatureScene* pad = openPad();
    float brushX = pad->toolHighlight->getPositionX();
    pad->ErasePressed(nullptr);
    EXPECT_TRUE(pad->eraseMode);
    EXPECT_GT(pad->toolHighlight->getPositionX(), brushX);
    touches().touchBegan(1, Vec2(50, 300));
    touches().touchEnded(1, Vec2(250, 300));
    engine::Sprite* line = pad->pendingPieces[1].get();
    EXPECT_EQ(line->getTexture(), pad->eraserLine.get());
    EXPECT_NEAR(line->getScaleY() * line->getTexture()->getPixelsHigh(), 6 * 0.008f * 640, 0.01f);
    pad->clearPressed(nullptr);
    EXPECT_FALSE(pad->eraseMode) << "Clear goes back to the brush";
    EXPECT_FLOAT_EQ(pad->toolHighlight->getPositionX(), brushX);
    closePad(pad, false);
}
