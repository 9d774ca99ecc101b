#include "Throttle.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(LimitTables, AFloodOfNewKeysNeverFreesAKeyThatIsLimited) {
    // The reset limit of one address, then more unknown addresses than the table holds.
    server::MemoryRateLimit resets(3, 3600s);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(resets.take("victim@example.com"));
    ASSERT_FALSE(resets.take("victim@example.com"));
    for (int i = 0; i < 100800; ++i) resets.take("unknown" + std::to_string(i) + "@example.com");
    EXPECT_FALSE(resets.take("victim@example.com"));

    server::MemoryBackOff logins(5, 300s, 900s, 1000);
    for (int i = 0; i < 5; ++i) logins.failed("victim|127.0.0.2");
    ASSERT_FALSE(logins.mayTry("victim|127.0.0.2"));
    for (int i = 0; i < 5000; ++i) logins.failed("other" + std::to_string(i));
    EXPECT_FALSE(logins.mayTry("victim|127.0.0.2"));
    EXPECT_EQ(logins.failures("victim|127.0.0.2"), 5u);
}

TEST(LimitTables, TheLeastRecentlyUsedKeyThatIsNotLimitedMakesRoom) {
    server::MemoryRateLimit limit(2, 3600s, 3);
    EXPECT_TRUE(limit.take("a"));
    EXPECT_TRUE(limit.take("b"));
    EXPECT_TRUE(limit.take("c"));
    EXPECT_TRUE(limit.take("a")); // a used up, and now the most recent
    EXPECT_TRUE(limit.take("d")); // b goes: least recently used of those not limited
    EXPECT_FALSE(limit.take("a"));
    EXPECT_TRUE(limit.take("b")) << "b was forgotten and starts afresh";
    EXPECT_TRUE(limit.take("b"));
    EXPECT_FALSE(limit.take("b"));
    // Full of used-up keys (a, b) and one left (d after c went): new keys take d's place,
    // and once only used-up keys are left a new key is refused rather than free one.
    EXPECT_TRUE(limit.take("d"));
    EXPECT_FALSE(limit.take("e"));
    EXPECT_FALSE(limit.take("a"));

    // A login table full of held-back keys lets a new key try (it has not failed); its
    // failures go uncounted rather than free a held-back key.
    server::MemoryBackOff logins(1, 300s, 900s, 2);
    logins.failed("x");
    logins.failed("y");
    EXPECT_TRUE(logins.mayTry("z"));
    logins.failed("z");
    EXPECT_FALSE(logins.mayTry("x"));
    EXPECT_FALSE(logins.mayTry("y"));
}

TEST(LimitTables, BackOffWaitsGrowAndSuccessForgets) {
    server::MemoryBackOff b(2, 300s, 900s);
    b.failed("k");
    EXPECT_TRUE(b.mayTry("k"));
    b.failed("k");
    EXPECT_FALSE(b.mayTry("k"));
    EXPECT_GT(b.waitSeconds("k"), 0.5);
    EXPECT_LE(b.waitSeconds("k"), 1.0);
    b.failed("k");
    EXPECT_GT(b.waitSeconds("k"), 1.5);
    b.succeeded("k");
    EXPECT_TRUE(b.mayTry("k"));
    EXPECT_EQ(b.failures("k"), 0u);
}
