// The generation, row by row, in place and exactly as the plain rules read
// (one visit per cell, left to right, top to bottom, each visit seeing its
// west and northern neighbours as this generation left them), but fast.
//
// How it goes. When a row's turn comes, everything a cell looks at is already
// settled except its west neighbour: the row above is finished, and the cells
// east and below still hold last generation's values. And the west neighbour
// matters only through its class: empty, player 1, 2 or 3, poison, or anything
// else. So a row takes three passes (arena_rows.cpp):
//
// 1. Keys. For every cell, one byte that sums up its own value and its seven
//    other neighbours: the cell's class, whether a poison cell is near, how
//    many of the seven are occupied, and, when the west neighbour can still
//    make it three, which players they are (a weighted sum of the players
//    tells). The sums go column by column, the cells above and below first,
//    16 cells at a time with vector instructions where the CPU has them
//    (AVX2 on x86-64, SIMD in WebAssembly).
// 2. The walk, the only part that must go cell after cell. A table gives each
//    key a 64-bit step word of ten 6-bit fields, one for each state the west
//    neighbour may have ended in (its class; for a player's cell also whether
//    it was taken this generation; or a mine going off), each holding the bit
//    position of the state this cell then ends in. So walking the row is one
//    shift a cell, west = word >> west, the shift count being the low six
//    bits of the previous result; the words come from loads that do not wait
//    on the walk. A cell that is empty and whose seven neighbours cannot make
//    three stays empty whatever is west of it: groups of 16 such quiet cells
//    are stepped over, in the walk and in the writes.
// 3. Writes. The end states become the new values (or the old value, for a
//    kept mine or background pixel) and the taken cells are counted.
//
// The three run interleaved: while the walk goes through a group, the write
// pass finishes the group before it, and the key pass works on the next row
// two groups behind, where the cells above are final by then. The walk waits
// on its shifts, the passes only on their loads, so the processor overlaps
// them.
//
// Mines. No rule makes a mine, so a row without one runs straight through.
// In a row with mines the walk stops at each of them; if it went off, the
// cells walked so far are written and counted, the explosion runs (its
// frames show the row half done, as they must), and the keys of the rest of
// the row are worked out afresh from what the explosion left.
//
// Nothing is allocated: the row buffers live on the stack.
#include "arena.h"

#include "arena_rows.h"
#include "frame_buffer.h"
#include "game.h"

namespace cellduel {

void detonate(Game& game, Host& host, int16_t x, int16_t y) {
    for (int16_t r = 8; r <= 15; ++r) {
        fill_disc(game, x, y, r, static_cast<uint8_t>(100 + r));
        present_frame(game, host); // the generation as far as the scan has come
    }
    fill_disc(game, x, y, 16, 0); // shown by the main loop's present
}

void step_generation(Game& game, Host& host) {
    arena_rows::step_generation_with(game, host, arena_rows::best_rows());
}

namespace arena_rows {

const char* rows_name(Rows rows) {
    switch (rows) {
    case Rows::portable:
        return "portable";
    case Rows::vector:
        return "vector";
    case Rows::wide:
        return "wide";
    }
    return "?";
}

bool rows_supported(Rows rows) {
    switch (rows) {
    case Rows::portable:
        return true;
    case Rows::vector:
        return vector_rows();
    case Rows::wide:
#ifdef CELLDUEL_WIDE_ROWS
        static const bool wide = wide_supported();
        return wide;
#else
        return false;
#endif
    }
    return false;
}

Rows best_rows() {
    static const Rows best = rows_supported(Rows::wide)     ? Rows::wide
                             : rows_supported(Rows::vector) ? Rows::vector
                                                            : Rows::portable;
    return best;
}

void step_generation_with(Game& game, Host& host, Rows rows) {
    game.tally[1] = game.tally[2] = game.tally[3] = 0;
#ifdef CELLDUEL_WIDE_ROWS
    if (rows == Rows::wide && rows_supported(Rows::wide)) {
        step_rows_wide(game, host);
        return;
    }
#endif
#ifdef CELLDUEL_VECTOR_ROWS
    if (rows != Rows::portable && vector_rows()) {
        step_rows_vector(game, host);
        return;
    }
#endif
    (void)rows; // a build with the portable passes only
    step_rows_portable(game, host);
}

} // namespace arena_rows

} // namespace cellduel
