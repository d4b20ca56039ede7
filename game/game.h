// The game flow: start-up, the title, the main loop and the result.
#pragma once

#include <cstdint>

namespace cellduel {

// The time limit from the first positional argument, as atol reads it
// (leading spaces and tabs, a sign, digits) but saturating at 32 bits;
// missing or below 2 gives 60.
int32_t time_limit_from_argument(const char* argument);

// Whole seconds between two tick counts, `now` taken modulo 2^32 after `start`.
int32_t elapsed_seconds(uint32_t start, uint32_t now);

// Called after the last step of every frame (for traces and tools).
using FrameObserver = void (*)(int32_t frame, int32_t elapsed);
void set_frame_observer(FrameObserver observer);

// Plays one game with `time_limit` seconds on the machine that is installed.
// Returns the exit status: 0 after a game or a title closed by the player,
// 1 when the frame buffer cannot be allocated.
int run_game(int32_t time_limit);

// The winner of the last generation: the highest tally, ties to the lower number.
int winner();

} // namespace cellduel
