// The game's colours: the players' cells, poison and mines, the text ramps,
// and the pulsing of the three player colours.
#pragma once

#include "pictures.h"

namespace cellduel {

struct Game;

// Writes colours 1..5 of game.game_palette (players 1, 2, 3, poison, mine)
// and the fixed ramps (100..115 green and red, 246..254 black).
void setup_game_palette(Game& game);
// Moves one component of each player colour on and writes colours 1..3.
void cycle_palette(Game& game);

} // namespace cellduel
