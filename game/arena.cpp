#include "arena.h"

#include "frame_buffer.h"

#include <initializer_list>

namespace cellduel {

uint16_t tally[4];

void detonate(int16_t x, int16_t y) {
    for (int16_t r = 8; r <= 15; ++r) {
        fill_disc(x, y, r, static_cast<uint8_t>(100 + r));
        present_frame();
    }
    fill_disc(x, y, 16, 0); // shown by the main loop's present
}

// One pass over the arena, row by row, left to right, in place: a visited
// cell sees its west and northern neighbours as this generation left them and
// the others as the last one did. The outcome depends on that order.
void step_generation(uint8_t* field) {
    tally[1] = tally[2] = tally[3] = 0;
    for (int y = kArenaTop; y <= kArenaBottom; ++y) {
        for (int x = kArenaLeft; x <= kArenaRight; ++x) {
            uint8_t* cell = field + y * 320 + x;
            int count[5] = {0, 0, 0, 0, 0};
            for (int offset : {-321, -320, -319, -1, 1, 319, 320, 321})
                if (cell[offset] < 5) ++count[cell[offset]];
            const int occupied = 8 - count[0];
            const uint8_t c = *cell;
            if (c == 5 && occupied >= 1) {
                detonate(static_cast<int16_t>(x), static_cast<int16_t>(y));
            } else if (count[4] >= 1 && c != 0) {
                *cell = 4;
            } else if (occupied == 1 || occupied >= 4) {
                *cell = 0;
            } else if (occupied == 3 && c != 4) {
                // Ties go to the lower player number; with no player among the
                // three, player 1 takes the cell.
                int owner = 1;
                if (count[2] > count[owner]) owner = 2;
                if (count[3] > count[owner]) owner = 3;
                *cell = static_cast<uint8_t>(owner);
                ++tally[owner];
            }
        }
    }
}

} // namespace cellduel
