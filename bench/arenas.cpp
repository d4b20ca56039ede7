/*
 * Builds repeatable test fields: the buffer is cleared, a patterned border is drawn around the
 * arena, and the inside is left empty, filled at random or strewn with clusters. The same seed and
 * kind give the same field.
 */
#include "arenas.h"

#include <cstring>

namespace cellduel::bench {
namespace {

// A small generator of our own; the game's one is not disturbed.
struct Noise {
    uint32_t state;
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

} // namespace

void make_arena(uint8_t* field, Arena arena, uint32_t seed) {
    std::memset(field, 0, 64001);
    // The + 1 starts seed 0 at state 1; from state 0 the shifts would give 0 forever.
    Noise noise{seed * 2654435761u + 1};
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (x < 89 || x > 230 || y < 29 || y > 170)
                field[y * 320 + x] = static_cast<uint8_t>(16 + (x + y) % 64);
    if (arena == Arena::kEmpty) return;
    if (arena == Arena::kDense) {
        for (int y = 30; y < 170; ++y)
            for (int x = 90; x < 230; ++x) {
                // Out of 100: 30 ones, 30 twos, 5 threes and 35 empty.
                uint32_t r = noise.next() % 100;
                field[y * 320 + x] = r < 30 ? 1 : r < 60 ? 2 : r < 65 ? 3 : 0;
            }
        return;
    }
    // Clusters of player cells, about a fifth of the arena, a little poison.
    int placed = 0;
    // Only newly filled cells count towards the 3920, which the last cluster may overshoot by up
    // to 39.
    while (placed < 140 * 140 / 5) {
        // Centres of 94..225 with offsets of -4..4 stay within 90..229, so no bounds check is
        // needed.
        int cx = 94 + static_cast<int>(noise.next() % 132),
            cy = 34 + static_cast<int>(noise.next() % 132);
        uint8_t who = static_cast<uint8_t>(1 + noise.next() % 2);
        for (int i = 0; i < 40; ++i) {
            int x = cx + static_cast<int>(noise.next() % 9) - 4,
                y = cy + static_cast<int>(noise.next() % 9) - 4;
            uint8_t& cell = field[y * 320 + x];
            if (cell == 0 && noise.next() % 2) {
                cell = who;
                ++placed;
            }
        }
    }
    for (int i = 0; i < 20; ++i)
        field[(30 + noise.next() % 140) * 320 + 90 + noise.next() % 140] = 4;
}

} // namespace cellduel::bench
