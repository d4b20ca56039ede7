// The players' tools: trails of their own cells, mines, poison and the extinguisher.
#pragma once

#include <cstdint>

namespace cellduel {

struct Game;

// The trail walk, shared by both players. The heading carries over from
// trail to trail for the whole run; the rest is set before every walk.
struct Walker {
    int8_t direction; // 0 up, 1 right, 2 down, 3 left
    int16_t x, y;     // the walk's head
    uint8_t colour;   // the value it paints
    friend bool operator==(const Walker&, const Walker&) = default;
};

// Applies the selected tool of game.players[player] at its cursor, if any stock is left.
void use_tool(Game& game, int16_t player, uint8_t* field);
// Starts a trail of the player's cells at its cursor, with rand() turn bits.
void drop_trail(Game& game, int16_t player);
// Walks 16 steps, turning clockwise where bit i of `bits` is 1, painting each step.
void walk_trail(Game& game, uint16_t bits);

} // namespace cellduel
