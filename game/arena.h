// The arena, columns 90..229 and rows 30..169 of the frame buffer, and the cell
// rules that run over it once a frame.
//
// Cell values: 0 empty, 1..3 a player's cell, 4 poison, 5 mine, 6..255 anything
// else (background), which counts as occupied but for nobody.
#pragma once

#include <cstdint>

namespace cellduel {

struct Game;
class Host;

inline constexpr int kArenaLeft = 90, kArenaRight = 229; // columns
inline constexpr int kArenaTop = 30, kArenaBottom = 169; // rows

// Runs one generation over the arena of the game's frame buffer, in place,
// and refills game.tally (the cells it assigned to each player number 1..3).
// A mine that goes off presents its frames through `host`'s hand-offs.
void step_generation(Game& game, Host& host);
// Sets off the mine at (x, y): eight growing discs, each presented, then a clear of radius 16.
void detonate(Game& game, Host& host, int16_t x, int16_t y);

} // namespace cellduel
