// The players and their tools.
#pragma once

#include <cstdint>

namespace cellduel {

struct Game;

struct Player {
    int16_t x, y;     // cursor column and row in the frame buffer
    uint8_t number;   // 1, 2 or 3: also the value and colour of the player's cells
    int16_t tool;     // selected tool, an index into the tool table
    int16_t stock[4]; // remaining uses of each tool
    friend bool operator==(const Player&, const Player&) = default;
};

inline constexpr int kToolCount = 4;
// Tool labels by index: "Vask", "Bomb", "Poison", "Fire Extinguisher".
extern const char* const tool_labels[kToolCount];
// Starting stock of each tool, also the stock that fills a status bar.
extern const int16_t tool_initial_stock[kToolCount];

// Numbers the game's players, fills their stocks and puts each cursor on a
// random arena cell. players[0] is player 1. Player 3 has no keys and no
// cursor on screen; it takes part through the cells of value 3 in the
// background picture.
void place_players(Game& game);

} // namespace cellduel
