/*
 * Sweeps the arena once, row by row, and rewrites cells in place from their eight neighbours. A
 * cell thus meets already updated neighbours above and to its left, so the scan order is part of
 * the result.
 */
#include "baseline.h"

#include "arena.h"
#include "game.h"

#include <initializer_list>

namespace cellduel::baseline {

void step_generation(Game& game, Host& host, uint16_t* tallies) {
    uint8_t* const field = game.frame_buffer;
    tallies[1] = tallies[2] = tallies[3] = 0;
    for (int y = kArenaTop; y <= kArenaBottom; ++y) {
        for (int x = kArenaLeft; x <= kArenaRight; ++x) {
            uint8_t* cell = field + y * 320 + x;
            int count[5] = {0, 0, 0, 0, 0};
            for (int offset : {-321, -320, -319, -1, 1, 319, 320, 321})
                if (cell[offset] < 5) ++count[cell[offset]];
            // Neighbours of 5 and up have no counter but still count as occupied.
            const int occupied = 8 - count[0];
            const uint8_t c = *cell;
            if (c == 5 && occupied >= 1) {
                detonate(game, host, static_cast<int16_t>(x), static_cast<int16_t>(y));
            } else if (count[4] >= 1 && c != 0) {
                *cell = 4;
            } else if (occupied == 1 || occupied >= 4) {
                *cell = 0;
            } else if (occupied == 3 && c != 4) {
                int owner = 1;
                // Only a strictly larger count wins: one each of 1, 2 and 3 leaves owner 1.
                if (count[2] > count[owner]) owner = 2;
                if (count[3] > count[owner]) owner = 3;
                *cell = static_cast<uint8_t>(owner);
                ++tallies[owner];
            }
        }
    }
}

} // namespace cellduel::baseline
