// What the computer player reads of a game, and how it plays a copy forward.
// Everything it takes from the game goes through here: the cursors, tools and
// stocks that the status panel shows, the arena's pixels, the tallies of a
// copy it has played forward, and the time.
#pragma once

#include "game.h"

#include <cstdint>

namespace cellduel::bot {

using World = Game;

// A side as a player sees it: the cursor, the selected tool, the stocks.
struct Seen {
    int16_t x, y, tool;
    int16_t stock[4];
};

Seen observe(const World& game, int side);
// The frame buffer, 320 x 200; the arena is columns 90..229 of rows 30..169.
const uint8_t* arena_pixels(const World& game);
// Delivers one key byte to a copy, as the keyboard would.
void press_byte(World& copy, uint8_t byte);
// Plays a copy one frame on, showing nothing; false once its game is over.
bool advance(World& copy);
// The cells that a copy's last generation gave player 1..3.
uint16_t tally_of(const World& copy, int player);
// Replaces what a copy holds that no player can see, the random numbers and
// the trail's heading, with values from `seed`.
void scramble(World& copy, uint32_t seed);
// The tick count when play began, shown to nobody but known to all: the seed
// of the computer's own numbers.
uint32_t start_tick(const World& game);
// The number of the frame that the game plays next.
uint64_t next_frame_number(const World& game);
// True while the game is being played (not at the title, not over).
bool in_play(const World& game);
// The time the game shows: the seconds left, the limit less the whole seconds
// gone. Play stops once it is below 0.
int64_t seconds_shown(const World& game);
// The pace of play the game is set up for, in frames a second.
int frames_per_second(const World& game);

} // namespace cellduel::bot
