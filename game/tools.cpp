/*
 * Applies the selected tool at a player's cursor and takes one unit from its stock: a painted
 * cell, a disc or a trail. A trail goes from use_tool through drop_trail, which loads the shared
 * walker, to walk_trail, which moves it and paints the frame buffer.
 */
#include "tools.h"

#include "frame_buffer.h"
#include "game.h"
#include "random.h"

namespace cellduel {

void use_tool(Game& game, int16_t player, uint8_t* field) {
    Player& p = game.players[player];
    uint8_t& cell = field[p.y * 320 + p.x];
    if (p.stock[p.tool] == 0) return;
    switch (p.tool) {
    case 0:
        drop_trail(game, player);
        break;
    case 1:
        cell = 5;
        break;
    case 2:
        cell = 4;
        break;
    case 3:
        fill_disc(game, p.x, p.y, 5, 0);
        break;
    default:
        break;
    }
    --p.stock[p.tool];
}

void drop_trail(Game& game, int16_t player) {
    Walker& walker = game.walker;
    walker.x = game.players[player].x;
    walker.y = game.players[player].y;
    auto bits = static_cast<uint16_t>(rand(game.random));
    walker.colour = game.players[player].number;
    walk_trail(game, bits);
}

void walk_trail(Game& game, uint16_t bits) {
    Walker& walker = game.walker;
    for (int i = 0; i < 16; ++i) {
        if (bits & (1u << i))
            ++walker.direction;
        else
            --walker.direction;
        // The heading wraps both ways: 0 turned left becomes 3, and 3 turned right becomes 0.
        if (walker.direction < 0) walker.direction = 3;
        if (walker.direction > 3) walker.direction = 0;
        switch (walker.direction) {
        case 0:
            --walker.y;
            break;
        case 1:
            ++walker.x;
            break;
        case 2:
            ++walker.y;
            break;
        default:
            --walker.x;
            break;
        }
        // Leaving one edge re-enters at the opposite one, so x = 320 becomes 0 and x = -1 becomes
        // 319. This must come before the write below, whose index would otherwise leave the 320 by
        // 200 picture.
        if (walker.x >= 320) walker.x = 0;
        if (walker.y >= 200) walker.y = 0;
        if (walker.x < 0) walker.x = 319;
        if (walker.y < 0) walker.y = 199;
        game.frame_buffer[walker.y * 320 + walker.x] = walker.colour;
    }
}

} // namespace cellduel
