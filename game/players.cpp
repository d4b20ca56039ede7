/*
 * Holds the tool tables and deals each player a fresh start from them and the game's own
 * generator.
 */
#include "players.h"

#include "game.h"

namespace cellduel {

const char* const tool_labels[kToolCount] = {"Vask", "Bomb", "Poison", "Fire Extinguisher"};
const int16_t tool_initial_stock[kToolCount] = {3, 6, 1, 99};

void place_players(Game& game) {
    for (int i = 0; i < 3; ++i) {
        Player& p = game.players[i];
        p.number = static_cast<uint8_t>(i + 1);
        p.tool = 0;
        for (int t = 0; t < kToolCount; ++t) p.stock[t] = tool_initial_stock[t];
        // Columns run 90..229 and rows 30..169. Drawing x before y is part of what a seed
        // reproduces.
        p.x = static_cast<int16_t>(90 + rand(game.random) % 140);
        p.y = static_cast<int16_t>(30 + rand(game.random) % 140);
    }
}

} // namespace cellduel
