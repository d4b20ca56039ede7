// The game's random sequence, pinned: a change here changes every game, every
// trace and every demo. The first values for a few seeds (the start tick's low
// 16 bits seed a game), the default state, and a state that is copied.
#include "random.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace cellduel {
namespace {

std::array<int, 10> first_values(Random& random) {
    std::array<int, 10> values{};
    for (int& v : values) v = rand(random);
    return values;
}

TEST(RandomTest, FirstValuesForAFewSeedsArePinned) {
    struct Case {
        uint32_t seed;
        std::array<int, 10> values;
    };
    const Case cases[] = {
        {1, {16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419, 16212, 4086}},
        {0, {0, 21468, 9988, 22117, 3498, 16927, 16045, 19741, 12122, 8410}},
        {42, {19081, 17033, 15269, 25461, 13856, 1093, 13677, 26500, 20065, 23425}},
        {0xFFFF, {3238, 11170, 25403, 26479, 27206, 17979, 30333, 23648, 11885, 4167}},
        {0xFFFFFFFF, {15929, 4409, 9862, 26718, 8713, 28226, 9080, 32063, 8032, 12734}},
    };
    for (const Case& c : cases) {
        Random random;
        srand(random, c.seed);
        EXPECT_EQ(first_values(random), c.values) << "seed " << c.seed;
    }
}

TEST(RandomTest, UnseededIsSeedOneAndACopyGoesOnAlike) {
    Random unseeded, seeded;
    srand(seeded, 1);
    EXPECT_EQ(unseeded, seeded);
    EXPECT_EQ(first_values(unseeded), first_values(seeded));

    // A snapshot of a game copies the generator: both go on with the same values.
    Random copy = seeded;
    EXPECT_EQ(first_values(copy), first_values(seeded));
    // Values stay in 0..32767 far along the sequence.
    for (int i = 0; i < 100000; ++i) {
        const int v = rand(seeded);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
    }
}

} // namespace
} // namespace cellduel
