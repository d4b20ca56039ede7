/*
 * Sends the current values in game.game_palette and two computed ramps to the palette. Setup only
 * reads game_palette, so the caller fills it first; each later cycle changes three of its
 * components in place and continues from them.
 */
#include "game_palette.h"

#include "game.h"

#include <cstdint>

namespace cellduel {

void setup_game_palette(Game& game) {
    PaletteEntry* game_palette = game.game_palette;
    pc::console_write(game.pc, "Setting up palette...");
    for (int colour = 1; colour <= 5; ++colour)
        set_palette_entry(game, static_cast<uint8_t>(colour), game_palette[colour]);
    PaletteEntry working = {0, 6, 0};
    for (int colour = 100; colour <= 107; ++colour) {
        // The step comes before the write: colour 100 gets green 13 and colour 107 gets 62, within
        // the DAC's limit of 63.
        working.green = static_cast<uint8_t>(working.green + 7);
        set_palette_entry(game, static_cast<uint8_t>(colour), working);
    }
    working = {20, 0, 0};
    for (int colour = 108; colour <= 115; ++colour) {
        working.red = static_cast<uint8_t>(working.red + 5);
        set_palette_entry(game, static_cast<uint8_t>(colour), working);
    }
    working = {0, 0, 0};
    for (int colour = 246; colour <= 254; ++colour)
        set_palette_entry(game, static_cast<uint8_t>(colour), working);
}

void cycle_palette(Game& game) {
    PaletteEntry* game_palette = game.game_palette;
    // Components stay within 30..63, so the remainders are never negative.
    auto step = [](uint8_t component, int16_t by) {
        // The wrap makes the moves uneven: from 63, a step of -1 gives 62 % 34 + 30 = 58 and +1
        // gives 60.
        return static_cast<uint8_t>(static_cast<int16_t>(component + by) % 34 + 30);
    };
    game_palette[1].green = step(game_palette[1].green, -1);
    game_palette[2].red = step(game_palette[2].red, 1);
    game_palette[3].blue = step(game_palette[3].blue, -1);
    for (int colour = 1; colour <= 3; ++colour)
        set_palette_entry(game, static_cast<uint8_t>(colour), game_palette[colour]);
}

} // namespace cellduel
