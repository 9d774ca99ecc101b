/*
 * Feeds finger movements to a recognizer over a 300x300 area and checks what its delegate hears. A
 * recorder keeps the reports in order and counts the directions separately, so a report without a
 * direction can be told apart. Two settings steer the outcome, the trigger limit and the minimum
 * distance; the fixture starts with 1 and 100, and tests that need continuous reports change them
 * before the finger goes down.
 */
#include "WidgetTestFixture.h"

#include "widgets/SwipeGestureRecognizer.h"

using namespace engine;

namespace {
struct Recorder : SwipeGestureRecognizerDelegate {
    struct Report {
        Vec2 delta;
        bool ended;
    };
    std::vector<Report> reports;
    int left = 0, right = 0, upCount = 0, downCount = 0;
    void onSwipe(Vec2 delta, bool ended, Vec2, Vec2) override { reports.push_back({delta, ended}); }
    void onSwipeLeft() override { ++left; }
    void onSwipeRight() override { ++right; }
    void onSwipeUp() override { ++upCount; }
    void onSwipeDown() override { ++downCount; }
};
} // namespace

class SwipeTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        area = SwipeGestureRecognizer::create(scene.get(), Vec2(0, 0), nullptr, Size(300, 300), Vec2(0, 0));
        area->setDelegate(&recorder);
        area->setSwipeTriggerLimit(1);
        area->minSwipeDistance = 100;
    }
    RefPtr<SwipeGestureRecognizer> area;
    Recorder recorder;
};

TEST_F(SwipeTest, SlowDragReportsOnceWhenTheMovementPassesTheMinimum) {
    down(Vec2(10, 150));
    for (float x = 30; x <= 250; x += 20) move(Vec2(x, 150));
    up(Vec2(260, 150));
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_FALSE(recorder.reports[0].ended);
    EXPECT_FLOAT_EQ(recorder.reports[0].delta.x, 120); // 110 is exactly 100 away, 130 the first beyond
    EXPECT_EQ(recorder.right, 1);
    EXPECT_EQ(recorder.left + recorder.upCount + recorder.downCount, 0);
}

TEST_F(SwipeTest, ShortTapReportsAtTheEndWithoutADirection) {
    down(Vec2(100, 100));
    move(Vec2(120, 90));
    up(Vec2(130, 80));
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_TRUE(recorder.reports[0].ended);
    // The delta runs from the touch-down point to the lift, (130 - 100, 80 - 100), and stays short
    // of the minimum of 100.
    EXPECT_EQ(recorder.reports[0].delta, Vec2(30, -20));
    EXPECT_EQ(recorder.left + recorder.right + recorder.upCount + recorder.downCount, 0);
}

TEST_F(SwipeTest, LeavingTheAreaEndsTheSwipeAtOnce) {
    area->setSwipeTriggerLimit(1000);
    area->minSwipeDistance = 0;
    down(Vec2(100, 100));
    move(Vec2(100, 350)); // outside
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_TRUE(recorder.reports[0].ended);
    EXPECT_EQ(recorder.upCount, 1);
    // The finger returns to the area, but the gesture is over, so neither this move nor the lift
    // adds a report.
    move(Vec2(100, 200));
    up(Vec2(100, 210));
    EXPECT_EQ(recorder.reports.size(), 1u);
}

TEST_F(SwipeTest, EveryMoveIsReportedWithoutALimit) {
    area->setSwipeTriggerLimit(1000);
    area->minSwipeDistance = 0;
    down(Vec2(100, 200));
    move(Vec2(100, 190));
    move(Vec2(100, 175));
    up(Vec2(100, 175));
    ASSERT_EQ(recorder.reports.size(), 3u);
    // Deltas count from the previous report, not from the start: 175 - 190 is -15, while the whole
    // way is -25.
    EXPECT_EQ(recorder.reports[1].delta, Vec2(0, -15));
    EXPECT_TRUE(recorder.reports[2].ended);
    // Lifting at the last position adds the third report but no direction.
    EXPECT_EQ(recorder.downCount, 2);
}

TEST_F(SwipeTest, CancelledFingerEndsTheGesture) {
    area->minSwipeDistance = 0;
    down(Vec2(100, 100));
    touches().touchCancelled(1, Vec2(120, 100));
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_TRUE(recorder.reports[0].ended);
    EXPECT_FALSE(area->isActive());
}
