/*
 * Checks that the random generator repeats for a given seed, stays within its bounds and spreads
 * evenly. Its state sits behind static calls and carries over from one draw to the next, so tests
 * whose result depends on the draws call Seed first. The empty-range test needs no seed, as its
 * answer is fixed by the arguments.
 */
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <vector>

#include "engine/core/Random.h"

using engine::Random;

namespace {
// Seeding inside makes the result independent of earlier draws, so two calls can be compared
// directly.
std::vector<int> Draws(uint64_t seed, int count) {
    Random::Seed(seed);
    std::vector<int> values;
    for (int i = 0; i < count; ++i) values.push_back(Random::Range(0, 1000000));
    return values;
}
}  // namespace

TEST(Random, SameSeedRepeatsTheDraws) {
    EXPECT_EQ(Draws(42, 50), Draws(42, 50));
    EXPECT_NE(Draws(42, 50), Draws(43, 50));

    Random::Seed(7);
    float first = Random::Value();
    int firstInt = Random::Range(-100, 100);
    Random::Seed(7);
    EXPECT_EQ(Random::Value(), first);
    EXPECT_EQ(Random::Range(-100, 100), firstInt);
}

TEST(Random, RangeStaysInsideAndReachesEveryValue) {
    Random::Seed(1);
    std::map<int, int> seen;
    for (int i = 0; i < 2000; ++i) {
        // The upper bound is exclusive: -2, -1, 0, 1 and 2 can come up, which makes the five keys
        // expected below.
        int v = Random::Range(-2, 3);
        ASSERT_GE(v, -2);
        ASSERT_LT(v, 3);
        ++seen[v];
    }
    ASSERT_EQ(seen.size(), 5u);
    for (auto [value, count] : seen) EXPECT_GT(count, 300) << value;  // about 400 each

    for (int i = 0; i < 1000; ++i) {
        // The width of this range, 2^32 - 1, does not fit an int, so a signed subtraction inside
        // Range would overflow.
        int v = Random::Range(INT_MIN, INT_MAX);
        ASSERT_LT(v, INT_MAX);
        int w = Random::Range(INT_MAX - 1, INT_MAX);
        ASSERT_EQ(w, INT_MAX - 1);
    }
}

TEST(Random, EmptyRangeGivesItsMinimum) {
    struct Case {
        int min, max;
    };
    // The minimum is returned even when it is the larger argument, as with 5 and 3.
    for (Case c : {Case{5, 5}, Case{5, 3}, Case{INT_MAX, INT_MIN}, Case{-1, -1}}) {
        EXPECT_EQ(Random::Range(c.min, c.max), c.min) << c.min << ", " << c.max;
    }
}

TEST(Random, ValueIsInUnitIntervalAndSpreadsOverIt) {
    Random::Seed(3);
    int low = 0;
    double sum = 0;
    const int count = 10000;
    for (int i = 0; i < count; ++i) {
        float v = Random::Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LT(v, 1.0f);
        if (v < 0.1f) ++low;
        sum += v;
    }
    // The margins are wide for 10000 draws: the mean typically strays by about 0.003 and the count
    // of low values by about 30 from 1000.
    EXPECT_NEAR(sum / count, 0.5, 0.02);
    EXPECT_NEAR(low, count / 10, count / 50);
}
