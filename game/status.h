// The status panel: each player's selected tool, its stock as a bar and the
// cursor marker. Keeps the cursors and tool indexes in range.
#pragma once

#include <cstdint>

namespace cellduel {

struct Game;

// Clamps players 1 and 2, draws their labels into the frame buffer and their
// bars and cursor markers onto `screen` (which the next present replaces).
void draw_status(Game& game, uint8_t* screen);

} // namespace cellduel
