/*
 * Checks two ways of dividing a fixed amount among clients: DecodeBudget makes a caller wait until
 * its hold fits, while ShareBudget answers at once with true or false.
 */
#include "DecodeBudget.h"
#include "ShareBudget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

using namespace std::chrono_literals;

TEST(DecodeBudget, OneClientHoldsAtMostItsShareAndOthersGoAhead) {
    constexpr std::size_t MiB = 1024 * 1024;
    server::DecodeBudget budget(128 * MiB, 64 * MiB);
    // A client holding nothing may take one decode larger than its share.
    auto big = std::make_unique<server::DecodeBudget::Hold>(budget, 80 * MiB, "one");
    std::atomic<bool> secondIn{false};
    std::thread second([&] {
        // 80 + 20 = 100 MiB would fit the whole 128 but exceeds the client's 64, so the share is
        // what makes this wait.
        server::DecodeBudget::Hold more(budget, 20 * MiB, "one");
        secondIn = true;
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(secondIn) << "the same client waits for its first decode";
    {
        server::DecodeBudget::Hold other(budget, 40 * MiB, "two");
        EXPECT_EQ(budget.usedBy("two"), 40 * MiB);
        EXPECT_EQ(budget.used(), 120 * MiB);
    }
    // The first hold must go before the join, or the thread would wait forever and so would the
    // test.
    big.reset();
    second.join();
    EXPECT_TRUE(secondIn);
    EXPECT_EQ(budget.used(), 0u);
}

// The shares are 900 / 2 = 450 for a and 900 / 3 = 300 for b. With c the total is 850, so 100 for
// d would make 950; once a gives back 450, d brings it to 500.
TEST(ShareBudget, AKeyGetsAShareThatLeavesRoomForNewcomers) {
    server::ShareBudget budget(900, 100);
    EXPECT_TRUE(budget.take("a", 450));
    EXPECT_FALSE(budget.take("a", 1)) << "alone a key gets half";
    EXPECT_TRUE(budget.take("b", 300));
    EXPECT_FALSE(budget.take("b", 1)) << "with one other, a third";
    EXPECT_TRUE(budget.take("c", 100)) << "the floor, while there is room";
    EXPECT_FALSE(budget.take("d", 100)) << "never over the whole";
    budget.give("a", 450);
    EXPECT_TRUE(budget.take("d", 100));
    EXPECT_EQ(budget.used(), 500u);
}
